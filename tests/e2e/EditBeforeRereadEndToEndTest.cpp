// A page's first re-read after the ECU came on line waits while a change is still to be sent, so it
// can end seconds after the page opened. An edit made before it ends is sent, the re-read then reloads
// the page, and still Esc or Cancel give the word back, in the session and at the ECU, as the page
// showed it when it opened; OK keeps it. Against the simulator through the real main window, for the
// basic, advanced, advanced ID, cold and injector pages: with another change due when the page asks
// for its re-read, and with nothing due (the edit then comes while the read runs).
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "e2e/PageRig.h"
#include "editors/ConfigWord.h"
#include "editors/TFConfiguracion.h"
#include "session/ConfigItems.h"
#include "session/ConfigReread.h"

namespace {

// When the page opens: with the ECU on line (it asks for its re-read on its first tick), or before
// the ECU comes on line (it asks once the connect sequence is over).
enum class Opened { OnLine, BeforeLinkUp };
// When the user makes the edit.
enum class EditWhile {
  // Another change waits for its send, so the re-read is put off: the main window's '=' (a page
  // opened on line) or the connect sequence's own repair (a page opened before).
  AnotherChangeDue,
  // Nothing was due; the re-read runs and, finding the edit still to be sent, comes again after it.
  RereadRuns,
};
enum class Closing { Esc, Cancel, Ok };

struct Row {
  const char* page;
  Opened opened;
  EditWhile edit;
  Closing closing;
  const char* control;  // a list (the item chosen) or a slider (the position it is moved to)
  int choice;
  WordRef word;  // the word the edit writes
};

constexpr std::int16_t ColdWord(int high, int low) {
  return static_cast<std::int16_t>(((high & 0xFF) << 8) | (low & 0xFF));
}

const Row kPageRows[] = {
    {"FConfiguracion", Opened::OnLine, EditWhile::AnotherChangeDue, Closing::Esc, "SGTipoSonda1", 5,
     CnfWord(kCnfLambda1Type)},
    {"FConfiguracion", Opened::OnLine, EditWhile::RereadRuns, Closing::Cancel, "SGTipoSonda1", 5,
     CnfWord(kCnfLambda1Type)},
    {"FConfiguracionAvanzada", Opened::OnLine, EditWhile::AnotherChangeDue, Closing::Cancel,
     "SGCiclosCambioAGAS", 7, CnfWord(kCnfOverlapCyclesToGas)},
    {"FConfiguracionAvanzada", Opened::OnLine, EditWhile::RereadRuns, Closing::Esc, "SGCiclosCambioAGAS", 7,
     CnfWord(kCnfOverlapCyclesToGas)},
    {"FAdvancedIDSettings", Opened::OnLine, EditWhile::AnotherChangeDue, Closing::Esc,
     "SS_CNF2_REDUCCION_SUSTITITUCION_AUMENTO_CARGA", 250, Cnf2Word(kCnf2ReduccionSustititucionAumentoCarga)},
    {"FAdvancedIDSettings", Opened::OnLine, EditWhile::RereadRuns, Closing::Cancel,
     "SS_CNF2_REDUCCION_SUSTITITUCION_AUMENTO_CARGA", 250, Cnf2Word(kCnf2ReduccionSustititucionAumentoCarga)},
    // The cold page re-reads only when the link comes on line while it is open.
    {"FAjustesEnFrio", Opened::BeforeLinkUp, EditWhile::AnotherChangeDue, Closing::Cancel,
     "SS_CNF_TEMPRED_CORRECTION_HI", -30, CnfWord(kCnfTempredCorrection)},
    {"FAjustesEnFrio", Opened::BeforeLinkUp, EditWhile::RereadRuns, Closing::Esc,
     "SS_CNF_TEMPRED_CORRECTION_HI", -30, CnfWord(kCnfTempredCorrection)},
};

class EditBeforeRereadEndToEnd : public PageRig {
 protected:
  EditBeforeRereadEndToEnd() {
    ecu.cnf[kCnfCorrection] = 100;
    ecu.cnf[kCnfLambda1Type] = 1;
    ecu.cnf[kCnfOverlapCyclesToGas] = 2;
    // Words the pages' lists show as they are: a value a list cannot show is the page's, and Esc gives
    // it back (another test's matter).
    ecu.cnf[kCnfChangeOverSpeed] = 2000;
    ecu.cnf[kCnfOverlapCyclesToPetrol] = 3;
    ecu.cnf[kCnfCiclosEscalonamiento] = 5;
    ecu.cnf[kCnfTempredCorrection] = ColdWord(40, 25);
    ecu.cnf2[kCnf2ReduccionSustititucionAumentoCarga] = 100;
    AdvancedIdWordsAsTheyAre(ecu);
  }

