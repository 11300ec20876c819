#pragma once
// One running program per user. The first start holds a lock file in the user's runtime folder and,
// once its main window exists, listens on a local socket beside it. A later start finds the lock held,
// asks the first over the socket to bring its window to the front, and ends. A lock left by a program
// that died is taken over (the lock file names the process that holds it).

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance {
 public:
  // The program's instance name; both files in the runtime folder are named after it.
  static constexpr const char* kInstanceName = "Local Corvana Tunning Application Program - ID";

  enum class Start {
    First,        // this process holds the lock
    AlreadyRuns,  // another process holds it
    Unchecked,    // the lock file cannot be made (no runtime folder): the program runs unguarded
  };

  // runtimeFolder: empty for the user's runtime folder.
  explicit SingleInstance(QString runtimeFolder = {}, QString name = kInstanceName);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Start tryBecomeFirst();
  // Asks the first instance to come to the front. False when nobody listens yet (the first instance
  // is still creating its windows) or no answer came in time.
  bool activateFirst(std::chrono::milliseconds timeout);
  // Starts answering later starts; `onActivate` runs on this thread's event loop for each of them.
  bool listen(std::function<void()> onActivate);
  // Stops listening and gives the lock up.
  void release();

  QString lockPath() const;
  QString socketPath() const;

 private:
  QString folder_;
  QString baseName_;
  std::unique_ptr<QLockFile> lock_;
  std::unique_ptr<QLocalServer> server_;
};

class QWidget;
// What a later start asks of the first: its main window restored when minimised and brought to the
// front.
void BringToFront(QWidget* window);
