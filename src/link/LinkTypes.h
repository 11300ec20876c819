#pragma once
// The vocabulary of the device link: the commands posted to its worker, its transport states, the
// outcome codes of frame blocks and waiting requests, the records the interface device returns,
// the numbers of ECU connections, the ECU's agreed identity, and the process-wide number that says
// who holds the interface device or a COM port.

#include <array>
#include <cstdint>
#include <span>

#include "link/usb/ByteOrder.h"
#include "link/usb/UsbRequests.h"

// The command posted to a link thread's worker.
enum class ThreadCommand : int {
  Poll = 0,
  WatchdogExpired = 1,
  SetClock = 2,
  WriteCnf = 3,
  WriteMap = 4,
  SendEcuFrame = 5,
  FrameBlock = 6,
  ClearDtcs = 7,
  EnterInterfaceBoot = 8,
  LeaveInterfaceBoot = 9,
  WriteCnf2 = 10,
  ReadAnalysisBlock = 12,
  WriteAnalysisBlock = 13,
  ReadCnf = 14,
  ReadCnf2 = 15,
  ReadMap = 16,
  Quit = 19,
  RefreshConfig = 20,
};

// The device link's transport state: which handler the worker gives each command.
enum class LinkKind : int {
  NoLink = 0,        // tries to connect when the watchdog expires
  UsbInterface = 1,  // interface attached over USB, interface-level polling
  UsbChannel = 2,    // reading the live data of one ECU channel over USB
  Serial = 3,        // the ECU on the serial link
};

// The outcome of the last frame-block or boot-mode exchange. The upgrade dialog shows the number.
enum class LinkErrorCode : int {
  None = 0,
  AnswerNotRead = 1,       // the answer of a frame block was not read in full
  ReadRequestFailed = 2,   // the request to read the answer failed
  InterfaceLost = 3,       // the interface was lost while the link waited for it to become ready
  FramesNotWritten = 4,    // the frames were not written in full
  WriteRequestFailed = 5,  // the request to write the frame block failed
  BootModeNotReached = 8,  // the channel did not reach boot mode within 100 polls
  BootModeLost = 10,       // the channel left boot mode while a frame block waited for its answer
  NoBlockAnswer = 11,      // no answer to a frame block within its rounds, and no step failed
  // The boot loader started afresh while a frame block waited for its answer: the channel left boot
  // mode and came back, or its challenge changed. The answer that came is not the block's.
  BootLoaderRestarted = 12,
  NoBootAnswer = 13,     // the boot loader, in boot mode all along, gave no new answer to a frame
  WrongBootAnswer = 14,  // the boot loader answered a frame, but never with the answer expected
};

// How a request that waits for the worker ended.
enum class LinkResult {
  Done,       // the worker carried it out
  NotOnLine,  // not posted: the link was not in the state the request needs
  Failed,     // the exchange failed, or the interface does not know the request
  LinkLost,   // the link state changed, or the worker ended, while waiting
  Timeout,    // the worker did not answer in time
  // The serial link's ECU sent nothing at all in answer to a read in time. A read that Failed there
  // got part of an answer (a frame lost on the line), and asking again may bring the rest.
  Unanswered,
};

// Each ECU connection of a link (an ECU coming on line over USB or on a COM port, the same ECU again
// after a drop, or another one) gets a number no connection before it had, from one process-wide
// count. A request tied to a connection is carried out only on that connection, and a wait that
// began on one ends when the number changes, however short the drop between them was.
using ConnectionNumber = std::uint64_t;
inline constexpr ConnectionNumber kNoConnection = 0;  // none open; as a request's tie: any connection
ConnectionNumber NextConnectionNumber();

// The ECU's identity: its serial number, platform number and firmware version, each taken only when
// two successive frames that carry it gave it alike. A frame carries no check, and one changed byte
// in it must never decide how a configuration is sanitised nor which ECU the program takes it for.
// A value is 0 until two frames agreed on it; a zero in a frame is a value not reported (an ECU
// still starting up) and is never agreed on. Once agreed, a value changes only when two successive
// frames agree on another one, and that is another ECU: the link then starts a new connection. Once
// the connect to the ECU has completed (settled), a part it never reported that two frames then
// agree on is another ECU as well: before that, an ECU starting up may report its number late.
// The status word (fuel mode, cylinder count) is agreed on the same way, but is no part of the
// identity: it changes while the same ECU runs.
struct AgreedIdentity {
  std::int16_t platform = 0;
  std::uint16_t firmware = 0;
  std::uint32_t serial = 0;
  std::uint16_t statusWord = 0;
  bool settled = false;  // the connect to this ECU has completed; cleared with each new connection

