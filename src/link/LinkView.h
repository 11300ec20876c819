#pragma once
// What the windows use of the device link: the link state of each channel, the live words of unit 1
// (channel 0) and unit 2 (channel 1) and unit 1's average injection times, the interface's OBD-II
// record, unit 1's `CNF2` words as last read, command frames to an ECU channel, the clearing of the
// vehicle's trouble codes and the exchange of unit 1's analysis block. The
// device link implements it; NoLinkView stands in while there is none, and tests give a fake.

#include <algorithm>
#include <cstdint>
#include <span>

#include "link/LinkTypes.h"

class LinkView {
 public:
  virtual ~LinkView() = default;

  // One of the kLinkState values (link/LinkTypes.h): the interface off line, no ECU on the channel,
  // the ECU on line, the ECU in its boot loader; for the interface's channel (255): the interface on
  // line or in its boot loader.
  virtual int GetLinkState(int channel) const = 0;
  // Live words of unit 1 and unit 2; 0 outside the groups.
  virtual std::int16_t GetVidWord(int index) const = 0;
  virtual std::int16_t GetSecondVidWord(int index) const = 0;
  virtual std::int16_t GetVid2Word(int index) const = 0;
  // One unit's live group (channel 0 or 1) copied from one frame; zeros for another channel.
  virtual void CopyVid(int channel, std::span<std::int16_t, usb::kVidWords> destination) const = 0;
  virtual void CopyVid2(int channel, std::span<std::int16_t, usb::kVid2Words> destination) const = 0;
  // Mean of unit 1's non-zero petrol (gas) injection times, microseconds; 0 when all are 0.
  virtual std::int32_t GetAveragePetrolTime() const = 0;
  virtual std::int32_t GetAverageGasTime() const = 0;
  // Copies the interface's OBD-II status record; false when it has none to give.
  virtual bool GetObdStatus(std::span<std::uint8_t, usb::kObdStatusSize> destination) const = 0;
  // A word of the configuration block `CNF2` as the link last read it from unit 1; 0 outside it.
  virtual std::int16_t GetCnf2Word(int index) const = 0;
  // The ECU table the logs window shows; no exchange fills it yet, so it reads 0.
  virtual std::uint16_t GetEcuTableWord(int row, int column) const = 0;
  // Hands a command frame for an ECU channel to the link; returns at once.
  virtual void SendEcuFrame(int channel, const EcuCommandFrame& frame) = 0;
  // Has the interface clear the vehicle's OBD-II trouble codes; returns at once.
  virtual void ClearDtcs() = 0;
  // Where the data the link gives now comes from (LinkTie in link/LinkTypes.h).
  virtual LinkTie GetTie() const = 0;
  // As the two above, for a command that acts on what a window showed: it goes only to the link and
  // ECU connection of `tie`, and is dropped once either has ended.
  virtual void SendEcuFrameFor(const LinkTie& tie, int channel, const EcuCommandFrame& frame) = 0;
  virtual void ClearDtcsFor(const LinkTie& tie) = 0;
  // Asks unit 1 for its analysis block and waits for it, letting the caller's loop run; true only
  // with the block, `destination` untouched otherwise.
  virtual bool ReadAnalysisBlock(std::span<std::uint8_t, usb::kAnalysisBlockSize> destination) = 0;
  // Hands an analysis block for unit 1 to the link; returns at once.
  virtual void WriteAnalysisBlock(std::span<const std::uint8_t, usb::kAnalysisBlockSize> block) = 0;

 protected:
  LinkView() = default;
  LinkView(const LinkView&) = default;
  LinkView& operator=(const LinkView&) = default;
};

// The ECU whose data a window, a question or a dialog showed, taken as it showed it: the link and the
// first ECU's connection the data came from. What acts on what was shown (a clear, a reset, the key,
// the factory defaults, a file chosen for the ECU on line) acts on that ECU only. Data that went
// through the session is an ECU's only while the session is connected to it: `sessionData` is the
// connection the session copied its words from (EcuSession::DataConnection, kNoConnection while none
// or while it connects); kLinkData for data read from the link itself.
class ShownEcu {
 public:
  static constexpr ConnectionNumber kLinkData = ~ConnectionNumber{0};

  ShownEcu() = default;
  explicit ShownEcu(const LinkView& link, ConnectionNumber sessionData = kLinkData)
      : tie_(Source(link, sessionData)) {}

  const LinkTie& Tie() const { return tie_; }
  // Another link or ECU, or none, would give the data now: the one test of another ECU.
  bool Changed(const LinkView& link, ConnectionNumber sessionData = kLinkData) const {
    return Source(link, sessionData) != tie_;
  }
  // An ECU was shown and is still the one that answers: a command for it goes, tied to it.
  bool StillAnswers(const LinkView& link, ConnectionNumber sessionData = kLinkData) const {
    return tie_.ecu != kNoConnection && !Changed(link, sessionData);
  }

 private:
  static LinkTie Source(const LinkView& link, ConnectionNumber sessionData) {
    LinkTie tie = link.GetTie();
    if (sessionData != kLinkData && sessionData != tie.ecu) tie.ecu = kNoConnection;
    return tie;
  }

  LinkTie tie_;
};

// No link: every word reads 0, no record comes and frames go nowhere.
class NoLinkView final : public LinkView {
 public:
  int GetLinkState(int) const override { return kLinkStateOffLine; }
  std::int16_t GetVidWord(int) const override { return 0; }
  std::int16_t GetSecondVidWord(int) const override { return 0; }
  std::int16_t GetVid2Word(int) const override { return 0; }
  void CopyVid(int, std::span<std::int16_t, usb::kVidWords> destination) const override {
    std::ranges::fill(destination, std::int16_t{0});
  }
  void CopyVid2(int, std::span<std::int16_t, usb::kVid2Words> destination) const override {
    std::ranges::fill(destination, std::int16_t{0});
  }
  std::int32_t GetAveragePetrolTime() const override { return 0; }
  std::int32_t GetAverageGasTime() const override { return 0; }
  bool GetObdStatus(std::span<std::uint8_t, usb::kObdStatusSize>) const override { return false; }
  std::int16_t GetCnf2Word(int) const override { return 0; }
  std::uint16_t GetEcuTableWord(int, int) const override { return 0; }
  void SendEcuFrame(int, const EcuCommandFrame&) override {}
  void ClearDtcs() override {}
  LinkTie GetTie() const override { return {}; }
  void SendEcuFrameFor(const LinkTie&, int, const EcuCommandFrame&) override {}
  void ClearDtcsFor(const LinkTie&) override {}
  bool ReadAnalysisBlock(std::span<std::uint8_t, usb::kAnalysisBlockSize>) override { return false; }
  void WriteAnalysisBlock(std::span<const std::uint8_t, usb::kAnalysisBlockSize>) override {}
};

// The one "no link" every holder of a view falls back on; it holds no state.
inline LinkView& NoLink() {
  static NoLinkView none;
  return none;
}
