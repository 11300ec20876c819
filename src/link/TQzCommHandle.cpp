// The handle the program holds: it forwards to the shared state, and stopping it is bounded.

#include "link/TQzComm.h"
#include "link/TQzCommCore.h"

// The core is shared, not owned, so that the worker can keep it alive after the handle is gone.
TQzComm::TQzComm(std::unique_ptr<usb::Backend> backend, plat::EventLoop* loop,
                 std::unique_ptr<TQzSerialComm> serial)
    : core_(std::make_shared<Core>(std::move(backend), loop, std::move(serial))) {
  // Start is given the core's own shared pointer, which the worker holds until it ends; so the
  // state outlives this handle for as long as the worker still runs.
  core_->Start(core_);
}

// Calls Stop, so dropping the handle also ends the worker and closes the device; since Stop is
// meant for the loop's thread, the handle should be destroyed there.
TQzComm::~TQzComm() {
  Stop();
}

void TQzComm::PostCommand(ThreadCommand command) {
  core_->PostCommand(command);
}

void TQzComm::PostQuit() {
  core_->PostQuit();
}

// The core stops the timer, aborts any transfer in progress and waits at most its join limit for
// the worker, so closing the program stays bounded.
void TQzComm::Stop() {
  core_->Stop();
}

bool TQzComm::Finished() const {
  return core_->Finished();
}

// False when `limit` passes before the worker has handled every command posted so far.
bool TQzComm::WaitIdle(plat::Ms limit) {
  return core_->WaitIdle(limit);
}

// For tests on virtual time: each tick and each post from another thread then waits for the
// worker, at most 2 s.
void TQzComm::SetLockstep(bool lockstep) {
  core_->SetLockstep(lockstep);
}

void TQzComm::SetExceptionReporter(std::function<void(const std::string&)> reporter) {
  core_->SetExceptionReporter(std::move(reporter));
}

// The watchdog counts poll ticks of 35 ms: 5000 ms gives 142 ticks, while 20 ms gives 0, which is
// raised to 1; a later call replaces the earlier arming.
void TQzComm::SetTimeout(int milliseconds) {
  core_->SetTimeout(milliseconds);
}

int TQzComm::WatchdogTicks() const {
  return core_->WatchdogTicks();
}

// 0 to 3 from off line up to ECU in its boot loader; channel 255 reports the interface itself as 2
// or 3.
int TQzComm::GetLinkState(int channel) const {
  return core_->GetLinkState(channel);
}

ConnectionNumber TQzComm::GetConnection() const {
  return core_->GetConnection();
}

EcuIdentity TQzComm::GetEcuIdentity() const {
  return core_->GetEcuIdentity();
}

void TQzComm::SettleIdentity(ConnectionNumber connection) {
  core_->SettleIdentity(connection);
}

LinkKind TQzComm::GetLinkKind() const {
  return core_->GetLinkKind();
}

int TQzComm::GetInterfaceState() const {
  return core_->GetInterfaceState();
}

int TQzComm::GetCurrentChannel() const {
  return core_->GetCurrentChannel();
}

bool TQzComm::IsPollDone() const {
  return core_->IsPollDone();
}

void TQzComm::ClearPollDone() {
  core_->ClearPollDone();
}

std::int16_t TQzComm::GetVidWord(int index) const {
  return core_->GetVidWord(index);
}

std::int16_t TQzComm::GetSecondVidWord(int index) const {
  return core_->GetSecondVidWord(index);
}

std::int16_t TQzComm::GetVid2Word(int index) const {
  return core_->GetVid2Word(index);
}

std::int16_t TQzComm::GetSecondVid2Word(int index) const {
  return core_->GetSecondVid2Word(index);
}

std::int16_t TQzComm::GetCnf2Word(int index) const {
  return core_->GetCnf2Word(index);
}

std::uint8_t TQzComm::GetMapByte(int row, int column) const {
  return core_->GetMapByte(row, column);
}

std::uint16_t TQzComm::GetEcuTableWord(int row, int column) const {
  return core_->GetEcuTableWord(row, column);
}

void TQzComm::CopyCnf(std::span<std::int16_t, usb::kCnfWords> destination) const {
  core_->CopyCnf(destination);
}

void TQzComm::CopyCnf2(std::span<std::int16_t, usb::kCnf2Words> destination) const {
  core_->CopyCnf2(destination);
}

void TQzComm::CopyVid(int channel, std::span<std::int16_t, usb::kVidWords> destination) const {
  core_->CopyVid(channel, destination);
}

void TQzComm::CopyVid2(int channel, std::span<std::int16_t, usb::kVid2Words> destination) const {
  core_->CopyVid2(channel, destination);
}

