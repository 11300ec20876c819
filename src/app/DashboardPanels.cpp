// The cylinder injector panel and the correction and added-time panels.
#include "app/Dashboard.h"
#include "app/DashboardControls.h"
#include "components/ThermometerBar.h"
#include "link/LiveWords.h"
#include "session/ConfigItems.h"
#include "session/ConfigSend.h"
#include "session/EcuSession.h"

using namespace dash;

void Dashboard::RefreshInjectorPanel() {
  const int cylinders1 = CylinderCount(session_.Unit1.StatusWord);
  const int cylinders2 = CylinderCount(session_.Unit2.StatusWord);
  // Unit 2's words are only read while it has cylinders, that is while it is followed.
  const InjectorStates states = MergeInjectorBits(
      std::uint16_t(Vid(kVidGasInjectorCuts)), std::uint16_t(Vid(kVidPetrolInjectorCuts)),
      cylinders2 ? std::uint16_t(SecondVid(kVidGasInjectorCuts)) : 0,
      cylinders2 ? std::uint16_t(SecondVid(kVidPetrolInjectorCuts)) : 0, cylinders1, cylinders2);
  GasInjectorCut = states.gasCut;
  PetrolInjectorOn = states.petrolOn;

  for (int row = 1; row <= kCylinderRows; ++row) {
    const CylinderSource source = CylinderRowSource(row, cylinders1, session_.TotalCylinders);
    if (source.unit == 0) {
      BlankCylinder(row);
      continue;
    }
    const auto word = [&](int index) {
      return std::uint16_t(source.unit == 1 ? Vid(index) : SecondVid(index));
    };
    const std::size_t i = std::size_t(row - 1);
    const double petrol = word(source.petrolWord) * 0.001;
    const double gas = word(source.gasWord) * 0.001;
    ShowReal(GETINn[i], petrol);
    ShowReal(GETIGn[i], gas);
    SGTINn[i]->SetPosition(petrol);
    SGTIGn[i]->SetPosition(gas);
  }

  const int fuelMode = FuelMode(session_.Unit1.StatusWord);
  for (std::size_t i = 0; i < std::size_t(kCylinderRows); ++i) {
    const plat::TColor colour =
        PetrolBarColor(GETIGn[i]->Variable.GetReal(), PetrolInjectorOn[i], fuelMode, GasInjectorCut[i]);
    SGTINn[i]->SetIndicatorColor(colour);  // repaints only when it differs
  }
}

void Dashboard::BlankCylinder(int row) {
  const std::size_t i = std::size_t(row - 1);
  Blank(GETINn[i]);
  Blank(GETIGn[i]);
  SGTINn[i]->SetPosition(SGTINn[i]->PositionMin());
  SGTIGn[i]->SetPosition(SGTIGn[i]->PositionMin());
}

// --- injector commands: always to the first ECU, which knows the cylinder by its injector code

void Dashboard::SendGasInjectorCommand(bool cut, std::uint8_t injectorCode) {
  Send(EcuCommandFrame{std::uint8_t(cut ? 0x03 : 0x04), injectorCode});
}

void Dashboard::SendPetrolInjectorCommand(bool on, std::uint8_t injectorCode) {
  Send(EcuCommandFrame{std::uint8_t(on ? 0x0D : 0x0E), injectorCode});
}

// The flags a click changes are replaced by what the ECU reports at the next refresh.
void Dashboard::GasBarClick(int row) {
  if (row < 1 || row > kCylinderRows) return;
  const std::size_t i = std::size_t(row - 1);
  if (PetrolInjectorOn[i]) {
    PetrolInjectorOn[i] = false;
    SendPetrolInjectorCommand(false, InjectorCode(row));
  } else {
    GasInjectorCut[i] = !GasInjectorCut[i];
    SendGasInjectorCommand(GasInjectorCut[i], InjectorCode(row));
  }
}

void Dashboard::PetrolBarClick(int row) {
  if (row < 1 || row > kCylinderRows) return;
  const std::size_t i = std::size_t(row - 1);
  PetrolInjectorOn[i] = !PetrolInjectorOn[i];
  SendPetrolInjectorCommand(PetrolInjectorOn[i], InjectorCode(row));
}

// --- correction and added time: the working copy changes; the main timer sends it

void Dashboard::StepConfigItem(int item, bool (*step)(std::int16_t&)) {
  if (!step(session_.CNF[item])) return;
  session_.CNF_MODIFICADO[item] = true;
  MarkConfigChanged(session_);
}

void Dashboard::IncreaseCorrection() {
  StepConfigItem(kCnfCorrection, IncreaseCorrectionStep);
}
void Dashboard::DecreaseCorrection() {
  StepConfigItem(kCnfCorrection, DecreaseCorrectionStep);
}
void Dashboard::IncreaseAddedTime() {
  StepConfigItem(kCnfAddedTime, IncreaseAddedTimeStep);
}
void Dashboard::DecreaseAddedTime() {
  StepConfigItem(kCnfAddedTime, DecreaseAddedTimeStep);
}
