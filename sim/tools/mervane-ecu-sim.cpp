// mervane-ecu-sim: one simulated ECU on a pseudo-terminal, for running the program by hand over its
// serial path. Prints the MERVANE_COM_PORTS entry that puts the ECU at a COM number, then serves the
// line until interrupted. The ECU starts with the factory defaults of its platform.
//
//   mervane-ecu-sim [--com N] [--serial N] [--firmware N] [--platform N] [--configuration FILE]
//                   [--baud N] [--lose P] [--noise P] [--seed N] [--no-pacing] [--verbose]
//                   [--garble-identity BYTE=VALUE]
//
// SIGUSR1 sends the next identity frame (stream item 0) with one byte changed, as a line that changed
// it would: by default the platform byte XOR 0x11, or BYTE (0-3) set to VALUE as --garble-identity says.

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "session/ConfigurationFile.h"
#include "sim/EcuBlockWatch.h"
#include "sim/SerialEcu.h"
#include "sim/tools/support/StartingConfiguration.h"

namespace {

void Usage() {
  std::fprintf(
      stderr,
      "usage: mervane-ecu-sim [--com N] [--serial N] [--firmware N] [--platform N]\n"
      "                       [--configuration FILE] [--baud N] [--lose P] [--noise P]\n"
      "                       [--seed N] [--no-pacing] [--verbose] [--garble-identity BYTE=VALUE]\n"
      "  --com N       COM number to give in MERVANE_COM_PORTS (1-25, default 21)\n"
      "  --serial N    the ECU's serial number (0 makes its configuration locked)\n"
      "  --firmware N  firmware version, for example 0x379\n"
      "  --platform N  platform number\n"
      "  --configuration FILE\n"
      "                the ECU's configuration from a configuration file (default: the factory\n"
      "                defaults of its platform)\n"
      "  --baud N      the pace at which the ECU sends, in baud (default 9600; lower for an\n"
      "                ECU slower than the line)\n"
      "  --lose P      the chance (0 to 1) that a frame never reaches the program\n"
      "  --noise P     the chance (0 to 1) that a burst of random bytes follows a frame\n"
      "  --seed N      where the draws of --lose and --noise start (default 1)\n"
      "  --no-pacing   send as fast as the line takes it instead of at 9600 baud\n"
      "  --verbose     print every packet the program sends, and the words each write changed\n"
      "  --garble-identity BYTE=VALUE\n"
      "                what SIGUSR1 does to the next identity frame: byte BYTE (0-3; 1 the\n"
      "                platform, 2-3 the firmware) sent as VALUE (default: the platform XOR 0x11)\n");
}

bool Number(const char* text, long min, long max, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 0);
  return end != text && *end == '\0' && value >= min && value <= max;
}

// "BYTE=VALUE", BYTE 0-3 and VALUE 0-255.
bool ByteChange(const char* text, int& byte, std::uint8_t& value) {
  const char* equals = std::strchr(text, '=');
  if (!equals) return false;
  long number = 0;
  const std::string index(text, equals);
  if (!Number(index.c_str(), 0, 3, number)) return false;
  byte = static_cast<int>(number);
  if (!Number(equals + 1, 0, 255, number)) return false;
  value = static_cast<std::uint8_t>(number);
  return true;
}

bool Chance(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0' && value >= 0 && value <= 1;
}

