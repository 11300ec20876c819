#include "editors/ConfigPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "components/ScrollingBody.h"
#include "components/TitleRoom.h"
#include "editors/ButtonRow.h"
#include "editors/SharedConfigReread.h"
#include "editors/SliderIncrement.h"
#include "platform/qt/Translation.h"
#include "session/ConfigSend.h"
#include "windowing/KeyCodes.h"
#include "windowing/SessionSignals.h"

namespace {

constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

}  // namespace

ConfigPage::ConfigPage(const char* objectName, const char* caption, PageSettings settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), settings_(settings) {
  setObjectName(objectName);
  setWindowTitle(caption);
  setModal(settings_.modal);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(settings_.timerMs);
  connect(Timer1, &QTimer::timeout, this, &ConfigPage::Timer1Timer);
  if (settings_.keyPreview) QApplication::instance()->installEventFilter(this);
  if (FMain)
    connect(&FMain->SessionChanges(), &SessionSignals::configurationReplaced, this,
            &ConfigPage::ReloadAfterReplace);
}

ConfigPage::~ConfigPage() {
  SharedConfigReread::Instance().Detach(this);
}

// --- building

QFormLayout* ConfigPage::AddGroup(QBoxLayout* into, const char* name, const char* caption) {
  auto* group = new QGroupBox(caption, this);
  group->setObjectName(name);
  auto* form = new QFormLayout(group);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  into->addWidget(group);
  return form;
}

QFormLayout* ConfigPage::AddForm(QBoxLayout* into) {
  auto* form = new QFormLayout;
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  into->addLayout(form);
  return form;
}

QComboBox* ConfigPage::AddCombo(QFormLayout* form, const char* name, const char* caption, QWidget* beside) {
  auto* combo = new QComboBox(this);
  combo->setObjectName(name);
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  plat::ExcludeFromTranslation(combo);  // its items come from FillCombos, in the current language
  auto* label = new QLabel(caption, this);
  label->setBuddy(combo);
  if (!beside) {
    form->addRow(label, combo);
    return combo;
  }
  setTabOrder(combo, beside);  // the button comes after its list, though it was made first
  auto* row = new QHBoxLayout;
  row->addWidget(combo, 1);
  row->addWidget(beside);
  form->addRow(label, row);
  return combo;
}

QCheckBox* ConfigPage::AddCheck(QFormLayout* form, const char* name, const char* caption) {
  auto* check = new QCheckBox(caption, this);
  check->setObjectName(name);
  form->addRow(check);
  return check;
}

QSlider* ConfigPage::AddSlider(QFormLayout* form, const char* name, const char* caption, int minimum,
                               int maximum, int step, QWidget* readOut) {
  auto* slider = new QSlider(Qt::Horizontal, this);
  slider->setObjectName(name);
  slider->setRange(minimum, maximum);
  slider->setSingleStep(step);
  slider->setPageStep(step);
  auto* label = new QLabel(caption, this);
  label->setBuddy(slider);
  if (!readOut) {
    form->addRow(label, slider);
    return slider;
  }
  auto* row = new QHBoxLayout;
  row->addWidget(slider, 1);
  row->addWidget(readOut);
  form->addRow(label, row);
  return slider;
}

QPushButton* ConfigPage::AddButton(const char* name, const char* caption) {
  return NewRowButton(this, name, caption);
}

void ConfigPage::AddOkCancel(QLayout* into) {
  SBCancelar = AddButton("SBCancelar", N_("Cancel"));
  SBAceptar = AddButton("SBAceptar", N_("OK"));
  connect(SBCancelar, &QPushButton::clicked, this, [this] { Close(CloseReason::Cancel); });
  connect(SBAceptar, &QPushButton::clicked, this, [this] { Close(CloseReason::Accept); });
  if (auto* box = qobject_cast<QBoxLayout*>(into)) box->addLayout(NewButtonRow({}, {SBCancelar, SBAceptar}));
}

QVBoxLayout* ConfigPage::AddScrollingBody(QBoxLayout* into) {
  body_ = new ScrollingBody(this);
  into->addWidget(body_, 1);
  return body_->Contents();
}

void ConfigPage::Bind(ComboBinding row) {
  const std::size_t index = combos_.size();
  connect(row.control, &QComboBox::activated, this,
          [this, index](int item) { StoreCombo(combos_[index], item); });
  combos_.push_back(std::move(row));
}

void ConfigPage::Bind(CheckBinding row) {
  const std::size_t index = checks_.size();
  connect(row.control, &QCheckBox::clicked, this,
          [this, index](bool checked) { StoreCheck(checks_[index], checked); });
  checks_.push_back(std::move(row));
}

