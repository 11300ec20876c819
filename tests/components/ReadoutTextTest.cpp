// A live read-out draws the texts the program gives it itself; what it shows must be the very
// picture the line edit would show, and the edit must hold the text once anyone turns to it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTextLayout>
#include <QWidget>
#include <functional>

#include "components/CachedPanelStyle.h"
#include "components/PlainGlyphs.h"
#include "components/spSkinGEdit.h"

namespace {

// A read-out and a plain line edit alike in all but the class, side by side on one window.
struct Pair {
  Pair(QSize size, Qt::Alignment alignment, int points, bool cachedPanel) : cachedPanel_(cachedPanel) {
    window.resize(2 * size.width() + 30, size.height() + 20);
    readout = new TspSkinGEdit(&window);
    readout->SetLiveReadout(true);
    plain = new QLineEdit(&window);
    for (QLineEdit* edit : {static_cast<QLineEdit*>(readout), plain}) {
      edit->resize(size);
      edit->setReadOnly(true);
      edit->setFocusPolicy(Qt::NoFocus);
      edit->setAlignment(alignment);
      if (cachedPanel) CachedPanelStyle::Apply(edit);
      QFont font = edit->font();
      font.setPointSize(points);
      edit->setFont(font);
    }
    readout->move(10, 10);
    plain->move(size.width() + 20, 10);
  }
  // The text on the read-out, and on a new line edit in place of the plain one: a line edit that
  // shows only this text (one that showed others may scroll a text wider than its box otherwise).
  void ShowOnly(const QString& text) {
    readout->SetText(text);
    auto* fresh = new QLineEdit(&window);
    fresh->setGeometry(plain->geometry());
    fresh->setReadOnly(true);
    fresh->setFocusPolicy(Qt::NoFocus);
    fresh->setAlignment(plain->alignment());
    if (cachedPanel_) CachedPanelStyle::Apply(fresh);
    fresh->setFont(plain->font());
    delete plain;
    plain = fresh;
    plain->setText(text);
    plain->show();
  }
  void SetFont(const QFont& font) {
    readout->setFont(font);
    plain->setFont(font);
  }
  void Show(const QString& text) {
    readout->SetText(text);
    plain->setText(text);
  }
  std::pair<QImage, QImage> Pictures() {
    const QImage all = window.grab().toImage();
    return {all.copy(readout->geometry()), all.copy(plain->geometry())};
  }

  QWidget window;
  TspSkinGEdit* readout = nullptr;
  QLineEdit* plain = nullptr;

 private:
  bool cachedPanel_ = false;
};

// How many pixels of two pictures of one size differ.
int DifferingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
  return differing;
}

// A font of an installed family; a missing family fails the test rather than testing a stand-in.
QFont Installed(const QString& family, int points, const char* package) {
  QFont font(family);
  font.setPointSize(points);
  if (QFontInfo(font).family() != family)
    ADD_FAILURE() << family.toStdString() << " is not installed: scripts/deps installs " << package;
  return font;
}

// What a screen reader reads of an edit: its value and its text, as "value | text".
std::string AccessibleTexts(QWidget& edit) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&edit);
  if (!accessible || !accessible->textInterface()) return "no interface";
  QAccessibleTextInterface& text = *accessible->textInterface();
  return (accessible->text(QAccessible::Value) + " | " + text.text(0, text.characterCount())).toStdString();
}

}  // namespace

