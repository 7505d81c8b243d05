#include "foundation/base/ApplicationServices.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <memory>

namespace {

TEST(ApplicationServices, WithoutAnApplicationAMarkedTextIsItsGermanText) {
  EXPECT_EQ(ApplicationServices().Translate(QStringLiteral("!!Datei nicht gefunden:")),
            QStringLiteral("Datei nicht gefunden:"));
  EXPECT_EQ(ApplicationServices().Translate(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(ProcessMessages, DeliversWaitingEventsWithoutNesting) {
  int outer = 0;
  int inner = 0;
  // The first event pumps again; the second must wait for the outer pump, not run inside it.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        ++outer;
        ProcessMessages();
        EXPECT_EQ(inner, 0);
      },
      Qt::QueuedConnection);
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { ++inner; }, Qt::QueuedConnection);
  ProcessMessages();
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(inner, 1);

  // Another thread has no windows to keep alive: its call pumps nothing of the application's.
  bool delivered = false;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { delivered = true; }, Qt::QueuedConnection);
  const std::unique_ptr<QThread> worker(QThread::create([] { ProcessMessages(); }));
  worker->start();
  worker->wait();
  EXPECT_FALSE(delivered);
  ProcessMessages();
  EXPECT_TRUE(delivered);
}

}  // namespace
