#pragma once
// Everything of the session that loading or saving a configuration file may change, to compare the
// session before and after one; and the two states such a comparison starts from.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "session/EcuSession.h"
#include "session/FactoryDefaults.h"

struct SessionState {
  std::int16_t cnf[kCnfWords];
  std::int16_t cnf2[kCnf2Words];
  std::array<MapPage, kMapPages> pages;
  bool unsaved;
  std::int32_t configCountdown;
  std::int32_t mapCountdowns[kMapPages];
  std::string currentFile;

  explicit SessionState(const EcuSession& s)
      : pages{s.WorkingMapPage(0), s.WorkingMapPage(1), s.WorkingMapPage(2)},
        unsaved(s.ConfigUnsaved()),
        currentFile(s.CurrentFilePath()) {
    std::copy(std::begin(s.WorkingCnf()), std::end(s.WorkingCnf()), cnf);
    std::copy(std::begin(s.WorkingCnf2()), std::end(s.WorkingCnf2()), cnf2);
    configCountdown = s.Debt(OwedBlock::Configuration).dueInTicks;
    for (int page = 0; page < kMapPages; ++page) mapCountdowns[page] = s.Debt(MapPageOwed(page)).dueInTicks;
  }
  bool operator==(const SessionState& o) const {
    return std::memcmp(cnf, o.cnf, sizeof cnf) == 0 && std::memcmp(cnf2, o.cnf2, sizeof cnf2) == 0 &&
           pages == o.pages && unsaved == o.unsaved && configCountdown == o.configCountdown &&
           std::equal(mapCountdowns, mapCountdowns + kMapPages, o.mapCountdowns) &&
           currentFile == o.currentFile;
  }
};

// The start-up configuration (generic tables, zero pages), saved, nothing scheduled.
inline void StartUpConfiguration(EcuSession& session) {
  ApplyFactoryDefaults(session);
  session.ForgetDebts();
  session.MarkSaved();
}

// An edited configuration: some words and cells differ from the start-up state, unsaved.
inline void EditedConfiguration(EcuSession& session) {
  StartUpConfiguration(session);
  session.WriteWord(ConfigBlock::Cnf, 3, 77);
  session.WriteWord(ConfigBlock::Cnf2, 5, -9);
  session.WriteMapByte(0, 17, 150);
  session.WriteMapByte(1, 40, 1);
  session.WriteMapByte(2, 200, 2);
  session.MarkUnsaved();
}
