/*
 * Starts the process's one Java VM on the user-interface thread, remembers its state, and binds
 * the base classes and method IDs used by the calls here. A failed start is recorded once, and
 * later calls raise the same text without trying again. GetJavaEnv gives the environment only
 * after EnsureJavaVM has succeeded and only on the thread that created the VM. A pending Java
 * exception is cleared, logged, offered to the registered hooks and raised as EVQJNIException. The
 * rest converts strings, arrays and streams, and TJniParameterList builds jvalue argument lists
 * whose local references it deletes itself.
 */
#include "database/drivers/h2/VQJniGlobal.h"

#include "database/drivers/h2/VQJavaHelper.h"
#include "foundation/base/ApplicationServices.h"
#include "foundation/base/Classes.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/VQSpecialFolders.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesText.h"
#include "foundation/system/_4System.h"
#include "platform/FolderWrites.h"
#include "platform/PathConvention.h"
#include "platform/SystemRoot.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <array>
#include <climits>
#include <thread>
#include <utility>

namespace {

// The order must match BaseClass: BindJavaClasses stores the references in this order, and the
// code indexes them by enum value, as in baseClasses[kSystemClass].
constexpr std::array<const char*, 4> kBaseClasses = {"java/lang/Object", "java/lang/Throwable", "java/lang/System",
                                                     "java/lang/Runtime"};
enum BaseClass { kObjectClass, kThrowableClass, kSystemClass, kRuntimeClass };
// The order must match the rows of kBaseMethods: BindJavaMethods stores one ID per row in row
// order, and baseMethods is indexed by these values.
enum BaseMethod {
  kObjectToString,
  kObjectGetClass,
  kThrowableToString,
  kSystemSetProperty,
  kRuntimeGetRuntime,
  kRuntimeFreeMemory,
  kRuntimeTotalMemory,
  kRuntimeMaxMemory,
};
// A Kind of "Static" is looked up with GetStaticMethodID and any other text with GetMethodID, so
// getRuntime and setProperty must keep "Static".
constexpr std::array<TJniMethodRow, 8> kBaseMethods = {{
    {"java/lang/Object", "Dynamic", "toString", "()Ljava/lang/String;"},
    {"java/lang/Object", "Dynamic", "getClass", "()Ljava/lang/Class;"},
    {"java/lang/Throwable", "Dynamic", "toString", "()Ljava/lang/String;"},
    {"java/lang/System", "Static", "setProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;"},
    {"java/lang/Runtime", "Static", "getRuntime", "()Ljava/lang/Runtime;"},
    {"java/lang/Runtime", "Dynamic", "freeMemory", "()J"},
    {"java/lang/Runtime", "Dynamic", "totalMemory", "()J"},
    {"java/lang/Runtime", "Dynamic", "maxMemory", "()J"},
}};

// number is what RegisterJavaExceptionHook returns and what RemoveJavaExceptionHook matches.
struct Hook {
  int number;
  TJavaExceptionHook hook;
};

// The bridge's state. The process has one VM, so it has one of these; the user-interface thread
// alone changes it.
struct Bridge {
  // Once Failed, the state stays Failed for the whole process, and EnsureJavaVM raises failureText
  // instead of starting again.
  TJavaVMState state = TJavaVMState::NotStarted;
  QString failureText;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  // The thread that created the VM; GetJavaEnv refuses every other thread, since a JNIEnv is valid
  // only on its own thread.
  std::thread::id creator;
  int heapMB = 0;
  std::vector<Hook> hooks;
  int lastHookNumber = 0;
  TJavaClassRefs baseClasses;
  TJavaMethodIds baseMethods;
};

// A function-local static, built on first use.
Bridge& bridge() {
  static Bridge instance;
  return instance;
}

// The order matters. "a\r\nb\rc\nd" becomes "a\nb\rc\nd", then "a\nb\nc\nd", then
// "a\r\nb\r\nc\r\nd". Turning \n into \r\n first would make an existing \r\n into \r\r\n.
QString lineEndsCrLf(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text;
}

// A failure to write the log is swallowed, and a home that others may redirect gets no log at all,
// so recording never replaces the exception being raised.
void writeFailLog(const QString& text) {
  const QString folder = GetPersonalDataDir(GetPersonalFolder(), false);
  // Appended to by name: not in a home another user may change (see WriteFailLog).
  if (platform::othersMayRedirect(platform::toFileSystemPath(folder))) return;
  try {
    AppendToLogFile(IncludeTrailingBackslashW(folder) + QString::fromUtf16(kJniFailLogName), text, true,
                    kJniFailLogSizeCap, true);
  } catch (const std::exception&) {
    // A log that cannot be written must not hide the Java exception it was to record.
  }
}

QString translate(const char16_t* text) { return ApplicationServices().Translate(QString::fromUtf16(text)); }

// The first line holds the code, the heap option tried and the reservable megabytes, for example
// "error JNI_CreateJavaVM, code = -4 (-Xmx256M/1900)". The translated meaning of the code follows
// it.
QString startFailureText(jint code, const QString& heapOption) {
  QString text = WideFormat(QStringLiteral("error JNI_CreateJavaVM, code = %d (%s/%d)"),
                            {int(code), heapOption, GetMaxReservableMB(2000)}) +
                 QStringLiteral("\r\n") + JniErrorText(code);
  // Say what was looked for and where, so that a missing runtime is not a riddle.
  if (code == kJniLibraryNotLoaded) {
    // An empty library path means no runtime was found, so the searched places are listed;
    // otherwise the library was found but failed to load, and its load error is given.
    text += GetJvmDllPath().isEmpty()
                ? QStringLiteral("\r\nNo Java runtime found in: ") + GetJavaSearchedPlaces().join(QStringLiteral(", "))
                : QStringLiteral("\r\n") + JvmLibraryLoadError();
  }
  return text;
}

}  // namespace

