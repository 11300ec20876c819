#include "app/TFMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <utility>

#include "app/FileDialogs.h"
#include "app/NoticeLine.h"
#include "app/StartupValues.h"
#include "app/StatusPanels.h"
#include "app/TFPresentacion.h"
#include "components/ImageControl.h"
#include "components/PanelPictures.h"
#include "components/ScrollingBody.h"
#include "components/TextFit.h"
#include "link/usb/LibusbBackend.h"
#include "platform/MessageText.h"
#include "platform/qt/Translation.h"
#include "platform/qt/WindowPlacement.h"
#include "session/ConfigReread.h"
#include "session/ConfigSend.h"
#include "session/FactoryDefaults.h"
#include "upgrade/TFInternetUpgrade.h"
#include "windowing/KeyCodes.h"

namespace {

// The folder the program was started in: the default of the configuration folders.
std::string StartupFolder() {
  std::error_code error;
  return std::filesystem::current_path(error).string();
}

}  // namespace

TFMain::TFMain(QWidget* parent, std::unique_ptr<usb::Backend> linkBackend, MainWindowTable table,
               UpdateCheckAdjustment adjustUpdateCheck)
    : QMainWindow(parent),
      MainWindowAccess(session_, options_),
      session_(*this),
      optionsStore_(plat::MakeUserSettingsStore(kOptionsOrganisation, kOptionsApplication, kOptionsGroup)),
      options_(*optionsStore_, StartupFolder()),
      entries_(std::move(table.entries)),
      windowRows_(std::move(table.windows)),
      openDocument_([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }),
      adjustUpdateCheck_(std::move(adjustUpdateCheck)) {
  FMain = this;
  plat::SetMainWindow(this);  // the other windows first open on its screen
  linkBackend_ = linkBackend ? std::move(linkBackend) : usb::MakeLibusbBackend();
  setObjectName("FMain");
  resize(908, 565);
  // Each panel's width comes from the texts it shows (FitStatusPanels); the file name takes the rest.
  constexpr int kPanelStretches[] = {0, 0, 0, 1, 0};
  constexpr const char* kPanelNames[] = {"StatusComm", "TrellikVersion", "DolvexVersion", "SPNombreArchivo",
                                         "SPConfiguracionModificada"};
  for (std::size_t i = 0; i < statusPanels_.size(); ++i) {
    QLabel*& panel = statusPanels_[i];
    panel = i == std::size_t(StatusPanel::SPNombreArchivo) ? new FileNamePanel(this) : new QLabel(this);
    panel->setObjectName(kPanelNames[i]);
    panel->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(panel, kPanelStretches[i]);
  }
  noticeLine_ = new NoticeLine(*this);
  CreateWindowControls();
  CreateDashboard();
  // The dashboard as designed, scrolled where the screen is smaller.
  const QRect used = client_->childrenRect();
  client_->setMinimumSize(used.right() + 1, used.bottom() + 1);
  FormCreate();
  FitStatusPanels();
  // The other windows come after the main window's creation, while the link already runs.
  windows_.Create(windowRows_);
  windowRows_.clear();
  if (auto* updateDialog = windows_.Find<TFInternetUpgrade>("FInternetUpgrade"))
    updateDialog->SetInternetDownload(upgrades_->InternetDownload.get());
  QApplication::instance()->installEventFilter(this);
}

TFMain::~TFMain() {
  windows_.DestroyAll();
  upgrades_.reset();  // before the link it uses
  if (Comm) Comm->Stop();
  if (FMain == this) FMain = nullptr;
}

void TFMain::FormCreate() {
  languages_.BuildMenu();
  languages_.LoadWindowTexts();
  plat::TranslateComponent(this);
  Options.TellProblemsTo(*this);
  LoadPanelImages();
  StartLink();
  StartMainTimer();
  Session.ForgetDebts();
  Session.ReleaseSend();
  ClearDashboard();
  // No ECU is known yet: the generic factory configuration, with nothing to save.
  Session.ForgetIdentity();
  ApplyFactoryDefaults(Session);
  Session.ForgetDebts();
  Session.MarkSaved();

  upgrades_ = std::make_unique<MainWindowUpgrades>(*this, adjustUpdateCheck_);
  connect(Timer2, &QTimer::timeout, this, [this] { upgrades_->Timer2Timer(); });

  ConfigDir = QString::fromStdString(Options.PathEntrada());
  if (!CmdLineFile.empty()) Files.OpenCommandLineFile(CmdLineFile);

  // Entries whose windows are reached by keys only, or not offered at all.
  Session.ForgetIdentity();
  Timer1->start();
  Timer2->start();
}

void TFMain::StartLink() {
  // The serial link scans the COM ports while the USB link has no interface device.
  plat::EventLoop* loop = plat::EventLoop::current();
  Comm = std::make_unique<TQzComm>(std::move(linkBackend_), loop, std::make_unique<TQzSerialComm>(loop));
  QPointer<TFMain> window(this);
  Comm->SetExceptionReporter([window](const std::string& text) {
    if (window) window->MessageDialog(text, window->WindowTitleText(), MessageKind::Error, MbOk);
  });
  Session.LinkStateSource = [this](int channel) {
    return Comm ? Comm->GetLinkState(channel) : kLinkStateOffLine;
  };
  SetLink(Comm.get());
}

