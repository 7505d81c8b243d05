#pragma once
// A JDBC connection, prepared statement and result set over the Java bridge, as the H2 driver
// uses them. The Java objects are held as global references; freeing a wrapper closes its object.
// No wrapper closes another: the owner closes result sets and statements before their
// connection. Everything runs on the thread that started the VM.

#include "database/drivers/h2/VQJDBC_Types.h"

#include <jni.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TStream;
class TJDBCPreparedStatement;
class TJDBCResultSet;
class TRowBlockReader;
enum TRowBlockTag : quint8;

class TJDBCConnection {
 public:
  // Starts the VM when needed (its failure text passes on) and binds the JDBC methods.
  TJDBCConnection();
  virtual ~TJDBCConnection();
  TJDBCConnection(const TJDBCConnection&) = delete;
  TJDBCConnection& operator=(const TJDBCConnection&) = delete;

  const QString& User() const { return user_; }
  void SetUser(const QString& user) { user_ = user; }
  const QString& Password() const { return password_; }
  void SetPassword(const QString& password) { password_ = password; }
  const QString& Url() const { return url_; }
  void SetUrl(const QString& url) { url_ = url; }

  // Closes, then with active opens the connection by Url, User and Password. When no engine takes
  // the URL and a class-path file is missing, the error names the files looked for.
  void Connect(bool active);
  // Closes the connection; a failing close is ignored, also for one the engine closed before.
  void Disconnect();
  bool Connected() const { return connection_ != nullptr; }
  jobject Connection() const { return connection_; }

  // A new connection commits every statement as it runs (auto-commit). Switched off, the
  // statements form one transaction until Commit or Rollback; switching it on again commits.
  bool AutoCommit();
  void SetAutoCommit(bool autoCommit);
  void Commit();
  void Rollback();

  // Runs one statement; its result is not read.
  void ExecuteSQL(const QString& sql);
  // A statement whose result sets scroll (insensitive, read only).
  std::unique_ptr<TJDBCPreparedStatement> PrepareStatement(const QString& sql);
  // A statement whose result sets only go forward (read only). With lazy the engine hands out the
  // rows as they are read instead of building the whole result first: memory stays small for a
  // table of any size and the first row comes at once. Such a result cannot be positioned, so
  // every column of it is read with its row.
  std::unique_ptr<TJDBCPreparedStatement> PrepareForwardStatement(const QString& sql);
  // The connection's DatabaseMetaData, fetched on first use.
  jobject GetMetaData();
  // The tables of the connection's catalog in the schema PUBLIC; the engine's own schema
  // INFORMATION_SCHEMA would list its tables as tables too.
  std::unique_ptr<TJDBCResultSet> GetTables();
  // The indexes of a table of the schema PUBLIC, as the engine spells the table's name. Their
  // row counts (CARDINALITY) are the engine's estimates: an exact count walks every index of the
  // table, which on a table of 200,000 rows took about 40 ms, an eighth of exporting it.
  std::unique_ptr<TJDBCResultSet> GetIndexInfo(const QString& table);
  QString GetProductVersion();

 private:
  jobject connection_ = nullptr;
  jobject metaData_ = nullptr;
  QString user_;
  QString password_;
  QString url_;
};

// Index arguments count from 0.
class TJDBCPreparedStatement {
 public:
  TJDBCPreparedStatement(jobject statement, const QString& sql);
  virtual ~TJDBCPreparedStatement();
  TJDBCPreparedStatement(const TJDBCPreparedStatement&) = delete;
  TJDBCPreparedStatement& operator=(const TJDBCPreparedStatement&) = delete;

  jobject Statement() const { return statement_; }
  const QString& SqlText() const { return sqlText_; }

  // The result, standing on its first row.
  std::unique_ptr<TJDBCResultSet> ExecuteQuery();
  // As ExecuteQuery, with the session's lazy query execution switched on for this one query: the
  // result streams from the engine as it is read (for a statement of PrepareForwardStatement).
  std::unique_ptr<TJDBCResultSet> ExecuteLazyQuery(TJDBCConnection& connection);
  // The update count.
  int ExecuteUpdate();
  void SetString(int index, const QString& text);
  void SetInt(int index, int value);
  // The whole stream as bytes.
  void SetBlob(int index, TStream& stream);
  // Closes the statement (a failing close is ignored).
  void Close();

