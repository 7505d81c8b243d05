#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/VQJavaHelper.h"
#include "database/drivers/h2/VQJniGlobal.h"

#include "foundation/system/_4Files.h"
#include "foundation/system/_4System.h"

#include "tests/support/ForkedChild.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <jni.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each start runs in a forked child: a failed start is final for its process, and this program
// must stay able to run every test in one process.
class VQJniGlobalStartTest : public testsupport::TempEnvironmentTest {
 protected:
  // Runs the steps in a child and hands back what it reported, one text per step (texts may
  // hold line breaks, so they travel apart by a record separator).
  static QStringList inChild(const std::function<QStringList()>& steps) {
    const QChar separator(0x1E);
    const QByteArray answer = testsupport::runInForkedChild([&] { return steps().join(separator).toUtf8(); });
    return QString::fromUtf8(answer).split(separator);
  }

  // EnsureJavaVM's outcome: "started", the exception's class and text, and the state after it.
  static QString startOutcome() {
    QString outcome;
    try {
      EnsureJavaVM();
      outcome = QStringLiteral("started");
    } catch (const EJVMError& e) {
      outcome = QStringLiteral("EJVMError: ") + e.Message();
    } catch (const Exception& e) {
      outcome = QStringLiteral("Exception: ") + e.Message();
    }
    return outcome + QStringLiteral(" | state ") + QString::number(int(GetJavaVMState())) +
           (IsJvmLibraryLoaded() ? QStringLiteral(" | library loaded") : QString());
  }
};

TEST_F(VQJniGlobalStartTest, WithoutARuntimeTheStartFailsOnceAndForAllSayingWhereItLooked) {
  const QString program = makeDir(QStringLiteral("program"));
  const QStringList outcomes = inChild([&] {
    InitializeVQJavaHelper(program, {root() + QStringLiteral("/no-system-java")});
    const QString first = startOutcome();
    // A runtime appears: the failed start is not tried again.
    InitializeVQJavaHelper(program, DefaultSystemJavaHomes());
    return QStringList{first, startOutcome(), GetJvmDllPath().isEmpty() ? QStringLiteral("no runtime")
                                                                       : QStringLiteral("runtime found")};
  });

  const QString expected = QStringLiteral("Exception: error JNI_CreateJavaVM, code = -101 (-Xmx%1M/%2)\r\n"
                                          "Benötigte DLL's konnten nicht gefunden werden\r\n"
                                          "No Java runtime found in: %3/VQJava/Java6u14, %3/VQJava/Java, %4 | state 2")
                               .arg(GetMaxJavaHeapMB())
                               .arg(GetMaxReservableMB(2000))
                               .arg(root())
                               .arg(root() + QStringLiteral("/no-system-java"));
  ASSERT_EQ(outcomes.size(), 3);
  EXPECT_EQ(outcomes[0], expected);
  EXPECT_EQ(outcomes[1], expected);
  EXPECT_EQ(outcomes[2], QStringLiteral("runtime found"));
}

