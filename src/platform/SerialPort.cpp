/*
 * Maps COM numbers to device paths and runs an open serial device with its own reader thread. The
 * reader waits on the device and on an eventfd, adds bytes to the shared Input buffer, and posts
 * one delivery to the event loop whenever an event character arrives; later characters do not post
 * again until that delivery has run. close() wakes the reader through the eventfd and joins it,
 * then marks Input closed under deliveryMutex so queued deliveries do nothing. Only then does it
 * close the descriptors. open() calls close() first, so one object can be reopened.
 */
#include "platform/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace plat {

namespace {

// COM7, for example, falls in 5..12 and gives /dev/ttyUSB2; numbers outside 1..20 give an empty
// path, meaning no device.
std::string defaultComPortPath(int number) {
  if (number >= 1 && number <= 4) return "/dev/ttyS" + std::to_string(number - 1);
  if (number >= 5 && number <= 12) return "/dev/ttyUSB" + std::to_string(number - 5);
  if (number >= 13 && number <= 20) return "/dev/ttyACM" + std::to_string(number - 13);
  return {};
}

// Any errno not listed here becomes Failed.
SerialPort::OpenResult openErrorFrom(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return SerialPort::OpenResult::NoSuchPort;
    case EBUSY:
    case EWOULDBLOCK:
      return SerialPort::OpenResult::Busy;
    case EACCES:
    case EPERM:
      return SerialPort::OpenResult::AccessDenied;
    case EISDIR:
    case ENOTTY:
    case EINVAL:
      return SerialPort::OpenResult::NotASerialDevice;
    default:
      return SerialPort::OpenResult::Failed;
  }
}

// Raw 9600 baud, 8 data bits, no parity, 1 stop bit, no flow control, reads never wait. Raw mode
// matters: the framing bytes 0x03, 0x04, 0x11, 0x13 and 0x15 are exactly what a cooked terminal eats.
bool setLine(int fd) {
  termios line{};
  if (tcgetattr(fd, &line) != 0) return false;
  cfmakeraw(&line);
  if (cfsetispeed(&line, B9600) != 0 || cfsetospeed(&line, B9600) != 0) return false;
  line.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  line.c_cflag |= CS8 | CLOCAL | CREAD;
  line.c_iflag &= ~(IXON | IXOFF | IXANY);
  // With VMIN and VTIME at 0, read returns at once with whatever is there, so the reader relies on
  // poll to wait.
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &line) != 0) return false;
  // Discards input and output queued before the new settings took effect.
  tcflush(fd, TCIOFLUSH);
  return true;
}

}  // namespace

// Each colon-separated entry must be "N=PATH", with N parsed up to the '=' and equal to number;
// anything else is skipped. For number 3, "3=/dev/a:x:3=" ends with an empty path, so the port has
// no device.
std::string ComPortPath(int number, std::string_view overrides) {
  if (number < 1 || number > kComPortCount) return {};
  std::string path = defaultComPortPath(number);
  while (!overrides.empty()) {
    // find gives npos when there is no further colon; min turns it into size, so the last entry is
    // the rest of the text.
    const std::size_t end = std::min(overrides.find(':'), overrides.size());
    const std::string_view entry = overrides.substr(0, end);
    // The +1 skips the colon, and min keeps remove_prefix in range after the last entry.
    overrides.remove_prefix(std::min(end + 1, overrides.size()));
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    int entryNumber = 0;
    const auto [rest, error] = std::from_chars(entry.data(), entry.data() + equals, entryNumber);
    // rest must reach the '=', so "3x=/dev/a" is rejected; a number that overflows int sets error
    // and is skipped too.
    if (error != std::errc() || rest != entry.data() + equals || entryNumber != number) continue;
    path.assign(entry.substr(equals + 1));  // later entries win
  }
  return path;
}

// Reads the environment on every call; when the variable is unset, only the built-in table
// applies.
std::string ComPortPath(int number) {
  const char* overrides = std::getenv("MERVANE_COM_PORTS");
  return ComPortPath(number, overrides ? std::string_view(overrides) : std::string_view());
}

// Every entry has an empty path, so ComPortPath gives an empty path for each number.
std::string NoComPortsTable() {
  std::string table;
  for (int number = 1; number <= kComPortCount; ++number) {
    if (number > 1) table += ':';
    table += std::to_string(number);
    table += '=';
  }
  return table;
}

// Shared by the port, its reader thread and the calls it posts; a posted call holds only a weak
// reference, so it does nothing once the port has released Input.
struct SerialPort::Input {
  std::mutex mutex;
  std::vector<std::uint8_t> pending;
  bool deliveryPosted = false;
  // Held while the receiver runs, so that close() can wait for a delivery in progress.
  std::recursive_mutex deliveryMutex;
  bool closed = false;  // guarded by deliveryMutex
  Receiver receiver;

  // deliveryPosted is cleared before the swap, so an event character read after it posts a fresh
  // delivery. deliveryMutex is recursive, so a receiver that calls close() on this thread can take
  // it again.
  void deliver() {
    std::lock_guard delivering(deliveryMutex);
    std::vector<std::uint8_t> bytes;
    {
      std::lock_guard lock(mutex);
      deliveryPosted = false;
      bytes.swap(pending);
    }
    // bytes can be empty when abort() cleared them after the post.
    if (closed || bytes.empty() || !receiver) return;
    receiver(bytes);
  }
};

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() {
  close();
}