  // A program of its own for every row: each page opens for the first time after the link-up.
  void Run(const Row& row) {
    if (window) {
      window->Session.MarkSaved();
      window->close();
      window.reset();
    }
    const sim::SimEcu asConfigured = ecu;
    // The connect sequence brings this down to 7000 and sends it.
    if (row.opened == Opened::BeforeLinkUp && row.edit == EditWhile::AnotherChangeDue)
      ecu.cnf[kCnfInjectorFullPower] = 8000;
    if (row.opened == Opened::OnLine) {
      ASSERT_NO_FATAL_FAILURE(StartOnLine());
      if (row.edit == EditWhile::AnotherChangeDue) {
        ASSERT_TRUE(Press(window->centralWidget(), Qt::Key_Equal, Qt::NoModifier, "="));
        ASSERT_TRUE(ConfigSendPending(Session()));
      }
    } else {
      device.attachEcu(0, ecu);
      device.unplug();
      Start();
    }
    ecu = asConfigured;
    ConfigPage* page = Open(row.page);
    ASSERT_TRUE(page && Activated(page));
    if (row.opened == Opened::BeforeLinkUp) {
      PumpFor(300ms);  // its timer sees the link off line
      ASSERT_TRUE(page->isActiveWindow());
    }

    // The edit, made once its moment has come.
    CnfBlock cnfBefore{};
    Cnf2Block cnf2Before{};
    std::int16_t opening = 0;
    std::int16_t edited = 0;
    bool made = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
      const bool now = row.edit == EditWhile::AnotherChangeDue
                           ? Session().IsConnected() && ConfigSendPending(Session())
                           : Session().RereadInProgress();
      if (made || !now || !page->isVisible()) return;
      made = true;
      cnfBefore = Session().WorkingCnf();
      cnf2Before = Session().WorkingCnf2();
      opening = SessionWord(Session(), row.word);
      Edit(*page, row);
      edited = SessionWord(Session(), row.word);
    });
    user.start(1);
    if (row.opened == Opened::BeforeLinkUp) {
      device.replug();
      ASSERT_TRUE(OnLine());
    }
    ASSERT_TRUE(WaitUntil([&] { return made; }))
        << "the page active: " << page->isActiveWindow() << ", configuration reads: " << CnfReads();
    user.stop();
    ASSERT_NE(edited, opening);
    Settle();
    // The edit reached the ECU, and the re-read came after it.
    EXPECT_EQ(SessionWord(Session(), row.word), edited);
    EXPECT_EQ(EcuWord(row.word), edited);
    EXPECT_GT(CnfReadsAfterLastWrite(), 1) << "the re-read came after the send";

    switch (row.closing) {
      case Closing::Esc:
        Press(page, Qt::Key_Escape);
        break;
      case Closing::Cancel:
        page->SBCancelar->click();
        break;
      case Closing::Ok:
        page->SBAceptar->click();
        break;
    }
    EXPECT_FALSE(page->isVisible());
    const std::int16_t kept = row.closing == Closing::Ok ? edited : opening;
    EXPECT_EQ(SessionWord(Session(), row.word), kept);
    Settle();
    EXPECT_EQ(EcuWord(row.word), kept);
    if (row.closing != Closing::Ok) {
      // Nothing else changed either: no word came from what the page showed before the ECU's.
      EXPECT_EQ(Session().WorkingCnf(), cnfBefore);
      EXPECT_EQ(Session().WorkingCnf2(), cnf2Before);
      EXPECT_EQ(EcuCnf(), cnfBefore);
      EXPECT_EQ(EcuCnf2(), cnf2Before);
    }
    if (page->isVisible()) page->HideByProgram();  // for the next row
  }

  ConfigPage* Open(const char* name) {
    if (std::string_view(name) != "FConfiguracionInyector") {
      window->ShowWindow(name);
      return PageNamed<ConfigPage>(name);
    }
    window->ShowWindow("FConfiguracion");
    auto* basic = PageNamed<TFConfiguracion>("FConfiguracion");
    if (!Activated(basic)) return nullptr;
    basic->SBConfiguracionInyectorClick();
    return PageNamed<ConfigPage>(name);
  }

  static void Edit(ConfigPage& page, const Row& row) {
    if (auto* list = page.findChild<QComboBox*>(row.control)) {
      list->setCurrentIndex(row.choice);
      emit list->activated(row.choice);
    } else if (auto* slider = page.findChild<QSlider*>(row.control)) {
      slider->setValue(row.choice);
    } else {
      ADD_FAILURE() << "no control " << row.control;
    }
  }

  std::int16_t EcuWord(const WordRef& word) {
    const auto index = static_cast<std::size_t>(word.index);
    return word.block == ConfigBlock::Cnf2 ? EcuCnf2()[index] : EcuCnf()[index];
  }
};

TEST_F(EditBeforeRereadEndToEnd, CancelGivesBackAnEditMadeWhileAnotherChangeWasDue) {
  for (const Row& row : kPageRows) {
    if (row.edit != EditWhile::AnotherChangeDue) continue;
    SCOPED_TRACE(row.page);
    Run(row);
  }
}

TEST_F(EditBeforeRereadEndToEnd, CancelGivesBackAnEditMadeWhileTheRereadRan) {
  for (const Row& row : kPageRows) {
    if (row.edit != EditWhile::RereadRuns) continue;
    SCOPED_TRACE(row.page);
    Run(row);
  }
}

// The injector sub-page, opened from the basic page while the basic page's re-read waits: after the
// re-read its OK still closes it, keeping the edit, and Esc still gives the edit back.
TEST_F(EditBeforeRereadEndToEnd, TheInjectorSubPageClosesWithOkOrGivesBackWithEsc) {
  const Row rows[] = {
      {"FConfiguracionInyector", Opened::OnLine, EditWhile::AnotherChangeDue, Closing::Ok, "SGTiempoMinimo",
       0, CnfWord(kCnfInjectorMinimumOn)},
      {"FConfiguracionInyector", Opened::OnLine, EditWhile::AnotherChangeDue, Closing::Esc, "SGTiempoMinimo",
       0, CnfWord(kCnfInjectorMinimumOn)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.closing == Closing::Ok ? "OK" : "Esc");
    Run(row);
  }
}

}  // namespace
