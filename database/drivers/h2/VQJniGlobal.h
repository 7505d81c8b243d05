#pragma once
// The Java VM of the process and the routines every call into it goes through.
//
// One VM per process, started on the user-interface thread by EnsureJavaVM and never destroyed
// (a process cannot create a second one, not even after destroying the first). Its JNI
// environment belongs to that thread: every call through GetJavaEnv runs there. A worker thread
// that needs the VM attaches itself through GetJavaVM and passes its own environment.
//
// Local references made on the user-interface thread are never freed by the VM, since that thread
// never returns into Java: every routine here deletes the ones it makes, and objects that live
// longer are kept as global references.
//
// Every JNI call is followed by CheckJavaException: a pending Java exception is written to the
// bridge's log "VQJNIFail.log" in the personal data folder and raised as EVQJNIException.
//
// Signals: the VM handles SIGSEGV and SIGBUS itself (null checks, safepoints) and passes those it
// does not own to the handler that was installed before it started. A crash handler of the
// program must therefore be installed before EnsureJavaVM; one installed later would take the
// VM's signals away from it. The VM is started with -Xrs, so SIGINT, SIGTERM and SIGQUIT stay the
// program's.

#include "database/drivers/h2/JNI.h"
#include "foundation/base/VQTypes.h"

#include <jni.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <span>
#include <vector>

class TStream;

// A Java exception was pending after a JNI call: a database error of the H2 driver, whose engine
// the VM runs. The class name and error code stay empty and 0 unless a hook fills them (the JDBC
// layer does for an SQLException); the error code is the exception's native error.
class EVQJNIException : public VQDBException {
 public:
  using VQDBException::VQDBException;
  const QString& JavaClassName() const { return javaClassName_; }
  void SetJavaClassName(const QString& name) { javaClassName_ = name; }
  int ErrorCode() const { return int(NativeError()); }
  void SetErrorCode(int code) { SetNativeError(code); }

 private:
  QString javaClassName_;
};

inline constexpr const char16_t* kJniFailLogName = u"VQJNIFail.log";
inline constexpr qint32 kJniFailLogSizeCap = 1024 * 1024;

// ---- Start ---------------------------------------------------------------------------------------

enum class TJavaVMState { NotStarted = 0, Started = 1, Failed = 2 };

// Starts the VM unless it runs, with the class path of the registered entries (AddJavaClassPath)
// and the runtime found at start-up (VQJavaHelper.h); raises the stored failure text again when a start failed
// before, without trying anew. A VM library without the invocation entry points raises EJVMError
// and leaves the state as it was.
void EnsureJavaVM();
TJavaVMState GetJavaVMState();
JavaVM* GetJavaVM();
// The environment of the thread that started the VM; raises Exception on any other thread, where
// using it would break the VM.
JNIEnv* GetJavaEnv();
// The engine's setting the VM starts with: no shared cache of the texts and values the engine
// makes. Every value bound or read would pass through the cache's shared arrays, which made bulk
// inserts and reads of a catalogue-like table a sixth slower (bench/h2_driver_bench.sh); a
// catalogue's values, nearly all different, gain nothing from it.
inline constexpr char kH2ObjectCacheOff[] = "-Dh2.objectCache=false";

// The heap the VM gets: the largest block the address space can reserve, up to 256 MB, at least
// 32 MB.
int GetMaxJavaHeapMB();
// The heap the VM was started with; 0 before.
int GetJavaHeapMB();
// The VM's java.io.tmpdir option: the run's temporary folder (GetTempDir), or, when it has none,
// the temporary folder below the system root.
QString JavaTempFolderOption();
// The VM's user.home option: the HOME the program sees, where the engine writes its SSL key store
// at the first SSL connection; empty when HOME is not set or is no folder of the program's user
// (the VM then takes the account's home from the password database).
QString JavaHomeOption();
// The translated text of a JNI_CreateJavaVM result.
QString JniErrorText(int code);

// ---- Exceptions ----------------------------------------------------------------------------------

// A hook sees every Java exception before it is raised; setting handled stops the later hooks
// (the exception is raised all the same).
using TJavaExceptionHook =
    std::function<void(JNIEnv* env, jthrowable throwable, EVQJNIException& exception, bool& handled)>;
// Appends a hook; the number removes it again.
int RegisterJavaExceptionHook(TJavaExceptionHook hook);
void RemoveJavaExceptionHook(int number);

