/*
 * Checks that a newly built main window's session starts from the generic factory configuration:
 * both configuration blocks match the factory tables, every map page is default, nothing is
 * unsaved, and no configuration or map page is owed a send.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/TFMain.h"
#include "session/FactoryDefaults.h"

TEST(TFMainStartup, StartsWithTheGenericFactoryConfigurationAndNothingToSave) {
  TFMain window;
  const EcuSession& session = window.Session;

  // Compares only as many leading elements of the working block as the factory table holds.
  EXPECT_TRUE(std::equal(kGenericFactoryCnf.begin(), kGenericFactoryCnf.end(), session.WorkingCnf().begin()));
  EXPECT_TRUE(
      std::equal(kGenericFactoryCnf2.begin(), kGenericFactoryCnf2.end(), session.WorkingCnf2().begin()));
  for (int page = 0; page < kMapPages; ++page) EXPECT_EQ(session.WorkingMapPage(page), MapPage{});
  EXPECT_FALSE(session.ConfigUnsaved());
  EXPECT_EQ(window.StatusPanelText(StatusPanel::SPConfiguracionModificada), "");
  EXPECT_EQ(session.PlatformNumber(), 0);
  EXPECT_EQ(session.Debt(OwedBlock::Configuration).dueInTicks, 0);
  for (int page = 0; page < kMapPages; ++page) EXPECT_FALSE(session.SendDue(MapPageOwed(page)));
}
