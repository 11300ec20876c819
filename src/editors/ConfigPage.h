#pragma once
// The base of every configuration window. A page edits the session's working configuration in
// place: when it opens (shown from hidden, then active) it takes a new record of edits, loads its
// controls and starts its timer, and the record lasts until the page is hidden again: coming back
// to the page from another window (the dashboard, a sub-page, a message box, a dialog) only shows
// the words again. Each user action writes its words through one ConfigEdit, which
// records what they held before the first edit and schedules one send; a page may take into its
// record what a window it opened for the user kept (the basic page's sub-pages). Every replacement
// of the working copy (the connect's read, a file, the factory defaults) and the shared re-read the
// page asks for when the link comes on line reload an open page, keeping the edits the replacement
// left alone; a working copy from another origin (another ECU, a file, a reference, the defaults)
// ends the record. OK keeps the edits, Cancel writes back exactly the bits the page wrote since it
// opened, over the words as they stand. Windows that differ from this say so in their PageSettings.
//
// All windows are created once and only shown and hidden, so their state lasts between openings.

#include <QDialog>
#include <array>
#include <vector>

#include "editors/ConfigBindings.h"
#include "editors/EditSnapshot.h"
#include "platform/qt/WindowPlacement.h"
#include "session/EcuSession.h"
#include "session/MainWindowAccess.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QBoxLayout;
class QLayout;
class QPushButton;
class QSlider;
class QTimer;
class QVBoxLayout;
class ScrollingBody;

// What the page does with the keys that reach it.
enum class KeyPolicy {
  PassOn,         // Enter = OK, Esc = Cancel, other keys to the main window's shortcuts
  ModalSubPage,   // Enter = OK, Esc = Cancel, F10 toggles the fuel; nothing passed on
  OkCancel,       // Enter = OK, Esc = Cancel; nothing passed on
  EscapeCancels,  // Esc = Cancel; Enter does nothing, nothing passed on
};

struct PageSettings {
  int timerMs = 0;            // the re-read timer; 0: none, and no re-read
  bool restoresCnf2 = false;  // Cancel also restores the CNF2 words the page wrote
  KeyPolicy keys = KeyPolicy::PassOn;
  // The page sees its keys before its controls do; off, only the keys its controls leave.
  bool keyPreview = false;
  bool modal = false;
  bool translated = true;  // its texts are translated at creation
  bool okDisabledUntilChange = false;
  // The page counts as re-read when it is activated, so it re-reads only after the link has dropped
  // and come back while it is open.
  bool rereadOnlyAfterDrop = false;
};

// Why a page closed: OK and Enter keep the edits; Cancel, Esc and the window manager's close restore
// them; a close by another window never restores anything.
enum class CloseReason { Accept, Cancel, ByProgram };

class ConfigPage : public QDialog {
  Q_OBJECT

 public:
  ConfigPage(const char* objectName, const char* caption, PageSettings settings, QWidget* parent = nullptr);
  ~ConfigPage() override;

  // The page opened: a new record of edits and the load, then the timer on. Activations from now
  // until the page is hidden are returns to it.
  virtual void FormActivate();
  // The user came back to the open page from another window: the controls show the words again; the
  // record of edits stays.
  void FormReturn();
  // A new record of edits, then the controls from the words under Loading (with the load's silent
  // repairs).
  void LeerConfiguracion();
  // The timer's tick: the re-read when the link has come on line.
  virtual void Timer1Timer();
  // Rebuilds the lists in the current language; an open page shows its words again without a new
  // snapshot and without writing anything.
  virtual void FillCombos();

  // Shows the page (modeless, or modal on pages that are) and brings it to the front.
  void ShowPage();
  void Close(CloseReason reason);
  // Another window closes the page: nothing is restored.
  void HideByProgram();

  // After a shared re-read that replaced nothing: the controls from the words again, keeping the
  // edits.
  void ReloadAfterReread();

  bool Loading() const { return loading_; }

