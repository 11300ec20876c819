// The internal diagnosis, injection angle, trouble code and oscilloscope windows in the whole
// program against the simulator, and every read-out of those windows and of the calibration monitor
// against its own live word.
#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "components/ImageControl.h"
#include "components/LinearGauge.h"
#include "components/ThermometerBar.h"
#include "components/spSkinGEdit.h"
#include "diagnosis/StripChart.h"
#include "diagnosis/TFAngulos.h"
#include "diagnosis/TFDiagnosis.h"
#include "diagnosis/TFDiagnosisAutoCalib.h"
#include "diagnosis/TFOBD2DTCS.h"
#include "diagnosis/TFOsciloscopio.h"
#include "e2e/PageRig.h"
#include "platform/qt/QtNumberText.h"
#include "platform/qt/TSortGrid.h"

namespace {

// Row of the oscilloscope's channel lists that selects the engine speed (word 32); it must match
// row 1 of the `channels` table below.
constexpr int kRpmRow = 1;
// Row that selects the correction channel (word 5, scale 0.1, axis −150 to 150), row 8 of the
// `channels` table.
constexpr int kCorrectionRow = 8;

// Adds helpers to PageRig for the diagnosis windows: open a named window and wait until it runs,
// wait for a read-out to show a value, set live words on the simulated ECU, and load an OBD-II
// record into the simulated interface.
class DiagnosisWindowsEndToEnd : public PageRig {
 protected:
  // Returns nullptr, after a failed expectation, when the named window is missing or is not of
  // type `Window`, so every caller must assert on the result before using it.
  template <class Window>
  Window* Shown(const char* name) {
    window->ShowWindow(name);
    auto* shown = qobject_cast<Window*>(window->Window(name));
    EXPECT_TRUE(shown);
    if (shown) {
      // Waits until the window is visible and its Timer1 is running, so that later waits on
      // read-outs do not start before the window does.
      EXPECT_TRUE(WaitUntil([shown] { return shown->isVisible() && shown->Timer1->isActive(); }));
    }
    return shown;
  }
  // Waits until the read-out shows the value. Scaled readings such as 6 * 0.2 are not exactly the
  // literal 1.2, so the value is compared to within far less than a displayed digit (relative to the
  // value where it is large, as an odometer's is).
  static bool Shows(TspSkinGEdit* readout, double value) {
    // For 1.2 the tolerance is 1e-9; for an odometer reading of 1,000,000 it is 1e-3. Both are far
    // below one shown digit, yet they absorb the rounding of products such as 6 × 0.2.
    const double tolerance = 1e-9 * std::max(1.0, std::abs(value));
    return WaitUntil([&] {
      // The text must also be non-empty, because a blanked read-out can still hold its last number
      // in Variable.
      return !readout->Text().isEmpty() && std::abs(readout->Variable.GetReal() - value) < tolerance;
    });
  }
  static bool ShowsInteger(TspSkinGEdit* readout, int value) {
    return WaitUntil([&] { return !readout->Text().isEmpty() && readout->Variable.GetEntero() == value; });
  }
  static bool Empty(TspSkinGEdit* readout) {
    return WaitUntil([&] { return readout->Text().isEmpty(); });
  }
  // The value is taken unsigned so that hex literals such as 0xFFFF pass without narrowing. It is
  // then stored as the same 16-bit pattern, so 0xFFFF is read back as −1.
  void SetVid(int word, std::uint16_t value, int channel = 0) {
    Ecu(channel, [&](sim::SimEcu& e) { e.vid[std::size_t(word)] = std::int16_t(value); });
  }
  void SetVid2(int word, std::uint16_t value, int channel = 0) {
    Ecu(channel, [&](sim::SimEcu& e) { e.vid2[std::size_t(word)] = std::int16_t(value); });
  }
  // Keeps bits 0–13 of the status word and replaces bits 14–15 with `bits`. For example, 0x4123
  // with bits 0x8000 becomes 0x8123.
  void SetStatusBits(std::uint16_t bits) {
    Ecu(0, [&](sim::SimEcu& e) {
      e.vid[kVidStatusWord] = std::int16_t((std::uint16_t(e.vid[kVidStatusWord]) & 0x3FFF) | bits);
    });
  }
  // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so the
  // signal is emitted by hand to take the same path as a user's pick.
  static void Choose(QComboBox* list, int row) {
    list->setCurrentIndex(row);
    emit list->activated(row);
  }
  // The interface's OBD-II record with protocol 5 and these codes.
  void SetTroubleCodes(const std::vector<std::uint16_t>& codes, std::uint16_t protocol = 5) {
    // Byte 0 holds the protocol, and the codes follow from byte 20, two bytes each with the low
    // byte first. For example, 0xC123 as the second code puts 0x23 in byte 22 and 0xC1 in byte 23.
    std::array<std::uint8_t, usb::kObdStatusSize> record{};
    record[0] = std::uint8_t(protocol);
    for (std::size_t i = 0; i < codes.size(); ++i) {
      record[20 + 2 * i] = std::uint8_t(codes[i] & 0xFF);
      record[21 + 2 * i] = std::uint8_t(codes[i] >> 8);
    }
    device.setObdStatus(record);
  }
  // Waits until the main window's copy of the OBD-II record holds `first` as its first code.
  bool MainWindowHasFirstCode(std::int16_t first) {
    // Reads the record through the main window rather than the device, so it also proves that the
    // record has reached the program.
    return WaitUntil([&] { return obd::TroubleCodes(window->ObdStatus())[0] == first; });
  }
};

}  // namespace

