#pragma once
// A program folder of its own for each test: catalogues compiled from small PO texts, copies of the
// build's pictures, and the options kept in a temporary folder, so tests neither share state nor touch
// the user's files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "app/StartupValues.h"
#include "platform/MessageText.h"
#include "platform/qt/Translation.h"

using Messages = std::vector<std::pair<QString, QString>>;

inline QString PoText(const Messages& messages) {
  QString po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
  for (const auto& [id, text] : messages) po += "msgid \"" + id + "\"\nmsgstr \"" + text + "\"\n\n";
  return po;
}

// Compiles PO text with msgfmt into moPath. extraArguments: e.g. "--endianness=big".
inline bool CompileCatalogue(const QString& poText, const QString& moPath,
                             const QStringList& extraArguments = {}) {
  const QString msgfmt = QStandardPaths::findExecutable("msgfmt");
  if (msgfmt.isEmpty()) return false;
  QDir().mkpath(QFileInfo(moPath).path());
  QFile po(moPath + ".po");
  if (!po.open(QIODevice::WriteOnly)) return false;
  po.write(poText.toUtf8());
  po.close();
  QProcess process;
  process.start(msgfmt, extraArguments + QStringList{"-o", moPath, po.fileName()});
  return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    folder_ = temp_.path() + "/program/";
    const QDir built(QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/custom");
    QDir().mkpath(folder_ + "custom");
    for (const QString& name : built.entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(built.filePath(name), folder_ + "custom/" + name)) << name.toStdString();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, temp_.path() + "/config");
    plat::ResetTranslations();
    plat::SetLocaleFolder(folder_ + "locale");
    plat::UseLanguage("en");
    plat::InstallMessageTranslator();
    AppDir = folder_;
    CmdLineFile.clear();
  }

  void TearDown() override {
    plat::ResetTranslations();
    plat::setMessageTranslator(nullptr);
    AppDir.clear();
    CmdLineFile.clear();  // a later window must not open it again
  }

  void AddCatalogue(const QString& code, const Messages& messages) {
    ASSERT_TRUE(CompileCatalogue(PoText(messages), folder_ + "locale/" + code + "/LC_MESSAGES/default.mo"));
  }
  void AddLanguageNames(const Messages& names) {
    ASSERT_TRUE(CompileCatalogue(PoText(names), folder_ + "locale/languagecodes.mo"));
  }
  QString settingsFile() const { return temp_.path() + "/config/Corvana/Dolvex Tunning Tool.ini"; }

  QTemporaryDir temp_;
  QString folder_;
};

// The program's own folder, as the build made it (its catalogues and pictures), in English, with
// options of the test's own.
class ProgramCataloguesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppDir = QStringLiteral(MERVANE_PROGRAM_FOLDER) + "/";
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
    plat::ResetTranslations();
    plat::SetLocaleFolder(AppDir + "locale");
    plat::UseLanguage("en");
    plat::InstallMessageTranslator();
  }
  void TearDown() override {
    plat::ResetTranslations();
    plat::setMessageTranslator(nullptr);
    AppDir.clear();
  }

  QTemporaryDir config_;
};
