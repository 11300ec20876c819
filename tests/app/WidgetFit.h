#pragma once
// Measures a window as a user sees it: whether its smallest size fits a small screen, whether it and
// every part of it are as large as their contents need, whether a caption is cut, and whether two of
// its controls answer to one Alt key. Each check returns what it found wrong, one line a fault.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

#include "components/EditBase.h"
#include "components/FittedCaption.h"
#include "components/TextFit.h"
#include "platform/qt/TSortGrid.h"

namespace fit {

// A 1366 x 768 screen less what the desktop keeps for itself: a panel along one edge and the
// window's own frame and title bar.
inline constexpr int kScreenWidth = 1366;
inline constexpr int kScreenHeight = 768;
inline constexpr int kFrameSides = 2 * 5;
inline constexpr int kTitleBar = 32;
inline constexpr int kDesktopPanel = 36;
inline const QSize kLargestClientArea(kScreenWidth - kFrameSides,
                                      kScreenHeight - kDesktopPanel - kTitleBar - kFrameSides / 2);

// The same room in the units windows are laid out in when the screen is scaled by `scale`.
inline QSize RoomAtScale(double scale) {
  return QSize(int(kLargestClientArea.width() / scale), int(kLargestClientArea.height() / scale));
}

inline QString Name(const QWidget* widget) {
  QString name = widget->objectName();
  if (name.isEmpty()) name = QString::fromLatin1(widget->metaObject()->className());
  return name;
}

inline QString Where(const QWidget* widget) {
  return QStringLiteral("%1 (%2x%3)").arg(Name(widget)).arg(widget->width()).arg(widget->height());
}

// Whether the user sees `widget` in its window: it and everything it sits in are shown.
inline bool Showing(const QWidget* widget) {
  return widget->isVisibleTo(widget->window()) && widget->width() > 0 && widget->height() > 0;
}

// Whether `widget` lies in a scroll area's viewport, which may well be smaller than what it holds.
inline bool Scrolled(const QWidget* widget) {
  for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
    if (qobject_cast<const QScrollArea*>(up)) return true;
  return false;
}

// The room the window's screen leaves it inside the frame the window manager draws around it; the
// modelled `room` where the window is on no screen.
inline QSize RoomOnItsScreen(const QWidget* window, QSize room = kLargestClientArea) {
  if (!window->screen()) return room;
  return window->screen()->availableGeometry().size() - (window->frameGeometry().size() - window->size());
}

// The window's smallest client area against the screen's `room` (a window manager's title bar and
// frame are allowed for), its size against the room its own screen and frame leave it, its title
// against its title bar,
// its OK and Cancel in sight whatever it scrolls, and the window and its parts against what their
// layouts and contents need.
inline QStringList SizeFaults(QWidget* window, QSize room = kLargestClientArea) {
  QStringList faults;
  const QSize smallest = window->minimumSize().expandedTo(window->minimumSizeHint());
  if (smallest.width() > room.width() || smallest.height() > room.height())
    faults << QStringLiteral("smallest size %1x%2 exceeds the screen's %3x%4")
                  .arg(smallest.width())
                  .arg(smallest.height())
                  .arg(room.width())
                  .arg(room.height());
  const QSize own = window->size();
  if (const QSize onScreen = RoomOnItsScreen(window, room);
      own.width() > onScreen.width() || own.height() > onScreen.height())
    faults << QStringLiteral("opens at %1x%2, beyond the screen").arg(own.width()).arg(own.height());
  if (const int need = TitleBarWidthFor(window->windowTitle()); own.width() < need)
    faults << QStringLiteral("cuts its title \"%1\" (needs %2 px)").arg(window->windowTitle()).arg(need);
  for (const char* button : {"SBAceptar", "SBCancelar"})
    if (auto* shown = window->findChild<QWidget*>(button);
        shown && shown->window() == window && Scrolled(shown))
      faults << QStringLiteral("%1 scrolls out of sight with the page").arg(button);
  QList<QWidget*> parts = window->findChildren<QWidget*>();
  parts.prepend(window);
  for (QWidget* part : parts) {
    if (!Showing(part) || part->isWindow() != (part == window) || Scrolled(part)) continue;
    // What a part needs: what its layout needs, or all of a grid's cells (it has no scroll bars).
    QSize need;
    if (part->layout())
      need = part->layout()->totalMinimumSize();
    else if (qobject_cast<plat::TSortGrid*>(part))
      need = part->sizeHint();
    if (!need.isValid()) continue;
    if (part->width() < need.width() || part->height() < need.height())
      faults << QStringLiteral("%1 smaller than its contents need (%2x%3)")
                    .arg(Where(part))
                    .arg(need.width())
                    .arg(need.height());
  }
  return faults;
}

// The window with its frame against the working area of its screen: wholly inside it.
inline QStringList PlaceFaults(const QWidget* window) {
  const QScreen* screen = window->screen();
  if (!screen) return {QStringLiteral("is on no screen")};
  const QRect area = screen->availableGeometry();
  const QRect frame = window->frameGeometry();
  if (area.contains(frame)) return {};
  return {QStringLiteral("lies at %1,%2 to %3,%4, beyond the screen's %5,%6 to %7,%8")
              .arg(frame.left())
              .arg(frame.top())
              .arg(frame.right())
              .arg(frame.bottom())
              .arg(area.left())
              .arg(area.top())
              .arg(area.right())
              .arg(area.bottom())};
}

// A window's scrolling parts against the room the screen gives it: they scroll only in a direction in
// which the window has taken all of that room.
inline QStringList ScrollFaults(QWidget* window) {
  QStringList faults;
  if (!window->screen()) return {QStringLiteral("is on no screen")};
  // The largest window the screen's working area holds inside the frame drawn around it.
  const QSize largest = RoomOnItsScreen(window);
  for (QScrollArea* area : window->findChildren<QScrollArea*>()) {
    if (!Showing(area) || area->window() != window) continue;
    if (area->horizontalScrollBar()->isVisible() && window->width() < largest.width())
      faults << QStringLiteral("%1 scrolls sideways in a window %2 px wide, where the screen gives %3")
                    .arg(Where(area))
                    .arg(window->width())
                    .arg(largest.width());
    if (area->verticalScrollBar()->isVisible() && window->height() < largest.height())
      faults << QStringLiteral("%1 scrolls up and down in a window %2 px high, where the screen gives %3")
                    .arg(Where(area))
                    .arg(window->height())
                    .arg(largest.height());
  }
  return faults;
}

// The text as drawn: without the ampersand of its mnemonic.
inline QString Shown(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove('&');
  text.replace('\x01', '&');
  return text;
}

// The room a control gives its caption against the caption's width in the font it is drawn in (the
// control's, unless told).
inline void CheckRoom(QStringList& faults, const QWidget* widget, const QString& text, int room,
                      const QFont* drawnIn = nullptr) {
  const int need = QFontMetrics(drawnIn ? *drawnIn : widget->font()).horizontalAdvance(Shown(text));
  if (!text.isEmpty() && need > room)
    faults << QStringLiteral("%1 shows \"%2\" in %3 px, needs %4")
                  .arg(Where(widget), Shown(text))
                  .arg(room)
                  .arg(need);
}

inline int ButtonRoom(QAbstractButton* button) {
  if (auto* push = qobject_cast<QPushButton*>(button)) {
    QStyleOptionButton option;
    option.initFrom(push);
    option.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    if (push->menu()) option.features |= QStyleOptionButton::HasMenu;
    int room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
    if (!push->icon().isNull()) room -= push->iconSize().width() + 4;
    return room;
  }
  QStyleOptionButton option;
  option.initFrom(button);
  if (qobject_cast<QCheckBox*>(button))
    return button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button).width();
  if (qobject_cast<QRadioButton*>(button))
    return button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button).width();
  return button->contentsRect().width();  // a tool button's text fills it
}