// Sets words at the edges of their ranges and checks that each is shown signed and scaled by its
// own rule.
TEST_F(DiagnosisWindowsEndToEnd, InternalDiagnosisScalesEveryWord) {
  ecu.setFirmwareVersion(0x379);
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  // 0xFFFF is −1, and read in thousandths it shows as −0.001.
  SetVid(kVidMapSensorVoltage, 0xFFFF);
  // 0xFFF6 is −10, shown as a whole number.
  SetVid(kVidCoreTemperature, 0xFFF6);
  // The high byte 0xFF (255 × 0.2 = 51) belongs to injector 1 and the low byte 0 to injector 2.
  SetVid(kVidInjectorVoltageOff, 0xFF00);
  // 13800 thousandths shows as 13.8.
  SetVid(kVidInjectorSupplyVoltage, 13800);
  // Words 56 to 59 form one 64-bit count with word 56 lowest: 0x000F4240 is 1,000,000, which ×
  // 0.000001 shows as 1.0.
  for (auto [word, value] : {std::pair{56, 0x4240}, {57, 0x000F}, {58, 0}, {59, 0}})
    SetVid2(word, std::uint16_t(value));
  // 0xFFFE is −2, shown as a whole number.
  SetVid2(kVid2RunningTimeGas, 0xFFFE);
  auto* diagnosis = Shown<TFDiagnosis>("FDiagnosis");
  ASSERT_TRUE(diagnosis);

  EXPECT_TRUE(Shows(diagnosis->GEVMAP2, -0.001));
  EXPECT_TRUE(ShowsInteger(diagnosis->GETMPA, -10));
  EXPECT_TRUE(Shows(diagnosis->InjectorReadouts[0][0], 51.0));
  EXPECT_TRUE(Shows(diagnosis->InjectorReadouts[1][0], 0.0));
  EXPECT_TRUE(Shows(diagnosis->GE12VPOSINY, 13.8));
  EXPECT_TRUE(Shows(diagnosis->GEConsumption, 1.0));
  EXPECT_TRUE(ShowsInteger(diagnosis->GERunningTimeGas, -2));
  // One four-cylinder ECU: injectors 5 to 8 stay empty.
  for (int injector = 4; injector < 8; ++injector)
    for (TspSkinGEdit* readout : diagnosis->InjectorReadouts[std::size_t(injector)])
      EXPECT_TRUE(Empty(readout));

  // The injection type from status bits 14-15; 3 keeps the text.
  for (auto [bits, text] : {std::pair{0x0000, "SEC."}, {0x4000, "S.S."}, {0x8000, "F.G."}}) {
    // Each pass replaces only the top two status bits and waits for the matching text.
    SetStatusBits(std::uint16_t(bits));
    EXPECT_TRUE(WaitUntil([&] { return diagnosis->GETipoInyeccion->Text() == text; })) << text;
  }
  // Value 3 of the top two bits leaves the text as it was.
  SetStatusBits(0xC000);
  // Waits until the session has actually seen value 3, then pumps 200 ms so that a refresh has had
  // the chance to change the text.
  ASSERT_TRUE(WaitUntil([&] { return window->Session.Unit1.StatusWord >> 14 == 3; }));
  PumpFor(200ms);
  EXPECT_EQ(diagnosis->GETipoInyeccion->Text(), "F.G.");
  window->Session.IdentifyEcu(window->Session.PlatformNumber(), 0x150);
  EXPECT_TRUE(WaitUntil([&] { return diagnosis->GETipoInyeccion->Text() == " "; }));
  window->Session.IdentifyEcu(window->Session.PlatformNumber(), 0x379);

  // Six cylinders on unit 1: injectors 5 and 6 from its words 54, 58 and 62; 7 and 8 empty.
  SetVid(kVidStatusWord, WithCylinderCount(std::uint16_t(ecu.vid[kVidStatusWord]), 6));
  // Injector n takes column c from word 52 + 4c + (n − 1) / 2, so injectors 5 and 6 use words 54,
  // 58 and 62. The odd injector takes the high byte: 0x0A is 10 × 0.2 = 2.0 and 0x14 is 20 × 0.2 =
  // 4.0.
  SetVid(54, 0x0A14);
  // 0x1E is 30, giving 6.0; 0x28 is 40, giving 8.0.
  SetVid(58, 0x1E28);
  // 0x32 is 50, giving 10.0; 0x50 is 80, giving 16.0.
  SetVid(62, 0x3250);
  EXPECT_TRUE(Shows(diagnosis->InjectorReadouts[4][0], 2.0));
  EXPECT_TRUE(Shows(diagnosis->InjectorReadouts[5][0], 4.0));
  EXPECT_TRUE(Shows(diagnosis->InjectorReadouts[4][1], 6.0));
  EXPECT_TRUE(Shows(diagnosis->InjectorReadouts[5][1], 8.0));
  EXPECT_TRUE(Shows(diagnosis->InjectorReadouts[4][2], 10.0));
  EXPECT_TRUE(Shows(diagnosis->InjectorReadouts[5][2], 16.0));
  // With six cylinders, the rows for injectors 7 and 8 must stay blank.
  for (int injector = 6; injector < 8; ++injector)
    for (TspSkinGEdit* readout : diagnosis->InjectorReadouts[std::size_t(injector)])
      EXPECT_TRUE(Empty(readout));

  // Keys: Enter, line feed and Esc do nothing; F10 goes on to the main window, which toggles the fuel.
  const std::size_t framesBefore = Frames(0).size();
  // The three keys are sent to the diagnosis window itself; the window must stay open after them.
  for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) Press(diagnosis, key);
  EXPECT_TRUE(diagnosis->isVisible());
  Press(diagnosis, Qt::Key_F10);
  // F10 must reach the main window, which sends a fuel frame of eight zero bytes.
  ASSERT_TRUE(FramesArrive(0, framesBefore + 1));
  EXPECT_EQ(Frames(0).back(), Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
}

