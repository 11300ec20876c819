#pragma once
// A link for window tests: the test sets the link states and live words, the OBD-II record and the
// averages; frames sent are recorded with their channel and time.

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "link/LinkView.h"

class FakeLink : public LinkView {
 public:
  std::map<int, std::int16_t> vid;        // unit 1's live words; absent ones read 0
  std::map<int, std::int16_t> secondVid;  // unit 2's
  std::map<int, std::int16_t> vid2;       // unit 1's second group
  std::map<int, std::int16_t> cnf2;       // unit 1's CNF2 as last read
  std::array<int, 4> linkState{};
  std::int32_t averagePetrol = 0;
  std::int32_t averageGas = 0;
  std::array<std::uint8_t, usb::kObdStatusSize> obdRecord{};
  bool obdAvailable = true;
  mutable int obdReads = 0;
  std::vector<std::pair<int, EcuCommandFrame>> sent;
  std::vector<std::chrono::steady_clock::time_point> sentAt;  // one per frame in `sent`

  int GetLinkState(int channel) const override {
    return channel >= 0 && channel < 4 ? linkState[std::size_t(channel)] : 0;
  }
  std::int16_t GetVidWord(int index) const override { return Word(vid, index); }
  std::int16_t GetSecondVidWord(int index) const override { return Word(secondVid, index); }
  std::int16_t GetVid2Word(int index) const override { return Word(vid2, index); }
  void CopyVid(int channel, std::span<std::int16_t, usb::kVidWords> destination) const override {
    Copy(channel == 0 ? vid : channel == 1 ? secondVid : std::map<int, std::int16_t>{}, destination);
  }
  void CopyVid2(int channel, std::span<std::int16_t, usb::kVid2Words> destination) const override {
    Copy(channel == 0 ? vid2 : std::map<int, std::int16_t>{}, destination);
  }
  std::int32_t GetAveragePetrolTime() const override { return averagePetrol; }
  std::int32_t GetAverageGasTime() const override { return averageGas; }
  bool GetObdStatus(std::span<std::uint8_t, usb::kObdStatusSize> record) const override {
    ++obdReads;
    if (!obdAvailable) return false;
    std::ranges::copy(obdRecord, record.begin());
    return true;
  }
  void SendEcuFrame(int channel, const EcuCommandFrame& frame) override {
    sent.push_back({channel, frame});
    sentAt.push_back(std::chrono::steady_clock::now());
  }
  std::int16_t GetCnf2Word(int index) const override { return Word(cnf2, index); }
  std::uint16_t GetEcuTableWord(int, int) const override { return 0; }
  void ClearDtcs() override { ++dtcClears; }
  LinkTie GetTie() const override { return tie; }
  void SendEcuFrameFor(const LinkTie& to, int channel, const EcuCommandFrame& frame) override {
    tiedTo.push_back(to);
    SendEcuFrame(channel, frame);
  }
  void ClearDtcsFor(const LinkTie& to) override {
    tiedTo.push_back(to);
    ClearDtcs();
  }
  LinkTie tie;                  // what GetTie gives
  std::vector<LinkTie> tiedTo;  // the tie of each tied command, in order
  // Gives `analysisBlock` when it holds one.
  bool ReadAnalysisBlock(std::span<std::uint8_t, usb::kAnalysisBlockSize> destination) override {
    if (!analysisBlock) return false;
    std::ranges::copy(*analysisBlock, destination.begin());
    return true;
  }
  void WriteAnalysisBlock(std::span<const std::uint8_t, usb::kAnalysisBlockSize> block) override {
    analysisBlock.emplace();
    std::ranges::copy(block, analysisBlock->begin());
  }

  int dtcClears = 0;
  std::optional<std::array<std::uint8_t, usb::kAnalysisBlockSize>> analysisBlock;

  // Status word: fuel mode in bits 1-3, cylinders in bits 5-8.
  static std::int16_t Status(int fuelMode, int cylinders) {
    return std::int16_t((fuelMode << 1) | (cylinders << 5));
  }

 private:
  static std::int16_t Word(const std::map<int, std::int16_t>& words, int index) {
    const auto found = words.find(index);
    return found == words.end() ? 0 : found->second;
  }
  template <std::size_t N>
  static void Copy(const std::map<int, std::int16_t>& words, std::span<std::int16_t, N> destination) {
    std::ranges::fill(destination, std::int16_t{0});
    for (const auto& [index, word] : words)
      if (index >= 0 && std::size_t(index) < N) destination[std::size_t(index)] = word;
  }
};
