// The captions of the dashboard's adjustment panels read whole in every shipped language: word-wrapped
// and centred, no line cut off at the top or the bottom of their box.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLabel>

#include "app/DashboardFixture.h"
#include "components/FittedCaption.h"
#include "platform/qt/Translation.h"

namespace {

QFont DrawnFont(const QLabel& label) {
  const auto* fitted = dynamic_cast<const FittedCaption*>(&label);
  return fitted ? fitted->FittedFont() : label.font();
}

// Whether any pixel of row `y` differs from the background.
bool RowHasInk(const QImage& picture, int y, QColor background) {
  for (int x = 0; x < picture.width(); ++x)
    if (picture.pixelColor(x, y) != background) return true;
  return false;
}

}  // namespace

TEST(AdjustmentCaptions, FitTheirBoxInEveryLanguage) {
  plat::ResetTranslations();
  plat::SetLocaleFolder(QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/locale");
  for (const char* language : {"en", "es"}) {
    plat::UseLanguage(language);
    DashboardRig rig;
    plat::TranslateComponent(&rig.client);
    for (const char* name : {"spSkinStdLabel49", "spSkinStdLabel50"}) {
      auto* caption = rig.client.findChild<QLabel*>(name);
      ASSERT_NE(caption, nullptr) << name;
      SCOPED_TRACE(std::string(language) + " " + name + ": " + caption->text().toStdString());
      const QRect box = caption->contentsRect();
      const QRect needed =
          QFontMetrics(DrawnFont(*caption))
              .boundingRect(box, int(caption->alignment()) | Qt::TextWordWrap, caption->text());
      EXPECT_LE(needed.height(), box.height());
      EXPECT_LE(needed.width(), box.width());
      EXPECT_TRUE(box.contains(needed));

      // Drawn: ink inside the box, none on its first and last rows (a cut line shows there).
      const QImage picture = caption->grab().toImage();
      const QColor background = caption->palette().color(caption->backgroundRole());
      EXPECT_FALSE(RowHasInk(picture, 0, background));
      EXPECT_FALSE(RowHasInk(picture, picture.height() - 1, background));
      bool inked = false;
      for (int y = 0; y < picture.height() && !inked; ++y) inked = RowHasInk(picture, y, background);
      EXPECT_TRUE(inked);
    }
  }
  plat::ResetTranslations();
}
