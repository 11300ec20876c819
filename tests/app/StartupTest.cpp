// Start-up: the recorded values, the installer started after the loop, and one program per user,
// checked with the program itself.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <functional>

#include "app/SingleInstance.h"
#include "app/StartupValues.h"

TEST(StartupValues, RecordsTheProgramFolderVersionAndCommandLine) {
  RunAfterExit = "left over";
  RecordStartupValues("/opt/mervane", "/home/installer/cars", {"mervane", "/p/with", "space/a.qzp"});
  EXPECT_EQ(AppDir, "/opt/mervane/");
  EXPECT_EQ(ConfigDir, "/home/installer/cars");
  EXPECT_EQ(CmdLineFile, "/p/with space/a.qzp");
  EXPECT_EQ(AppVersion, "1.6.58.0");
  EXPECT_TRUE(RunAfterExit.isEmpty());
  RecordStartupValues("/opt/mervane/", "/", {"mervane"});
  EXPECT_EQ(AppDir, "/opt/mervane/");
  EXPECT_EQ(CmdLineFile, "");

  EXPECT_EQ(VersionTextOrDefault(""), "1.6.58.0");
  EXPECT_EQ(VersionTextOrDefault("  "), "1.6.58.0");
  EXPECT_EQ(VersionTextOrDefault("2.0.1.7"), "2.0.1.7");
  AppDir.clear();
}

TEST(StartupValues, InstallerStartsOnlyAsAnExistingRegularFileWithItsPathAsProgram) {
  QTemporaryDir temp;
  const QString folder = temp.path() + "/t x";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString installer = folder + "/inst";
  QFile file(installer);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_TRUE(QFile::link(installer, folder + "/link"));
  ASSERT_EQ(mkfifo((folder + "/fifo").toLocal8Bit().constData(), 0600), 0);

  QStringList started;
  const ProgramLauncher record = [&started](const QString& program) {
    started << program;
    return true;
  };
  const struct {
    QString path;
    bool starts;
  } cases[] = {
      {installer, true}, {folder + "/link", true},  {"", false},
      {folder, false},   {folder + "/fifo", false}, {folder + "/deleted", false},
  };
  for (const auto& c : cases) {
    started.clear();
    EXPECT_EQ(StartInstallerAfterExit(c.path, record), c.starts) << c.path.toStdString();
    EXPECT_EQ(started, c.starts ? QStringList{c.path} : QStringList{}) << c.path.toStdString();
  }
}

TEST(SingleInstanceWindow, ALaterStartRestoresAMinimisedWindow) {
  QWidget window;
  window.showMinimized();
  ASSERT_TRUE(window.isMinimized());
  BringToFront(&window);
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.isVisible());
}

namespace {

class ProgramProcess {
 public:
  // inChild: run in the started process before the program (a limit of its own).
  ProgramProcess(const QProcessEnvironment& environment, const QStringList& arguments,
                 const std::function<void()>& inChild = {}) {
    if (inChild) process_.setChildProcessModifier(inChild);
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral(MERVANE_EXECUTABLE), arguments);
  }
  ~ProgramProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(30000);
    }
  }
  QProcess& process() { return process_; }
  // Reads the program's output until it holds `text` or the time is up.
  bool waitForOutput(const QString& text, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!output_.contains(text) && clock.elapsed() < milliseconds) {
      process_.waitForReadyRead(100);
      output_ += QString::fromLocal8Bit(process_.readAll());
    }
    return output_.contains(text);
  }

 private:
  QProcess process_;
  QString output_;
};

// Whether a program listens on the instance socket.
bool Listening(const QString& socketPath) {
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  const bool connected = socket.waitForConnected(200);
  socket.abort();
  return connected;
}

bool WaitUntilListening(const QString& socketPath, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) {
    if (Listening(socketPath)) return true;
    QThread::msleep(50);
  }
  return false;
}

}  // namespace

