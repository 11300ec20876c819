#include "session/MainTimer.h"

#include <cstdio>

#include "link/LiveWords.h"
#include "platform/EventLoop.h"
#include "platform/MessageText.h"
#include "session/ConfigItems.h"
#include "session/ConfigRead.h"
#include "session/ConfigReread.h"
#include "session/ConfigSend.h"
#include "session/FactoryDefaults.h"
#include "session/LiveState.h"
#include "session/PlatformPredicates.h"
#include "session/PlatformTable.h"
#include "session/SessionConnection.h"

namespace {

using plat::Ms;

constexpr Ms kInterfaceVersionPause{25};
constexpr Ms kFirmwarePause{50};
constexpr Ms kPlatformPause{100};

constexpr std::uint32_t kLastFirmwareWithoutIdentity = 0x100;
constexpr std::uint32_t kFirstFirmwareWithPlatform = 0x226;
// A serial link reports its COM port (1-25) where a USB interface reports its firmware version.
constexpr std::uint32_t kFirstInterfaceVersion = 27;
// Interface firmware from 0x1B to 0x251 is old enough to deserve the update notice.
constexpr std::uint32_t kFirstOldInterfaceVersion = 0x1B;
constexpr std::uint32_t kLastOldInterfaceVersion = 0x251;
constexpr std::uint32_t kSerialNumberBase = 4000000;
constexpr std::uint16_t kStatusCylinderBits = 0xF << 5;  // all the model name looks at
// The sensor items that slow platforms may report blank.
constexpr int kSlowPlatformFilledItems[] = {kCnfGasPressureSensorScale, kCnfGasTemperatureSensor,
                                            kCnfWaterTemperatureSensor};

const char* const kConnecting = "Conectando";
const char* const kIdentifying = "Identificando";
const char* const kReadingConfiguration = "Obteniendo Configuración";
const char* const kConfigurationReadFailed = "Error Leyendo Configuración";
const char* const kSendingConfiguration = "Enviando Configuración";
const char* const kNoEcuFirmware = "N.F.";

std::string MapSendingText(int page) {
  return std::string(kSendingConfiguration) + " " + std::to_string(page);
}

// Up to kConnectTries times: wait, then ask `done`. False when it never said yes, or at once when the
// link has another connection than the one the session is connecting to.
template <typename Done>
bool TryFor(const EcuSession& session, const TQzComm& comm, Ms pause, Done done) {
  for (int i = 0; i < kConnectTries; ++i) {
    plat::pumpingSleep(pause);
    if (ConnectionChanged(session, comm)) return false;
    if (done()) return true;
  }
  return false;
}

}  // namespace

std::string FirmwareVersionText(std::uint32_t version) {
  char text[32];
  std::snprintf(text, sizeof text, "%x.%2.2x", version >> 8, version & 0xFF);
  return text;
}

std::string InterfaceVersionText(std::uint32_t version) {
  return LoadMessageText(1027) + " " + LoadMessageText(1033) + " " + FirmwareVersionText(version);
}

std::string InterfacePanelText(std::uint32_t version) {
  if (version >= kFirstInterfaceVersion) return InterfaceVersionText(version);
  char port[16];
  std::snprintf(port, sizeof port, "COM %u", static_cast<unsigned>(version));
  return port;
}

std::string EcuPanelText(const std::string& model, const std::string& firmware, const std::string& serial) {
  return model + " " + LoadMessageText(1033) + " " + firmware + serial;
}

std::vector<std::string> LinkStatusTexts() {
  std::vector<std::string> texts = {LoadMessageText(1025), LoadMessageText(1026), LoadMessageText(1029),
                                    LoadMessageText(4387), kSendFailedText,       kConnecting,
                                    kIdentifying,          kReadingConfiguration, kConfigurationReadFailed,
                                    kSendingConfiguration};
  for (int page = 0; page < kMapPages; ++page) texts.push_back(MapSendingText(page));
  return texts;
}

std::string EcuModelText(std::int32_t platformNumber, std::uint16_t statusWord) {
  const FirmwarePlatform* platform = FindPlatform(platformNumber);
  if (!platform) return LoadMessageText(1028);
  return platform->DisplayName((statusWord >> 5) & 0xF);
}

