/*
 * Builds each platform's factory configuration tables at compile time by overriding items of the
 * generic tables, chooses a platform's tables, and loads them into the session with the map pages
 * and send scheduling. The sanitize routines edit a copy of the working block and write it back
 * whole, leaving MarkConfigChanged to the caller. NormalizePwmPercentages and
 * ConfirmFactoryDefaults schedule or apply their changes themselves.
 */
#include "session/FactoryDefaults.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "platform/MessageText.h"
#include "session/ConfigItems.h"
#include "session/ConfigSend.h"
#include "session/PlatformPredicates.h"
#include "session/SessionConnection.h"

namespace {

using ItemValue = std::pair<int, std::int16_t>;

// The table comes by value, so the generic table stays untouched; an item listed twice keeps its
// last value.
template <typename Table>
constexpr Table WithItems(Table table, std::initializer_list<ItemValue> items) {
  for (const auto& [item, value] : items) table[item] = value;
  return table;
}

// The variants differ from the generic tables only in the items listed.
constexpr CnfTable kGroupFactoryCnf = WithItems(kGenericFactoryCnf, {{kCnfInjectorVoltagePercent, 30},
                                                                     {kCnfInjectorVoltageComplement, 70},
                                                                     {kCnfChangeOverMode, 2},
                                                                     {kCnfMapType, 1},
                                                                     {kCnfMapSensor, 3},
                                                                     {kCnfMapSensorRange, 2500},
                                                                     {kCnfTnaftaInyeccionMinimo, 150}});
// The variant tables are built from the same generic copy independently, so overrides of one never
// reach another.
constexpr CnfTable kAlternateFactoryCnf =
    WithItems(kGenericFactoryCnf,
              {{kCnfIgnitionSystem, 8}, {kCnfLambda1Type, 7}, {kCnfLambda2Type, 8}, {kCnfMapType, 3}});
constexpr CnfTable kIdFactoryCnf = WithItems(
    kGenericFactoryCnf,
    {{kCnfIgnitionSystem, 8}, {kCnfLambda1Type, 6}, {kCnfLambda2Type, 7}, {kCnfGasInjectorType, 5}});
// clang-format off
constexpr Cnf2Table kIdFactoryCnf2 = WithItems(kGenericFactoryCnf2, {
    {kCnf2TransitionCorrectionSum, 1250}, {kCnf2TransitionCorrectionHalf, 625},
    {kCnf2PresionDieselEntradaMinima, 0}, {kCnf2PresionDieselEntradaMaxima, 1000},
    {kCnf2TinyeccionNaftaInicial, 150}, {kCnf2RelacionTinPde, 8800}, {kCnf2Reference, 1},
    {kCnf2VelocidadCambioSustitucion, 100}, {kCnf2ReduccionSustititucionAumentoCarga, 122},
    {kCnf2TaporteNaftaMinimo, 500}, {kCnf2PosicionTpsMinMax, 0}});
// clang-format on

bool IsGroupPlatform(std::int32_t platform) {
  // A plain list lookup: platforms in it get kGroupFactoryCnf unless an earlier test in
  // FactoryTablesFor claims them first.
  constexpr std::int32_t kGroup[] = {0x23, 0x24, 0x25, 0x26, 0x2E, 0x32, 0x33, 0x35, 0x37, 0x38};
  return std::find(std::begin(kGroup), std::end(kGroup), platform) != std::end(kGroup);
}

// Stores a value in a word, telling whether the word changed.
bool Store(std::int16_t& word, std::int16_t value) {
  // std::exchange returns the old word, so the result is true only when the old and new values
  // differ.
  return std::exchange(word, value) != value;
}

}  // namespace

// The tests run in order, so a platform matching several predicates gets the first one's tables.
// The returned references point at namespace-scope constants and stay valid.
FactoryTables FactoryTablesFor(std::int32_t platformNumber) {
  if (UsesAlternateDefaults(platformNumber)) return {kAlternateFactoryCnf, kGenericFactoryCnf2, false};
  if (IsIdPlatform(platformNumber)) return {kIdFactoryCnf, kIdFactoryCnf2, true};
  if (IsGroupPlatform(platformNumber)) return {kGroupFactoryCnf, kGenericFactoryCnf2, true};
  return {kGenericFactoryCnf, kGenericFactoryCnf2, true};
}

