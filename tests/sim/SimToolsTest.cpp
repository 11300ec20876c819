// The simulator's by-hand tools: the configuration their ECUs start with, the request trace of
// mervane-usb-sim --verbose, and the tools themselves run as built (mervane-usb-sim with the program's
// link as its program, mervane-make-upd read back with the program's readers).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/SerialPort.h"
#include "session/ConfigurationFile.h"
#include "session/FactoryDefaults.h"
#include "session/PlatformTable.h"
#include "sim/BootImage.h"
#include "sim/SimBackend.h"
#include "sim/UsbRequestTrace.h"
#include "sim/tools/support/StartingConfiguration.h"
#include "support/SimHost.h"
#include "support/WaitUntil.h"
#include "upgrade/FirmwarePackage.h"
#include "upgrade/UpgradeDescriptor.h"

using namespace simtest;
using sim::SimEcu;

namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A configuration file holding only STANDARTCONF, with `words` and zeros elsewhere.
std::string CnfOnlyFile(const std::vector<std::pair<int, int>>& words) {
  std::vector<int> values(usb::kCnfWords, 0);
  for (const auto& [index, value] : words) values[std::size_t(index)] = value;
  std::string text = ";\n{\tSTANDARTCONF\n";
  for (int value : values) text += "\t" + std::to_string(value) + "\n";
  return text + "}\n";
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(StartingConfiguration, TheFactoryDefaultsOfTheEcusPlatform) {
  struct Case {
    int platform;
    const CnfTable& cnf;
    const Cnf2Table& cnf2;
    bool clearsPages1And2;
  };
  const FactoryTables alternate = FactoryTablesFor(0x19);
  const FactoryTables id = FactoryTablesFor(0x1A);
  const Case cases[] = {
      {0x16, kGenericFactoryCnf, kGenericFactoryCnf2, true},
      {0x19, alternate.cnf, alternate.cnf2, false},
      {0x1A, id.cnf, id.cnf2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform);
    SimEcu ecu;
    ecu.setPlatform(static_cast<std::uint16_t>(c.platform));
    ecu.maps[1].fill(7);
    sim::StartWithFactoryConfiguration(ecu);
    EXPECT_EQ(ecu.cnf, c.cnf);
    EXPECT_EQ(ecu.cnf2, c.cnf2);
    EXPECT_EQ(ecu.maps[0], sim::MapPage{});
    EXPECT_EQ(ecu.maps[1][0], c.clearsPages1And2 ? 0 : 7);
  }
  EXPECT_NE(alternate.cnf, kGenericFactoryCnf) << "the cases differ";
}

TEST(StartingConfiguration, AConfigurationFileGoesOnTopOfTheDefaultsOrChangesNothing) {
  QTemporaryDir folder;
  const std::string good = folder.filePath("good.qzp").toStdString();
  WriteText(good, CnfOnlyFile({{0, 3}, {7, 9000}, {9, 36}, {10, 64}}));
  SimEcu ecu;
  ASSERT_EQ(sim::StartWithConfigurationFile(ecu, good), kFileOk);
  EXPECT_EQ(ecu.cnf[0], 3);
  EXPECT_EQ(ecu.cnf[7], 7000) << "sanitised as the program does on loading";
  EXPECT_EQ(ecu.cnf[1], 0);
  EXPECT_EQ(ecu.cnf2, kGenericFactoryCnf2) << "a block the file does not hold stays at its default";
  EXPECT_EQ(ecu.maps[0], sim::MapPage{});

  const std::string other = folder.filePath("analysis.qzp").toStdString();
  WriteText(other, "{\tMAPANALISYS\n1 2 3\n}\n");
  SimEcu untouched;
  const auto before = untouched.cnf;
  EXPECT_EQ(sim::StartWithConfigurationFile(untouched, other), 5);
  EXPECT_EQ(sim::StartWithConfigurationFile(untouched, folder.filePath("none.qzp").toStdString()),
            kFileCannotOpen);
  EXPECT_EQ(untouched.cnf, before);
}

TEST(UsbRequestTrace, ShowsConfigurationMapAndFrameRequestsAndTheWordsAWriteChanged) {
  plat::VirtualClock clock;
  sim::SimInterface device{clock};
  device.attachEcu(0);
  sim::SimBackend backend{device};
  auto opened = backend.open();
  ASSERT_EQ(opened.result, usb::OpenResult::Ok);
  SimHost host(*opened.device);
  ASSERT_TRUE(host.collect(usb::kRequestInterfaceStatus, usb::kInterfaceStatusSize));  // before: not traced

  sim::UsbRequestTrace trace(device);
  ASSERT_TRUE(host.collect(usb::kRequestReadCnf, usb::kCnfSize));
  auto cnf = device.cnfCopy();
  const std::int16_t word5 = cnf[5];
  cnf[5] = static_cast<std::int16_t>(word5 + 1);
  cnf[70] = -3;
  ASSERT_TRUE(host.chunkWrite(usb::kRequestWriteCnf, wordsToBytes(cnf)));
  ASSERT_TRUE(host.chunkWrite(usb::kRequestWriteCnf, wordsToBytes(cnf)));  // the same again
  sim::MapPage map = device.mapCopy();
  map[16 * 3 + 4] = static_cast<std::uint8_t>(map[16 * 3 + 4] + 2);
  ASSERT_TRUE(host.chunkWrite(usb::kRequestWriteMap, map));
  ASSERT_TRUE(
      host.singleWrite(usb::kRequestEcuFrame + 1, std::vector<std::uint8_t>{0x02, 0, 0, 0, 0, 0, 0, 9}));
  ASSERT_TRUE(
      host.singleWrite(usb::kRequestEcuFrame, std::vector<std::uint8_t>{0x15, 0x12, 0x34, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(host.collect(usb::kRequestLiveFrame, usb::kLiveFrameSize));  // not traced

  const std::vector<std::string> lines = trace.take();
  const std::string text = Joined(lines);
  ASSERT_EQ(lines.size(), 9u) << text;
  EXPECT_TRUE(Contains(lines[0], "configuration read (9)")) << text;
  EXPECT_TRUE(Contains(lines[1], "configuration write (13)")) << text;
  EXPECT_TRUE(Contains(lines[2], "CNF[5] " + std::to_string(word5) + " -> " + std::to_string(word5 + 1)))
      << text;
  EXPECT_TRUE(Contains(lines[3], "CNF[70] 80 -> -3")) << text;
  EXPECT_TRUE(Contains(lines[4], "configuration write (13)")) << "nothing changed: no word follows\n" << text;
  EXPECT_TRUE(Contains(lines[5], "map write (25)")) << text;
  EXPECT_TRUE(Contains(lines[6], "map page 0 [3][4]")) << text;
  EXPECT_TRUE(Contains(lines[7], "frame to channel 1: 02 00 00 00 00 00 00 09 (18)")) << text;
  EXPECT_TRUE(Contains(lines[8], "frame to channel 0: 15 ** ** 00")) << "the key stays out\n" << text;
  EXPECT_TRUE(trace.take().empty()) << "each request once";

  // A write whose data is still on its way waits for it.
  ASSERT_TRUE(host.request(usb::kRequestWriteCnf2));
  EXPECT_TRUE(trace.take().empty());
  auto cnf2 = device.cnf2Copy();
  cnf2[1] = static_cast<std::int16_t>(cnf2[1] + 5);
  ASSERT_TRUE(usb::WriteExactChunks(*opened.device, host.endpoints().out, wordsToBytes(cnf2), Ms(100)));
  const std::string later = Joined(trace.take());
  EXPECT_TRUE(Contains(later, "second configuration block write (53)")) << later;
  EXPECT_TRUE(Contains(later, "CNF2[1] ")) << later;

  // A map write goes to the page the frames selected; a locked ECU keeps what it holds.
  ASSERT_TRUE(host.singleWrite(usb::kRequestEcuFrame,
                               std::vector<std::uint8_t>{sim::kFrameSelectMapPage, 2, 0, 0, 0, 0, 0, 0}));
  sim::MapPage page2{};
  page2[16 + 1] = 5;
  ASSERT_TRUE(host.chunkWrite(usb::kRequestWriteMap, page2));
  const std::string paged = Joined(trace.take());
  EXPECT_TRUE(Contains(paged, "map write (25)\n            map page 2 [1][1] 0 -> 5\n")) << paged;
  device.withEcu(0, [](SimEcu& ecu) { ecu.setLocked(true); });
  cnf[6] = static_cast<std::int16_t>(cnf[6] + 1);
  ASSERT_TRUE(host.chunkWrite(usb::kRequestWriteCnf, wordsToBytes(cnf)));
  const std::vector<std::string> last = trace.take();
  const std::string lastText = Joined(last);
  ASSERT_EQ(last.size(), 2u) << lastText;
  EXPECT_TRUE(Contains(last[1], "the ECU is locked")) << lastText;
}

namespace {

// Reads a whole file; "" while it does not exist.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a real-time wait on a loaded machine may take.
constexpr auto kToolWait = std::chrono::seconds(90);

// The pause between two questions of a wait: a question may start a probe of its own.
constexpr auto kToolPoll = std::chrono::milliseconds(50);

// One run of a tool as built, its output and errors kept in files of a private folder. The
// environment is the test's, with MERVANE_COM_PORTS as `comPorts` says (nothing: unset). The tool
// leads a process group of its own, as a command started from a shell does.
class ToolRun {
 public:
  ToolRun(std::vector<std::string> arguments, const std::optional<std::string>& comPorts) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string out = output(), err = errors();
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(outFd, 1);
      dup2(errFd, 2);
      if (comPorts)
        setenv("MERVANE_COM_PORTS", comPorts->c_str(), 1);
      else
        unsetenv("MERVANE_COM_PORTS");
      const char* asan = std::getenv("ASAN_OPTIONS");
      setenv("ASAN_OPTIONS",
             (std::string(asan ? asan : "detect_leaks=1") + ":verify_asan_link_order=0").c_str(), 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~ToolRun() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::string path(const char* name) const { return folder_.filePath(name).toStdString(); }
  std::string output() const { return path("stdout"); }
  std::string errors() const { return path("stderr"); }
  std::string report() const {
    return "tool output:\n" + FileText(output()) + "tool errors:\n" + FileText(errors());
  }

  pid_t pid() const { return pid_; }
  bool running() {
    if (status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = status;
    return false;
  }
  // The wait status once the tool has ended within the limit.
  std::optional<int> ended() {
    WaitUntil([this] { return !running(); }, kToolWait, NoPump, kToolPoll);
    return status_;
  }

 private:
  QTemporaryDir folder_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

#ifdef MERVANE_USB_SIM

// The lines of the probe's report that begin with `word`.
std::vector<std::string> Lines(const std::string& text, const std::string& word) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(word + " ", 0) == 0 || line == word) lines.push_back(line);
  return lines;
}

std::string WordsLine(const std::string& word, const CnfTable& words) {
  std::string line = word;
  for (std::int16_t value : words) line += " " + std::to_string(value);
  return line;
}

#endif

}  // namespace

#ifdef MERVANE_USB_SIM

TEST(UsbSimTool, StartsTheProgramWithoutComPortsUnlessTheUserGaveSome) {
  struct Case {
    std::optional<std::string> given;
    std::string seen;
  };
  const Case cases[] = {{std::nullopt, plat::NoComPortsTable()},
                        {"21=/nonexistent/ecu", "21=/nonexistent/ecu"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seen);
    QTemporaryDir folder;
    const std::string report = folder.filePath("probe").toStdString();
    ToolRun tool({MERVANE_USB_SIM, "--program", MERVANE_USB_PROBE, "--", report, "--com-only"}, c.given);
    const std::optional<int> status = tool.ended();
    ASSERT_TRUE(status) << tool.report();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << "\n" << tool.report();
    EXPECT_EQ(FileText(report), "com " + c.seen + "\n") << tool.report();
  }
}

// The tool's signals, its trace and its starting state, with the program's own link as the program:
// SIGUSR1 takes the interface device off the bus and the program goes off line without ending,
// SIGUSR2 brings it back and the program reconnects; SIGTERM ends the program and then the tool.
TEST(UsbSimTool, SignalsUnplugAndPlugBackTheDeviceWhileTheProgramCarriesOn) {
  QTemporaryDir folder;
  const std::string report = folder.filePath("probe").toStdString();
  ToolRun tool({MERVANE_USB_SIM, "--verbose", "--dtcs", "--program", MERVANE_USB_PROBE, "--", report},
               std::nullopt);
  const auto probe = [&](const std::string& word) { return Lines(FileText(report), word); };
  const auto context = [&] { return tool.report() + "probe:\n" + FileText(report); };

  ASSERT_TRUE(
      WaitUntil([&] { return probe("cnf").size() == 1 || !tool.running(); }, kToolWait, NoPump, kToolPoll))
      << context();
  ASSERT_TRUE(tool.running()) << context();
  EXPECT_EQ(probe("cnf")[0], WordsLine("cnf", kGenericFactoryCnf))
      << "the ECU starts with the factory defaults";
  EXPECT_TRUE(WaitUntil([&] { return Contains(FileText(tool.output()), "configuration read (9)"); },
                        kToolWait, NoPump, kToolPoll))
      << context();
  // The default record's protocol, CAN connection and valid trims stay beside the four codes.
  EXPECT_TRUE(WaitUntil(
      [&] {
        return !probe("obd").empty() &&
               probe("obd").back() ==
                   "obd 6 1 1 1 0301 C123 8000 7FFF 0000 0000 0000 0000 0000 0000 0000 0000 "
                   "0000 0000 0000 0000";
      },
      kToolWait, NoPump, kToolPoll))
      << context();

  ASSERT_EQ(kill(tool.pid(), SIGUSR1), 0);
  ASSERT_TRUE(WaitUntil([&] { return probe("state").back() == "state 0" || !tool.running(); }, kToolWait,
                        NoPump, kToolPoll))
      << context();
  // Off the bus for a while, as a person would leave it: the program stays.
  std::this_thread::sleep_for(std::chrono::seconds(4));
  ASSERT_TRUE(tool.running()) << context();

  ASSERT_EQ(kill(tool.pid(), SIGUSR2), 0);
  ASSERT_TRUE(
      WaitUntil([&] { return probe("cnf").size() == 2 || !tool.running(); }, kToolWait, NoPump, kToolPoll))
      << context();
  EXPECT_EQ(probe("state").back(), "state 2") << context();
  EXPECT_TRUE(Contains(FileText(tool.errors()), "unplugged")) << context();

  ASSERT_EQ(kill(tool.pid(), SIGTERM), 0);
  const std::optional<int> status = tool.ended();
  ASSERT_TRUE(status) << context();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGTERM) << "the program's end, passed on\n"
                                                                           << context();
  const std::string errors = FileText(tool.errors());
  EXPECT_TRUE(Contains(errors, "requests received (code: count): ")) << context();
  EXPECT_TRUE(Contains(errors, " 29: ")) << context();
  EXPECT_FALSE(Contains(errors, "Destroying IoctlClient")) << "a clean stop\n" << context();
}

// SIGINT, to the tool alone (a supervisor ending it by its process id) or to its whole group (Ctrl+C in
// a terminal), ends it as SIGTERM does: the device leaves the bus, the program sees it go and lets go
// of it, and only then does the program end, with the signal passed on.
TEST(UsbSimTool, SigintToTheToolOrItsGroupTakesTheDeviceOffTheBusBeforeTheProgramEnds) {
  for (const bool group : {false, true}) {
    SCOPED_TRACE(group ? "to the group" : "to the tool alone");
    QTemporaryDir folder;
    const std::string report = folder.filePath("probe").toStdString();
    ToolRun tool({MERVANE_USB_SIM, "--program", MERVANE_USB_PROBE, "--", report}, std::nullopt);
    const auto probe = [&](const std::string& word) { return Lines(FileText(report), word); };
    const auto context = [&] { return tool.report() + "probe:\n" + FileText(report); };
    ASSERT_TRUE(
        WaitUntil([&] { return probe("cnf").size() == 1 || !tool.running(); }, kToolWait, NoPump, kToolPoll))
        << context();
    ASSERT_TRUE(tool.running()) << context();

    ASSERT_EQ(kill(group ? -tool.pid() : tool.pid(), SIGINT), 0);
    const std::optional<int> status = tool.ended();
    ASSERT_TRUE(status) << "the tool goes on\n" << context();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + SIGINT)
        << "the program's end, passed on\n"
        << *status << "\n"
        << context();
    EXPECT_TRUE(Contains(FileText(tool.errors()), "USB link dropped"))
        << "the program saw the device go before it ended\n"
        << context();
    EXPECT_FALSE(Contains(FileText(tool.errors()), "Destroying IoctlClient")) << "a clean stop\n"
                                                                              << context();
  }
}

#endif

TEST(MakeUpdTool, TheProgrammedImageReportsTheVersionTheDescriptorOffers) {
  struct Case {
    const char* version;  // nothing: the default
    std::uint16_t word;
  };
  for (const Case& c : {Case{"3.7A", 0x037A}, Case{"12.3", 0x1203}, Case{nullptr, 0x047A}}) {
    SCOPED_TRACE(c.word);
    QTemporaryDir folder;
    const std::string package = folder.filePath("dolvex_v4_105.upd").toStdString();
    std::vector<std::string> arguments{MERVANE_MAKE_UPD, "--platform",   "7",         "--out",
                                       package,          "--descriptor", "DOLVEX.txt"};
    if (c.version) arguments.insert(arguments.end(), {"--version", c.version});
    ToolRun tool(arguments, std::nullopt);
    const std::optional<int> status = tool.ended();
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << tool.report();

    const auto text = ReadDescriptorFile(folder.filePath("DOLVEX.txt").toStdString());
    ASSERT_TRUE(text);
    const auto descriptor = ParseDescriptor(*text, folder.path().toStdString());
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(descriptor->version, c.word);

    // The package programs a simulated ECU's boot loader, which then reports the image's version.
    PlatformEntries table = PlatformTable;
    ASSERT_EQ(LoadFirmwarePackage(descriptor->packagePath, table), kFileOk);
    const FirmwareWords image = TakeFirmwareImage(table, 7);
    ASSERT_TRUE(image);
    SimEcu ecu;
    ecu.bootPlatform = 7;
    ecu.enterBootLoader();
    ecu.flash().erase();
    for (std::size_t at = 0; at + 4 <= image->size(); at += 4) {
      const sim::BootRecord record = sim::MakeBootRecord((*image)[at], (*image)[at + 1]);
      ASSERT_EQ(sim::ProgramRecordFrame(ecu.flash(), record.frame), record.answer);
    }
    ecu.leaveBootLoader();
    EXPECT_EQ(ecu.firmwareVersion(), c.word);
  }

  ToolRun refused({MERVANE_MAKE_UPD, "--platform", "7", "--out", "/dev/null", "--version", "3"},
                  std::nullopt);
  const std::optional<int> status = refused.ended();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << "not a version\n" << refused.report();
}