std::string SerialNumberText(std::uint32_t serialNumber) {
  if (serialNumber == 0 || serialNumber == 0xFFFFFFFF) return {};
  if (serialNumber > kSerialNumberBase) serialNumber -= kSerialNumberBase;
  return " #" + std::to_string(serialNumber);
}

void MainTimer::Timer1Timer() {
  if (session_.TimerBusy()) return;
  session_.HoldTimer(true);
  switch (comm_.GetLinkState(0)) {
    case kLinkStateInterfaceOnly:
      HandleInterfaceOnly();
      break;
    case kLinkStateOnLine:
      HandleOnLine();
      break;
    case kLinkStateBootMode:
      HandleBootMode();
      break;
    default:
      HandleOffLine();
      break;
  }
  session_.HoldTimer(false);
}

bool MainTimer::SendDueChanges() {
  // A change the ECU has not taken is due as well: it goes now, or the user hears that it did not.
  // A block that owes the ECU nothing any more is no such change.
  if (session_.IsConnected()) session_.ForgetChangesNoLongerOwed(ExchangedMapPages(session_));
  MakeChangesNotTakenDue(session_);
  if (!ConfigSendPending(session_)) return true;
  // A send running below this call, or a connect, cannot be finished from here.
  if (session_.TimerBusy() || session_.SendInProgress() || !session_.IsConnected() ||
      !OnSessionConnection(session_, comm_))
    return false;
  session_.HoldTimer(true);  // no tick inside the sends' waits
  bool held = true;
  if (session_.TakeDueSend(OwedBlock::Configuration)) held = SendConfiguration(session_, comm_);
  for (int page = 0; page < ExchangedMapPages(session_); ++page)
    if (session_.TakeDueSend(MapPageOwed(page))) held = SendMapPage(session_, comm_, page) && held;
  session_.HoldTimer(false);
  return held;
}

void MainTimer::ShowStatus(const std::string& text) {
  session_.mainWindow().SetStatusPanelText(StatusPanel::StatusComm, text);
}

std::string MainTimer::OnLineText() const {
  return session_.SendFailed() ? std::string(kSendFailedText) : LoadMessageText(1029);
}

void MainTimer::ShowInterfaceVersion(std::uint32_t version) {
  session_.mainWindow().SetStatusPanelText(StatusPanel::TrellikVersion, InterfacePanelText(version));
  shownInterfaceVersion_ = version;
}

void MainTimer::HandleOffLine() {
  MainWindowServices& window = session_.mainWindow();
  ShowStatus(LoadMessageText(1025));
  window.SetStatusPanelText(StatusPanel::TrellikVersion, "");
  shownInterfaceVersion_ = 0;
  window.SetStatusPanelText(StatusPanel::DolvexVersion, "");
  shownEcuPanel_.reset();
  window.ClearDashboard();
  window.RefreshConfigurationControls();
  window.ResetObdPanel();
  session_.MoveLinkState(SessionLinkState::OffLine);
  session_.ForgetIdentity();
  session_.ArmLockNotice();
  window.ResetLambdaLayout();
}

void MainTimer::HandleInterfaceOnly() {
  MainWindowServices& window = session_.mainWindow();
  ShowStatus(LoadMessageText(1026));
  const std::uint32_t version = comm_.GetInterfaceVersion();
  window.SetStatusPanelText(StatusPanel::TrellikVersion, InterfaceVersionText(version));
  shownInterfaceVersion_ = version;
  window.SetStatusPanelText(StatusPanel::DolvexVersion, "");
  shownEcuPanel_.reset();
  window.ClearDashboard();
  window.RefreshConfigurationControls();
  window.UpdateObdPanel(true);
  session_.ForgetIdentity();
  session_.ArmLockNotice();
  window.ResetLambdaLayout();
  // Once per arrival in this state, so the notice is not raised again on every tick.
  if (session_.LinkStateHandled() != SessionLinkState::InterfaceOnly &&
      version >= kFirstOldInterfaceVersion && version <= kLastOldInterfaceVersion)
    session_.NeedInterfaceUpdate();
  session_.MoveLinkState(SessionLinkState::InterfaceOnly);
}