// Every read-out of the internal diagnosis, every channel of the oscilloscope and every read-out and
// cell of the calibration monitor, with each live word set to its own value: each shows the value of
// its own word by its own scale, so that two read-outs with their words swapped fail here.
TEST_F(DiagnosisWindowsEndToEnd, EveryReadOutShowsItsOwnWord) {
  // Gives every live word its own value so that any read-out bound to the wrong word, or scaled by
  // the wrong rule, shows a number no other read-out could show.
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  // Distinct words of both signs; the injector words carry the bytes 1 to 24, one per reading.
  const auto vidValue = [](int word) {
    // From word 52, each word carries two consecutive numbers: word 52 is 0x0102 (bytes 1 and 2)
    // and word 63 is 0x1718 (bytes 23 and 24).
    if (word >= 52) return std::int16_t(((2 * (word - 52) + 1) << 8) | (2 * (word - 52) + 2));
    // Odd words are negative: word 7 is −(1000 + 259) = −1259, and word 0 is 1000.
    return std::int16_t((word % 2 ? -1 : 1) * (1000 + 37 * word));
  };
  // In this group, even words are negative: word 60 is −(2000 + 3180) = −5180.
  const auto vid2Value = [](int word) { return std::int16_t((word % 2 ? 1 : -1) * (2000 + 53 * word)); };
  // 0x200 + 0x800 + 0x1000 + 0x4000 = 0x5A00. This value replaces the vid2Value that word 3 would
  // otherwise hold.
  constexpr std::uint16_t kFlags = 0x5A00;  // bits 9, 11, 12 and 14
  Ecu(0, [&](sim::SimEcu& e) {
    for (int word : {0, 1, 2, 5, 7, 14, 15}) e.vid[std::size_t(word)] = vidValue(word);
    for (int word = 16; word <= 35; ++word) e.vid[std::size_t(word)] = vidValue(word);
    for (int word : {40, 41, 42, 43, 44, 45, 46, 47, 48, 50}) e.vid[std::size_t(word)] = vidValue(word);
    for (int word = 52; word <= 63; ++word) e.vid[std::size_t(word)] = vidValue(word);
    // Eight cylinders on unit 1, so that it drives every injector; injection type 1.
    e.vid[kVidStatusWord] = std::int16_t(WithCylinderCount(std::uint16_t(e.vid[kVidStatusWord]), 8) | 0x4000);
    for (int word = 0; word < 64; ++word) e.vid2[std::size_t(word)] = vid2Value(word);
    e.vid2[3] = std::int16_t(kFlags);
  });
  // Waits until the session counts eight cylinders, so that every injector row is live before the
  // checks start.
  ASSERT_TRUE(WaitUntil([&] { return window->Session.TotalCylinders == 8; }));

  // The internal diagnosis.
  enum class Form { Milli, Integer, PulseCount, Odometer, InjectorHigh, InjectorLow, InjectionType };
  enum Group { Vid, Vid2 };
  struct Readout {
    QString name;
    Form form;
    Group group;
    // Milli, Integer and both injector forms use only this word. PulseCount also uses the next
    // word, and Odometer uses the next three.
    int word;  // the first of a value's words
  };
  std::vector<Readout> readouts = {
      {"GEVTEMP1", Form::Milli, Vid, 47},
      {"GEVTEMP2", Form::Milli, Vid, 50},
      {"GEVMAP1", Form::Milli, Vid, 46},
      {"GEVLAMBDA1", Form::Milli, Vid, 44},
      {"GEVLAMBDA2", Form::Milli, Vid, 42},
      {"GEVMAP2", Form::Milli, Vid, 41},
      {"GEVMANOMETRO", Form::Milli, Vid, 48},
      {"GETMPA", Form::Integer, Vid, 7},
      {"GETipoInyeccion", Form::InjectionType, Vid, kVidStatusWord},
      {"GE12VPOSINY", Form::Milli, Vid, 40},
      {"GE_I_12VPOSINY", Form::Milli, Vid, 45},
      {"GE12VELECTRO", Form::Milli, Vid, 43},
      {"GE_I_12VELECTRO", Form::Milli, Vid, 33},
      {"GEPulseCount", Form::PulseCount, Vid, 14},
      {"GEAverageConsumption", Form::Integer, Vid2, 60},
      {"GEConsumption", Form::Odometer, Vid2, 56},
      {"GERunningTimePetrol", Form::Integer, Vid2, 62},
      {"GERunningTimeGas", Form::Integer, Vid2, 63},
  };
  const char* const columns[3] = {"_OFF", "_ON", "_FREE"};
  // For example, injector 3 in column 2 reads word 61 = 0x1314 and takes the high byte, 19 × 0.2 =
  // 3.8. Injector 4 in the same column takes the low byte, 20 × 0.2 = 4.0.
  for (int injector = 1; injector <= 8; ++injector)
    for (int column = 0; column < 3; ++column)
      readouts.push_back({QStringLiteral("GEVIG%1%2").arg(injector).arg(columns[column]),
                          injector % 2 ? Form::InjectorHigh : Form::InjectorLow, Vid,
                          52 + 4 * column + (injector - 1) / 2});
  // Works out what each read-out should show from the same formulas that filled the words, so that
  // the table and the values cannot drift apart.
  const auto expected = [&](const Readout& readout) -> double {
    const int word = readout.group == Vid ? vidValue(readout.word) : vid2Value(readout.word);
    switch (readout.form) {
      case Form::Milli:
        return word * 0.001;
      case Form::Integer:
        return word;
      case Form::PulseCount:
        // Word 14 gives the low half and word 15 the high half, and the 32 bits are read signed.
        // Because word 15 is negative, the count is negative.
        return std::int32_t(std::uint32_t(std::uint16_t(word)) |
                            std::uint32_t(std::uint16_t(vidValue(readout.word + 1))) << 16);
      case Form::Odometer: {
        // The loop starts at the highest word (word + 3) and shifts each lower word in after it,
        // so the first word ends up least significant.
        std::uint64_t odometer = 0;
        for (int part = 3; part >= 0; --part)
          odometer = odometer << 16 | std::uint16_t(vid2Value(readout.word + part));
        return double(odometer) * 0.000001;
      }
      case Form::InjectorHigh:
        return (std::uint16_t(word) >> 8) * 0.2;
      case Form::InjectorLow:
        return (std::uint16_t(word) & 0xFF) * 0.2;
      case Form::InjectionType:
        // The injection type is checked by its text, not its number; 0 returned here is only a
        // filler.
        break;
    }
    return 0;
  };
  // The words are chosen so that no two read-outs could show the same value.
  for (std::size_t a = 0; a < readouts.size(); ++a)
    for (std::size_t b = a + 1; b < readouts.size(); ++b)
      ASSERT_TRUE(readouts[a].form == Form::InjectionType || expected(readouts[a]) != expected(readouts[b]))
          << readouts[a].name.toStdString() << " and " << readouts[b].name.toStdString();
  auto* diagnosis = Shown<TFDiagnosis>("FDiagnosis");
  ASSERT_TRUE(diagnosis);
  const auto all = diagnosis->Readouts();
  // Equal counts, together with the membership check below, mean that no read-out in the window
  // goes unchecked.
  ASSERT_EQ(readouts.size(), all.size());
  for (const Readout& readout : readouts) {
    SCOPED_TRACE(readout.name.toStdString());
    auto* box = diagnosis->findChild<TspSkinGEdit*>(readout.name);
    ASSERT_TRUE(box);
    EXPECT_TRUE(std::ranges::find(all, box) != all.end());
    if (readout.form == Form::InjectionType)
      EXPECT_TRUE(WaitUntil([&] { return box->Text() == "S.S."; })) << box->Text().toStdString();
    else if (readout.form == Form::Integer || readout.form == Form::PulseCount)
      EXPECT_TRUE(ShowsInteger(box, int(expected(readout)))) << box->Text().toStdString();
    else
      EXPECT_TRUE(Shows(box, expected(readout))) << box->Text().toStdString();
  }

  // The oscilloscope: each channel on both charts, its word by its scale on its own axis.
  struct Channel {
    // Row 0 has no word: it clears the chart, with an empty title and a 0-to-1 axis.
    int word;  // VID; -1 none
    const char* name;
    double scale;
    double yMinimum;
    double yMaximum;
  };
  const Channel channels[] = {
      {-1, "", 1, 0, 1},
      {32, "RPM", 1, 0, 8000},
      {34, "Lambda 1", 0.001, 0, 1},
      {42, "Lambda 2 [V]", 0.001, 0, 2.5},
      {35, "M.A.P. [mbar]", 1, 0, 3000},
      {0, "Presión de Gas [BAR]", 0.001, 0, 5},
      {1, "Temp. Gas [°C]", 1, 0, 120},
      {2, "Temp. Reductor [°C]", 1, 0, 120},
      {5, "Corrección [%]", 0.1, -150, 150},
      {16, "T.Iny. Nafta 1 [ms]", 0.001, 0, 10},
      {17, "T.Iny. Nafta 2 [ms]", 0.001, 0, 10},
      {18, "T.Iny. Nafta 3 [ms]", 0.001, 0, 10},
      {19, "T.Iny. Nafta 4 [ms]", 0.001, 0, 10},
      {24, "T.Iny. Nafta 5 [ms]", 0.001, 0, 10},
      {25, "T.Iny. Nafta 6 [ms]", 0.001, 0, 10},
      {26, "T.Iny. Nafta 7 [ms]", 0.001, 0, 15},
      {27, "T.Iny. Nafta 8 [ms]", 0.001, 0, 15},
      {20, "T.Iny. Gas 1 [ms]", 0.001, 0, 25},
      {21, "T.Iny. Gas 2 [ms]", 0.001, 0, 25},
      {22, "T.Iny. Gas 3 [ms]", 0.001, 0, 25},
      {23, "T.Iny. Gas 4 [ms]", 0.001, 0, 25},
      {28, "T.Iny. Gas 5 [ms]", 0.001, 0, 25},
      {29, "T.Iny. Gas 6 [ms]", 0.001, 0, 25},
      {30, "T.Iny. Gas 7 [ms]", 0.001, 0, 25},
      {31, "T.Iny. Gas 8 [ms]", 0.001, 0, 25},
      {41, "Map Sensor [V]", 0.001, 0, 20},
  };
  auto* scope = Shown<TFOsciloscopio>("FOsciloscopio");
  ASSERT_TRUE(scope);
  ASSERT_EQ(scope->CBGrafico1->count(), int(std::size(channels)));
  for (int row = 0; row < int(std::size(channels)); ++row) {
    const Channel& channel = channels[row];
    SCOPED_TRACE(std::string("channel row ") + std::to_string(row));
    // Both charts get the same row so that each channel is checked on each chart.
    Choose(scope->CBGrafico1, row);
    Choose(scope->CBGrafico2, row);
    for (auto [plot, box] :
         {std::pair{scope->Plot1, scope->GEPlot1}, std::pair{scope->Plot2, scope->GEPlot2}}) {
      EXPECT_EQ(plot->EjeYTitulo(), QString::fromUtf8(channel.name));
      // With no channel chosen, nothing is recorded and the value box stays empty, even after 200
      // ms of ticks.
      if (channel.word < 0) {
        PumpFor(200ms);
        EXPECT_EQ(plot->Trace().HeldSamples(), 0);
        EXPECT_TRUE(box->Text().isEmpty());
        continue;
      }
      EXPECT_DOUBLE_EQ(plot->EjeYOrigen(), channel.yMinimum);
      EXPECT_DOUBLE_EQ(plot->EjeYFin(), channel.yMaximum);
      // For example, row 1 reads word 32, which is 1000 + 37 × 32 = 2184, at scale 1.
      EXPECT_TRUE(Shows(box, vidValue(channel.word) * channel.scale)) << box->Text().toStdString();
    }
  }
  // Closed so that its ticks do not keep running while the calibration monitor is checked.
  scope->close();

  // The calibration monitor's six read-outs with their gauges and its grid.
  auto* monitor = Shown<TFDiagnosisAutoCalib>("FDiagnosisAutoCalib");
  ASSERT_TRUE(monitor);
  struct Assist {
    const char* box;
    const char* gauge;
    int word;
    // When false, the box shows the whole word. gaugeMilli then decides on its own whether the
    // gauge is scaled.
    bool milli;  // box and gauge × 0.001; else the box an integer and the gauge the word
    bool gaugeMilli;
  };
  // Row 1 shows the split: word 0 is −2000, so the box shows −2000 while the gauge sits at −2.0.
  const Assist assists[] = {
      {"GEAssistRPMStable", "LGAssistRPMStable", 0, false, true},
      {"GEAssistMAPStable", "LGAssistMAPStable", 1, true, true},
      {"GEAssistTINStable", "LGAssistTINStable", 2, true, true},
      {"GEAssistTIGStable", "LGAssistTIGStable", 20, true, true},
      {"GEAssistShortTerm", "LGAssistShortTerm", 13, false, false},
      {"GEAssistShortTermAcc", "LGAssistShortTermAcc", 35, false, false},
  };
  for (const Assist& assist : assists) {
    SCOPED_TRACE(assist.box);
    auto* box = monitor->findChild<TspSkinGEdit*>(assist.box);
    auto* gauge = monitor->findChild<LinearGauge*>(assist.gauge);
    ASSERT_TRUE(box && gauge);
    const int word = vid2Value(assist.word);
    if (assist.milli)
      EXPECT_TRUE(Shows(box, word * 0.001)) << box->Text().toStdString();
    else
      EXPECT_TRUE(ShowsInteger(box, word)) << box->Text().toStdString();
    EXPECT_DOUBLE_EQ(gauge->Position(), assist.gaugeMilli ? word * 0.001 : word);
  }
  // "f": the word × 0.001 in the general form; "i": the word; "" never written; flags by name.
  const char* const grid[13][5] = {
      {"11f", "10i", "12f", "19f", ""},    {"5f", "4i", "6f", "17f", ""},
      {"8f", "7i", "9f", "18f", ""},       {"23f", "25i", "21f", "36f", "41f"},
      {"30f", "32i", "28f", "42f", "38i"}, {"24f", "26i", "22f", "37f", "43f"},
      {"31f", "33i", "29f", "43i", "48f"}, {"14f", "15f", "16f", "39f", ""},
      {"X", "X", "TIN E", "TIG E", ""},    {"MAP R", "RPM R", "X", "X", ""},
      {"46f", "44f", "45f", "47f", "49f"}, {"50f", "", "54f", "", "52f"},
      {"51f", "", "55f", "", "53f"},
  };
  // For example, "10i" gives vid2Value(10) = −2530, shown as "-2530", and "11f" gives 2583, shown
  // as FloatToStr(2.583). An empty source stays empty.
  const auto cellText = [&](const QString& source) {
    if (source.isEmpty() || !source.front().isDigit()) return source;
    const int word = vid2Value(source.chopped(1).toInt());
    return source.back() == 'i' ? QString::number(word) : plat::FloatToStr(word * 0.001);
  };
  // Cell takes the column first and then the row. This waits for the first data cell (row 1)
  // before the whole grid is compared.
  EXPECT_TRUE(WaitUntil([&] { return monitor->SGAssist->Cell(0, 1) == cellText("11f"); }));
  // Row 0 must have no text in any column.
  for (int col = 0; col < 5; ++col) EXPECT_EQ(monitor->SGAssist->Cell(col, 0), QString()) << col;
  for (int row = 1; row <= 13; ++row)
    for (int col = 0; col < 5; ++col)
      EXPECT_EQ(monitor->SGAssist->Cell(col, row).toStdString(),
                cellText(QString::fromUtf8(grid[row - 1][col])).toStdString())
          << "row " << row << ", column " << col << " (" << grid[row - 1][col] << ")";
}

