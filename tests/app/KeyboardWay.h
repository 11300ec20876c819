#pragma once
// The keyboard's way through a window: where Tab stops, what a screen reader names each stop, and the
// order in which a user reads the window's controls (down a column, a row left to right, a group after
// the one above it, the columns from left to right), from its layouts.

#include <QAccessible>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <ostream>

// For EXPECT_EQ's report of two orders.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& names, std::ostream* out) {
  *out << names.join(", ").toStdString();
}
QT_END_NAMESPACE

namespace keyboard {

// A control the Tab key stops at in `window`.
inline bool IsTabStop(const QWidget* control, const QWidget* window) {
  return control != window && control->window() == window && (control->focusPolicy() & Qt::TabFocus) &&
         !control->focusProxy() && control->isVisibleTo(window) && control->isEnabled();
}

inline QString Name(const QWidget* widget) {
  return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                        : widget->objectName();
}

inline QStringList Names(const QList<QWidget*>& widgets) {
  QStringList names;
  for (const QWidget* widget : widgets) names << Name(widget);
  return names;
}

class ReadingOrder {
 public:
  explicit ReadingOrder(QWidget* window) : window_(window) { Widget(window); }
  QList<QWidget*> stops;

 private:
  // A control, or what a container holds, as it is read.
  void Widget(QWidget* widget) {
    if (widget != window_ && !widget->isVisibleTo(window_)) return;
    if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
      Widget(tabs->tabBar());
      if (tabs->currentWidget()) Widget(tabs->currentWidget());
      return;
    }
    if (IsTabStop(widget, window_)) {
      if (!stops.contains(widget)) stops << widget;  // a form's spanning row is both its label and field
      return;                                        // a control's own parts are not read apart from it
    }
    if (auto* area = qobject_cast<QScrollArea*>(widget)) {
      if (area->widget()) Widget(area->widget());
      return;
    }
    if (widget->layout()) {
      Layout(widget->layout());
      return;
    }
    // Placed by hand: top to bottom, left to right.
    QList<QWidget*> children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::ranges::stable_sort(children, [](const QWidget* a, const QWidget* b) {
      return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    for (QWidget* child : children)
      if (!child->isWindow()) Widget(child);
  }

  void Item(QLayoutItem* item) {
    if (!item) return;
    if (item->widget())
      Widget(item->widget());
    else if (item->layout())
      Layout(item->layout());
  }

  void Layout(QLayout* layout) {
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
      for (int row = 0; row < form->rowCount(); ++row)
        for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
          Item(form->itemAt(row, role));
      return;
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
      for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column < grid->columnCount(); ++column) {
          QLayoutItem* item = grid->itemAtPosition(row, column);
          int at = -1, r = 0, c = 0, rs = 0, cs = 0;
          at = grid->indexOf(item);
          if (at >= 0) grid->getItemPosition(at, &r, &c, &rs, &cs);
          if (item && r == row && c == column) Item(item);  // once, where a spanning item begins
        }
      return;
    }
    QList<QLayoutItem*> items;
    for (int i = 0; i < layout->count(); ++i) items << layout->itemAt(i);
    if (auto* box = qobject_cast<QBoxLayout*>(layout);
        box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop))
      std::ranges::reverse(items);
    for (QLayoutItem* item : items) Item(item);
  }

  QWidget* window_;
};

// The controls Tab reaches from the window's focused control, in turn, until it comes back to it;
// empty when Tab never comes back (a control keeps it).
inline QList<QWidget*> TabChain(QWidget* window) {
  QList<QWidget*> chain;
  QWidget* first = window->focusWidget();
  if (!first) return chain;
  chain << first;
  for (int presses = 0; presses < 200; ++presses) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(window->focusWidget(), &press);
    QWidget* now = window->focusWidget();
    if (now == first) return chain;
    chain << now;
  }
  return {};
}

// What a screen reader says the control is: its name, or the label it is labelled by.
inline bool Named(QWidget* control) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
  if (!accessible) return false;
  return !accessible->text(QAccessible::Name).trimmed().isEmpty() ||
         !accessible->relations(QAccessible::Labelled).isEmpty();
}

}  // namespace keyboard
