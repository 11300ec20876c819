// The level sensor dialog: thresholds packed two to a word, the rule that makes it usable, Cancel of
// the moved words only, and the reload when the working configuration is replaced.
#include <QPushButton>
#include <QSlider>
#include <string>

#include "components/spSkinGEdit.h"
#include "editors/PageFixture.h"
#include "editors/TFLevelSensorConf.h"
#include "link/LiveWords.h"
#include "session/ConfigItems.h"

namespace {

class LevelSensorTest : public PageFixture {
 protected:
  // Each threshold word packs two thresholds, the first in the low byte and the second in the high
  // byte. So 0x140A holds 10 and 20, and 0x281E holds 30 and 40, shown in tenths as 1.00 to 4.00.
  LevelSensorTest() {
    liveFirmware = 0x400;
    SetThresholds(0x140A, 0x281E);
  }

  void SetThresholds(int pair01, int pair23) {
    session.WriteWord(ConfigBlock::Cnf, kCnfLevelThresholds01, static_cast<std::int16_t>(pair01));
    session.WriteWord(ConfigBlock::Cnf, kCnfLevelThresholds23, static_cast<std::int16_t>(pair23));
  }
  std::vector<std::string> ReadOuts() const {
    std::vector<std::string> texts;
    for (const TspSkinGEdit* readOut : level->GE_LEVEL) texts.push_back(readOut->text().toStdString());
    return texts;
  }

  // This is a reference into the fake link's live words, so assigning it changes the firmware
  // version the dialog reads when opened.
  std::int16_t& liveFirmware = main.link.vid[kVidFirmwareVersion];
  std::unique_ptr<TFLevelSensorConf> level = std::make_unique<TFLevelSensorConf>();
};

TEST_F(LevelSensorTest, ThresholdsShowInTenthsAndAMoveRebuildsItsWord) {
  Open(*level);
  EXPECT_EQ(ReadOuts(), (std::vector<std::string>{"1.00", "2.00", "3.00", "4.00"}));
  EXPECT_EQ(level->SS_LEVEL[2]->value(), 30);
  // The slider range reaches 120, which shows as 12.00. The read-outs are disabled, so only the
  // sliders edit.
  EXPECT_EQ(level->SS_LEVEL[0]->maximum(), 120);
  EXPECT_FALSE(level->GE_LEVEL[0]->isEnabled());

  level->SS_LEVEL[1]->setValue(35);
  // Moving threshold 1 to 35 rebuilds its word as low + high*256 with its partner 10 kept; the
  // other word is untouched.
  EXPECT_EQ(session.WorkingCnf()[kCnfLevelThresholds01], 10 + 35 * 256);
  EXPECT_EQ(level->GE_LEVEL[1]->text(), "3.50");
  EXPECT_EQ(session.WorkingCnf()[kCnfLevelThresholds23], 30 + 40 * 256);
  EXPECT_EQ(marks, 1);

  level->SS_LEVEL[3]->setValue(5);  // below the threshold before it: kept as it is
  EXPECT_EQ(session.WorkingCnf()[kCnfLevelThresholds23], 30 + 5 * 256);

  level->SBAceptar->click();
  // After Accept, the reopened dialog takes a new snapshot. Cancel undoes the move of threshold 0
  // to 12 but keeps the 35 and 5 accepted earlier.
  Open(*level);  // opened again: Cancel gives back only what moved since
  level->SS_LEVEL[0]->setValue(12);
  level->SBCancelar->click();
  EXPECT_EQ(session.WorkingCnf()[kCnfLevelThresholds01], 10 + 35 * 256);
  EXPECT_EQ(session.WorkingCnf()[kCnfLevelThresholds23], 30 + 5 * 256);
}

TEST_F(LevelSensorTest, UsableOnlyWithBothWordsAndFirmware132OnLine) {
  struct Row {
    int pair01;
    int pair23;
    int linkState;
    std::int16_t liveFirmware;
    bool usable;
  };
  // A zero in either word makes the dialog unusable. At link state 2 the live firmware 0x132
  // passes and 0x131 fails. At link states 0 and 3 the firmware is not checked.
  const Row rows[] = {{0x140A, 0x281E, 2, 0x132, true}, {0, 0x281E, 2, 0x400, false},
                      {0x140A, 0, 0, 0, false},         {0x140A, 0x281E, 2, 0x131, false},
                      {0x140A, 0x281E, 0, 0x131, true}, {0x140A, 0x281E, 3, 0, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.pair01) + " " + std::to_string(row.pair23) + " link " +
                 std::to_string(row.linkState) + " at " + std::to_string(row.liveFirmware));
    SetThresholds(row.pair01, row.pair23);
    main.SetLinkState(row.linkState);
    liveFirmware = row.liveFirmware;
    Open(*level);
    for (int n = 0; n < 4; ++n) {
      EXPECT_EQ(level->SS_LEVEL[n]->isEnabled(), row.usable) << n;
      // An unusable dialog shows zero on every slider and empty read-outs, and opening it marks
      // nothing.
      if (!row.usable) {
        EXPECT_EQ(level->SS_LEVEL[n]->value(), 0) << n;
      }
    }
    EXPECT_EQ(ReadOuts()[0], row.usable ? "1.00" : "");
    EXPECT_EQ(marks, 0);
    // Accept closes the dialog, so the next row opens it afresh.
    level->SBAceptar->click();
  }
}