TEST_F(DiagnosisWindowsEndToEnd, TwoFourCylinderUnitsShareTheInjectorRows) {
  // Attaches unit 1 and then a second unit whose injector words hold the bytes 1 to 12.
  ecu.cnf[19] = 0x0001;  // a second unit is followed
  device.attachEcu(0, ecu);
  // Word 52 of the second unit (0x0102) feeds injectors 5 and 6 as 0.2 and 0.4, and word 53 feeds
  // injectors 7 and 8. In this way four cylinders on each unit fill rows 5 to 8 with the second
  // unit's injectors 1 to 4.
  sim::SimEcu second;
  second.vid[52] = 0x0102;
  second.vid[53] = 0x0304;
  second.vid[56] = 0x0506;
  second.vid[57] = 0x0708;
  second.vid[60] = 0x090A;
  second.vid[61] = 0x0B0C;
  device.attachEcu(1, second);
  // Start and OnLine are called separately here because two ECUs are attached before the program
  // starts.
  Start();
  ASSERT_TRUE(OnLine());
  // Four cylinders on each unit make eight in total.
  ASSERT_TRUE(WaitUntil([&] { return window->Session.TotalCylinders == 8; }));
  auto* diagnosis = Shown<TFDiagnosis>("FDiagnosis");
  ASSERT_TRUE(diagnosis);
  // Indexed [injector 5 to 8][column]. Columns 1 and 2 come from words 56/57 and 60/61, for
  // example 0x05 × 0.2 = 1.0 and 0x09 × 0.2 = 1.8.
  const double expected[4][3] = {{0.2, 1.0, 1.8}, {0.4, 1.2, 2.0}, {0.6, 1.4, 2.2}, {0.8, 1.6, 2.4}};
  for (int injector = 0; injector < 4; ++injector)
    for (int column = 0; column < 3; ++column)
      EXPECT_TRUE(Shows(diagnosis->InjectorReadouts[std::size_t(4 + injector)][std::size_t(column)],
                        expected[injector][column]))
          << "injector " << injector + 5 << " column " << column;
  Picture(diagnosis, "internal-diagnosis-two-units.png");
}