TEST(ReadoutText, ShowsEveryTextAsTheLineEditDrawsIt) {
  // Whether the read-out draws the text itself where it fits the box: every text but one with
  // control characters, which the line edit shows otherwise.
  const std::pair<QString, bool> texts[] = {{"3.84", true},
                                            {"-12.50", true},
                                            {"2450", true},
                                            {"", true},
                                            {"0", true},
                                            {"ÁÉjgy", true},
                                            {"a  b  ", true},
                                            {"1.2.3", true},
                                            {"Sustitucion", true},
                                            {"\t1", false},
                                            {"a very long text that does not fit", true}};
  const Qt::Alignment alignments[] = {Qt::AlignRight | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter,
                                      Qt::AlignHCenter | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignTop,
                                      Qt::AlignLeft | Qt::AlignBottom};
  for (bool cachedPanel : {false, true})
    for (int points : {9, 11, 16})
      for (Qt::Alignment alignment : alignments)
        for (QSize size : {QSize(55, 22), QSize(75, 28)}) {
          Pair pair(size, alignment, points, cachedPanel);
          for (const auto& [text, drawnByReadout] : texts) {
            SCOPED_TRACE(text.toStdString() + " at " + std::to_string(points) + " pt, alignment " +
                         std::to_string(int(alignment)) + ", " + std::to_string(size.width()) + " wide" +
                         (cachedPanel ? ", cached panel" : ""));
            pair.ShowOnly(text);
            const auto [readout, plain] = pair.Pictures();
            ASSERT_EQ(readout, plain);
            EXPECT_EQ(pair.readout->Text(), text);
            // The edit is given the text only where it draws it (the long text fits at 9 pt in the
            // wider box, which the picture above already holds to the edit's drawing).
            const bool fits = pair.readout->fontMetrics().horizontalAdvance(text) + 12 < size.width();
            if (fits && !text.isEmpty()) {
              EXPECT_EQ(pair.readout->text() != text, drawnByReadout);
            }
          }
        }
}

TEST(ReadoutText, EveryFontAndDashboardBoxAsTheLineEdit) {
  // In this order: fonts that draw differently but share every property but one come after the
  // font they differ from.
  const QFont standard = [] {
    QFont font = QLineEdit().font();
    font.setPointSize(10);
    return font;
  }();
  const auto with = [](QFont font, const std::function<void(QFont&)>& change) {
    change(font);
    return font;
  };
  const std::pair<const char*, QFont> fonts[] = {
      {"standard", standard},
      {"standard, full hinting",
       with(standard, [](QFont& f) { f.setHintingPreference(QFont::PreferFullHinting); })},
      {"standard, overline", with(standard, [](QFont& f) { f.setOverline(true); })},
      {"standard oblique", with(standard, [](QFont& f) { f.setItalic(true); })},
      {"Liberation Sans 12, no kerning",
       with(Installed("Liberation Sans", 12, "fonts-liberation"), [](QFont& f) { f.setKerning(false); })},
      {"Liberation Sans 12", Installed("Liberation Sans", 12, "fonts-liberation")},
      {"Liberation Sans italic 10",
       with(Installed("Liberation Sans", 10, "fonts-liberation"), [](QFont& f) { f.setItalic(true); })},
      {"Liberation Serif italic 11",
       with(Installed("Liberation Serif", 11, "fonts-liberation"), [](QFont& f) { f.setItalic(true); })},
      {"Cantarell 11", Installed("Cantarell", 11, "fonts-cantarell")},
  };
  // Numbers ending in a glyph that may reach past its advance, a blank, a number wider than the
  // narrower boxes, right-to-left digits and text.
  const QString texts[] = {"3.84",
                           "-12.50",
                           "2450",
                           "7",
                           "1.17",
                           "99.99",
                           "-0.25",
                           "",
                           "0.00",
                           "1234567.89",
                           "\u0661\u0662\u0663",
                           "\u05E9\u05DC 12"};
  // The dashboard's read-out boxes, and its alignments.
  const QSize boxes[] = {{52, 26}, {67, 26}, {58, 26}, {75, 28}, {75, 24},
                         {60, 22}, {55, 22}, {48, 26}, {80, 28}};
  const Qt::Alignment alignments[] = {Qt::AlignRight | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignVCenter,
                                      Qt::AlignLeft | Qt::AlignVCenter};
  // Per font: the cases drawn otherwise than by the line edit, and those handed to the edit only
  // while painting (the read-out then laid the text out for nothing, and the edit paints twice).
  int drawnByReadout = 0, rightToLeftDrawnByReadout = 0;
  for (const auto& [name, font] : fonts) {
    int differing = 0, mostPixels = 0, handedWhilePainting = 0;
    std::string example;
    for (QSize box : boxes)
      for (Qt::Alignment alignment : alignments) {
        Pair pair(box, alignment, 9, true);
        pair.SetFont(font);
        for (const QString& text : texts) {
          const std::string where = "\"" + text.toStdString() + "\" in " + std::to_string(box.width()) +
                                    " x " + std::to_string(box.height()) + ", alignment " +
                                    std::to_string(int(alignment));
          // A right-to-left text keeps the line edit's own scroll: its reference saw the same texts.
          if (text.isRightToLeft())
            pair.Show(text);
          else
            pair.ShowOnly(text);
          const QString before = pair.readout->text();
          const auto [readout, plain] = pair.Pictures();
          if (const int pixels = DifferingPixels(readout, plain); pixels != 0) {
            ++differing;
            if (pixels > mostPixels) example = where;
            mostPixels = std::max(mostPixels, pixels);
          }
          handedWhilePainting += pair.readout->text() != before;
          drawnByReadout += before != text;
          rightToLeftDrawnByReadout += text.isRightToLeft() && before != text;
        }
      }
    EXPECT_EQ(differing, 0) << name << ": up to " << mostPixels << " pixels differ, as in " << example;
    EXPECT_EQ(handedWhilePainting, 0) << name << ": texts handed to the edit while painting";
  }
  EXPECT_GT(drawnByReadout, 0) << "the read-out never drew a text itself";
  EXPECT_GT(rightToLeftDrawnByReadout, 0) << "the read-out never drew a right-to-left text itself";
}

