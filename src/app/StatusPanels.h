#pragma once
// The status bar's panels keep their places whatever they show: a panel whose texts are known is as
// wide as the longest of them in the current language, and the file name takes the room that is
// left without pushing the panel after it.

#include <QLabel>
#include <array>

// Panels in the status bar's order: link state, interface, ECU, file name, unsaved state. Again after
// each language switch.
void FitStatusPanels(const std::array<QLabel*, 5>& panels);

// The file-name panel: a name longer than the panel is shown shortened in its middle, so that its
// start and its extension stay in sight; text() keeps the whole name.
class FileNamePanel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