TEST_F(DiagnosisWindowsEndToEnd, PulseCountNeverTearsAndResetStartsItAgain) {
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  Ecu(0, [&](sim::SimEcu& e) {
    e.setEngineSpeed(0);
    e.engine.start(e.vid, e.vid2);
  });
  auto* diagnosis = Shown<TFDiagnosis>("FDiagnosis");
  ASSERT_TRUE(diagnosis);
  // The counter runs from 0xFF00 at 2,000 a second across 0xFFFF.
  constexpr std::int32_t kFrom = 0xFF00;
  Ecu(0, [&](sim::SimEcu& e) {
    e.engine.extraPulsesPerSecond = 2000;
    e.engine.setPulseCount(kFrom);
  });
  std::vector<std::int32_t> shown;
  ASSERT_TRUE(WaitUntil([&] {
    const std::int32_t count = diagnosis->GEPulseCount->Variable.GetEntero();
    // Records each new value once, so that a fall between two readings can be seen.
    if (shown.empty() || shown.back() != count) shown.push_back(count);
    // 0x10400 is 1280 past the start, about 0.64 s, which is well beyond the carry into the high
    // word.
    return count > 0x10400;
  }));
  for (std::size_t i = 1; i < shown.size(); ++i) {
    // Readings from before the counter was set to the start value are not compared.
    if (shown[i - 1] < kFrom) continue;  // values from before the counter was set
    // A count built from a low word and a high word read on different sides of the carry could
    // drop by about 0x10000; any drop fails here.
    EXPECT_GE(shown[i], shown[i - 1]) << "count " << i;
  }

  // The reset button must send a frame with first byte 0x0B and the rest zero, and the shown count
  // must then start again below 0x1000.
  diagnosis->spSkinButton1->click();
  ASSERT_TRUE(WaitUntil([&] {
    const auto frames = Frames(0);
    return std::ranges::find(frames, Bytes({0x0B, 0, 0, 0, 0, 0, 0, 0})) != frames.end();
  }));
  EXPECT_TRUE(WaitUntil([&] { return diagnosis->GEPulseCount->Variable.GetEntero() < 0x1000; }));
}

