#pragma once
// The java.sql classes bound through the Java bridge, one call routine per method the JDBC
// classes use, and the counts of open JDBC objects.
//
// Every routine runs on the thread that started the VM, checks for a Java exception after its
// call (raised as EVQJNIException; an SQLException also carries its class name and error code)
// and deletes the local references it made. Objects come back as local references the caller
// owns. Index arguments are JDBC's (from 1). Each first waits for the row blocks read ahead and
// written behind (SettleReadAheads in VQJavaRowBlocks.h).

#include "database/drivers/h2/VQJniGlobal.h"

#include <jni.h>

#include <QString>
#include <QStringList>

// Binds the 10 classes and 49 methods; once per VM, later calls do nothing.
void BindJdbcMethods();

// The open JDBC objects: counted up by each open that succeeds and down by each close, so that
// objects left open show at the end.
int OpenJdbcConnections();
int OpenJdbcStatements();
int OpenJdbcPreparedStatements();
int OpenJdbcResultSets();

// For an SQLException: sets the class name "java/sql/SQLException" and the exception's error
// code, and reports it handled.
void SqlExceptionHook(JNIEnv* env, jthrowable throwable, EVQJNIException& exception, bool& handled);

namespace jdbc {

// java.sql.DriverManager
jobject GetConnection(const QString& url, const QString& user, const QString& password);
// java.sql.Connection
void CloseConnection(jobject connection);
QString GetCatalog(jobject connection);
jobject CreateStatement(jobject connection);
jobject PrepareStatement(jobject connection, const QString& sql, int resultSetType, int concurrency);
jobject GetMetaData(jobject connection);
bool GetAutoCommit(jobject connection);
void SetAutoCommit(jobject connection, bool autoCommit);
void Commit(jobject connection);
void Rollback(jobject connection);
// java.sql.DatabaseMetaData; a null text passes null
jobject GetTables(jobject metaData, const QString& catalog, const QString& schemaPattern, const QString& tablePattern,
                  const QStringList& types);
jobject GetIndexInfo(jobject metaData, const QString& catalog, const QString& schema, const QString& table, bool unique,
                     bool approximate);
QString GetDatabaseProductVersion(jobject metaData);
// java.sql.Statement
bool Execute(jobject statement, const QString& sql);
void CloseStatement(jobject statement);
// java.sql.PreparedStatement
void SetInt(jobject statement, int index, int value);
void SetString(jobject statement, int index, const QString& text);
void SetBytes(jobject statement, int index, jbyteArray bytes);
int ExecuteUpdate(jobject statement);
jobject ExecuteQuery(jobject statement);
void ClosePreparedStatement(jobject statement);
// java.sql.ResultSet
jobject GetResultSetMetaData(jobject resultSet);
bool Next(jobject resultSet);
bool Last(jobject resultSet);
int GetRow(jobject resultSet);
void BeforeFirst(jobject resultSet);
bool Absolute(jobject resultSet, int row);
QString GetString(jobject resultSet, int index);
QString GetString(jobject resultSet, const QString& name);
int GetInt(jobject resultSet, int index);
jbyteArray GetBytes(jobject resultSet, const QString& name);
void CloseResultSet(jobject resultSet);
// java.sql.ResultSetMetaData
int GetColumnCount(jobject metaData);
QString GetColumnName(jobject metaData, int index);
int GetColumnType(jobject metaData, int index);
int GetColumnDisplaySize(jobject metaData, int index);

}  // namespace jdbc

// Start-up step of this unit: registers SqlExceptionHook.
void InitializeVQJNI_JDBC();
// End step: reports JDBC objects still open to the debug trace.
void FinalizeVQJNI_JDBC();