void ConfigPage::Bind(SliderBinding row) {
  const std::size_t index = sliders_.size();
  connect(row.control, &QSlider::actionTriggered, this,
          [this, index](int action) { StepSlider(sliders_[index], action); });
  connect(row.control, &QSlider::valueChanged, this, [this, index](int position) {
    const SliderBinding& bound = sliders_[index];
    if (loading_) return;
    // A drag lands on the slider's steps; the snap comes back here as its own move.
    if (SnapToIncrement(bound.control, position)) return;
    StoreSlider(bound, position);
  });
  sliders_.push_back(std::move(row));
}

// A key, page or wheel step: on from the shown position to the next step position that stores another
// value. A step that stopped on a position storing the same value would be put back by the reload, and
// the slider could never pass it.
void ConfigPage::StepSlider(const SliderBinding& row, int action) {
  QSlider& slider = *row.control;
  if (loading_) return;
  const int from = slider.value();
  int direction = 0;
  int distance = 0;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderSingleStepSub:
      direction = action == QAbstractSlider::SliderSingleStepAdd ? 1 : -1;
      distance = slider.singleStep();
      break;
    case QAbstractSlider::SliderPageStepAdd:
    case QAbstractSlider::SliderPageStepSub:
      direction = action == QAbstractSlider::SliderPageStepAdd ? 1 : -1;
      distance = slider.pageStep();
      break;
    case QAbstractSlider::SliderMove:
      if (slider.isSliderDown()) return;  // a drag
      direction = slider.sliderPosition() > from ? 1 : slider.sliderPosition() < from ? -1 : 0;
      distance = std::abs(slider.sliderPosition() - from);
      break;
    default:
      return;
  }
  if (direction == 0) return;
  const int step = std::max(1, slider.singleStep());
  const int stored = StoredValue(row, from);
  // Up to the step position at or below the aim, down to the one at or above it.
  const int aim = from + direction * distance;
  int target = direction > 0 ? StepBelow(slider, aim) : StepAbove(slider, aim);
  while (target > slider.minimum() && target < slider.maximum() &&
         (direction * (target - from) <= 0 || StoredValue(row, target) == stored))
    target += direction * step;
  slider.setSliderPosition(std::clamp(target, slider.minimum(), slider.maximum()));
}

void ConfigPage::FormCreate() {
  KeepTitleWhole(*this);
  if (settings_.translated) plat::TranslateComponent(this);
  FillLists();
}

// --- lifecycle

void ConfigPage::FormActivate() {
  NoteOpened();
  LeerConfiguracion();
  if (settings_.rereadOnlyAfterDrop) ConfigReread = true;
  StartTimer();
}

// Words another window changed meanwhile show; the edits the page made stay its own, and Cancel still
// gives them back.
void ConfigPage::FormReturn() {
  LoadRows();
  if (settings_.okDisabledUntilChange && SBAceptar) SBAceptar->setEnabled(HasEdits());
}

// Another configuration in the session (a connect sequence's read, a re-read, a file, the factory
// defaults): every open page shows it at once, so that an edit never starts from words the session no
// longer holds.
void ConfigPage::ReloadAfterReplace() {
  if (isVisible()) ReloadKeepingEdits();
}

// The re-read can end long after the page loaded (it waits for every change to be sent, the page's own
// included), and the link's state may gate the controls otherwise now.
void ConfigPage::ReloadAfterReread() {
  ReloadKeepingEdits();
}

// What the page changed and the session still holds as the page left it stays the page's, and Cancel
// gives it back; OK stays enabled while there is any.
void ConfigPage::ReloadKeepingEdits() {
  ForgetReplacedEdits();
  LoadRows();
  if (settings_.okDisabledUntilChange && SBAceptar) SBAceptar->setEnabled(HasEdits());
}

// Edits made on another configuration (another ECU, a file, a reference, the factory defaults) are no
// longer the page's: their values from before belong to a configuration the session no longer holds.
void ConfigPage::ForgetReplacedEdits() {
  if (RecordOutlived()) {
    NewRecord();
    return;
  }
  CnfSnapshot.ForgetReplaced(Session().WorkingCnf());
  Cnf2Snapshot.ForgetReplaced(Session().WorkingCnf2());
  cnfRepairs_.ForgetReplaced(Session().WorkingCnf());
  cnf2Repairs_.ForgetReplaced(Session().WorkingCnf2());
}

void ConfigPage::NewRecord() {
  CnfSnapshot.Clear();
  Cnf2Snapshot.Clear();
  cnfRepairs_.Clear();
  cnf2Repairs_.Clear();
  recordOrigin_ = Session().WorkingCopyOrigin();
}

