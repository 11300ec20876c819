// Read-outs whose panel comes from a picture look exactly like those the application's style draws
// in place, in every state and after a change of palette.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "components/CachedPanelStyle.h"
#include "components/spSkinGEdit.h"

namespace {

// A plain and a cached read-out side by side on one window, showing the same text.
struct Pair {
  Pair(QSize size, const QString& text, CachedPanelStyle::Ground ground = CachedPanelStyle::Ground::Window) {
    window.resize(2 * size.width() + 30, size.height() + 20);
    plain = new TspSkinGEdit(&window);
    cached = new TspSkinGEdit(&window);
    CachedPanelStyle::Apply(cached, ground);
    for (TspSkinGEdit* edit : {plain, cached}) {
      edit->resize(size);
      edit->SetReadOnly(true);
      edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      edit->SetText(text);
    }
    plain->move(10, 10);
    cached->move(size.width() + 20, 10);
  }
  // Each read-out as the window shows it.
  std::pair<QImage, QImage> Pictures() {
    const QImage all = window.grab().toImage();
    return {all.copy(plain->geometry()), all.copy(cached->geometry())};
  }

  QWidget window;
  TspSkinGEdit* plain = nullptr;
  TspSkinGEdit* cached = nullptr;
};

}  // namespace

TEST(CachedPanelStyle, DrawsThePixelsOfTheApplicationStyle) {
  for (QSize size : {QSize(52, 26), QSize(75, 28), QSize(55, 22)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    Pair pair(size, "12.34");
    auto [plain, cached] = pair.Pictures();
    EXPECT_EQ(plain, cached);

    pair.plain->setEnabled(false);
    pair.cached->setEnabled(false);
    std::tie(plain, cached) = pair.Pictures();
    EXPECT_EQ(plain, cached) << "disabled";

    // A new palette (the skin's colours) draws new pictures.
    QPalette palette = pair.window.palette();
    palette.setColor(QPalette::Window, QColor(226, 229, 233));
    palette.setColor(QPalette::Base, QColor(250, 240, 200));
    pair.window.setPalette(palette);
    pair.plain->setEnabled(true);
    pair.cached->setEnabled(true);
    std::tie(plain, cached) = pair.Pictures();
    EXPECT_EQ(plain, cached) << "new palette";
    EXPECT_EQ(cached.pixelColor(size.width() / 2, size.height() - 3), QColor(250, 240, 200));
  }
}

namespace {

// The largest difference of one channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  return largest;
}

}  // namespace

TEST(CachedPanelStyle, OverAnotherControlShowsItAtTheCornersAsTheApplicationStyleDoes) {
  // Read-outs over a dial: what is under them shows through the panel's rounded corners.
  for (QSize size : {QSize(67, 26), QSize(58, 26)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    Pair pair(size, "2450", CachedPanelStyle::Ground::Control);
    // The control under both, in a colour of its own (not the window's).
    auto* under = new QWidget(&pair.window);
    under->setGeometry(pair.window.rect());
    QPalette palette = under->palette();
    palette.setColor(QPalette::Window, QColor(20, 90, 160));
    under->setPalette(palette);
    under->setAutoFillBackground(true);
    under->lower();
    EXPECT_FALSE(pair.cached->testAttribute(Qt::WA_OpaquePaintEvent));
    auto [plain, cached] = pair.Pictures();
    EXPECT_LE(LargestDifference(plain, cached), 1);
    EXPECT_EQ(cached.pixelColor(0, 0), QColor(20, 90, 160));  // the ground, not a painted corner
    pair.plain->setEnabled(false);
    pair.cached->setEnabled(false);
    std::tie(plain, cached) = pair.Pictures();
    EXPECT_LE(LargestDifference(plain, cached), 1) << "disabled";
  }
}
