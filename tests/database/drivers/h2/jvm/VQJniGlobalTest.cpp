/*
 * Tests the JNI bridge's global helpers through a few java.lang methods bound from tables.
 * kClasses lists the classes to load, and each row of kMethods names its class, whether it is
 * Static or Dynamic, its name and its signature. The fixture binds them in SetUp and releases the
 * class references in TearDown. Each helper makes a JNI call and then calls CheckJavaException,
 * which raises a pending Java exception as an EVQJNIException. The tests cover the failure log and
 * how it moves aside, exception hooks, text conversion both ways, parameter lists, binding errors,
 * the one-thread rule of the VM, and a crash handler installed before the VM.
 */
#include "database/drivers/h2/VQJniGlobal.h"

#include "foundation/system/_4Files.h"

#include "JavaBridgeTest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <array>
#include <thread>

namespace {

using testsupport::JavaBridgeTest;

constexpr std::array<const char*, 2> kClasses = {"java/lang/Integer", "java/lang/String"};
// These values index both kMethods and methods, so their order must follow the rows of kMethods.
enum { kParseInt, kValueOfChars, kToUpperCase, kLength, kCodePointCount };
// Static rows are called on the class and Dynamic rows on an instance. Binding parseInt as Dynamic
// fails, as a binding case below shows.
constexpr std::array<TJniMethodRow, 5> kMethods = {{
    {"java/lang/Integer", "Static", "parseInt", "(Ljava/lang/String;)I"},
    {"java/lang/String", "Static", "valueOf", "([C)Ljava/lang/String;"},
    {"java/lang/String", "Dynamic", "toUpperCase", "()Ljava/lang/String;"},
    {"java/lang/String", "Dynamic", "length", "()I"},
    {"java/lang/String", "Dynamic", "codePointCount", "(II)I"},
}};

// A few methods of java.lang, bound through the bridge's binding table, to call from the tests.
class VQJniGlobalTest : public JavaBridgeTest {
 protected:
  void SetUp() override {
    JavaBridgeTest::SetUp();
    // Binding follows the bridge's SetUp because it needs the VM's env().
    BindJavaMethods(env(), classes, kClasses, methods, kMethods);
  }
  void TearDown() override {
    // The class references are released while the bridge is still up.
    ReleaseJavaClasses(env(), classes);
    JavaBridgeTest::TearDown();
  }

  int parseInt(const QString& text) {
    TJniParameterList args(env());
    args.AddString(text);
    // classes[0] is Integer, the first entry of kClasses.
    const jint result = env()->CallStaticIntMethodA(classes[0], methods[kParseInt], args.GetArgs());
    // A pending exception is raised here, before the result is returned.
    CheckJavaException(env());
    return result;
  }
  // String.valueOf(char[]) over the list's one argument.
  QString valueOf(const TJniParameterList& args) {
    // classes[1] is String; the call returns a local reference that is freed once its text is
    // copied.
    const auto result = static_cast<jstring>(env()->CallStaticObjectMethodA(classes[1], methods[kValueOfChars], args.GetArgs()));
    CheckJavaException(env());
    const QString text = JStringToWideString(env(), result);
    env()->DeleteLocalRef(result);
    return text;
  }
  int callInt(jstring target, int method, int a = 0, int b = 0) {
    // Two arguments are always passed; a method that takes none, such as length, ignores them.
    const jvalue args[2] = {jvalue{.i = a}, jvalue{.i = b}};
    // method indexes kMethods, for example kCodePointCount.
    const jint result = env()->CallIntMethodA(target, methods[size_t(method)], args);
    CheckJavaException(env());
    return result;
  }

  QString logName() const { return home() + QStringLiteral("/Documents/VQJNIFail.log"); }
  static QString utf16Text(const QByteArray& bytes) {
    // The log is read as UTF-16 little-endian after the FF FE byte order mark, and any other start
    // gives empty text. The byte count is halved, so an odd last byte is dropped.
    if (!bytes.startsWith("\xFF\xFE")) return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  }