bool ConfigPage::RecordOutlived() const {
  return recordOrigin_ != Session().WorkingCopyOrigin();
}

void ConfigPage::EndOutlivedRecord() {
  if (RecordOutlived()) ForgetReplacedEdits();
}

void ConfigPage::LeerConfiguracion() {
  NewRecord();
  LoadRows();
  if (settings_.okDisabledUntilChange && SBAceptar) SBAceptar->setEnabled(false);
}

void ConfigPage::LoadRows() {
  loading_ = true;
  for (const ComboBinding& row : combos_) LoadCombo(row);
  for (const CheckBinding& row : checks_) {
    row.control->setChecked(ReadPart(Session(), row.word) != 0);
    if (row.enabledWhen) row.control->setEnabled(row.enabledWhen());
  }
  for (const SliderBinding& row : sliders_) LoadSlider(row);
  LoadControls();
  loading_ = false;
}

void ConfigPage::LoadSlider(const SliderBinding& row) {
  int position = 0;
  if (row.customLoad) {
    position = row.customLoad();
  } else {
    int part = ReadPart(Session(), row.word);
    if (row.signedPart) part = SignedPart(part, row.word);
    position = part * std::max(1, row.positionsPerUnit) / std::max(1, row.scale);
  }
  const bool loadingBefore = loading_;
  loading_ = true;
  row.control->setValue(position);
  loading_ = loadingBefore;
  if (row.enabledWhen) row.control->setEnabled(row.enabledWhen());
  if (row.show) row.show(row.control->value());
}

void ConfigPage::LoadCombo(const ComboBinding& row) {
  int item = -1;
  if (row.customLoad) {
    item = row.customLoad();
  } else {
    int word = ReadPart(Session(), row.word);
    if (const std::optional<int> repaired = row.codec.Repaired(word)) {
      RepairWord(row.word, *repaired);
      word = *repaired;
    }
    item = row.codec.ItemOf(word);
  }
  const bool loadingBefore = loading_;
  loading_ = true;
  row.control->setCurrentIndex(item >= 0 && item < row.control->count() ? item : -1);
  loading_ = loadingBefore;
}

void ConfigPage::RepairWord(const WordRef& word, int value) {
  if (refilling_) return;
  const std::int16_t before = SessionWord(Session(), word);
  const std::int16_t stored = WithPart(before, word, value);
  if (stored == before) return;
  Session().WriteWord(word.block, word.index, stored);
  const auto index = static_cast<std::size_t>(word.index);
  if (word.block == ConfigBlock::Cnf2)
    cnf2Repairs_.Note(index, before, stored, word.mask);
  else
    cnfRepairs_.Note(index, before, stored, word.mask);
}

bool ConfigPage::RepairWordFlagged(const WordRef& word, int value) {
  if (refilling_) return false;
  Session().WriteWord(word.block, word.index, WithPart(SessionWord(Session(), word), word, value));
  return true;
}

void ConfigPage::RepairWordAndSend(const WordRef& word, int value) {
  if (RepairWordFlagged(word, value)) MarkConfigChanged(Session());
}

void ConfigPage::ReloadControls() {
  LoadRows();
}

void ConfigPage::Timer1Timer() {
  EcuSession& session = Session();
  const int state = session.LinkState(0);
  if (state == kLinkStateOffLine || state == kLinkStateInterfaceOnly) {
    ConfigReread = false;
    SharedConfigReread::Instance().NoteOffLine();
    return;
  }
  if (state != kLinkStateOnLine || !session.IsConnected()) return;
  if (ConfigReread) {
    SharedConfigReread::Instance().Retry();
    return;
  }
  // Set before the read: its waits let this timer tick again.
  ConfigReread = true;
  SharedConfigReread::Instance().Request(this);
}

void ConfigPage::StartTimer() {
  if (settings_.timerMs <= 0) return;
  Timer1->start();
  SharedConfigReread::Instance().Attach(this);
}

void ConfigPage::StopTimer() {
  Timer1->stop();
  SharedConfigReread::Instance().Detach(this);
}

void ConfigPage::FillCombos() {
  refilling_ = true;
  FillLists();
  if (isVisible()) LoadRows();
  refilling_ = false;
}

void ConfigPage::FillLists() {
  for (const ComboBinding& row : combos_) {
    const QSignalBlocker quiet(row.control);
    row.control->clear();
    row.control->addItems(row.items());
    // The list keeps the smallest width it measured for its first items: its new ones, perhaps in
    // another language, may need more.
    row.control->setMinimumWidth(row.control->sizeHint().width());
  }
}

// --- edits

