#include "app/StatusPanels.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QStyle>
#include <string>
#include <vector>

#include "components/TextFit.h"
#include "platform/MessageText.h"
#include "session/MainTimer.h"

namespace {

constexpr int kLastComPort = 25;
// The other panels show their texts whole; the file name, shortened in its middle, takes the rest of
// the window's width, down to a few letters.
constexpr int kFileNameMinimumWidth = 48;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Firmware versions written with one hexadecimal digit in every place, "11.11" to "ff.ff": one of
// them is the widest version text in any font.
std::vector<std::uint32_t> VersionsOfEveryDigit() {
  std::vector<std::uint32_t> versions;
  for (std::uint32_t digit = 1; digit <= 0xF; ++digit) versions.push_back(digit * 0x1111);
  return versions;
}

// As wide as the widest of its texts, no wider: the file name panel takes the rest, and no panel
// moves when another shows a shorter or longer text.
void FitTo(QLabel* panel, const QStringList& texts) {
  panel->setFixedWidth(WidestTextWidth(panel->fontMetrics(), texts) + panel->margin() * 2 +
                       panel->frameWidth() * 2);
}

QStringList LinkStates() {
  QStringList texts;
  for (const std::string& text : LinkStatusTexts()) texts << Q(text);
  return texts;
}

QStringList InterfaceTexts() {
  QStringList texts;
  for (std::uint32_t port = 1; port <= kLastComPort; ++port) texts << Q(InterfacePanelText(port));
  for (const std::uint32_t version : VersionsOfEveryDigit()) texts << Q(InterfacePanelText(version));
  return texts;
}

}  // namespace

void FitStatusPanels(const std::array<QLabel*, 5>& panels) {
  const auto& [link, interfacePanel, ecu, fileName, unsaved] = panels;
  FitTo(link, LinkStates());
  FitTo(interfacePanel, InterfaceTexts());
  // The ECU panel follows its text.
  ecu->setSizePolicy(QSizePolicy::Fixed, ecu->sizePolicy().verticalPolicy());
  FitTo(unsaved, {Q(LoadMessageText(1042))});
  // A file name of any length stays within its panel.
  fileName->setMinimumWidth(kFileNameMinimumWidth);
  fileName->setSizePolicy(QSizePolicy::Ignored, fileName->sizePolicy().verticalPolicy());
}

void FileNamePanel::paintEvent(QPaintEvent* event) {
  const QRect room = contentsRect();
  if (fontMetrics().horizontalAdvance(text()) <= room.width()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  style()->drawItemText(&painter, room, int(alignment()), palette(), isEnabled(),
                        fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width()), foregroundRole());
}
