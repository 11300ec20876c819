#include "components/ControlNames.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/qt/TSortGrid.h"
#include "platform/qt/Translation.h"

namespace {

// The name last made here; a control that has one is named here from then on.
constexpr char kMadeName[] = "_mvNameAfterLabels";
constexpr char kCaption[] = "_mvCaption";
// What a read-out beside a control shows, where the row's label names that control.
constexpr const char* kValueCaption = N_("Value");

// A control of its own that a user reaches, not a part of another control. A button with a text is
// named by it.
bool Reached(const QWidget* widget) {
  const QWidget* parent = widget->parentWidget();
  if (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent)) return false;
  if (qobject_cast<const QScrollBar*>(widget) || qobject_cast<const QHeaderView*>(widget)) return false;
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
    return button->text().isEmpty() && !qobject_cast<const QAbstractScrollArea*>(parent);
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
         qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
         qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
         qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const plat::TSortGrid*>(widget);
}

// A caption as it is read: without its Alt-key marks, on one line.
QString AsRead(const QString& caption) {
  QString read;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    read += caption[i];
  }
  return read.simplified();
}

// The group a control sits in: its nearest group box, or the window.
const QWidget* GroupOf(const QWidget* widget, const QWidget& window) {
  for (const QWidget* parent = widget->parentWidget(); parent && parent != &window;
       parent = parent->parentWidget())
    if (qobject_cast<const QGroupBox*>(parent)) return parent;
  return &window;
}

// The title of the nearest group box, or tab page, with one.
QString GroupTitleOf(const QWidget* widget, const QWidget& window) {
  for (const QWidget* parent = widget->parentWidget(); parent && parent != &window;
       parent = parent->parentWidget()) {
    QString title;
    if (const auto* group = qobject_cast<const QGroupBox*>(parent)) title = group->title();
    const QWidget* pages = parent->parentWidget();
    if (const auto* tabs = qobject_cast<const QTabWidget*>(pages ? pages->parentWidget() : nullptr))
      title = tabs->tabText(tabs->indexOf(const_cast<QWidget*>(parent)));
    if (!AsRead(title).isEmpty()) return AsRead(title);
  }
  return {};
}

struct Caption {
  QRect place;  // in the window
  const QWidget* group;
  QString text;
  const QWidget* buddy;  // the control it names, if any
  const QWidget* label;
};

// Whether `caption` may name `control`: a caption on a page of a stack that the user is not shown
// names only the controls of that page.
bool MayName(const Caption& caption, const QWidget* control, const QWidget& window) {
  for (const QWidget* at = caption.label; at && at != &window; at = at->parentWidget())
    if (at->isHidden() && qobject_cast<const QStackedWidget*>(at->parentWidget()) &&
        !at->isAncestorOf(control))
      return false;
  return true;
}

struct Named {
  QWidget* control;
  QString row, column, between, group;
  int level = 1;

  // 1: the row's label, else the column's, else the labels of the rows it lies between, else the
  // group's title; 2: the row's and the column's labels; 3: and the group's title first.
  QString Name() const {
    const QString& first = !row.isEmpty() ? row : between;
    const QString labels = !first.isEmpty() && !column.isEmpty() && level >= 2 ? first + ", " + column
                           : !row.isEmpty()                                    ? row
                           : !column.isEmpty()                                 ? column
                                                                               : between;
    if (labels.isEmpty()) return group;
    return level >= 3 && !group.isEmpty() ? group + ", " + labels : labels;
  }
};

// Whether the user meets `widget` in the window: it is not hidden, nor anything it sits in but the
// page of a tab or a stack that is not the current one.
bool Met(const QWidget* widget, const QWidget& window) {
  for (const QWidget* at = widget; at && at != &window; at = at->parentWidget())
    if (at->isHidden() && !qobject_cast<const QStackedWidget*>(at->parentWidget())) return false;
  return true;
}

QRect PlaceIn(const QWidget* widget, const QWidget& window) {
  return {widget->mapTo(&window, QPoint()), widget->size()};
}

bool Within(int value, int low, int high) {
  return value >= low && value <= high;
}

// The nearest caption left of `place` on its row, and the nearest above it in its column.
const Caption* RowCaption(const QRect& place, const QWidget* group,
                          const std::vector<const Caption*>& captions) {
  const Caption* nearest = nullptr;
  for (const Caption* usable : captions) {
    const Caption& caption = *usable;
    const QRect& at = caption.place;
    if (caption.group != group || at.center().x() >= place.left()) continue;
    if (!Within(at.center().y(), place.top(), place.bottom()) &&
        !Within(place.center().y(), at.top(), at.bottom()))
      continue;
    if (!nearest || at.right() > nearest->place.right()) nearest = &caption;
  }
  return nearest;
}

