// The value edit boxes: what they show, how text is parsed back, the range, and the order of the
// re-entrant events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "components/GEdit.h"
#include "components/spSkinGEdit.h"

using plat::FormatSettings;
using plat::TFormatSettings;

namespace {

// Every test starts from '.' as the decimal separator and gives the user's settings back.
class ValueEditBox : public ::testing::Test {
 protected:
  // FormatSettings() returns settings shared by the process, so they are saved here and restored
  // in TearDown. Otherwise a test that switches to ',' would change how later tests parse and
  // render.
  void SetUp() override {
    saved_ = FormatSettings();
    FormatSettings() = TFormatSettings{};
  }
  void TearDown() override { FormatSettings() = saved_; }

 private:
  TFormatSettings saved_;
};

// Logs the events of a box with the text and the stored value at that moment.
struct EventLog {
  std::vector<std::string> entries;

  void Attach(TValueEditBox& box) {
    // Each handler records the event with the text and stored value at the moment it fires. This
    // shows whether a value was stored before or after an event.
    box.OnChange = [this, &box](plat::TObject*) { entries.push_back("Change " + State(box)); };
    box.OnFormatError = [this, &box](plat::TObject*) { entries.push_back("FormatError " + State(box)); };
    box.OnOutOfRange = [this, &box](plat::TObject*) { entries.push_back("OutOfRange " + State(box)); };
    box.OnExitInRange = [this, &box](plat::TObject*) { entries.push_back("ExitInRange " + State(box)); };
  }
  // Reals go through std::to_string, which prints six decimals, so 150.004 logs as "150.004000".
  // Other kinds log their numeric type.
  static std::string State(TValueEditBox& box) {
    std::string value;
    switch (box.Variable.GetTipo()) {
      case TGVar::kEntero:
        value = std::to_string(box.Variable.GetEntero());
        break;
      case TGVar::kReal:
        value = std::to_string(box.Variable.GetReal());
        break;
      default:
        value = "tag " + std::to_string(box.Variable.GetTipo());
    }
    return "'" + box.Text().toStdString() + "' " + value;
  }
  // Take hands back the entries and empties the log, so each expectation sees only the events
  // since the previous Take.
  std::vector<std::string> Take() { return std::exchange(entries, {}); }
};

// sendEvent delivers the key at once, without an event loop. The event's text is what the box
// inserts.
void Type(QWidget& widget, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(&widget, &press);
}

// A focus-out event is what runs the box's exit handling.
void LeaveFocus(QWidget& widget) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(&widget, &out);
}

using Entries = std::vector<std::string>;

}  // namespace

// Both kinds start holding the character 'E'. Text() and the line edit's text() agree, and range
// checking is off with 32-bit integer bounds.
TEST_F(ValueEditBox, NewBoxShowsTheCharacterE) {
  TspSkinGEdit skin;
  TGEdit plain;
  for (TValueEditBox* box : {static_cast<TValueEditBox*>(&skin), static_cast<TValueEditBox*>(&plain)}) {
    EXPECT_EQ(box->Text(), "E");
    EXPECT_EQ(box->text(), "E");
    EXPECT_EQ(box->Variable.GetTipo(), TGVar::kCaracter);
    EXPECT_TRUE(box->EnRango());
    EXPECT_EQ(box->Formato(), plat::ffGeneral);
    EXPECT_EQ(box->Precision(), 10);
    EXPECT_EQ(box->Digitos(), 10);
    EXPECT_FALSE(box->CheqRango());
    EXPECT_EQ(box->Maximo(), 2147483647.0);
    EXPECT_EQ(box->Minimo(), -2147483648.0);
  }
}

