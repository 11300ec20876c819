// The program's palette: a disabled control reads as disabled, its text greyed yet legible on the
// button face.
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <algorithm>

#include "support/ProgramLook.h"

namespace {

// The darkest grey inside the button's label area: its text.
int DarkestTextGrey(QPushButton& button) {
  const QImage picture = button.grab().toImage();
  const QRect label = QRect(QPoint(), picture.size()).adjusted(6, 4, -6, -4);
  int darkest = 255;
  for (int y = label.top(); y <= label.bottom(); ++y)
    for (int x = label.left(); x <= label.right(); ++x)
      darkest = std::min(darkest, qGray(picture.pixel(x, y)));
  return darkest;
}

}  // namespace

TEST(ProgramPalette, DisabledButtonTextIsGreyedButStillReadable) {
  const ProgramLook look;
  QPushButton enabled("OK"), disabled("OK");
  disabled.setEnabled(false);
  for (QPushButton* button : {&enabled, &disabled}) button->resize(75, 25);
  const int enabledText = DarkestTextGrey(enabled);
  const int disabledText = DarkestTextGrey(disabled);
  const int face = qGray(enabled.palette().color(QPalette::Button).rgb());
  EXPECT_GE(disabledText - enabledText, 60) << "enabled " << enabledText << ", disabled " << disabledText;
  EXPECT_LE(disabledText, face - 60) << "the greyed text must still stand out from the face " << face;
}
