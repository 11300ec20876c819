/*
 * Checks that dtc::IsTroubleCode accepts the well-formed codes and refuses near misses, and that
 * dtc::LookupAddress appends an accepted code to the base and gives an empty address for every
 * refused text, trailing space, path and query included.
 */
#include <gtest/gtest.h>

#include "diagnosis/TroubleCodeLookup.h"

TEST(TroubleCodeLookupTest, OnlyWellFormedCodesBecomeAddresses) {
  for (const char* code : {"P0301", "C3FFF", "B0000", "U0123"}) {
    EXPECT_TRUE(dtc::IsTroubleCode(code)) << code;
    EXPECT_EQ(dtc::LookupAddress(code).toString(), dtc::LookupBase() + code);
  }
  for (const char* text : {"", "(Non DTCs Detected)", "(Ningún DTC Detectado)", "p0301", "P030", "P03011",
                           "X0301", "P0g01", "P0301 ", "P0301/../x", "P0301?q=1"}) {
    EXPECT_FALSE(dtc::IsTroubleCode(text)) << text;
    EXPECT_TRUE(dtc::LookupAddress(text).isEmpty()) << text;
  }
}

TEST(TroubleCodeLookupTest, BaseIsHttpsAndEndsWithASlash) {
  const QString base = dtc::LookupBase();
  EXPECT_TRUE(base.startsWith("https://"));
  EXPECT_TRUE(base.endsWith('/'));
}
