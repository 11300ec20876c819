#pragma once
// The serial link: a worker thread that, while no USB link holds the interface device, tries the COM
// ports COM1 to COM25 one per 50 ms tick, and on the first port from which the session protocol
// arrives keeps one ECU session, mirrored in its own EcuNodeRecord. The device link copies that
// record into its channel 0 and hands the serial link its writes, command frames and reads.
//
// A port that opens has 5 s to deliver a packet of the session, and then 2 s after each one; bytes
// that make no such packet do not keep it open, so a device that talks but never speaks the
// protocol does not hold the scan. A port that the system closes, a port write that fails, or the
// USB link taking the device closes the port; scanning goes on with the next one.
//
// Threads: the worker opens, pumps and closes the port; the 50 ms timer and the port's received
// bytes run on the event loop's thread; the device link's worker calls the requests. The record is
// guarded by the record lock; the codec guards itself, and detaching the port from it before the
// port closes keeps a send on another thread from writing to a closed port.

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "link/EcuNodeRecord.h"
#include "link/LinkTypes.h"
#include "link/serial/SerialSession.h"
#include "platform/EventLoop.h"
#include "platform/SerialPort.h"

class TQzSerialComm {
 public:
  static constexpr plat::Ms kPollPeriod{50};
  static constexpr int kFirstPacketMs = 5000;  // after opening a port
  static constexpr int kNextPacketMs = 2000;   // after each packet of the session
  static constexpr plat::Ms kClosePause{200};  // after closing a port, before the next one
  // A read waits this long for the ECU's next answer packet: to it, or to the reads asked before it.
  static constexpr plat::Ms kReadLimit{2000};
  static constexpr plat::Ms kJoinLimit{3000};

  // COM number (1-25) to device path; empty for a port that has no device.
  using PortPath = std::function<std::string(int)>;

  // The timer runs on `loop`'s thread, which also receives the port's bytes; without a loop the link
  // never opens a port. Construct and stop on that thread.
  explicit TQzSerialComm(
      plat::EventLoop* loop = plat::EventLoop::current(),
      PortPath portPath = [](int number) { return plat::ComPortPath(number); });
  ~TQzSerialComm();  // Stop()
  TQzSerialComm(const TQzSerialComm&) = delete;
  TQzSerialComm& operator=(const TQzSerialComm&) = delete;

  // Stops the timer, ends the worker and closes the port.
  void Stop();

  // --- what the device link reads
  bool Connected() const;
  // The number of the ECU connection the link has now; kNoConnection while none. Each stream frame
  // that finds no connection (a port just opened, or the session ended by a frame of the wrong kind)
  // begins a new one.
  ConnectionNumber Connection() const;
  // The connect to `connection`'s ECU has completed: from here on an identity part it never reported
  // that its frames agree on makes another connection (AgreedIdentity in link/LinkTypes.h).
  void SettleIdentity(ConnectionNumber connection);
  void CopyRecord(EcuNodeRecord& record) const;
  // The COM number being tried or used (1-25), and whether a port is open (state 1) or not (0).
  int PortIndex() const;
  int State() const;

  // --- requests, from the device link's worker. False when a packet did not go out. A request tied
  // to a connection (other than kNoConnection) sends nothing once that connection has ended.
  bool WriteCnf(std::span<const std::int16_t, kSerialCnfWords> words, ConnectionNumber connection);
  bool WriteCnf2(std::span<const std::int16_t, kSerialCnf2Words> words, ConnectionNumber connection);
  bool WriteMap(std::span<const std::uint8_t, kSerialMapBytes> map, ConnectionNumber connection);
  // Nothing when the record is no longer on `connection` (kNoConnection: any).
  bool SendCommand8(const EcuCommandFrame& frame, ConnectionNumber connection = kNoConnection);
  // Asks for CNF, CNF2 and the map block twice, and returns without waiting for the answers.
  bool RefreshConfig(ConnectionNumber connection);
  // Asks for one block and waits until the ECU's whole answer to it has come into the record (see
  // ConnectlsReadBlock: kReadLimit from the ECU's last answer packet); Unanswered at once when the
  // connection ends meanwhile.
  SerialReadResult ReadBlock(SerialBlock block, ConnectionNumber connection);

  // Waits until the worker has handled every command posted so far; false after `limit`. For tests
  // that step the timer on virtual time.
  bool WaitIdle(plat::Ms limit);

 private:
  // What the worker uses lives here, shared with the worker so that it outlives a worker that a
  // stop had to leave running.
  class Core;
  std::shared_ptr<Core> core_;
};
