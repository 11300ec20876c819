#include "app/StatusPanels.h"

#include <QFontMetrics>
#include <QLayout>
#include <QPainter>
#include <QStatusBar>
#include <QStringList>
#include <QStyle>
#include <algorithm>
#include <string>
#include <vector>

#include "components/TextFit.h"
#include "platform/MessageText.h"
#include "session/MainTimer.h"
#include "session/PlatformTable.h"

namespace {

constexpr int kLastComPort = 25;
// The other panels show their texts whole; the file name, shortened in its middle, takes the rest of
// the window's width: room for a few letters where the screen has it, and it is the first panel to
// give way where it has not.
constexpr int kFileNameRoom = 48;
// The serial number with the most digits an ECU can report.
constexpr std::uint32_t kLongestSerialNumber = 0xFFFFFFFE;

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

// The width of a panel that shows the widest of `texts` whole.
int PanelWidthFor(const QLabel* panel, const QStringList& texts) {
  return WidestTextWidth(panel->fontMetrics(), texts) + panel->margin() * 2 + panel->frameWidth() * 2;
}

// As wide as the widest of its texts, no wider: the file name panel takes the rest, and no panel
// moves when another shows a shorter or longer text.
void FitTo(QLabel* panel, const QStringList& texts) {
  panel->setFixedWidth(PanelWidthFor(panel, texts));
}

// The widest of the texts each part of the ECU panel can show: model names, firmware versions and
// serial numbers.
QString WidestOf(const QFontMetrics& metrics, const QStringList& texts) {
  QString widest;
  for (const QString& text : texts)
    if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest)) widest = text;
  return widest;
}

QString WidestEcuText(const QFontMetrics& metrics) {
  QStringList models{Q(LoadMessageText(1028))};
  for (const FirmwarePlatform& platform : PlatformTable)
    if (platform.IsRealPlatform()) models << Q(platform.DisplayNameUpTo4) << Q(platform.DisplayNameOver4);
  QStringList firmware;
  for (const std::uint32_t version : VersionsOfEveryDigit()) firmware << Q(FirmwareVersionText(version));
  const QString serial = WithWidestDigits(metrics, Q(SerialNumberText(kLongestSerialNumber)));
  return Q(EcuPanelText(WidestOf(metrics, models).toStdString(), WidestOf(metrics, firmware).toStdString(),
                        serial.toStdString()));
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
  // A file name of any length stays within its panel, which gives way before any other.
  fileName->setMinimumWidth(0);
  fileName->setSizePolicy(QSizePolicy::Ignored, fileName->sizePolicy().verticalPolicy());
}

int StatusBarRoom(const std::array<QLabel*, 5>& panels, QStatusBar& bar) {
  // The bar measures its panels as they are fitted now, not as it last laid them out.
  if (QLayout* layout = bar.layout()) layout->activate();
  const QLabel* ecu = panels[2];
  const int ecuRoom = PanelWidthFor(ecu, {WidestEcuText(ecu->fontMetrics())});
  return bar.minimumSizeHint().width() + std::max(0, ecuRoom - ecu->sizeHint().width()) + kFileNameRoom;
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
