// What a screen reader calls a control after the labels of its window: a label on a page of a stack
// that the user is not shown names no control of another page.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QWidget>

#include "components/ControlNames.h"

TEST(ControlNames, ALabelOnAPageNotShownNamesOnlyTheControlsOfItsOwnPage) {
  // A window with a stack on the left whose hidden page holds a label level with the edits on the
  // right, and a read-out of its own.
  QWidget window;
  window.resize(400, 200);
  auto* pages = new QStackedWidget(&window);
  pages->setGeometry(0, 0, 200, 200);
  auto* shownPage = new QWidget;
  auto* hiddenPage = new QWidget;
  pages->addWidget(shownPage);
  pages->addWidget(hiddenPage);
  auto* hiddenCaption = new QLabel("Cells with Info", hiddenPage);
  hiddenCaption->setGeometry(10, 50, 100, 20);
  auto* hiddenReadout = new QLineEdit(hiddenPage);
  hiddenReadout->setGeometry(120, 50, 60, 20);
  auto* shownCaption = new QLabel("Speed", shownPage);
  shownCaption->setGeometry(10, 100, 100, 20);

  auto* beside = new QLineEdit(&window);  // level with the hidden page's label only
  beside->setGeometry(250, 50, 60, 20);
  auto* besideShown = new QLineEdit(&window);  // level with the shown page's label
  besideShown->setGeometry(250, 100, 60, 20);
  auto* captioned = new QLineEdit(&window);  // a caption of its own
  captioned->setGeometry(320, 50, 60, 20);
  NameCaptionless(captioned, "Correcting Map");
  pages->setCurrentWidget(shownPage);

  NameAfterLabels(window);

  EXPECT_EQ(beside->accessibleName().toStdString(), "");
  EXPECT_EQ(besideShown->accessibleName().toStdString(), "Speed");
  EXPECT_EQ(captioned->accessibleName().toStdString(), "Correcting Map");
  // The hidden page's own read-out is named by its own label, ready for when the page shows.
  EXPECT_EQ(hiddenReadout->accessibleName().toStdString(), "Cells with Info");
}