void MainTimer::HandleBootMode() {
  MainWindowServices& window = session_.mainWindow();
  if (session_.LinkStateHandled() != SessionLinkState::BootMode) {
    ShowStatus(LoadMessageText(4387));
    const std::uint32_t version = comm_.GetInterfaceVersion();
    window.SetStatusPanelText(StatusPanel::TrellikVersion, InterfaceVersionText(version));
    shownInterfaceVersion_ = version;
    window.SetStatusPanelText(StatusPanel::DolvexVersion, kNoEcuFirmware);
    shownEcuPanel_.reset();
    window.ClearDashboard();
    window.RefreshConfigurationControls();
  }
  session_.MoveLinkState(SessionLinkState::BootMode);
  window.UpdateObdPanel(true);
  window.ResetLambdaLayout();
}

void MainTimer::HandleOnLine() {
  MainWindowServices& window = session_.mainWindow();
  ShowStatus(OnLineText());
  // Another connection, after a drop however short: nothing is written to its ECU before it is read.
  if (ConnectionChanged(session_, comm_)) session_.MoveLinkState(SessionLinkState::OffLine);
  if (!session_.IsConnected() && !RunConnectSequence()) return;
  ShowEcuPanel();
  // An interface that came back with new firmware while the ECU stayed on line (its upgrade runs
  // with this timer stopped) shows its new version.
  const std::uint32_t interfaceVersion = comm_.GetInterfaceVersion();
  if (interfaceVersion != 0 && interfaceVersion != shownInterfaceVersion_)
    ShowInterfaceVersion(interfaceVersion);
  CopyLiveWords(session_, comm_);
  // A block whose words equal the ECU's owes it nothing, whatever made it so.
  session_.ForgetChangesNoLongerOwed(ExchangedMapPages(session_));
  // Changes a locked ECU refused go out once it takes changes again (the configuration key); those
  // whose send gave up go again after a pause, a few times.
  if (!(session_.Unit1.LockWord & kLockConfigurationLocked)) MakeRefusedChangesDue(session_);
  CountDownGaveUpRetries(session_);
  window.RefreshDashboard();
  window.RefreshConfigurationControls();
  // A due configuration send goes first; the map's turn comes on a later tick. While the ECU has not
  // taken a change the status bar keeps saying so, through the sends that try it again.
  if (IsConfigSendDue(session_)) {
    if (!session_.SendFailed()) ShowStatus(kSendingConfiguration);
    SendConfiguration(session_, comm_);
  } else {
    for (int page = 0; page < ExchangedMapPages(session_); ++page) {
      if (!IsMapSendDue(session_, page)) continue;
      if (!session_.SendFailed()) ShowStatus(MapSendingText(page));
      SendMapPage(session_, comm_, page);
    }
  }
  if (!session_.SendInProgress()) ShowStatus(OnLineText());
  window.UpdateObdPanel(true);
}

void MainTimer::ShowEcuPanel() {
  const EcuIdentity identity = SessionIdentity(session_, comm_);
  const EcuPanelShown shown{session_.PlatformNumber(), session_.FirmwareVersion(),
                            static_cast<std::uint16_t>(identity.statusWord & kStatusCylinderBits),
                            identity.serial};
  if (shownEcuPanel_ == shown) return;
  shownEcuPanel_ = shown;
  session_.mainWindow().SetStatusPanelText(
      StatusPanel::DolvexVersion,
      EcuPanelText(EcuModelText(shown.platform, shown.cylinders), FirmwareVersionText(shown.firmware),
                   SerialNumberText(shown.serial)));
}

bool MainTimer::RunConnectSequence() {
  const SessionLinkState before = session_.LinkStateHandled();
  // The connection this sequence connects to; every wait in it ends when the link has another.
  session_.StartConnecting(comm_.GetConnection());
  const bool connected = ConnectSequenceSteps();
  // However the sequence ended (on line, off line, the interface alone, another ECU), it is over:
  // nothing waits for it any more.
  session_.MoveLinkState(connected ? SessionLinkState::OnLine : before);
  return connected;
}

void MainTimer::HandOverToFirmwareUpgrade() {
  // A connect under way stays one until it ends, which it does by itself.
  if (!session_.IsConnecting()) session_.MoveLinkState(SessionLinkState::BootMode);
}

void MainTimer::TakeBackFromFirmwareUpgrade() {
  if (session_.LinkStateHandled() == SessionLinkState::BootMode)
    session_.MoveLinkState(SessionLinkState::OffLine);
}

