/*
 * A modal dialog that lists the ECU's errors, decoded from the session, on two tabs: current and
 * accumulated. Each time it is shown it restores its placement, decodes both lists through
 * FormActivate and puts focus on the tabs. Clear or Enter ends it with result 1; Cancel or Escape
 * ends it with 2. Keys reach FormKeyDown through eventFilter, installed on the buttons, the tab
 * widget and both memos, and through keyPressEvent for keys that reach the dialog itself.
 */
#include "diagnosis/TFErrores.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "diagnosis/ErrorDecoding.h"
#include "link/LiveWords.h"
#include "platform/qt/QtMessageText.h"
#include "platform/qt/Translation.h"
#include "session/MainWindowAccess.h"
#include "windowing/KeyCodes.h"

namespace {

// These are the dialog results passed to done(): Clear gives 1 and Cancel gives 2.
constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

}  // namespace

TFErrores::TFErrores()
    : QDialog(nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("FErrores");
  setWindowTitle(N_("Errors"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  PCErrores = new QTabWidget(this);
  PCErrores->setObjectName("PCErrores");
  layout->addWidget(PCErrores);
  // AddPage also sets TSErrores and TSErroresAcumulados through its reference parameter;
  // FormActivate uses them to choose the open tab.
  MErrores = AddPage("TSErrores", N_("Current Errors"), "MErrores", TSErrores);
  MErroresAcumulados =
      AddPage("TSErroresAcumulados", N_("Accumulated Errors"), "MErroresAcumulados", TSErroresAcumulados);

  SBCancelar = new QPushButton(N_("Cancel"), this);
  SBCancelar->setObjectName("SBCancelar");
  SBAceptar = new QPushButton(N_("Clear"), this);
  SBAceptar->setObjectName("SBAceptar");
  for (QPushButton* button : {SBCancelar, SBAceptar}) {
    button->setAutoDefault(false);  // Enter belongs to the key handling
    // With the filter, keys pressed on a button pass through eventFilter before the button sees
    // them.
    button->installEventFilter(this);
  }
  connect(SBAceptar, &QPushButton::clicked, this, [this] { done(kModalOk); });
  connect(SBCancelar, &QPushButton::clicked, this, [this] { done(kModalCancel); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(SBAceptar);
  buttons->addWidget(SBCancelar);
  layout->addLayout(buttons);
  PCErrores->installEventFilter(this);
  resize(560, 340);
  // FormCreate
  plat::TranslateComponent(this);
}

TFErrores::~TFErrores() = default;

QPlainTextEdit* TFErrores::AddPage(const char* pageName, const char* caption, const char* memoName,
                                   QWidget*& page) {
  page = new QWidget(PCErrores);
  page->setObjectName(pageName);
  auto* memo = new QPlainTextEdit(page);
  memo->setObjectName(memoName);
  // The memo is read-only, always shows its vertical scroll bar and is filtered like the buttons.
  memo->setReadOnly(true);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->installEventFilter(this);
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(memo);
  PCErrores->addTab(page, QString::fromUtf8(caption));
  return memo;
}

void TFErrores::FormActivate() {
  const EcuSession& session = FMain->Session;
  // The ECU and its data connection are recorded anew on every activation.
  Shown = ShownEcu(WindowLink(), session.DataConnection());
  // Each list combines unit 1's and unit 2's error words.
  DecodeErrors(session.Unit1.ActiveErrors, session.Unit2.ActiveErrors, MErrores);
  DecodeErrors(session.Unit1.StoredErrors, session.Unit2.StoredErrors, MErroresAcumulados);
  // Unit 2's active errors alone do not choose the page.
  PCErrores->setCurrentWidget(session.Unit1.ActiveErrors != 0 ? TSErrores : TSErroresAcumulados);
}

void TFErrores::DecodeErrors(std::uint32_t unit1, std::uint32_t unit2, QPlainTextEdit* memo) {
  // The memo is cleared first, so showing the dialog again replaces the lists instead of appending
  // to them.
  memo->clear();
  // Without a main window the cylinder count passed to decoding is 0.
  const int cylinders = FMain ? CylinderCount(FMain->Session.Unit1.StatusWord) : 0;
  // The leading :: calls the free decoding function, not this member. Each id it yields becomes
  // one line of message text.
  for (const int id : ::DecodeErrors(unit1, unit2, cylinders))
    memo->appendPlainText(plat::Text(plat::MessageId::runtime(id)));
}

bool TFErrores::FormKeyDown(int key) {
  switch (key) {
    case keys::kEnter:
    case keys::kLineFeed:
      done(kModalOk);
      return true;
    case keys::kEscape:
      done(kModalCancel);
      return true;
    // F10 is consumed even without a main window; F1 is swallowed and does nothing.
    case keys::kF10:
      if (FMain) FMain->ToggleFuel();
      return true;
    case keys::kF1:
      return true;
    default:
      return false;  // the controls' own keys (scrolling, Tab); never the main window's
  }
}

void TFErrores::showEvent(QShowEvent* event) {
  // Placement is restored before the base show, and FormActivate runs after it, so the lists are
  // refreshed on every show.
  placement_.Shown(*this);
  QDialog::showEvent(event);
  FormActivate();
  // The list opens on its pages, where Enter clears as it always did; a button keeps its Enter as its
  // own click only once the user has moved to it.
  PCErrores->setFocus(Qt::OtherFocusReason);
}

// The window sees its keys before its controls do.
bool TFErrores::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses are intercepted; every other event goes to the base filter.
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const auto& key = *static_cast<QKeyEvent*>(event);
  // A focused button takes Enter as its click: on Cancel the ECU's errors stay.
  if (ClickFocusedButton(*this, key) || FormKeyDown(KeyCodeOf(key))) return true;
  return QDialog::eventFilter(watched, event);
}

void TFErrores::keyPressEvent(QKeyEvent* event) {
  // Keys are handled in the same order as in eventFilter. An unhandled key is ignored so that it
  // propagates further.
  if (ClickFocusedButton(*this, *event) || FormKeyDown(KeyCodeOf(*event))) {
    event->accept();
    return;
  }
  event->ignore();
}