TEST(ReadoutText, FollowsWhatIsSetOnTheLineEditItself) {
  const auto trailingAction = [](QLineEdit& edit) {
    QPixmap icon(12, 12);
    icon.fill(Qt::red);
    edit.addAction(QIcon(icon), QLineEdit::TrailingPosition);
  };
  // Each on a fresh pair: the text the program sets first, then what is set on the edit itself.
  const struct {
    const char* name;
    QString shown;
    std::function<void(QLineEdit&)> set;
  } steps[] = {
      {"setText", "12.50", [](QLineEdit& edit) { edit.setText("3.00"); }},
      // What the box's constructor left in the edit, the very text the edit may still hold.
      {"setText of the first text", "12.50", [](QLineEdit& edit) { edit.setText("E"); }},
      {"clear", "12.50", [](QLineEdit& edit) { edit.clear(); }},
      {"placeholder", "", [](QLineEdit& edit) { edit.setPlaceholderText("n/a"); }},
      {"echo mode", "12.50", [](QLineEdit& edit) { edit.setEchoMode(QLineEdit::Password); }},
      {"trailing action", "12.50", trailingAction},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    Pair pair(QSize(75, 28), Qt::AlignRight | Qt::AlignVCenter, 10, true);
    pair.Show("9.75");
    pair.Show(step.shown);
    pair.Pictures();
    step.set(*pair.readout);
    step.set(*pair.plain);
    auto [readout, plain] = pair.Pictures();
    EXPECT_EQ(DifferingPixels(readout, plain), 0);
    EXPECT_EQ(pair.readout->Text().toStdString(), pair.plain->text().toStdString());
    // And the texts the program sets afterwards.
    for (const char* text : {"4.25", ""}) {
      pair.Show(text);
      std::tie(readout, plain) = pair.Pictures();
      EXPECT_EQ(DifferingPixels(readout, plain), 0) << "then \"" << text << "\"";
    }
  }
}

