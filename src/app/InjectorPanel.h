#pragma once
// The dashboard's cylinder injector panel: for up to eight cylinders of one or two ECU units, the
// petrol and the gas injection time as read-outs and bars, the injector states the ECUs report,
// and the bar clicks that switch a cylinder's injectors.

#include <QObject>
#include <array>
#include <cstdint>
#include <optional>

#include "app/DashboardLogic.h"
#include "link/LinkView.h"

class EcuSession;
class QFrame;
class QWidget;
class ThermometerBar;
class TspSkinGEdit;
namespace dash {
struct InstrumentColours;
}

class InjectorPanel : public QObject {
 public:
  // Builds the panel on `client` in its blank state.
  InjectorPanel(QWidget* client, EcuSession& session);

  // The link the words come from and the commands go to (not owned); see Dashboard::SetLink.
  void SetLink(LinkView& link) { link_ = &link; }

  // The rows and the injector states from the live words, then the petrol bar colours.
  void Refresh();
  // Every row blank and every injector state cleared.
  void Clear();
  void ApplySkinColours(const dash::InstrumentColours& colours);

  // --- injector commands
  void SendGasInjectorCommand(bool cut, std::uint8_t injectorCode);
  void SendPetrolInjectorCommand(bool on, std::uint8_t injectorCode);
  // Clicks on cylinder row `row` (1-8): its gas bar and its petrol bar.
  void GasBarClick(int row);
  void PetrolBarClick(int row);

  // The injector states as last reported (or clicked since); other windows read them.
  std::array<bool, dash::kInjectorFlags> GasInjectorCut{};
  std::array<bool, dash::kInjectorFlags> PetrolInjectorOn{};

  // --- controls (reached by name by tests)
  QFrame* spSkinPanel4 = nullptr;
  std::array<TspSkinGEdit*, dash::kCylinderRows> GETINn{};  // petrol time read-outs, rows 1-8
  std::array<ThermometerBar*, dash::kCylinderRows> SGTINn{};
  std::array<ThermometerBar*, dash::kCylinderRows> SGTIGn{};
  std::array<TspSkinGEdit*, dash::kCylinderRows> GETIGn{};

 private:
  void BlankCylinder(int row);
  // fuelMode: unit 1's, none while no ECU is on line.
  void DescribeCylinders(std::optional<int> fuelMode);

  EcuSession& session_;
  LinkView* link_ = &NoLink();  // never null
};