// Raises EVQJNIException when the environment has a Java exception pending.
inline void CheckJavaException(JNIEnv* env);
// Clears the pending exception, logs its text, runs the hooks and raises EVQJNIException
// "JNI-Exception: " + the text (line ends CR LF).
[[noreturn]] void RaiseJavaException(JNIEnv* env, jthrowable throwable);

inline void CheckJavaException(JNIEnv* env) {
  if (env->ExceptionCheck()) RaiseJavaException(env, env->ExceptionOccurred());
}

// ---- Binding classes and methods by name --------------------------------------------------------

// One row of a binding table: class (JNI form, "java/lang/Object"), kind ("Static" or "Dynamic"),
// method name and JNI signature.
struct TJniMethodRow {
  const char* ClassName;
  const char* Kind;
  const char* MethodName;
  const char* Signature;
};
using TJavaClassRefs = std::vector<jclass>;       // global references
using TJavaMethodIds = std::vector<jmethodID>;

// Binds the classes by name into global references, one per name in order; references bound
// before are released first. A missing class raises Exception "Class "<name>" missing", with the
// class-path files that were not found on a further line.
void BindJavaClasses(JNIEnv* env, TJavaClassRefs& refs, std::span<const char* const> names);
// The bound class of a name (exact comparison); Exception "Class "<name>" unknown" otherwise.
jclass FindBoundClass(const TJavaClassRefs& refs, std::span<const char* const> names, const char* name);
// Binds the classes, then every row's method; a missing one raises Exception
// "Method "<method>" missing in Class "<class>"".
void BindJavaMethods(JNIEnv* env, TJavaClassRefs& classRefs, std::span<const char* const> classNames,
                     TJavaMethodIds& methodIds, std::span<const TJniMethodRow> rows);
// Releases bound global references.
void ReleaseJavaClasses(JNIEnv* env, TJavaClassRefs& refs);

// ---- Conversions ---------------------------------------------------------------------------------

// java.lang.System.setProperty(name, value).
void SetJavaSystemProperty(const QString& name, const QString& value);
// Throwable.toString(); empty for a null result.
QString ThrowableToString(JNIEnv* env, jthrowable throwable);
// The string's UTF-16 units (never modified UTF-8, which would break characters outside the
// basic plane); empty for null.
QString JStringToWideString(JNIEnv* env, jstring text);
// A new Java string of the text's UTF-16 units (a local reference the caller deletes).
// VQException "Fehler in Methode WideStringToJString: <length>" when the VM cannot make it.
jstring WideStringToJString(JNIEnv* env, const QString& text);
// A new byte[] of the whole stream (rewound first); a local reference the caller deletes.
jbyteArray StreamToJByteArray(JNIEnv* env, TStream& stream);
// Writes the array's bytes into the stream from position 0 and ends the stream after them;
// nothing for null.
void JByteArrayToStream(JNIEnv* env, jbyteArray array, TStream& stream);

// ---- Argument lists -------------------------------------------------------------------------------

// The arguments of one Call...MethodA call, with the local references the list made for them.
class TJniParameterList {
 public:
  explicit TJniParameterList(JNIEnv* env);
  ~TJniParameterList();
  TJniParameterList(const TJniParameterList&) = delete;
  TJniParameterList& operator=(const TJniParameterList&) = delete;

  // Deletes the references the list made and empties it.
  void Clear();
  void AddString(const QString& text);
  // A char[] of the text's UTF-16 units; an empty text passes null (for a password: none).
  void AddCharArray(const QString& text);
  void AddStringArray(const QStringList& list);
  void AddInt(int value);
  // 1 for any value other than 0.
  void AddBool(int value);
  void AddNull();
  // Deleted with the list only when owned.
  void AddObject(jobject object, bool owned);
  // Replace an argument in place; a reference the list made for it is deleted first.
  void SetInt(int index, int value);
  void SetString(int index, const QString& text);

  int Count() const { return int(arguments_.size()); }
  // The first argument, or null for an empty list.
  const jvalue* GetArgs() const { return arguments_.empty() ? nullptr : arguments_.data(); }
  JNIEnv* Env() const { return env_; }

 private:
  // A new cell (zero) and the reference the list made for it, or null.
  jvalue& Append(jobject owned);
  void ReleaseArg(int index);

  JNIEnv* env_;
  jclass stringClass_ = nullptr;  // global reference; element class of string arrays
  std::vector<jobject> owned_;    // per argument: the local reference the list made, or null
  std::vector<jvalue> arguments_;
};