bool TQzComm::GetObdStatus(std::span<std::uint8_t, usb::kObdStatusSize> destination) const {
  return core_->GetObdStatus(destination);
}

void TQzComm::GetInterfaceInfo(std::span<std::uint8_t, usb::kInterfaceInfoSize> destination) const {
  core_->GetInterfaceInfo(destination);
}

std::uint16_t TQzComm::GetInterfaceVersion() const {
  return core_->GetInterfaceVersion();
}

int TQzComm::GetMapPage(int channel) const {
  return core_->GetMapPage(channel);
}

std::uint32_t TQzComm::GetSerialNumber(int channel) const {
  return core_->GetSerialNumber(channel);
}

std::int32_t TQzComm::GetAveragePetrolTime() const {
  return core_->GetAveragePetrolTime();
}

std::int32_t TQzComm::GetAverageGasTime() const {
  return core_->GetAverageGasTime();
}

LinkErrorCode TQzComm::GetLastError() const {
  return core_->GetLastError();
}

void TQzComm::SetLastError(LinkErrorCode code) {
  core_->SetLastError(code);
}

// This and the writes below post and return at once; the worker drops them while no link is open.
void TQzComm::SyncTime(std::uint32_t seconds) {
  core_->SyncTime(seconds);
}

void TQzComm::WriteCnf(std::span<const std::int16_t, usb::kCnfWords> words, ConnectionNumber connection) {
  core_->WriteCnf(words, connection);
}

void TQzComm::WriteCnf2(std::span<const std::int16_t, usb::kCnf2Words> words, ConnectionNumber connection) {
  core_->WriteCnf2(words, connection);
}

// The plain forms pass a default LinkTie; the For forms below pass the tie given, such as one
// taken earlier from GetTie.
void TQzComm::SendEcuFrame(int channel, const EcuCommandFrame& frame) {
  core_->SendEcuFrame(channel, frame);
}

void TQzComm::ClearDtcs() {
  core_->ClearDtcs();
}

LinkTie TQzComm::GetTie() const {
  return core_->GetTie();
}

void TQzComm::SendEcuFrameFor(const LinkTie& tie, int channel, const EcuCommandFrame& frame) {
  core_->SendEcuFrame(channel, frame, tie);
}

void TQzComm::ClearDtcsFor(const LinkTie& tie) {
  core_->ClearDtcs(tie);
}

void TQzComm::SelectMapPage(int channel, int page) {
  core_->SelectMapPage(channel, page);
}

void TQzComm::WriteAnalysisBlock(std::span<const std::uint8_t, usb::kAnalysisBlockSize> block) {
  core_->WriteAnalysisBlock(block);
}

// Done means channel 0's mirror holds the new block; any other result leaves the mirror without
// one.
LinkResult TQzComm::ReadCnf(ConnectionNumber connection) {
  return core_->ReadCnf(connection);
}

LinkResult TQzComm::ReadCnf2(ConnectionNumber connection) {
  return core_->ReadCnf2(connection);
}

LinkResult TQzComm::ReadMap(ConnectionNumber connection) {
  return core_->ReadMap(connection);
}

LinkResult TQzComm::RefreshConfig(ConnectionNumber connection) {
  return core_->RefreshConfig(connection);
}

// Waits at least six rounds of 5 ms and at most a hundred, so between 30 ms and 500 ms.
LinkResult TQzComm::WriteMap(std::span<const std::uint8_t, usb::kMapSize> map, ConnectionNumber connection) {
  return core_->WriteMap(map, connection);
}

// `destination` is written only when the ECU's block arrived.
bool TQzComm::ReadAnalysisBlock(std::span<std::uint8_t, usb::kAnalysisBlockSize> destination) {
  return core_->ReadAnalysisBlock(destination);
}

bool TQzComm::EnterInterfaceBootMode() {
  return core_->EnterInterfaceBootMode();
}

bool TQzComm::LeaveInterfaceBootMode() {
  return core_->LeaveInterfaceBootMode();
}

// `f` runs under the link's lock with the boot state and all four channel mirrors.
void TQzComm::WithBootExchange(
    const std::function<void(BootExchange&, std::span<EcuNodeRecord, kEcuChannels>)>& f) {
  core_->WithBootExchange(f);
}

// Takes 1 to 256 frames of 8 bytes, so 8 to 2048 bytes; any other length returns false and posts
// nothing.
bool TQzComm::PostFrameBlock(int target, std::span<const std::uint8_t> frames) {
  return core_->PostFrameBlock(target, frames);
}

// False until the last frame block's answer has arrived.
bool TQzComm::TakeFrameBlockAnswer(std::span<std::uint8_t> answer) const {
  return core_->TakeFrameBlockAnswer(answer);
}
