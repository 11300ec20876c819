#pragma once
// A serial port on a POSIX terminal device: raw 9600 baud 8N1 without flow control, opened for this
// program alone. Writes may come from any thread. Received bytes are gathered by a reader thread and
// handed over on the user-interface thread, all that is pending at that moment, each time the event
// character 0x00 arrives; bytes not yet followed by a 0x00 wait for the next one.
//
// COM ports are numbered 1 to 25 as the user sees them; ComPortPath maps a number to a device:
// COM1-4 /dev/ttyS0-3, COM5-12 /dev/ttyUSB0-7, COM13-20 /dev/ttyACM0-7, COM21-25 none. The
// environment variable MERVANE_COM_PORTS ("N=PATH" entries separated by colons; an empty PATH
// removes the port) replaces entries of that table.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "platform/EventLoop.h"

namespace plat {

inline constexpr int kComPortCount = 25;

// The device path of COM `number` (1-25) after the MERVANE_COM_PORTS overrides; empty when the
// number is out of range or the port has no device.
std::string ComPortPath(int number);
// The same with the overrides given as text in the MERVANE_COM_PORTS form.
std::string ComPortPath(int number, std::string_view overrides);
// The MERVANE_COM_PORTS text that takes every port away ("1=:2=:...:25=").
std::string NoComPortsTable();

class SerialPort {
 public:
  enum class OpenResult { Ok, NoSuchPort, Busy, AccessDenied, NotASerialDevice, Failed };
  // Receives the pending bytes; runs on the thread of the loop given to open().
  using Receiver = std::function<void(std::span<const std::uint8_t>)>;

  static constexpr std::uint8_t kEventCharacter = 0x00;
  // Bytes kept while no event character arrives; the oldest go first.
  static constexpr std::size_t kInputBufferSize = 4096;

  SerialPort();
  ~SerialPort();  // closes
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens and sets up the device. `loop` must outlive the open port. Never throws.
  OpenResult open(const std::string& path, EventLoop& loop, Receiver receiver);
  // False before open, after close, and once the system has closed the device (unplugged adapter,
  // hang-up, I/O error).
  bool isOpen() const { return open_.load() && !lost_.load(); }
  // Writes all bytes or fails; waits at most a second for room in the output buffer. Thread-safe.
  bool write(std::span<const std::uint8_t> bytes);
  // Drops pending input and output.
  void abort();
  // Stops the reader and closes the device. When it returns, no receiver call is running or will
  // run, and no write is in progress. The caller must not hold a lock that its receiver takes.
  void close();

 private:
  struct Input;  // the reader's gathered bytes, shared with the calls it posts
  void readLoop(int fd, int wakeFd, std::shared_ptr<Input> input, EventLoop* loop);

  std::mutex fdMutex_;  // held by write/abort/close while they use the descriptor
  int fd_ = -1;
  int wakeFd_ = -1;
  std::thread reader_;
  std::shared_ptr<Input> input_;
  std::atomic<bool> open_{false};
  std::atomic<bool> lost_{false};
};

}  // namespace plat
