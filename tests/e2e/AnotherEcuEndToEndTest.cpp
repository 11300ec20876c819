// The whole program against simulated ECUs, in real time, when another ECU takes the place of the one
// on line with no gap the link could see: a relay, or a quick hand, moves the serial cable to
// another car, or another ECU answers on the interface's channel between two of the link's looks
// at it. That is another connection: the change due as it happens is not written into the new ECU,
// which is read first, and what acts on a window that showed the first ECU's data (its error list,
// the vehicle's trouble codes) does not reach the second one: the window says why and shows what the
// second one reports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>

#include "diagnosis/TFDiagnosis.h"
#include "diagnosis/TFErrores.h"
#include "diagnosis/TFOBD2DTCS.h"
#include "e2e/SerialRig.h"
#include "editors/TFConfigKeyInput.h"
#include "editors/TFConfiguracion.h"
#include "editors/TFMapeo.h"
#include "link/LiveWords.h"
#include "platform/MessageText.h"
#include "session/ConfigItems.h"
#include "session/ConfigSend.h"
#include "session/ConfigurationFile.h"
#include "session/FactoryDefaults.h"
#include "session/MainTimer.h"
#include "support/FileDialogAnswer.h"
#include "support/ModalSteps.h"

namespace {

constexpr std::chrono::seconds kWait{240};  // a margin for a loaded machine

enum class Line { Usb, Serial };

// An ECU of the simulator's model (platform 0x16, firmware 3.79, four cylinders) whose configuration
// needs no sanitising, with its own serial number and words 30 and 50.
sim::SimEcu SaneEcu(std::uint32_t serial, std::int16_t word30, std::int16_t word50) {
  sim::SimEcu e;
  std::copy(kGenericFactoryCnf.begin(), kGenericFactoryCnf.end(), e.cnf.begin());
  std::copy(kGenericFactoryCnf2.begin(), kGenericFactoryCnf2.end(), e.cnf2.begin());
  e.cnf[30] = word30;
  e.cnf[50] = word50;
  e.setSerialNumber(serial);
  return e;
}

// Another model (platform 0x24), sane for it as well.
sim::SimEcu AnotherModel(std::uint32_t serial) {
  sim::SimEcu e = SaneEcu(serial, 77, 123);
  e.setPlatform(0x24);
  e.cnf[70] = 5;
  e.cnf2[26] = 1;
  e.cnf2[27] = 2;
  e.cnf2[36] = 3;
  e.cnf2[38] = 4;
  return e;
}

class AnotherEcuEndToEnd : public SerialRig {
 protected:
  // Starts the program with `first` over `line` and waits until it is on line with nothing to send.
  void StartWith(Line on, const sim::SimEcu& first) {
    line = on;
    if (line == Line::Usb) {
      device.attachEcu(0, first);
      Start();
    } else {
      serialEcu = &AddSerialEcu(21, {.chatter = {}}, [&](sim::SimEcu& e) { e = first; });
      StartWithoutInterface();
    }
    ASSERT_TRUE(WaitUntil([&] { return Settled(); }, kWait));
  }

  // Runs `f` on the ECU behind the line.
  void OnEcu(const std::function<void(sim::SimEcu&)>& f) {
    if (line == Line::Usb)
      device.withEcu(0, f);
    else
      serialEcu->withEcu(f);
  }

  // `next` takes the first ECU's place, with no gap.
  void Swap(const sim::SimEcu& next) {
    if (line == Line::Usb)
      device.attachEcu(0, next);
    else
      serialEcu->replaceEcu(next);
  }

  // The connection the session is connected to; kNoConnection while it is not.
  ConnectionNumber Connected() { return window->Session.DataConnection(); }

  // On line, with nothing left to send, and the ECU holding the session's configuration.
  bool Settled() {
    const EcuSession& session = window->Session;
    if (Connected() == kNoConnection || session.SendInProgress() ||
        session.Debt(OwedBlock::Configuration).dueInTicks != 0)
      return false;
    bool holds = false;
    OnEcu([&](sim::SimEcu& e) {
      holds = e.cnf == session.WorkingCnf() && e.readCnf2() == session.WorkingCnf2();
    });
    return holds;
  }

