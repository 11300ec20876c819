#include "editors/TFConfigKeyInput.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editors/ButtonRow.h"
#include "platform/qt/WindowPlacement.h"

TFConfigKeyInput* FConfigKeyInput = nullptr;

namespace {

constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

}  // namespace

TFConfigKeyInput::TFConfigKeyInput(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  FConfigKeyInput = this;
  setObjectName("FConfigKeyInput");
  setWindowTitle("FConfigKeyInput");
  setModal(true);

  spSkinStdLabel1 = new QLabel("Enter Config Key", this);
  Edit1 = new QLineEdit("Edit1", this);
  Edit1->setEchoMode(QLineEdit::Password);
  // Enter must not press a button: the dialog closes only when one is clicked.
  SBAceptar = NewRowButton(this, "SBAceptar", "OK");
  SBCancelar = NewRowButton(this, "SBCancelar", "Cancel");
  connect(SBAceptar, &QPushButton::clicked, this, [this] { done(kModalOk); });
  connect(SBCancelar, &QPushButton::clicked, this, [this] { done(kModalCancel); });

  QHBoxLayout* buttons = NewButtonRow({}, {SBAceptar, SBCancelar});
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(spSkinStdLabel1);
  layout->addWidget(Edit1);
  layout->addLayout(buttons);
}

TFConfigKeyInput::~TFConfigKeyInput() {
  if (FConfigKeyInput == this) FConfigKeyInput = nullptr;
}

int TFConfigKeyInput::ShowModal() {
  adjustSize();
  plat::CentreOnScreen(*this);
  return exec();
}

void TFConfigKeyInput::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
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
  if (dialog.ShowModal() == kModalOk) typedKey = dialog.Edit1->text().toStdString();
  dialog.Edit1->clear();
  return EnterConfigKey(typedKey, send, mainWindow);
}
