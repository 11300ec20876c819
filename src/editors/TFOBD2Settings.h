#pragma once
// The OBD-II settings page: eight option bits of CNF2 word 37, one box each, available by the ECU's
// live firmware version in three groups and only on platforms with OBD-II functions. The two pin pairs
// are never both switched off, and delaying the connection switches off clearing the codes at ignition.
// Modeless, from the main window and its OBD-II panel. It loads when it opens or the user comes back to
// it, and when the whole working configuration is replaced; Cancel gives word 37 back only when the page
// changed it.

#include "editors/ConfigPage.h"

class TFOBD2Settings : public ConfigPage {
  Q_OBJECT

 public:
  explicit TFOBD2Settings(QWidget* parent = nullptr);
  ~TFOBD2Settings() override;

  QCheckBox* SBClearDtcsAutomatically;      // bit 0
  QCheckBox* SBDisableISO;                  // bit 1
  QCheckBox* SBDisableCAN;                  // bit 2
  QCheckBox* SBUseShortTermFuelCorrection;  // bit 3
  QCheckBox* SBUseLongTermFuelCorrection;   // bit 6
  QCheckBox* SBClearDTCsOnIgnition;         // bit 9
  QCheckBox* SBClearDTCsOnMotorOff;         // bit 10
  QCheckBox* SBDelayConnection;             // bit 11

 protected:
  void LoadControls() override;

 private:
  enum class Group { A, B, C };
  QCheckBox* AddOption(QFormLayout* form, const char* name, const char* caption, std::uint16_t bit,
                       Group group, std::function<void(ConfigEdit&, bool)> interlock = {});
  bool Available(Group group) const;
  // One of the two pin pairs was switched off: the other one is switched on again.
  void KeepOnePinPair(ConfigEdit& edit, QCheckBox* other, std::uint16_t otherBit);
  void ApplyDelayConnection(ConfigEdit& edit, bool delayed);
};

extern TFOBD2Settings* FOBD2Settings;
