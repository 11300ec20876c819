#pragma once
// The error list: the errors the ECU units report now and those they have stored, as messages. The
// main window shows it modal; leaving it with "Clear" (or Enter) has the main window clear the ECU's
// errors, "Cancel" (or Esc) changes nothing. It reads the session's error words each time it is shown.

#include <QDialog>
#include <cstdint>

#include "link/LinkView.h"
#include "platform/qt/WindowPlacement.h"

class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TFErrores : public QDialog {
  Q_OBJECT

 public:
  TFErrores();
  ~TFErrores() override;

  // Both lists from the session's words, then the page: current errors when unit 1 has any.
  void FormActivate();
  // The ECU whose errors the lists show; a clear goes to that ECU only.
  ShownEcu Shown;
  // The messages of two units' words, one per line.
  void DecodeErrors(std::uint32_t unit1, std::uint32_t unit2, QPlainTextEdit* memo);
  // True when the key was taken.
  bool FormKeyDown(int key);

  QTabWidget* PCErrores = nullptr;
  QWidget* TSErrores = nullptr;
  QWidget* TSErroresAcumulados = nullptr;
  QPlainTextEdit* MErrores = nullptr;
  QPlainTextEdit* MErroresAcumulados = nullptr;
  QPushButton* SBAceptar = nullptr;
  QPushButton* SBCancelar = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPlainTextEdit* AddPage(const char* pageName, const char* caption, const char* memoName, QWidget*& page);
  plat::WindowPlacement placement_;
};
