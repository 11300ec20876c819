/*
 * Draws each of the program's pictures with QPainter into a transparent, antialiased image of the
 * size its table row gives, and lists which picture files exist. PictureFiles gathers names and
 * sizes from the image-control table, the window pictures in PanelPictures.def and the wizard
 * table, keeping each name once. DrawPanelPicture looks a name up in that list, then picks a
 * helper by exact name or by prefix. The helpers share fillFace for a shaded rounded face,
 * pictureFont for text, and a few fixed colours.
 */
#include "components/PanelPictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <optional>

namespace {

// Petrol and gas set the switch colours, and gas also lights the level segments; idle marks off or
// absent states.
const QColor kPetrol(230, 150, 30);
const QColor kGas(40, 170, 70);
const QColor kDark(45, 48, 52);
const QColor kIdle(130, 134, 140);

QFont pictureFont(int pixelSize, bool bold = true) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

// Shaded top to bottom, lighter above and darker below, with an outline darker still; switches,
// lamps, badges and banners lie on it.
void fillFace(QPainter& p, const QRectF& r, const QColor& colour, qreal radius) {
  QLinearGradient shade(r.topLeft(), r.bottomLeft());
  shade.setColorAt(0, colour.lighter(135));
  shade.setColorAt(1, colour.darker(125));
  p.setPen(QPen(colour.darker(170), 1.5));
  p.setBrush(shade);
  p.drawRoundedRect(r, radius, radius);
}

// The front switch: a face in the fuel's colour, its letter, and the gas level in four segments
// (level -1: no level shown; 0: reserve).
void drawSwitch(QPainter& p, const QSize& size, const QColor& colour, const QString& letter, int level) {
  fillFace(p, QRectF(2, 2, size.width() - 4, size.height() - 4), kDark, 10);
  p.setPen(colour);
  p.setFont(pictureFont(30));
  p.drawText(QRectF(0, 6, size.width(), 40), Qt::AlignCenter, letter);
  if (level < 0) return;
  // Four 15-pixel segments with three 4-pixel gaps are 72 pixels wide, so a 100-pixel picture
  // starts them at (100 - 72) / 2 = 14.
  const qreal segmentWidth = 15, gap = 4, left = (size.width() - 4 * segmentWidth - 3 * gap) / 2;
  for (int i = 0; i < 4; ++i) {
    const QRectF segment(left + i * (segmentWidth + gap), 56, segmentWidth, 20);
    // Level k lights the first k segments: level 0 lights none, and level 4 or more lights all
    // four.
    const bool lit = i < level;
    p.setPen(QPen(kIdle, 1));
    p.setBrush(lit ? QColor(kGas) : QColor(kDark).lighter(140));
    p.drawRoundedRect(segment, 3, 3);
  }
  // The red R lies over the unlit segments, centred across the picture.
  if (level == 0) {
    p.setPen(QColor(220, 40, 40));
    p.setFont(pictureFont(12));
    p.drawText(QRectF(0, 56, size.width(), 20), Qt::AlignCenter, QStringLiteral("R"));
  }
}

void drawLamp(QPainter& p, const QSize& size, const QColor& colour) {
  fillFace(p, QRectF(1, 1, size.width() - 2, size.height() - 2), colour, 8);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 60));
  p.drawRoundedRect(QRectF(6, 4, size.width() - 12, size.height() / 3.0), 5, 5);
}

void drawBadge(QPainter& p, const QSize& size, const QColor& colour, const QString& text) {
  fillFace(p, QRectF(1, 1, size.width() - 2, size.height() - 2), colour, 6);
  p.setPen(Qt::white);
  // Texts longer than two characters, such as "CAN", use the smaller size so they fit the badge.
  p.setFont(pictureFont(text.size() > 2 ? 11 : 14));
  p.drawText(QRectF(0, 0, size.width(), size.height()), Qt::AlignCenter, text);
}

