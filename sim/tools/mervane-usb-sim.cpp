// mervane-usb-sim: a simulated interface device with one ECU on a private umockdev bus, and a
// program started on that bus, for running Mervane by hand without hardware:
//
//   mervane-usb-sim [options] -- PROGRAM [ARGUMENTS...]
//   mervane-usb-sim --program PROGRAM [options] [-- ARGUMENTS...]
//
// The program runs under umockdev's preload library, so its libusb sees only the simulated device,
// and with no COM ports unless MERVANE_COM_PORTS gives some (under the preload every failed open of a
// serial device costs a descriptor, and a program left scanning them would run out). SIGUSR1 on the
// tool unplugs the device, SIGUSR2 plugs it back; SIGTERM, SIGHUP and SIGINT take the device off the
// bus and then go on to the program, which runs in a process group of its own so that a signal to the
// tool's group (Ctrl+C in a terminal) reaches it only through the tool. The tool ends when the program
// ends, with its exit status, and prints how many requests of each code the device received.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "link/LiveWords.h"
#include "platform/SerialPort.h"
#include "session/ConfigurationFile.h"
#include "sim/SimInterface.h"
#include "sim/UmockdevDevice.h"
#include "sim/UsbRequestTrace.h"
#include "sim/tools/support/StartingConfiguration.h"

namespace {

// The tool runs for hours: it counts every request but keeps only the most recent ones (enough for
// the trace, which reads them five times a second).
constexpr std::size_t kRecentRequests = 2000;
// How long the bus may take to notice that the program closed its device node.
constexpr plat::Ms kClientsGoneWait{5000};

void Usage() {
  std::fprintf(stderr,
               "usage: mervane-usb-sim [options] -- PROGRAM [ARGUMENTS...]\n"
               "       mervane-usb-sim --program PROGRAM [options] [-- ARGUMENTS...]\n"
               "  --version N       the interface's firmware version (default 0x300; 27 = its boot loader)\n"
               "  --platform N      the interface's platform number (default 0x11)\n"
               "  --serial N        the interface's serial number (default 4000123)\n"
               "  --ecu-firmware N  the ECU's firmware version (default 0x379)\n"
               "  --ecu-platform N  the ECU's platform number (default 0x16)\n"
               "  --ecu-boot-platform N\n"
               "                    the ECU's boot loader and flash platform (default: --ecu-platform)\n"
               "  --ecu-serial N    the ECU's serial number (default 4000123)\n"
               "  --rpm N           the ECU's engine speed (default 850)\n"
               "  --configuration FILE\n"
               "                    the ECU's configuration from a configuration file (default: the\n"
               "                    factory defaults of its platform)\n"
               "  --locked          the ECU's configuration is locked (key 0x1234)\n"
               "  --engine          a running engine: moving speed, pressure and injection times,\n"
               "                    counters that advance, plausible diagnosis words\n"
               "  --dtcs            the car reports four trouble codes over OBD-II (P0301, U0123,\n"
               "                    B0000, C3FFF)\n"
               "  --no-ecu          no ECU on channel 0\n"
               "  --ecu-active-errors N, --ecu-stored-errors N\n"
               "                    the ECU's active and stored error words (32 bits)\n"
               "  --ecu2-active-errors N, --ecu2-stored-errors N\n"
               "                    a second ECU on channel 1 with these error words\n"
               "  --calibration-phase-ms N\n"
               "                    how long each step of the ECU's auto-calibration lasts (default 8000)\n"
               "  --verbose         print every configuration, map and frame request the program sends,\n"
               "                    and the words each configuration or map write changed\n"
               "While it runs, kill -USR1 on the tool unplugs the interface device and kill -USR2 plugs it\n"
               "back in; kill -TERM or kill -INT on it, or Ctrl+C, takes the device off the bus, then\n"
               "ends the program and the tool.\n");
}

bool Number(const char* text, long min, long max, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 0);
  return end != text && *end == '\0' && value >= min && value <= max;
}

// A running engine whose speed, manifold pressure, lambda and injection times move.
void StartMovingEngine(sim::SimEcu& ecu) {
  using Shape = sim::Waveform::Shape;
  ecu.engine.start(ecu.vid, ecu.vid2);
  ecu.engine.setVidWave(kVidEngineSpeed, {Shape::Sine, 2500, 1500, plat::Ms{8000}});
  ecu.engine.setVidWave(kVidManifoldPressure, {Shape::Sine, 600, 300, plat::Ms{8000}});
  ecu.engine.setVidWave(kVidLambda1, {Shape::Square, 300, 500, plat::Ms{1200}});
  ecu.engine.setVidWave(kVidCorrection, {Shape::Ramp, -300, 600, plat::Ms{10000}});
  for (int cylinder = 0; cylinder < 4; ++cylinder) {
    ecu.engine.setVidWave(kVidPetrolTimeCylinder1 + cylinder, {Shape::Sine, 4000, 1500, plat::Ms{8000}});
    ecu.engine.setVidWave(kVidGasTimeCylinder1 + cylinder, {Shape::Sine, 5200, 1800, plat::Ms{8000}});
  }
}

