#pragma once
// The small modal dialog in which the user types the key that unlocks an ECU's locked configuration.
// It holds no logic: the key-entry command empties the box, shows the dialog and reads the text. Enter
// presses OK; Esc does nothing, so the dialog closes only through OK and Cancel. Its texts follow the
// language in use.

#include <QDialog>
#include <optional>
#include <string>

#include "session/EcuCommands.h"
#include "session/MainWindowServices.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFConfigKeyInput : public QDialog {
  Q_OBJECT

 public:
  explicit TFConfigKeyInput(QWidget* parent = nullptr);
  ~TFConfigKeyInput() override;

  // Shows the dialog modally; 1 when it closed with OK, 2 with Cancel.
  int ShowModal();

  QLabel* spSkinStdLabel1;
  QLineEdit* Edit1;  // masked, so the key is not shown on screen
  QPushButton* SBAceptar;
  QPushButton* SBCancelar;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;  // Esc and close requests: the dialog stays open
};

extern TFConfigKeyInput* FConfigKeyInput;

// The main window's key-entry command: empties the box, shows the dialog and, when it closes with OK,
// sends the typed key to the first ECU (a text that is no key gets a message and sends nothing). The
// box is emptied again afterwards, so the key does not stay in the window. Returns whether a key was
// sent.
bool RunConfigKeyEntry(TFConfigKeyInput& dialog, const EcuFrameSender& send, MainWindowServices& mainWindow);
