/*
 * Tests the DTC window against interface records built in place: RecordWith lays out the fields,
 * the fake program window hands the record to ListDTCs, and OpenUrl is replaced so clicks on the
 * list are collected rather than opened. The cases cover where the fields sit, listing up to the
 * first zero code, the none message, the limit on opened pages, and the Clear button.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <vector>

#include "diagnosis/TFOBD2DTCS.h"
#include "support/FakeMainWindow.h"

namespace {

// The interface's record with a protocol and these codes in place.
obd::Record RecordWith(std::uint16_t protocol, const std::vector<std::uint16_t>& codes) {
  // Zero-filled, so every code slot not written reads 0 and ends the list.
  obd::Record record{};
  // Words are stored low byte first: the protocol at bytes 0 and 1, code i at 20 + 2i and 21 + 2i,
  // so 0xC123 as the second code puts 0x23 at byte 22 and 0xC1 at byte 23.
  record[0] = std::uint8_t(protocol & 0xFF);
  record[1] = std::uint8_t(protocol >> 8);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    record[20 + 2 * i] = std::uint8_t(codes[i] & 0xFF);
    record[21 + 2 * i] = std::uint8_t(codes[i] >> 8);
  }
  return record;
}

class TroubleCodeWindowTest : public ::testing::Test {
 protected:
  TroubleCodeWindowTest() {
    window.OpenUrl = [this](const QUrl& address) { opened.push_back(address.toString()); };
  }
  QString Listed() const { return window.MDTCs->toPlainText(); }

  FakeProgramWindow main;
  TFOBD2DTCS window;
  std::vector<QString> opened;
};

}  // namespace

TEST_F(TroubleCodeWindowTest, RecordFieldsAreWhereTheListReadsThem) {
  // The fixture's own layout must agree with the record's readers.
  const obd::Record record = RecordWith(5, {0x0301, 0xC123});
  EXPECT_EQ(obd::ProtocolCode(record), 5);
  EXPECT_EQ(obd::TroubleCodes(record)[1], std::int16_t(0xC123));
}

TEST_F(TroubleCodeWindowTest, ListsTheCodesUpToTheFirstZero) {
  // The top two bits give the letter and the other fourteen the digits, e.g. 0xC123 as U0123 and
  // 0x7FFF as C3FFF; 0x0420 after the zero is not listed.
  main.obdStatus = RecordWith(5, {0x0301, 0xC123, 0x8000, 0x7FFF, 0, 0x0420});
  window.ListDTCs();
  EXPECT_EQ(Listed(), "P0301\nU0123\nB0000\nC3FFF");
}

TEST_F(TroubleCodeWindowTest, NoProtocolOrNoFirstCodeListsOnlyTheNoneMessage) {
  for (const obd::Record& record : {RecordWith(0, {0x0301}), RecordWith(5, {0, 0x0301}), RecordWith(0, {})}) {
    main.obdStatus = record;
    window.ListDTCs();
    EXPECT_EQ(Listed(), "(Non DTCs Detected)");
    window.MDTCsClick();
    EXPECT_TRUE(opened.empty());
  }
}

TEST_F(TroubleCodeWindowTest, AClickOpensThePagesOfTheFirstSevenCodes) {
  std::vector<std::uint16_t> sixteen;
  for (std::uint16_t i = 1; i <= 16; ++i) sixteen.push_back(std::uint16_t(0x0100 + i));
  main.obdStatus = RecordWith(5, sixteen);
  window.ListDTCs();
  EXPECT_EQ(window.MDTCs->document()->blockCount(), 16);
  window.MDTCsClick();
  // Only the first seven of the sixteen listed codes are opened, 0x0101 to 0x0107 as P0101 to
  // P0107.
  ASSERT_EQ(opened.size(), 7u);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(opened[std::size_t(i)],
              dtc::LookupBase() + QString("P%1").arg(0x0101 + i, 4, 16, QChar('0')).toUpper());
}

TEST_F(TroubleCodeWindowTest, AClickOpensNothingWhenTheNoneMessageStandsInAnyLanguage) {
  main.obdStatus = RecordWith(5, {0x0301});
  window.ListDTCs();
  main.obdStatus = RecordWith(0, {});
  window.ListDTCs();
  // What the list says no longer matters once it listed no codes: even a text shaped like a code.
  window.MDTCs->setPlainText("P0301");
  window.MDTCsClick();
  EXPECT_TRUE(opened.empty());
}

TEST_F(TroubleCodeWindowTest, ClearClosesTheWindowWithoutALink) {
  window.show();
  ASSERT_TRUE(window.isVisible());
  window.SBClearDTCs->click();
  EXPECT_FALSE(window.isVisible());
}