 signals:
  // The page closed, and why; what Cancel gives back is back by then.
  void Closed(CloseReason reason);

 public:
  QPushButton* SBAceptar = nullptr;
  QPushButton* SBCancelar = nullptr;
  QTimer* Timer1 = nullptr;

 protected:
  // --- building the page
  QFormLayout* AddGroup(QBoxLayout* into, const char* name, const char* caption);
  // A form without a group box.
  QFormLayout* AddForm(QBoxLayout* into);
  // A combo box with its caption in `form`, beside an optional button.
  QComboBox* AddCombo(QFormLayout* form, const char* name, const char* caption, QWidget* beside = nullptr);
  QCheckBox* AddCheck(QFormLayout* form, const char* name, const char* caption);
  // A horizontal slider over minimum..maximum with its single step, and its caption in `form`; an
  // optional read-out after it.
  QSlider* AddSlider(QFormLayout* form, const char* name, const char* caption, int minimum, int maximum,
                     int step = 1, QWidget* readOut = nullptr);
  QPushButton* AddButton(const char* name, const char* caption);
  // Cancel and OK, right aligned, at the end of `into`.
  void AddOkCancel(QLayout* into);
  // For a page whose controls may not fit a small screen: a body at the end of `into` that scrolls
  // them when the window is smaller than they need (the page opens as large as they ask, within the
  // screen); the controls go into the layout returned, OK and Cancel after the body, in sight.
  QVBoxLayout* AddScrollingBody(QBoxLayout* into);
  void Bind(ComboBinding row);
  void Bind(CheckBinding row);
  void Bind(SliderBinding row);
  // Call at the end of the derived constructor: translation and lists.
  void FormCreate();

  // --- hooks
  // After the rows have been loaded, under Loading.
  virtual void LoadControls() {}
  // What Cancel writes back; by default the words the page changed since it opened.
  virtual void RestoreOnCancel() { RestoreChangedWords(); }
  // The words the page changed since it opened back from the record; true when any was written in
  // the working copy. A read of the ECU's configuration under way gets them back as well in the
  // working copy it started from, which it puts back when it cannot complete.
  bool RestoreChangedWords();
  // The edits another page kept when it closed: from now on this page's own too, so that its Cancel
  // gives them back with the rest.
  void TakeEditsOf(const ConfigPage& subPage);
  // Called by every FormActivate: the page is open.
  void NoteOpened() {
    opened_ = true;
    ++openings_;
  }
  // How often the page has opened.
  int Openings() const { return openings_; }

  // A load, or a page's own refresh of its controls, may bring a word into the range its control
  // shows: the session changes without a send. A repair is the page's, not the
  // user's: Esc and Cancel give it back, OK keeps it (it goes with the next send), choosing its control
  // writes it. The repairs do nothing while the lists are refilled.
  void RepairWord(const WordRef& word, int value);
  // A repair the ECU is to receive with the next send: written as an edit, never given back as the
  // page's own repair. False while the lists are refilled (nothing written).
  bool RepairWordFlagged(const WordRef& word, int value);
  // A repair the ECU must receive: written as an edit and the configuration marked changed.
  void RepairWordAndSend(const WordRef& word, int value);
  // The lists are being refilled after a language switch: the controls show their words again and
  // nothing is written.
  bool Refilling() const { return refilling_; }
  // The controls from the words again, repairs included, without a new snapshot: for a page whose
  // edits show at once what the words can hold.
  void ReloadControls();
  // The working copy was replaced: an open page shows it, keeping the edits it left alone.
  virtual void ReloadAfterReplace();
  // The edits whose words the working copy no longer holds as the page left them are forgotten; all
  // of them once the working copy comes from another origin than the one they were made on.
  virtual void ForgetReplacedEdits();
  // A new record of edits, on the working copy's origin of now.
  void NewRecord();
  // The working copy has come from another origin since the record began (another ECU, a file, a
  // reference, the factory defaults).
  bool RecordOutlived() const;
  // Before anything is given back: a record made on another origin is over.
  void EndOutlivedRecord();
  // A user's action starts here: a replacement of the working copy the session has not told of yet
  // (a connect tells once it has sanitised what it read) is taken into account first, so that older
  // values never go over what it brought and no edit starts from what it replaced.
  void CatchUpWithUntoldReplacement();
  bool HasEdits() const { return CnfSnapshot.Any() || Cnf2Snapshot.Any(); }

