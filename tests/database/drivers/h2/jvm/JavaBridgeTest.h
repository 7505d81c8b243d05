#pragma once
// The fixture of the tests that run the Java VM: the bridge's start-up steps and the VM, once
// for the whole program (a process can create one VM only), and each test's own temporary
// folders. The class path also names a file that does not exist, so that a missing class can be
// seen to report it.

#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/VQJNI_JDBC.h"
#include "database/drivers/h2/VQJavaHelper.h"
#include "database/drivers/h2/VQJniGlobal.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

inline constexpr const char16_t* kAbsentClassPathEntry = u"VQJava/absent-for-tests.jar";

class JavaBridgeTest : public TempEnvironmentTest {
 protected:
  static void SetUpTestSuite() {
    static bool started = false;
    if (started) return;
    started = true;
    InitializeVQJavaHelper();
    InitializeVQH2DatabaseHelper();
    AddJavaClassPath(QString::fromUtf16(kAbsentClassPathEntry));
    InitializeVQJNI_JDBC();
    EnsureJavaVM();
  }

  static JNIEnv* env() { return GetJavaEnv(); }

  // A JDBC URL of a database in the test's folder.
  QString databaseUrl(const QString& name, const QString& settings = QString()) const {
    return QStringLiteral("jdbc:h2:") + root() + QLatin1Char('/') + name + settings;
  }

  // The EVQJNIException the call raises; a test failure when it raises none.
  static EVQJNIException javaExceptionOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const EVQJNIException& e) {
      return e;
    }
    ADD_FAILURE() << "no Java exception was raised";
    return EVQJNIException(QString());
  }
};

}  // namespace testsupport