TEST_F(DiagnosisWindowsEndToEnd, OffLineBlanksOnceAndBootModeKeepsTheReadouts) {
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  auto* diagnosis = Shown<TFDiagnosis>("FDiagnosis");
  ASSERT_TRUE(diagnosis);
  // Confirms that the window is live before the ECU goes away.
  ASSERT_TRUE(ShowsInteger(diagnosis->GETMPA, ecu.vid[kVidCoreTemperature]));
  device.detachEcu(0);
  EXPECT_TRUE(WaitUntil([&] { return !diagnosis->ReadoutsLive; }));
  // Every read-out is blank at the moment the link is lost.
  for (TspSkinGEdit* readout : diagnosis->Readouts()) EXPECT_TRUE(readout->Text().isEmpty());
  // Blanked once: a text put there stays while the ECU is away.
  diagnosis->GETMPA->SetVariable(12345);
  PumpFor(200ms);
  EXPECT_EQ(diagnosis->GETMPA->Text(), "12345");
}

// The internal diagnosis and the oscilloscope looked at with an ECU on line, closed, and opened again
// once the ECU has gone: nothing of the gone ECU shows as live. The oscilloscope's traces, a
// recording with its own time axis, stay.
TEST_F(DiagnosisWindowsEndToEnd, ReadOutsOpenedWithNoEcuOnLineAreBlank) {
  ecu.vid[kVidInjectorSupplyVoltage] = 13800;
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  auto* diagnosis = Shown<TFDiagnosis>("FDiagnosis");
  ASSERT_TRUE(diagnosis);
  ASSERT_TRUE(Shows(diagnosis->GE12VPOSINY, 13.8));
  auto* scope = Shown<TFOsciloscopio>("FOsciloscopio");
  ASSERT_TRUE(scope);
  Choose(scope->CBGrafico1, kRpmRow);
  ASSERT_TRUE(WaitUntil(
      [&] { return scope->Plot1->Trace().HeldSamples() > 0 && !scope->GEPlot1->Text().isEmpty(); }));
  diagnosis->close();
  scope->close();
  device.detachEcu(0);
  // Waits until the link state falls below 2, the off-line threshold this file also uses in the
  // angles test.
  ASSERT_TRUE(WaitUntil([&] { return window->Comm->GetLinkState(0) < 2; }));

  diagnosis = Shown<TFDiagnosis>("FDiagnosis");
  scope = Shown<TFOsciloscopio>("FOsciloscopio");
  ASSERT_TRUE(diagnosis && scope);
  // Pumps long enough for several refreshes, so that any stale value would have come back.
  PumpFor(300ms);
  int shown = 0;
  for (TspSkinGEdit* readout : diagnosis->Readouts()) {
    EXPECT_EQ(readout->Text().toStdString(), "") << readout->objectName().toStdString();
    shown += !readout->Text().isEmpty();
  }
  EXPECT_EQ(shown, 0) << "read-outs of the internal diagnosis that still show a value";
  EXPECT_EQ(scope->GEPlot1->Text().toStdString(), "");
  EXPECT_EQ(scope->GEPlot2->Text().toStdString(), "");
  // The recorded trace from while the ECU was on line is kept.
  EXPECT_GT(scope->Plot1->Trace().HeldSamples(), 0);
}

// The seven sensor read-outs are voltages: their group's title or their own caption says so, in
// each language.
TEST_F(DiagnosisWindowsEndToEnd, SensorVoltagesSayTheyAreVoltages) {
  // The program folder is set before the catalogues are loaded, and translations are reset at the
  // end, so the language chosen here does not reach later tests.
  AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
  UseCataloguesInEnglish();
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  auto* diagnosis = Shown<TFDiagnosis>("FDiagnosis");
  ASSERT_TRUE(diagnosis);
  // A read-out counts as a voltage if its group box's title contains "[V]"; otherwise the label in
  // column 0 of its grid row must contain it.
  const auto saysVolts = [](TspSkinGEdit* readout) {
    auto* group = qobject_cast<QGroupBox*>(readout->parentWidget());
    if (!group) return false;
    if (group->title().contains(QStringLiteral("[V]"))) return true;
    auto* grid = qobject_cast<QGridLayout*>(group->layout());
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(readout), &row, &column, &rows, &columns);
    auto* caption = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
    return caption && caption->text().contains(QStringLiteral("[V]"));
  };
  for (const char* language : {"en", "es"}) {
    ASSERT_TRUE(ChooseLanguage(language));
    for (TspSkinGEdit* readout :
         {diagnosis->GEVTEMP1, diagnosis->GEVTEMP2, diagnosis->GEVMAP1, diagnosis->GEVLAMBDA1,
          diagnosis->GEVLAMBDA2, diagnosis->GEVMAP2, diagnosis->GEVMANOMETRO})
      EXPECT_TRUE(saysVolts(readout)) << language << " " << readout->objectName().toStdString();
    Picture(diagnosis,
            language == std::string("en") ? "internal-diagnosis.png" : "internal-diagnosis-spanish.png");
  }
  plat::ResetTranslations();
}

// The installer looks at the dashboard, then clicks "Reset" on the internal diagnosis once: the
// click that brings the window forward is the command.
TEST_F(DiagnosisWindowsEndToEnd, TheClickThatBringsTheDiagnosisForwardResets) {
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  auto* diagnosis = Shown<TFDiagnosis>("FDiagnosis");
  ASSERT_TRUE(diagnosis);
  ASSERT_TRUE(ShowsInteger(diagnosis->GETMPA, ecu.vid[kVidCoreTemperature]));
  window->show();  // the dashboard, looked at in between
  ASSERT_TRUE(ClickOn(window.get()));
  // A single click that both brings the diagnosis window forward and presses Reset must send the
  // reset frame, within up to 10 s.
  ASSERT_TRUE(ClickBringingForward(diagnosis->spSkinButton1));
  EXPECT_TRUE(WaitUntil(
      [&] {
        const auto frames = Frames(0);
        return std::ranges::find(frames, Bytes({0x0B, 0, 0, 0, 0, 0, 0, 0})) != frames.end();
      },
      10s));
}

