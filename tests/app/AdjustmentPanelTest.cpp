// The dashboard's correction and added-time panels: their steps of the working copy, the read-outs
// and menu entries that follow it, and captions that read whole in every shipped language
// (word-wrapped and centred, no line cut off at the top or the bottom of their box).
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "app/DashboardFixture.h"
#include "components/FittedCaption.h"
#include "components/spSkinGEdit.h"
#include "platform/qt/Translation.h"
#include "session/ConfigSend.h"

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

TEST(AdjustmentPanel, CaptionsFitTheirBoxInEveryLanguage) {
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

TEST(AdjustmentPanel, StepsTheWorkingCopyAndShowsIt) {
  DashboardRig rig;
  AdjustmentPanel& d = rig.board->Adjustments();
  EcuSession& session = rig.session;
  rig.link.linkState[0] = 1;  // no ECU: only the working copy changes
  session.WriteWord(ConfigBlock::Cnf, 4, 1990);
  session.WriteWord(ConfigBlock::Cnf, 3, 4999);

  d.spSkinButton12->click();  // + 1 %
  EXPECT_EQ(session.WorkingCnf()[4], 2000);
  EXPECT_TRUE(session.ConfigUnsaved());
  EXPECT_EQ(session.Debt(OwedBlock::Configuration).dueInTicks, 0);
  const std::uint64_t revision = session.Changes.Revision(ConfigBlock::Cnf);
  d.spSkinButton12->click();  // at the limit: nothing at all
  EXPECT_EQ(session.WorkingCnf()[4], 2000);
  EXPECT_EQ(session.Changes.Revision(ConfigBlock::Cnf), revision);
  d.spSkinButton14->click();  // + .05 mS
  EXPECT_EQ(session.WorkingCnf()[3], 5000);
  rig.board->RefreshConfigurationControls();
  EXPECT_EQ(d.GECORRECCION->Text(), "200");
  EXPECT_EQ(d.GESUMATI->Text(), "5.00");
  EXPECT_TRUE(rig.link.sent.empty());

  // With an ECU on line a step restarts the send countdown (the main timer sends 400 ms later).
  rig.link.linkState[0] = 2;
  session.WriteWord(ConfigBlock::Cnf, 4, -15);
  d.spSkinButton11->click();  // - 1 %
  d.spSkinButton13->click();  // - .05 mS
  EXPECT_EQ(session.WorkingCnf()[4], -25);
  EXPECT_EQ(session.WorkingCnf()[3], 4950);
  EXPECT_EQ(session.Debt(OwedBlock::Configuration).dueInTicks, kSendDelayTicks);
  rig.board->RefreshConfigurationControls();
  EXPECT_EQ(d.GECORRECCION->Text(), "-2");
  EXPECT_EQ(d.GESUMATI->Text(), "4.95");

  // The menu entries these items govern.
  session.WriteWord(ConfigBlock::Cnf, 26, 0);
  session.WriteWord(ConfigBlock::Cnf, 61, 1);
  rig.host.menuEntries.MTablasdeSustitucion1->setEnabled(true);
  rig.board->RefreshConfigurationControls();
  EXPECT_FALSE(rig.host.menuEntries.MapadeCorreccin1->isEnabled());
  EXPECT_TRUE(rig.host.menuEntries.MotorenV1->isEnabled());
  EXPECT_FALSE(rig.host.menuEntries.MTablasdeSustitucion1->isEnabled());
  session.WriteWord(ConfigBlock::Cnf, 26, 2);
  session.WriteWord(ConfigBlock::Cnf, 61, 0);
  rig.board->RefreshConfigurationControls();
  EXPECT_TRUE(rig.host.menuEntries.MapadeCorreccin1->isEnabled());
  EXPECT_FALSE(rig.host.menuEntries.MotorenV1->isEnabled());
  EXPECT_EQ(rig.canvas.depth(), 0);
}
