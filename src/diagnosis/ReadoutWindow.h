#pragma once
// The base of the modeless read-out windows (internal diagnosis, injection angles, trouble codes,
// oscilloscope): a fixed-size window with only a close button, centred on the screen the first time
// it shows, translated at creation, told when it becomes the active window and when it closes, and
// a 50 ms timer that runs while it is shown.
//
// Keys: windows with key forwarding see every key first (Enter, line feed and Esc do nothing, any
// other key goes on to the main window's shortcuts); the others leave keys alone, so Esc does
// nothing on them either.

#include <QWidget>

#include "platform/qt/WindowPlacement.h"
#include "session/MainWindowAccess.h"

class QTimer;

class ReadoutWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 50;

  ReadoutWindow(const char* objectName, const char* caption, bool forwardsKeys, QWidget* parent = nullptr);
  ~ReadoutWindow() override;

  // The window became the active one. What it does there must leave the controls as they are: the
  // click that brings the window forward is pressed before and released after it.
  virtual void FormActivate() {}
  // The window is being shown.
  virtual void FormShow() {}
  // The window was closed or hidden.
  virtual void FormClose();
  // The key preview of the windows that forward keys; a key acted on becomes keys::kNone.
  void FormKeyDown(int& key, KeyShift shift);

  QTimer* Timer1 = nullptr;

 protected:
  // Call at the end of the derived constructor, once every text is in place.
  void FormCreate();
  // A read-only fixed-point read-out (precision 4, 2 digits) showing "E" until its first value.
  static class TspSkinGEdit* NewReadout(QWidget* parent, const char* name);

  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool forwardsKeys_;
  plat::WindowPlacement placement_;
};
