// The link's serial branch (LinkKind 3): while the serial link, rather than the USB interface, has an
// ECU, every poll copies the serial link's record into channel 0 (so the rest of the program sees
// that ECU as channel 0 of an interface whose version is the COM number), and the commands the
// serial protocol has go to the serial link. A read asks the ECU and completes with what the ECU
// answered to it; one that got part of an answer fails, one that got nothing is told apart
// (Unanswered). The commands the serial protocol lacks fail at once.

#include "link/TQzCommCore.h"
#include "link/usb/ByteOrder.h"

namespace {

template <std::size_t N>
bool WordsFrom(const std::vector<std::uint8_t>& bytes, std::array<std::int16_t, N>& words) {
  if (bytes.size() != 2 * N) return false;
  for (std::size_t i = 0; i < N; ++i) words[i] = static_cast<std::int16_t>(usb::Le16(bytes.data() + 2 * i));
  return true;
}

}  // namespace

bool TQzComm::Core::SerialLinkConnected() {
  return serial_ && serial_->Connected();
}

void TQzComm::Core::PollSerial(const Command& command) {
  if (command.code != ThreadCommand::Poll) {
    ExecuteSerialCommand(command);
    return;
  }
  bool connected = false;
  {
    std::lock_guard lock(lock_);  // then the serial link's record lock, never the other way
    for (std::size_t channel = 1; channel < records_.size(); ++channel) ResetNodeRecord(records_[channel]);
    if (serial_) serial_->CopyRecord(records_[0]);
    connected = serial_ && records_[0].connected == 1;
    if (connected) {
      interfaceState_ = kLinkStateOnLine;
      status_ = InterfaceStatus{};
      usb::PutLe32(status_.bytes.data(), static_cast<std::uint32_t>(serial_->PortIndex()));
      usb::PutLe32(status_.bytes.data() + 4, 1);  // an ECU on channel 0 only
    }
  }
  if (!connected) Disconnect();
}

void TQzComm::Core::ExecuteSerialCommand(const Command& command) {
  if (!SerialLinkConnected()) {
    Disconnect();
    return;
  }
  const auto read = [&](SerialBlock block) {
    const SerialReadResult result = serial_->ReadBlock(block, command.connection);
    if (result == SerialReadResult::Unanswered && command.completion)
      command.completion->finish(Completion::Unanswered);
    if (result != SerialReadResult::Answered) return false;
    std::lock_guard lock(lock_);
    serial_->CopyRecord(records_[0]);
    return true;
  };
  bool done = false;
  switch (command.code) {
    case ThreadCommand::WriteCnf: {
      std::array<std::int16_t, usb::kCnfWords> words;
      done = WordsFrom(command.data, words) && serial_->WriteCnf(words, command.connection);
      break;
    }
    case ThreadCommand::WriteCnf2: {
      std::array<std::int16_t, usb::kCnf2Words> words;
      done = WordsFrom(command.data, words) && serial_->WriteCnf2(words, command.connection);
      break;
    }
    case ThreadCommand::WriteMap:
      done =
          command.data.size() == usb::kMapSize &&
          serial_->WriteMap(std::span<const std::uint8_t, usb::kMapSize>(command.data.data(), usb::kMapSize),
                            command.connection);
      break;
    case ThreadCommand::SendEcuFrame:
      // One ECU: the channel does not matter, the connection does.
      done = serial_->SendCommand8(command.frame, command.connection);
      break;
    case ThreadCommand::ReadCnf:
      done = read(SerialBlock::Cnf);
      break;
    case ThreadCommand::ReadCnf2:
      done = read(SerialBlock::Cnf2);
      break;
    case ThreadCommand::ReadMap:
      done = read(SerialBlock::Map);
      break;
    case ThreadCommand::RefreshConfig:
      done = serial_->RefreshConfig(command.connection);
      break;
    default:
      break;  // no such exchange over a COM port: whoever waits hears it at once
  }
  if (done && command.completion) command.completion->finish(true);
}