// A small engine outline, the usual check-engine sign.
void drawEngine(QPainter& p, const QSize& size, const QColor& colour) {
  // The four rectangles only touch, and simplified() merges them into one outline so their shared
  // edges are not stroked.
  QPainterPath engine;
  engine.addRect(9, 15, 20, 13);
  engine.addRect(14, 11, 10, 4);
  engine.addRect(5, 18, 4, 7);
  engine.addRect(29, 17, 5, 9);
  p.setPen(QPen(colour.darker(150), 1.5));
  p.setBrush(colour);
  p.drawPath(engine.simplified());
  // The outline uses fixed coordinates and does not scale with the picture.
  Q_UNUSED(size);
}

void drawLoop(QPainter& p, const QColor& colour, bool closed) {
  p.setPen(QPen(colour, 3));
  p.setBrush(Qt::NoBrush);
  const QRectF ring(8, 8, 24, 24);
  if (closed) {
    p.drawEllipse(ring);
  } else {
    // Qt measures angles in sixteenths of a degree: the arc starts at 60 degrees and spans 280,
    // leaving an 80-degree gap for an open loop.
    p.drawArc(ring, 60 * 16, 280 * 16);
  }
}

void drawLogo(QPainter& p, const QSize& size) {
  p.setPen(QColor(40, 90, 150));
  p.setFont(pictureFont(30));
  p.drawText(QRectF(0, 0, size.width(), size.height() - 14), Qt::AlignCenter, QStringLiteral("Mervane"));
  p.setPen(kIdle);
  p.setFont(pictureFont(10, false));
  p.drawText(QRectF(0, size.height() - 16, size.width(), 14), Qt::AlignCenter,
             QStringLiteral("gas injection tuning"));
}

