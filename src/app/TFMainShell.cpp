// The main window's shell: its tool bar and menus built from its entry table, the key handler, the
// dashboard pictures, the timers, the language menu and switch, and the manual and About commands.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ManualFile.h"
#include "app/StartupValues.h"
#include "app/TFMain.h"
#include "app/TFPresentacion.h"
#include "app/ToolBarButton.h"
#include "components/DesignFont.h"
#include "components/ImageControl.h"
#include "components/PanelPictures.h"
#include "components/ScrollingBody.h"
#include "platform/MessageText.h"
#include "platform/qt/Translation.h"
#include "windowing/KeyCodes.h"

namespace {

// The menu is owned by the given widget and carries the entry's name as its object name; the
// window itself finds it through menus_.
QMenu* NewMenu(QWidget* owner, const char* name, const char* title) {
  auto* menu = new QMenu(QString::fromUtf8(title), owner);
  menu->setObjectName(name);
  return menu;
}

// A menu entry; its shortcut label is shown after a tab and acts only through the key handler.
QAction* NewEntry(QMenu* menu, const char* name, const char* text, const char* label = nullptr) {
  // Example: text "Open" with label "Ctrl+O" gives the caption "Open\tCtrl+O"; the QAction gets no
  // shortcut of its own.
  QString caption = QString::fromUtf8(text);
  if (label) caption += '\t' + QString::fromUtf8(label);
  auto* action = new QAction(caption, menu);
  action->setObjectName(name);
  menu->addAction(action);
  return action;
}

}  // namespace

// client_ must exist before CreateEntries and CreatePictures, which put the tool bar, the OBD-II
// panel and the pictures on it.
void TFMain::CreateWindowControls() {
  client_ = new QWidget;
  client_->setObjectName("ClientArea");
  KeepDesignFontSize(*client_);  // the dashboard's controls stand where its design put them
  // On a screen too small for the design (a scaled laptop screen) the dashboard scrolls.
  auto* body = new ScrollingBody(this);
  body->Contents()->addWidget(client_);
  setCentralWidget(body);

  // The status panels show run-time texts, already in the current language.
  for (QLabel* panel : statusPanels_) plat::ExcludeFromTranslation(panel);

  // Both timers are only made and set up here; neither is started here.
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(50);
  Timer1->setTimerType(Qt::PreciseTimer);
  Timer2 = new QTimer(this);
  Timer2->setObjectName("Timer2");
  Timer2->setInterval(1000);

  CreateEntries();
  CreatePictures(client_);
}

// Rows are built in table order, and menus_.at throws std::out_of_range for an unknown name. So a
// row that names a place, popup or right-click menu must come after the Menu row that creates it.
void TFMain::CreateEntries() {
  spSkinToolBar1 = new QToolBar(client_);
  spSkinToolBar1->setObjectName("spSkinToolBar1");
  spSkinToolBar1->setGeometry(8, 1, 592, 24);
  spSkinToolBar1->setContextMenuPolicy(Qt::CustomContextMenu);

  for (std::size_t row = 0; row < entries_.size(); ++row) {
    const MainWindowEntry& entry = entries_[row];
    QMenu* place = entry.place.empty() ? nullptr : menus_.at(entry.place);
    if (place && entry.separatorBefore) place->addSeparator();
    // The lambda keeps the row index, not a reference, and reads entries_ at click time.
    const auto run = [this, row] { RunEntry(entries_[row]); };
    switch (entry.kind) {
      case EntryKind::Menu: {
        QMenu* menu = NewMenu(place ? static_cast<QWidget*>(place) : this, entry.name.c_str(), entry.caption);
        if (place) place->addMenu(menu);
        menus_.emplace(entry.name, menu);
        break;
      }
      case EntryKind::Action: {
        QAction* action = NewEntry(place, entry.name.c_str(), entry.caption, entry.label);
        // Shown is visible and enabled; Disabled is visible but greyed; Hidden is invisible but
        // still enabled, so a key binding that needs an enabled entry can still run it. Any other
        // state is hidden and disabled.
        action->setVisible(entry.start == StartState::Shown || entry.start == StartState::Disabled);
        action->setEnabled(entry.start == StartState::Shown || entry.start == StartState::Hidden);
        if (entry.command || !entry.window.empty()) connect(action, &QAction::triggered, this, run);
        actions_.emplace(entry.name, action);
        break;
      }
      case EntryKind::Button: {
        auto* button = new ToolBarButton(spSkinToolBar1);
        button->setObjectName(QString::fromStdString(entry.name));
        button->setText(QString::fromUtf8(entry.caption));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        QMenu* popup = entry.popup.empty() ? nullptr : menus_.at(entry.popup);
        // A button with a popup opens it on press and takes no click command of its own.
        if (popup) {
          button->setMenu(popup);
          button->setPopupMode(QToolButton::InstantPopup);
        } else if (entry.command || !entry.window.empty()) {
          connect(button, &QToolButton::clicked, this, run);
        }
        // A right click shows the button's popup when it has one, else its right-click menu, else
        // nothing.
        if (QMenu* menu = popup                           ? popup
                          : entry.rightClickPopup.empty() ? nullptr
                                                          : menus_.at(entry.rightClickPopup)) {
          button->setContextMenuPolicy(Qt::CustomContextMenu);
          connect(button, &QWidget::customContextMenuRequested, button,
                  [button, menu](const QPoint& at) { menu->popup(button->mapToGlobal(at)); });
        }
        spSkinToolBar1->addWidget(button);
        buttons_.emplace(entry.name, button);
        break;
      }
      // Keys rows make no control; their bindings act only through FormKeyDown.
      case EntryKind::Keys:
        break;
    }
  }
  // As tall as its buttons need in the program's style, so that none is squeezed.
  spSkinToolBar1->resize(spSkinToolBar1->width(),
                         std::max(spSkinToolBar1->height(), spSkinToolBar1->sizeHint().height()));

  // A right click on free tool bar space opens the MArchivo menu, which the table must define.
  QMenu* fileMenu = menus_.at("MArchivo");
  connect(spSkinToolBar1, &QWidget::customContextMenuRequested, this,
          [this, fileMenu](const QPoint& at) { fileMenu->popup(spSkinToolBar1->mapToGlobal(at)); });
}

