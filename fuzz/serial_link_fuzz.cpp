// libFuzzer target: arbitrary bytes from a COM port through the packet codec and the session
// parser. Whatever a device sends, no write may leave the receive buffer, a ring slot or a block
// of the ECU record (each block is its own allocation, so AddressSanitizer sees an overrun).

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "link/serial/SerialPack.h"
#include "link/serial/SerialSession.h"
#include "support/SerialTestRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  serial_pack_t codec;
  SerialTestRecord record;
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
      fuzz::Require(packet.length > 0 && packet.length <= kSerialPayloadSize, "a packet fits its payload");
      fuzz::Require(packet.kind != SerialKindFrame || packet.length < kSerialPayloadSize,
                    "a frame leaves room for its end mark");
      const SerialParsed parsed = ConnectlsParse(record.view(), packet);
      // The offset in the input stands for the time the packet came.
      tracker.note(parsed, plat::Ms(at));
      for (SerialBlock block : {SerialBlock::Cnf, SerialBlock::Cnf2, SerialBlock::Map})
        (void)tracker.wentQuiet(block, plat::Ms(at), plat::Ms(2000));
      if (parsed.newConnection) ConnectlsRequestConfiguration(codec, record.view());
      // Every well-formed frame survives a trip through the encoder.
      fuzz::Require(packet.kind != SerialKindFrame || codec.SerialPackSend(packet),
                    "a frame read can be sent");
    }
  }
  return 0;
}