  // Connected and settled on a connection other than `before`.
  bool SettledAfter(ConnectionNumber before) {
    return WaitUntil([&] { return Connected() != before && Settled(); }, kWait);
  }

  std::vector<sim::Frame> EcuFrames() {
    std::vector<sim::Frame> frames;
    OnEcu([&](sim::SimEcu& e) { frames = e.frames; });
    return frames;
  }

  // Answers every message box with OK, counting them; `afterOne` runs on each poll once one came.
  void AnswerMessages(const std::function<void()>& afterOne = {}) {
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, poll, [this, afterOne] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        ++messages;
        told.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
      } else if (messages > 0 && afterOne) {
        afterOne();
      }
    });
    poll->start(5);
  }

  std::string Panel() { return window->StatusPanelText(StatusPanel::DolvexVersion); }

  // Changes a word, and the next ECU takes the place as the change is due; the second ECU answers
  // no read until the link has told it from the first, so that whatever the program would write to
  // it first comes after a read.
  void SwapWhileAChangeIsDue(const sim::SimEcu& next, int platform, const char* serial,
                             std::uint32_t firstSerial = 4000111) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Line::Serial, SaneEcu(firstSerial, 100, 0)));
    const ConnectionNumber before = window->Session.Connection();
    sim::SerialEcu::Options options = serialEcu->options();
    options.answering = false;
    serialEcu->setOptions(options);
    Swap(next);
    window->Session.WriteWord(ConfigBlock::Cnf, 30, 555);
    MarkConfigChanged(window->Session);
    EXPECT_TRUE(WaitUntil([&] { return window->Comm->GetConnection() != before; }, kWait))
        << "the link took the second ECU for the first";
    options.answering = true;
    serialEcu->setOptions(options);

    ASSERT_TRUE(SettledAfter(before))
        << "status \"" << window->StatusPanelText(StatusPanel::StatusComm) << "\"";
    PumpFor(3s);  // a send still running would write now
    serialEcu->withEcu([&](sim::SimEcu& e) {
      EXPECT_EQ(e.cnf, next.cnf) << "the first ECU's configuration went into the second";
      EXPECT_EQ(e.readCnf2(), next.readCnf2());
    });
    EXPECT_EQ(Received(*serialEcu, kWriteCnfCode), 0);
    EXPECT_EQ(Received(*serialEcu, kWriteCnf2Code), 0);
    EXPECT_EQ(window->Session.WorkingCnf(), next.cnf);
    EXPECT_EQ(window->Session.PlatformNumber(), platform);
    EXPECT_NE(Panel().find(serial), std::string::npos) << Panel();
  }

  // The error list shows the first ECU's errors; the second takes its place and the program connects
  // to it behind the list; then the user clears.
  void ClearErrorsOfAnotherEcu(Line on) {
    sim::SimEcu first = SaneEcu(4000111, 100, 0);
    first.vid[kVidActiveErrorsLow] = 0x0001;  // gas injector 1 not connected
    sim::SimEcu next = SaneEcu(4000456, 77, 123);
    next.vid[kVidActiveErrorsHigh] = 0x0001;  // bit 16: gas pressure below its minimum
    next.vid[kVidStoredErrorsLow] = 0x0004;
    ASSERT_NO_FATAL_FAILURE(StartWith(on, first));
    ASSERT_TRUE(WaitUntil([&] { return window->Session.Unit1.ActiveErrors == 0x1; }, kWait));
    auto* errors = qobject_cast<TFErrores*>(window->Window("FErrores"));
    ASSERT_TRUE(errors);

    QString listedAgain;
    AnswerMessages([&] {
      if (errors->isVisible() && listedAgain.isEmpty()) {
        listedAgain = errors->MErrores->toPlainText();
        Picture(errors,
                on == Line::Usb ? "error-list-another-ecu-usb.png" : "error-list-another-ecu-serial.png");
        errors->reject();
      }
    });
    StepsInModalLoop(window.get(), [&] {
      ASSERT_TRUE(WaitUntil([&] { return errors->isVisible(); }, kWait));
      EXPECT_EQ(errors->MErrores->toPlainText(), "Gas 1 injector is not connected (CRITICAL)");
      const ConnectionNumber before = window->Session.Connection();
      Swap(next);
      ASSERT_TRUE(SettledAfter(before));
      ASSERT_TRUE(WaitUntil([&] { return window->Session.Unit1.ActiveErrors == 0x10000; }, kWait));
      errors->SBAceptar->click();
    });
    window->iLedErrorClick();

    EXPECT_EQ(messages, 1) << "the list did not say why nothing was cleared";
    EXPECT_EQ(listedAgain, "Gas pressure is below minimum programmed (Non-Critical)");
    PumpFor(1s);
    for (const sim::Frame& frame : EcuFrames())
      EXPECT_NE(frame[0], sim::kFrameClearErrors) << "the second ECU's errors were cleared unseen";
    OnEcu([](sim::SimEcu& e) { EXPECT_EQ(e.vid[kVidStoredErrorsLow], 0x0004); });
  }

  // The trouble codes of the first car are listed; the interface, or the serial line, goes to
  // another car whose ECU the program connects to; then the user clears.
  void ClearTroubleCodesOfAnotherCar(Line on) {
    SetTroubleCodes({0x0301});
    ASSERT_NO_FATAL_FAILURE(StartWith(on, SaneEcu(4000111, 100, 0)));
    auto* codes = qobject_cast<TFOBD2DTCS*>(window->Window("FOBD2DTCS"));
    ASSERT_TRUE(codes);
    const char* const firstList = on == Line::Usb ? "P0301" : "(Non DTCs Detected)";
    const char* const secondList = on == Line::Usb ? "P0420" : "(Non DTCs Detected)";
    if (on == Line::Usb) {
      ASSERT_TRUE(WaitUntil([&] { return obd::TroubleCodes(window->ObdStatus())[0] == 0x0301; }, kWait));
    }
    window->ShowWindow("FOBD2DTCS");
    ASSERT_TRUE(WaitUntil([&] { return codes->isVisible() && codes->MDTCs->toPlainText() == firstList; }));

    const ConnectionNumber before = window->Session.Connection();
    SetTroubleCodes({0x0420});
    Swap(SaneEcu(4000456, 77, 123));
    ASSERT_TRUE(SettledAfter(before));
    const int clearsBefore = device.count(usb::kRequestClearDtcs);
    AnswerMessages();
    codes->SBClearDTCs->click();

    EXPECT_EQ(messages, 1) << "the list did not say why nothing was cleared";
    EXPECT_TRUE(codes->isVisible());
    EXPECT_EQ(codes->MDTCs->toPlainText(), secondList);
    Picture(codes,
            on == Line::Usb ? "trouble-codes-another-car-usb.png" : "trouble-codes-another-car-serial.png");
    PumpFor(1s);
    EXPECT_EQ(device.count(usb::kRequestClearDtcs), clearsBefore)
        << "another car's codes were cleared unseen";
    codes->close();
  }

  // The key dialog opens while the first ECU is on line; the second takes its place and the program
  // connects to it before the user enters the key.
  void EnterKeyWhileAnotherEcuCame(Line on) {
    ASSERT_NO_FATAL_FAILURE(StartWith(on, SaneEcu(4000111, 100, 0)));
    auto* dialog = qobject_cast<TFConfigKeyInput*>(window->Window("FConfigKeyInput"));
    ASSERT_TRUE(dialog);
    AnswerMessages();
    StepsInModalLoop(dialog, [&] {
      ASSERT_TRUE(WaitUntil([&] { return dialog->isVisible(); }, kWait));
      const ConnectionNumber before = window->Session.Connection();
      Swap(SaneEcu(4000456, 77, 123));
      ASSERT_TRUE(SettledAfter(before));
      dialog->Edit1->setText("1234");
      dialog->SBAceptar->click();
    });
    EXPECT_TRUE(Press(window->centralWidget(), Qt::Key_F3, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(messages, 1) << "the program did not say why the key was not sent";
    PumpFor(1s);
    for (const sim::Frame& frame : EcuFrames()) EXPECT_NE(frame[0], 0x15) << "the key went to another ECU";
  }

  // Inside the modal window of type Window that `open` shows, the next ECU takes the first one's place
  // and the program connects to it; then `answer` closes the window as the user does, and (with
  // `answerMessages`) the program's word on it is answered.
  template <typename Window>
  void AnotherEcuBehind(const sim::SimEcu& next, const std::function<void()>& open,
                        const std::function<void(Window&)>& answer, bool answerMessages = true) {
    StepsInModalLoop(window.get(), [&] {
      Window* modal = nullptr;
      ASSERT_TRUE(WaitUntil(
          [&] { return (modal = qobject_cast<Window*>(QApplication::activeModalWidget())); }, kWait));
      const ConnectionNumber before = window->Session.Connection();
      Swap(next);
      ASSERT_TRUE(SettledAfter(before));
      if (answerMessages) AnswerMessages();
      answer(*modal);
    });
    open();
  }

  // The second ECU holds what it held when it came, and nothing was written to it.
  void ExpectUntouched(const sim::SimEcu& next) {
    PumpFor(3s);  // a send the answer made due would be on its way
    OnEcu([&](sim::SimEcu& e) {
      EXPECT_EQ(e.cnf[30], 77) << "the second ECU was written";
      EXPECT_EQ(e.cnf[50], 123);
      EXPECT_EQ(e.cnf, next.cnf);
      EXPECT_EQ(e.readCnf2(), next.readCnf2());
    });
  }

  // A file is chosen in the open dialog while the first ECU is on line; the second comes behind the
  // dialog, and the program's question whether the file goes to it is answered as `send` says.
  void OpenAFileWhileAnotherEcuCame(bool send) {
    ASSERT_NO_FATAL_FAILURE(StartWith(Line::Usb, SaneEcu(4000111, 100, 0)));
    QTemporaryDir folder;
    const std::string path = (folder.path() + "/carA.qzp").toStdString();
    window->Session.WriteWord(ConfigBlock::Cnf, 30, 100);
    window->Session.WriteWord(ConfigBlock::Cnf, 50, 5);
    ASSERT_EQ(SaveConfigurationFile(window->Session, path), kFileOk);
    window->Session.WriteWord(ConfigBlock::Cnf, 50, 0);  // the working copy as the first ECU holds it again
    const sim::SimEcu next = SaneEcu(4000456, 77, 123);
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, poll, [this, send, poll] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->button(QMessageBox::Yes)) return;
      told.push_back(box->text().toStdString());
      box->button(send ? QMessageBox::Yes : QMessageBox::No)->click();
      poll->stop();
    });
    poll->start(5);
    AnotherEcuBehind<QFileDialog>(
        next, [&] { window->Entry("Abrir1")->trigger(); },
        [&](QFileDialog& dialog) { testsupport::AnswerFileDialog(dialog, path); }, false);
    ASSERT_EQ(told.size(), 1u) << "the program did not ask whether the file goes to the ECU on line now";
    EXPECT_NE(told[0].find("#456"), std::string::npos) << told[0];
    EXPECT_EQ(window->Session.WorkingCnf()[50], 5) << "the file was not opened";
    EXPECT_EQ(window->StatusPanelText(StatusPanel::SPNombreArchivo), "carA.qzp");
    if (!send) {
      ExpectUntouched(next);
      return;
    }
    EXPECT_TRUE(WaitUntil(
        [&] {
          bool written = false;
          OnEcu([&](sim::SimEcu& e) { written = e.cnf[50] == 5; });
          return written;
        },
        kWait))
        << "the file did not go to the ECU on line once the user said so";
  }

  enum class Move { Unplugged, NoGap };
  enum class Edited { BasicPage, MapEditor };

  // On the first car the user chooses the gas injector "Rail" on the basic page (or sets the map at
  // zero in the map editor), the first car takes it, and the window stays open; the interface moves
  // to a second car of the same model that already holds what the user chose and is otherwise set up
  // on its own. Once the program is on line with it, Esc: nothing of the first car goes into the
  // second, in the program or in the ECU.
  void CancelOnTheNextCar(Line on, Move move, Edited edited) {
    constexpr int kRail = 1;
    sim::SimEcu first = SaneEcu(4000111, 100, 0);
    first.cnf[kCnfGasInjectorType] = 0;  // "Custom Definition"
    for (int i = 0; i < 256; ++i) first.maps[0][std::size_t(i)] = std::uint8_t(10 + i % 20);
    ASSERT_NO_FATAL_FAILURE(StartWith(on, first));

    sim::SimEcu next = SaneEcu(4000456, 77, 123);
    ConfigPage* page = nullptr;
    if (edited == Edited::BasicPage) {
      ASSERT_TRUE(Press(window.get(), Qt::Key_F4));
      auto* basic = qobject_cast<TFConfiguracion*>(window->Window("FConfiguracion"));
      page = basic;
      ASSERT_TRUE(WaitUntil([&] { return basic->isActiveWindow() && Settled(); }, kWait));
      basic->SGTipoInyectorGas->setCurrentIndex(kRail);
      emit basic->SGTipoInyectorGas->activated(kRail);
      ASSERT_EQ(window->Session.WorkingCnf()[kCnfGasInjectorType], kRail);
      ASSERT_TRUE(WaitUntil([&] { return Settled(); }, kWait)) << "the first car took the choice";
      for (const int word : {kCnfGasInjectorType, 5, 6, 7, 8, 9, 10})
        next.cnf[std::size_t(word)] = window->Session.WorkingCnf()[std::size_t(word)];
    } else {
      ASSERT_TRUE(Press(window.get(), Qt::Key_F7, Qt::ControlModifier));
      auto* editor = qobject_cast<TFMapeo*>(window->Window("FMapeo"));
      page = editor;
      ASSERT_TRUE(WaitUntil([&] { return editor->isActiveWindow(); }, kWait));
      PumpFor(200ms);
      editor->SBResetMapa->click();
      ASSERT_TRUE(WaitUntil(
          [&] {
            bool zero = false;
            OnEcu([&](sim::SimEcu& e) { zero = e.maps[0] == MapPage{}; });
            return zero && window->Session.Debt(OwedBlock::MapPage0).dueInTicks == 0;
          },
          kWait))
          << "the first car took the map";
      next.maps[0].fill(0);
    }

    const ConnectionNumber before = window->Session.Connection();
    if (move == Move::NoGap) {
      Swap(next);
    } else {
      device.detachEcu(0);
      ASSERT_TRUE(WaitUntil([&] { return !window->Session.IsConnected(); }, kWait));
      device.attachEcu(0, next);
    }
    ASSERT_TRUE(SettledAfter(before));
    ASSERT_NE(Panel().find("#456"), std::string::npos) << Panel();
    ASSERT_TRUE(page->isVisible());
    const CnfBlock nextCnf = window->Session.WorkingCnf();
    ASSERT_EQ(nextCnf[30], 77) << "the program shows the second car";

    ASSERT_TRUE(ClickOn(page));
    ASSERT_TRUE(Press(page, Qt::Key_Escape));
    EXPECT_FALSE(page->isVisible());
    PumpFor(2s);  // long past a send's 400 ms
    ASSERT_TRUE(WaitUntil([&] { return Settled(); }, kWait));
    EXPECT_EQ(window->Session.WorkingCnf(), nextCnf)
        << "injector type " << window->Session.WorkingCnf()[kCnfGasInjectorType];
    OnEcu([&](sim::SimEcu& e) {
      EXPECT_EQ(e.cnf, nextCnf) << "the first car's words went into the second: injector type "
                                << e.cnf[kCnfGasInjectorType] << ", word 5 " << e.cnf[5];
      EXPECT_EQ(e.maps[0], next.maps[0])
          << "the first car's map went into the second: cell 0 " << int(e.maps[0][0]);
    });
    EXPECT_EQ(window->Session.WorkingMapPage(0), next.maps[0]);
  }

  static bool ClickOn(QWidget* shown) {
    shown->activateWindow();
    return WaitUntil([shown] { return shown->isActiveWindow(); });
  }

  void SetTroubleCodes(const std::vector<std::uint16_t>& codes) {
    std::array<std::uint8_t, usb::kObdStatusSize> record{};
    record[0] = 5;  // a protocol
    for (std::size_t i = 0; i < codes.size(); ++i) {
      record[20 + 2 * i] = std::uint8_t(codes[i] & 0xFF);
      record[21 + 2 * i] = std::uint8_t(codes[i] >> 8);
    }
    device.setObdStatus(record);
  }

  Line line = Line::Serial;
  sim::SerialEcu* serialEcu = nullptr;
  int messages = 0;
  std::vector<std::string> told;  // the texts of the boxes answered
};

}  // namespace

