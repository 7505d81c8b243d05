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

// The VM leaves nothing in the machine's /tmp: no performance-data file of the process, no attach
// mechanism that would make a socket there, and its temporary files go to the run's folder.
TEST_F(VQJniGlobalStartTest, TheVMKeepsItsFilesInTheRunsTemporaryFolder) {
  const QStringList outcomes = inChild([&] {
    InitializeVQJavaHelper(makeDir(QStringLiteral("program")), DefaultSystemJavaHomes());
    const QString started = startOutcome();
    if (GetJavaVMState() != TJavaVMState::Started) return QStringList{started};
    JNIEnv* env = GetJavaEnv();
    const jclass system = env->FindClass("java/lang/System");
    const jstring name = env->NewStringUTF("java.io.tmpdir");
    const jobject folder = env->CallStaticObjectMethod(
        system, env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;"), name);
    const jclass factory = env->FindClass("java/lang/management/ManagementFactory");
    const jobject runtime = env->CallStaticObjectMethod(
        factory, env->GetStaticMethodID(factory, "getRuntimeMXBean", "()Ljava/lang/management/RuntimeMXBean;"));
    const jclass runtimeBean = env->FindClass("java/lang/management/RuntimeMXBean");
    const jobject arguments =
        env->CallObjectMethod(runtime, env->GetMethodID(runtimeBean, "getInputArguments", "()Ljava/util/List;"));
    // The VM names the folder after the account, whatever the environment says.
    const passwd* account = getpwuid(geteuid());
    const QString perfData = QStringLiteral("/tmp/hsperfdata_%1/%2")
                                 .arg(QString::fromLocal8Bit(account != nullptr ? account->pw_name : "?"))
                                 .arg(getpid());
    return QStringList{started, javaText(env, folder), javaText(env, arguments),
                       QFileInfo::exists(perfData) ? QStringLiteral("perf data in /tmp") : QStringLiteral("none")};
  });
  ASSERT_EQ(outcomes.size(), 4) << qPrintable(outcomes.join(u'\n'));
  EXPECT_EQ(outcomes[0], QStringLiteral("started | state 1 | library loaded"));
  EXPECT_EQ(outcomes[1], tempDir());
  EXPECT_TRUE(outcomes[2].contains(QStringLiteral("-XX:+DisableAttachMechanism"))) << qPrintable(outcomes[2]);
  EXPECT_EQ(outcomes[3], QStringLiteral("none"));
}

}  // namespace
