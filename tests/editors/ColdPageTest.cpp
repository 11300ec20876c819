// The cold settings page: signed bytes in and out of the three words, one move writing only its byte,
// the Reset buttons, the deceleration gate, and a Cancel that gives back only what the page changed,
// never anything older than a re-read brought.
#include <QPushButton>
#include <QSlider>
#include <string>

#include "components/spSkinGEdit.h"
#include "editors/PageFixture.h"
#include "editors/TFAjustesEnFrio.h"
#include "session/ConfigItems.h"

namespace {

// Packs two signed bytes into one word with the high byte on top. For example, Word(60, -10) gives
// 0x3C00 | 0xF6 = 0x3CF6.
std::int16_t Word(int high, int low) {
  return static_cast<std::int16_t>(((high & 0xFF) << 8) | (low & 0xFF));
}

class ColdPageTest : public PageFixture {
 protected:
  // The three words start as 40/25, 60/-10 and 80/-35, high byte first.
  ColdPageTest() { SetWords(Word(40, 25), Word(60, -10), Word(80, -35)); }

  void SetWords(std::int16_t w77, std::int16_t w78, std::int16_t w79) {
    session.WriteWord(ConfigBlock::Cnf, kCnfTempredCorrection, w77);
    session.WriteWord(ConfigBlock::Cnf, kCnfTempredCorrectionLimits, w78);
    session.WriteWord(ConfigBlock::Cnf, kCnfTempredCorrectionAcDes, w79);
  }
  // Reads the three words back in the same order, for comparing with a std::array.
  std::array<std::int16_t, 3> Words() const {
    return {session.WorkingCnf()[kCnfTempredCorrection], session.WorkingCnf()[kCnfTempredCorrectionLimits],
            session.WorkingCnf()[kCnfTempredCorrectionAcDes]};
  }
  static std::string Text(const TspSkinGEdit* readOut) { return readOut->text().toStdString(); }

