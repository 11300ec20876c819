/*
 * Checks that LoadMessageText maps fixed ids, and runtime ids built with MessageId::runtime, to
 * their English text, with an unknown runtime id giving an empty string. Every text passes through
 * the function given to setMessageTranslator, and passing nullptr removes it.
 */
#include <gtest/gtest.h>

#include "platform/MessageText.h"

TEST(MessageText, KnownIdsGiveTheirEnglishTextUnknownRuntimeIdsGiveEmpty) {
  EXPECT_EQ(LoadMessageText(1042), "Settings Not Saved");
  EXPECT_EQ(LoadMessageText(4387), "Target in Boot Mode");
  EXPECT_EQ(LoadMessageText(plat::MessageId::runtime(1025 + 1)), "Dolvex Offline");
  EXPECT_EQ(LoadMessageText(plat::MessageId::runtime(99999)), "");
  // stringTableHas is usable in a static_assert, so table membership is settled at compile time.
  static_assert(plat::detail::stringTableHas(1024));
  static_assert(!plat::detail::stringTableHas(1030));
}

TEST(MessageText, TextsGoThroughTheTranslator) {
  plat::setMessageTranslator([](std::string_view english) {
    return english == "On Line" ? std::string("En Linea") : std::string(english);
  });
  EXPECT_EQ(LoadMessageText(1029), "En Linea");
  EXPECT_EQ(LoadMessageText(1025), "Trellik Offline");
  // The translator is cleared so later tests get the untranslated texts.
  plat::setMessageTranslator(nullptr);
  EXPECT_EQ(LoadMessageText(1029), "On Line");
}
