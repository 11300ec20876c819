#pragma once
// What the diagnosis windows use of the link: channel 0's link state, unit 1's live words, the
// re-read of the ECU's configuration into the session and command frames to channel 0. By default
// FMain's session and link (live words 0 and nothing sent without a link); tests put their own in
// its place.
//
// User-interface thread only.

#include <cstdint>

#include "link/LinkTypes.h"

class DiagnosisLink {
 public:
  virtual ~DiagnosisLink() = default;

  virtual int LinkState() = 0;
  virtual std::int16_t VidWord(int index) = 0;
  virtual std::int16_t Vid2Word(int index) = 0;
  // Reads the ECU's configuration into the session; false when it failed (the session keeps what
  // it took). The windows go through CalibrationConfigReread, which waits its turn for it.
  virtual bool ReadConfiguration() = 0;
  virtual void SendFrame(const EcuCommandFrame& frame) = 0;
};

// The link the windows use now.
DiagnosisLink& CurrentDiagnosisLink();
// Puts `link` in place of FMain's; nullptr: FMain's again. The caller keeps it alive meanwhile.
void SetDiagnosisLink(DiagnosisLink* link);