  // Filled by BindJavaMethods in SetUp, in the order of kClasses; methods follows the order of
  // kMethods.
  TJavaClassRefs classes;
  TJavaMethodIds methods;
};

// Removes a hook when the test ends, also when it fails.
struct HookScope {
  // The number returned by the registration is what the destructor needs to remove the hook.
  explicit HookScope(TJavaExceptionHook hook) : number(RegisterJavaExceptionHook(std::move(hook))) {}
  ~HookScope() { RemoveJavaExceptionHook(number); }
  int number;
};

TEST_F(VQJniGlobalTest, AJavaExceptionIsLoggedAndRaisedWithItsTextInCrLfLines) {
  // A log beyond the cap moves aside before the entry.
  QByteArray oldLog("\xFF\xFE");
  // The old log is two bytes plus kJniFailLogSizeCap + 2, which is over the cap, so it must
  // reappear unchanged as VQJNIFail_2.log.
  oldLog.append(QByteArray(kJniFailLogSizeCap + 2, 'o'));
  writeFile(QStringLiteral("home/Documents/VQJNIFail.log"), oldLog);

  // The input mixes CRLF, a bare CR and a bare LF, and each of them becomes CRLF in both the
  // message and the log.
  const EVQJNIException e = javaExceptionOf([&] { parseInt(QStringLiteral("x\r\ny\rz\n")); });

  const QString javaText = QStringLiteral("java.lang.NumberFormatException: For input string: \"x\r\ny\r\nz\r\n\"");
  EXPECT_EQ(e.Message(), QStringLiteral("JNI-Exception: ") + javaText);
  // A plain Java exception has no class name and error code 0 unless a hook sets them.
  EXPECT_EQ(e.JavaClassName(), QString());
  EXPECT_EQ(e.ErrorCode(), 0);
  EXPECT_EQ(contentOf(home() + QStringLiteral("/Documents/VQJNIFail_2.log")), oldLog);
  const QString log = utf16Text(contentOf(logName()));
  EXPECT_TRUE(log.contains(QStringLiteral("\r\n") + javaText + QStringLiteral("\r\n\r\n"))) << qPrintable(log);
  // Nowhere in the log is there a CR without an LF or an LF without a CR.
  EXPECT_FALSE(log.contains(QRegularExpression(QStringLiteral("\r(?!\n)|(?<!\r)\n"))));
  // The exception was cleared in the VM: the next call works.
  EXPECT_EQ(parseInt(QStringLiteral("42")), 42);
}

TEST_F(VQJniGlobalTest, HooksRunInOrderUntilOneHandlesAndTheExceptionIsRaisedAllTheSame) {
  QStringList calls;
  // This hook sets code 7 and marks the exception handled, so the second hook never runs.
  const HookScope first([&](JNIEnv* e, jthrowable throwable, EVQJNIException& exception, bool& handled) {
    const jclass numberFormat = e->FindClass("java/lang/NumberFormatException");
    calls << (e->IsInstanceOf(throwable, numberFormat) ? QStringLiteral("first sees NumberFormatException")
                                                       : QStringLiteral("first sees something else"));
    e->DeleteLocalRef(numberFormat);
    exception.SetErrorCode(7);
    handled = true;
  });
  const HookScope second([&](JNIEnv*, jthrowable, EVQJNIException&, bool&) { calls << QStringLiteral("second"); });

  const EVQJNIException e = javaExceptionOf([&] { parseInt(QStringLiteral("no number")); });

  EXPECT_EQ(calls, QStringList{QStringLiteral("first sees NumberFormatException")});
  // Handling does not swallow the exception: javaExceptionOf still receives it, with the hook's
  // code.
  EXPECT_EQ(e.ErrorCode(), 7);
}

struct StringCase {
  const char* name;
  QString text;
  QString upper;  // as Java upper-cases it
};

void PrintTo(const StringCase& row, std::ostream* out) { *out << row.name; }

class VQJniGlobalStringTest : public VQJniGlobalTest, public ::testing::WithParamInterface<StringCase> {};

// Java sees the same characters, outside the basic plane too: it counts and upper-cases them as
// code points, which it could not if they arrived as modified UTF-8.
TEST_P(VQJniGlobalStringTest, TextsCrossIntoJavaAndBackAsTheSameCharacters) {
  const StringCase& row = GetParam();
  const jstring text = WideStringToJString(env(), row.text);
  // length counts UTF-16 units, so an emoji counts 2, just as in QString::size.
  EXPECT_EQ(callInt(text, kLength), row.text.size());
  // The code point count differs from length outside the basic plane: "\U0001F600 ok" has 5 units
  // but 4 code points.
  EXPECT_EQ(callInt(text, kCodePointCount, 0, int(row.text.size())), row.text.toUcs4().size());
  EXPECT_EQ(JStringToWideString(env(), text), row.text);
  const auto upper = static_cast<jstring>(env()->CallObjectMethod(text, methods[kToUpperCase]));
  CheckJavaException(env());
  EXPECT_EQ(JStringToWideString(env(), upper), row.upper);
  env()->DeleteLocalRef(upper);
  env()->DeleteLocalRef(text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VQJniGlobalStringTest,
    ::testing::Values(StringCase{"Empty", QString(), QString()},
                      StringCase{"Umlauts", QStringLiteral("äöü ß"), QStringLiteral("ÄÖÜ SS")},
                      StringCase{"EmbeddedNul", QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                                 QStringLiteral("A") + QChar(0) + QStringLiteral("B")},
                      StringCase{"DeseretOutsideTheBasicPlane", QStringLiteral("\U00010428x"), QStringLiteral("\U00010400X")},
                      StringCase{"Emoji", QStringLiteral("\U0001F600 ok"), QStringLiteral("\U0001F600 OK")}),
    [](const ::testing::TestParamInfo<StringCase>& row) { return std::string(row.param.name); });

TEST_F(VQJniGlobalTest, ACharArrayOfAnEmptyTextIsNullAndABooleanIsOneOrZero) {
  TJniParameterList text(env());
  // The char array, emoji included, comes back through String.valueOf(char[]) as the same text.
  text.AddCharArray(QStringLiteral("pw \U0001F600"));
  EXPECT_EQ(valueOf(text), QStringLiteral("pw \U0001F600"));

  TJniParameterList empty(env());
  // An empty text gives a null array reference rather than an empty array, so valueOf throws a
  // NullPointerException.
  empty.AddCharArray(QString());
  const jvalue* emptyCells = empty.GetArgs();
  ASSERT_TRUE(emptyCells != nullptr && empty.Count() == 1);
  EXPECT_TRUE(emptyCells[0].l == nullptr);
  EXPECT_TRUE(javaExceptionOf([&] { valueOf(empty); }).Message().contains(QStringLiteral("NullPointerException")));

  TJniParameterList flags(env());
  // AddBool stores any nonzero value as 1, so 2 becomes 1.
  flags.AddBool(2);
  flags.AddBool(0);
  const jvalue* flagCells = flags.GetArgs();
  ASSERT_TRUE(flagCells != nullptr && flags.Count() == 2);
  EXPECT_EQ(int(flagCells[0].z), 1);
  EXPECT_EQ(int(flagCells[1].z), 0);

  // A replaced text argument is the new text.
  text.SetString(0, QStringLiteral("replaced"));
  const jvalue* textCells = text.GetArgs();
  ASSERT_TRUE(textCells != nullptr);
  const auto replaced = static_cast<jstring>(textCells[0].l);
  EXPECT_EQ(JStringToWideString(env(), replaced), QStringLiteral("replaced"));
}

struct BindingCase {
  const char* name;
  std::array<const char*, 1> classes;
  TJniMethodRow row;
  QString message;
};

void PrintTo(const BindingCase& row, std::ostream* out) { *out << row.name; }

class VQJniGlobalBindingTest : public VQJniGlobalTest, public ::testing::WithParamInterface<BindingCase> {};

TEST_P(VQJniGlobalBindingTest, AMissingClassOrMethodIsNamed) {
  const BindingCase& row = GetParam();
  TJavaClassRefs refs;
  TJavaMethodIds ids;
  try {
    // std::span hands the single row over as a table of one.
    BindJavaMethods(env(), refs, row.classes, ids, std::span(&row.row, 1));
    FAIL() << "the binding succeeded";
  } catch (const EVQJNIException&) {
    // A failure of the bridge's Java exception type is caught here, before the general Exception
    // handler below.
    FAIL() << "a binding failure is no Java exception";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith(row.message)) << qPrintable(e.Message());
  }
  // Releases whatever classes were bound before the failure.
  ReleaseJavaClasses(env(), refs);
}

// parseInt bound as Dynamic is reported as missing. A row whose class is not in the class list is
// reported as unknown, not as missing.
INSTANTIATE_TEST_SUITE_P(
    Rows, VQJniGlobalBindingTest,
    ::testing::Values(
        BindingCase{"MissingClass", {"org/example/Absent"}, {"org/example/Absent", "Static", "run", "()V"},
                    QStringLiteral("Class \"org/example/Absent\" missing")},
        BindingCase{"MissingMethod", {"java/lang/Object"}, {"java/lang/Object", "Dynamic", "noSuchMethod", "()V"},
                    QStringLiteral("Method \"noSuchMethod\" missing in Class \"java/lang/Object\"")},
        BindingCase{"StaticMethodBoundAsDynamic", {"java/lang/Integer"}, {"java/lang/Integer", "Dynamic", "parseInt", "(Ljava/lang/String;)I"},
                    QStringLiteral("Method \"parseInt\" missing in Class \"java/lang/Integer\"")},
        BindingCase{"ClassOfARowNotBound", {"java/lang/Object"}, {"java/lang/String", "Dynamic", "length", "()I"},
                    QStringLiteral("Class \"java/lang/String\" unknown")}),
    [](const ::testing::TestParamInfo<BindingCase>& row) { return std::string(row.param.name); });

TEST_F(VQJniGlobalTest, AMissingClassNamesTheClassPathFilesThatWereNotFound) {
  TJavaClassRefs refs;
  const std::array<const char*, 1> names = {"org/example/Absent"};
  try {
    // The class lookup fails, and the message names the absent class-path entry joined to the
    // program's folder.
    BindJavaClasses(env(), refs, names);
    FAIL() << "the binding succeeded";
  } catch (const Exception& e) {
    const QString absent = GetExeDir() + QLatin1Char('/') + QString::fromUtf16(testsupport::kAbsentClassPathEntry);
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Class path files not found: ") + absent)) << qPrintable(e.Message());
  }
}

TEST_F(VQJniGlobalTest, TheEnvironmentServesOnlyTheThreadThatStartedTheVM) {
  EXPECT_EQ(GetJavaVMState(), TJavaVMState::Started);
  // The heap the VM got equals the configured maximum.
  EXPECT_EQ(GetJavaHeapMB(), GetMaxJavaHeapMB());
  QString failure;
  std::thread other([&] {
    try {
      // On a second thread the bridge throws instead of handing out an environment.
      GetJavaEnv();
    } catch (const Exception& e) {
      failure = e.Message();
    }
  });
  other.join();
  // The message was stored in the captured QString and is read only after join.
  EXPECT_EQ(failure, QStringLiteral("The Java VM is used from a thread that did not start it"));
  // A second start leaves the running VM alone.
  EnsureJavaVM();
  EXPECT_EQ(parseInt(QStringLiteral("7")), 7);
}

// A crash handler installed before the VM keeps getting the crashes that are not the VM's own,
// while the VM's own use of SIGSEGV (null checks in interpreted and compiled Java) goes on working.
TEST_F(VQJniGlobalTest, ACrashHandlerInstalledBeforeTheVMStillGetsRealCrashes) {
  QProcess probe;
  probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  probe.start(QStringLiteral(ORL_H2_CRASH_PROBE), {});
  // Waits up to 120000 ms, since the probe starts a VM of its own.
  ASSERT_TRUE(probe.waitForFinished(120000));
  const QString output = QString::fromUtf8(probe.readAllStandardOutput());
  EXPECT_EQ(output, QStringLiteral("VM started\nnull checks survived\ncrash handler reached\n"));
  // NormalExit means no signal ended the probe, even though it set off a crash.
  EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(probe.exitCode(), 3);
}

}  // namespace