TEST_F(DiagnosisWindowsEndToEnd, AnglesFollowTheMirrorWhateverTheLinkState) {
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  // The pulses are indexed as Pulses[cylinder][pulse], where 0 to 2 are P0 to P2 and 3 is gas, as
  // the object names checked below show.
  SetVid2(64, 0x8032);  // P0 of cylinder 1
  SetVid2(83, 0xFFFF);  // P2 of cylinder 4
  SetVid2(72, 0x0001);  // P1 of cylinder 1
  SetVid2(71, 0x4010);  // gas of cylinder 4
  auto* angles = Shown<TFAngulos>("FAngulos");
  ASSERT_TRUE(angles);
  const auto& p0 = angles->Pulses[0][0];
  EXPECT_TRUE(ShowsInteger(p0.angle, 360));
  EXPECT_TRUE(Shows(p0.time, 5.0));
  EXPECT_EQ(p0.angleBar->Position(), 360);
  EXPECT_EQ(p0.timeBar->Position(), 5.0);
  const auto& top = angles->Pulses[3][2];
  EXPECT_TRUE(ShowsInteger(top.angle, 717));
  EXPECT_TRUE(Shows(top.time, 25.5));
  EXPECT_EQ(top.timeBar->DrawnPosition(), 25);
  EXPECT_TRUE(ShowsInteger(angles->Pulses[0][1].angle, 0));
  EXPECT_TRUE(Shows(angles->Pulses[0][1].time, 0.1));
  const auto& gas4 = angles->Pulses[3][3];
  EXPECT_TRUE(ShowsInteger(gas4.angle, 180));
  EXPECT_TRUE(Shows(gas4.time, 1.6));
  EXPECT_EQ(gas4.angle->objectName(), "GE_VID2_IG4_A");
  // Cylinder 3, pulse P2: the angle bar must be the widget with this name, so the grid and the
  // names match.
  EXPECT_EQ(angles->findChild<QWidget*>("SG_VID2_IN3_P2_A"), angles->Pulses[2][2].angleBar);
  Picture(angles, "injection-angles.png");

  // Off line the window keeps showing what the link's mirror holds.
  device.detachEcu(0);
  ASSERT_TRUE(WaitUntil([&] { return window->Comm->GetLinkState(0) < 2; }));
  // The word the link's mirror still holds after the ECU has gone.
  const std::int16_t held = window->Comm->GetVid2Word(71);
  // The read-out is overwritten first, so that the following checks pass only if the window writes
  // the mirror's value again.
  gas4.angle->SetVariable(-1);
  EXPECT_TRUE(ShowsInteger(gas4.angle, angles::AngleOf(held)));
  EXPECT_TRUE(Shows(gas4.time, angles::TimeOf(held)));
  // Esc does nothing on this window.
  Press(angles, Qt::Key_Escape);
  EXPECT_TRUE(angles->isVisible());
}

TEST_F(DiagnosisWindowsEndToEnd, TroubleCodesListOpenAndClear) {
  AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
  UseCataloguesInEnglish();
  // The top two bits of each code choose the letter (00 P, 01 C, 10 B, 11 U), as in standard
  // OBD-II codes: 0xC123 becomes U0123 and 0x7FFF becomes C3FFF.
  SetTroubleCodes({0x0301, 0xC123, 0x8000, 0x7FFF});
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  ASSERT_TRUE(MainWindowHasFirstCode(0x0301));
  auto* codes = qobject_cast<TFOBD2DTCS*>(window->Window("FOBD2DTCS"));
  ASSERT_TRUE(codes);
  std::vector<QString> opened;
  // The address opener is replaced so that the addresses are collected instead of being opened.
  codes->OpenUrl = [&](const QUrl& address) { opened.push_back(address.toString()); };

  // A click on the check-engine icon opens the list.
  ImageControl* check = window->Picture(PanelImage::imCHECK);
  ASSERT_TRUE(check);
  // The check-engine icon is shown only once trouble codes are present.
  ASSERT_TRUE(WaitUntil([&] { return !check->isHidden(); }));
  emit check->clicked();
  ASSERT_TRUE(WaitUntil([&] { return codes->isVisible(); }));
  EXPECT_TRUE(WaitUntil([&] { return codes->MDTCs->toPlainText() == "P0301\nU0123\nB0000\nC3FFF"; }));
  Picture(codes, "trouble-codes.png");
  // Opens one lookup address for each listed code, in list order.
  codes->MDTCsClick();
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened[1], dtc::LookupBase() + "U0123");

  // "Clear DTCs": three clear requests reach the interface and the window closes.
  const int clearsBefore = device.count(usb::kRequestClearDtcs);
  // The window closes straight away; the three requests reach the device afterwards, so they are
  // counted with a wait.
  codes->SBClearDTCs->click();
  EXPECT_FALSE(codes->isVisible());
  ASSERT_TRUE(WaitUntil([&] { return device.count(usb::kRequestClearDtcs) == clearsBefore + 3; }));
  // The simulator reports a clear request with any other frame than 14 00 00 00 00 00 00 00.
  EXPECT_TRUE(device.violations().empty());
  // After the clear, the main window's record must also show no first code.
  ASSERT_TRUE(MainWindowHasFirstCode(0));
  window->ShowWindow("FOBD2DTCS");
  EXPECT_TRUE(WaitUntil([&] { return codes->MDTCs->toPlainText() == "(Non DTCs Detected)"; }));

  // In Spanish the none message is translated, and a click still opens nothing.
  opened.clear();
  codes->close();
  ASSERT_TRUE(ChooseLanguage("es"));
  window->ShowWindow("FOBD2DTCS");
  // Only the English text is known here, so the Spanish message is checked only for being
  // different.
  EXPECT_TRUE(WaitUntil([&] { return codes->MDTCs->toPlainText() != "(Non DTCs Detected)"; }));
  codes->MDTCsClick();
  // The "no codes" message is not a code, so clicking it must open nothing.
  EXPECT_TRUE(opened.empty());
  plat::ResetTranslations();
}