TEST_F(VQJniGlobalStartTest, ALibraryWithoutTheInvocationEntryPointsIsNoVMAndChangesNothing) {
  // A complete-looking runtime whose VM library is some other shared library.
  const QString runtime = makeDir(QStringLiteral("program/VQJava/Java"));
  writeFile(QStringLiteral("program/VQJava/Java/bin/java"), "#!/bin/sh\n");
  makeDir(QStringLiteral("program/VQJava/Java/lib/server"));
  const QString library = runtime + QStringLiteral("/lib/server/libjvm.so");
  ASSERT_TRUE(QFile::copy(QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"), library));

  const QStringList outcomes = inChild([&] {
    InitializeVQJavaHelper(root() + QStringLiteral("/program"), {});
    return QStringList{startOutcome(), startOutcome()};
  });

  const QString expected = QStringLiteral("EJVMError: \"%1\" is not a valid JVM library | state 0").arg(library);
  EXPECT_EQ(outcomes, (QStringList{expected, expected}));
}

TEST_F(VQJniGlobalStartTest, AFileThatIsNoLibraryFailsTheStartWithTheLoadersReason) {
  writeFile(QStringLiteral("program/VQJava/Java/bin/java"), "#!/bin/sh\n");
  const QString library = writeFile(QStringLiteral("program/VQJava/Java/lib/server/libjvm.so"), "not a library");

  const QStringList outcomes = inChild([&] {
    InitializeVQJavaHelper(root() + QStringLiteral("/program"), {});
    return QStringList{startOutcome()};
  });

  ASSERT_EQ(outcomes.size(), 1);
  EXPECT_TRUE(outcomes[0].startsWith(QStringLiteral("Exception: error JNI_CreateJavaVM, code = -101"))) << qPrintable(outcomes[0]);
  EXPECT_TRUE(outcomes[0].contains(QStringLiteral("\r\n") + library + QStringLiteral(": file too short"))) << qPrintable(outcomes[0]);
  EXPECT_TRUE(outcomes[0].endsWith(QStringLiteral(" | state 2")));
}

// What the started VM says of itself, through its own classes.
QString javaText(JNIEnv* env, jobject object) {
  if (object == nullptr) return QStringLiteral("<null>");
  const jclass objectClass = env->FindClass("java/lang/Object");
  const auto text = static_cast<jstring>(
      env->CallObjectMethod(object, env->GetMethodID(objectClass, "toString", "()Ljava/lang/String;")));
  const char* utf = env->GetStringUTFChars(text, nullptr);
  const QString result = QString::fromUtf8(utf);
  env->ReleaseStringUTFChars(text, utf);
  return result;
}

// A Java system property of the started VM; "<null>" when it is not set.
QString javaProperty(JNIEnv* env, const char* name) {
  const jclass system = env->FindClass("java/lang/System");
  const jstring key = env->NewStringUTF(name);
  return javaText(env, env->CallStaticObjectMethod(
                           system, env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;"), key));
}

// The files the VM and the engine make in a home folder, each with what identifies its state; a
// listing of the whole folder would also see what other programs of the user do meanwhile.
QStringList javaFilesIn(const QString& home) {
  QStringList files;
  for (const char* name : {".h2.keystore", ".h2.server.properties", ".java"}) {
    const QFileInfo file(home + u'/' + QLatin1String(name));
    struct stat status {};
    if (::stat(QFile::encodeName(file.filePath()).constData(), &status) != 0) continue;
    files << QStringLiteral("%1 %2 %3 %4.%5")
                 .arg(file.fileName())
                 .arg(qulonglong(status.st_ino))
                 .arg(qlonglong(status.st_size))
                 .arg(qlonglong(status.st_mtim.tv_sec))
                 .arg(qlonglong(status.st_mtim.tv_nsec));
  }
  return files;
}

// For a forked child: a folder of the test's takes the place of the account's home, in a mount
// namespace of the child's own. Other programs of the account may write into the real home
// meanwhile (the engine rewrites its key store there at every SSL connection of a program that
// lets it), and a fault of the child's must not write there either. False where the child may
// not make the namespace.
bool standInForHome(const QString& realHome, const QString& standIn) {
  return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount(QFile::encodeName(standIn).constData(), QFile::encodeName(realHome).constData(), nullptr, MS_BIND,
                 nullptr) == 0;
}

// The VM leaves nothing in the machine's /tmp: no performance-data file of the process, no attach
// mechanism that would make a socket there, and its temporary files go to the run's folder. Its
// home is the HOME the program sees, not the account's: the engine makes its SSL key pair there
// at the first SSL connection, and nothing of it lands in the account's real home.
TEST_F(VQJniGlobalStartTest, TheVMKeepsItsFilesInTheRunsTemporaryFolderAndHome) {
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  const QString realHome = QFile::decodeName(account->pw_dir);
  ASSERT_NE(realHome, home());
  const QString standIn = makeDir(QStringLiteral("account home"));
  const QStringList realHomeBefore = javaFilesIn(realHome);
  const QStringList outcomes = inChild([&] {
    const QString isolated = standInForHome(realHome, standIn) ? QStringLiteral("stand-in") : QStringLiteral("real");
    InitializeVQJavaHelper(makeDir(QStringLiteral("program")), DefaultSystemJavaHomes());
    InitializeVQH2DatabaseHelper();
    const QString started = startOutcome();
    if (GetJavaVMState() != TJavaVMState::Started) return QStringList{started};
    JNIEnv* env = GetJavaEnv();
    const jclass factory = env->FindClass("java/lang/management/ManagementFactory");
    const jobject runtime = env->CallStaticObjectMethod(
        factory, env->GetStaticMethodID(factory, "getRuntimeMXBean", "()Ljava/lang/management/RuntimeMXBean;"));
    const jclass runtimeBean = env->FindClass("java/lang/management/RuntimeMXBean");
    const jobject arguments =
        env->CallObjectMethod(runtime, env->GetMethodID(runtimeBean, "getInputArguments", "()Ljava/util/List;"));
    // The VM names the folder after the account, whatever the environment says.
    const passwd* user = getpwuid(geteuid());
    const QString perfData = QStringLiteral("/tmp/hsperfdata_%1/%2")
                                 .arg(QString::fromLocal8Bit(user != nullptr ? user->pw_name : "?"))
                                 .arg(getpid());
    // An SSL connection, as the driver makes in server mode: the engine writes its key store into
    // the home before it connects, so a port where nobody listens will do.
    const jclass drivers = env->FindClass("java/sql/DriverManager");
    env->CallStaticObjectMethod(
        drivers,
        env->GetStaticMethodID(drivers, "getConnection",
                               "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/sql/Connection;"),
        env->NewStringUTF("jdbc:h2:ssl://127.0.0.1:1/split:nowhere/QXData"), env->NewStringUTF("vq"),
        env->NewStringUTF("q7"));
    const QString refused = env->ExceptionCheck() ? QStringLiteral("refused") : QStringLiteral("connected");
    env->ExceptionClear();
    return QStringList{started,
                       javaProperty(env, "java.io.tmpdir"),
                       javaText(env, arguments),
                       QFileInfo::exists(perfData) ? QStringLiteral("perf data in /tmp") : QStringLiteral("none"),
                       javaProperty(env, "user.home"),
                       refused,
                       javaProperty(env, "javax.net.ssl.keyStore"),
                       isolated};
  });
  ASSERT_EQ(outcomes.size(), 8) << qPrintable(outcomes.join(u'\n'));
  EXPECT_EQ(outcomes[0], QStringLiteral("started | state 1 | library loaded"));
  EXPECT_EQ(outcomes[1], tempDir());
  EXPECT_TRUE(outcomes[2].contains(QStringLiteral("-XX:+DisableAttachMechanism"))) << qPrintable(outcomes[2]);
  EXPECT_TRUE(outcomes[2].contains(QString::fromLatin1(kH2ObjectCacheOff))) << qPrintable(outcomes[2]);
  EXPECT_EQ(outcomes[3], QStringLiteral("none"));
  EXPECT_EQ(outcomes[4], home());
  EXPECT_EQ(outcomes[5], QStringLiteral("refused"));
  EXPECT_EQ(outcomes[6], home() + QStringLiteral("/.h2.keystore"));
  EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/.h2.keystore")));
  // Where the child had a stand-in, nothing of it reached the real home; else the real home's
  // files of the VM and the engine are as they were (which another program could change).
  if (outcomes[7] == QLatin1String("stand-in"))
    EXPECT_EQ(javaFilesIn(standIn), QStringList());
  else
    EXPECT_EQ(javaFilesIn(realHome), realHomeBefore);
}

}  // namespace