TEST_F(AnotherEcuEndToEnd, SameModelAnotherSerialNumberBehindTheSerialLine) {
  SwapWhileAChangeIsDue(SaneEcu(4000456, 77, 123), 0x16, "#456");
}

// The first ECU reports no serial number (the line takes it for locked); the next one, of the same
// model and firmware, does: once the connect is complete, that is another ECU.
TEST_F(AnotherEcuEndToEnd, AnEcuWithoutSerialNumberThenOneWithBehindTheSerialLine) {
  SwapWhileAChangeIsDue(SaneEcu(4000456, 77, 123), 0x16, "#456", 0);
}

TEST_F(AnotherEcuEndToEnd, AnotherModelBehindTheSerialLine) {
  SwapWhileAChangeIsDue(AnotherModel(4000456), 0x24, "#456");
}

TEST_F(AnotherEcuEndToEnd, ErrorListClearsOnlyTheEcuItShowedOverUsb) {
  ClearErrorsOfAnotherEcu(Line::Usb);
}

TEST_F(AnotherEcuEndToEnd, ErrorListClearsOnlyTheEcuItShowedOverTheSerialLine) {
  ClearErrorsOfAnotherEcu(Line::Serial);
}

TEST_F(AnotherEcuEndToEnd, TroubleCodesClearOnlyInTheCarTheyCameFromOverUsb) {
  ClearTroubleCodesOfAnotherCar(Line::Usb);
}