TEST_F(ValueEditBox, RendersEachKindOfValue) {
  TspSkinGEdit box;
  // The windows' read-out setting, applied while the value is still the character.
  box.SetPrecision(4);
  // Format settings given while the value is a character leave "E" as it is.
  box.SetDigitos(2);
  box.SetFormato(plat::ffFixed);
  EXPECT_EQ(box.Text(), "E");

  box.SetVariable(TGVar(7));
  // An integer ignores the 2 digits, while a real in fixed format shows 2 decimals: 2.5 becomes
  // "2.50".
  EXPECT_EQ(box.Text(), "7");
  box.SetVariable(TGVar(2.5));
  EXPECT_EQ(box.Text(), "2.50");
  // A short is stored as an integer kind.
  box.SetVariable(short(-3));
  EXPECT_EQ(box.Text(), "-3");
  EXPECT_EQ(box.Variable.GetTipo(), TGVar::kEntero);
  box.SetVariable(1.5f);
  EXPECT_EQ(box.Text(), "1.50");
  box.SetVariable('z');
  EXPECT_EQ(box.Text(), "z");
  box.SetVariable(char(0x80));  // shown through the 8-bit code page
  EXPECT_EQ(box.Text(), QStringLiteral("€"));
  box.SetVariable(u"Ω añ€ 日本");  // text passes unchanged
  EXPECT_EQ(box.Text(), QStringLiteral("Ω añ€ 日本"));
  box.SetVariable(u"");
  EXPECT_EQ(box.Text(), "");
  TGVar odd;
  odd.Tipo = 7;
  // Type 7 is none of the kinds the box renders, so the text is empty.
  box.SetVariable(odd);
  EXPECT_EQ(box.Text(), "");

  FormatSettings().DecimalSeparator = u',';
  // Precision 4 rounds 1234.5678 to 1235 significant digits. The 2 digits after ',' then give
  // "1235,00".
  box.SetVariable(1234.5678);
  EXPECT_EQ(box.Text(), "1235,00");
  EXPECT_EQ(box.Variable.GetReal(), 1235.0);  // the value as displayed

  // A fresh box keeps the general format with precision 10, so 12345678901 keeps 10 significant
  // digits and drops the trailing zero.
  TspSkinGEdit general;
  FormatSettings().DecimalSeparator = u'.';
  general.SetVariable(2.5);
  EXPECT_EQ(general.Text(), "2.5");
  general.SetVariable(0.00001);
  EXPECT_EQ(general.Text(), "1E-5");
  general.SetVariable(12345678901.0);
  EXPECT_EQ(general.Text(), "1.23456789E10");
}

TEST_F(ValueEditBox, FormatSettersTakeOnlyTheirRangeAndRenderRealsAndDurations) {
  TspSkinGEdit box;
  box.SetVariable(3.14159);
  EXPECT_EQ(box.Text(), "3.14159");
  box.SetPrecision(10);
  // A precision of 0 is refused, and both settings read back as 10.
  box.SetPrecision(0);
  box.SetDigitos(0);
  box.SetDigitos(10);
  EXPECT_EQ(box.Precision(), 10);
  EXPECT_EQ(box.Digitos(), 10);
  box.SetPrecision(1);  // stored, formats as 2
  EXPECT_EQ(box.Precision(), 1);
  EXPECT_EQ(box.Text(), "3.1");
  box.SetFormato(plat::ffExponent);
  // The exponent format keeps the same two significant digits.
  EXPECT_EQ(box.Text(), "3.1E+0");

  TspSkinGEdit clock;
  // 3725 seconds is 0 days, 1 hour, 2 minutes and 5 seconds. Precision chooses how many fields
  // appear, and the largest field shown holds the rest: 2 gives 62 minutes.
  clock.SetVariable(TGVar::FromSeconds(3725));
  EXPECT_EQ(clock.Text(), "00 - 01:02:05");  // precision 10: days too
  const char* expected[] = {"05", "62:05", "01:02:05", "00 - 01:02:05"};
  for (int precision = 1; precision <= 4; ++precision) {
    clock.SetPrecision(precision);
    EXPECT_EQ(clock.Text(), expected[precision - 1]);
  }
  // Digits do not apply to a duration.
  clock.SetDigitos(3);  // not a real: nothing is rendered
  clock.SetPrecision(1);
  clock.SetVariable(TGVar::FromSeconds(-5));
  EXPECT_EQ(clock.Text(), "-05");
  // -2147483648 seconds leaves 8 seconds, since 2147483648 = 35791394 × 60 + 8. The sign is kept
  // in front.
  EXPECT_EQ(FormatDuration(-2147483647 - 1, 1), "-08");
}

