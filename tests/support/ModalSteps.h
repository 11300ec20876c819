#pragma once
// Steps a test takes inside a modal loop it is about to enter (a dialog's exec, a message box). A
// check that fails there returns from the steps and leaves the dialog open, and the loop would wait
// for a user who never comes: the test would hang and tell nothing. Here a failed step closes every
// modal window, so that the test ends with its failure and its message; and a loop still open long
// after its steps ended is a failure of its own, closed alike.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

// Closes the modal windows open now, and those that open after them (the questions the program asks
// on its way out of a failed step), until none came for a few seconds.
inline void CloseModalLoops(QObject* context) {
  auto* closer = new QTimer(context);
  auto quiet = std::make_shared<QElapsedTimer>();
  quiet->start();
  QObject::connect(closer, &QTimer::timeout, closer, [closer, quiet] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
      if (quiet->elapsed() > 5000) closer->deleteLater();
      return;
    }
    quiet->restart();
    if (auto* dialog = qobject_cast<QDialog*>(modal))
      dialog->done(QDialog::Rejected);
    else
      modal->close();
  });
  closer->start(10);
}

// Runs `steps` once the loop runs, that is inside the modal loop the caller enters next. When a
// check failed in them, or the modal window they ran in is still open `limit` after they ended (a
// margin for a loaded machine), the modal loops are closed.
inline void StepsInModalLoop(QObject* context, std::function<void()> steps,
                             std::chrono::milliseconds limit = std::chrono::seconds(240)) {
  QTimer::singleShot(0, context, [context, steps = std::move(steps), limit] {
    steps();
    if (testing::Test::HasFailure()) {
      CloseModalLoops(context);
      return;
    }
    const QPointer<QWidget> modal = QApplication::activeModalWidget();
    if (!modal) return;
    auto* watch = new QTimer(context);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(watch, &QTimer::timeout, watch, [watch, modal, since, limit, context] {
      if (!modal || !modal->isVisible()) {
        watch->deleteLater();
      } else if (since->elapsed() > limit.count()) {
        ADD_FAILURE() << modal->objectName().toStdString() << " was still open " << limit.count()
                      << " ms after the steps taken in it";
        watch->deleteLater();
        CloseModalLoops(context);
      }
    });
    watch->start(50);
  });
}
