#pragma once
// What the dashboard reads from the link thread and sends through it. The main window plugs its
// link in through LinkOf; tests give a fake.

#include <array>
#include <cstdint>
#include <span>

#include "session/EcuCommands.h"
#include "session/ObdStatus.h"

class DashboardLink {
 public:
  virtual ~DashboardLink() = default;

  // 0 interface off line, 1 no ECU on the channel, 2 ECU on line, 3 ECU in its boot loader.
  virtual int GetLinkState(int channel) const = 0;
  // Live words of unit 1 (channel 0) and unit 2 (channel 1); 0 outside the groups.
  virtual std::int16_t GetVidWord(int index) const = 0;
  virtual std::int16_t GetSecondVidWord(int index) const = 0;
  virtual std::int16_t GetVid2Word(int index) const = 0;
  // Mean of unit 1's non-zero petrol (gas) cylinder times, microseconds.
  virtual std::int32_t GetAveragePetrolTime() const = 0;
  virtual std::int32_t GetAverageGasTime() const = 0;
  // Copies the interface's OBD-II status record; false when it has none to give.
  virtual bool GetObdStatus(std::span<std::uint8_t, obd::kRecordSize> record) const = 0;
  // Hands a command frame to the link for an ECU channel; returns at once.
  virtual void SendEcuFrame(int channel, const EcuCommandFrame& frame) = 0;
};

// The dashboard's view of a link object that has these operations under the same names, reached
// through a holder (a pointer or a smart pointer) that may still be empty: then every word reads 0
// and frames go nowhere.
template <typename Holder>
class LinkOf final : public DashboardLink {
 public:
  explicit LinkOf(const Holder& holder) : holder_(holder) {}

  int GetLinkState(int channel) const override { return holder_ ? holder_->GetLinkState(channel) : 0; }
  std::int16_t GetVidWord(int index) const override { return holder_ ? holder_->GetVidWord(index) : 0; }
  std::int16_t GetSecondVidWord(int index) const override {
    return holder_ ? holder_->GetSecondVidWord(index) : 0;
  }
  std::int16_t GetVid2Word(int index) const override { return holder_ ? holder_->GetVid2Word(index) : 0; }
  std::int32_t GetAveragePetrolTime() const override { return holder_ ? holder_->GetAveragePetrolTime() : 0; }
  std::int32_t GetAverageGasTime() const override { return holder_ ? holder_->GetAverageGasTime() : 0; }
  bool GetObdStatus(std::span<std::uint8_t, obd::kRecordSize> record) const override {
    return holder_ && holder_->GetObdStatus(record);
  }
  void SendEcuFrame(int channel, const EcuCommandFrame& frame) override {
    if (holder_) holder_->SendEcuFrame(channel, frame);
  }

 private:
  const Holder& holder_;
};