void PrintPacket(const sim::SerialEcu::HostPacket& packet) {
  std::string text;
  char byte[4];
  for (std::size_t i = 0; i < packet.payload.size(); ++i) {
    // The configuration key travels in clear on the line; keep it out of the trace.
    const bool key = packet.payload[0] == 18 && packet.payload.size() > 1 && packet.payload[1] == 0x15 &&
                     (i == 2 || i == 3);
    std::snprintf(byte, sizeof byte, key ? " **" : " %02X", packet.payload[i]);
    text += byte;
  }
  std::printf("%8lld ms%s\n", static_cast<long long>(packet.at.count()), text.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  long com = 21;
  long value = 0;
  bool verbose = false;
  const char* configuration = nullptr;
  std::optional<std::pair<int, std::uint8_t>> garble;  // what SIGUSR1 does; unset: the platform XOR 0x11
  sim::SerialEcu::Options options;
  sim::SerialEcu ecu(options);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--com" && hasValue && Number(argv[i + 1], 1, 25, com)) {
      ++i;
    } else if (arg == "--serial" && hasValue && Number(argv[i + 1], 0, 0xFFFFFFFFL, value)) {
      ecu.withEcu([&](sim::SimEcu& e) { e.setSerialNumber(static_cast<std::uint32_t>(value)); });
      ++i;
    } else if (arg == "--firmware" && hasValue && Number(argv[i + 1], 0, 0xFFFF, value)) {
      ecu.withEcu([&](sim::SimEcu& e) { e.setFirmwareVersion(static_cast<std::uint16_t>(value)); });
      ++i;
    } else if (arg == "--platform" && hasValue && Number(argv[i + 1], 0, 255, value)) {
      ecu.withEcu([&](sim::SimEcu& e) { e.setPlatform(static_cast<std::uint16_t>(value)); });
      ++i;
    } else if (arg == "--configuration" && hasValue) {
      configuration = argv[++i];
    } else if (arg == "--baud" && hasValue && Number(argv[i + 1], 300, 9600, value)) {
      options.baud = static_cast<int>(value);
      ++i;
    } else if (arg == "--lose" && hasValue && Chance(argv[i + 1], options.lossChance)) {
      ++i;
    } else if (arg == "--noise" && hasValue && Chance(argv[i + 1], options.noiseChance)) {
      ++i;
    } else if (arg == "--seed" && hasValue && Number(argv[i + 1], 0, 0xFFFFFFFFL, value)) {
      options.faultSeed = static_cast<std::uint32_t>(value);
      ++i;
    } else if (arg == "--no-pacing") {
      options.pacing = false;
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--garble-identity" && hasValue) {
      int byte = 0;
      std::uint8_t changed = 0;
      if (!ByteChange(argv[i + 1], byte, changed)) {
        Usage();
        return 2;
      }
      garble = std::pair{byte, changed};
      ++i;
    } else {
      Usage();
      return 2;
    }
  }
  ecu.setOptions(options);
  // The configuration follows the platform, so it is set once every option is known.
  const int loaded = ecu.withEcu([&](sim::SimEcu& e) {
    if (configuration) return sim::StartWithConfigurationFile(e, configuration);
    sim::StartWithFactoryConfiguration(e);
    return kFileOk;
  });
  if (loaded != kFileOk) {
    std::fprintf(stderr, "mervane-ecu-sim: cannot read the configuration file %s (%d)\n", configuration,
                 loaded);
    return 2;
  }
  sim::EcuBlockWatch watch = ecu.withEcu([](const sim::SimEcu& e) { return sim::EcuBlockWatch(e); });

  // Wait for the end signals here rather than in a handler.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  sigaddset(&ending, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  if (!ecu.start()) {
    std::fprintf(stderr, "mervane-ecu-sim: no pseudo-terminal available: %s\n", std::strerror(errno));
    return 1;
  }
  std::printf("MERVANE_COM_PORTS=%s\n", ecu.comPortsEntry(static_cast<int>(com)).c_str());
  std::fflush(stdout);
  std::fprintf(stderr,
               "Simulated ECU on %s as COM%ld. Start the program with the line above in its environment; "
               "Ctrl+C ends the simulator.\n",
               ecu.slavePath().c_str(), com);

  for (;;) {
    timespec wait{0, 200'000'000};
    const int signal = sigtimedwait(&ending, nullptr, &wait);
    if (signal == SIGUSR1) {
      const int platform = ecu.withEcu([](const sim::SimEcu& e) { return e.vid2[0x77] & 0xFF; });
      const auto [byte, changed] = garble.value_or(std::pair{1, static_cast<std::uint8_t>(platform ^ 0x11)});
      ecu.garbleNextIdentity(byte, changed);
      std::fprintf(stderr, "The next identity frame goes out with byte %d as 0x%02X.\n", byte, changed);
      continue;
    }
    if (signal > 0) break;
    const auto packets = ecu.takeReceived();
    if (!verbose || packets.empty()) continue;
    for (const auto& packet : packets) PrintPacket(packet);
    for (const std::string& change : ecu.withEcu([&](const sim::SimEcu& e) { return watch.changes(e); }))
      std::printf("            %s\n", change.c_str());
    std::fflush(stdout);
  }
  ecu.stop();
  return 0;
}
