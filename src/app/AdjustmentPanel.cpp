/*
 * Builds two framed panels on the client widget, one for the percentage correction and one for the
 * added injection time, and wires their four buttons to step those words. Each step reads the word
 * from the session's working CNF and lets a step function change it. Only when that function
 * reports a change is the word written back and the configuration marked changed, and sending is
 * left to the main timer. Refresh copies the working copy into the read-outs and sets which menu
 * entries are enabled, and Blank clears the read-outs.
 */
#include "app/AdjustmentPanel.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/DashboardControls.h"
#include "app/DashboardLogic.h"
#include "components/FittedCaption.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"
#include "session/ConfigSend.h"
#include "session/EcuSession.h"

using namespace dash;

AdjustmentPanel::AdjustmentPanel(QWidget* client, EcuSession& session, const AdjustmentMenuEntries& entries)
    : QObject(client), session_(session), entries_(entries) {
  setObjectName("AdjustmentPanel");
  // The lambda returns the frame and hands back its three controls through the reference
  // parameters, so both panels get one layout: an 80x50 caption at the top and a 28-high read-out
  // between two 27-high buttons, all inside the 86x156 frame.
  const auto panel = [client](const char* name, int x, const char* caption, const char* up, const char* down,
                              QPushButton*& upButton, TspSkinGEdit*& readout, QPushButton*& downButton,
                              const char* upName, const char* readoutName, const char* downName) {
    auto* frame = new QFrame(client);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(x, 5, 86, 156);
    // A caption (or its translation) that needs more lines than the box holds is drawn smaller.
    auto* label = new FittedCaption(QString::fromUtf8(caption), frame);
    label->setGeometry(3, 3, 80, 50);
    upButton = NewButton(frame, upName, up, {3, 55, 80, 27});
    readout = NewReadout(frame, readoutName, {3, 86, 80, 28}, Qt::AlignHCenter);
    NameAfter(readout, label);
    downButton = NewButton(frame, downName, down, {3, 120, 80, 27});
    return frame;
  };
  spSkinPanel1 =
      panel("spSkinPanel1", 625, N_("Percentage Adjustment Correction"), N_("+ 1 %"), N_("- 1 %"),
            spSkinButton12, GECORRECCION, spSkinButton11, "spSkinButton12", "GECORRECCION", "spSkinButton11");
  // The lambda gives the caption no object name, so it is named here from the built frame.
  spSkinPanel1->findChild<QLabel*>()->setObjectName("spSkinStdLabel49");
  spSkinPanel3 =
      panel("spSkinPanel3", 720, N_("Iddle Injection Time Correction"), N_("+ .05 mS"), N_("- .05 mS"),
            spSkinButton14, GESUMATI, spSkinButton13, "spSkinButton14", "GESUMATI", "spSkinButton13");
  spSkinPanel3->findChild<QLabel*>()->setObjectName("spSkinStdLabel50");
  connect(spSkinButton12, &QPushButton::clicked, this, [this] { IncreaseCorrection(); });
  connect(spSkinButton11, &QPushButton::clicked, this, [this] { DecreaseCorrection(); });
  connect(spSkinButton14, &QPushButton::clicked, this, [this] { IncreaseAddedTime(); });
  connect(spSkinButton13, &QPushButton::clicked, this, [this] { DecreaseAddedTime(); });
}

void AdjustmentPanel::Refresh() {
  // The read-out shows the word as converted by CorrectionPercent, not the raw stored value.
  ShowInteger(GECORRECCION, CorrectionPercent(session_.WorkingCnf()[kCnfCorrection]));
  // The word is shown in thousandths, so a stored 50 reads as 0.05.
  ShowReal(GESUMATI, session_.WorkingCnf()[kCnfAddedTime] * 0.001);
  // Each menu entry may be missing and is skipped then. The correction map entry is enabled only
  // while the map type word is non-zero.
  if (entries_.MapadeCorreccin1)
    entries_.MapadeCorreccin1->setEnabled(session_.WorkingCnf()[kCnfMapType] != 0);
  // The substitution tables entry is disabled again on every refresh, whatever the configuration
  // holds.
  if (entries_.MTablasdeSustitucion1) entries_.MTablasdeSustitucion1->setEnabled(false);
  if (entries_.MotorenV1) entries_.MotorenV1->setEnabled(session_.WorkingCnf()[kCnfEngineType] != 0);
}

void AdjustmentPanel::Blank() {
  dash::Blank(GECORRECCION);
  dash::Blank(GESUMATI);
}

void AdjustmentPanel::ApplyReadoutFonts() {
  SetPointSize(GECORRECCION, 14);
  SetPointSize(GESUMATI, 14);
}

// --- correction and added time: the working copy changes; the main timer sends it

void AdjustmentPanel::StepConfigItem(int item, bool (*step)(std::int16_t&)) {
  // The step works on a copy. When the step function returns false, nothing is written and the
  // configuration is not marked.
  std::int16_t word = session_.WorkingCnf()[item];
  if (!step(word)) return;
  // This changes only the working copy. The mark is what lets the main timer send it.
  session_.WriteWord(ConfigBlock::Cnf, item, word);
  MarkConfigChanged(session_);
}

// All four buttons go through StepConfigItem and differ only in the CNF item and the step function
// they pass.
void AdjustmentPanel::IncreaseCorrection() {
  StepConfigItem(kCnfCorrection, IncreaseCorrectionStep);
}
void AdjustmentPanel::DecreaseCorrection() {
  StepConfigItem(kCnfCorrection, DecreaseCorrectionStep);
}
void AdjustmentPanel::IncreaseAddedTime() {
  StepConfigItem(kCnfAddedTime, IncreaseAddedTimeStep);
}
void AdjustmentPanel::DecreaseAddedTime() {
  StepConfigItem(kCnfAddedTime, DecreaseAddedTimeStep);
}
