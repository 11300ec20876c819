#pragma once
// Small helpers the dashboard and its panels share: making their controls, showing values in the
// read-outs, showing and hiding controls, the colours they use and the skin's colours they take, and
// reading the link, which may be missing.

#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "components/SkinColours.h"
#include "components/spSkinGEdit.h"
#include "link/LinkView.h"
#include "platform/qt/Graphics.h"

class QLabel;
class QPushButton;
class ThermometerBar;

namespace dash {

constexpr plat::TColor kGreen = 0x19C819;
constexpr plat::TColor kYellow = plat::clYellow;
constexpr plat::TColor kRed = plat::clRed;

// Where a read-out stands: on the window's plain background, where its panel comes from a picture
// (read-outs repaint on every tick), or over another control, whose pixels show at its corners.
enum class ReadoutGround { Window, Control };

// A read-out: read-only, fixed point with 2 decimals (precision 4). Its text is a value, which window
// translation leaves as it is.
TspSkinGEdit* NewReadout(QWidget* parent, const char* name, QRect geometry, Qt::Alignment alignment,
                         ReadoutGround ground = ReadoutGround::Window);
// What a screen reader calls a read-out: the text of the label beside it, or, where it has none that
// is its own, a name of its own (a window text, translated with the window).
void NameAfter(TspSkinGEdit* readout, QLabel* label);
void NameAs(TspSkinGEdit* readout, const char* name);
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// A bar from 0 to `max`, in the component's own indicator colour.
ThermometerBar* NewBar(QWidget* parent, const char* name, QRect geometry, bool vertical, double max,
                       bool showScale);
QPushButton* NewButton(QWidget* parent, const char* name, const char* text, QRect geometry);

// The skin's colours as the instruments take them.
struct InstrumentColours {
  plat::TColor face, text, highlight, shadow;
};
InstrumentColours InstrumentColoursOf(const SkinColours& colours);
void ApplyBarColours(ThermometerBar* bar, const InstrumentColours& colours);
void SetPointSize(TspSkinGEdit* readout, int points);
// What a screen reader says of a control's state after its name; set only when it changes, so that
// a reader hears of a change once. The text is in the current language.
void Describe(QWidget* control, const QString& description);

inline void ShowReal(TspSkinGEdit* readout, double value) {
  readout->SetVariable(value);
}
inline void ShowInteger(TspSkinGEdit* readout, int value) {
  readout->SetVariable(value);
}
inline void Blank(TspSkinGEdit* readout) {
  readout->SetText(QString());
}

// Shows or hides a control only when that changes something: the refresh runs every 50 ms.
inline void SetShown(QWidget* widget, bool shown) {
  if (widget && widget->isHidden() == shown) widget->setVisible(shown);
}
inline bool IsShown(const QWidget* widget) {
  return widget && !widget->isHidden();
}

// Commands always go to the first ECU.
inline void Send(LinkView& link, const EcuCommandFrame& frame) {
  link.SendEcuFrame(0, frame);
}

}  // namespace dash