// A control between two rows of captions left of it (a slider between the two levels it
// separates): the nearest caption above and the nearest below.
QString BetweenCaptions(const QRect& place, const QWidget* group,
                        const std::vector<const Caption*>& captions) {
  const Caption* above = nullptr;
  const Caption* below = nullptr;
  for (const Caption* usable : captions) {
    const Caption& caption = *usable;
    const QRect& at = caption.place;
    if (caption.group != group || at.center().x() >= place.left()) continue;
    if (at.bottom() <= place.center().y() && (!above || at.bottom() > above->place.bottom()))
      above = &caption;
    if (at.top() >= place.center().y() && (!below || at.top() < below->place.top())) below = &caption;
  }
  return above && below ? above->text + " - " + below->text : QString();
}

const Caption* ColumnCaption(const QRect& place, const QWidget* group,
                             const std::vector<const Caption*>& captions) {
  const Caption* nearest = nullptr;
  for (const Caption* usable : captions) {
    const Caption& caption = *usable;
    const QRect& at = caption.place;
    if (caption.group != group || at.center().y() >= place.top()) continue;
    if (!Within(at.center().x(), place.left(), place.right()) &&
        !Within(place.center().x(), at.left(), at.right()))
      continue;
    if (!nearest || at.bottom() > nearest->place.bottom()) nearest = &caption;
  }
  return nearest;
}

class LabelFollower : public QObject {
 public:
  explicit LabelFollower(QWidget& window) : QObject(&window), window_(window) {
    window.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Show) NameAfterLabels(window_);
    return false;
  }

 private:
  QWidget& window_;
};

}  // namespace

void NameCaptionless(QWidget* control, const char* caption) {
  control->setProperty(kCaption, QString::fromUtf8(caption));
}

void NameAfterLabels(QWidget& window) {
  const QList<QLabel*> labels = window.findChildren<QLabel*>();
  std::vector<Caption> captions;
  for (const QLabel* label : labels)
    if (label->window() == &window && Met(label, window) && !AsRead(label->text()).isEmpty())
      captions.push_back(
          {PlaceIn(label, window), GroupOf(label, window), AsRead(label->text()), label->buddy(), label});

  // Names the window's own controls answer to, and the controls to be named.
  std::map<QString, int> uses;
  std::vector<Named> named;
  for (QWidget* control : window.findChildren<QWidget*>()) {
    if (control->window() != &window || !Reached(control)) continue;
    // Once named here, a control stays so: the language switch may have translated its name since.
    const QString name = control->accessibleName();
    if (!name.isEmpty() && !control->property(kMadeName).isValid()) {
      ++uses[name];
      continue;
    }
    if (!Met(control, window)) continue;
    // A label made its buddy is its row's label, whatever its place.
    const auto buddy = std::ranges::find_if(labels, [control](const QLabel* label) {
      return label->buddy() == control && label->parentWidget() == control->parentWidget();
    });
    const QString group = GroupTitleOf(control, window);
    if (buddy != labels.end()) {
      named.push_back({control, AsRead((*buddy)->text()), {}, {}, group});
      continue;
    }
    std::vector<const Caption*> usable;
    for (const Caption& caption : captions)
      if (MayName(caption, control, window)) usable.push_back(&caption);
    const QRect place = PlaceIn(control, window);
    const QWidget* box = GroupOf(control, window);
    const Caption* row = RowCaption(place, box, usable);
    const Caption* column = ColumnCaption(place, box, usable);
    QString rowText = row ? row->text : QString();
    QString columnText = column ? column->text : QString();
    // A read-out beside (or below) a control that its label names shows that control's value.
    const Caption* nearest = row ? row : column;
    if (nearest && nearest->buddy && nearest->buddy != control) {
      rowText = nearest->text;
      columnText = plat::Translate(kValueCaption);
    }
    if (const QString caption = control->property(kCaption).toString(); !caption.isEmpty())
      columnText = plat::Translate(caption);
    named.push_back({control, rowText, columnText, BetweenCaptions(place, box, usable), group});
  }

  // Each shared name says more, until it is the control's own or there is nothing more to say.
  for (bool changed = true; changed;) {
    std::map<QString, int> all = uses;
    for (const Named& control : named) ++all[control.Name()];
    changed = false;
    for (Named& control : named)
      if (all[control.Name()] > 1 && control.level < 3) {
        ++control.level;
        changed = true;
      }
  }
  for (const Named& control : named) {
    const QString name = control.Name();
    control.control->setProperty(kMadeName, name);
    if (control.control->accessibleName() != name) control.control->setAccessibleName(name);
  }
}

void FollowLabels(QWidget& window) {
  new LabelFollower(window);
}