bool MainTimer::ConnectSequenceSteps() {
  MainWindowServices& window = session_.mainWindow();
  ShowStatus(kConnecting);
  window.ResetLambdaLayout();
  // The working copy stays as it is until the read replaces it whole: a connect cut short leaves it,
  // the opened file and the unsaved mark as they were, and no window is shown a cleared block.
  // A new connection: nothing is due, and an earlier send's failure no longer applies.
  session_.ForgetDebts();
  session_.ReleaseSend();

  if (session_.Connection() == kNoConnection) return false;

  std::uint32_t interfaceVersion = 0;
  if (!TryFor(session_, comm_, kInterfaceVersionPause,
              [&] { return (interfaceVersion = comm_.GetInterfaceVersion()) != 0; }))
    return false;
  ShowInterfaceVersion(interfaceVersion);

  // The identity that decides the sanitising is what two successive identity frames agree on, never
  // one frame alone: a frame carries no check.
  session_.ForgetIdentity();
  if (!TryFor(session_, comm_, kFirmwarePause, [&] {
        session_.IdentifyEcu(0, SessionIdentity(session_, comm_).firmware);
        return session_.FirmwareVersion() > kLastFirmwareWithoutIdentity;
      }))
    return false;

  ShowStatus(kIdentifying);
  // Older firmware reports no platform; such an ECU never completes the sequence. The platform comes
  // from the same agreement as the firmware taken.
  const std::uint32_t firmware = session_.FirmwareVersion();
  if (firmware >= kFirstFirmwareWithPlatform && !TryFor(session_, comm_, kPlatformPause, [&] {
        const EcuIdentity identity = SessionIdentity(session_, comm_);
        if (identity.firmware != firmware) return false;
        session_.IdentifyEcu(identity.platform, firmware);
        return identity.platform != 0;
      }))
    return false;
  if (session_.PlatformNumber() == 0) return false;

  ShowStatus(kReadingConfiguration);
  // The read and what the sequence then does to the configuration reach listeners as one change.
  EcuSession::ConfigOperation operation(session_);
  bool read = false;
  for (int attempt = 0; attempt < kConnectTries && !read && OnSessionConnection(session_, comm_); ++attempt)
    read = ReadConfigurationFromEcu(session_, comm_, [this] { return !session_.IsCnfBlank(); });
  if (!read) {
    ShowStatus(kConfigurationReadFailed);
    return false;
  }
  session_.TakeWorkingCopyFrom(
      {SessionIdentity(session_, comm_).serial, session_.PlatformNumber(), session_.FirmwareVersion()});
  // Checked again before anything sanitised for it can be sent: an identity the ECU's frames no
  // longer agree on costs a connect, never a write.
  if (!IdentityHolds(session_, comm_)) return false;

  // These platforms may report the sensor words blank; they take the generic values.
  if (IsSlowPlatform(session_.PlatformNumber())) {
    for (const int item : kSlowPlatformFilledItems) {
      if (session_.WorkingCnf()[item] != 0) continue;
      session_.WriteWord(ConfigBlock::Cnf, item, kGenericFactoryCnf[static_cast<std::size_t>(item)]);
      MarkConfigChanged(session_);
    }
  }
  if (!OnSessionConnection(session_, comm_)) return false;

  // The model (by the cylinder count of the status word) and the serial number come from what two
  // successive frames agree on, as the platform and firmware do: one changed frame at the end of the
  // connect must not name another ECU for the whole session.
  const std::uint16_t statusWord = SessionIdentity(session_, comm_).statusWord;
  session_.Unit1.StatusWord =
      statusWord != 0 ? statusWord : static_cast<std::uint16_t>(comm_.GetVidWord(kVidStatusWord));
  shownEcuPanel_.reset();  // written afresh by every connect, whatever the panel shows meanwhile
  ShowEcuPanel();

  if (SanitizeConfiguration2(session_)) MarkConfigChanged(session_);
  if (SanitizeConfiguration(session_)) MarkConfigChanged(session_);
  NormalizePwmPercentages(session_);

  // From here on a serial number (or any identity part) this ECU never reported, once its frames
  // agree on it, is another ECU: the link starts a new connection, read before anything is written.
  comm_.SettleIdentity(session_.Connection());
  ShowStatus(OnLineText());
  return true;
}