inline int ComboRoom(QComboBox* combo) {
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  option.frame = combo->hasFrame();
  return combo->style()
      ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
      .width();
}

inline int LineEditRoom(QLineEdit* edit) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.lineWidth =
      edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
  const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  const QMargins margins = edit->textMargins();
  // The line edit keeps two pixels on each side of its text.
  return contents.width() - margins.left() - margins.right() - 2 * 2;
}

// A shown sibling drawn over part of `widget`, or none.
inline const QWidget* CoveredBy(const QWidget* widget) {
  const QWidget* parent = widget->parentWidget();
  if (!parent) return nullptr;
  bool above = false;
  for (const QObject* child : parent->children()) {
    if (child == widget) {
      above = true;
      continue;
    }
    const auto* sibling = qobject_cast<const QWidget*>(child);
    if (above && sibling && !sibling->isWindow() && Showing(sibling) &&
        sibling->geometry().intersects(widget->geometry()))
      return sibling;
  }
  return nullptr;
}

// Every caption of the window against the room its control gives it: buttons, checks and radios,
// single-line labels, group titles, the widest item of each list and each read-out's text.
inline QStringList CutTexts(QWidget* window) {
  QStringList faults;
  QList<QWidget*> parts = window->findChildren<QWidget*>();
  for (QWidget* part : parts) {
    if (!Showing(part) || part->window() != window) continue;
    if (auto* button = qobject_cast<QAbstractButton*>(part)) {
      if (auto* tool = qobject_cast<QToolButton*>(button);
          tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        continue;
      CheckRoom(faults, button, button->text(), ButtonRoom(button));
    } else if (auto* label = qobject_cast<QLabel*>(part)) {
      if (!label->pixmap().isNull() || label->text().isEmpty()) continue;
      QString text = label->text();
      if (label->wordWrap() || text.contains('\n')) {
        // Wrapped: every line within the label's height, no word wider than its width, in the font it
        // is drawn in (a fitted caption shrinks its own).
        const auto* fitted = dynamic_cast<const FittedCaption*>(label);
        const QFont drawnIn = fitted ? fitted->FittedFont() : label->font();
        const QRect room = label->contentsRect();
        const int height = QFontMetrics(drawnIn)
                               .boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, Shown(text))
                               .height();
        if (height > room.height())
          faults << QStringLiteral("%1 wraps \"%2\" to %3 px of height")
                        .arg(Where(label), Shown(text))
                        .arg(height);
        for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
          CheckRoom(faults, label, word, label->contentsRect().width(), &drawnIn);
        continue;
      }
      if (Qt::mightBeRichText(text) && label->textFormat() != Qt::PlainText) {
        QTextDocument document;
        document.setHtml(text);
        text = document.toPlainText();
      }
      const int room =
          label->contentsRect().width() - 2 * std::max(label->margin(), 0) - std::max(label->indent(), 0);
      CheckRoom(faults, label, text, room);
    } else if (auto* group = qobject_cast<QGroupBox*>(part)) {
      if (group->width() < group->minimumSizeHint().width())
        faults << QStringLiteral("%1 cuts its title \"%2\" (needs %3 px)")
                      .arg(Where(group), Shown(group->title()))
                      .arg(group->minimumSizeHint().width());
    } else if (auto* combo = qobject_cast<QComboBox*>(part)) {
      const int room = ComboRoom(combo);
      for (int i = 0; i < combo->count(); ++i) CheckRoom(faults, combo, combo->itemText(i), room);
    } else if (auto* readOut = dynamic_cast<TEditBase*>(part)) {
      CheckRoom(faults, readOut, readOut->Text(), LineEditRoom(readOut));
      if (const QWidget* above = CoveredBy(readOut))
        faults << QStringLiteral("%1 lies under %2").arg(Where(readOut), Where(above));
    }
  }
  return faults;
}

