// Test main shared by every suite: a Qt application object on the offscreen platform with a
// private runtime folder and an application context whose service manager is a fake, but none of
// them while ctest only lists the tests.

#include "foundation/base/ApplicationContext.h"
#include "platform/ServiceControl.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#ifdef ORL_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

bool onlyListing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) return true;
  return false;
}

// Qt 6.4's offscreen platform warns for every window with a layout; nothing a test can act on.
void dropKnownNoise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("does not support propagateSizeHints"))) return;
  const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
  std::fprintf(stderr, "%s\n", text.constData());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (onlyListing(argc, argv)) return RUN_ALL_TESTS();

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir runtimeDir;
  if (runtimeDir.isValid()) {
    QFile::setPermissions(runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
  }
  qInstallMessageHandler(dropKnownNoise);
  TestApplication application(argc, argv);
  // The tests' context, made as a program's main makes one. No test may start or stop the
  // machine's services: the service manager is an empty fake, and a test that works with
  // services gives its own.
  platform::FakeServiceControl services;
  ApplicationContext context;
  context.Provide({.serviceManager = &services});
  return RUN_ALL_TESTS();
}