// ---- Start ---------------------------------------------------------------------------------------------

int GetMaxJavaHeapMB() { return std::max(GetMaxReservableMB(256), 32); }

// The folder goes in as given, with no check that it exists.
QString JavaTempFolderOption() {
  QString folder;
  try {
    folder = GetTempDir();
  } catch (const Exception&) {
    // The run has no usable temporary folder: the one below the system root, never the machine's.
    folder = StripTrailingPathDelimiters(platform::windowsFolder());
  }
  return QStringLiteral("-Djava.io.tmpdir=") + folder;
}

QString JavaHomeOption() {
  const QString home = qEnvironmentVariable("HOME");
  // The engine writes its key store there by name, following links: a home of another user (a
  // run of root started from a user's session) is left to the account's own.
  if (home.isEmpty() || !platform::belongsToThisUser(home)) return {};
  return QStringLiteral("-Duser.home=") + home;
}

int GetJavaHeapMB() { return bridge().heapMB; }

TJavaVMState GetJavaVMState() { return bridge().state; }

JavaVM* GetJavaVM() { return bridge().vm; }

// Raises where the VM is not started or the caller is not its creating thread.
JNIEnv* GetJavaEnv() {
  Bridge& b = bridge();
  if (!b.env) throw Exception(QStringLiteral("The Java VM has not been started"));
  if (b.creator != std::this_thread::get_id())
    throw Exception(QStringLiteral("The Java VM is used from a thread that did not start it"));
  return b.env;
}

// Once the VM has started this returns at once, so it can be called before every use of the VM.
void EnsureJavaVM() {
  Bridge& b = bridge();
  if (b.state == TJavaVMState::Started) return;
  if (b.state == TJavaVMState::Failed) throw Exception(b.failureText);
  // The VM's environment belongs to the thread that creates it; that must be the one that runs
  // the database work, the user-interface thread.
  if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
    throw Exception(QStringLiteral("The Java VM is started on the user-interface thread only"));

  // The heap is at least 32 MB, or more when more memory can be reserved.
  const int heapMB = GetMaxJavaHeapMB();
  const QByteArray classPath = JavaClassPathOption(GetExeDir()).toLocal8Bit();
  const QByteArray heapOption = QStringLiteral("-Xmx%1M").arg(heapMB).toLatin1();
  // Nothing of the VM lands outside the run's own places: no performance-data file and no
  // attach socket in the machine's /tmp, the temporary files of the engine in the run's
  // temporary folder, and its home (the VM would take the account's from the password database)
  // the one the program sees.
  std::vector<QByteArray> optionTexts = {classPath,
                                         "-Xms16M",
                                         heapOption,
                                         "-Xrs",
                                         "-XX:-UsePerfData",
                                         "-XX:+DisableAttachMechanism",
                                         kH2ObjectCacheOff,
                                         JavaTempFolderOption().toLocal8Bit()};
  if (const QString home = JavaHomeOption(); !home.isEmpty()) optionTexts.push_back(home.toLocal8Bit());
  // Each optionString points into the data of optionTexts, which stays alive until
  // CallCreateJavaVM has returned.
  std::vector<JavaVMOption> options(optionTexts.size());
  for (size_t i = 0; i < options.size(); ++i) options[i].optionString = optionTexts[i].data();
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_4;
  args.nOptions = jint(options.size());
  args.options = options.data();
  // With JNI_FALSE, an option this VM does not know makes the start fail instead of being ignored.
  args.ignoreUnrecognized = JNI_FALSE;

  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  const jint result = CallCreateJavaVM(&vm, &env, &args, GetJvmDllPath());  // EJVMError leaves state 0
  // The failure is stored before raising, so every later EnsureJavaVM raises the same text.
  if (result != JNI_OK) {
    b.state = TJavaVMState::Failed;
    b.failureText = startFailureText(result, QString::fromLatin1(heapOption));
    throw Exception(b.failureText);
  }
  // The bridge is filled in before the base methods are bound, because binding and every later
  // call need the stored environment.
  b.state = TJavaVMState::Started;
  b.vm = vm;
  b.env = env;
  b.creator = std::this_thread::get_id();
  b.heapMB = heapMB;
  BindJavaMethods(env, b.baseClasses, kBaseClasses, b.baseMethods, kBaseMethods);
}