TEST(ReadoutText, AScreenReaderReadsTheShownText) {
  QWidget window;
  window.resize(200, 100);
  auto* blank = new TspSkinGEdit(&window);
  auto* number = new TspSkinGEdit(&window);
  for (TspSkinGEdit* readout : {blank, number}) {
    readout->SetReadOnly(true);
    readout->SetLiveReadout(true);
  }
  number->move(0, 40);
  window.show();
  // Set while no screen reader is about, as at start-up.
  blank->SetText("");
  number->SetText("12.50");
  QAccessible::setActive(true);  // what the platform does when a screen reader turns up
  EXPECT_EQ(AccessibleTexts(*blank), " | ") << "blank";
  EXPECT_EQ(AccessibleTexts(*number), "12.50 | 12.50");
  number->SetText("13.75");
  EXPECT_EQ(AccessibleTexts(*number), "13.75 | 13.75");
  number->SetText("Gas");  // a text the read-out shapes
  EXPECT_EQ(AccessibleTexts(*number), "Gas | Gas");
  QAccessible::setActive(false);
  number->SetText("14.00");
  number->SetText("");
  QAccessible::setActive(true);
  EXPECT_EQ(AccessibleTexts(*number), " | ") << "blank again";
  QAccessible::setActive(false);
}

TEST(ReadoutText, TheContextMenuSelectsAndCopiesTheShownText) {
  Pair pair(QSize(75, 28), Qt::AlignRight | Qt::AlignVCenter, 10, true);
  pair.window.show();
  pair.Show("12.50");
  pair.Pictures();
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), pair.readout->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(pair.readout, &event);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  // The program sets new texts while the menu is open.
  pair.readout->SetText("13.00");
  pair.readout->SetText("13.25");
  const auto action = [menu](const char* name) -> QAction* {
    for (QAction* entry : menu->actions())
      if (entry->text().remove('&').startsWith(name)) return entry;
    return nullptr;
  };
  ASSERT_NE(action("Select All"), nullptr);
  action("Select All")->trigger();
  EXPECT_EQ(pair.readout->selectedText().toStdString(), "13.25");
  pair.readout->copy();  // what the menu's Copy does, now that it has a selection
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "13.25");
  menu->close();
}

