#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>

namespace {

constexpr char kActivate[] = "activate\n";

// A file name from the instance name: letters, digits and '-' only.
QString fileBaseName(const QString& name) {
  QString base;
  for (QChar c : name) base += (c.isLetterOrNumber() ? c : QChar('-'));
  while (base.contains("--")) base.replace("--", "-");
  return base;
}

}  // namespace

SingleInstance::SingleInstance(QString runtimeFolder, QString name)
    : folder_(runtimeFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)
                                      : std::move(runtimeFolder)),
      baseName_(fileBaseName(name)) {}

SingleInstance::~SingleInstance() {
  release();
}

QString SingleInstance::lockPath() const {
  return QDir(folder_).filePath(baseName_ + ".lock");
}
QString SingleInstance::socketPath() const {
  return QDir(folder_).filePath(baseName_ + ".socket");
}

SingleInstance::Start SingleInstance::tryBecomeFirst() {
  if (folder_.isEmpty() || !QDir().mkpath(folder_)) return Start::Unchecked;
  lock_ = std::make_unique<QLockFile>(lockPath());
  lock_->setStaleLockTime(0);  // stale only when the process that holds it is gone
  if (lock_->tryLock(0)) return Start::First;
  const bool held = lock_->error() == QLockFile::LockFailedError;
  lock_.reset();
  return held ? Start::AlreadyRuns : Start::Unchecked;
}

bool SingleInstance::activateFirst(std::chrono::milliseconds timeout) {
  QLocalSocket socket;
  socket.connectToServer(socketPath(), QIODevice::ReadWrite);
  if (!socket.waitForConnected(int(timeout.count()))) return false;
  socket.write(kActivate);
  const bool sent = socket.waitForBytesWritten(int(timeout.count()));
  // Wait for the first instance to hang up, so that it has read the request before we end.
  if (sent && socket.state() == QLocalSocket::ConnectedState)
    socket.waitForDisconnected(int(timeout.count()));
  return sent;
}

bool SingleInstance::listen(std::function<void()> onActivate) {
  if (!lock_) return false;
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket file left by a program that died would refuse the name; we hold the lock, so it is ours.
  QLocalServer::removeServer(socketPath());
  if (!server_->listen(socketPath())) {
    server_.reset();
    return false;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(),
                   [server = server_.get(), onActivate = std::move(onActivate)] {
                     while (QLocalSocket* client = server->nextPendingConnection()) {
                       QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
                       QObject::connect(client, &QLocalSocket::readyRead, client, [client, onActivate] {
                         // Only the one request is understood; anything longer is not ours.
                         if (client->bytesAvailable() > 64) {
                           client->abort();
                           return;
                         }
                         if (!client->canReadLine()) return;
                         if (client->readLine().trimmed() == "activate" && onActivate) onActivate();
                         client->disconnectFromServer();
                       });
                     }
                   });
  return true;
}

void SingleInstance::release() {
  if (server_) {
    server_->close();
    server_.reset();
  }
  if (lock_) {
    lock_->unlock();
    lock_.reset();
  }
}

void BringToFront(QWidget* window) {
  if (!window) return;
  if (window->isMinimized())
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window->show();
  window->raise();
  window->activateWindow();
  qInfo("Brought to the front by a later start");
}
