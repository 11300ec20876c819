/*
 * Checks the 8-byte command frames sent to the ECU. Each sender builds one frame from its
 * arguments and passes it, with channel 0, to an EcuFrameSender callback, and FrameLog records
 * what arrives. It also checks how a typed configuration key is parsed and encoded, and that
 * EnterConfigKey either sends a valid key three times or shows a warning.
 */
#include <gtest/gtest.h>

#include <vector>

#include "session/EcuCommands.h"
#include "support/FakeMainWindow.h"

namespace {

struct SentFrame {
  int channel;
  EcuCommandFrame frame;
  bool operator==(const SentFrame&) const = default;
};

struct FrameLog {
  std::vector<SentFrame> frames;
  // The lambda captures this, so the log must outlive every sender it hands out.
  EcuFrameSender sender() {
    return [this](int channel, const EcuCommandFrame& frame) { frames.push_back({channel, frame}); };
  }
};

}  // namespace

TEST(EcuCommands, SendersHandTheirFrameToTheFirstEcu) {
  FrameLog log;
  ClearEcuLogs(log.sender(), 0x3FFC, 20);
  ClearEcuLogs(log.sender(), 0xFFFF, 0x1234);
  StartCalibrationWizard(log.sender(), 150, 3, 50, 0, 2);
  EndCalibrationWizard(log.sender());
  StartMapCalibration(log.sender(), 150, 10);
  // ClearEcuLogs writes each 16-bit argument low byte first: 0x3FFC as FC 3F and 20 as 14 00. The
  // calibration commands copy their small arguments into the bytes after the command code and zero
  // the rest.
  const std::vector<SentFrame> expected = {
      {0, {0x0F, 0x00, 0xFC, 0x3F, 0x14, 0x00, 0x00, 0x00}},
      {0, {0x0F, 0x00, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x00}},
      {0, {0x10, 150, 3, 50, 0, 2, 0x00, 0x00}},
      {0, {0x11, 0, 0, 0, 0, 0, 0, 0}},
      {0, {0x12, 150, 10, 0, 0, 0, 0, 0}},
  };
  EXPECT_EQ(log.frames, expected);

  EndCalibrationWizard(EcuFrameSender{});  // no link plugged in: nothing happens
}

TEST(EcuCommands, ConfigKeyTextsAndTheirFrames) {
  struct Case {
    const char* text;
    std::optional<std::uint16_t> key;
  };
  // A key is decimal digits, optionally with spaces around them and leading zeros, from 0 to
  // 65535. A sign, a hex prefix, an inner space, letters, empty or blank text, and any larger
  // value however long give no key.
  const Case cases[] = {
      {"4660", 0x1234}, {"0", 0},          {"255", 0x00FF},
      {"256", 0x0100},  {"65535", 0xFFFF}, {" 12 ", 12},
      {"007", 7},       {"65536", {}},     {"70000", {}},
      {"-1", {}},       {"+5", {}},        {"abc", {}},
      {"12a", {}},      {"1 2", {}},       {"", {}},
      {"   ", {}},      {"0x10", {}},      {"99999999999999999999999", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseConfigKey(c.text), c.key) << '"' << c.text << '"';

  // High byte first, then the low byte.
  EXPECT_EQ(ConfigKeyFrame(0x1234), (EcuCommandFrame{0x15, 0x12, 0x34, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ConfigKeyFrame(200), (EcuCommandFrame{0x15, 0x00, 200, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ConfigKeyFrame(0xFFFF), (EcuCommandFrame{0x15, 0xFF, 0xFF, 0, 0, 0, 0, 0}));
}

TEST(EcuCommands, KeyEntrySendsAValidKeyThreeTimes) {
  FakeMainWindow window;
  FrameLog log;
  EXPECT_TRUE(EnterConfigKey(std::string("4660"), log.sender(), window));
  const SentFrame key = {0, {0x15, 0x12, 0x34, 0, 0, 0, 0, 0}};
  EXPECT_EQ(log.frames, (std::vector<SentFrame>{key, key, key}));
  EXPECT_TRUE(window.messages.empty());
}

TEST(EcuCommands, KeyEntrySendsNothingWhenCancelledOrNotANumber) {
  FakeMainWindow window;
  FrameLog log;
  // A cancelled entry sends nothing and shows nothing, while each invalid text below shows one
  // warning.
  EXPECT_FALSE(EnterConfigKey(std::nullopt, log.sender(), window));
  EXPECT_TRUE(window.messages.empty());

  for (const char* text : {"abc", "-1", "70000", ""}) {
    EXPECT_FALSE(EnterConfigKey(std::string(text), log.sender(), window)) << text;
  }
  EXPECT_TRUE(log.frames.empty());
  ASSERT_EQ(window.messages.size(), 4u);
  for (const ShownMessage& message : window.messages) {
    EXPECT_EQ(message.text, kInvalidConfigKeyText);
    EXPECT_EQ(message.title, window.windowTitle);
    EXPECT_EQ(message.kind, MessageKind::Warning);
    EXPECT_EQ(message.buttons, MbOk);
  }
}
