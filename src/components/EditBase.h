#pragma once
// The single-line edit control under the value edit boxes, in two flavours that differ the way
// the program's two edit controls always have:
// - Skin (the skinned edit of the windows): while read-only no typed character reaches KeyPress;
//   Enter and Esc never go through KeyPress: they go to OnKeyPress and on to the window.
// - Plain: every typed character goes through KeyPress, also while read-only (the edit then
//   inserts nothing), Enter and Esc included; those then go on to the window as well.
//
// Change runs whenever the text changes, typed or set by the program, whether or not the control
// is shown, and not when the text is set to what it already holds. KeyPress sees a typed character
// before the edit applies it and may replace it (0 drops it). DoExit runs when the focus leaves.
//
// A live read-out (SetLiveReadout) is one the program refreshes many times a second. While it is
// read-only and only looked at (no focus, nothing selected, no assistive technology asking), a
// text the program sets is drawn by ReadoutText and handed to the line edit only when something
// turns to the edit itself: a click, the focus, a context menu, a change to editable. Text() is
// always the text shown; the line edit's own text() of a live read-out may lag behind until then.

#include <QLineEdit>
#include <functional>

#include "components/ReadoutText.h"
#include "platform/qt/Graphics.h"

class TEditBase : public QLineEdit, public plat::TPersistent {
 public:
  enum class Flavor { Skin, Plain };

  TEditBase(QWidget* owner, Flavor flavor);

  Flavor EditFlavor() const { return flavor_; }
  QString Text() const { return text_; }
  void SetText(const QString& text);
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
  void SetLiveReadout(bool live);

  plat::TNotifyEvent OnChange;
  plat::TNotifyEvent OnExit;
  std::function<void(plat::TObject* sender, char16_t& key)> OnKeyPress;

 protected:
  virtual void Change();                 // raises OnChange
  virtual void KeyPress(char16_t& key);  // raises OnKeyPress
  virtual void DoExit();                 // raises OnExit

  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void TextChangedByEdit(const QString& text);
  bool OnlyLookedAt() const;
  void HandTextToEdit();

  Flavor flavor_;
  QString text_;  // what Text() reports and the control shows
  bool liveReadout_ = false;
  bool editHoldsText_ = true;  // the line edit's own text is text_ (else readout_ has it)
  ReadoutText readout_;
};