void ConfigPage::StoreCombo(const ComboBinding& row, int item) {
  if (loading_) return;
  if (row.accepts && !row.accepts(item)) {
    LoadCombo(row);
    return;
  }
  ConfigEdit edit(*this);
  edit.Set(row.word, row.codec.WordOf(item));
  if (row.afterStore) row.afterStore(edit, item);
}

void ConfigPage::StoreCheck(const CheckBinding& row, bool checked) {
  if (loading_) return;
  ConfigEdit edit(*this);
  edit.Set(row.word, checked ? 1 : 0);
  if (row.afterStore) row.afterStore(edit, checked);
}

void ConfigPage::StoreSlider(const SliderBinding& row, int position) {
  {
    ConfigEdit edit(*this);
    if (row.customStore)
      row.customStore(edit, position);
    else
      edit.Set(row.word, StoredValue(row, position));
    if (row.afterStore) row.afterStore(edit, position);
  }
  if (row.show) row.show(position);
}

ConfigEdit::ConfigEdit(ConfigPage& page) : page_(page) {
  page_.CatchUpWithUntoldReplacement();
}

void ConfigEdit::Set(const WordRef& word, int value) {
  EcuSession& session = page_.Session();
  const std::int16_t before = SessionWord(session, word);
  const std::int16_t after = WithPart(before, word, value);
  session.WriteWord(word.block, word.index, after);
  const auto index = static_cast<std::size_t>(word.index);
  if (word.block == ConfigBlock::Cnf2)
    page_.Cnf2Snapshot.Note(index, before, after, word.mask);
  else
    page_.CnfSnapshot.Note(index, before, after, word.mask);
  wrote_ = true;
}

ConfigEdit::~ConfigEdit() {
  if (!wrote_) return;
  MarkConfigChanged(page_.Session());
  if (page_.settings_.okDisabledUntilChange && page_.SBAceptar) page_.SBAceptar->setEnabled(true);
}

// --- closing

void ConfigPage::ShowPage() {
  if (settings_.modal) setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
}

void ConfigPage::Close(CloseReason reason) {
  closeReason_ = reason;
  done(reason == CloseReason::Accept ? kModalOk : kModalCancel);
}

void ConfigPage::HideByProgram() {
  if (isVisible()) Close(CloseReason::ByProgram);
}

void ConfigPage::accept() {
  Close(CloseReason::Accept);
}

// Esc and the window manager's close (through QDialog::closeEvent) arrive here.
void ConfigPage::reject() {
  Close(CloseReason::Cancel);
}

void ConfigPage::done(int result) {
  StopTimer();
  const CloseReason reason = closeReason_;
  closeReason_ = CloseReason::Cancel;  // a later close by the window manager
  if (reason == CloseReason::Cancel) {
    RestoreOnCancel();
    GiveBackRepairs();
  }
  QDialog::done(result);
  emit Closed(reason);
}

void ConfigPage::CatchUpWithUntoldReplacement() {
  // A read takes the ECU's blocks one by one and tells of them once it has them all (the connect once
  // it has also sanitised them): until then only the words themselves show what it replaced.
  const EcuSession& session = Session();
  if (session.IsConnecting() || session.RereadInProgress() || session.ReplacementUntold() || RecordOutlived())
    ForgetReplacedEdits();
}

bool ConfigPage::RestoreChangedWords() {
  EcuSession& session = Session();
  EndOutlivedRecord();
  // Before the catch-up forgets the edits a read under way has replaced: should that read not
  // complete, it puts the working copy back without them.
  for (EcuSession::WorkingCopyAtRead* start : session.ReadsUnderWay()) {
    CnfSnapshot.RestoreWhereLeft(start->cnf);
    if (settings_.restoresCnf2) Cnf2Snapshot.RestoreWhereLeft(start->cnf2);
  }
  CatchUpWithUntoldReplacement();
  CnfBlock cnf = session.WorkingCnf();
  Cnf2Block cnf2 = session.WorkingCnf2();
  bool wrote = CnfSnapshot.Restore(cnf);
  if (settings_.restoresCnf2) wrote |= Cnf2Snapshot.Restore(cnf2);
  session.WriteCnf(cnf);
  session.WriteCnf2(cnf2);
  if (wrote) MarkConfigChanged(session);
  return wrote;
}

void ConfigPage::TakeEditsOf(const ConfigPage& subPage) {
  CnfSnapshot.Take(subPage.CnfSnapshot);
  Cnf2Snapshot.Take(subPage.Cnf2Snapshot);
  CnfSnapshot.Take(subPage.cnfRepairs_);  // kept by its OK: the user's now
  Cnf2Snapshot.Take(subPage.cnf2Repairs_);
}