// Codes other than those listed, including positive ones, get the generic text.
QString JniErrorText(int code) {
  switch (code) {
    case kJniLibraryNotLoaded: return translate(u"!!Benötigte DLL's konnten nicht gefunden werden");
    case JNI_EINVAL: return translate(u"!!Fehlerhafte Paremter");
    case JNI_EEXIST: return translate(u"!!Java-VM wurde schon erzeugt");
    case JNI_ENOMEM: return translate(u"!!Nicht genügend Speicher verfügbar");
    case JNI_EVERSION: return translate(u"!!Fehler JNI-Version");
    case JNI_EDETACHED: return translate(u"!!Java-VM nicht für aktuellen Thread verwendbar");
    default: return translate(u"!!Unbekannter Fehler");
  }
}

// ---- Exceptions ------------------------------------------------------------------------------------

int RegisterJavaExceptionHook(TJavaExceptionHook hook) {
  Bridge& b = bridge();
  // Numbers start at 1 and are never reused, since lastHookNumber only grows.
  b.hooks.push_back({++b.lastHookNumber, std::move(hook)});
  return b.lastHookNumber;
}

void RemoveJavaExceptionHook(int number) {
  // A number that is not registered removes nothing.
  auto& hooks = bridge().hooks;
  hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [number](const Hook& h) { return h.number == number; }),
              hooks.end());
}

void RaiseJavaException(JNIEnv* env, jthrowable throwable) {
  // Nothing may be called in the VM while an exception is pending, not even toString.
  env->ExceptionClear();
  // The text is read only after the exception has been cleared, since toString is itself a call
  // into the VM.
  const QString text = lineEndsCrLf(ThrowableToString(env, throwable));
  writeFailLog(text);
  EVQJNIException exception(QStringLiteral("JNI-Exception: ") + text);
  bool handled = false;
  // Hooks run in the order they were registered; the first to set handled stops the rest, and the
  // exception raised is the one the hooks were handed.
  for (const Hook& hook : bridge().hooks) {
    hook.hook(env, throwable, exception, handled);
    if (handled) break;
  }
  // The caller's local reference to the throwable is deleted here, so it must not be used after
  // this call.
  env->DeleteLocalRef(throwable);
  throw exception;
}

// ---- Binding ---------------------------------------------------------------------------------------

void ReleaseJavaClasses(JNIEnv* env, TJavaClassRefs& refs) {
  for (jclass ref : refs)
    if (ref) env->DeleteGlobalRef(ref);
  refs.clear();
}

void BindJavaClasses(JNIEnv* env, TJavaClassRefs& refs, std::span<const char* const> names) {
  // Earlier references are released first, so binding again does not leak global references.
  ReleaseJavaClasses(env, refs);
  refs.reserve(names.size());
  for (const char* name : names) {
    const jclass local = env->FindClass(name);
    if (!local) {
      env->ExceptionClear();
      throw Exception(WideFormat(QStringLiteral("Class \"%s\" missing"), {QString::fromLatin1(name)}) +
                      MissingClassPathText());
    }
    // A global reference keeps the class valid beyond the current local frame and across calls.
    refs.push_back(static_cast<jclass>(env->NewGlobalRef(local)));
    env->DeleteLocalRef(local);
  }
}

