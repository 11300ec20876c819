#include "session/FactoryDefaults.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "platform/MessageText.h"
#include "session/ConfigSend.h"
#include "session/PlatformPredicates.h"

namespace {

using ItemValue = std::pair<int, std::int16_t>;

template <typename Table>
constexpr Table WithItems(Table table, std::initializer_list<ItemValue> items) {
  for (const auto& [item, value] : items) table[item] = value;
  return table;
}

// The variants differ from the generic tables only in the items listed.
constexpr CnfTable kGroupFactoryCnf =
    WithItems(kGenericFactoryCnf, {{9, 30}, {10, 70}, {14, 2}, {26, 1}, {64, 3}, {66, 2500}, {68, 150}});
constexpr CnfTable kAlternateFactoryCnf = WithItems(kGenericFactoryCnf, {{11, 8}, {17, 7}, {18, 8}, {26, 3}});
constexpr CnfTable kIdFactoryCnf = WithItems(kGenericFactoryCnf, {{11, 8}, {17, 6}, {18, 7}, {20, 5}});
// clang-format off
constexpr Cnf2Table kIdFactoryCnf2 = WithItems(kGenericFactoryCnf2, {
    {2, 1250}, {3, 625}, {16, 0}, {17, 1000}, {18, 150}, {19, 8800},
    {44, 1}, {45, 100}, {46, 122}, {47, 500}, {58, 0}});
// clang-format on

bool IsGroupPlatform(std::int32_t platform) {
  constexpr std::int32_t kGroup[] = {0x23, 0x24, 0x25, 0x26, 0x2E, 0x32, 0x33, 0x35, 0x37, 0x38};
  return std::find(std::begin(kGroup), std::end(kGroup), platform) != std::end(kGroup);
}

// Stores a value in a word and flags the word, telling whether the word changed.
bool Store(std::int16_t& word, bool& modified, std::int16_t value) {
  if (word == value) return false;
  word = value;
  modified = true;
  return true;
}

}  // namespace

FactoryTables FactoryTablesFor(std::int32_t platformNumber) {
  if (UsesAlternateDefaults(platformNumber)) return {kAlternateFactoryCnf, kGenericFactoryCnf2, false};
  if (IsIdPlatform(platformNumber)) return {kIdFactoryCnf, kIdFactoryCnf2, true};
  if (IsGroupPlatform(platformNumber)) return {kGroupFactoryCnf, kGenericFactoryCnf2, true};
  return {kGenericFactoryCnf, kGenericFactoryCnf2, true};
}

void ApplyFactoryDefaults(EcuSession& session) {
  const FactoryTables tables = FactoryTablesFor(session.PlatformNumber);
  std::copy(tables.cnf.begin(), tables.cnf.end(), session.CNF);
  std::copy(tables.cnf2.begin(), tables.cnf2.end(), session.CNF2);
  std::fill(std::begin(session.CNF_MODIFICADO), std::end(session.CNF_MODIFICADO), true);
  std::fill(std::begin(session.CNF2_MODIFICADO), std::end(session.CNF2_MODIFICADO), true);
  session.MapPages[0].fill(0);
  if (tables.clearsPages1And2) {
    session.MapPages[1].fill(0);
    session.MapPages[2].fill(0);
  }
  MarkConfigChanged(session);
  // All three pages are scheduled, also the ones left as they were.
  for (int page = 0; page < kMapPages; ++page) MarkMapChanged(session, page);
}

bool SanitizeConfiguration(EcuSession& session) {
  auto& cnf = session.CNF;
  auto& flags = session.CNF_MODIFICADO;
  bool changed = false;
  auto clamp = [&](int item, std::int16_t low, std::int16_t high) {
    changed |= Store(cnf[item], flags[item], std::clamp(cnf[item], low, high));
  };
  clamp(7, 1200, 7000);
  clamp(6, 200, 4000);

  if (!(cnf[9] >= 16 && cnf[10] >= 16 && cnf[9] + cnf[10] >= 60)) {
    changed |= Store(cnf[9], flags[9], 40);
    changed |= Store(cnf[10], flags[10], 60);
  }

  if (session.PlatformNumber == 0x35) {
    const std::uint32_t firmware = session.FirmwareVersion;
    if (firmware == 0x436 || firmware == 0x437) {
      changed |= Store(cnf[79], flags[79], static_cast<std::int16_t>(cnf[79] & 0xFF00));
      changed |= Store(cnf[71], flags[71], 0);
    }
    if (firmware <= 0x444) {
      changed |= Store(cnf[79], flags[79], 0);
      changed |= Store(cnf[70], flags[70], 0);
    }
  }
  return changed;
}

bool SanitizeConfiguration2(EcuSession& session) {
  if (session.PlatformNumber != 0x35 || session.FirmwareVersion >= 0x450) return false;
  bool changed = false;
  for (int item : {26, 27, 36, 38}) changed |= Store(session.CNF2[item], session.CNF2_MODIFICADO[item], 0);
  return changed;
}

void NormalizePwmPercentages(EcuSession& session) {
  const int first = session.CNF[9];
  const int sum = first + session.CNF[10];
  if (sum == 0 || sum == 100) return;
  const int scaled = first * 100 / sum;
  session.CNF[9] = static_cast<std::int16_t>(scaled);
  session.CNF[10] = static_cast<std::int16_t>(100 - scaled);
  session.CNF_MODIFICADO[9] = true;
  session.CNF_MODIFICADO[10] = true;
  MarkConfigChanged(session);
}

void ConfirmFactoryDefaults(EcuSession& session) {
  MainWindowServices& mainWindow = session.mainWindow();
  const int answer = mainWindow.MessageDialog(LoadMessageText(1040), mainWindow.WindowTitleText(),
                                              MessageKind::Warning, MbYes | MbNo);
  if (answer == MrYes) ApplyFactoryDefaults(session);
}
