/*
 * Builds the cold settings page: six sliders, each bound to the low or high byte of one of three
 * CNF words, with a read-only read-out beside each and one Reset button per panel. AddByteSlider
 * creates a read-out and its slider and binds them with Bind. The binding's show callback reads
 * the stored byte back from the session, so the read-out follows the word and not the slider
 * position. The Reset buttons zero whole words through a ConfigEdit and then reload the controls.
 * LoadControls disables the deceleration slider and its read-out on the listed platform and
 * firmware pairs.
 */
#include "editors/TFAjustesEnFrio.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "components/spSkinGEdit.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"

// Set by the constructor; the destructor clears it only while it still points at that instance.
TFAjustesEnFrio* FAjustesEnFrio = nullptr;

namespace {

// Passed to ConfigPage as is; any field not named here keeps its default.
constexpr PageSettings kColdPage{.timerMs = 50, .keys = KeyPolicy::PassOn, .rereadOnlyAfterDrop = true};

// Masks that pick the low or high byte of a 16-bit CNF word; each slider is bound to one of them
// through CnfBits.
constexpr std::uint16_t kLowByte = 0x00FF;
constexpr std::uint16_t kHighByte = 0xFF00;
// Correction sliders run in tenths, from -120 to 120; the read-out multiplies by 0.1.
constexpr int kCorrectionLimit = 120;  // ± 12.0 %
// Temperature sliders run in whole °C from -30 to 90, which fits in a signed byte's -128..127.
constexpr int kLowestTemperature = -30;
constexpr int kHighestTemperature = 90;
constexpr int kReadoutFontSize = 12;
constexpr int kSliderWidth = 240;

// The deceleration correction is not used by these firmware versions of this platform.
constexpr std::int32_t kPlatformWithoutDeceleration = 0x35;
// Deceleration is disabled only when the platform number equals kPlatformWithoutDeceleration and
// the firmware version is one of these.
constexpr std::uint32_t kFirmwareWithoutDeceleration[] = {0x436, 0x437};

// Puts a widget at the right edge of its own form row; the Reset buttons use it.
void AddRightAligned(QFormLayout* form, QWidget* widget) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(widget);
  form->addRow(row);
}

// Passes the part that the WordRef selects through SignedPart. The read-outs show this value, not
// the slider's position.
int SignedByte(EcuSession& session, const WordRef& byte) {
  return SignedPart(ReadPart(session, byte), byte);
}

}  // namespace

// Registers the global pointer first, then builds both panels in order and wires the Reset
// buttons. FormCreate comes last, after every control and binding exists.
TFAjustesEnFrio::TFAjustesEnFrio(QWidget* parent)
    : ConfigPage("FAjustesEnFrio", N_("Cold Settings"), kColdPage, parent) {
  FAjustesEnFrio = this;
  auto* layout = new QVBoxLayout(this);

  QFormLayout* staticPanel = AddGroup(layout, "PanelStaticCorrection", N_("Static Correction"));
  // Both static sliders edit the same word: the correction sits in the low byte and its
  // temperature limit in the high byte.
  SS_CNF_TEMPRED_CORRECTION_LO = AddByteSlider(
      staticPanel, "SS_CNF_TEMPRED_CORRECTION_LO", N_("Static correction [%]"), -kCorrectionLimit,
      kCorrectionLimit, GE_CNF_TEMPRED_CORRECTION_LO, "GE_CNF_TEMPRED_CORRECTION_LO",
      CnfBits(kCnfTempredCorrection, kLowByte), Readout::Correction);
  SS_CNF_TEMPRED_CORRECTION_HI = AddByteSlider(
      staticPanel, "SS_CNF_TEMPRED_CORRECTION_HI", N_("Temperature Limit [°C]"), kLowestTemperature,
      kHighestTemperature, GE_CNF_TEMPRED_CORRECTION_HI, "GE_CNF_TEMPRED_CORRECTION_HI",
      CnfBits(kCnfTempredCorrection, kHighByte), Readout::Temperature);
  ResetStatic = AddButton("ResetStatic", N_("Reset"));
  AddRightAligned(staticPanel, ResetStatic);

  QFormLayout* dynamicPanel = AddGroup(layout, "PanelDynamicCorrection", N_("Dynamic Correction"));
  // The limits word is split the same way: the lower limit in the low byte and the higher limit in
  // the high byte, both in °C.
  SS_CNF_TEMPRED_CORRECTION_LIMITS_LO =
      AddByteSlider(dynamicPanel, "SS_CNF_TEMPRED_CORRECTION_LIMITS_LO", N_("Lower Temperature Limit [°C]"),
                    kLowestTemperature, kHighestTemperature, GE_CNF_TEMPRED_CORRECTION_LIMITS_LO,
                    "GE_CNF_TEMPRED_CORRECTION_LIMITS_LO", CnfBits(kCnfTempredCorrectionLimits, kLowByte),
                    Readout::Temperature);
  SS_CNF_TEMPRED_CORRECTION_LIMITS_HI =
      AddByteSlider(dynamicPanel, "SS_CNF_TEMPRED_CORRECTION_LIMITS_HI", N_("Higher Temperature Limit [°C]"),
                    kLowestTemperature, kHighestTemperature, GE_CNF_TEMPRED_CORRECTION_LIMITS_HI,
                    "GE_CNF_TEMPRED_CORRECTION_LIMITS_HI", CnfBits(kCnfTempredCorrectionLimits, kHighByte),
                    Readout::Temperature);
  // The AC_DES word holds deceleration in its low byte and acceleration in its high byte;
  // LoadControls disables only the low-byte controls.
  SS_CNF_TEMPRED_CORRECTION_AC_DES_LO =
      AddByteSlider(dynamicPanel, "SS_CNF_TEMPRED_CORRECTION_AC_DES_LO", N_("Deceleration correction [%]"),
                    -kCorrectionLimit, kCorrectionLimit, GE_CNF_TEMPRED_CORRECTION_AC_DES_LO,
                    "GE_CNF_TEMPRED_CORRECTION_AC_DES_LO", CnfBits(kCnfTempredCorrectionAcDes, kLowByte),
                    Readout::Correction);
  SS_CNF_TEMPRED_CORRECTION_AC_DES_HI =
      AddByteSlider(dynamicPanel, "SS_CNF_TEMPRED_CORRECTION_AC_DES_HI", N_("Acceleration correction [%]"),
                    -kCorrectionLimit, kCorrectionLimit, GE_CNF_TEMPRED_CORRECTION_AC_DES_HI,
                    "GE_CNF_TEMPRED_CORRECTION_AC_DES_HI", CnfBits(kCnfTempredCorrectionAcDes, kHighByte),
                    Readout::Correction);
  spSkinButton5 = AddButton("spSkinButton5", N_("Reset"));
  AddRightAligned(dynamicPanel, spSkinButton5);

  AddOkCancel(layout);
  connect(ResetStatic, &QPushButton::clicked, this, &TFAjustesEnFrio::ResetStaticClick);
  connect(spSkinButton5, &QPushButton::clicked, this, &TFAjustesEnFrio::spSkinButton5Click);
  FormCreate();
}

