// A client of the simulator tool's tests: the program's own link on libusb, on whatever interface
// device it finds, reporting what it sees to a file, one line each:
//
//   com TEXT        MERVANE_COM_PORTS as the probe found it ("-" when unset)
//   state N         the link state of channel 0, on every change
//   cnf W0 ... W79  the configuration block, read at every link-up
//   obd P C S L D0 ... D15
//                   the OBD-II record on every change: protocol, connection kind, short- and
//                   long-term trim valid (0/1), trouble codes (hexadecimal)
//
//   mervane-test-usb-probe FILE [--com-only]
//
// With --com-only it ends after the first line; otherwise it runs until it is ended by a signal.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link/TQzComm.h"
#include "link/usb/LibusbBackend.h"
#include "platform/qt/QtEventLoop.h"
#include "session/ObdStatus.h"

namespace {

FILE* out = nullptr;

void Say(const std::string& line) {
  std::fprintf(out, "%s\n", line.c_str());
  std::fflush(out);
}

std::string ObdLine(const obd::Record& record) {
  std::string line = "obd " + std::to_string(obd::ProtocolCode(record)) + " " +
                     std::to_string(obd::ConnectionKind(record)) + " " +
                     std::to_string(obd::ShortTermTrimValid(record)) + " " +
                     std::to_string(obd::LongTermTrimValid(record));
  char code[8];
  for (std::int16_t word : obd::TroubleCodes(record)) {
    std::snprintf(code, sizeof code, " %04X", static_cast<std::uint16_t>(word));
    line += code;
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !(out = std::fopen(argv[1], "w"))) return 2;
  const char* ports = std::getenv("MERVANE_COM_PORTS");
  Say(std::string("com ") + (ports ? ports : "-"));
  if (argc > 2 && std::strcmp(argv[2], "--com-only") == 0) return 0;

  QCoreApplication application(argc, argv);
  plat::QtEventLoop loop;
  TQzComm comm(usb::MakeLibusbBackend(), &loop);
  int shownState = -1;
  obd::Record shownObd{};
  bool busy = false;  // a read lets the loop run, and so this handler again
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (busy) return;
    busy = true;
    const int state = comm.GetLinkState(0);
    if (state != shownState) {
      shownState = state;
      Say("state " + std::to_string(state));
      if (state == 2 && comm.ReadCnf() == LinkResult::Done) {
        std::array<std::int16_t, usb::kCnfWords> words{};
        comm.CopyCnf(words);
        std::string line = "cnf";
        for (std::int16_t word : words) line += " " + std::to_string(word);
        Say(line);
      }
    }
    obd::Record record{};
    comm.GetObdStatus(record);
    if (record != shownObd) {
      shownObd = record;
      Say(ObdLine(record));
    }
    busy = false;
  });
  watch.start(50);
  return application.exec();
}
