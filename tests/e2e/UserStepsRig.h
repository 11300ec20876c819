#pragma once
// The page rig with steps a user takes that several tests share: a choice on the basic page, a
// configuration file that differs from what the program holds, and the answers to the program's
// file dialogs and questions.

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <string>

#include "e2e/PageRig.h"
#include "editors/TFConfiguracion.h"
#include "session/ConfigurationFile.h"
#include "support/FakeMainWindow.h"

class UserStepsRig : public PageRig {
 protected:
  // Opens the basic page with its key and, once its read is over, chooses the "Rail" gas injector.
  TFConfiguracion* ChooseRailOnTheBasicPage() {
    constexpr int kRail = 1;
    EXPECT_TRUE(Press(window.get(), Qt::Key_F4));
    auto* page = PageNamed<TFConfiguracion>("FConfiguracion");
    EXPECT_TRUE(Activated(page));
    Settle();
    page->SGTipoInyectorGas->setCurrentIndex(kRail);
    emit page->SGTipoInyectorGas->activated(kRail);
    return page;
  }

  // Saves at `path` a configuration file holding the working copy with a word of the second block
  // and a map cell changed.
  void SaveFileOtherThanTheWorkingCopy(const std::string& path) {
    FakeMainWindow other;
    EcuSession file(other);
    file.WriteCnf(Session().WorkingCnf());
    file.WriteCnf2(Session().WorkingCnf2());
    file.WriteWord(ConfigBlock::Cnf2, 3, static_cast<std::int16_t>(file.WorkingCnf2()[3] + 11));
    file.WriteMapByte(0, 17, 77);
    ASSERT_EQ(SaveConfigurationFile(file, path), kFileOk);
  }

  // The file at `openPath`, as the configuration file reader sees it.
  EcuSession::FileContent FileContent() {
    FakeMainWindow other;
    EcuSession file(other);
    EXPECT_EQ(LoadConfigurationFile(file, openPath), kFileOk);
    return file.ContentForFile();
  }

  // From now on answers the program's dialogs: an open dialog with `openPath`, a save dialog by
  // cancelling it (counted in `saveDialogs`), a question with Yes.
  void AnswerDialogs() {
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, poll, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        box->done(QMessageBox::Yes);
      } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        if (files->acceptMode() == QFileDialog::AcceptSave) {
          ++saveDialogs;
          files->reject();
          return;
        }
        files->selectFile(QString::fromStdString(openPath));
        static_cast<QDialog*>(files)->accept();
      }
    });
    poll->start(5);
  }

  std::string openPath;
  int saveDialogs = 0;
};
