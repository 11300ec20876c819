#include "components/EditBase.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionFrame>
#include <algorithm>

// An assistive technology reads the line edit's own text: when one turns up, every read-out hands
// its text over, and while one is about the read-outs leave their texts to the line edit.
class TEditBase::AccessibilityWatch : public QAccessible::ActivationObserver {
 public:
  static bool Active() { return Instance().active_ || QAccessible::isActive(); }
  static void Install() { Instance(); }

  void accessibilityActiveChanged(bool active) override {
    active_ = active;
    if (!active) return;
    for (QWidget* widget : QApplication::allWidgets())
      if (auto* edit = dynamic_cast<TEditBase*>(widget)) edit->HandTextToEdit();
  }

 private:
  static AccessibilityWatch& Instance() {
    // Kept to the end of the process: the platform may report a change at any time.
    static AccessibilityWatch* watch = [] {
      auto* made = new AccessibilityWatch;
      QAccessible::installActivationObserver(made);
      return made;
    }();
    return *watch;
  }

  bool active_ = false;
};

TEditBase::TEditBase(QWidget* owner, Flavor flavor) : QLineEdit(owner), flavor_(flavor) {
  AccessibilityWatch::Install();
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { TextChangedByEdit(text); });
  connect(this, &QLineEdit::cursorPositionChanged, this, [this] { CursorMovedByEdit(); });
}

void TEditBase::SetText(const QString& text) {
  if (text == text_) {
    // The same text again: a screen reader reads it from the line edit.
    if (readoutDraws_ && AccessibilityWatch::Active()) TextToEdit(Scroll::AsIfOnlyText);
    return;
  }
  text_ = text;
  if (!ReadoutTakesText()) {
    if (OnlyLookedAt())
      TextToEdit(Scroll::AsIfOnlyTextWhenPainted);
    else
      TextToEdit(readoutDraws_ ? Scroll::AsIfOnlyText : Scroll::Kept);
  }
  Change();
}

void TEditBase::SetLiveReadout(bool live) {
  liveReadout_ = live;
  if (!live) HandTextToEdit();
}

bool TEditBase::OnlyLookedAt() const {
  return liveReadout_ && isReadOnly() && !hasFocus() && !hasSelectedText() &&
         !(menu_ && menu_->isVisible()) && echoMode() == Normal && inputMask().isEmpty() &&
         placeholderText().isEmpty() && !validator() && actions().isEmpty() &&
         layoutDirection() == Qt::LeftToRight && text_.size() <= maxLength() && !AccessibilityWatch::Active();
}

// How the line edit draws its frame, which the read-out draws as well.
QStyleOptionFrame TEditBase::PanelOption() const {
  QStyleOptionFrame option;
  initStyleOption(&option);
  return option;
}

// Leaves text_ to the read-out where it may and can draw it.
bool TEditBase::ReadoutTakesText() {
  if (!OnlyLookedAt()) return false;
  if (!readout_.SetText(text_, *this, [this] { return PanelOption(); })) return false;
  if (!readoutDraws_) {
    // An empty line edit would not show a clear() or a setText("") done to it.
    if (QLineEdit::text().isEmpty()) return false;
    const QSignalBlocker blocker(this);
    setCursorPosition(0);
    setModified(true);
    readoutDraws_ = true;
  }
  update();
  return true;
}

// The program's own texts block the edit's signals, so they report what others do to the edit.
void TEditBase::TextToEdit(Scroll scroll) {
  readoutDraws_ = false;
  // A read-out refreshed many times a second would otherwise lose a selection, and move a caret the
  // user placed to the end, at once.
  const bool live = liveReadout_ && isReadOnly();
  const bool wholeSelected = live && hasSelectedText() && selectionLength() == QLineEdit::text().size();
  const bool placed = live && !wholeSelected && (hasFocus() || hasSelectedText());
  const int cursor = cursorPosition();
  const int anchor = !hasSelectedText()           ? cursor
                     : cursor == selectionStart() ? selectionEnd()
                                                  : selectionStart();
  const QSignalBlocker blocker(this);
  setText(text_);
  if (placed) {
    const int length = int(text_.size());
    const int kept = std::min(cursor, length);
    setSelection(std::min(anchor, length), kept - std::min(anchor, length));
    if (!hasSelectedText()) setCursorPosition(kept);
  }
  // A right-to-left text keeps the line edit's own scroll: its next paint is all it takes, unless
  // something turns to the edit before.
  scrollPending_ = scroll == Scroll::AsIfOnlyTextWhenPainted && text_.isRightToLeft();
  if (scroll == Scroll::AsIfOnlyText || (scroll == Scroll::AsIfOnlyTextWhenPainted && !scrollPending_))
    ScrollAsIfOnlyText();
  if (wholeSelected) selectAll();
}