  // Each takes one frame's values; true when an agreed part of the identity gave way to another, or,
  // once settled, when a part first agreed on.
  bool note(std::int16_t framePlatform, std::uint16_t frameFirmware);
  bool noteSerial(std::uint32_t frameSerial);
  void noteStatusWord(std::uint16_t frameStatusWord);

  // The frames before, and whether there was one.
  std::int16_t lastPlatform = 0;
  std::uint16_t lastFirmware = 0;
  std::uint32_t lastSerial = 0;
  std::uint16_t lastStatusWord = 0;
  bool seen = false;
  bool seenSerial = false;
  bool seenStatusWord = false;
};

// The first ECU's agreed identity as the link reads it, with the connection it belongs to.
struct EcuIdentity {
  ConnectionNumber connection = kNoConnection;
  std::int16_t platform = 0;
  std::uint16_t firmware = 0;
  std::uint32_t serial = 0;
  std::uint16_t statusWord = 0;
};

// Where the data a window shows came from: the link (the interface device opened over USB, or the
// serial link's ECU) and the first ECU's connection on it. A command that acts on what the window
// showed is tied to it and goes nowhere else; kNoConnection in a part stands for any.
struct LinkTie {
  ConnectionNumber link = kNoConnection;
  ConnectionNumber ecu = kNoConnection;
  bool operator==(const LinkTie&) const = default;
};

// One 8-byte command to an ECU: byte 0 is the command code, the rest its arguments; unused bytes 0.
using EcuCommandFrame = std::array<std::uint8_t, usb::kEcuFrameSize>;

inline constexpr int kEcuChannels = usb::kChannelCount;
inline constexpr int kInterfaceChannel = usb::kInterfaceTarget;  // 255: the interface device itself

// The link state of a channel, as GetLinkState reports it (link/LinkView.h). For the interface's own
// channel only the last two: the interface on line, or in its boot loader.
inline constexpr int kLinkStateOffLine = 0;        // the interface is off line (or absent)
inline constexpr int kLinkStateInterfaceOnly = 1;  // the interface on line, no ECU on the channel
inline constexpr int kLinkStateOnLine = 2;         // the ECU on line
inline constexpr int kLinkStateBootMode = 3;       // the ECU in its boot loader
inline constexpr int kNoChannel = 0xFE;

inline bool IsEcuChannel(int channel) {
  return channel >= 0 && channel < kEcuChannels;
}

// Answer of request 29: the interface's firmware version and which channels have an ECU.
struct InterfaceStatus {
  std::array<std::uint8_t, usb::kInterfaceStatusSize> bytes{};

  std::uint32_t version() const { return usb::Le32(bytes.data()); }
  // The presence word of a channel as the device sent it: 1 when an ECU answers there.
  std::uint32_t presence(int channel) const {
    return IsEcuChannel(channel) ? usb::Le32(bytes.data() + 4 + 4 * channel) : 0;
  }
};

// Answer of request 57: the interface's own identity. Bytes 8-63 are opaque and go back unchanged
// with the request that starts the interface's boot loader.
struct InterfaceInfo {
  std::array<std::uint8_t, usb::kInterfaceInfoSize> bytes{};

  std::uint16_t version() const { return usb::Le16(bytes.data()); }
  std::uint16_t platform() const { return usb::Le16(bytes.data() + 2); }
  std::uint32_t serialNumber() const { return usb::Le32(bytes.data() + 4); }
};

// Answer of request 63, kept whole; the OBD-II panel reads its fields.
using ObdStatusRecord = std::array<std::uint8_t, usb::kObdStatusSize>;

// Who holds the interface device or a COM port, shared by the device link and the serial link:
// -1 nobody, 0 the USB link holds the interface device, 1-25 the COM port on which the serial link
// receives packets. Every access takes the number's own lock.
inline constexpr int kPortNobody = -1;
inline constexpr int kPortUsb = 0;
int GetPortInUse();
void SetPortInUse(int port);
// Sets the number to `desired` only while it is `expected`, in one locked step; true when it did.
// Both links take and give back their claims this way, so that neither can overwrite a claim the
// other made between a look and a write.
bool CompareAndSetPortInUse(int expected, int desired);
