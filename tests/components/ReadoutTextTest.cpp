// A live read-out draws the texts the program gives it itself; what it shows must be the very
// picture the line edit would show, and the edit must hold the text once anyone turns to it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextLayout>
#include <QWidget>

#include "components/CachedPanelStyle.h"
#include "components/PlainGlyphs.h"
#include "components/spSkinGEdit.h"

namespace {

// A read-out and a plain line edit alike in all but the class, side by side on one window.
struct Pair {
  Pair(QSize size, Qt::Alignment alignment, int points, bool cachedPanel) {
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
};

}  // namespace

TEST(ReadoutText, ShowsEveryTextAsTheLineEditDrawsIt) {
  // Whether the read-out draws the text itself: not where the edit's own drawing depends on more
  // than text and box (a text wider than the box, characters shown as spaces).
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
                                            {"a very long text that does not fit", false}};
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
            pair.Show(text);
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

TEST(ReadoutText, FollowsAChangeOfFontStateAndPalette) {
  Pair pair(QSize(60, 24), Qt::AlignRight | Qt::AlignVCenter, 9, true);
  pair.Show("12.34");
  pair.Pictures();  // laid out in the first font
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

TEST(PlainGlyphs, LayOutNumbersAsShapingDoes) {
  const QStringList texts = {"3.84", "-12.50", "2450", "0", "+1,5", "12:05", "1 2 ", "9999999.99"};
  for (int points : {8, 9, 11, 16, 23})
    for (bool bold : {false, true}) {
      QFont font;
      font.setPointSize(points);
      font.setBold(bold);
      SCOPED_TRACE(font.toString().toStdString());
      const PlainGlyphs* table = PlainGlyphs::For(font);
      ASSERT_NE(table, nullptr);
      EXPECT_EQ(PlainGlyphs::For(font), table) << "made once";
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
        EXPECT_EQ(table->Ascent(), line.ascent());
      }
    }
}

TEST(PlainGlyphs, LeaveOtherTextsAndDecoratedFontsToShaping) {
  const PlainGlyphs* table = PlainGlyphs::For(QFont());
  ASSERT_NE(table, nullptr);
  for (const char* text : {"", "12a", "fi", "1.5e3", "\t1"})
    EXPECT_FALSE(table->LayOut(QString(text))) << text;
  QFont underlined;
  underlined.setUnderline(true);
  EXPECT_EQ(PlainGlyphs::For(underlined), nullptr);
  QFont struck;
  struck.setStrikeOut(true);
  EXPECT_EQ(PlainGlyphs::For(struck), nullptr);
}