// A real given again shows as it would the first time: after its text was emptied, under another
// decimal separator, in another format, and for -0 after 0.
TEST_F(ValueEditBox, RealGivenAgainRendersAsNew) {
  TspSkinGEdit box;
  box.SetFormato(plat::ffFixed);
  box.SetPrecision(4);
  box.SetDigitos(2);
  box.SetVariable(2.5);
  EXPECT_EQ(box.Text(), "2.50");
  // Emptying the text must not stop the same 2.5 from rendering again.
  box.SetText(QString());
  box.SetVariable(2.5);
  EXPECT_EQ(box.Text(), "2.50");
  FormatSettings().DecimalSeparator = u',';
  box.SetVariable(2.5);
  EXPECT_EQ(box.Text(), "2,50");
  box.SetDigitos(1);
  box.SetVariable(2.5);
  EXPECT_EQ(box.Text(), "2,5");
  // 0.0 and -0.0 compare equal as doubles, yet -0.0 gets its own rendering, and going back to 0.0
  // restores 0's text.
  box.SetVariable(0.0);
  const QString zero = box.Text();
  box.SetVariable(-0.0);
  EXPECT_EQ(box.Text(), plat::FloatToStrF(-0.0, plat::ffFixed, 4, 1, FormatSettings()));
  box.SetVariable(0.0);
  EXPECT_EQ(box.Text(), zero);
}

TEST_F(ValueEditBox, TypedValueOutOfRangeIsRefusedAndTheTextRestored) {
  QWidget window;
  // The window is the parent and deletes the box.
  auto* box = new TspSkinGEdit(&window);
  box->SetVariable(15);
  box->SetCheqRango(true);
  box->SetMin(0);
  box->SetMax(100);
  EventLog log;
  log.Attach(*box);
  // The cursor goes at the end of "15", so typing "0" gives "150".
  box->setCursorPosition(2);

  Type(*box, Qt::Key_0, "0");  // 15 becomes 150
  // The change fires while 15 is still stored, then 150 is refused. Restoring "15" fires a second
  // change, and EnRango stays false afterwards.
  EXPECT_EQ(log.Take(), (Entries{"Change '150' 15", "OutOfRange '150' 15", "Change '15' 15"}));
  EXPECT_EQ(box->Text(), "15");
  EXPECT_EQ(box->text(), "15");
  EXPECT_FALSE(box->EnRango());

  box->SetText("100");  // inclusive bound
  // A set text takes the same path: the first change fires before the store, and a nested one
  // fires after it. 100 passes because the maximum is inclusive.
  EXPECT_EQ(log.Take(), (Entries{"Change '100' 15", "Change '100' 100"}));
  EXPECT_TRUE(box->EnRango());
}

TEST_F(ValueEditBox, TypedValueInRangeIsStoredWithANestedChange) {
  QWidget window;
  auto* box = new TspSkinGEdit(&window);
  box->SetVariable(15);
  box->SetCheqRango(true);
  box->SetMin(0);
  box->SetMax(200);
  EventLog log;
  log.Attach(*box);
  box->setCursorPosition(2);
  Type(*box, Qt::Key_0, "0");
  // With a maximum of 200, 150 is stored, and the nested change logs it.
  EXPECT_EQ(log.Take(), (Entries{"Change '150' 15", "Change '150' 150"}));
  EXPECT_EQ(box->Variable.GetEntero(), 150);
  EXPECT_TRUE(box->EnRango());
}

