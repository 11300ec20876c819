/*
 * Builds each 8-byte command frame from its arguments and hands it to channel 0 through the
 * sender. Typed key text is accepted only when ParseConfigKey finds a whole decimal number that
 * fits 16 bits after trimming blanks. A valid key's frame then goes out three times; any other
 * text gets a warning dialog instead.
 */
#include "session/EcuCommands.h"

#include <charconv>

namespace {

constexpr int kFirstEcuChannel = 0;

std::uint8_t Low(std::uint16_t word) {
  return static_cast<std::uint8_t>(word & 0xFF);
}
std::uint8_t High(std::uint16_t word) {
  return static_cast<std::uint8_t>(word >> 8);
}

void SendToFirstEcu(const EcuFrameSender& send, const EcuCommandFrame& frame) {
  if (send) send(kFirstEcuChannel, frame);
}

}  // namespace

EcuCommandFrame ClearEcuLogsFrame(std::uint16_t mask, std::uint16_t value) {
  // Mask and value go low byte first.
  return {0x0F, 0x00, Low(mask), High(mask), Low(value), High(value), 0, 0};
}

EcuCommandFrame StartCalibrationWizardFrame(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d,
                                            std::uint8_t e) {
  return {0x10, a, b, c, d, e, 0, 0};
}

EcuCommandFrame EndCalibrationWizardFrame() {
  return {0x11, 0, 0, 0, 0, 0, 0, 0};
}

EcuCommandFrame StartMapCalibrationFrame(std::uint8_t a, std::uint8_t b) {
  return {0x12, a, b, 0, 0, 0, 0, 0};
}

EcuCommandFrame ConfigKeyFrame(std::uint16_t key) {
  // The key goes high byte first, the reverse of the log-clearing words: key 0x1234 gives bytes
  // 0x12 then 0x34.
  return {0x15, High(key), Low(key), 0, 0, 0, 0, 0};
}

void ClearEcuLogs(const EcuFrameSender& send, std::uint16_t mask, std::uint16_t value) {
  SendToFirstEcu(send, ClearEcuLogsFrame(mask, value));
}

void StartCalibrationWizard(const EcuFrameSender& send, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                            std::uint8_t d, std::uint8_t e) {
  SendToFirstEcu(send, StartCalibrationWizardFrame(a, b, c, d, e));
}

void EndCalibrationWizard(const EcuFrameSender& send) {
  SendToFirstEcu(send, EndCalibrationWizardFrame());
}

void StartMapCalibration(const EcuFrameSender& send, std::uint8_t a, std::uint8_t b) {
  SendToFirstEcu(send, StartMapCalibrationFrame(a, b));
}

void SendConfigKey(const EcuFrameSender& send, std::uint16_t key) {
  const EcuCommandFrame frame = ConfigKeyFrame(key);
  for (int i = 0; i < 3; ++i) SendToFirstEcu(send, frame);
}

std::optional<std::uint16_t> ParseConfigKey(std::string_view text) {
  constexpr std::string_view kBlanks = " \t";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::nullopt;
  // The slice runs from the first to the last non-blank character: for "  42 " first is 2 and last
  // is 3, so the length is 3-2+1=2 and the text is "42".
  text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  unsigned long key = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), key);
  // from_chars reads no sign or base prefix. Text such as 12a or 0x10 stops before the end, and a
  // value beyond unsigned long reports an error, so all of these are refused.
  if (error != std::errc() || end != text.data() + text.size() || key > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(key);
}

bool EnterConfigKey(const std::optional<std::string>& typedKey, const EcuFrameSender& send,
                    MainWindowServices& mainWindow) {
  // A cancelled dialog sends nothing and shows no message.
  if (!typedKey) return false;
  const std::optional<std::uint16_t> key = ParseConfigKey(*typedKey);
  if (!key) {
    mainWindow.MessageDialog(kInvalidConfigKeyText, mainWindow.WindowTitleText(), MessageKind::Warning, MbOk);
    return false;
  }
  SendConfigKey(send, *key);
  return true;
}