TEST_F(DiagnosisWindowsEndToEnd, OscilloscopeSamplesEachOnLineTick) {
  AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
  UseCataloguesInEnglish();
  // 0xFC18 is −1000, which at scale 0.1 is −100.0 %.
  ecu.vid[kVidCorrection] = std::int16_t(0xFC18);
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  // The engine speed ramps from 800 by 4,000 every 4 s.
  Ecu(0, [&](sim::SimEcu& e) {
    // The ramp starts at 800 and rises 4000 every 4 s, so every sample lies in [800, 4800).
    e.engine.setVidWave(kVidEngineSpeed, {sim::Waveform::Shape::Ramp, 800, 4000, plat::Ms{4000}});
    e.engine.setVidWave(kVidLambda1, {sim::Waveform::Shape::Sine, 500, 400, plat::Ms{1500}});
  });
  auto* scope = Shown<TFOsciloscopio>("FOsciloscopio");
  ASSERT_TRUE(scope);
  Choose(scope->CBGrafico1, kRpmRow);
  Choose(scope->CBGrafico2, kCorrectionRow);
  // No tick has run yet, so the time is 0 and nothing has been recorded.
  EXPECT_EQ(scope->PlotTime[0], 0);
  EXPECT_EQ(scope->Plot1->Trace().HeldSamples(), 0);
  EXPECT_EQ(scope->Plot2->EjeYOrigen(), -150);
  EXPECT_EQ(scope->Plot2->EjeYFin(), 150);
  EXPECT_EQ(scope->Plot2->EjeYTitulo(), QString::fromUtf8("Corrección [%]"));

  ASSERT_TRUE(WaitUntil([&] { return scope->Plot1->Trace().HeldSamples() >= 40; }));
  const StripSeries& rpm = scope->Plot1->Trace();
  const StripSeries& correction = scope->Plot2->Trace();
  EXPECT_EQ(rpm.HeldSamples(), correction.HeldSamples());
  for (int k = 0; k < rpm.HeldSamples(); ++k) {
    // One sample per 0.05 s tick, with the first at 0.05 s rather than at 0.
    EXPECT_NEAR(rpm.HeldSample(k).x, 0.05 * (k + 1), 1e-9);
    EXPECT_GE(rpm.HeldSample(k).y, 800);
    EXPECT_LT(rpm.HeldSample(k).y, 4800);
    EXPECT_DOUBLE_EQ(correction.HeldSample(k).y, -100.0);
  }
  EXPECT_DOUBLE_EQ(scope->GEPlot2->Variable.GetReal(), -100.0);
  Picture(scope, "oscilloscope-moving.png");

  // A signed word.
  Ecu(0, [&](sim::SimEcu& e) {
    e.engine.clearWaves();
    // 0x9C40 is 40000, which as a signed word is −25536.
    e.setEngineSpeed(std::int16_t(0x9C40));
  });
  EXPECT_TRUE(Shows(scope->GEPlot1, -25536));

  // Pause keeps the traces and the values; Continue goes on without a gap.
  scope->SBPausa->click();
  const int held = rpm.HeldSamples();
  // The time of the last sample before the pause, used to check that playback resumes without a
  // gap.
  const double last = rpm.HeldSample(held - 1).x;
  PumpFor(300ms);
  EXPECT_EQ(rpm.HeldSamples(), held);
  EXPECT_DOUBLE_EQ(scope->GEPlot1->Variable.GetReal(), -25536);
  scope->SBPlay->click();
  ASSERT_TRUE(WaitUntil([&] { return rpm.HeldSamples() > held; }));
  // The first sample after Continue is one tick after the last sample before the pause, so the
  // paused time is not counted.
  EXPECT_NEAR(rpm.HeldSample(held).x, last + 0.05, 1e-9);

  // Off line the value boxes empty once, the traces stay and no time passes.
  device.detachEcu(0);
  EXPECT_TRUE(Empty(scope->GEPlot1));
  EXPECT_TRUE(Empty(scope->GEPlot2));
  const int offLineHeld = rpm.HeldSamples();
  // Once off line, the chart time must stay where it was.
  const double offLineTime = scope->PlotTime[0];
  PumpFor(300ms);
  EXPECT_EQ(rpm.HeldSamples(), offLineHeld);
  EXPECT_EQ(scope->PlotTime[0], offLineTime);

  // F9 in the oscilloscope goes on to the main window, which shows the internal diagnosis.
  Press(scope, Qt::Key_F9);
  EXPECT_TRUE(WaitUntil([&] { return window->Window("FDiagnosis")->isVisible(); }));

  // Changing the language translates the open window's title, axis and channel list.
  ASSERT_TRUE(ChooseLanguage("es"));
  EXPECT_EQ(scope->windowTitle(), "Osciloscopio");
  EXPECT_EQ(scope->Plot1->EjeXTitulo(), "Tiempo [s]");
  EXPECT_EQ(scope->CBGrafico1->itemText(kCorrectionRow), QString::fromUtf8("Corrección [%]"));
  Picture(scope, "oscilloscope-spanish.png");
  plat::ResetTranslations();
}

TEST_F(DiagnosisWindowsEndToEnd, MenusAndKeysShowTheWindows) {
  ASSERT_NO_FATAL_FAILURE(StartOnLine());
  struct Case {
    std::function<void()> open;
    const char* window;
  };
  const Case cases[] = {
      {[&] { window->Entry("MOscilloscope1")->trigger(); }, "FOsciloscopio"},
      {[&] { window->Entry("MDiagnosis1")->trigger(); }, "FDiagnosis"},
      {[&] { Press(window.get(), Qt::Key_F3); }, "FOsciloscopio"},
      {[&] { Press(window.get(), Qt::Key_F9); }, "FDiagnosis"},
      {[&] { Press(window.get(), Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier); }, "FAngulos"},
  };
  for (const Case& c : cases) {
    QWidget* shown = window->Window(c.window);
    ASSERT_TRUE(shown);
    // Each window is hidden first so that showing it is a visible change, and the main window is
    // activated so that the keys reach it.
    shown->hide();
    window->activateWindow();
    c.open();
    EXPECT_TRUE(WaitUntil([&] { return shown->isVisible(); })) << c.window;
  }
}