TEST_F(ValueEditBox, IntegerTextsParseOrFailWithTheirEvents) {
  TspSkinGEdit box;
  box.SetVariable(5);
  EventLog log;
  log.Attach(box);

  box.SetText("-");
  // "-" has no digits, so it is a format error. The text goes back to "5" and EnRango turns false.
  EXPECT_EQ(log.Take(), (Entries{"Change '-' 5", "FormatError '-' 5", "Change '5' 5"}));
  EXPECT_FALSE(box.EnRango());

  struct {
    const char* text;
    std::int32_t stored;
  } accepted[] = {{"$1F", 31}, {" 42", 42}, {"2147483647", 2147483647}, {"$FFFFFFFF", -1}};
  for (auto c : accepted) {
    box.SetText(c.text);
    EXPECT_EQ(box.Variable.GetEntero(), c.stored) << c.text;
    EXPECT_EQ(box.Text(), c.text);
    EXPECT_TRUE(box.EnRango());
  }
  // A trailing space is refused, so the previous -1 stays and is rendered back.
  box.SetText("42 ");
  EXPECT_EQ(box.Variable.GetEntero(), -1);
  EXPECT_EQ(box.Text(), "-1");
  box.SetText("");  // empty stores 0 and stays empty
  EXPECT_EQ(box.Variable.GetEntero(), 0);
  EXPECT_EQ(box.Text(), "");
  EXPECT_TRUE(box.EnRango());
  log.Take();

  // A stored value outside the range passes while the text shows it.
  box.SetVariable(500);
  box.SetCheqRango(true);
  box.SetMax(100);
  // SetVariable is not range-checked: 700 is stored and shown above the maximum of 100.
  box.SetVariable(700);
  EXPECT_EQ(box.Text(), "700");
  EXPECT_EQ(box.Variable.GetEntero(), 700);
  EXPECT_TRUE(box.EnRango());
}

TEST_F(ValueEditBox, DisplayedRealIsTheStoredRealUnlessTheTextStaysTheSame) {
  TspSkinGEdit box;
  box.SetPrecision(4);
  box.SetDigitos(2);
  box.SetFormato(plat::ffFixed);
  EventLog log;
  log.Attach(box);

  box.SetVariable(12.346);
  // 12.346 shows as "12.35", and that displayed number is what gets stored.
  EXPECT_EQ(box.Text(), "12.35");
  EXPECT_EQ(box.Variable.GetReal(), 12.35);
  log.Take();
  box.SetVariable(12.354);  // renders the same text: no change, kept exactly
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(box.Variable.GetReal(), 12.354);

  // With the range on, a rendered text that parses out of range is refused; the value stays as
  // set.
  box.SetCheqRango(true);
  box.SetMin(-100);
  box.SetMax(100);
  box.SetVariable(150.004);
  // 150.004 renders as "150.00", which parses as 150 and is above 100. Unlike the typed case, no
  // restoring change follows, and the exact 150.004 stays stored.
  EXPECT_EQ(log.Take(), (Entries{"Change '150.00' 150.004000", "OutOfRange '150.00' 150.004000"}));
  EXPECT_EQ(box.Variable.GetReal(), 150.004);
  EXPECT_FALSE(box.EnRango());
  box.SetVariable(0.5);
  box.SetVariable(150.0);  // parses back to exactly what is stored: no range test
  EXPECT_EQ(box.Variable.GetReal(), 150.0);
  EXPECT_TRUE(box.EnRango());

  // Text that does not parse is refused, and the rendering of the stored 150 comes back.
  box.SetText("abc");
  EXPECT_EQ(box.Text(), "150.00");
  box.SetText("1e400");  // too large for a double: a format error, not "INF"
  EXPECT_EQ(box.Text(), "150.00");
  EXPECT_EQ(box.Variable.GetReal(), 150.0);

  box.SetCheqRango(false);
  box.SetText("1e300");  // range off: anything that converts
  EXPECT_EQ(box.Variable.GetReal(), 1e300);
}

TEST_F(ValueEditBox, RealKeysTakeTheUsersSeparator) {
  FormatSettings().DecimalSeparator = u',';
  QWidget window;
  auto* box = new TspSkinGEdit(&window);
  box->SetVariable(0.0);
  box->SetText("");
  Type(*box, Qt::Key_1, "1");
  // The period key inserts the user's ',' separator.
  Type(*box, Qt::Key_Period, ".");
  Type(*box, Qt::Key_5, "5");
  EXPECT_EQ(box->Text(), "1,5");
  EXPECT_EQ(box->Variable.GetReal(), 1.5);
  // A lone separator stores 0.0 and keeps its text.
  box->SetText(",");
  EXPECT_EQ(box->Variable.GetReal(), 0.0);
  EXPECT_EQ(box->Text(), ",");
  box->SetText("2.5");  // not a number with this separator
  EXPECT_EQ(box->Text(), "0");
}