 private:
  jobject statement_;
  QString sqlText_;
};

// Index arguments count from 0. A result set moves to its first row on its first read.
class TJDBCResultSet {
 public:
  explicit TJDBCResultSet(jobject resultSet);
  virtual ~TJDBCResultSet();
  TJDBCResultSet(const TJDBCResultSet&) = delete;
  TJDBCResultSet& operator=(const TJDBCResultSet&) = delete;

  jobject ResultSet() const { return resultSet_; }
  bool Fetched() const { return fetched_; }

  // Reads the rows in blocks (VQJavaRowBlocks.h) when the block class is there: the values of a
  // whole block cross the bridge in one call, from the result's second row on (its first is read
  // value by value, which costs less for a look-up). For scrolling results only (those of
  // TJDBCConnection::PrepareStatement): a read of a column the block leaves out, and a BLOB read,
  // move the result to the row first. While a block is used the next one is read ahead where the
  // class can (ReadAheadAvailable).
  void UseRowBlocks();
  bool ReadsRowBlocks() const { return blocksWanted_; }
  // The blocks read the BLOB columns with the rows, as bytes, instead of leaving them out; before
  // the first block.
  void ReadBlobsInBlocks() { blobsInBlocks_ = true; }
  // The current row's value at the position in place, while it is in a block: its tag (rbText
  // and rbBytes with data and count, rbInt with the number in count). False outside a block.
  bool BlockValue(int index, TRowBlockTag& tag, const char*& data, qint32& count);

  void EnsureFetched();
  // Moves to the next row; false (and Eof) when there is none.
  bool Next();
  bool IsEof();
  // Empty, 0 or nothing without a result set.
  QString GetString(int index);
  QString GetStringByName(const QString& name);
  int GetInt(int index);
  // The bytes of a column into the stream from its start; nothing for SQL NULL.
  void ReadBlob(const QString& name, TStream& stream);
  int GetFieldCount();
  QString GetFieldName(int index);
  // After GetFieldCount or GetFieldName.
  int GetColumnDisplaySize(int index);
  // The columns' names, each made unique against those before it (NAME, NAME_1, ...).
  const QStringList& GetFieldNames();
  TFieldType GetFieldType(int index);
  // A column of exactly this name.
  bool HasField(const QString& name);
  // The number of rows, counted once; the position stays where it was.
  int GetRecordCount();
  // Closes the result set (a failing close is ignored).
  void Close();

 private:
  jobject MetaData();
  // The first block, read from the current row when blocks are wanted and none is read yet.
  void EnsureBlock();
  bool InBlock() const { return blockActive_ && !eof_; }
  // Starts reading the block after this one on the reader's Java thread, while this one is used;
  // the result is the reader's until the next Fetch.
  void ReadNextBlockAhead();
  // Moves the result to the block's current row, for a read the block does not serve.
  void PositionOnBlockRow();
  int ColumnOf(const QString& name);

  bool eof_ = false;
  bool fetched_ = false;
  int recordCountCache_ = -1;
  jobject resultSet_;
  jobject metaData_ = nullptr;
  QStringList fieldNames_;
  bool fieldNamesBuilt_ = false;
  std::vector<TFieldType> fieldTypes_;
  bool blocksWanted_ = false;
  bool blobsInBlocks_ = false;
  bool blockActive_ = false;
  // The moves of the result before its blocks began (the first one onto its first row).
  int rowsMoved_ = 0;
  // The result was moved away from where the block left it.
  bool cursorMoved_ = false;
  int blockRow_ = 0;
  int blockMaxRows_ = 0;
  std::vector<jint> blockKinds_;
  QStringList columnNames_;
  std::unique_ptr<TRowBlockReader> blocks_;
};

// The field type of a java.sql.Types code.
TFieldType JdbcTypeToFieldType(int jdbcType);
