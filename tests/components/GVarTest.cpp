// The tagged value: its slots, the text cut, one-slot assignment and the duration split.
#include <gtest/gtest.h>

#include <string>

#include "components/GVar.h"

TEST(GVar, ConstructorsWriteTheirTagAndSlotAndCutLongTexts) {
  TGVar none;
  EXPECT_EQ(none.GetTipo(), 1);
  EXPECT_EQ(none.GetEntero(), 0);
  EXPECT_EQ(none.TextView(), u"");

  TGVar seven(7);
  EXPECT_EQ(seven.GetTipo(), 1);
  EXPECT_EQ(seven.GetEntero(), 7);
  EXPECT_EQ(seven.GetReal(), 0.0);  // not converted: the real slot was never written

  TGVar real(2.5);
  EXPECT_EQ(real.GetTipo(), 2);
  EXPECT_EQ(real.GetReal(), 2.5);

  std::u16string exact(2047, u'x');
  std::u16string over(2048, u'y');
  std::u16string huge(3000, u'z');
  EXPECT_EQ(TGVar(exact.c_str()).TextView(), exact);
  EXPECT_EQ(TGVar(over.c_str()).TextView(), over.substr(0, 2047));
  EXPECT_EQ(TGVar(std::u16string_view(huge)).TextView().size(), 2047u);
  EXPECT_EQ(TGVar(static_cast<const char16_t*>(nullptr)).TextView(), u"");
  EXPECT_EQ(TGVar(u"añ€").GetTipo(), 3);

  TGVar duration = TGVar::FromSeconds(3725);
  EXPECT_EQ(duration.GetTipo(), 4);
  EXPECT_EQ(duration.GetSegundos(), 3725);
}

TEST(GVar, AssignmentWritesOneSlotAndCopyingWritesAll) {
  TGVar value(7);
  value = TGVar(2.5);  // from another value: tag and the real slot only
  EXPECT_EQ(value.GetTipo(), 2);
  EXPECT_EQ(value.GetEntero(), 7);
  EXPECT_EQ(value.GetReal(), 2.5);

  TGVar copy(value);  // a copy takes every slot
  EXPECT_EQ(copy.GetEntero(), 7);

  TGVar text(u"abc");
  text = TGVar(u"de");
  EXPECT_EQ(text.TextView(), u"de");
  text = TGVar(9);
  EXPECT_EQ(text.TextView(), u"de");  // stale, still there

  TGVar odd(1);
  odd.Tipo = 9;
  odd.Entero = 55;
  TGVar target(3);
  target = odd;  // an unknown tag copies the tag alone
  EXPECT_EQ(target.GetTipo(), 9);
  EXPECT_EQ(target.GetEntero(), 3);

  TGVar v;
  EXPECT_EQ(v = 'q', 'q');
  EXPECT_EQ(v.GetTipo(), 0);
  EXPECT_EQ(v = 12, 12);
  EXPECT_EQ(v = 1.25, 1.25);
  EXPECT_EQ(v.GetCaracter(), 'q');
  const char16_t* hello = u"hello";
  EXPECT_EQ(v = hello, hello);
  EXPECT_EQ(v.GetTipo(), 3);
  EXPECT_EQ(v.TextView(), u"hello");
  EXPECT_EQ(v.GetEntero(), 12);
}

TEST(GVar, DurationSplitWorksOnTheCallersRemainder) {
  std::int32_t rest = 3725;
  EXPECT_EQ(TGVar::ExtraerHoras(rest), 1);
  EXPECT_EQ(rest, 125);
  EXPECT_EQ(TGVar::ExtraerMinutos(rest), 2);
  EXPECT_EQ(rest, 5);
  EXPECT_EQ(TGVar::ExtraerSegundos(rest), 5);
  EXPECT_EQ(rest, 5);

  rest = 3725;
  EXPECT_EQ(TGVar::ExtraerMinutos(rest), 62);
  EXPECT_EQ(rest, 5);
  rest = 125;
  EXPECT_EQ(TGVar::ExtraerSegundos(rest), 5);
  EXPECT_EQ(rest, 125);

  rest = 2 * 86400 + 3725;
  EXPECT_EQ(TGVar::ExtraerDias(rest), 2);
  EXPECT_EQ(rest, 3725);

  rest = -3725;  // truncating division; the remainder keeps the sign
  EXPECT_EQ(TGVar::ExtraerHoras(rest), -1);
  EXPECT_EQ(rest, -125);
  EXPECT_EQ(TGVar::ExtraerSegundos(rest), -5);
}
