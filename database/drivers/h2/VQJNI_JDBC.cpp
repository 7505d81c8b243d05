/*
 * Binds the JDBC classes and methods of the process's VM once, then gives each JDBC call the H2
 * driver makes a plain function in namespace jdbc that checks for a Java exception after the call.
 * All shared state sits in one function-local Jdbc instance: the environment, the class references
 * and method ids, a reused argument list, and counters of open connections, statements, prepared
 * statements and result sets. BindJdbcMethods must run before any call, since env() throws until
 * it has. The opening calls raise a counter when they return an object, the close calls lower it,
 * and FinalizeVQJNI_JDBC reports what is left. SqlExceptionHook, registered by
 * InitializeVQJNI_JDBC, adds the SQLException class name and error code to the exception being
 * raised.
 */
#include "database/drivers/h2/VQJNI_JDBC.h"

#include "database/drivers/h2/VQJavaRowBlocks.h"
#include "foundation/base/VQTypes.h"

#include <array>
#include <memory>
#include <type_traits>

namespace {

// The classes BindJavaMethods binds and FindBoundClass looks up by name; every class named in a
// row of kJdbcMethods is in this list.
constexpr std::array<const char*, 10> kJdbcClasses = {
    "java/sql/DriverManager", "java/sql/Connection",        "java/sql/DatabaseMetaData", "java/sql/Statement",
    "java/sql/PreparedStatement", "java/sql/ResultSet",     "java/sql/ResultSetMetaData", "java/io/InputStream",
    "java/io/OutputStream",   "java/sql/SQLException",
};

// The rows of the binding table, by position. Every row must exist in the runtime, also those
// no routine calls yet.
enum JdbcMethod {
  // Each enumerator's value is the position of its row in kJdbcMethods, and method() reads the
  // bound ids at that position, so both lists must keep the same order.
  kGetConnection,
  kConnectionClose,
  kConnectionIsClosed,
  kConnectionGetCatalog,
  kConnectionCreateStatement,
  kConnectionPrepareStatement,
  // The three-argument prepareStatement overload (SQL, result-set type, concurrency), the one
  // jdbc::PrepareStatement calls.
  kConnectionPrepareStatementScrolling,
  kConnectionGetAutoCommit,
  kConnectionSetAutoCommit,
  kConnectionRollback,
  kConnectionCommit,
  kConnectionGetMetaData,
  kMetaGetTables,
  kMetaGetColumns,
  kMetaGetIndexInfo,
  kMetaGetDatabaseMajorVersion,
  kMetaGetDatabaseMinorVersion,
  kMetaGetDatabaseProductVersion,
  kMetaGetDriverVersion,
  kStatementExecute,
  kStatementClose,
  kPreparedSetInt,
  kPreparedSetString,
  kPreparedSetBytes,
  kPreparedSetObject,
  kPreparedExecuteUpdate,
  kPreparedExecuteQuery,
  kPreparedClose,
  kResultGetMetaData,
  kResultFirst,
  kResultNext,
  kResultLast,
  kResultGetRow,
  kResultBeforeFirst,
  kResultAbsolute,
  kResultIsLast,
  kResultGetStringByIndex,
  kResultGetStringByName,
  kResultGetInt,
  kResultGetBytesByIndex,
  kResultGetBytesByName,
  kResultGetBlob,
  kResultClose,
  kColumnCount,
  kColumnName,
  kColumnType,
  kColumnTypeName,
  kColumnDisplaySize,
  kSqlExceptionGetErrorCode,
  // The number of rows, which sizes kJdbcMethods.
  kJdbcMethodCount
};

// Each row holds the class, whether the method is static, its name and its JNI signature;
// overloads such as getString and getBytes differ only in the signature.
constexpr std::array<TJniMethodRow, kJdbcMethodCount> kJdbcMethods = {{
    {"java/sql/DriverManager", "Static", "getConnection",
     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/sql/Connection;"},
    {"java/sql/Connection", "Dynamic", "close", "()V"},
    {"java/sql/Connection", "Dynamic", "isClosed", "()Z"},
    {"java/sql/Connection", "Dynamic", "getCatalog", "()Ljava/lang/String;"},
    {"java/sql/Connection", "Dynamic", "createStatement", "()Ljava/sql/Statement;"},
    {"java/sql/Connection", "Dynamic", "prepareStatement", "(Ljava/lang/String;)Ljava/sql/PreparedStatement;"},
    {"java/sql/Connection", "Dynamic", "prepareStatement", "(Ljava/lang/String;II)Ljava/sql/PreparedStatement;"},
    {"java/sql/Connection", "Dynamic", "getAutoCommit", "()Z"},
    {"java/sql/Connection", "Dynamic", "setAutoCommit", "(Z)V"},
    {"java/sql/Connection", "Dynamic", "rollback", "()V"},
    {"java/sql/Connection", "Dynamic", "commit", "()V"},
    {"java/sql/Connection", "Dynamic", "getMetaData", "()Ljava/sql/DatabaseMetaData;"},
    {"java/sql/DatabaseMetaData", "Dynamic", "getTables",
     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;[Ljava/lang/String;)Ljava/sql/ResultSet;"},
    {"java/sql/DatabaseMetaData", "Dynamic", "getColumns",
     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/sql/ResultSet;"},
    {"java/sql/DatabaseMetaData", "Dynamic", "getIndexInfo",
     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;ZZ)Ljava/sql/ResultSet;"},
    {"java/sql/DatabaseMetaData", "Dynamic", "getDatabaseMajorVersion", "()I"},
    {"java/sql/DatabaseMetaData", "Dynamic", "getDatabaseMinorVersion", "()I"},
    {"java/sql/DatabaseMetaData", "Dynamic", "getDatabaseProductVersion", "()Ljava/lang/String;"},
    {"java/sql/DatabaseMetaData", "Dynamic", "getDriverVersion", "()Ljava/lang/String;"},
    {"java/sql/Statement", "Dynamic", "execute", "(Ljava/lang/String;)Z"},
    {"java/sql/Statement", "Dynamic", "close", "()V"},
    {"java/sql/PreparedStatement", "Dynamic", "setInt", "(II)V"},
    {"java/sql/PreparedStatement", "Dynamic", "setString", "(ILjava/lang/String;)V"},
    {"java/sql/PreparedStatement", "Dynamic", "setBytes", "(I[B)V"},
    {"java/sql/PreparedStatement", "Dynamic", "setObject", "(ILjava/lang/Object;)V"},
    {"java/sql/PreparedStatement", "Dynamic", "executeUpdate", "()I"},
    {"java/sql/PreparedStatement", "Dynamic", "executeQuery", "()Ljava/sql/ResultSet;"},
    {"java/sql/PreparedStatement", "Dynamic", "close", "()V"},
    {"java/sql/ResultSet", "Dynamic", "getMetaData", "()Ljava/sql/ResultSetMetaData;"},
    {"java/sql/ResultSet", "Dynamic", "first", "()Z"},
    {"java/sql/ResultSet", "Dynamic", "next", "()Z"},
    {"java/sql/ResultSet", "Dynamic", "last", "()Z"},
    {"java/sql/ResultSet", "Dynamic", "getRow", "()I"},
    {"java/sql/ResultSet", "Dynamic", "beforeFirst", "()V"},
    {"java/sql/ResultSet", "Dynamic", "absolute", "(I)Z"},
    {"java/sql/ResultSet", "Dynamic", "isLast", "()Z"},
    {"java/sql/ResultSet", "Dynamic", "getString", "(I)Ljava/lang/String;"},
    {"java/sql/ResultSet", "Dynamic", "getString", "(Ljava/lang/String;)Ljava/lang/String;"},
    {"java/sql/ResultSet", "Dynamic", "getInt", "(I)I"},
    {"java/sql/ResultSet", "Dynamic", "getBytes", "(I)[B"},
    {"java/sql/ResultSet", "Dynamic", "getBytes", "(Ljava/lang/String;)[B"},
    {"java/sql/ResultSet", "Dynamic", "getBlob", "(I)Ljava/sql/Blob;"},
    {"java/sql/ResultSet", "Dynamic", "close", "()V"},
    {"java/sql/ResultSetMetaData", "Dynamic", "getColumnCount", "()I"},
    {"java/sql/ResultSetMetaData", "Dynamic", "getColumnName", "(I)Ljava/lang/String;"},
    {"java/sql/ResultSetMetaData", "Dynamic", "getColumnType", "(I)I"},
    {"java/sql/ResultSetMetaData", "Dynamic", "getColumnTypeName", "(I)Ljava/lang/String;"},
    {"java/sql/ResultSetMetaData", "Dynamic", "getColumnDisplaySize", "(I)I"},
    {"java/sql/SQLException", "Dynamic", "getErrorCode", "()I"},
}};

// The JDBC binding of the process's VM, and the argument list the calls reuse (cleared and
// refilled); the per-column calls pass their few plain arguments on the stack. All of it lives
// on the user-interface thread.
struct Jdbc {
  // The list holds references of the VM, which lives on while the process ends; it is left to
  // the end of the process rather than handed back from whichever thread runs the exit.
  ~Jdbc() { (void)args.release(); }

  // Set last in BindJdbcMethods, so a non-null env means the whole binding is in place.
  JNIEnv* env = nullptr;
  TJavaClassRefs classes;
  TJavaMethodIds methods;
  // Built in BindJdbcMethods for the bound environment; args() hands it out cleared for each call.
  std::unique_ptr<TJniParameterList> args;
  // Raised by counted when an opening call returns an object, lowered by the matching close;
  // FinalizeVQJNI_JDBC reports any that are not back to 0.
  int connections = 0;
  int statements = 0;
  int preparedStatements = 0;
  int resultSets = 0;
};

// A function-local static: built on first use, so even the exception hook and the counters see one
// instance without a separate set-up step.
Jdbc& state() {
  static Jdbc instance;
  return instance;
}

// The environment of a JDBC call: the creating thread's, checked once per call. A block read
// ahead ends first: the engine's objects are used by one thread at a time.
JNIEnv* env() {
  Jdbc& s = state();
  // Refuses every call before BindJdbcMethods, instead of calling through unset method ids.
  if (!s.env) throw Exception(QStringLiteral("The JDBC methods are not bound"));
  // A block read ahead on the reader's thread is finished before this thread touches the engine's
  // objects.
  SettleReadAheads();
  return GetJavaEnv();
}

jmethodID method(JdbcMethod m) { return state().methods[size_t(m)]; }

// Callers fill the list and call with it straight away; any other args() caller in between would
// clear their arguments.
TJniParameterList& args() {
  env();  // bound, and on the right thread
  TJniParameterList& list = *state().args;
  // Cleared so that the previous call's arguments do not come before this call's.
  list.Clear();
  return list;
}

// An index argument, or an index and a number: the per-column calls pass nothing the list
// would have to own.
struct IntArgs {
  // For IntArgs(3, 7) the cells hold 3 and 7; for IntArgs(3) the second cell holds 0.
  explicit IntArgs(int first, int second = 0) {
    cells[0].j = cells[1].j = 0;  // the whole cells, so that the narrower values leave no stale bytes
    cells[0].i = first;
    cells[1].i = second;
  }
  jvalue cells[2];
};

// One call of a bound method and the check for a Java exception after it.
template <class Result>
Result call(jobject target, JdbcMethod m, const jvalue* arguments = nullptr) {
  // Taken first, so the binding check and the read-ahead settling run before the method is called.
  JNIEnv* e = env();
  // Chooses the JNI call by Result: void, jobject and jboolean have their own, and any other
  // Result goes through CallIntMethodA.
  if constexpr (std::is_void_v<Result>) {
    e->CallVoidMethodA(target, method(m), arguments);
    CheckJavaException(e);
  } else {
    Result result;
    if constexpr (std::is_same_v<Result, jobject>)
      result = e->CallObjectMethodA(target, method(m), arguments);
    else if constexpr (std::is_same_v<Result, jboolean>)
      result = e->CallBooleanMethodA(target, method(m), arguments);
    else
      result = e->CallIntMethodA(target, method(m), arguments);
    // Checked before the result is handed back, so a value from a call that raised a Java
    // exception is never returned.
    CheckJavaException(e);
    return result;
  }
}

jobject callObject(jobject target, JdbcMethod m, const jvalue* arguments = nullptr) {
  return call<jobject>(target, m, arguments);
}
// A jboolean is true only as 1.
bool callBool(jobject target, JdbcMethod m, const jvalue* arguments = nullptr) {
  return call<jboolean>(target, m, arguments) == JNI_TRUE;
}
int callInt(jobject target, JdbcMethod m, const jvalue* arguments = nullptr) { return call<jint>(target, m, arguments); }
void callVoid(jobject target, JdbcMethod m, const jvalue* arguments = nullptr) { call<void>(target, m, arguments); }

// A text result: the Java string is converted, then its local reference is deleted, so repeated
// reads in a loop do not pile up references.
QString callString(jobject target, JdbcMethod m, const jvalue* arguments = nullptr) {
  JNIEnv* e = env();
  const auto text = static_cast<jstring>(callObject(target, m, arguments));
  const QString result = JStringToWideString(e, text);
  // A null result (SQL NULL or no text) has no reference to delete.
  if (text) e->DeleteLocalRef(text);
  return result;
}

// An object the call opened: counted once it exists, so that a failed open leaves no count
// behind that no close would ever take back.
jobject counted(jobject opened, int& counter) {
  // For example, GetConnection returning null leaves connections unchanged, while a connection
  // returned raises it by 1.
  if (opened) ++counter;
  return opened;
}

// A text argument; a null text passes null.
void addText(TJniParameterList& list, const QString& text) {
  // A null QString passes Java null, which the JDBC metadata calls take as no filter; an empty but
  // non-null QString passes an empty string, which is a filter.
  if (text.isNull())
    list.AddNull();
  else
    list.AddString(text);
}

}  // namespace

void BindJdbcMethods() {
  Jdbc& s = state();
  // A second call returns at once, so the binding happens once per process.
  if (s.env) return;
  JNIEnv* e = GetJavaEnv();
  // The engine's bind address is set to localhost before the binding and before any connection is
  // opened through it.
  SetJavaSystemProperty(QStringLiteral("h2.bindAddress"), QStringLiteral("localhost"));
  BindJavaMethods(e, s.classes, kJdbcClasses, s.methods, kJdbcMethods);
  s.args = std::make_unique<TJniParameterList>(e);
  // Set only after the methods and the list exist; until then env() refuses every call.
  s.env = e;
}

// The counts FinalizeVQJNI_JDBC reports, readable while the program runs.
int OpenJdbcConnections() { return state().connections; }
int OpenJdbcStatements() { return state().statements; }
int OpenJdbcPreparedStatements() { return state().preparedStatements; }
int OpenJdbcResultSets() { return state().resultSets; }

void SqlExceptionHook(JNIEnv* env, jthrowable throwable, EVQJNIException& exception, bool& handled) {
  const Jdbc& s = state();
  // Before binding there is no SQLException class to test against, so the exception is left to
  // other hooks.
  if (s.classes.empty()) return;
  const jclass sqlException = FindBoundClass(s.classes, kJdbcClasses, "java/sql/SQLException");
  if (!env->IsInstanceOf(throwable, sqlException)) return;
  exception.SetJavaClassName(QStringLiteral("java/sql/SQLException"));
  // Called straight through JNI, not through call(), whose env() and exception check belong to
  // ordinary calls rather than to the raising of one.
  const jint code = env->CallIntMethod(throwable, s.methods[kSqlExceptionGetErrorCode]);
  // The hook runs inside the raising of an exception: one from getErrorCode only costs the code.
  if (env->ExceptionCheck())
    env->ExceptionClear();
  else
    exception.SetErrorCode(code);
  // Marked handled also when the error code could not be read; the class name is still set.
  handled = true;
}

namespace jdbc {

// getConnection is static, so it is called on the bound DriverManager class rather than on an
// object; the list is filled before env(), which does not clear it.
jobject GetConnection(const QString& url, const QString& user, const QString& password) {
  Jdbc& s = state();
  TJniParameterList& list = args();
  list.AddString(url);
  list.AddString(user);
  list.AddString(password);
  JNIEnv* e = env();
  const jobject result = e->CallStaticObjectMethodA(FindBoundClass(s.classes, kJdbcClasses, "java/sql/DriverManager"),
                                                    method(kGetConnection), list.GetArgs());
  CheckJavaException(e);
  return counted(result, s.connections);
}

// The count drops before close runs, so it drops even when the close throws and the caller ignores
// the failure.
void CloseConnection(jobject connection) {
  --state().connections;
  callVoid(connection, kConnectionClose);
}

QString GetCatalog(jobject connection) { return callString(connection, kConnectionGetCatalog); }

// A plain statement for Execute, counted among statements and closed with CloseStatement.
jobject CreateStatement(jobject connection) {
  return counted(callObject(connection, kConnectionCreateStatement), state().statements);
}

// resultSetType and concurrency are the java.sql.ResultSet codes, e.g. kJdbcTypeScrollInsensitive
// (1004) or kJdbcTypeForwardOnly (1003) with kJdbcConcurReadOnly (1007).
jobject PrepareStatement(jobject connection, const QString& sql, int resultSetType, int concurrency) {
  TJniParameterList& list = args();
  list.AddString(sql);
  list.AddInt(resultSetType);
  list.AddInt(concurrency);
  return counted(callObject(connection, kConnectionPrepareStatementScrolling, list.GetArgs()), state().preparedStatements);
}

// Not counted: the metadata object has no close of its own here.
jobject GetMetaData(jobject connection) { return callObject(connection, kConnectionGetMetaData); }

bool GetAutoCommit(jobject connection) { return callBool(connection, kConnectionGetAutoCommit); }

void SetAutoCommit(jobject connection, bool autoCommit) {
  TJniParameterList& list = args();
  list.AddBool(autoCommit);
  callVoid(connection, kConnectionSetAutoCommit, list.GetArgs());
}

void Commit(jobject connection) { callVoid(connection, kConnectionCommit); }

void Rollback(jobject connection) { callVoid(connection, kConnectionRollback); }

// The result set is counted and must be closed with CloseResultSet; types is passed as a Java
// string array.
jobject GetTables(jobject metaData, const QString& catalog, const QString& schemaPattern, const QString& tablePattern,
                  const QStringList& types) {
  TJniParameterList& list = args();
  addText(list, catalog);
  addText(list, schemaPattern);
  addText(list, tablePattern);
  list.AddStringArray(types);
  return counted(callObject(metaData, kMetaGetTables, list.GetArgs()), state().resultSets);
}

// unique limits the rows to unique indexes; approximate lets the engine report estimated values
// instead of exact ones.
jobject GetIndexInfo(jobject metaData, const QString& catalog, const QString& schema, const QString& table, bool unique,
                     bool approximate) {
  TJniParameterList& list = args();
  addText(list, catalog);
  addText(list, schema);
  addText(list, table);
  list.AddBool(unique);
  list.AddBool(approximate);
  return counted(callObject(metaData, kMetaGetIndexInfo, list.GetArgs()), state().resultSets);
}

QString GetDatabaseProductVersion(jobject metaData) { return callString(metaData, kMetaGetDatabaseProductVersion); }

// True when the statement's first result is a result set; the caller does not have to read it.
bool Execute(jobject statement, const QString& sql) {
  TJniParameterList& list = args();
  list.AddString(sql);
  return callBool(statement, kStatementExecute, list.GetArgs());
}

void CloseStatement(jobject statement) {
  --state().statements;
  callVoid(statement, kStatementClose);
}

// The index is passed as is; JDBC counts parameters from 1.
void SetInt(jobject statement, int index, int value) {
  callVoid(statement, kPreparedSetInt, IntArgs(index, value).cells);
}

// Called through JNI directly rather than through call(), so that the string's local reference is
// deleted before the exception check, which would otherwise leave it behind.
void SetString(jobject statement, int index, const QString& text) {
  JNIEnv* e = env();
  IntArgs arguments(index);
  const jstring string = WideStringToJString(e, text);
  // The second cell, zeroed by IntArgs, now holds the string reference.
  arguments.cells[1].l = string;
  e->CallVoidMethodA(statement, method(kPreparedSetString), arguments.cells);
  // Deleting a reference is allowed while an exception is pending.
  e->DeleteLocalRef(string);
  CheckJavaException(e);
}

// The byte array stays the caller's; only the index and the array go into the shared list.
void SetBytes(jobject statement, int index, jbyteArray bytes) {
  TJniParameterList& list = args();
  list.AddInt(index);
  list.AddObject(bytes, false);
  callVoid(statement, kPreparedSetBytes, list.GetArgs());
}

// The number of rows the statement changed, as JDBC reports it.
int ExecuteUpdate(jobject statement) { return callInt(statement, kPreparedExecuteUpdate); }

// Counted among result sets; the matching close is CloseResultSet.
jobject ExecuteQuery(jobject statement) {
  return counted(callObject(statement, kPreparedExecuteQuery), state().resultSets);
}

// As with the other closes, the count drops before close is called.
void ClosePreparedStatement(jobject statement) {
  --state().preparedStatements;
  callVoid(statement, kPreparedClose);
}

jobject GetResultSetMetaData(jobject resultSet) { return callObject(resultSet, kResultGetMetaData); }

// False once the cursor moves past the last row.
bool Next(jobject resultSet) { return callBool(resultSet, kResultNext); }

bool Last(jobject resultSet) { return callBool(resultSet, kResultLast); }

// The current row number, counting from 1; JDBC gives 0 when there is no current row.
int GetRow(jobject resultSet) { return callInt(resultSet, kResultGetRow); }

void BeforeFirst(jobject resultSet) { callVoid(resultSet, kResultBeforeFirst); }

// Moves to the row numbered row, counting from 1; false when there is no such row.
bool Absolute(jobject resultSet, int row) { return callBool(resultSet, kResultAbsolute, IntArgs(row).cells); }

// The column index is passed unchanged; JDBC counts columns from 1.
QString GetString(jobject resultSet, int index) {
  return callString(resultSet, kResultGetStringByIndex, IntArgs(index).cells);
}

QString GetString(jobject resultSet, const QString& name) {
  TJniParameterList& list = args();
  list.AddString(name);
  return callString(resultSet, kResultGetStringByName, list.GetArgs());
}

int GetInt(jobject resultSet, int index) { return callInt(resultSet, kResultGetInt, IntArgs(index).cells); }

// A local reference to the column's bytes; JDBC gives null for SQL NULL.
jbyteArray GetBytes(jobject resultSet, const QString& name) {
  TJniParameterList& list = args();
  list.AddString(name);
  return static_cast<jbyteArray>(callObject(resultSet, kResultGetBytesByName, list.GetArgs()));
}

// The count drops before close runs, so a failing close still takes back its count.
void CloseResultSet(jobject resultSet) {
  --state().resultSets;
  callVoid(resultSet, kResultClose);
}

// Calls on a ResultSetMetaData object, with column indexes from 1 as JDBC counts them.
int GetColumnCount(jobject metaData) { return callInt(metaData, kColumnCount); }

QString GetColumnName(jobject metaData, int index) { return callString(metaData, kColumnName, IntArgs(index).cells); }

int GetColumnType(jobject metaData, int index) { return callInt(metaData, kColumnType, IntArgs(index).cells); }

int GetColumnDisplaySize(jobject metaData, int index) {
  return callInt(metaData, kColumnDisplaySize, IntArgs(index).cells);
}

}  // namespace jdbc

void InitializeVQJNI_JDBC() {
  // The hook is registered on the first call only; a result of 0 leaves the next call to try
  // again.
  static int hook = 0;
  if (hook == 0) hook = RegisterJavaExceptionHook(SqlExceptionHook);
}

void FinalizeVQJNI_JDBC() {
  const Jdbc& s = state();
  const auto report = [](const char* what, int count) {
    // Only counts other than 0 are traced; one connection left open gives "Open JDBC Connections:
    // 1".
    if (count != 0) DebugTrace(QString::fromLatin1(what) + QString::number(count));
  };
  report("Open JDBC Connections: ", s.connections);
  report("Open JDBC Statements: ", s.statements);
  report("Open JDBC PreparedStatements: ", s.preparedStatements);
  report("Open JDBC ResultSets: ", s.resultSets);
}
