// libFuzzer target: arbitrary bytes from a COM port through the packet codec and the session
// parser. Whatever a device sends, no write may leave the receive buffer, a ring slot or a block
// of the ECU record (each block is its own allocation, so AddressSanitizer sees an overrun).
//
// Built with clang only: cmake -DCMAKE_CXX_COMPILER=clang++ -DMERVANE_FUZZ=ON ..., then
// <build>/fuzz/serial_link_fuzz [corpus folder] [-max_total_time=60].

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/serial/SerialPack.h"
#include "link/serial/SerialSession.h"

namespace {

struct Blocks {
  std::int32_t connected = 0;
  std::int32_t watchdog = 0;
  std::int32_t frameKind = 0;
  std::vector<std::int16_t> vid = std::vector<std::int16_t>(kSerialVidWords);
  std::vector<std::int16_t> vid2 = std::vector<std::int16_t>(kSerialVid2Words);
  std::vector<std::int16_t> cnfIn = std::vector<std::int16_t>(kSerialCnfWords);
  std::vector<std::int16_t> cnf2In = std::vector<std::int16_t>(kSerialCnf2Words);
  std::vector<std::uint8_t> mapIn = std::vector<std::uint8_t>(kSerialMapBytes);
  std::vector<std::int16_t> out = std::vector<std::int16_t>(kSerialCnfWords);
  std::vector<std::uint8_t> mapOut = std::vector<std::uint8_t>(kSerialMapBytes);

  SerialRecordView view() {
    return {connected,
            watchdog,
            frameKind,
            std::span<std::int16_t, kSerialVidWords>(vid.data(), kSerialVidWords),
            std::span<std::int16_t, kSerialVid2Words>(vid2.data(), kSerialVid2Words),
            std::span<std::int16_t, kSerialCnfWords>(cnfIn.data(), kSerialCnfWords),
            std::span<std::int16_t, kSerialCnf2Words>(cnf2In.data(), kSerialCnf2Words),
            std::span<std::uint8_t, kSerialMapBytes>(mapIn.data(), kSerialMapBytes),
            std::span<const std::int16_t, kSerialCnfWords>(out.data(), kSerialCnfWords),
            std::span<const std::int16_t, kSerialCnf2Words>(out.data(), kSerialCnf2Words),
            std::span<const std::uint8_t, kSerialMapBytes>(mapOut.data(), kSerialMapBytes)};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  serial_pack_t codec;
  Blocks record;
  SerialAnswerTracker tracker;
  codec.SerialPackSetPort([](std::span<const std::uint8_t>) { return true; });
  SerialPacket packet;
  // Feed in uneven runs, popping between them, as deliveries from the port arrive.
  std::size_t at = 0;
  while (at < size) {
    const std::size_t run = 1 + data[at] % 97;
    const std::size_t end = at + run < size ? at + run : size;
    codec.SerialPackRxBytes(std::span<const std::uint8_t>(data + at, end - at));
    at = end;
    while (codec.SerialPackPop(packet)) {
      if (packet.length == 0 || packet.length > kSerialPayloadSize) std::abort();
      if (packet.kind == SerialKindFrame && packet.length >= kSerialPayloadSize) std::abort();
      const SerialParsed parsed = ConnectlsParse(record.view(), packet);
      tracker.note(parsed);
      if (parsed.newConnection) ConnectlsRequestConfiguration(codec, record.view());
      // Every well-formed frame survives a trip through the encoder.
      if (packet.kind == SerialKindFrame && !codec.SerialPackSend(packet)) std::abort();
    }
  }
  return 0;
}