void drawAbout(QPainter& p, const QSize& size) {
  QLinearGradient sky(0, 0, 0, size.height());
  sky.setColorAt(0, QColor(30, 70, 120));
  sky.setColorAt(1, QColor(12, 28, 52));
  p.fillRect(QRect(QPoint(0, 0), size), sky);
  p.setPen(QPen(QColor(80, 200, 120), 3));
  // Each step widens the square by 28 and moves its corner back by 14, so all four arcs share the
  // centre (295, 65).
  for (int i = 0; i < 4; ++i)
    p.drawArc(QRectF(250 - i * 14, 20 - i * 14, 90 + i * 28, 90 + i * 28), 20 * 16, 140 * 16);
  p.setPen(Qt::white);
  p.setFont(pictureFont(38));
  p.drawText(QRectF(24, 30, 320, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Mervane"));
  p.setFont(pictureFont(13, false));
  p.drawText(QRectF(26, 90, 320, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Set-up, tuning and diagnosis"));
  p.drawText(QRectF(26, 112, 320, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("of gas-injection control units"));
}

// The wizard's banner: a wide lit panel; the text lies over it.
void drawBanner(QPainter& p, const QSize& size, const QColor& colour) {
  fillFace(p, QRectF(1, 1, size.width() - 2, size.height() - 2), colour, 12);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 50));
  p.drawRoundedRect(QRectF(10, 5, size.width() - 20, size.height() / 3.0), 8, 8);
}

// A range light: a round lamp in a dark ring.
void drawRangeLight(QPainter& p, const QSize& size, const QColor& colour) {
  const QRectF ring(1, 1, size.width() - 2, size.height() - 2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 40));
  p.drawEllipse(ring);
  // The glow's centre sits 4 pixels up and left for a highlight, and the lamp is inset 3 pixels so
  // the dark ring shows around it.
  QRadialGradient glow(ring.center() - QPointF(4, 4), ring.width() / 2);
  glow.setColorAt(0, colour.lighter(160));
  glow.setColorAt(1, colour);
  p.setBrush(glow);
  p.drawEllipse(ring.adjusted(3, 3, -3, -3));
}

}  // namespace

std::vector<PictureFile> PictureFiles() {
  std::vector<PictureFile> files;
  // A name already listed is skipped, so the first entry wins, in the order panel table, window
  // pictures, wizard table.
  const auto add = [&files](const PictureFile& file) {
    for (const PictureFile& known : files)
      if (QLatin1String(known.name) == QLatin1String(file.name)) return;
    files.push_back(file);
  };
  for (const PanelImageRow& image : kPanelImageTable) add({image.file, image.width, image.height});
// Only window-picture entries expand to calls here; the other two kinds expand to nothing, because
// they come from the tables.
#define MERVANE_PANEL_IMAGE(...)
#define MERVANE_WINDOW_PICTURE(file, width, height) add({file, width, height});
#define MERVANE_WIZARD_PICTURE(...)
#include "components/PanelPictures.def"
#undef MERVANE_PANEL_IMAGE
#undef MERVANE_WINDOW_PICTURE
#undef MERVANE_WIZARD_PICTURE
  for (const WizardPictureRow& picture : kWizardPictureTable)
    add({picture.file, picture.width, picture.height});
  return files;
}

QImage DrawPanelPicture(const QString& name) {
  std::optional<PictureFile> picture;
  // The list is rebuilt on each call; names compare case-sensitively.
  for (const PictureFile& candidate : PictureFiles())
    if (name == QLatin1String(candidate.name)) picture = candidate;
  // An unlisted name yields a null image.
  if (!picture) return {};
  const QSize size(picture->width, picture->height);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // Parts that no helper paints stay transparent.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  // Switch pictures: "F" gas, "FN" petrol, then "R" reserve, "k-4" the gas level, "Off" no ECU.
  if (name == "FOff") {
    drawSwitch(p, size, kIdle, QStringLiteral("OFF"), -1);
  } else if (name.startsWith("FN")) {
    const QString rest = name.mid(2);
    // "FN" alone shows no level, "FNR" gives 0, and "FN3" gives 3; a non-digit after "FN" also
    // gives 0 through toInt.
    const int level = rest.isEmpty() ? -1 : rest == "R" ? 0 : rest.left(1).toInt();
    drawSwitch(p, size, kPetrol, QStringLiteral("N"), level);
  } else if (name.startsWith('F')) {
    const QString rest = name.mid(1);
    // Reached only after "FOff" and the "FN" names are excluded; "F" alone gives toInt of an empty
    // string, 0, so the reserve R is drawn.
    drawSwitch(p, size, kGas, QStringLiteral("G"), rest == "R" ? 0 : rest.left(1).toInt());
  } else if (name == "BTG") {
    drawLamp(p, size, QColor(30, 180, 60));
  } else if (name == "BTR") {
    drawLamp(p, size, QColor(215, 35, 35));
  } else if (name == "BTROff") {
    drawLamp(p, size, QColor(95, 25, 25));
  } else if (name == "BTY") {
    drawLamp(p, size, QColor(235, 170, 20));
  } else if (name == "IMNoOBD2") {
    drawBadge(p, size, kIdle, QStringLiteral("--"));
  } else if (name == "IMCAN") {
    drawBadge(p, size, QColor(40, 110, 190), QStringLiteral("CAN"));
  } else if (name == "IMISO") {
    drawBadge(p, size, QColor(120, 80, 170), QStringLiteral("ISO"));
  } else if (name == "imLC") {
    drawLoop(p, kGas, true);
  } else if (name == "imLA") {
    drawLoop(p, kPetrol, false);
  } else if (name == "imNoLA") {
    drawLoop(p, kIdle, false);
  } else if (name == "IMCHECK") {
    drawEngine(p, size, QColor(235, 170, 20));
  } else if (name == "IMNoCHECK") {
    drawEngine(p, size, kIdle);
  } else if (name == "IMWSmall") {
    drawLogo(p, size);
  } else if (name == "IAbout") {
    drawAbout(p, size);
  } else if (name == "ATV" || name == "ACV") {
    (name == "ATV" ? drawBanner : drawRangeLight)(p, size, QColor(40, 170, 60));
  } else if (name == "ATA" || name == "ACA") {
    (name == "ATA" ? drawBanner : drawRangeLight)(p, size, QColor(235, 170, 20));
  } else if (name == "ATR" || name == "ACR") {
    (name == "ATR" ? drawBanner : drawRangeLight)(p, size, QColor(210, 35, 35));
  } else if (name == "ATROff" || name == "ACROff") {
    (name == "ATROff" ? drawBanner : drawRangeLight)(p, size, QColor(70, 30, 30));
  }
  // A listed name that no branch matches returns a transparent image of its listed size.
  return image;
}
