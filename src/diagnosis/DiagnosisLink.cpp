/*
 * Supplies the default link, which forwards each request to FMain's session and link. A
 * replacement link takes its place until it is cleared.
 */
#include "diagnosis/DiagnosisLink.h"

#include "session/ConfigRead.h"
#include "session/MainWindowAccess.h"

namespace {

class ProgramDiagnosisLink : public DiagnosisLink {
 public:
  // Without FMain the state is 0. Without a link, words read 0, reads fail and frames are dropped.
  int LinkState() override { return FMain ? FMain->Session.LinkState(0) : 0; }
  std::int16_t VidWord(int index) override { return Comm() ? Comm()->GetVidWord(index) : 0; }
  std::int16_t Vid2Word(int index) override { return Comm() ? Comm()->GetVid2Word(index) : 0; }
  bool ReadConfiguration() override { return Comm() && ReadConfigurationFromEcu(FMain->Session, *Comm()); }
  void SendFrame(const EcuCommandFrame& frame) override {
    if (Comm()) Comm()->SendEcuFrame(0, frame);
  }

 private:
  static TQzComm* Comm() { return FMain ? FMain->Comm.get() : nullptr; }
};

ProgramDiagnosisLink programLink;
DiagnosisLink* replacement = nullptr;

}  // namespace

DiagnosisLink& CurrentDiagnosisLink() {
  // A null replacement falls back to the program's link.
  return replacement ? *replacement : programLink;
}

void SetDiagnosisLink(DiagnosisLink* link) {
  replacement = link;
}