TEST(SingleInstanceProcess, ALaterStartActivatesTheFirstAndEndsAndADeadFirstIsReplaced) {
  QTemporaryDir temp;
  const QString runtime = temp.path() + "/run";
  ASSERT_TRUE(QDir().mkpath(runtime));
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_RUNTIME_DIR", runtime);
  environment.insert("XDG_CONFIG_HOME", temp.path() + "/config");
  environment.insert("ASAN_OPTIONS", "detect_leaks=0");
  const QString socket = SingleInstance(runtime).socketPath();

  auto first = std::make_unique<ProgramProcess>(environment, QStringList{});
  ASSERT_TRUE(WaitUntilListening(socket, 30000)) << "the first instance never listened";

  // The limits of these waits are margins for a loaded machine: the second start ends on its own.
  ProgramProcess second(environment, {temp.path() + "/car.qzp"});
  ASSERT_TRUE(second.process().waitForFinished(60000)) << "the second start did not end";
  EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.process().exitCode(), 0);
  EXPECT_TRUE(first->waitForOutput("Brought to the front by a later start", 30000));
  EXPECT_EQ(first->process().state(), QProcess::Running);

  // Killed hard, the first leaves its lock and socket files behind; a new start takes them over.
  first->process().kill();
  ASSERT_TRUE(first->process().waitForFinished(30000));
  first.reset();
  ASSERT_FALSE(Listening(socket));
  ProgramProcess third(environment, {});
  ASSERT_TRUE(third.process().waitForStarted(30000));
  EXPECT_TRUE(WaitUntilListening(socket, 30000)) << "the new start did not become the first instance";
  EXPECT_EQ(third.process().state(), QProcess::Running);
}

TEST(ProgramProcess, AFileThatReachesTheSizeLimitFailsItsWriteNotTheProgram) {
  QTemporaryDir temp;
  const QString runtime = temp.path() + "/run";
  ASSERT_TRUE(QDir().mkpath(runtime));
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Options with an update address of another server: the start writes them back at once.
  const QString optionsFolder = temp.path() + "/config/Corvana";
  ASSERT_TRUE(QDir().mkpath(optionsFolder));
  const QByteArray options = "; " + QByteArray(300, 'n') +
                             "\n[OpcionesAvanzadasW]\nPathEntrada=" + temp.path().toUtf8() +
                             "\nInsUrl=https://example.invalid/files/upn/Corvana.txt\n";
  QFile optionsFile(optionsFolder + "/Dolvex Tunning Tool.ini");
  ASSERT_TRUE(optionsFile.open(QIODevice::WriteOnly));
  ASSERT_EQ(optionsFile.write(options), options.size());
  optionsFile.close();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_RUNTIME_DIR", runtime);
  environment.insert("XDG_CONFIG_HOME", temp.path() + "/config");
  environment.insert("XDG_CACHE_HOME", temp.path() + "/cache");
  environment.insert("ASAN_OPTIONS", "detect_leaks=0");

  // No file of the program may grow beyond 256 bytes (ulimit -f): room for the instance lock, not for
  // the options.
  ProgramProcess program(environment, {}, [] {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 256;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  ASSERT_TRUE(program.process().waitForStarted(30000)) << program.process().errorString().toStdString();
  const bool listening = WaitUntilListening(SingleInstance(runtime).socketPath(), 30000);
  program.process().waitForFinished(0);  // takes in how it ended, if it did
  EXPECT_EQ(program.process().state(), QProcess::Running)
      << "ended with status " << program.process().exitCode() << ", "
      << (program.process().exitStatus() == QProcess::CrashExit ? "killed by a signal" : "on its own");
  EXPECT_TRUE(listening) << "the program did not come up; it wrote:\n"
                         << program.process().readAll().toStdString();
  // The write that failed left the options as they were and no temporary file beside them.
  ASSERT_TRUE(optionsFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(optionsFile.readAll(), options);
  EXPECT_EQ(QDir(optionsFolder).entryList(QDir::Files | QDir::Hidden),
            QStringList{"Dolvex Tunning Tool.ini"});
}