  EcuSession& Session() const { return FMain->Session; }

  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // After the program gave the shown page a new size: placed again, wholly on the screen.
  void PlaceAfterResize();
  // Before a hidden page is measured again: its layouts forget what they measured.
  void RemeasureLayouts();

 public:
  void done(int result) override;  // every close ends here
  void accept() override;
  void reject() override;

 private:
  friend class ConfigEdit;
  friend class PagePanel;

  void ReloadKeepingEdits();
  void LoadRows();
  void LoadCombo(const ComboBinding& row);
  void StoreCombo(const ComboBinding& row, int item);
  void StoreCheck(const CheckBinding& row, bool checked);
  void LoadSlider(const SliderBinding& row);
  void StoreSlider(const SliderBinding& row, int position);
  void StepSlider(const SliderBinding& row, int action);
  void FillLists();
  // True when the key was taken.
  bool HandleKey(int key, KeyShift shift);
  void StartTimer();
  void StopTimer();
  void FitPage();
  void GiveBackRepairs();

  PageSettings settings_;
  std::vector<ComboBinding> combos_;
  std::vector<CheckBinding> checks_;
  std::vector<SliderBinding> sliders_;
  CloseReason closeReason_ = CloseReason::Cancel;
  bool loading_ = false;
  bool refilling_ = false;
  bool opened_ = false;  // FormActivate ran since the page was last hidden
  int openings_ = 0;
  ScrollingBody* body_ = nullptr;
  plat::WindowPlacement placement_;
  QSize fitted_;  // what the page's contents asked for when it was last fitted

 protected:
  // What the page edited since it opened, and what those words held before.
  EditSnapshot<std::int16_t, kCnfWords> CnfSnapshot;
  EditSnapshot<std::int16_t, kCnf2Words> Cnf2Snapshot;
  bool ConfigReread = false;

 private:
  // What the page's loads put in for its lists to show, and what the words held before.
  EditSnapshot<std::int16_t, kCnfWords> cnfRepairs_;
  EditSnapshot<std::int16_t, kCnf2Words> cnf2Repairs_;
  std::uint64_t recordOrigin_ = 0;  // the working copy's origin the record belongs to
};

// A group of a page's controls in a class of its own: its rows, edits and repairs are the page's, so
// they load, store and restore with the page's other rows.
class PagePanel : public QObject {
 public:
  explicit PagePanel(ConfigPage& page) : QObject(&page), page_(page) {}

 protected:
  ConfigPage& Page() const { return page_; }
  EcuSession& Session() const { return page_.Session(); }
  void Bind(CheckBinding row) { page_.Bind(std::move(row)); }
  void Bind(SliderBinding row) { page_.Bind(std::move(row)); }
  bool RepairWordFlagged(const WordRef& word, int value) { return page_.RepairWordFlagged(word, value); }
  // The page's rows and its load hook again, repairs included, without a new snapshot.
  void ReloadControls() { page_.ReloadControls(); }

 private:
  ConfigPage& page_;
};

// One user action on a page: every word it writes is recorded in the page, and when
// it ends the configuration is marked changed once, if anything was written.
class ConfigEdit {
 public:
  explicit ConfigEdit(ConfigPage& page);
  ~ConfigEdit();
  ConfigEdit(const ConfigEdit&) = delete;
  ConfigEdit& operator=(const ConfigEdit&) = delete;

  // Writes the part of the word, keeping the word's other bits.
  void Set(const WordRef& word, int value);
  bool Wrote() const { return wrote_; }

 private:
  ConfigPage& page_;
  bool wrote_ = false;
};
