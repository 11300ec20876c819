// The selection colours of the map grids: contrast as the accessibility guidelines measure it, text
// that reads on any background, and a focused cell that looks selected in any palette.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "components/SelectionColours.h"
#include "support/DarkShadowPalette.h"

// The ratio must not depend on argument order, and it spans 1 for identical colours to 21 for
// black against white.
TEST(SelectionColours, ContrastRatioMeetsTheGuidelinesReferenceValues) {
  EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(QColor(90, 90, 90), QColor(90, 90, 90)), 1.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(QColor(118, 118, 118), Qt::white), 4.54, 0.01);  // the lightest readable grey
  EXPECT_NEAR(ContrastRatio(QColor(24, 26, 30), QColor(79, 83, 89)), 2.3, 0.05);
}

// Sweeps a grey ramp and a mixed-colour ramp in steps of 5. Whatever ReadableTextOn picks must
// reach 4.5:1. The wanted dark colour survives on white, but on (79, 83, 89) it reaches only about
// 2.3, as the previous test shows, so white is returned.
TEST(SelectionColours, TextReadsOnEveryBackgroundAndKeepsTheWantedColourWhereItReads) {
  for (int level = 0; level < 256; level += 5) {
    for (const QColor& background : {QColor(level, level, level), QColor(level, 255 - level, 128)}) {
      const QColor text = ReadableTextOn(background, QColor(24, 26, 30));
      EXPECT_GE(ContrastRatio(background, text), 4.5) << background.name().toStdString();
    }
  }
  EXPECT_EQ(ReadableTextOn(Qt::white, QColor(24, 26, 30)), QColor(24, 26, 30));
  EXPECT_EQ(ReadableTextOn(QColor(79, 83, 89), QColor(24, 26, 30)), QColor(Qt::white));
}

// Each check runs under the application palette and its dark-shadow variant. The palette is
// global, so it is restored afterwards. Unselected and fixed cells get no format at all.
TEST(SelectionColours, SelectedAndFocusedCellsReadInEveryPaletteAndDifferFromPlainCells) {
  const QPalette original = QApplication::palette();
  for (const QPalette& palette : {original, WithDarkShadow(original)}) {
    QApplication::setPalette(palette);
    const auto selected = SelectionCellFormat({.selected = true});
    const auto focused = SelectionCellFormat({.selected = true, .focused = true});
    ASSERT_TRUE(selected && focused);
    EXPECT_GE(ContrastRatio(selected->background, selected->text), 4.5);
    EXPECT_GE(ContrastRatio(focused->background, focused->text), 4.5);
    EXPECT_NE(focused->background, palette.color(QPalette::Base));
    EXPECT_NE(focused->background, selected->background);
    EXPECT_FALSE(SelectionCellFormat({}));
    EXPECT_FALSE(SelectionCellFormat({.fixed = true, .selected = true}));
  }
  QApplication::setPalette(original);
}