// After the ECU's words replaced the session's, the page shows them, and a move changes only its own
// threshold: the partner stays the ECU's.
TEST_F(LevelSensorTest, AReplacedConfigurationIsShownAndSnapshotAtOnce) {
  Open(*level);
  {
    // The words are replaced inside a configuration operation, as a read from the ECU does, and
    // the replacement is noted before the operation ends.
    EcuSession::ConfigOperation read(session);
    SetThresholds(0x3228, 0x5046);  // 40, 50, 70, 80
    session.NoteReplaced({ConfigBlock::Cnf, ConfigBlock::Cnf2});
  }
  EXPECT_EQ(ReadOuts(), (std::vector<std::string>{"4.00", "5.00", "7.00", "8.00"}));
  level->SS_LEVEL[0]->setValue(45);
  // Only threshold 0 changes; its partner stays the replaced 50. Cancel returns the replaced word,
  // not the one the dialog opened with.
  EXPECT_EQ(session.WorkingCnf()[kCnfLevelThresholds01], 45 + 50 * 256);
  level->SBCancelar->click();
  EXPECT_EQ(session.WorkingCnf()[kCnfLevelThresholds01], 0x3228);
}

TEST_F(LevelSensorTest, EnterAndEscCloseAndOtherKeysReachTheMainWindow) {
  Open(*level);
  level->SS_LEVEL[0]->setFocus();
  level->SS_LEVEL[0]->setValue(20);
  Press(level.get(), Qt::Key_F5, Qt::ControlModifier);
  ASSERT_EQ(main.passedKeys.size(), 1u);
  // Ctrl+F5 goes to the main window as the fifth function key with Ctrl held.
  EXPECT_EQ(main.passedKeys[0].first, keys::kF1 + 4);
  EXPECT_EQ(main.passedKeys[0].second, KeyShift{kCtrlHeld});
  Press(level.get(), Qt::Key_Escape);
  EXPECT_FALSE(level->isVisible());
  // Esc closes as Cancel and gives back 0x140A. Return, below, closes keeping the move: 0x1414 is
  // threshold 0 at 20 with its partner still 20.
  EXPECT_EQ(session.WorkingCnf()[kCnfLevelThresholds01], 0x140A);

  Open(*level);
  level->SS_LEVEL[0]->setValue(20);
  Press(level.get(), Qt::Key_Return);
  EXPECT_FALSE(level->isVisible());
  EXPECT_EQ(session.WorkingCnf()[kCnfLevelThresholds01], 0x1414);
}

}  // namespace
