/*
 * Builds the dashboard's controls as children of a given parent, each with an object name and a
 * fixed geometry, and sets the look and accessibility text they share. The setters compare before
 * changing anything, so calling them on every tick with the same values leaves the controls as
 * they are.
 */
#include "app/DashboardControls.h"

#include <QLabel>
#include <QPushButton>

#include "components/CachedPanelStyle.h"
#include "components/ThermometerBar.h"
#include "platform/qt/Translation.h"

namespace dash {

namespace {
constexpr plat::TColor kPlainIndicator = 0xD77800;  // bars the design leaves at the component's colour
}  // namespace

TspSkinGEdit* NewReadout(QWidget* parent, const char* name, QRect geometry, Qt::Alignment alignment,
                         ReadoutGround ground) {
  auto* readout = new TspSkinGEdit(parent);
  readout->setObjectName(name);
  readout->setGeometry(geometry);
  readout->SetReadOnly(true);
  readout->SetLiveReadout(true);
  readout->setFocusPolicy(Qt::ClickFocus);  // to be selected and copied from, not a Tab stop
  // The ground picks which cached panel style paints behind the read-out's text.
  CachedPanelStyle::Apply(readout, ground == ReadoutGround::Window ? CachedPanelStyle::Ground::Window
                                                                   : CachedPanelStyle::Ground::Control);
  // Callers give only the horizontal alignment, because vertical centring is always added here.
  readout->setAlignment(alignment | Qt::AlignVCenter);
  readout->SetFormato(plat::ffFixed);
  readout->SetPrecision(4);
  readout->SetDigitos(2);
  // A new read-out starts with empty text rather than showing 0.
  Blank(readout);
  return readout;
}

void NameAfter(TspSkinGEdit* readout, QLabel* label) {
  label->setBuddy(readout);
}

void NameAs(TspSkinGEdit* readout, const char* name) {
  readout->setAccessibleName(QString::fromUtf8(name));
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                 Qt::Alignment alignment) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  // Plain text, so a caption is never taken as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(geometry);
  label->setAlignment(alignment);
  return label;
}

ThermometerBar* NewBar(QWidget* parent, const char* name, QRect geometry, bool vertical, double max,
                       bool showScale) {
  auto* bar = new ThermometerBar(parent);
  bar->setObjectName(name);
  bar->setGeometry(geometry);
  bar->SetVertical(vertical);
  bar->SetRange(0, max);
  bar->SetShowScale(showScale);
  // Every new bar gets this colour until ApplyBarColours or a refresh recolours it.
  bar->SetIndicatorColor(kPlainIndicator);
  return bar;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* text, QRect geometry) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  // A click on the button leaves keyboard focus where it was.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

InstrumentColours InstrumentColoursOf(const SkinColours& colours) {
  // Positional initialisation, so the order here must match the struct's fields: face, text,
  // highlight, shadow.
  return {plat::ColorFromQColor(colours.btnFace), plat::ColorFromQColor(colours.btnText),
          plat::ColorFromQColor(colours.btnHighlight), plat::ColorFromQColor(colours.btnShadow)};
}

void ApplyBarColours(ThermometerBar* bar, const InstrumentColours& colours) {
  bar->SetColor(colours.face);
  bar->SetIndicatorBackgroundColor(colours.highlight);
  bar->SetTickColor(colours.text);
}

void Describe(QWidget* control, const QString& description) {
  if (control->accessibleDescription() != description) control->setAccessibleDescription(description);
}

void SetPointSize(TspSkinGEdit* readout, int points) {
  QFont font = readout->font();
  // Returning early skips setFont, and with it the relayout and repaint, when the size is already
  // right.
  if (font.pointSize() == points) return;
  font.setPointSize(points);
  readout->setFont(font);
}

}  // namespace dash
