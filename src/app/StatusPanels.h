#pragma once
// The status bar's panels: a panel whose texts are few and short is as wide as the longest of them in
// the current language, so it keeps its place whatever it shows; the ECU panel is as wide as what it
// shows, which changes only when an ECU comes or goes; the file name takes the room that is left
// without pushing the panel after it, and gives way first where the window is narrow.

#include <QLabel>
#include <array>

class QStatusBar;

// Panels in the status bar's order: link state, interface, ECU, file name, unsaved state. Again after
// each language switch.
void FitStatusPanels(const std::array<QLabel*, 5>& panels);

// The width the status bar `bar` of the fitted `panels` needs for the widest text of every panel, the
// longest model name, firmware version and serial number of an ECU among them, and a few letters of
// the file name.
int StatusBarRoom(const std::array<QLabel*, 5>& panels, QStatusBar& bar);

// The file-name panel: a name longer than the panel is shown shortened in its middle, so that its
// start and its extension stay in sight; text() keeps the whole name, the tooltip the whole path.
class FileNamePanel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