// On a screen scaled 1.5 or 2 times the read-out draws what the line edit draws there.
TEST(ReadoutText, ScaledScreensShowTheLineEditsPicture) {
  for (const qreal ratio : {1.5, 2.0})
    for (const char* text : {"3.84", "-12.50", "2450", "", "Gas", "\u05E9\u05DC 12"}) {
      SCOPED_TRACE(std::string(text) + " at ratio " + std::to_string(ratio));
      Pair pair(QSize(75, 28), Qt::AlignRight | Qt::AlignVCenter, 11, true);
      pair.Show(QString::fromUtf8(text));
      pair.Pictures();  // shown once, as the program's read-outs are before the screen changes
      std::vector<QImage> pictures;
      for (QLineEdit* edit : {static_cast<QLineEdit*>(pair.readout), pair.plain}) {
        QImage picture(edit->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        edit->render(&picture);
        pictures.push_back(picture);
      }
      EXPECT_EQ(pictures[0], pictures[1]);
      EXPECT_EQ(pair.readout->Text(), QString::fromUtf8(text));
      // The read-out drew the text itself: the line edit was not given it.
      if (*text) {
        EXPECT_NE(pair.readout->text(), QString::fromUtf8(text));
      }
    }
}

TEST(ReadoutText, FollowsAChangeOfFontStateAndPalette) {
  // A number the read-out draws from its plain glyphs, and texts it shapes.
  for (const char* text : {"12.34", "Gas", "\u05E9\u05DC 12"}) {
    SCOPED_TRACE(text);
    Pair pair(QSize(60, 24), Qt::AlignRight | Qt::AlignVCenter, 9, true);
    pair.Show(QString::fromUtf8(text));
    pair.Pictures();  // laid out in the first font
    EXPECT_NE(pair.readout->text(), QString::fromUtf8(text)) << "the read-out did not draw the text itself";
    for (QLineEdit* edit : {static_cast<QLineEdit*>(pair.readout), pair.plain}) {
      QFont font = edit->font();
      font.setPointSize(13);
      edit->setFont(font);
    }
    auto [readout, plain] = pair.Pictures();
    EXPECT_EQ(readout, plain) << "new font";

    pair.readout->setEnabled(false);
    pair.plain->setEnabled(false);
    std::tie(readout, plain) = pair.Pictures();
    EXPECT_EQ(readout, plain) << "disabled";

    QPalette palette = pair.window.palette();
    palette.setColor(QPalette::Text, QColor(200, 30, 30));
    pair.window.setPalette(palette);
    pair.readout->setEnabled(true);
    pair.plain->setEnabled(true);
    std::tie(readout, plain) = pair.Pictures();
    EXPECT_EQ(readout, plain) << "new text colour";
  }
}

TEST(ReadoutText, TheEditHoldsTheTextOnceAnyoneTurnsToIt) {
  const auto click = [](QWidget& widget, QEvent::Type type) {
    const QPointF at(5, 5);
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
  };
  struct Turn {
    const char* name;
    std::function<void(TspSkinGEdit&)> act;
  };
  const Turn turns[] = {
      {"click", [&](TspSkinGEdit& edit) { click(edit, QEvent::MouseButtonPress); }},
      {"double click", [&](TspSkinGEdit& edit) { click(edit, QEvent::MouseButtonDblClick); }},
      {"context menu",
       [](TspSkinGEdit& edit) {
         QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
         QApplication::sendEvent(&edit, &event);
         for (QWidget* menu : QApplication::topLevelWidgets())
           if (menu->objectName() == "qt_edit_menu") menu->close();
       }},
      {"made editable", [](TspSkinGEdit& edit) { edit.SetReadOnly(false); }},
  };
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.name);
    QWidget window;
    auto* edit = new TspSkinGEdit(&window);
    edit->SetReadOnly(true);
    edit->SetLiveReadout(true);
    edit->SetText("first");
    edit->SetText("46.00");
    EXPECT_EQ(edit->Text(), "46.00");
    turn.act(*edit);
    EXPECT_EQ(edit->text(), "46.00");
    // Once the edit holds it, a text the user selected stays the edit's until the program sets
    // another.
    edit->selectAll();
    EXPECT_EQ(edit->selectedText(), "46.00");
    edit->SetText("47.00");
    EXPECT_EQ(edit->text(), "47.00");
  }
}

