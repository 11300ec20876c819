/*
 * Builds the config-key dialog and runs one key entry. The constructor lays out a label, a masked
 * line edit and an OK/Cancel row, and the buttons end the modal loop with codes 1 and 2.
 * keyPressEvent and the empty reject keep Enter and Esc from closing the dialog any other way.
 * RunConfigKeyEntry clears the box and runs ShowModal. It takes the text only on OK, clears the
 * box again and passes the optional key to EnterConfigKey.
 */
#include "editors/TFConfigKeyInput.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/TitleRoom.h"
#include "editors/ButtonRow.h"
#include "platform/qt/Translation.h"
#include "platform/qt/WindowPlacement.h"
#include "windowing/KeyCodes.h"

TFConfigKeyInput* FConfigKeyInput = nullptr;

namespace {

// The codes that done() hands back through exec(); RunConfigKeyEntry compares the result against
// kModalOk.
constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

}  // namespace

TFConfigKeyInput::TFConfigKeyInput(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  FConfigKeyInput = this;
  setObjectName("FConfigKeyInput");
  setWindowTitle(N_("Config Key"));
  setModal(true);

  spSkinStdLabel1 = new QLabel(N_("Enter Config Key"), this);
  // Starts with placeholder text; RunConfigKeyEntry clears it before each showing.
  Edit1 = new QLineEdit("Edit1", this);
  Edit1->setEchoMode(QLineEdit::Password);
  plat::ExcludeFromTranslation(Edit1);  // the key typed, never a text of the program
  spSkinStdLabel1->setBuddy(Edit1);
  SBAceptar = NewRowButton(this, "SBAceptar", N_("OK"));
  SBCancelar = NewRowButton(this, "SBCancelar", N_("Cancel"));
  connect(SBAceptar, &QPushButton::clicked, this, [this] { done(kModalOk); });
  connect(SBCancelar, &QPushButton::clicked, this, [this] { done(kModalCancel); });

  QHBoxLayout* buttons = NewButtonRow({}, {SBAceptar, SBCancelar});
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(spSkinStdLabel1);
  layout->addWidget(Edit1);
  layout->addLayout(buttons);
  KeepTitleWhole(*this);
  plat::TranslateComponent(this);
}

TFConfigKeyInput::~TFConfigKeyInput() {
  if (FConfigKeyInput == this) FConfigKeyInput = nullptr;
}

// Sizes the dialog to its contents before centring, so the centring uses the final size.
int TFConfigKeyInput::ShowModal() {
  adjustSize();
  plat::CentreOnScreen(*this);
  return exec();
}

void TFConfigKeyInput::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();
      // A focused button takes Enter as its click (Cancel sends no key); elsewhere Enter is OK.
      if (!ClickFocusedButton(*this, *event)) SBAceptar->click();
      return;
    // Esc is accepted here, so QDialog never sees it and never rejects.
    case Qt::Key_Escape:
      event->accept();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void TFConfigKeyInput::reject() {}

bool RunConfigKeyEntry(TFConfigKeyInput& dialog, const EcuFrameSender& send, MainWindowServices& mainWindow) {
  dialog.Edit1->clear();
  std::optional<std::string> typedKey;
  // On Cancel typedKey stays empty, and EnterConfigKey receives it that way.
  if (dialog.ShowModal() == kModalOk) typedKey = dialog.Edit1->text().toStdString();
  dialog.Edit1->clear();
  return EnterConfigKey(typedKey, send, mainWindow);
}
