#pragma once
// The commands the program sends to the first ECU (channel 0) as single 8-byte frames: clearing its
// logs, the auto-calibration wizard, MAP calibration and the configuration key. Fire and forget: the
// link sends the frame later and nothing reports back, whatever the link state.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "link/LinkTypes.h"  // EcuCommandFrame: byte 0 the command code, the rest its arguments
#include "session/MainWindowServices.h"

// Hands one frame to the link for an ECU channel; the link's SendEcuFrame is plugged in here. Empty,
// frames go nowhere.
using EcuFrameSender = std::function<void(int channel, const EcuCommandFrame& frame)>;

EcuCommandFrame ClearEcuLogsFrame(std::uint16_t mask, std::uint16_t value);
EcuCommandFrame StartCalibrationWizardFrame(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d,
                                            std::uint8_t e);
EcuCommandFrame EndCalibrationWizardFrame();
EcuCommandFrame StartMapCalibrationFrame(std::uint8_t a, std::uint8_t b);
EcuCommandFrame ConfigKeyFrame(std::uint16_t key);

void ClearEcuLogs(const EcuFrameSender& send, std::uint16_t mask, std::uint16_t value);
void StartCalibrationWizard(const EcuFrameSender& send, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                            std::uint8_t d, std::uint8_t e);
void EndCalibrationWizard(const EcuFrameSender& send);
void StartMapCalibration(const EcuFrameSender& send, std::uint8_t a, std::uint8_t b);
// Three times in a row, without waiting: the ECU decides whether the key unlocks its configuration.
void SendConfigKey(const EcuFrameSender& send, std::uint16_t key);

// The configuration key as typed: a whole decimal number from 0 to 65535, blanks around it allowed.
// Anything else is no key.
std::optional<std::uint16_t> ParseConfigKey(std::string_view text);

// Shown when the typed text is no key. It never repeats the text: the key stays private.
inline constexpr const char* kInvalidConfigKeyText = "The key must be a whole number from 0 to 65535.";

// The key-entry command after its dialog closed: `typedKey` is the box's text, or nullopt when the
// dialog was cancelled. Sends a valid key; for a text that is no key it shows a message and sends
// nothing. Returns whether the key was sent.
bool EnterConfigKey(const std::optional<std::string>& typedKey, const EcuFrameSender& send,
                    MainWindowServices& mainWindow);