void TFMain::ShowAtStart() {
  // Taller than designed where a large desktop font makes the status bar taller, and as wide as the
  // status bar needs for the ECU's whole name and number; on a screen too small for that, the
  // dashboard scrolls, with its scroll bar beside it.
  const QSize wanted =
      size().expandedTo(sizeHint()).expandedTo(QSize(StatusBarRoom(statusPanels_, *statusBar()), 0));
  const auto fit = [this, wanted] {
    const auto* body = static_cast<const ScrollingBody*>(centralWidget());
    plat::SizeWithinScreen(*this, body->WindowSizeFor(wanted));
  };
  fit();
  show();
  // The frame the window manager draws is known once the window is on the screen: the window is fitted
  // again within the room the frame leaves.
  plat::WhenFramed(*this, [this, fit] {
    fit();
    plat::KeepOnScreen(*this);
  });
}

void TFMain::FitStatusPanels() {
  ::FitStatusPanels(statusPanels_);
  // Texts of another language may need more room: the window grows where the screen has it.
  if (const int room = StatusBarRoom(statusPanels_, *statusBar()); isVisible() && width() < room)
    plat::SizeWithinScreen(*this, QSize(room, height()));
}

void TFMain::SetStatusPanelText(StatusPanel panel, const std::string& text) {
  QLabel* shown = statusPanels_[static_cast<std::size_t>(panel)];
  // A file's name reads as the file dialogs show it, also when it is not UTF-8.
  shown->setText(ReadableText(text));
  // A file's name is shown with the file being loaded or saved as the current path (a reference
  // configuration's too, before it is let go): its whole path is the name's tooltip.
  if (panel == StatusPanel::SPNombreArchivo)
    shown->setToolTip(text.empty() ? QString() : ReadableText(Session.CurrentFilePath()));
}

std::string TFMain::WindowTitleText() const {
  return languages_.WindowTexts[0].toStdString();
}

int TFMain::MessageDialog(const std::string& text, const std::string& title, MessageKind kind, int buttons) {
  QMessageBox box(this);
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(text));
  box.setWindowTitle(QString::fromStdString(title));
  switch (kind) {
    case MessageKind::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case MessageKind::Error:
      box.setIcon(QMessageBox::Critical);
      break;
    case MessageKind::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case MessageKind::Confirmation:
      box.setIcon(QMessageBox::Question);
      break;
  }
  QMessageBox::StandardButtons standard;
  if (buttons & MbOk) standard |= QMessageBox::Ok;
  if (buttons & MbYes) standard |= QMessageBox::Yes;
  if (buttons & MbNo) standard |= QMessageBox::No;
  if (buttons & MbCancel) standard |= QMessageBox::Cancel;
  box.setStandardButtons(standard);
  // The buttons speak the program's language, not the system's.
  const struct {
    QMessageBox::StandardButton button;
    const char* text;
  } captions[] = {
      {QMessageBox::Ok, N_("OK")},
      {QMessageBox::Yes, N_("&Yes")},
      {QMessageBox::No, N_("&No")},
      {QMessageBox::Cancel, N_("Cancel")},
  };
  for (const auto& caption : captions)
    if (QAbstractButton* button = box.button(caption.button))
      button->setText(plat::Translate(QString::fromUtf8(caption.text)));
  // A short text would leave the box narrower than its title: the title bar would cut it.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(TitleBarWidthFor(box.windowTitle()), 0, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  switch (box.exec()) {
    case QMessageBox::Ok:
      return MrOk;
    case QMessageBox::Yes:
      return MrYes;
    case QMessageBox::No:
      return MrNo;
    case QMessageBox::Cancel:
      return MrCancel;
    default:
      return MrNone;
  }
}

std::string TFMain::StatusPanelText(StatusPanel panel) const {
  return statusPanels_[static_cast<std::size_t>(panel)]->text().toStdString();
}

void TFMain::ShowNotice(const Notice& notice) {
  notice_ = notice;
  noticeLine_->Show(QString::fromStdString(::NoticeText(notice)));
}

std::string TFMain::NoticeText() const {
  return noticeLine_->Text().toStdString();
}

std::optional<std::string> TFMain::OpenFileDialog(const FileDialogRequest& request) {
  return RunFileDialog(this, request, false);
}

std::optional<std::string> TFMain::SaveFileDialog(const FileDialogRequest& request) {
  return RunFileDialog(this, request, true);
}

void TFMain::closeEvent(QCloseEvent* event) {
  if (!closeAgreed_) {
    // A send that fails while the save question waits for its answer counts as well.
    const std::uint64_t sendsNotHeld = Session.SendsNotHeld();
    if (!FormCloseQuery()) {
      event->ignore();
      return;
    }
    closeAgreed_ = true;
    sendsNotHeldWhenCloseBegan_ = sendsNotHeld;
  }
  // A send or a re-read that runs below this event (their waits let the loop run) ends first; the
  // main timer's next tick closes the window.
  if (Timer1->isActive() && ConfigSendPending(Session) &&
      (Session.SendInProgress() || Session.RereadInProgress())) {
    event->ignore();
    return;
  }
  // A change confirmed just before closing reaches the ECU before the link stops, or the user hears
  // that it did not; so does one whose send the close waited for.
  const bool dueChangesHeld = !MainTick || MainTick->SendDueChanges();
  if (!dueChangesHeld || Session.SendsNotHeld() != sendsNotHeldWhenCloseBegan_)
    Session.ShowMessageBox(WindowTitleText(), kSendFailedText);
  FormClose();
  if (Comm) Comm->Stop();
  windows_.HideAll();
  event->accept();
}
