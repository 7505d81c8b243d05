// The helper program of the test harness: a second process that holds files and writes the
// registry while a test runs (see HelperProcess.h for its commands).

#include "platform/FileLayer.h"
#include "platform/LastError.h"
#include "platform/RegistryStore.h"

#include <QString>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Flushing each line lets the test reading the pipe see it at once instead of when the buffer
// fills.
void say(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

// Blocks until a line or end of input arrives; the content is ignored and only serves as the
// test's go signal.
void waitForLine() {
  std::string line;
  std::getline(std::cin, line);
}

// Any access word but "write" means Read, and an unknown share word means DenyNone. After "held"
// the file stays open until the test sends a line; a failed open reports the last error code and
// exits 1.
int hold(const QString& path, const QString& accessName, const QString& shareName) {
  const platform::FileAccess access =
      accessName == QLatin1String("write") ? platform::FileAccess::ReadWrite : platform::FileAccess::Read;
  const platform::FileShare share = shareName == QLatin1String("exclusive")   ? platform::FileShare::Exclusive
                                    : shareName == QLatin1String("denywrite") ? platform::FileShare::DenyWrite
                                                                              : platform::FileShare::DenyNone;
  platform::File file = platform::File::open(path, access, share, platform::FileCreation::OpenExisting);
  if (!file.isOpen()) {
    say(QStringLiteral("failed %1").arg(platform::lastError().code));
    return 1;
  }
  say(QStringLiteral("held"));
  waitForLine();
  return 0;
}

// "ready" followed by the wait lets the test line up several writers before any writes. Then value
// i, named prefix plus i, gets DWORD i; the first failure reports its index.
int registryWrite(int rootIndex, const QString& key, const QString& prefix, int count) {
  const auto root = static_cast<platform::registry::RootKey>(rootIndex);
  say(QStringLiteral("ready"));
  waitForLine();
  for (int i = 0; i < count; ++i) {
    if (!platform::registry::createKey(root, key).ok() ||
        !platform::registry::setValue(root, key, prefix + QString::number(i),
                                     platform::registry::Value::fromDWord(quint32(i))).ok()) {
      say(QStringLiteral("failed %1").arg(i));
      return 1;
    }
  }
  say(QStringLiteral("done"));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  // Commands need an exact argument count; anything else prints the usage and exits 2.
  if (args.size() == 4 && args[0] == QLatin1String("hold")) return hold(args[1], args[2], args[3]);
  if (args.size() == 5 && args[0] == QLatin1String("registry-write"))
    return registryWrite(args[1].toInt(), args[2], args[3], args[4].toInt());
  std::fputs("usage: orl_test_helper hold|registry-write ...\n", stderr);
  return 2;
}
