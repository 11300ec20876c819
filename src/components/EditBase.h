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
// A live read-out (SetLiveReadout) is one the program refreshes many times a second: a line edit
// that draws its text faster. While it is read-only and only looked at (no focus, nothing
// selected, no context menu open, no assistive technology about, nothing set that changes how the
// edit draws: placeholder, echo mode, mask, validator, actions, right-to-left), a text the program
// sets with SetText that ReadoutText can draw exactly is drawn by ReadoutText, and handed to the
// line edit only when something turns to the edit itself: a click, the focus, a context menu, a
// change to editable, an assistive technology. Whatever is set on the line edit itself (setText,
// clear, its cursor) is followed as a plain line edit follows it. Text() is always the text shown;
// the line edit's own text() of a live read-out may lag behind until someone turns to it.
//
// A text the line edit is handed from the read-out, or given while the read-out is only looked at,
// sits (and takes presses and keys) where a line edit showing only that text puts it, whatever was
// shown before. While a live read-out's whole text is selected, a new text is selected whole, so
// that what is copied is a value that was shown; a caret or part selection the user placed stays
// where it is, so that a selection made from it with the keys works as on a still value.

#include <QLineEdit>
#include <QPointer>
#include <functional>

#include "components/ReadoutText.h"
#include "platform/qt/Graphics.h"

class QMenu;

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
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  class AccessibilityWatch;

  void TextChangedByEdit(const QString& text);
  void CursorMovedByEdit();
  bool OnlyLookedAt() const;
  QStyleOptionFrame PanelOption() const;
  bool ReadoutTakesText();
  // How the line edit scrolls the text it is given: from where it last scrolled, as a line edit
  // does, or as a line edit given only this text, at once or, where its next paint is all that
  // takes, then (or when anyone turns to it before).
  enum class Scroll { Kept, AsIfOnlyText, AsIfOnlyTextWhenPainted };
  void TextToEdit(Scroll scroll);
  void ScrollAsIfOnlyText(const std::function<void()>& paint);
  void ScrollAsIfOnlyText();
  void ScrollNowIfPending();
  void HandTextToEdit();
  void BoxChanged();

  Flavor flavor_;
  QString text_;  // what Text() reports and the control shows
  bool liveReadout_ = false;
  // The read-out draws text_; the line edit holds an earlier text, not empty, with its cursor at
  // the start and marked modified, so that whatever is done to the line edit itself shows.
  bool readoutDraws_ = false;
  // The line edit's text is to scroll as if it were its only one, which its next paint settles.
  bool scrollPending_ = false;
  ReadoutText readout_;
  QPointer<QMenu> menu_;  // the context menu, while it lives
};