jclass FindBoundClass(const TJavaClassRefs& refs, std::span<const char* const> names, const char* name) {
  // Each name is matched to the reference at the same index; a name with no bound or non-null
  // reference raises "unknown".
  for (size_t i = 0; i < names.size() && i < refs.size(); ++i)
    if (qstrcmp(names[i], name) == 0 && refs[i]) return refs[i];
  throw Exception(WideFormat(QStringLiteral("Class \"%s\" unknown"), {QString::fromLatin1(name)}));
}

void BindJavaMethods(JNIEnv* env, TJavaClassRefs& classRefs, std::span<const char* const> classNames,
                     TJavaMethodIds& methodIds, std::span<const TJniMethodRow> rows) {
  BindJavaClasses(env, classRefs, classNames);
  // The IDs end up in row order; a missing method raises with the IDs bound so far left in place.
  methodIds.clear();
  methodIds.reserve(rows.size());
  for (const TJniMethodRow& row : rows) {
    const jclass cls = FindBoundClass(classRefs, classNames, row.ClassName);
    const jmethodID id = qstrcmp(row.Kind, "Static") == 0 ? env->GetStaticMethodID(cls, row.MethodName, row.Signature)
                                                          : env->GetMethodID(cls, row.MethodName, row.Signature);
    if (!id) {
      env->ExceptionClear();
      throw Exception(WideFormat(QStringLiteral("Method \"%s\" missing in Class \"%s\""),
                                 {QString::fromLatin1(row.MethodName), QString::fromLatin1(row.ClassName)}));
    }
    methodIds.push_back(id);
  }
}

// ---- Conversions -----------------------------------------------------------------------------------

void SetJavaSystemProperty(const QString& name, const QString& value) {
  JNIEnv* env = GetJavaEnv();
  const Bridge& b = bridge();
  TJniParameterList args(env);
  args.AddString(name);
  args.AddString(value);
  // setProperty returns the previous value; only its local reference is needed, and it is deleted.
  const jobject previous = env->CallStaticObjectMethodA(b.baseClasses[kSystemClass], b.baseMethods[kSystemSetProperty], args.GetArgs());
  CheckJavaException(env);
  if (previous) env->DeleteLocalRef(previous);
}

// A null throwable gives empty text.
QString ThrowableToString(JNIEnv* env, jthrowable throwable) {
  if (!throwable) return {};
  const auto text = static_cast<jstring>(env->CallObjectMethod(throwable, bridge().baseMethods[kThrowableToString]));
  if (env->ExceptionCheck()) {
    // A throwable whose toString throws in turn: its class is all that can be told.
    env->ExceptionClear();
    return QStringLiteral("(exception text not available)");
  }
  // A null text from toString gives an empty string.
  const QString result = JStringToWideString(env, text);
  if (text) env->DeleteLocalRef(text);
  return result;
}

QString JStringToWideString(JNIEnv* env, jstring text) {
  if (!text) return {};
  // The length is in UTF-16 units, copied straight into the QString's storage without conversion.
  const jsize length = env->GetStringLength(text);
  QString result(length, Qt::Uninitialized);
  env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(result.data()));
  return result;
}

jstring WideStringToJString(JNIEnv* env, const QString& text) {
  // constData, not utf16: the length is passed, and utf16 would copy a literal's text to end it
  // with a zero.
  const jstring result = env->NewString(reinterpret_cast<const jchar*>(text.constData()), jsize(text.size()));
  if (!result) {
    env->ExceptionClear();  // the VM's OutOfMemoryError; the caller gets the system's own error
    throw VQException(QStringLiteral("Fehler in Methode WideStringToJString: ") + QString::number(text.size()));
  }
  return result;
}

// The stream is rewound first, and a stream that is not a memory stream is copied into a temporary
// one so the bytes are contiguous.
jbyteArray StreamToJByteArray(JNIEnv* env, TStream& stream) {
  stream.SetPosition(0);
  TFastMemoryStream copy;
  auto* memory = dynamic_cast<TMemoryStream*>(&stream);
  if (!memory) {
    copy.CopyFrom(stream, 0);
    memory = &copy;
  }
  // jsize is 32 bits, so a stream larger than INT_MAX bytes is refused before an array is made.
  if (memory->Size() > INT_MAX) throw VQException(QStringLiteral("Fehler in Methode StreamToJByteArray: ") + QString::number(memory->Size()));
  const auto size = jsize(memory->Size());
  const jbyteArray array = env->NewByteArray(size);
  CheckJavaException(env);
  env->SetByteArrayRegion(array, 0, size, reinterpret_cast<const jbyte*>(memory->Memory()));
  // On a failed copy the new array's reference is deleted before the exception is raised, so
  // nothing leaks.
  if (env->ExceptionCheck()) {
    env->DeleteLocalRef(array);
    CheckJavaException(env);
  }
  return array;
}