TEST_F(ValueEditBox, RangeSettersMoveTheStoredNumberWithoutRendering) {
  TspSkinGEdit box;
  box.SetVariable(80);
  // A maximum below the stored 80 moves the number to 50 but leaves the text "80".
  box.SetMax(50);
  EXPECT_EQ(box.Variable.GetEntero(), 50);
  EXPECT_EQ(box.Text(), "80");
  box.SetMax(box.Minimo());  // not above the minimum: ignored
  EXPECT_EQ(box.Maximo(), 50.0);
  box.SetMin(60);  // not below the maximum: ignored
  EXPECT_EQ(box.Minimo(), -2147483648.0);
  box.SetMin(10.7);
  box.SetVariable(5);
  // The stored 5 is below the new minimum, which is truncated from 10.9 to 10.
  box.SetMin(10.9);  // truncated bound
  EXPECT_EQ(box.Variable.GetEntero(), 10);

  TspSkinGEdit real;
  real.SetMin(0);
  real.SetVariable(-5.0);
  EXPECT_EQ(real.Variable.GetReal(), -5.0);
  // With range checking off, -5.0 is stored below the minimum 0. Turning it on clamps the number
  // to 0.0 without rendering.
  real.SetCheqRango(true);
  EXPECT_EQ(real.Variable.GetReal(), 0.0);
  EXPECT_EQ(real.Text(), "-5");

  // Bounds beyond the integer range saturate.
  TspSkinGEdit wide;
  wide.SetVariable(5);
  wide.SetMin(-1e13);
  wide.SetMax(-1e12);
  // Both bounds lie below -2147483648 and saturate there, and the stored 5 is moved down to that
  // maximum.
  EXPECT_EQ(wide.Variable.GetEntero(), -2147483647 - 1);
}

TEST_F(ValueEditBox, KeysOfACharacterBoxAndReadOnlyFlavours) {
  QWidget window;
  auto* skin = new TspSkinGEdit(&window);
  // In a character box, the stored character follows the typed key.
  Type(*skin, Qt::Key_A, "a");
  EXPECT_EQ(skin->Variable.GetTipo(), TGVar::kCaracter);
  EXPECT_EQ(skin->Variable.GetCaracter(), 'a');
  EXPECT_EQ(skin->Text(), "a");
  Type(*skin, Qt::Key_unknown, QStringLiteral("Ω"));  // not in the code page
  EXPECT_EQ(skin->Variable.GetCaracter(), '?');
  EXPECT_EQ(skin->Text(), QStringLiteral("Ω"));

  auto* readOnlySkin = new TspSkinGEdit(&window);
  // The read-only skin edit ignores the key: both value and text stay 'E'.
  readOnlySkin->SetReadOnly(true);
  Type(*readOnlySkin, Qt::Key_A, "a");
  EXPECT_EQ(readOnlySkin->Variable.GetCaracter(), 'E');
  EXPECT_EQ(readOnlySkin->Text(), "E");

  auto* readOnlyPlain = new TGEdit(&window);
  readOnlyPlain->SetReadOnly(true);
  // The read-only plain edit stores 'a' while its text reads empty.
  Type(*readOnlyPlain, Qt::Key_A, "a");
  EXPECT_EQ(readOnlyPlain->Variable.GetCaracter(), 'a');
  EXPECT_EQ(readOnlyPlain->Text(), "");

  // Enter and Esc go on to the window; the skin edit shows them to OnKeyPress only.
  std::u16string seen;
  // The handler gets the key by reference, so it can change or drop the key.
  skin->OnKeyPress = [&](plat::TObject*, char16_t& key) { seen += key; };
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(skin, &enter);
  EXPECT_FALSE(enter.isAccepted());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
  QApplication::sendEvent(skin, &escape);
  EXPECT_FALSE(escape.isAccepted());
  EXPECT_EQ(seen, u"\r\x1B");
  // Neither Enter nor Escape changes the stored character, which is still '?' from the Ω key.
  EXPECT_EQ(skin->Variable.GetCaracter(), '?');
  // The plain edit runs KeyPress for them too, and still passes them on.
  std::u16string plainSeen;
  readOnlyPlain->OnKeyPress = [&](plat::TObject*, char16_t& key) { plainSeen += key; };
  QKeyEvent plainEnter(QEvent::KeyPress, Qt::Key_Enter, Qt::NoModifier, "\r");
  QApplication::sendEvent(readOnlyPlain, &plainEnter);
  EXPECT_FALSE(plainEnter.isAccepted());
  EXPECT_EQ(plainSeen, u"\r");
  EXPECT_EQ(readOnlyPlain->Variable.GetCaracter(), 'a');

  // A handler can drop a key.
  skin->SetVariable(u"");
  skin->OnKeyPress = [](plat::TObject*, char16_t& key) {
    // A key set to 0 is dropped, while 'y' goes through.
    if (key == u'x') key = 0;
  };
  Type(*skin, Qt::Key_X, "x");
  Type(*skin, Qt::Key_Y, "y");
  EXPECT_EQ(skin->Text(), "y");
}

