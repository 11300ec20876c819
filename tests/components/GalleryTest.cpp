// Writes pictures of the value edit boxes and the LED meters, shown the way the windows set them
// up, into the "gallery" folder next to this test program, for people to look at. It also checks
// that what reaches the screen is what the controls painted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include "components/GVumetro.h"
#include "components/spSkinGEdit.h"

using namespace plat;

namespace {

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The dashboard's meter setup: scale to 1000, three bands, no outlines for unlit LEDs.
void DashboardStyle(TGVumetro& meter, int position) {
  meter.AjustarPropiedad(21, 1000);
  meter.AjustarPropiedad(0, 350);
  meter.AjustarPropiedad(1, 580);
  meter.AjustarPropiedad(2, 1000);
  const TColor colours[3] = {RGBColor(25, 200, 25), clYellow, clRed};
  for (int band = 0; band < 3; ++band) {
    meter.AjustarColor(band, colours[band]);
    meter.AjustarColor(10 + band, colours[band]);
  }
  meter.AjustarBool(2, false);
  meter.AjustarPropiedad(26, 0);
  meter.AjustarPropiedad(22, position);
}

TspSkinGEdit* ReadOut(QWidget* parent, int x, int y) {
  auto* box = new TspSkinGEdit(parent);
  box->SetReadOnly(true);
  box->SetPrecision(4);
  box->SetDigitos(2);
  box->SetFormato(ffFixed);
  box->setGeometry(x, y, 100, 24);
  return box;
}

}  // namespace

TEST(Gallery, WritesPicturesOfEditBoxesAndMeters) {
  TFormatSettings saved = FormatSettings();
  FormatSettings() = TFormatSettings{};

  QWidget boxes;
  boxes.resize(340, 70);
  ReadOut(&boxes, 10, 10)->SetVariable(1234.567);
  ReadOut(&boxes, 120, 10)->SetVariable(-3);
  ReadOut(&boxes, 230, 10)->SetVariable(0.006);
  ReadOut(&boxes, 10, 40)->SetVariable(12345.6);
  ReadOut(&boxes, 120, 40)->SetVariable(u"Sin conexión");
  auto* typed = new TspSkinGEdit(&boxes);  // an editable box with its default format
  typed->setGeometry(230, 40, 100, 24);
  typed->SetVariable(2.5);

  QWidget meters;
  meters.resize(200, 110);
  auto* plain = new TGVumetro(&meters);
  plain->move(10, 10);
  auto* dashboard = new TGVumetro(&meters);
  dashboard->move(10, 35);
  DashboardStyle(*dashboard, 500);
  auto* centred = new TGVumetro(&meters);
  centred->move(10, 60);
  centred->SetWidth(161);
  centred->AjustarBool(0, true);
  auto* vertical = new TGVumetro(&meters);
  vertical->move(180, 10);
  vertical->SetWidth(16);
  vertical->SetHeight(81);
  vertical->AjustarBool(3, true);
  vertical->AjustarPropiedad(22, 80);

  boxes.show();
  meters.show();
  Settle();
  QImage boxesPicture = boxes.grab().toImage();
  QImage metersPicture = meters.grab().toImage();

  // What the meters painted is what the windows show: the frame and lit LEDs of the dashboard meter.
  EXPECT_EQ(metersPicture.pixelColor(10, 35), QColor(0x47, 0x76, 0xA5));
  EXPECT_EQ(metersPicture.pixelColor(10 + 6, 35 + 8), QColor(25, 200, 25));
  EXPECT_EQ(metersPicture.pixelColor(10 + 36, 35 + 8), QColor(255, 255, 0));
  EXPECT_EQ(metersPicture.pixelColor(10 + 42, 35 + 8), QColor(255, 255, 255));
  EXPECT_EQ(metersPicture.pixelColor(180 + 8, 10 + 75),
            QColor(0, 128, 0));  // the vertical meter's lowest LED

  const QString folder = QCoreApplication::applicationDirPath() + "/gallery";
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(boxesPicture.save(folder + "/edit-boxes.png"));
  EXPECT_TRUE(metersPicture.save(folder + "/meters.png"));
  EXPECT_FALSE(QImage(folder + "/meters.png").isNull());

  FormatSettings() = saved;
}