// The Alt key of a caption, or a null character when it has none.
inline QChar MnemonicOf(QString text) {
  const int at = text.replace(QStringLiteral("&&"), QString()).indexOf('&');
  return at < 0 || at + 1 >= text.size() ? QChar() : text.at(at + 1).toLower();
}

inline QStringList Clashes(const QMap<QChar, QStringList>& owners) {
  QStringList faults;
  for (auto it = owners.cbegin(); it != owners.cend(); ++it)
    if (it.value().size() > 1)
      faults << QStringLiteral("Alt+%1 belongs to \"%2\"").arg(it.key().toUpper(), it.value().join("\", \""));
  return faults;
}

// Entries of one menu that share an Alt key. Hidden entries count: the program shows them when an ECU
// or a configuration calls for them.
inline QStringList MenuMnemonicClashes(const QMenu* menu) {
  QMap<QChar, QStringList> owners;
  for (const QAction* entry : menu->actions())
    if (const QChar key = MnemonicOf(entry->text()); !entry->isSeparator() && !key.isNull())
      owners[key] << Shown(entry->text());
  return Clashes(owners);
}

// Controls of the window that share an Alt key.
inline QStringList MnemonicClashes(QWidget* window, const QList<QWidget*>& extra = {}) {
  QMap<QChar, QStringList> owners;
  QList<QWidget*> parts = window->findChildren<QWidget*>() + extra;
  for (QWidget* part : parts) {
    if (part->window() != window || !part->isVisibleTo(window)) continue;
    QString text;
    if (auto* button = qobject_cast<QAbstractButton*>(part))
      text = button->text();
    else if (auto* label = qobject_cast<QLabel*>(part); label && label->buddy())
      text = label->text();
    else if (auto* group = qobject_cast<QGroupBox*>(part); group && group->isCheckable())
      text = group->title();
    if (const QChar key = MnemonicOf(text); !key.isNull()) owners[key] << Shown(text);
  }
  return Clashes(owners);
}

}  // namespace fit