TEST_F(AnotherEcuEndToEnd, TroubleCodesClearOnlyInTheCarTheyCameFromOverTheSerialLine) {
  ClearTroubleCodesOfAnotherCar(Line::Serial);
}

TEST_F(AnotherEcuEndToEnd, TheKeyGoesOnlyToTheEcuOnLineAsItsDialogOpenedOverUsb) {
  EnterKeyWhileAnotherEcuCame(Line::Usb);
}

TEST_F(AnotherEcuEndToEnd, TheKeyGoesOnlyToTheEcuOnLineAsItsDialogOpenedOverTheSerialLine) {
  EnterKeyWhileAnotherEcuCame(Line::Serial);
}

// The diagnosis window's reset is for the ECU whose readings it shows: here they are the first
// ECU's still (its refresh held), while the second one answers.
TEST_F(AnotherEcuEndToEnd, TheDiagnosisResetGoesOnlyToTheEcuWhoseReadingsAreShown) {
  ASSERT_NO_FATAL_FAILURE(StartWith(Line::Usb, SaneEcu(4000111, 100, 0)));
  window->ShowWindow("FDiagnosis");
  auto* diagnosis = qobject_cast<TFDiagnosis*>(window->Window("FDiagnosis"));
  ASSERT_TRUE(diagnosis);
  ASSERT_TRUE(WaitUntil([&] { return diagnosis->isVisible() && diagnosis->ReadoutsLive; }));
  PumpFor(200ms);
  diagnosis->Timer1->stop();
  const ConnectionNumber before = window->Session.Connection();
  Swap(SaneEcu(4000456, 77, 123));
  ASSERT_TRUE(SettledAfter(before));
  AnswerMessages();
  diagnosis->spSkinButton1->click();
  EXPECT_EQ(messages, 1) << "the window did not say why nothing was reset";
  PumpFor(1s);
  for (const sim::Frame& frame : EcuFrames()) EXPECT_NE(frame[0], 0x0B) << "another ECU was reset";

  // Once the window shows the second ECU's readings, the reset is for that one.
  diagnosis->Timer1->start();
  PumpFor(300ms);
  diagnosis->spSkinButton1->click();
  EXPECT_TRUE(WaitUntil([&] {
    return std::ranges::any_of(EcuFrames(), [](const sim::Frame& frame) { return frame[0] == 0x0B; });
  }));
  EXPECT_EQ(messages, 1);
  diagnosis->close();
}