// The interface's OBD-II record with four stored trouble codes; protocol, connection and trims stay.
std::array<std::uint8_t, usb::kObdStatusSize> WithTroubleCodes(
    std::array<std::uint8_t, usb::kObdStatusSize> record) {
  const std::uint16_t codes[] = {0x0301, 0xC123, 0x8000, 0x7FFF};
  for (std::size_t i = 0; i < std::size(codes); ++i) {
    record[20 + 2 * i] = std::uint8_t(codes[i] & 0xFF);
    record[21 + 2 * i] = std::uint8_t(codes[i] >> 8);
  }
  return record;
}

// Waits for the program to end while serving the signals: SIGUSR1 unplugs the device, SIGUSR2 plugs it
// back, SIGTERM, SIGHUP and SIGINT take the device off the bus and then go on to the program. Returns
// the program's wait status.
int ServeUntilEnded(pid_t program, const sigset_t& signals, sim::SimInterface& device,
                    sim::UmockdevDevice& attachment, sim::UsbRequestTrace* trace) {
  for (;;) {
    if (trace) {
      for (const std::string& line : trace->take()) std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
    int status = 0;
    if (waitpid(program, &status, WNOHANG) == program) return status;
    timespec wait{0, 200'000'000};
    const int taken = sigtimedwait(&signals, nullptr, &wait);
    switch (taken) {
      case SIGUSR1:
        device.unplug();
        attachment.settle();
        std::fprintf(stderr, "mervane-usb-sim: interface device unplugged (kill -USR2 %d plugs it back in)\n",
                     static_cast<int>(getpid()));
        break;
      case SIGUSR2:
        if (!device.plugged()) {
          device.replug();
          attachment.settle();
        }
        std::fprintf(stderr, "mervane-usb-sim: interface device plugged in at %s\n",
                     attachment.deviceNode().c_str());
        break;
      case SIGTERM:
      case SIGHUP:
      case SIGINT:
        // The program has no handler for these: it ends wherever it is, and ended inside a request it
        // leaves the bus a request it cannot answer (umockdev complains). The device leaves the bus
        // first, the program lets go of it, and then it ends.
        if (device.plugged()) {
          device.unplug();
          attachment.settle();
        }
        attachment.awaitClientsGone(kClientsGoneWait);
        kill(program, taken);
        break;
      default:
        break;  // SIGCHLD or the time-out: look again
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The bus's own events (a device leaving and coming back) need this process under umockdev too.
  if (!sim::UmockdevDevice::RunningUnderUmockdev()) {
    setenv("LD_PRELOAD", sim::UmockdevDevice::PreloadValue().c_str(), 1);
    execv("/proc/self/exe", argv);
    std::fprintf(stderr, "mervane-usb-sim: cannot start again under umockdev: %s\n", std::strerror(errno));
    return 1;
  }
  // The signals are taken in the wait loop; blocked before any thread starts, so none of them
  // takes one. The program gets the mask it would have had.
  sigset_t signals, programMask;
  sigemptyset(&signals);
  for (int signal : {SIGUSR1, SIGUSR2, SIGTERM, SIGHUP, SIGINT, SIGCHLD}) sigaddset(&signals, signal);
  pthread_sigmask(SIG_BLOCK, &signals, &programMask);
  setenv("MERVANE_COM_PORTS", plat::NoComPortsTable().c_str(), 0);

  sim::SimInterface device;
  device.keepRecentLog(kRecentRequests);
  sim::SimEcu ecu;
  sim::SimEcu secondEcu;
  bool withEcu = true;
  bool withSecondEcu = false;
  bool verbose = false;
  const char* configuration = nullptr;
  ecu.autoCalibration.phaseTime = plat::Ms(8000);  // a pace a person can follow
  const auto setErrors = [](sim::SimEcu& target, int lowWord, long errors) {
    target.vid[static_cast<std::size_t>(lowWord)] = static_cast<std::int16_t>(errors & 0xFFFF);
    target.vid[static_cast<std::size_t>(lowWord) + 1] = static_cast<std::int16_t>((errors >> 16) & 0xFFFF);
  };
  const char* program = nullptr;
  int at = 1;
  for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
    const std::string option = argv[at];
    long value = 0;
    auto next = [&](long min, long max) {
      if (at + 1 >= argc || !Number(argv[at + 1], min, max, value)) {
        std::fprintf(stderr, "mervane-usb-sim: %s needs a number from %ld to %ld\n", option.c_str(), min,
                     max);
        std::exit(2);
      }
      ++at;
    };
    if (option == "--program" && at + 1 < argc) {
      program = argv[++at];
    } else if (option == "--version") {
      next(0, 0xFFFFFFFFL);
      device.setVersion(static_cast<std::uint32_t>(value));
      if (value == 27) device.setBootLoader(true);
    } else if (option == "--platform") {
      next(0, 0xFFFF);
      device.setPlatform(static_cast<std::uint16_t>(value));
    } else if (option == "--serial") {
      next(0, 0xFFFFFFFFL);
      device.setSerialNumber(static_cast<std::uint32_t>(value));
    } else if (option == "--ecu-firmware") {
      next(0, 0xFFFF);
      ecu.setFirmwareVersion(static_cast<std::uint16_t>(value));
    } else if (option == "--ecu-platform") {
      next(0, 0xFF);
      ecu.setPlatform(static_cast<std::uint16_t>(value));
    } else if (option == "--ecu-boot-platform") {
      next(0, 0xFF);
      ecu.bootPlatform = static_cast<int>(value);
    } else if (option == "--ecu-serial") {
      next(0, 0xFFFFFFFFL);
      ecu.setSerialNumber(static_cast<std::uint32_t>(value));
    } else if (option == "--rpm") {
      next(0, 0x7FFF);
      ecu.setEngineSpeed(static_cast<std::int16_t>(value));
    } else if (option == "--configuration" && at + 1 < argc) {
      configuration = argv[++at];
    } else if (option == "--verbose") {
      verbose = true;
    } else if (option == "--locked") {
      ecu.setLocked(true);
    } else if (option == "--engine") {
      StartMovingEngine(ecu);
    } else if (option == "--dtcs") {
      device.setObdStatus(WithTroubleCodes(device.obdStatus()));
    } else if (option == "--no-ecu") {
      withEcu = false;
    } else if (option == "--ecu-active-errors" || option == "--ecu-stored-errors") {
      next(0, 0xFFFFFFFFL);
      setErrors(ecu, option == "--ecu-active-errors" ? kVidActiveErrorsLow : kVidStoredErrorsLow, value);
    } else if (option == "--ecu2-active-errors" || option == "--ecu2-stored-errors") {
      next(0, 0xFFFFFFFFL);
      setErrors(secondEcu, option == "--ecu2-active-errors" ? kVidActiveErrorsLow : kVidStoredErrorsLow,
                value);
      withSecondEcu = true;
    } else if (option == "--calibration-phase-ms") {
      next(1, 3600000);
      ecu.autoCalibration.phaseTime = plat::Ms(value);
    } else {
      Usage();
      return 2;
    }
  }
  std::vector<char*> command;
  if (program) command.push_back(const_cast<char*>(program));
  for (int i = at + 1; i < argc; ++i) command.push_back(argv[i]);
  if (command.empty()) {
    Usage();
    return 2;
  }
  command.push_back(nullptr);
  // The ECU's configuration follows its platform, so it is set once every option is known.
  if (!configuration) {
    sim::StartWithFactoryConfiguration(ecu);
  } else if (const int result = sim::StartWithConfigurationFile(ecu, configuration); result != kFileOk) {
    std::fprintf(stderr, "mervane-usb-sim: cannot read the configuration file %s (%d)\n", configuration,
                 result);
    return 2;
  }
  sim::StartWithFactoryConfiguration(secondEcu);
  if (withEcu) device.attachEcu(0, ecu);
  if (withSecondEcu) device.attachEcu(1, secondEcu);

  sim::UmockdevDevice attachment(device);
  if (!attachment.ok() || !attachment.settle()) {
    std::fprintf(stderr, "mervane-usb-sim: cannot build the umockdev bus\n");
    return 1;
  }
  std::fprintf(stderr, "mervane-usb-sim: interface device at %s\n", attachment.deviceNode().c_str());

  std::optional<sim::UsbRequestTrace> trace;
  if (verbose) trace.emplace(device);

  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    // LD_PRELOAD and UMOCKDEV_DIR carry over: the program runs on the same bus. Its own process
    // group keeps the tool's signals to the tool, which passes them on once the device is off the
    // bus; and it ends with the tool should the tool be killed.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    pthread_sigmask(SIG_SETMASK, &programMask, nullptr);
    execvp(command[0], command.data());
    std::fprintf(stderr, "mervane-usb-sim: cannot start %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
  }
  if (child < 0) {
    std::perror("mervane-usb-sim: fork");
    return 1;
  }
  const int status = ServeUntilEnded(child, signals, device, attachment, trace ? &*trace : nullptr);

  // The program's device node closes with the program; let the bus take that in before it goes.
  attachment.awaitClientsGone(kClientsGoneWait);
  std::fprintf(stderr, "mervane-usb-sim: requests received (code: count):");
  for (const auto& [code, count] : device.counts()) std::fprintf(stderr, " %d: %d", code, count);
  std::fprintf(stderr, "\n");
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
