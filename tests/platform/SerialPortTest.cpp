/*
 * Tests the serial port wrapper and the look-up from a COM number to a device path, using a
 * pseudo-terminal whose master side the test drives as the device. The Pty helper opens the
 * master, exposes the slave path for the port to open, and sends or takes raw bytes on the master.
 * Bytes the port reads come back through the callback given to open, and the tests poll for them
 * with WaitUntil while LoopMessages(loop) pumps the ManualEventLoop. The tests cover raw line
 * settings, delivery on the 0x00 event character, refused opens, a vanished device and a close
 * that races a writer thread.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/ManualEventLoop.h"
#include "platform/SerialPort.h"
#include "support/WaitUntil.h"

using namespace std::chrono_literals;
using plat::SerialPort;

namespace {

// A pseudo-terminal pair: the test plays the device on the master side.
struct Pty {
  // The master descriptor, -1 when it is not open.
  int master = -1;
  std::string slavePath;

  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // If any of the three steps fails, slavePath stays empty, which the first port test checks
    // before it opens anything.
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slavePath = ptsname(master);
  }
  ~Pty() { closeMaster(); }
  // Closing the master early is how a test makes the device vanish. Resetting to -1 keeps the
  // destructor from closing the same descriptor a second time.
  void closeMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  void send(const std::vector<std::uint8_t>& bytes) const {
    // ASSERT_EQ inside a void helper fails the test but only returns from send, so the caller goes
    // on running.
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Reads what the port wrote, waiting at most `limit` for `count` bytes.
  std::vector<std::uint8_t> take(std::size_t count, std::chrono::milliseconds limit = 10s) const {
    std::vector<std::uint8_t> bytes;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Polls in 20 ms slices so the deadline is checked even when nothing arrives. It may return
    // fewer than count bytes, so callers compare the size or the content.
    while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd watched{master, POLLIN, 0};
      if (poll(&watched, 1, 20) <= 0) continue;
      std::uint8_t buffer[512];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      // A failed or empty read is skipped and the loop keeps polling until the deadline.
      if (n > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }
};

// Holds every byte value 0..255 once, so any control or high byte that gets translated or dropped
// shows up in a comparison.
std::vector<std::uint8_t> AllBytes() {
  std::vector<std::uint8_t> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

}  // namespace

TEST(ComPortPath, FixedTableAndOverrides) {
  struct Case {
    int number;
    const char* overrides;
    const char* path;
  };
  // In the fixed table, 1-4 map to ttyS0-3, 5-12 to ttyUSB0-7, 13-20 to ttyACM0-7, and 21 and up
  // to nothing. Overrides are ':'-separated number=path entries, and a later duplicate wins.
  // Numbers 0 and 26 stay empty even when named. For example, with "x=/a:=/b:2:02=/c:2x=/d",
  // number 2 gets "/c": "02" reads as 2, while "x", the empty number, "2" without '=' and "2x" are
  // all skipped.
  const Case cases[] = {
      {1, "", "/dev/ttyS0"},
      {4, "", "/dev/ttyS3"},
      {5, "", "/dev/ttyUSB0"},
      {12, "", "/dev/ttyUSB7"},
      {13, "", "/dev/ttyACM0"},
      {20, "", "/dev/ttyACM7"},
      {21, "", ""},
      {25, "", ""},
      {0, "0=/dev/pts/3", ""},
      {26, "26=/dev/pts/3", ""},
      {3, "3=/dev/pts/7", "/dev/pts/7"},
      {21, "3=/dev/pts/7:21=/tmp/ecu", "/tmp/ecu"},
      {1, "1=", ""},  // an empty path takes the port away
      {2, "x=/a:=/b:2:02=/c:2x=/d", "/c"},
      {2, "2=/a:2=/b", "/b"},
      {7, "3=/dev/pts/7", "/dev/ttyUSB2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(plat::ComPortPath(c.number, c.overrides), c.path) << c.number << " " << c.overrides;

  // The environment's table is read at every look-up.
  const char* table = std::getenv("MERVANE_COM_PORTS");
  // The current value is saved so it can be put back; an unset variable comes back as an empty
  // string.
  const std::string testTable = table ? table : "";
  setenv("MERVANE_COM_PORTS", "9=/dev/pts/9", 1);
  EXPECT_EQ(plat::ComPortPath(9), "/dev/pts/9");
  // Overriding one number leaves the fixed table in force for the others.
  EXPECT_EQ(plat::ComPortPath(1), "/dev/ttyS0");
  setenv("MERVANE_COM_PORTS", testTable.c_str(), 1);
  EXPECT_EQ(plat::ComPortPath(9), "");
}

TEST(ComPortPath, ATestProcessMapsNoPortOfTheMachine) {
  // The fixed table alone gives a path for 1 to 20, so this holds only when the process
  // environment's table gives each number an empty path.
  for (int number = 1; number <= plat::kComPortCount; ++number)
    EXPECT_EQ(plat::ComPortPath(number), "") << number;
}

TEST(SerialPort, OpensRawAt9600AndPassesEveryByteBothWays) {
  Pty pty;
  ASSERT_FALSE(pty.slavePath.empty());
  plat::ManualEventLoop loop;
  std::vector<std::uint8_t> received;
  SerialPort port;
  ASSERT_EQ(port.open(pty.slavePath, loop,
                      [&](auto bytes) { received.insert(received.end(), bytes.begin(), bytes.end()); }),
            SerialPort::OpenResult::Ok);
  EXPECT_TRUE(port.isOpen());

  termios line{};
  ASSERT_EQ(tcgetattr(pty.master, &line), 0);  // a pty's master reports the slave's settings
  EXPECT_EQ(cfgetispeed(&line), B9600);
  EXPECT_EQ(cfgetospeed(&line), B9600);
  // Checks 8 data bits, no parity, one stop bit, no hardware flow control, and no canonical mode,
  // signals, echo, software flow, CR/NL translation or output processing. Together these let every
  // byte value through unchanged.
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(line.c_lflag & (ICANON | ISIG | ECHO | IEXTEN), 0u);
  EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);

  ASSERT_TRUE(port.write(AllBytes()));
  EXPECT_EQ(pty.take(256), AllBytes());

  auto sent = AllBytes();
  std::rotate(sent.begin(), sent.begin() + 1, sent.end());  // the 0x00 last: one delivery for all
  pty.send(sent);
  ASSERT_TRUE(WaitUntil([&] { return received.size() >= 256; }, kWaitLimit, LoopMessages(loop)));
  EXPECT_EQ(received, sent);
}

TEST(SerialPort, DeliversOnlyWhenTheEventCharacterArrives) {
  Pty pty;
  plat::ManualEventLoop loop;
  std::vector<std::vector<std::uint8_t>> deliveries;
  SerialPort port;
  ASSERT_EQ(port.open(pty.slavePath, loop,
                      [&](auto bytes) { deliveries.emplace_back(bytes.begin(), bytes.end()); }),
            SerialPort::OpenResult::Ok);
  pty.send({0x03, 0x41, 0x04});
  // The result is ignored on purpose: the full 200 ms passes so that a wrong early delivery would
  // have had time to show.
  WaitUntil([&] { return !deliveries.empty(); }, 200ms, LoopMessages(loop));
  EXPECT_TRUE(deliveries.empty());

  pty.send({0x00});
  ASSERT_TRUE(WaitUntil([&] { return !deliveries.empty(); }, kWaitLimit, LoopMessages(loop)));
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0], (std::vector<std::uint8_t>{0x03, 0x41, 0x04, 0x00}));

  // Pending input dropped by abort() is never delivered.
  pty.send({0x41, 0x42});
  // The bytes must reach the port's input before abort; arriving after it, they would be delivered
  // together with the 0x00.
  std::this_thread::sleep_for(50ms);
  port.abort();
  pty.send({0x00});
  ASSERT_TRUE(WaitUntil([&] { return deliveries.size() == 2; }, kWaitLimit, LoopMessages(loop)));
  EXPECT_EQ(deliveries[1], (std::vector<std::uint8_t>{0x00}));
}

TEST(SerialPort, RefusesWhatIsNoFreeSerialDevice) {
  Pty pty;
  plat::ManualEventLoop loop;
  SerialPort first;
  ASSERT_EQ(first.open(pty.slavePath, loop, {}), SerialPort::OpenResult::Ok);
  SerialPort second;
  // A second open of a slave that the first port still holds reports Busy.
  EXPECT_EQ(second.open(pty.slavePath, loop, {}), SerialPort::OpenResult::Busy);
  EXPECT_FALSE(second.isOpen());
  first.close();
  EXPECT_FALSE(first.isOpen());
  EXPECT_EQ(second.open(pty.slavePath, loop, {}), SerialPort::OpenResult::Ok);  // free again

  const auto dir = std::filesystem::temp_directory_path();
  // The process id in the name keeps test processes that run side by side from sharing the file.
  const auto file = dir / ("serial-port-test-" + std::to_string(getpid()));
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  SerialPort other;
  // A missing or empty path reports NoSuchPort, while a regular file, a directory and /dev/null
  // exist but are no tty, so they report NotASerialDevice.
  EXPECT_EQ(other.open("/dev/ttyMERVANE-none", loop, {}), SerialPort::OpenResult::NoSuchPort);
  EXPECT_EQ(other.open("", loop, {}), SerialPort::OpenResult::NoSuchPort);
  EXPECT_EQ(other.open(file, loop, {}), SerialPort::OpenResult::NotASerialDevice);
  EXPECT_EQ(other.open(dir, loop, {}), SerialPort::OpenResult::NotASerialDevice);
  EXPECT_EQ(other.open("/dev/null", loop, {}), SerialPort::OpenResult::NotASerialDevice);
  EXPECT_FALSE(other.isOpen());
  EXPECT_FALSE(other.write(std::vector<std::uint8_t>{1}));
  std::filesystem::remove(file);
}

TEST(SerialPort, ReportsAVanishedDeviceAndNoLongerWrites) {
  Pty pty;
  plat::ManualEventLoop loop;
  SerialPort port;
  ASSERT_EQ(port.open(pty.slavePath, loop, {}), SerialPort::OpenResult::Ok);
  // A frame goes into the output buffer whether or not the other end reads: nothing reads while it
  // is written, and it is there to be read afterwards.
  EXPECT_TRUE(port.write(std::vector<std::uint8_t>(129, 0x41)));
  // Reading only after the write returned shows that all 129 bytes were buffered.
  EXPECT_EQ(pty.take(129).size(), 129u);

  pty.closeMaster();
  ASSERT_TRUE(WaitUntil([&] { return !port.isOpen(); }, kWaitLimit, LoopMessages(loop)));
  EXPECT_FALSE(port.write(std::vector<std::uint8_t>{0x41}));
  // Called even though the port already reports itself closed.
  port.close();
}

// The serial link thread closes the port while the device link thread may be writing to it.
TEST(SerialPort, CloseWhileAnotherThreadWrites) {
  // Twenty rounds vary how the close interleaves with a write in flight.
  for (int round = 0; round < 20; ++round) {
    Pty pty;
    plat::ManualEventLoop loop;
    SerialPort port;
    ASSERT_EQ(port.open(pty.slavePath, loop, [](auto) {}), SerialPort::OpenResult::Ok);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      while (!stop.load()) port.write(std::vector<std::uint8_t>{0x03, 0x41, 0x04});
    });
    // Reading the master keeps the writer's bytes from piling up in the pty, where a full buffer
    // could stall writes.
    std::thread drain([&] {
      while (!stop.load()) pty.take(1, 5ms);
    });
    std::this_thread::sleep_for(2ms);
    port.close();
    EXPECT_FALSE(port.write(std::vector<std::uint8_t>{0x41}));
    // Stop is raised only after the close, so the close overlaps the writer's loop.
    stop = true;
    writer.join();
    drain.join();
  }
}
