/*
 * Builds the OBD-II page as eight check boxes, each bound by AddOption to one bit of the CNF2 OBD
 * options word. Each box is enabled only while Available finds its firmware group on the current
 * platform. The ISO and CAN boxes run KeepOnePinPair against each other after a store, and the
 * delay box runs ApplyDelayConnection. LoadControls then unticks unavailable group A and B boxes
 * and repeats the delay lock.
 */
#include "editors/TFOBD2Settings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "link/LiveWords.h"
#include "platform/qt/Translation.h"
#include "session/ConfigItems.h"
#include "session/MainWindowAccess.h"
#include "session/PlatformPredicates.h"

// Set by the constructor; the destructor clears it only while it still points at that page, so
// destroying an older page leaves a newer page's pointer in place.
TFOBD2Settings* FOBD2Settings = nullptr;

namespace {

constexpr PageSettings kObdPage{.restoresCnf2 = true, .keys = KeyPolicy::EscapeCancels};

// Firmware versions from which each group of options exists; 0x277 had all of them.
constexpr int kFirmwareGroupA = 0x231;
constexpr int kFirmwareGroupB = 0x296;
constexpr int kFirmwareGroupC = 0x374;
// This lies between group A's and group B's thresholds, so Available admits it to groups B and C
// only through the equality test.
constexpr int kFirmwareWithEveryOption = 0x277;

WordRef ObdBit(std::uint16_t bit) {
  return Cnf2Bits(kCnf2ObdOptions, bit);
}

}  // namespace

TFOBD2Settings::TFOBD2Settings(QWidget* parent)
    : ConfigPage("FOBD2Settings", N_("OBD2 Settings"), kObdPage, parent) {
  FOBD2Settings = this;
  auto* layout = new QVBoxLayout(this);
  QFormLayout* form = AddForm(layout);
  SBClearDtcsAutomatically =
      AddOption(form, "SBClearDtcsAutomatically", N_("Borrar Códigos Automáticamente cuando aparezcan"),
                kCnf2ObdClearDtcsAutomatically, Group::A);
  // The lambda reads SBDisableCAN when it runs, not when it is made, so it may name a box that is
  // assigned in the next statement.
  SBDisableISO =
      AddOption(form, "SBDisableISO", N_("Do not use PINs 7/15"), kCnf2ObdDisableIso, Group::B,
                [this](ConfigEdit& edit, bool) { KeepOnePinPair(edit, SBDisableCAN, kCnf2ObdDisableCan); });
  SBDisableCAN =
      AddOption(form, "SBDisableCAN", N_("Do not use PINs 6/14 ( CAN )"), kCnf2ObdDisableCan, Group::B,
                [this](ConfigEdit& edit, bool) { KeepOnePinPair(edit, SBDisableISO, kCnf2ObdDisableIso); });
  SBUseShortTermFuelCorrection =
      AddOption(form, "SBUseShortTermFuelCorrection", N_("Enable Short Term Fuel Correction"),
                kCnf2ObdUseShortTermFuelCorrection, Group::A);
  SBUseLongTermFuelCorrection = AddOption(form, "SBUseLongTermFuelCorrection",
                                          N_("Habilitar Corrección con el corrector de Largo Plazo"),
                                          kCnf2ObdUseLongTermFuelCorrection, Group::A);
  SBClearDTCsOnIgnition =
      AddOption(form, "SBClearDTCsOnIgnition", N_("Borrar códigos cuando se pone en contacto"),
                kCnf2ObdClearDtcsOnIgnition, Group::C);
  SBClearDTCsOnMotorOff =
      AddOption(form, "SBClearDTCsOnMotorOff",
                N_("Borrar códigos cuando se detiene el motor (si DOLVEX sigue alimentado)"),
                kCnf2ObdClearDtcsOnMotorOff, Group::C);
  SBDelayConnection = AddOption(
      form, "SBDelayConnection", N_("Demorar la conexión 30 segundos o hasta que se encienda el motor"),
      kCnf2ObdDelayConnection, Group::C,
      [this](ConfigEdit& edit, bool checked) { ApplyDelayConnection(edit, checked); });
  AddOkCancel(layout);
  FormCreate();
}

TFOBD2Settings::~TFOBD2Settings() {
  if (FOBD2Settings == this) FOBD2Settings = nullptr;
}

QCheckBox* TFOBD2Settings::AddOption(QFormLayout* form, const char* name, const char* caption,
                                     std::uint16_t bit, Group group,
                                     std::function<void(ConfigEdit&, bool)> interlock) {
  QCheckBox* box = AddCheck(form, name, caption);
  // Because enabledWhen is a lambda, availability is asked again each time rather than fixed at
  // construction. An empty interlock leaves afterStore empty.
  Bind({.control = box,
        .word = ObdBit(bit),
        .enabledWhen = [this, group] { return Available(group); },
        .afterStore = std::move(interlock)});
  return box;
}

// The firmware version the ECU reports now, as the link last read it.
bool TFOBD2Settings::Available(Group group) const {
  if (!IsObdPlatform(Session().PlatformNumber())) return false;
  // The cast reads the word as unsigned 16 bits, so a negative value counts as 0x8000 or more. For
  // example, 0x277 passes all three groups and 0x280 passes only group A.
  const int firmware = static_cast<std::uint16_t>(WindowLink().GetVidWord(kVidFirmwareVersion));
  switch (group) {
    case Group::A:
      return firmware >= kFirmwareGroupA;
    case Group::B:
      return firmware >= kFirmwareGroupB || firmware == kFirmwareWithEveryOption;
    case Group::C:
      return firmware >= kFirmwareGroupC || firmware == kFirmwareWithEveryOption;
  }
  return false;
}

void TFOBD2Settings::LoadControls() {
  // Options the ECU does not have show as switched off; those of group C show their bits.
  for (QCheckBox* box : {SBClearDtcsAutomatically, SBUseShortTermFuelCorrection, SBUseLongTermFuelCorrection,
                         SBDisableISO, SBDisableCAN})
    if (!box->isEnabled()) box->setChecked(false);
  // Repeats on load the lock that ApplyDelayConnection sets on ticking, but only disables the
  // ignition box and leaves its tick as loaded.
  if (SBDelayConnection->isEnabled() && SBDelayConnection->isChecked())
    SBClearDTCsOnIgnition->setEnabled(false);
}

void TFOBD2Settings::KeepOnePinPair(ConfigEdit& edit, QCheckBox* other, std::uint16_t otherBit) {
  const int word = static_cast<std::uint16_t>(Session().WorkingCnf2()[kCnf2ObdOptions]);
  // Acts only when both disable bits are set. With bits 1 and 2 set (0x0006) after ticking ISO,
  // the CAN box is unticked and bit 2 cleared, leaving 0x0002.
  if ((word & kCnf2ObdDisableIso) == 0 || (word & kCnf2ObdDisableCan) == 0) return;
  other->setChecked(false);
  edit.Set(ObdBit(otherBit), 0);
}

void TFOBD2Settings::ApplyDelayConnection(ConfigEdit& edit, bool delayed) {
  // Unticking only re-enables the ignition box; its bit keeps whatever value it has.
  if (!delayed) {
    SBClearDTCsOnIgnition->setEnabled(true);
    return;
  }
  edit.Set(ObdBit(kCnf2ObdClearDtcsOnIgnition), 0);
  SBClearDTCsOnIgnition->setEnabled(false);
  SBClearDTCsOnIgnition->setChecked(false);
}