// The global is cleared only if it still names this page, so a newer instance's registration
// survives when an older one is destroyed.
TFAjustesEnFrio::~TFAjustesEnFrio() {
  if (FAjustesEnFrio == this) FAjustesEnFrio = nullptr;
}

// Builds the read-out, then the slider that carries it, then binds the slider to the byte. readOut
// is a reference, so the caller's member is set before the callback copies the pointer.
QSlider* TFAjustesEnFrio::AddByteSlider(QFormLayout* form, const char* name, const char* caption, int minimum,
                                        int maximum, TspSkinGEdit*& readOut, const char* readOutName,
                                        const WordRef& byte, Readout kind) {
  readOut = new TspSkinGEdit(this);
  readOut->setObjectName(readOutName);
  readOut->SetReadOnly(true);
  readOut->setFocusPolicy(Qt::NoFocus);
  readOut->setAlignment(Qt::AlignRight);
  readOut->setFixedWidth(70);
  QFont font = readOut->font();
  font.setPointSize(kReadoutFontSize);
  readOut->setFont(font);
  // Only correction read-outs get fixed formatting; temperature read-outs keep the edit's default
  // format.
  if (kind == Readout::Correction) {
    readOut->SetFormato(plat::ffFixed);
    readOut->SetPrecision(4);
    readOut->SetDigitos(2);
  }
  QSlider* slider = AddSlider(form, name, caption, minimum, maximum, 1, readOut);
  slider->setMinimumWidth(kSliderWidth);  // the same length in both panels, room for a fine move
  TspSkinGEdit* shown = readOut;
  // The read-out shows the word's byte, also where the slider could not reach it.
  Bind({.control = slider, .word = byte, .signedPart = true, .show = [this, shown, byte, kind](int) {
          // The slider value passed in is ignored and the stored byte is read again. For example,
          // a stored -135 shows as -13.5 even though the slider stops at -120.
          const int value = SignedByte(Session(), byte);
          if (kind == Readout::Correction)
            shown->SetVariable(value * 0.1);
          else
            shown->SetVariable(value);
        }});
  return slider;
}

// Zeroes the whole static word, so the correction and its temperature limit both become 0; the
// controls are then reloaded from the session.
void TFAjustesEnFrio::ResetStaticClick() {
  ConfigEdit edit(*this);
  edit.Set(CnfWord(kCnfTempredCorrection), 0);
  ReloadControls();
}

// Zeroes both dynamic words in one ConfigEdit, which clears the two limits and both corrections
// together.
void TFAjustesEnFrio::spSkinButton5Click() {
  ConfigEdit edit(*this);
  edit.Set(CnfWord(kCnfTempredCorrectionLimits), 0);
  edit.Set(CnfWord(kCnfTempredCorrectionAcDes), 0);
  ReloadControls();
}

// Returns false only for the listed firmware versions on that one platform. Every other platform
// keeps deceleration, and so does other firmware on that platform.
bool TFAjustesEnFrio::DecelerationAvailable() const {
  if (Session().PlatformNumber() != kPlatformWithoutDeceleration) return true;
  for (const std::uint32_t firmware : kFirmwareWithoutDeceleration)
    if (Session().FirmwareVersion() == firmware) return false;
  return true;
}

// Touches only the enabled state of the deceleration slider and its read-out; the check runs each
// time the controls load.
void TFAjustesEnFrio::LoadControls() {
  const bool deceleration = DecelerationAvailable();
  SS_CNF_TEMPRED_CORRECTION_AC_DES_LO->setEnabled(deceleration);
  GE_CNF_TEMPRED_CORRECTION_AC_DES_LO->setEnabled(deceleration);
}
