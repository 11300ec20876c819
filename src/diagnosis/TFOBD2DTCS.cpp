/*
 * Shows the OBD-II trouble codes held in the main window's copy of the interface's OBD-II record,
 * one per line, and sends the interface a clear request for them. The list is built on each
 * activation by ListDTCs, which also records the link and ECU it read through in listed_. A clear
 * is sent only while that record still matches the window's link; otherwise the list is rebuilt
 * first. A left click on the list goes through the viewport's event filter to MDTCsClick, which
 * opens a look-up page for each listed code.
 */
#include "diagnosis/TFOBD2DTCS.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "components/ControlNames.h"
#include "platform/EventLoop.h"
#include "platform/MessageText.h"
#include "platform/qt/QtMessageText.h"
#include "platform/qt/Translation.h"
#include "session/ObdStatus.h"

// Set by the constructor to the window it builds.
TFOBD2DTCS* FOBD2DTCS = nullptr;

namespace {
constexpr int kClearRequests = 3;
}

TFOBD2DTCS::TFOBD2DTCS(QWidget* parent) : ReadoutWindow("FOBD2DTCS", N_("DTCs"), false, parent) {
  FOBD2DTCS = this;
  MDTCs = new QPlainTextEdit(this);
  MDTCs->setObjectName("MDTCs");
  MDTCs->setReadOnly(true);
  NameCaptionless(MDTCs, N_("DTCs"));  // the window's title says what the list holds
  MDTCs->setPlainText(QStringLiteral("(Non DTCs Detected)"));
  MDTCs->setMinimumSize(220, 260);
  // Mouse clicks reach the edit's viewport rather than the edit itself, so the filter goes there;
  // eventFilter turns a left-button release into MDTCsClick.
  MDTCs->viewport()->installEventFilter(this);
  SBClearDTCs = new QPushButton(N_("Clear DTCs"), this);
  SBClearDTCs->setObjectName("SBClearDTCs");
  SBAceptar = new QPushButton(N_("OK"), this);
  SBAceptar->setObjectName("SBAceptar");
  connect(SBClearDTCs, &QPushButton::clicked, this, &TFOBD2DTCS::SBClearDTCsClick);
  connect(SBAceptar, &QPushButton::clicked, this, &TFOBD2DTCS::SBAceptarClick);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MDTCs);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SBClearDTCs);
  buttons->addStretch();
  buttons->addWidget(SBAceptar);
  layout->addLayout(buttons);
  FormCreate();
}

void TFOBD2DTCS::FormActivate() {
  ListDTCs();
}

void TFOBD2DTCS::ListDTCs() {
  QStringList lines;
  // Taken before the codes are read, so a later clear can tell whether the link or ECU changed
  // since this list was built.
  listed_ = ShownEcu(WindowLink());
  if (FMain) {
    const obd::Record& record = FMain->ObdStatus();
    if (obd::ProtocolCode(record) != 0)
      for (const std::int16_t code : obd::TroubleCodes(record)) {
        // A zero code ends the list: from codes {a, b, 0, c} only a and b are shown.
        if (code == 0) break;
        lines << QString::fromStdString(obd::FormatTroubleCode(code));
      }
  }
  listedCodes_ = !lines.isEmpty();
  // When nothing was listed, either because there is no main window or protocol code is 0 or the
  // first code is 0, the list holds only the "none" text.
  if (!listedCodes_) lines << plat::Text(obd::kNoCodesTextId);
  MDTCs->setPlainText(lines.join('\n'));
}

void TFOBD2DTCS::SBClearDTCsClick() {
  // The codes are cleared in the vehicle whose codes the list showed. Through another link or with
  // another ECU the list comes again with what the interface reports now, so the user sees what a
  // clear would wipe. Without a link nothing can be cleared.
  if (listed_.Changed(WindowLink())) {
    if (FMain)
      FMain->MessageDialog(LoadMessageText(1068), FMain->WindowTitleText(), MessageKind::Warning, MbOk);
    ListDTCs();
    return;
  }
  // Without a link nothing is sent, but the window still closes.
  if (listed_.Tie().link != kNoConnection) {
    const LinkTie tie = listed_.Tie();
    // The request goes kClearRequests times, 3, to the tie captured when the list was built, with
    // a zero-length plat::pumpingSleep after each.
    for (int i = 0; i < kClearRequests; ++i) {
      WindowLink().ClearDtcsFor(tie);
      plat::pumpingSleep(plat::Ms(0));
    }
  }
  close();
}

void TFOBD2DTCS::SBAceptarClick() {
  close();
}

void TFOBD2DTCS::MDTCsClick() {
  // Nothing opens while the list holds the "none" text or when no opener is set.
  if (!listedCodes_ || !OpenUrl) return;
  const QTextDocument* document = MDTCs->document();
  // At most kCodesOpenedPerClick lines are read: with nine codes listed, only the first seven
  // pages open.
  for (int line = 0; line < kCodesOpenedPerClick && line < document->blockCount(); ++line) {
    const QString text = document->findBlockByNumber(line).text();
    if (line > 0 && text.isEmpty()) break;
    // LookupAddress returns an empty address for any line that is not a well-formed code; such a
    // line is skipped and the loop goes on.
    if (const QUrl address = dtc::LookupAddress(text); address.isValid() && !address.isEmpty())
      OpenUrl(address);
  }
}

bool TFOBD2DTCS::eventFilter(QObject* watched, QEvent* event) {
  if (watched == MDTCs->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    MDTCsClick();
  // The click is not consumed, so the base class and the viewport still see the release.
  return ReadoutWindow::eventFilter(watched, event);
}