void ApplyFactoryDefaults(EcuSession& session) {
  const FactoryTables tables = FactoryTablesFor(session.PlatformNumber());
  // The operation object lives until the function returns, so every write and mark below happens
  // while it exists.
  EcuSession::ConfigOperation operation(session);
  session.TakeOtherConfiguration();
  session.WriteCnf(tables.cnf);
  session.WriteCnf2(tables.cnf2);
  session.WriteMapPage(0, MapPage{});
  if (tables.clearsPages1And2) {
    session.WriteMapPage(1, MapPage{});
    session.WriteMapPage(2, MapPage{});
  }
  MarkConfigChanged(session);
  // All three pages are scheduled, also the ones left as they were.
  for (int page = 0; page < kMapPages; ++page) MarkMapChanged(session, page);
  session.NoteReplaced({ConfigBlock::Cnf, ConfigBlock::Cnf2, ConfigBlock::MapPage0, ConfigBlock::MapPage1,
                        ConfigBlock::MapPage2});
}

bool SanitizeConfiguration(EcuSession& session) {
  CnfBlock cnf = session.WorkingCnf();
  bool changed = false;
  // Example: kCnfInjectorFullPower at 800 becomes 1200 and sets changed; at 3000 it stays and
  // changed is untouched.
  auto clamp = [&](int item, std::int16_t low, std::int16_t high) {
    changed |= Store(cnf[item], std::clamp(cnf[item], low, high));
  };
  clamp(kCnfInjectorFullPower, 1200, 7000);
  clamp(kCnfInjectorMinimumOn, 200, 4000);

  std::int16_t& percent = cnf[kCnfInjectorVoltagePercent];
  std::int16_t& complement = cnf[kCnfInjectorVoltageComplement];
  // Example: 10 and 70 fail the first test, and 20 and 30 fail the sum test. Either pair becomes
  // 40 and 60.
  if (!(percent >= 16 && complement >= 16 && percent + complement >= 60)) {
    changed |= Store(percent, 40);
    changed |= Store(complement, 60);
  }

  if (session.PlatformNumber() == 0x35) {
    const std::uint32_t firmware = session.FirmwareVersion();
    if (firmware == 0x436 || firmware == 0x437) {
      changed |= Store(cnf[kCnfTempredCorrectionAcDes],
                       static_cast<std::int16_t>(cnf[kCnfTempredCorrectionAcDes] & 0xFF00));
      changed |= Store(cnf[kCnfCorrDesaceleracion], 0);
    }
    if (firmware <= 0x444) {
      changed |= Store(cnf[kCnfTempredCorrectionAcDes], 0);
      changed |= Store(cnf[kCnfAccelerationCorrection], 0);
    }
  }
  // The copy is written back even when nothing changed.
  session.WriteCnf(cnf);
  return changed;
}

bool SanitizeConfiguration2(EcuSession& session) {
  // Other platforms and newer firmware return before the block is read or written.
  if (session.PlatformNumber() != 0x35 || session.FirmwareVersion() >= 0x450) return false;
  Cnf2Block cnf2 = session.WorkingCnf2();
  bool changed = false;
  for (int item : {kCnf2AporteTinInicial, kCnf2AporteTinMaximo, kCnf2AporteRpmInicial, kCnf2AporteRpmFinal})
    changed |= Store(cnf2[static_cast<std::size_t>(item)], 0);
  session.WriteCnf2(cnf2);
  return changed;
}

void NormalizePwmPercentages(EcuSession& session) {
  const int first = session.WorkingCnf()[kCnfInjectorVoltagePercent];
  // Example: 30 and 90 sum to 120, so scaled is 3000 / 120 = 25 and the complement is 75; a pair
  // already at 100 is left alone.
  const int sum = first + session.WorkingCnf()[kCnfInjectorVoltageComplement];
  if (sum == 0 || sum == 100) return;
  const int scaled = first * 100 / sum;
  session.WriteWord(ConfigBlock::Cnf, kCnfInjectorVoltagePercent, static_cast<std::int16_t>(scaled));
  session.WriteWord(ConfigBlock::Cnf, kCnfInjectorVoltageComplement, static_cast<std::int16_t>(100 - scaled));
  MarkConfigChanged(session);
}

void ConfirmFactoryDefaults(EcuSession& session, const LinkView& link) {
  MainWindowServices& mainWindow = session.mainWindow();
  // The question is for the ECU on line as it is asked; another one may come while it waits.
  const ShownEcu askedFor(link, session.DataConnection());
  const int answer = mainWindow.MessageDialog(LoadMessageText(1040), mainWindow.WindowTitleText(),
                                              MessageKind::Warning, MbYes | MbNo);
  if (answer != MrYes) return;
  if (askedFor.Changed(link, session.DataConnection())) {
    mainWindow.MessageDialog(LoadMessageText(1070) + " " + EcuOnLineText(session, link),
                             mainWindow.WindowTitleText(), MessageKind::Warning, MbOk);
    return;
  }
  ApplyFactoryDefaults(session);
}
