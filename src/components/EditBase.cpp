#include "components/EditBase.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionFrame>

TEditBase::TEditBase(QWidget* owner, Flavor flavor) : QLineEdit(owner), flavor_(flavor) {
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { TextChangedByEdit(text); });
}

void TEditBase::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  editHoldsText_ = false;
  if (OnlyLookedAt()) {
    readout_.SetText(text);
    update();
  } else {
    HandTextToEdit();
  }
  Change();
}

void TEditBase::SetLiveReadout(bool live) {
  liveReadout_ = live;
  if (!live) HandTextToEdit();
}

bool TEditBase::OnlyLookedAt() const {
  return liveReadout_ && isReadOnly() && !hasFocus() && !hasSelectedText() && echoMode() == Normal &&
         inputMask().isEmpty() && placeholderText().isEmpty() && !QAccessible::isActive();
}

// The program's own texts block the edit's signal, so it reports the user's edits only.
void TEditBase::HandTextToEdit() {
  if (editHoldsText_) return;
  editHoldsText_ = true;
  const QSignalBlocker blocker(this);
  setText(text_);
}

bool TEditBase::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::ReadOnlyChange:
    case QEvent::InputMethodQuery:
      HandTextToEdit();
      break;
    default:
      break;
  }
  return QLineEdit::event(event);
}

void TEditBase::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
    readout_.Invalidate();
  QLineEdit::changeEvent(event);
}

void TEditBase::paintEvent(QPaintEvent* event) {
  if (!editHoldsText_) {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    QPainter painter(this);
    if (readout_.Paint(*this, panel, painter)) return;
  }
  HandTextToEdit();
  QLineEdit::paintEvent(event);
}

void TEditBase::TextChangedByEdit(const QString& text) {
  if (text == text_) return;
  text_ = text;
  Change();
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