void TFMain::CreatePictures(QWidget* client) {
  // The blank dashboard as designed.
  spSkinPanel2 = new QFrame(client);
  spSkinPanel2->setObjectName("spSkinPanel2");
  spSkinPanel2->setFrameShape(QFrame::StyledPanel);
  spSkinPanel2->setGeometry(620, 367, 280, 116);
  // Each table row gets a picture at its design position, on the OBD-II panel or the client area,
  // shown or hidden as the table says.
  for (const PanelImageRow& row : kPanelImageTable) {
    QWidget* area = row.area == PictureArea::ObdPanel ? spSkinPanel2 : client;
    auto* image = new ImageControl(QString::fromLatin1(row.control), DrawPanelPicture(row.file), area);
    image->move(row.x, row.y);
    image->setVisible(row.shownAtStart);
    pictures_[row.id] = image;
  }
  NamePictures();
}

// Without a program folder nothing is loaded. pictures_ is read without a check, so CreatePictures
// must have filled every row first.
void TFMain::LoadPanelImages() {
  if (::AppDir.isEmpty()) return;
  for (const PanelImageRow& row : kPanelImageTable)
    if (!pictures_[row.id]->loadPicture(::AppDir + "custom/" + row.file + ".png")) return;
}

// A name not among the actions falls back to a menu's own action, so a submenu can be enabled or
// renamed through the same lookup.
QAction* TFMain::Entry(std::string_view name) const {
  if (const auto action = actions_.find(name); action != actions_.end()) return action->second;
  if (const QMenu* menu = Menu(name)) return menu->menuAction();
  return nullptr;
}

QMenu* TFMain::Menu(std::string_view name) const {
  const auto menu = menus_.find(name);
  return menu == menus_.end() ? nullptr : menu->second;
}

void TFMain::ShowWindow(std::string_view name) {
  QWidget* window = windows_.Find(name);
  if (!window) return;
  window->show();
  window->raise();
  window->activateWindow();
}

// A row with both a window and a command shows the window first and then runs the command.
void TFMain::RunEntry(const MainWindowEntry& entry) {
  if (!entry.window.empty()) ShowWindow(entry.window);
  if (entry.command) entry.command(*this);
}

// Bindings are tried entry by entry in table order, and the first match wins. The key is set to
// kNone even when a disabled entry refuses it, so it goes no further either way.
void TFMain::FormKeyDown(int& key, KeyShift shift) {
  for (const MainWindowEntry& entry : entries_)
    for (const KeyBinding& binding : entry.keys) {
      if (!binding.Matches(key, shift)) continue;
      key = keys::kNone;
      const QAction* action = Entry(entry.name);
      // An entry that has no action or menu of its own runs whenever its binding matches.
      if (binding.onlyWhenEnabled && action && !action->isEnabled()) return;
      RunEntry(entry);
      return;
    }
}

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
  // A key that no entry takes goes on to the control; it may pass here again on its way up to the
  // window, and then again finds no entry.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this && !QApplication::activeModalWidget()) {
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    int key = KeyCodeOf(*keyEvent);
    // A key that KeyCodeOf has no code for goes straight on to the control.
    if (key != keys::kNone) {
      FormKeyDown(key, KeyShiftOf(*keyEvent));
      // FormKeyDown clears the key only when a binding matched; only then is the event stopped.
      if (key == keys::kNone) {
        keyEvent->accept();
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TFMain::Manual1Click() {
  const std::optional<QString> manual =
      ManualFile(::AppDir, QString::fromStdString(Options.LangCode()), plat::GetCurrentLanguage());
  if (!manual) {
    MessageDialog(LoadMessageText(1045), WindowTitleText(), MessageKind::Warning, MbOk);
    return;
  }
  // Without a viewer the desktop opens nothing; the user can still open the file by hand.
  if (!openDocument_(*manual))
    MessageDialog(LoadMessageText(1046) + "\n" + QDir::toNativeSeparators(*manual).toStdString(),
                  WindowTitleText(), MessageKind::Warning, MbOk);
}

void TFMain::MenuItem5Click() {
  auto* about = windows_.Find<TFPresentacion>("FPresentacion");
  if (!about) return;
  // The Ok button is made usable before the window shows, whatever state it was left in.
  about->SBAceptar->setEnabled(true);
  about->SBAceptar->setVisible(true);
  ShowWindow("FPresentacion");
}

void TFMain::FormClose() {
  // Both timers stop first, so no further tick starts while the upgraders end.
  Timer1->stop();
  Timer2->stop();
  upgrades_->Terminate();
}