// A user's press, drag, double click or Shift+arrow in a read-out acts on the characters where a
// line edit showing its text puts them: a dashboard read-out (90 x 28, 12 pt) beside a plain line
// edit, each gesture on a read-out that drew its texts itself until then.
TEST(ReadoutText, GesturesActOnTheCharactersTheLineEditShows) {
  struct Outcome {
    QString selected;
    int cursor = -1;
    bool operator==(const Outcome&) const = default;
  };
  const auto outcome = [](const QLineEdit& edit) {
    return Outcome{edit.selectedText(), edit.cursorPosition()};
  };
  const struct {
    const char* name;
    std::function<void(QLineEdit&, int x)> act;
  } gestures[] = {
      {"drag to the right end",
       [](QLineEdit& edit, int x) {
         const int y = edit.height() / 2;
         QTest::mousePress(&edit, Qt::LeftButton, {}, {x, y});
         QTest::mouseMove(&edit, {x + 4, y});
         QTest::mouseMove(&edit, {edit.width() - 3, y});
         QTest::mouseRelease(&edit, Qt::LeftButton, {}, {edit.width() - 3, y});
       }},
      {"drag to the left end",
       [](QLineEdit& edit, int x) {
         const int y = edit.height() / 2;
         QTest::mousePress(&edit, Qt::LeftButton, {}, {x, y});
         QTest::mouseMove(&edit, {x - 4, y});
         QTest::mouseMove(&edit, {3, y});
         QTest::mouseRelease(&edit, Qt::LeftButton, {}, {3, y});
       }},
      {"click, Shift+Left",
       [](QLineEdit& edit, int x) {
         QTest::mouseClick(&edit, Qt::LeftButton, {}, {x, edit.height() / 2});
         QTest::keyClick(&edit, Qt::Key_Left, Qt::ShiftModifier);
       }},
      {"click, Shift+Right",
       [](QLineEdit& edit, int x) {
         QTest::mouseClick(&edit, Qt::LeftButton, {}, {x, edit.height() / 2});
         QTest::keyClick(&edit, Qt::Key_Right, Qt::ShiftModifier);
       }},
      {"double click",
       [](QLineEdit& edit, int x) {
         QTest::mouseDClick(&edit, Qt::LeftButton, {}, {x, edit.height() / 2});
       }},
  };
  int agreeing = 0, cases = 0, selecting = 0;
  for (const Qt::Alignment alignment :
       {Qt::AlignRight | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignVCenter})
    // A number, one wider than the box, and texts the read-out shapes (the last right to left).
    for (const QString& text : {QString("1234.56"), QString("12345678.95"), QString("Gas 12"),
                                QString::fromUtf8("\u05E9\u05DC 12")})
      for (const auto& gesture : gestures)
        for (const int x : {8, 26, 44, 56, 74, 84}) {
          const std::string where = std::string(gesture.name) + " from x = " + std::to_string(x) + " on \"" +
                                    text.toStdString() + "\", alignment " + std::to_string(int(alignment));
          Pair pair(QSize(90, 28), alignment, 12, true);
          pair.window.show();
          pair.Show("0.5");
          pair.Pictures();
          pair.ShowOnly(text);
          pair.Pictures();  // the read-out drew both texts itself
          gesture.act(*pair.readout, x);
          gesture.act(*pair.plain, x);
          ++cases;
          selecting += !pair.plain->selectedText().isEmpty();
          const Outcome readout = outcome(*pair.readout), plain = outcome(*pair.plain);
          if (readout == plain)
            ++agreeing;
          else
            ADD_FAILURE() << where << ": the read-out selects \"" << readout.selected.toStdString()
                          << "\", cursor at " << readout.cursor << "; the line edit \""
                          << plain.selected.toStdString() << "\", cursor at " << plain.cursor;
        }
  EXPECT_EQ(agreeing, cases);
  EXPECT_GT(selecting, cases / 2) << "the gestures select nothing in the line edit either";
}

// A click puts the caret in a read-out whose value keeps moving; a selection made from there with the
// keys is what the same keys select in a line edit whose value stands still, and it stays put while
// the value moves on.
TEST(ReadoutText, ACaretPlacedByAClickStaysWhileTheValueMoves) {
  const struct {
    const char* name;
    Qt::Key key;
  } keys[] = {{"Shift+End", Qt::Key_End},
              {"Shift+Right", Qt::Key_Right},
              {"Shift+Home", Qt::Key_Home},
              {"Shift+Left", Qt::Key_Left}};
  int selecting = 0;
  for (const auto& key : keys)
    for (const int x : {30, 50, 70}) {
      SCOPED_TRACE(std::string(key.name) + " after a click at x = " + std::to_string(x));
      Pair pair(QSize(90, 28), Qt::AlignRight | Qt::AlignVCenter, 12, true);
      for (QLineEdit* edit : {static_cast<QLineEdit*>(pair.readout), pair.plain})
        edit->setFocusPolicy(Qt::ClickFocus);  // as the dashboard's read-outs
      pair.window.show();
      pair.window.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&pair.window));
      pair.readout->SetText("2450");
      pair.plain->setText("2730");
      pair.Pictures();

      // The line edit loses its selection with the focus: what it selected is kept first.
      QTest::mouseClick(pair.plain, Qt::LeftButton, {}, {x, 14});
      QTest::keyClick(pair.plain, key.key, Qt::ShiftModifier);
      const QString selected = pair.plain->selectedText();
      const int cursor = pair.plain->cursorPosition();
      QTest::mouseClick(pair.readout, Qt::LeftButton, {}, {x, 14});
      pair.readout->SetText("2510");
      pair.readout->SetText("2620");
      QTest::keyClick(pair.readout, key.key, Qt::ShiftModifier);
      pair.readout->SetText("2730");
      EXPECT_EQ(pair.readout->selectedText().toStdString(), selected.toStdString());
      EXPECT_EQ(pair.readout->cursorPosition(), cursor);
      selecting += !selected.isEmpty();
    }
  EXPECT_GT(selecting, 6) << "the keys select nothing in the line edit either";
}