  std::unique_ptr<TFAjustesEnFrio> cold = std::make_unique<TFAjustesEnFrio>();
};

TEST_F(ColdPageTest, TheLoadShowsSignedBytesAndAMoveStoresItsByte) {
  Open(*cold);
  // The low bytes load as signed values. 25 shows as 2.50 in tenths, -10 as a whole -10, and -35
  // as -3.50.
  EXPECT_EQ(cold->SS_CNF_TEMPRED_CORRECTION_LO->value(), 25);
  EXPECT_EQ(Text(cold->GE_CNF_TEMPRED_CORRECTION_LO), "2.50");
  EXPECT_EQ(cold->SS_CNF_TEMPRED_CORRECTION_LIMITS_LO->value(), -10);
  EXPECT_EQ(Text(cold->GE_CNF_TEMPRED_CORRECTION_LIMITS_LO), "-10");
  EXPECT_EQ(Text(cold->GE_CNF_TEMPRED_CORRECTION_AC_DES_LO), "-3.50");
  EXPECT_EQ(marks, 0);

  struct Row {
    QSlider* slider;
    int position;
    int word;
    std::uint16_t expected;
    TspSkinGEdit* readOut;
    const char* shown;
  };
  // The rows run in order on the same words. HI at -30 gives 0xE219, keeping low byte 25 (0x19).
  // LO at -120 then gives 0xE288, keeping the new high byte 0xE2.
  const Row rows[] = {
      {cold->SS_CNF_TEMPRED_CORRECTION_HI, -30, kCnfTempredCorrection, 0xE219,
       cold->GE_CNF_TEMPRED_CORRECTION_HI, "-30"},
      {cold->SS_CNF_TEMPRED_CORRECTION_LO, -120, kCnfTempredCorrection, 0xE288,
       cold->GE_CNF_TEMPRED_CORRECTION_LO, "-12.00"},
      {cold->SS_CNF_TEMPRED_CORRECTION_LIMITS_HI, 90, kCnfTempredCorrectionLimits, 0x5AF6,
       cold->GE_CNF_TEMPRED_CORRECTION_LIMITS_HI, "90"},
      {cold->SS_CNF_TEMPRED_CORRECTION_AC_DES_HI, 120, kCnfTempredCorrectionAcDes, 0x78DD,
       cold->GE_CNF_TEMPRED_CORRECTION_AC_DES_HI, "12.00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shown);
    row.slider->setValue(row.position);
    EXPECT_EQ(static_cast<std::uint16_t>(session.WorkingCnf()[row.word]), row.expected);
    EXPECT_EQ(Text(row.readOut), row.shown);
  }
  EXPECT_EQ(marks, 4);
}

TEST_F(ColdPageTest, OneMoveWritesOnlyItsOwnByte) {
  Open(*cold);
  // Another window changes two words behind the page's back, and the other byte of the moved one.
  session.WriteWord(ConfigBlock::Cnf, kCnfTempredCorrection, Word(70, 7));
  session.WriteWord(ConfigBlock::Cnf, kCnfTempredCorrectionLimits, Word(1, 2));
  session.WriteWord(ConfigBlock::Cnf, kCnfTempredCorrectionAcDes, Word(3, 4));
  // Only the high byte of the first word changes, so the other window's low byte 7 and its two
  // other words all survive.
  cold->SS_CNF_TEMPRED_CORRECTION_HI->setValue(-30);
  EXPECT_EQ(Words(), (std::array{Word(-30, 7), Word(1, 2), Word(3, 4)}));
  EXPECT_EQ(marks, 1);
}

TEST_F(ColdPageTest, TheResetsZeroTheirWordsAndShowIt) {
  Open(*cold);
  // ResetStatic zeroes only the first word. The second reset button then zeroes the other two,
  // with one mark per press.
  cold->ResetStatic->click();
  EXPECT_EQ(Words(), (std::array{Word(0, 0), Word(60, -10), Word(80, -35)}));
  EXPECT_EQ(Text(cold->GE_CNF_TEMPRED_CORRECTION_LO), "0.00");
  EXPECT_EQ(Text(cold->GE_CNF_TEMPRED_CORRECTION_HI), "0");
  EXPECT_EQ(cold->SS_CNF_TEMPRED_CORRECTION_HI->value(), 0);
  EXPECT_EQ(marks, 1);

  cold->spSkinButton5->click();
  EXPECT_EQ(Words(), (std::array<std::int16_t, 3>{}));
  EXPECT_EQ(cold->SS_CNF_TEMPRED_CORRECTION_AC_DES_LO->value(), 0);
  EXPECT_EQ(marks, 2);
}

TEST_F(ColdPageTest, TheDecelerationSliderIsGatedByFirmwareAndPlatform) {
  struct Row {
    std::int32_t platform;
    std::uint32_t firmware;
    bool enabled;
  };
  // On platform 0x35 the low deceleration slider is disabled only at 0x436 and 0x437. Other
  // firmware, another platform or off line (0) leave it enabled, and the high slider is always
  // enabled.
  const Row rows[] = {{0x35, 0x436, false}, {0x35, 0x437, false}, {0x35, 0x438, true},
                      {0x35, 0x435, true},  {0x16, 0x436, true},  {0x35, 0, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.platform << " " << row.firmware);
    session.IdentifyEcu(row.platform, row.firmware);
    Open(*cold);
    EXPECT_EQ(cold->SS_CNF_TEMPRED_CORRECTION_AC_DES_LO->isEnabled(), row.enabled);
    EXPECT_EQ(cold->GE_CNF_TEMPRED_CORRECTION_AC_DES_LO->isEnabled(), row.enabled);
    EXPECT_TRUE(cold->SS_CNF_TEMPRED_CORRECTION_AC_DES_HI->isEnabled());
    cold->SBAceptar->click();
  }
}

TEST_F(ColdPageTest, CancelGivesBackOnlyTheWordsThePageChanged) {
  Open(*cold);
  cold->SBCancelar->click();
  EXPECT_EQ(marks, 0) << "no change, nothing written";

  Open(*cold);
  // A word outside the page's three, written after the open, must survive the Cancel.
  session.WriteWord(ConfigBlock::Cnf, 5, 1234);  // another window's edit, outside the page's words
  cold->SS_CNF_TEMPRED_CORRECTION_LO->setValue(50);
  marks = 0;
  cold->SBCancelar->click();
  EXPECT_EQ(Words(), (std::array{Word(40, 25), Word(60, -10), Word(80, -35)}));
  EXPECT_EQ(session.WorkingCnf()[5], 1234);
  // Cancel restores only the changed first word, as one mark, and leaves word 5 at 1234.
  EXPECT_EQ(marks, 1);
}

TEST_F(ColdPageTest, ItRereadsOnlyAfterADropAndCancelThenKeepsTheEcuWords) {
  Open(*cold);
  // Ticks while on line since the open must not re-read.
  for (int tick = 0; tick < 3; ++tick) cold->Timer1Timer();
  EXPECT_EQ(reads, 0) << "opened on line: no re-read";

  cold->SS_CNF_TEMPRED_CORRECTION_HI->setValue(10);
  // A drop seen by one tick, followed by a reconnect, makes the page due for a re-read.
  main.SetLinkState(1);
  cold->Timer1Timer();
  main.SetLinkState(2);
  // The connect sequence reads the ECU's configuration over the session and drops the change still
  // pending at the drop.
  {
    // Stands in for the connect sequence. It reads both blocks under a ConfigOperation and marks
    // them replaced, and TakeDueSend then drops the change still owed.
    EcuSession::ConfigOperation read(session);
    SetWords(Word(5, 6), Word(7, 8), Word(9, 10));
    session.NoteReplaced({ConfigBlock::Cnf, ConfigBlock::Cnf2});
  }
  session.TakeDueSend(OwedBlock::Configuration);
  // The page's own re-read returns the same ECU words, and it happens once over the two ticks.
  duringRead = [&] { SetWords(Word(5, 6), Word(7, 8), Word(9, 10)); };
  cold->Timer1Timer();
  cold->Timer1Timer();
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(cold->SS_CNF_TEMPRED_CORRECTION_HI->value(), 5);
  // The re-read loads the new high byte 5 into the slider, and 9 shows as 0.90.
  EXPECT_EQ(Text(cold->GE_CNF_TEMPRED_CORRECTION_AC_DES_HI), "0.90");

  marks = 0;
  // Cancel measures from the re-read words, so it writes nothing and the ECU's words stay.
  cold->SBCancelar->click();
  EXPECT_EQ(Words(), (std::array{Word(5, 6), Word(7, 8), Word(9, 10)}));
  EXPECT_EQ(marks, 0);
}

TEST_F(ColdPageTest, EnterKeepsEscRestoresOtherKeysGoToTheMainWindow) {
  Open(*cold);
  cold->SS_CNF_TEMPRED_CORRECTION_LO->setFocus();
  // F4 goes to the main window as kF1 + 3, while Escape restores the low byte 25 and Return keeps
  // the new 7.
  Press(cold.get(), Qt::Key_F4);
  ASSERT_EQ(main.passedKeys.size(), 1u);
  EXPECT_EQ(main.passedKeys[0].first, keys::kF1 + 3);

  cold->SS_CNF_TEMPRED_CORRECTION_LO->setValue(7);
  Press(cold.get(), Qt::Key_Escape);
  EXPECT_FALSE(cold->isVisible());
  EXPECT_EQ(Words()[0], Word(40, 25));

  Open(*cold);
  cold->SS_CNF_TEMPRED_CORRECTION_LO->setValue(7);
  Press(cold.get(), Qt::Key_Return);
  EXPECT_FALSE(cold->isVisible());
  EXPECT_EQ(Words()[0], Word(40, 7));
}

}  // namespace