TEST_F(ValueEditBox, LeavingRaisesExitInRangeOnlyWithTheRangeOnAndAValidValue) {
  QWidget window;
  auto* box = new TspSkinGEdit(&window);
  box->SetVariable(5);
  EventLog log;
  log.Attach(*box);
  int exits = 0;
  // OnExit runs on both focus losses. ExitInRange is sent only once range checking is on and 5 is
  // valid.
  box->OnExit = [&](plat::TObject*) { ++exits; };

  LeaveFocus(*box);
  EXPECT_TRUE(log.Take().empty());
  box->SetCheqRango(true);
  LeaveFocus(*box);
  EXPECT_EQ(log.Take(), (Entries{"ExitInRange '5' 5"}));
  EXPECT_EQ(exits, 2);
}

TEST_F(ValueEditBox, OverlongTextIsStoredCutWithoutEndlessChanges) {
  for (bool plain : {false, true}) {
    QWidget window;
    TValueEditBox* box = plain ? static_cast<TValueEditBox*>(new TGEdit(&window))
                               : static_cast<TValueEditBox*>(new TspSkinGEdit(&window));
    box->SetVariable(u"");
    int changes = 0;
    box->OnChange = [&](plat::TObject*) { ++changes; };
    QString longText(3000, u'k');
    // Both kinds store the text cut to 2047 characters, while the box keeps all 3000.
    box->SetText(longText);
    EXPECT_EQ(changes, 2);  // the change and the one nested store
    EXPECT_EQ(box->Variable.TextView().size(), 2047u);
    EXPECT_EQ(box->Text(), longText);

    changes = 0;
    std::u16string huge(3000, u'w');
    box->SetVariable(huge.c_str());
    // A value over the limit is shown cut to 2047 characters.
    EXPECT_EQ(box->Text().size(), 2047);
    EXPECT_LE(changes, 2);
  }
}

TEST_F(ValueEditBox, FlavoursCompareTextsDifferently) {
  TspSkinGEdit skin;
  TGEdit plain;
  skin.SetVariable(u"?");
  plain.SetVariable(u"?");
  skin.SetText(QStringLiteral("Ω"));
  // The plain edit compares in the 8-bit code page, where Ω becomes the stored "?", so nothing is
  // stored. The skin edit compares the Unicode text and stores Ω.
  plain.SetText(QStringLiteral("Ω"));  // the same as "?" once in the 8-bit code page
  EXPECT_EQ(skin.Variable.TextView(), u"Ω");
  EXPECT_EQ(plain.Variable.TextView(), u"?");
}

TEST_F(ValueEditBox, AssignTakesTheValueOfTheSameKindOfBoxOnly) {
  TspSkinGEdit source;
  source.SetVariable(42);
  source.SetFormato(plat::ffFixed);
  TspSkinGEdit target;
  // The value comes across but the format does not; the target stays general.
  target.Assign(&source);
  EXPECT_EQ(target.Text(), "42");
  EXPECT_EQ(target.Formato(), plat::ffGeneral);

  TGEdit other;
  other.SetVariable(7);
  // A box of the other kind and nullptr are both ignored, and the reverse direction leaves "7".
  target.Assign(&other);
  target.Assign(nullptr);
  EXPECT_EQ(target.Text(), "42");
  other.Assign(&source);
  EXPECT_EQ(other.Text(), "7");
}