void JByteArrayToStream(JNIEnv* env, jbyteArray array, TStream& stream) {
  stream.SetPosition(0);
  // A null array only rewinds the stream; its content and size stay as they were.
  if (!array) return;
  const jsize length = env->GetArrayLength(array);
  QByteArray bytes(length, Qt::Uninitialized);
  env->GetByteArrayRegion(array, 0, length, reinterpret_cast<jbyte*>(bytes.data()));
  CheckJavaException(env);
  stream.WriteBuffer(bytes.constData(), bytes.size());
  // What the stream held beyond the new bytes is no part of the value.
  stream.SetSize(bytes.size());
}

// ---- TJniParameterList -----------------------------------------------------------------------------

TJniParameterList::TJniParameterList(JNIEnv* env) : env_(env) {
  // The String class is kept as a global reference because AddStringArray needs it as the element
  // class for the whole life of the list.
  const jclass local = env_->FindClass("java/lang/String");
  CheckJavaException(env_);
  stringClass_ = static_cast<jclass>(env_->NewGlobalRef(local));
  env_->DeleteLocalRef(local);
}

// Clear deletes the local references this list owns before its own class reference goes.
TJniParameterList::~TJniParameterList() {
  Clear();
  env_->DeleteGlobalRef(stringClass_);
}

void TJniParameterList::Clear() {
  for (jobject ref : owned_)
    if (ref) env_->DeleteLocalRef(ref);
  owned_.clear();
  arguments_.clear();
}

// owned_ and arguments_ stay parallel, with one entry per argument at the same index. A null owned
// entry means there is nothing to delete for that argument.
jvalue& TJniParameterList::Append(jobject owned) {
  owned_.push_back(owned);
  arguments_.push_back(jvalue{});
  arguments_.back().j = 0;  // the whole cell, so that a narrower value leaves no stale bytes
  return arguments_.back();
}

void TJniParameterList::AddString(const QString& text) {
  const jstring string = WideStringToJString(env_, text);
  Append(string).l = string;
}

void TJniParameterList::AddCharArray(const QString& text) {
  // An empty text goes in as a null argument, not as an empty char array.
  if (text.isEmpty()) {
    AddNull();
    return;
  }
  const jcharArray array = env_->NewCharArray(jsize(text.size()));
  CheckJavaException(env_);
  Append(array).l = array;
  env_->SetCharArrayRegion(array, 0, jsize(text.size()), reinterpret_cast<const jchar*>(text.constData()));
  CheckJavaException(env_);
}

void TJniParameterList::AddStringArray(const QStringList& list) {
  const jobjectArray array = env_->NewObjectArray(jsize(list.size()), stringClass_, nullptr);
  CheckJavaException(env_);
  Append(array).l = array;
  for (qsizetype i = 0; i < list.size(); ++i) {
    const jstring element = WideStringToJString(env_, list[i]);
    // The element's local reference is deleted before the check, so it is freed even when the
    // store failed.
    env_->SetObjectArrayElement(array, jsize(i), element);
    // The array holds the element now; a reference kept per element would only pile up.
    env_->DeleteLocalRef(element);
    CheckJavaException(env_);
  }
}

void TJniParameterList::AddInt(int value) { Append(nullptr).i = value; }

// Any nonzero value becomes JNI_TRUE.
void TJniParameterList::AddBool(int value) { Append(nullptr).z = value != 0 ? JNI_TRUE : JNI_FALSE; }

void TJniParameterList::AddNull() { Append(nullptr).l = nullptr; }

// With owned true, the list deletes the object's local reference in Clear or ReleaseArg; otherwise
// the caller keeps it.
void TJniParameterList::AddObject(jobject object, bool owned) { Append(owned ? object : nullptr).l = object; }

// The index is not range-checked; it must name an argument already added.
void TJniParameterList::ReleaseArg(int index) {
  jobject& owned = owned_[size_t(index)];
  if (owned) env_->DeleteLocalRef(owned);
  owned = nullptr;
  arguments_[size_t(index)].j = 0;
}

void TJniParameterList::SetInt(int index, int value) {
  ReleaseArg(index);
  arguments_[size_t(index)].i = value;
}

// The new string is made before the old argument is released, so a failing conversion leaves the
// old argument in place.
void TJniParameterList::SetString(int index, const QString& text) {
  const jstring string = WideStringToJString(env_, text);
  ReleaseArg(index);
  owned_[size_t(index)] = string;
  arguments_[size_t(index)].l = string;
}