// The factory defaults are asked for on the first ECU; the second takes its place and the program
// connects to it behind the question. Yes then changes nothing and names the ECU on line now.
TEST_F(AnotherEcuEndToEnd, TheFactoryDefaultsGoOnlyToTheEcuTheyWereAskedFor) {
  ASSERT_NO_FATAL_FAILURE(StartWith(Line::Usb, SaneEcu(4000111, 100, 0)));
  const sim::SimEcu next = SaneEcu(4000456, 77, 123);
  QString question;
  AnotherEcuBehind<QMessageBox>(
      next, [&] { window->Entry("RestablecerConfiguracindeFbrica1")->trigger(); },
      [&](QMessageBox& box) {
        question = box.text();
        box.button(QMessageBox::Yes)->click();
      });
  EXPECT_EQ(question.toStdString(), LoadMessageText(1040));
  ASSERT_EQ(messages, 1) << "the program did not say why nothing changed";
  EXPECT_NE(told[0].find("#456"), std::string::npos) << told[0];
  ExpectUntouched(next);
  EXPECT_EQ(window->Session.WorkingCnf()[30], 77);
  EXPECT_EQ(window->Session.WorkingCnf()[50], 123);
}

// A file chosen while the first ECU was on line is opened, but goes to the second one, which came
// behind the open dialog, only once the user says so.
TEST_F(AnotherEcuEndToEnd, AFileChosenForOneEcuIsNotSentToAnotherUnasked) {
  OpenAFileWhileAnotherEcuCame(false);
}

TEST_F(AnotherEcuEndToEnd, AFileChosenForOneEcuGoesToAnotherOnceTheUserSaysSo) {
  OpenAFileWhileAnotherEcuCame(true);
}

TEST_F(AnotherEcuEndToEnd, EscOnThePageAfterAnotherCarWritesNothingOfTheFirstOverUsb) {
  for (const Move move : {Move::Unplugged, Move::NoGap}) {
    SCOPED_TRACE(move == Move::Unplugged ? "unplugged" : "no gap");
    if (window) {
      window->Session.MarkSaved();
      window->close();
      window.reset();
    }
    CancelOnTheNextCar(Line::Usb, move, Edited::BasicPage);
  }
}

TEST_F(AnotherEcuEndToEnd, EscOnThePageAfterAnotherCarWritesNothingOfTheFirstOverTheSerialLine) {
  CancelOnTheNextCar(Line::Serial, Move::NoGap, Edited::BasicPage);
}

TEST_F(AnotherEcuEndToEnd, EscInTheMapEditorAfterAnotherCarWritesNothingOfTheFirstsMap) {
  CancelOnTheNextCar(Line::Usb, Move::NoGap, Edited::MapEditor);
}