// A text wider than its box, set after texts that were drawn (by the read-out or by the line edit),
// shows as a line edit that was given only it shows it.
TEST(ReadoutText, AWideTextAfterOthersSitsWhereAFreshLineEditPutsIt) {
  const std::pair<const char*, QFont> fonts[] = {
      {"standard 9", QLineEdit().font()},
      {"Liberation Sans italic 10",
       [] {
         QFont font = Installed("Liberation Sans", 10, "fonts-liberation");
         font.setItalic(true);
         return font;
       }()},
      {"Liberation Serif italic 11",
       [] {
         QFont font = Installed("Liberation Serif", 11, "fonts-liberation");
         font.setItalic(true);
         return font;
       }()},
  };
  // Texts shown before: short numbers the read-out draws, a text the line edit draws, wide numbers.
  const QString before[] = {"3.84", "-12.50", "n/a", "12345678.25", "98765.4321", "7"};
  const QString wide[] = {"1234567.89", "-9876543.21", "77777.77", "12345.67", "n/a, n/a, n/a"};
  const QSize boxes[] = {{52, 26}, {58, 26}, {75, 28}};
  const Qt::Alignment alignments[] = {Qt::AlignRight | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignVCenter,
                                      Qt::AlignLeft | Qt::AlignVCenter};
  int differing = 0, cases = 0;
  std::string example;
  for (const auto& [name, font] : fonts)
    for (const QSize box : boxes)
      for (const Qt::Alignment alignment : alignments)
        for (const QString& first : before)
          for (const QString& second : before)
            for (const QString& last : wide) {
              Pair pair(box, alignment, 9, true);
              pair.SetFont(font);
              if (pair.readout->fontMetrics().horizontalAdvance(last) + 6 <
                  pair.readout->contentsRect().width())
                continue;  // not wider than this box
              for (const QString& text : {first, second}) {
                pair.readout->SetText(text);
                pair.readout->grab();  // the line edit next to it is given the last text only
              }
              pair.Show(last);
              const auto [readout, plain] = pair.Pictures();
              ++cases;
              if (DifferingPixels(readout, plain) != 0 && differing++ == 0)
                example = std::string(name) + ", \"" + first.toStdString() + "\", \"" + second.toStdString() +
                          "\" then \"" + last.toStdString() + "\" in " + std::to_string(box.width()) +
                          " wide, alignment " + std::to_string(int(alignment));
            }
  EXPECT_GT(cases, 100);
  EXPECT_EQ(differing, 0) << "of " << cases << ", as " << example;
}

TEST(ReadoutText, OnlyALiveReadOnlyBoxDrawsItsOwnText) {
  QWidget window;
  auto* edit = new TspSkinGEdit(&window);
  edit->SetLiveReadout(true);
  edit->SetText("12");
  EXPECT_EQ(edit->text(), "12") << "editable";
  edit->SetReadOnly(true);
  edit->SetText("13");
  edit->SetReadOnly(false);
  EXPECT_EQ(edit->text(), "13") << "made editable";

  edit->SetReadOnly(true);
  edit->SetLiveReadout(false);
  edit->SetText("14");
  EXPECT_EQ(edit->text(), "14") << "not live";
  edit->SetLiveReadout(true);
  edit->SetText("15");
  edit->SetLiveReadout(false);
  EXPECT_EQ(edit->text(), "15") << "no longer live";
}