// What the page's loads put in for its lists to show goes back as it was: nothing was chosen, nothing
// is owed to the ECU, and the configuration is no more unsaved than before.
void ConfigPage::GiveBackRepairs() {
  EndOutlivedRecord();
  EcuSession& session = Session();
  CnfBlock cnf = session.WorkingCnf();
  Cnf2Block cnf2 = session.WorkingCnf2();
  cnfRepairs_.Restore(cnf);
  cnf2Repairs_.Restore(cnf2);
  session.WriteCnf(cnf);
  session.WriteCnf2(cnf2);
  cnfRepairs_.Clear();
  cnf2Repairs_.Clear();
}

// --- events

void ConfigPage::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !isVisible() || !isActiveWindow()) return;
  if (opened_)
    FormReturn();
  else
    FormActivate();
}

void ConfigPage::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous()) opened_ = false;  // closed; a minimised page stays open
}

void ConfigPage::showEvent(QShowEvent* event) {
  placement_.Shown(*this, [this] { FitPage(); });
  plat::FocusFirstControl(*this);  // each time it opens
  QDialog::showEvent(event);
  // Laid out at its new size, a page's contents may ask for more than they did before: a second look
  // once the show is done.
  QTimer::singleShot(0, this, [this] {
    if (!isVisible()) return;
    const QSize before = size();
    FitPage();
    if (size() != before) PlaceAfterResize();
  });
}

// A page with a scrolling body asks for the whole of its contents, within the screen. Shown again, a
// page grows where its contents have grown since (another language, a larger font), as a fresh start
// would have opened it; otherwise it keeps the size the user gave it.
void ConfigPage::FitPage() {
  RemeasureLayouts();
  const QSize wanted = body_ ? body_->WindowSizeFor(sizeHint()) : sizeHint();
  if (!fitted_.isValid()) {
    if (body_)
      plat::SizeWithinScreen(*this, wanted);
    else
      adjustSize();
  } else if (wanted.width() > fitted_.width() || wanted.height() > fitted_.height()) {
    plat::SizeWithinScreen(*this, size().expandedTo(wanted));
  }
  fitted_ = fitted_.expandedTo(wanted);
}

// A hidden page's layouts, and the parts that hold them, keep what they measured before its texts or
// its font changed: they measure again.
void ConfigPage::RemeasureLayouts() {
  for (QLayout* layout : findChildren<QLayout*>()) layout->invalidate();
  for (QWidget* part : findChildren<QWidget*>())
    if (part->layout()) part->updateGeometry();
  if (body_) body_->updateGeometry();
}

void ConfigPage::PlaceAfterResize() {
  placement_.Resized(*this);
}

bool ConfigPage::HandleKey(int key, KeyShift shift) {
  const bool enter = key == keys::kEnter || key == keys::kLineFeed;
  if (settings_.keys == KeyPolicy::EscapeCancels) {
    if (key == keys::kEscape) Close(CloseReason::Cancel);
    return enter || key == keys::kEscape;
  }
  if (enter) {
    Close(CloseReason::Accept);
    return true;
  }
  if (key == keys::kEscape) {
    Close(CloseReason::Cancel);
    return true;
  }
  if (settings_.keys == KeyPolicy::OkCancel) return false;
  if (settings_.keys == KeyPolicy::ModalSubPage) {
    if (key != keys::kF10) return false;
    FMain->ToggleFuel();
    return true;
  }
  if (key == keys::kNone) return false;
  FMain->FormKeyDown(key, shift);
  return key == keys::kNone;
}

void ConfigPage::keyPressEvent(QKeyEvent* event) {
  // With key preview the filter has seen the key already; QDialog's own Enter and Esc never act.
  if (!settings_.keyPreview &&
      (ClickFocusedButton(*this, *event) || HandleKey(KeyCodeOf(*event), KeyShiftOf(*event)))) {
    event->accept();
    return;
  }
  event->ignore();
}

bool ConfigPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
    return QDialog::eventFilter(watched, event);
  // The key preview acts once, where the key first arrives: the page's focused control, or the page.
  auto* widget = static_cast<QWidget*>(watched);
  QWidget* firstReceiver = focusWidget() ? focusWidget() : this;
  if (widget != firstReceiver || widget->window() != this) return QDialog::eventFilter(watched, event);
  auto* keyEvent = static_cast<QKeyEvent*>(event);
  if (!ClickFocusedButton(*this, *keyEvent) && !HandleKey(KeyCodeOf(*keyEvent), KeyShiftOf(*keyEvent)))
    return false;
  keyEvent->accept();
  return true;
}