SerialPort::OpenResult SerialPort::open(const std::string& path, EventLoop& loop, Receiver receiver) {
  close();
  if (path.empty()) return OpenResult::NoSuchPort;
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return openErrorFrom(errno);

  OpenResult result = OpenResult::Ok;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode) || !isatty(fd)) {
    result = OpenResult::NotASerialDevice;
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // The advisory lock also keeps a second opener out when it has the right to ignore TIOCEXCL.
    result = errno == EWOULDBLOCK ? OpenResult::Busy : openErrorFrom(errno);
  } else if (ioctl(fd, TIOCEXCL) != 0 || !setLine(fd)) {
    result = openErrorFrom(errno);
    // Once the device has opened, a "no such port" errno from the ioctl or line setup is reported
    // as Failed.
    if (result == OpenResult::NoSuchPort) result = OpenResult::Failed;
  }
  // The eventfd is how close() wakes a reader blocked in a poll that has no timeout.
  const int wakeFd = result == OpenResult::Ok ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
  if (result == OpenResult::Ok && wakeFd < 0) result = OpenResult::Failed;
  if (result != OpenResult::Ok) {
    ::close(fd);
    return result;
  }

  auto input = std::make_shared<Input>();
  input->receiver = std::move(receiver);
  {
    std::lock_guard lock(fdMutex_);
    fd_ = fd;
    wakeFd_ = wakeFd;
    input_ = input;
    lost_ = false;
    open_ = true;
  }
  try {
    // fd, wakeFd and input are captured by value, so the reader never reads the members that
    // close() resets.
    reader_ = std::thread([this, fd, wakeFd, input, &loop] { readLoop(fd, wakeFd, input, &loop); });
  } catch (const std::system_error&) {
    // The thread never started and reader_ is not joinable, so close() only releases the
    // descriptors.
    close();
    return OpenResult::Failed;
  }
  return OpenResult::Ok;
}

// Returns when woken by close(); sets lost_ on a poll failure, a hang-up, end of file or a read
// error.
void SerialPort::readLoop(int fd, int wakeFd, std::shared_ptr<Input> input, EventLoop* loop) {
  std::uint8_t buffer[512];
  pollfd watched[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  for (;;) {
    const int ready = poll(watched, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      lost_ = true;
      return;
    }
    // The wake descriptor is checked first, so close() wins even when data is waiting.
    if (watched[1].revents != 0) return;  // close() wants us gone
    const short events = watched[0].revents;
    if (events == 0) continue;
    if ((events & POLLIN) == 0) {
      // Hang-up or error without data: the device is gone.
      lost_ = true;
      return;
    }
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (count <= 0) {
      lost_ = true;
      return;
    }
    const std::span<const std::uint8_t> received(buffer, static_cast<std::size_t>(count));
    const bool eventCharacter =
        std::find(received.begin(), received.end(), kEventCharacter) != received.end();
    bool post = false;
    {
      std::lock_guard lock(input->mutex);
      auto& pending = input->pending;
      pending.insert(pending.end(), received.begin(), received.end());
      // Keeps the newest kInputBufferSize bytes: 4000 pending plus 512 read gives 4512, and the
      // oldest 416 are erased.
      if (pending.size() > kInputBufferSize) pending.erase(pending.begin(), pending.end() - kInputBufferSize);
      if (eventCharacter && !input->deliveryPosted) {
        input->deliveryPosted = true;
        post = true;
      }
    }
    // Posting happens outside input->mutex, so the loop is never called with that lock held.
    if (post)
      loop->post([weak = std::weak_ptr<Input>(input)] {
        if (auto alive = weak.lock()) alive->deliver();
      });
  }
}

// Holds fdMutex_ across the whole write, so close() waits for it and writes from other threads do
// not interleave. One deadline covers all partial writes.
bool SerialPort::write(std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(fdMutex_);
  if (fd_ < 0 || lost_.load()) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) return false;
    pollfd watched{fd_, POLLOUT, 0};
    // A timeout returns 0 and the loop tries again; the next pass then fails at the deadline
    // check.
    if (poll(&watched, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    if ((watched.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  }
  return true;
}

// Flushes the device under fdMutex_, then empties the pending buffer; a delivery already posted
// then finds no bytes and does not call the receiver.
void SerialPort::abort() {
  std::shared_ptr<Input> input;
  {
    std::lock_guard lock(fdMutex_);
    if (fd_ >= 0) tcflush(fd_, TCIOFLUSH);
    input = input_;
  }
  if (input) {
    std::lock_guard lock(input->mutex);
    input->pending.clear();
  }
}

// The order matters: the reader is stopped before anything is closed, a running delivery is waited
// out under deliveryMutex, and a write is waited out under fdMutex_. A second call finds nothing
// left to do.
void SerialPort::close() {
  if (reader_.joinable()) {
    const std::uint64_t one = 1;
    (void)::write(wakeFd_, &one, sizeof one);
    reader_.join();
  }
  if (input_) {
    std::lock_guard delivering(input_->deliveryMutex);
    input_->closed = true;
  }
  std::lock_guard lock(fdMutex_);
  open_ = false;
  if (fd_ >= 0) {
    // The exclusive flag belongs to the device, not to our descriptor: a device that someone else
    // also holds open (a simulator's pseudo-terminal) would otherwise refuse our next open.
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
  fd_ = -1;
  wakeFd_ = -1;
  input_.reset();
}

}  // namespace plat