TEST(PlainGlyphs, LayOutAndMeasureNumbersAsShapingDoes) {
  const QStringList texts = {"3.84",  "-12.50", "2450",       "0", "+1,5",
                             "12:05", "1 2 ",   "9999999.99", "7", "-1.17"};
  std::vector<std::pair<std::string, QFont>> fonts;
  for (int points : {8, 9, 11, 16, 23})
    for (bool bold : {false, true})
      for (bool italic : {false, true}) {
        QFont font;
        font.setPointSize(points);
        font.setBold(bold);
        font.setItalic(italic);
        fonts.emplace_back(font.toString().toStdString(), font);
      }
  fonts.emplace_back("Liberation Sans 12", Installed("Liberation Sans", 12, "fonts-liberation"));
  fonts.emplace_back("Cantarell 11", Installed("Cantarell", 11, "fonts-cantarell"));
  int withTable = 0;
  for (const auto& [name, font] : fonts) {
    SCOPED_TRACE(name);
    const PlainGlyphs* table = PlainGlyphs::For(font);
    EXPECT_EQ(PlainGlyphs::For(font), table) << "made once";
    if (!table) continue;
    ++withTable;
    for (const QString& text : texts) {
      SCOPED_TRACE(text.toStdString());
      QTextLayout layout;
      const QTextLine line = LayOutAsLineEdit(layout, text, font);
      const QList<QGlyphRun> shaped = layout.glyphRuns();
      ASSERT_EQ(shaped.size(), 1);
      const std::optional<PlainGlyphs::Line> plain = table->LayOut(text);
      ASSERT_TRUE(plain);
      EXPECT_EQ(plain->run.glyphIndexes(), shaped.front().glyphIndexes());
      EXPECT_EQ(plain->run.positions(), shaped.front().positions());
      EXPECT_EQ(plain->width, line.naturalTextWidth());
      EXPECT_EQ(plain->inkHeight, QFontMetrics(font).boundingRect(text).height());
      EXPECT_EQ(table->Ascent(), line.ascent());
    }
  }
  // None of these fonts shapes numbers by context: a font without a table has its read-outs drawn
  // by the line edit, correct but slower.
  EXPECT_EQ(withTable, int(fonts.size()));
}

TEST(PlainGlyphs, LeaveOtherTextsAndDecoratedFontsToShaping) {
  const PlainGlyphs* table = PlainGlyphs::For(QFont());
  ASSERT_NE(table, nullptr);
  for (const char* text : {"12a", "fi", "1.5e3", "\t1"}) EXPECT_FALSE(table->LayOut(QString(text))) << text;
  const std::optional<PlainGlyphs::Line> blank = table->LayOut(QString());
  ASSERT_TRUE(blank);
  EXPECT_TRUE(blank->run.isEmpty());
  EXPECT_EQ(blank->width, 0);
  for (void (QFont::*decoration)(bool) : {&QFont::setUnderline, &QFont::setOverline, &QFont::setStrikeOut}) {
    QFont decorated;
    (decorated.*decoration)(true);
    EXPECT_EQ(PlainGlyphs::For(decorated), nullptr);
  }
}

TEST(PlainGlyphs, FontsThatDrawDifferentlyHaveTablesOfTheirOwn) {
  QFont plain;
  plain.setPointSize(10);
  const PlainGlyphs* table = PlainGlyphs::For(plain);
  QFont hinted = plain;
  hinted.setHintingPreference(QFont::PreferFullHinting);
  QFont unkerned = plain;
  unkerned.setKerning(false);
  for (const QFont& other : {hinted, unkerned}) {
    ASSERT_EQ(other.key(), plain.key());  // QFont::key does not tell these apart
    EXPECT_NE(PlainGlyphs::For(other), table);
  }
}