// The line edit scrolls a text from where it scrolled the last one it painted, and places presses
// by that scroll until it paints again: a text it is handed after others, painted by the read-out
// or by itself, would sit and take presses elsewhere than in a line edit showing only that text.
// That one scrolled from nothing: painting with the cursor at the start settles a left-to-right
// text there (twice: a text wider than the box may first scroll to its start), and a paint with the
// cursor back where it stood scrolls as that line edit did. A right-to-left text keeps the line
// edit's own scroll. `paint` runs the line edit's own paint; its last run is the one that counts.
void TEditBase::ScrollAsIfOnlyText(const std::function<void()>& paint) {
  scrollPending_ = false;
  if (!QLineEdit::text().isRightToLeft()) {
    const QSignalBlocker blocker(this);
    const int cursor = cursorPosition();
    setCursorPosition(0);
    paint();
    paint();
    setCursorPosition(cursor);
  }
  paint();
}

// The same, painting off the screen.
void TEditBase::ScrollAsIfOnlyText() {
  QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
  const QRegion pixel(0, 0, 1, 1);
  ScrollAsIfOnlyText([&] { render(&scratch, QPoint(), pixel, {}); });
}

// Before anything places a press, a key or a caret by the scroll.
void TEditBase::ScrollNowIfPending() {
  if (scrollPending_) ScrollAsIfOnlyText();
}

void TEditBase::HandTextToEdit() {
  if (readoutDraws_)
    TextToEdit(Scroll::AsIfOnlyText);
  else
    ScrollNowIfPending();
}

void TEditBase::TextChangedByEdit(const QString& text) {
  readoutDraws_ = false;
  if (text == text_) return;
  text_ = text;
  Change();
}

// While the read-out draws the text, the line edit's cursor moves only when its text was set (even
// to the one it held: setting a text clears the modified mark) or its cursor moved over its
// earlier text; then it takes the text shown, and the move is made on that.
void TEditBase::CursorMovedByEdit() {
  if (!readoutDraws_) return;
  if (!isModified()) {
    TextChangedByEdit(QLineEdit::text());
    return;
  }
  const bool allSelected = hasSelectedText() && selectedText() == QLineEdit::text();
  const int cursor = cursorPosition();
  TextToEdit(Scroll::AsIfOnlyText);
  if (allSelected)
    selectAll();
  else
    setCursorPosition(std::min(cursor, int(text_.size())));
}

// The text may no longer fit, or be drawn otherwise: the edit takes it before the next paint where
// the read-out cannot draw it.
void TEditBase::BoxChanged() {
  readout_.Invalidate();
  if (readoutDraws_ && !ReadoutTakesText()) TextToEdit(Scroll::AsIfOnlyText);
}

bool TEditBase::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::ReadOnlyChange:
    case QEvent::InputMethodQuery:
    case QEvent::ActionAdded:
      HandTextToEdit();
      break;
    default:
      break;
  }
  return QLineEdit::event(event);
}

void TEditBase::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
      event->type() == QEvent::LayoutDirectionChange)
    BoxChanged();
}

void TEditBase::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  BoxChanged();
}

void TEditBase::paintEvent(QPaintEvent* event) {
  if (readoutDraws_) {
    if (OnlyLookedAt()) {
      QPainter painter(this);
      if (readout_.Paint(*this, PanelOption(), painter)) return;
    }
    // Something changed since the text was set that the read-out cannot draw.
    TextToEdit(Scroll::Kept);
    ScrollAsIfOnlyText([&] { QLineEdit::paintEvent(event); });  // the last paint is the one shown
    return;
  }
  scrollPending_ = false;  // this paint settles it
  QLineEdit::paintEvent(event);
}

// The line edit's own menu, kept while it is open: the text it selects and copies is the edit's.
void TEditBase::contextMenuEvent(QContextMenuEvent* event) {
  if (QMenu* menu = createStandardContextMenu()) {
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu_ = menu;
    menu->popup(event->globalPos());
  }
}

void TEditBase::Change() {
  if (OnChange) OnChange(this);
}

void TEditBase::KeyPress(char16_t& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TEditBase::DoExit() {
  if (OnExit) OnExit(this);
}

void TEditBase::keyPressEvent(QKeyEvent* event) {
  const int code = event->key();
  if (code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Escape) {
    char16_t key = code == Qt::Key_Escape ? u'\x1B' : u'\r';
    if (flavor_ == Flavor::Skin) {
      if (OnKeyPress) OnKeyPress(this, key);
    } else {
      KeyPress(key);
    }
    event->ignore();  // the window handles Enter and Esc
    return;
  }

  const QString text = event->text();
  if (text.size() != 1 || (flavor_ == Flavor::Skin && isReadOnly())) {
    QLineEdit::keyPressEvent(event);  // navigation, shortcuts, or a read-only skin edit
    return;
  }
  const char16_t typed = text.at(0).unicode();
  char16_t key = typed;
  KeyPress(key);
  if (key == 0) {
    event->accept();
    return;
  }
  if (key == typed) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  QKeyEvent replaced(event->type(), event->key(), event->modifiers(), QString(QChar(key)),
                     event->isAutoRepeat(), event->count());
  QLineEdit::keyPressEvent(&replaced);
  event->setAccepted(replaced.isAccepted());
}

void TEditBase::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  DoExit();
}
