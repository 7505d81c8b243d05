/*
 * Wraps a JDBC connection, its prepared statements and their result sets as C++ objects that hold
 * global references to the Java objects; keep creates these references, and release or
 * closeQuietly drops them. TJDBCConnection creates TJDBCPreparedStatement objects, and their
 * queries return TJDBCResultSet objects already moved onto the first row. A result set reads value
 * by value through jdbc:: calls until UseRowBlocks has been set and the cursor has moved twice.
 * From then on, Next serves rows from TRowBlockReader blocks that grow fourfold from 32 to 8192
 * rows, with the following block read ahead. A read that a block cannot serve first moves the Java
 * cursor back onto the current block row.
 */
#include "database/drivers/h2/VQJDBC.h"

#include "database/drivers/h2/VQJNI_JDBC.h"
#include "database/drivers/h2/VQJavaHelper.h"
#include "database/drivers/h2/VQJavaRowBlocks.h"
#include "database/drivers/h2/VQJniGlobal.h"
#include "foundation/base/_4string.h"

namespace {

// Keeps a Java object beyond the call that returned it.
jobject keep(jobject local) {
  // A null local reference gives null, and no global reference is made.
  if (!local) return nullptr;
  JNIEnv* env = GetJavaEnv();
  const jobject global = env->NewGlobalRef(local);
  // The local reference is dropped once the global one exists, so repeated calls do not pile up
  // local references; only the global one survives the call.
  env->DeleteLocalRef(local);
  return global;
}

void release(jobject& global) {
  if (global) GetJavaEnv()->DeleteGlobalRef(global);
  // The handle is nulled, so a second release or closeQuietly on it does nothing.
  global = nullptr;
}

// Runs a close whose failure does not matter: the object is given up either way.
template <class Close>
void closeQuietly(jobject& object, Close close) {
  if (!object) return;
  try {
    close(object);
  } catch (const std::exception&) {
    // An engine that closed the object before may refuse; the reference goes all the same.
  }
  // The reference is released whether the close succeeded or threw.
  release(object);
}

// The name made unique against the names before it: upper-cased when it has a letter a..z;
// when taken, "_" and the first free number, searched from the count of names that begin with
// it (so a third NAME after NAME and NAME_1 becomes NAME_2).
QString MakeUniqueName(const QStringList& names, const QString& name) {
  // Example: with names [NAME, NAME_1] and name NAME, similar holds both entries and i starts at
  // 1. NAME_1 is taken, so the loop tries NAME_2, which is free. With [NAME, NAMEX], NAME_1 is
  // free, so the search restarts from the base and the result is NAME_1.
  const QString base = ContainsLowerAZ(name) ? name.toUpper() : name;
  QStringList similar;
  for (const QString& entry : names)
    if (entry.startsWith(base)) similar << entry;
  const auto taken = [&similar](const QString& candidate) { return similar.contains(candidate, Qt::CaseInsensitive); };
  if (!taken(base)) return base;
  const auto numbered = [&base](qsizetype i) { return base + QLatin1Char('_') + QString::number(i); };
  // The count of entries that start with the base, less one, is the first number tried.
  qsizetype i = similar.size() - 1;
  QString result = i > 0 ? numbered(i) : base;
  if (i > 0 && !taken(result)) {
    result = base;
    i = 0;
  }
  while (taken(result)) result = numbered(++i);
  return result;
}

}  // namespace

namespace {

// The first block is small, for the queries that look up a row or two; each further block reads
// more rows, up to the largest.
constexpr int kFirstBlockRows = 32;
// Successive blocks read 32, 128, 512, 2048, then 8192 rows; every block after that stays at 8192.
constexpr int kLargestBlockRows = 8192;

// What a block reads of a column of this java.sql.Types code: 32-bit integers as numbers, a BLOB
// not at all (it is read on demand), anything else as the engine's text.
constexpr int kJdbcBlob = 2004;

// Codes that are not listed are read as text.
jint BlockKind(int jdbcType) {
  switch (jdbcType) {
    case 4: case 5: case -6: return rbInt;
    case kJdbcBlob: return rbSkipped;
    default: return rbText;
  }
}

}  // namespace

// Any code that is not listed maps to ftUnknown.
TFieldType JdbcTypeToFieldType(int jdbcType) {
  switch (jdbcType) {
    case 1: case 12: case -1: return ftWideString;
    case 2: case 4: case -5: return ftInteger;
    case 3: return ftCurrency;
    case 5: case -6: return ftSmallint;
    case 6: case 7: case 8: return ftFloat;
    case 16: return ftBoolean;
    case 91: return ftDate;
    case 92: return ftTime;
    case 93: return ftTimeStamp;
    case 2003: return ftArray;
    case 2004: return ftBlob;
    case 2005: return ftMemo;
    case -4: case -3: return ftVarBytes;
    case -2: return ftBytes;
    default: return ftUnknown;
  }
}

// ---- TJDBCConnection -----------------------------------------------------------------------------

TJDBCConnection::TJDBCConnection() {
  // The VM and the method IDs must exist before any jdbc:: call on this connection.
  EnsureJavaVM();
  BindJdbcMethods();
}

TJDBCConnection::~TJDBCConnection() { Disconnect(); }

void TJDBCConnection::Connect(bool active) {
  // Every Connect first closes the current connection; Connect(false) just leaves it closed.
  Disconnect();
  if (!active) return;
  try {
    connection_ = keep(jdbc::GetConnection(url_, user_, password_));
  } catch (const EVQJNIException& e) {
    // No engine for the URL: the engine's library may be what is missing; say where it was looked for.
    const QString missing = MissingClassPathText();
    // The original exception is rethrown unless there is class-path text to add and the engine
    // reported that no driver matched the URL.
    if (missing.isEmpty() || !e.Message().contains(QStringLiteral("No suitable driver"))) throw;
    EVQJNIException explained(e.Message() + missing);
    explained.SetJavaClassName(e.JavaClassName());
    explained.SetErrorCode(e.ErrorCode());
    throw explained;
  }
}

void TJDBCConnection::Disconnect() {
  // The cached metadata reference is dropped before the connection that produced it is closed.
  release(metaData_);
  closeQuietly(connection_, jdbc::CloseConnection);
}

bool TJDBCConnection::AutoCommit() { return jdbc::GetAutoCommit(connection_); }

void TJDBCConnection::SetAutoCommit(bool autoCommit) { jdbc::SetAutoCommit(connection_, autoCommit); }

void TJDBCConnection::Commit() { jdbc::Commit(connection_); }

void TJDBCConnection::Rollback() { jdbc::Rollback(connection_); }

void TJDBCConnection::ExecuteSQL(const QString& sql) {
  jobject statement = keep(jdbc::CreateStatement(connection_));
  try {
    jdbc::Execute(statement, sql);
  } catch (...) {
    // The statement is closed on both the failing and the normal path.
    closeQuietly(statement, jdbc::CloseStatement);
    throw;
  }
  closeQuietly(statement, jdbc::CloseStatement);
}

std::unique_ptr<TJDBCPreparedStatement> TJDBCConnection::PrepareStatement(const QString& sql) {
  const jobject statement =
      keep(jdbc::PrepareStatement(connection_, sql, kJdbcTypeScrollInsensitive, kJdbcConcurReadOnly));
  return std::make_unique<TJDBCPreparedStatement>(statement, sql);
}

std::unique_ptr<TJDBCPreparedStatement> TJDBCConnection::PrepareForwardStatement(const QString& sql) {
  const jobject statement = keep(jdbc::PrepareStatement(connection_, sql, kJdbcTypeForwardOnly, kJdbcConcurReadOnly));
  return std::make_unique<TJDBCPreparedStatement>(statement, sql);
}

jobject TJDBCConnection::GetMetaData() {
  // The metadata is fetched once and kept until Disconnect.
  if (!metaData_) metaData_ = keep(jdbc::GetMetaData(connection_));
  return metaData_;
}

std::unique_ptr<TJDBCResultSet> TJDBCConnection::GetTables() {
  const QString catalog = jdbc::GetCatalog(connection_);
  return std::make_unique<TJDBCResultSet>(keep(
      jdbc::GetTables(GetMetaData(), catalog, QStringLiteral("PUBLIC"), QString(), {QStringLiteral("TABLE")})));
}

std::unique_ptr<TJDBCResultSet> TJDBCConnection::GetIndexInfo(const QString& table) {
  // An empty text is passed as QString(), so an empty catalog or table name is not passed on as
  // given.
  const auto orNull = [](const QString& text) { return text.isEmpty() ? QString() : text; };
  const QString catalog = jdbc::GetCatalog(connection_);
  return std::make_unique<TJDBCResultSet>(keep(jdbc::GetIndexInfo(GetMetaData(), orNull(catalog), QStringLiteral("PUBLIC"),
                                                                  orNull(table), /*unique=*/false,
                                                                  /*approximate=*/true)));
}

QString TJDBCConnection::GetProductVersion() { return jdbc::GetDatabaseProductVersion(GetMetaData()); }

// ---- TJDBCPreparedStatement ----------------------------------------------------------------------

TJDBCPreparedStatement::TJDBCPreparedStatement(jobject statement, const QString& sql)
    : statement_(statement), sqlText_(sql) {}

TJDBCPreparedStatement::~TJDBCPreparedStatement() { Close(); }

std::unique_ptr<TJDBCResultSet> TJDBCPreparedStatement::ExecuteQuery() {
  auto result = std::make_unique<TJDBCResultSet>(keep(jdbc::ExecuteQuery(statement_)));
  // Moving onto the first row here lets IsEof and the getters answer straight away.
  result->EnsureFetched();
  return result;
}

std::unique_ptr<TJDBCResultSet> TJDBCPreparedStatement::ExecuteLazyQuery(TJDBCConnection& connection) {
  // The engine decides lazy or not when the query runs; the result stays lazy afterwards, while
  // every other query of the session builds its result as before.
  connection.ExecuteSQL(QStringLiteral("SET LAZY_QUERY_EXECUTION TRUE"));
  jobject result = nullptr;
  try {
    result = keep(jdbc::ExecuteQuery(statement_));
  } catch (...) {
    connection.ExecuteSQL(QStringLiteral("SET LAZY_QUERY_EXECUTION FALSE"));
    throw;
  }
  // The result is wrapped before lazy mode is switched off, so if that SQL throws, the wrapper's
  // destructor still closes the result.
  auto owned = std::make_unique<TJDBCResultSet>(result);
  connection.ExecuteSQL(QStringLiteral("SET LAZY_QUERY_EXECUTION FALSE"));
  owned->EnsureFetched();
  return owned;
}

int TJDBCPreparedStatement::ExecuteUpdate() { return jdbc::ExecuteUpdate(statement_); }

// Indexes here are zero-based; JDBC parameters start at 1.
void TJDBCPreparedStatement::SetString(int index, const QString& text) { jdbc::SetString(statement_, index + 1, text); }

void TJDBCPreparedStatement::SetInt(int index, int value) { jdbc::SetInt(statement_, index + 1, value); }

void TJDBCPreparedStatement::SetBlob(int index, TStream& stream) {
  JNIEnv* env = GetJavaEnv();
  const jbyteArray bytes = StreamToJByteArray(env, stream);
  try {
    jdbc::SetBytes(statement_, index + 1, bytes);
  } catch (...) {
    env->DeleteLocalRef(bytes);
    throw;
  }
  // The local byte array is deleted on both paths, because this runs outside any Java frame that
  // would free it.
  env->DeleteLocalRef(bytes);
}

void TJDBCPreparedStatement::Close() { closeQuietly(statement_, jdbc::ClosePreparedStatement); }

// ---- TJDBCResultSet ------------------------------------------------------------------------------

TJDBCResultSet::TJDBCResultSet(jobject resultSet) : resultSet_(resultSet) {}

TJDBCResultSet::~TJDBCResultSet() {
  // Close does not drop metaData_, so the destructor releases it first.
  release(metaData_);
  Close();
}

// This only records the wish; blocks begin later, in EnsureBlock.
void TJDBCResultSet::UseRowBlocks() { blocksWanted_ = resultSet_ != nullptr && RowBlocksAvailable(); }

void TJDBCResultSet::EnsureBlock() {
  EnsureFetched();
  // A result read no further than its first row (a look-up by key) is cheaper value by value:
  // the blocks begin with its second row.
  if (!blocksWanted_ || blockActive_ || eof_ || rowsMoved_ < 2) return;
  if (blockKinds_.empty()) {
    const jobject metaData = MetaData();
    const int count = jdbc::GetColumnCount(metaData);
    for (int i = 1; i <= count; ++i) {
      const int type = jdbc::GetColumnType(metaData, i);
      // BLOB columns come as bytes only when blobsInBlocks_ is set; otherwise they are skipped and
      // read on demand.
      blockKinds_.push_back(blobsInBlocks_ && type == kJdbcBlob ? jint(rbBytes) : BlockKind(type));
      columnNames_ << jdbc::GetColumnName(metaData, i);
    }
  }
  if (!blocks_) blocks_ = std::make_unique<TRowBlockReader>();
  blockMaxRows_ = kFirstBlockRows;
  blocks_->Fetch(resultSet_, blockKinds_, blockMaxRows_);
  blockRow_ = 0;
  blockActive_ = true;
  // The next block, four times larger, is requested while this one is being read.
  ReadNextBlockAhead();
}

void TJDBCResultSet::ReadNextBlockAhead() {
  // After the last block nothing is read ahead.
  if (!blocks_->End()) blocks_->ReadAhead(resultSet_, blockKinds_, std::min(blockMaxRows_ * 4, kLargestBlockRows));
}

void TJDBCResultSet::PositionOnBlockRow() {
  // The block read ahead would start where the result stood; Next reads it anew from there.
  blocks_->CancelReadAhead();
  jdbc::Absolute(resultSet_, blocks_->FirstRow() + blockRow_);
  cursorMoved_ = true;
}

int TJDBCResultSet::ColumnOf(const QString& name) {
  for (int i = 0; i < columnNames_.size(); ++i)
    if (QString::compare(columnNames_.at(i), name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TJDBCResultSet::EnsureFetched() {
  if (fetched_) return;
  Next();
  fetched_ = true;
}

bool TJDBCResultSet::Next() {
  if (blockActive_) {
    if (eof_) return false;
    // Rows within the block are served without any JNI call.
    if (++blockRow_ < blocks_->Rows()) return true;
    if (blocks_->End()) {
      eof_ = true;
      return false;
    }
    // The next block starts at the row after this one, where the block left the result unless
    // a read moved it.
    if (cursorMoved_ && !jdbc::Absolute(resultSet_, blocks_->FirstRow() + blocks_->Rows())) {
      eof_ = true;
      return false;
    }
    cursorMoved_ = false;
    blockMaxRows_ = std::min(blockMaxRows_ * 4, kLargestBlockRows);
    blocks_->Fetch(resultSet_, blockKinds_, blockMaxRows_);
    blockRow_ = 0;
    ReadNextBlockAhead();
    return true;
  }
  // Without blocks each row costs one JNI call, and rowsMoved_ counts toward starting blocks.
  const bool moved = jdbc::Next(resultSet_);
  eof_ = !moved;
  ++rowsMoved_;
  return moved;
}

bool TJDBCResultSet::IsEof() {
  EnsureFetched();
  return eof_;
}

QString TJDBCResultSet::GetString(int index) {
  EnsureBlock();
  if (InBlock() && index >= 0 && index < int(blockKinds_.size())) {
    if (blocks_->Tag(blockRow_, index) != rbSkipped) return blocks_->Text(blockRow_, index);
    // A skipped column, such as a BLOB, is read from the Java cursor once it is back on this block
    // row.
    PositionOnBlockRow();
  }
  return resultSet_ ? jdbc::GetString(resultSet_, index + 1) : QString();
}

// A false return means no block value is available, and the caller must read through the getters.
bool TJDBCResultSet::BlockValue(int index, TRowBlockTag& tag, const char*& data, qint32& count) {
  EnsureBlock();
  if (!InBlock() || index < 0 || index >= int(blockKinds_.size())) return false;
  tag = blocks_->Raw(blockRow_, index, data, count);
  return true;
}

QString TJDBCResultSet::GetStringByName(const QString& name) {
  EnsureBlock();
  if (InBlock()) {
    const int index = ColumnOf(name);
    // A name not found in the block columns (ColumnOf returns -1) also falls back to the cursor.
    if (index >= 0 && blocks_->Tag(blockRow_, index) != rbSkipped) return blocks_->Text(blockRow_, index);
    PositionOnBlockRow();
  }
  return resultSet_ ? jdbc::GetString(resultSet_, name) : QString();
}

int TJDBCResultSet::GetInt(int index) {
  EnsureBlock();
  if (InBlock() && index >= 0 && index < int(blockKinds_.size())) {
    if (blocks_->Tag(blockRow_, index) != rbSkipped) return blocks_->Int(blockRow_, index);
    PositionOnBlockRow();
  }
  return resultSet_ ? jdbc::GetInt(resultSet_, index + 1) : 0;
}

void TJDBCResultSet::ReadBlob(const QString& name, TStream& stream) {
  EnsureFetched();
  if (!resultSet_) return;
  // Fetching blocks leaves the Java cursor past the current row, so it is moved back before
  // reading the bytes.
  if (InBlock()) PositionOnBlockRow();
  JNIEnv* env = GetJavaEnv();
  const jbyteArray bytes = jdbc::GetBytes(resultSet_, name);
  // A null column leaves the stream untouched.
  if (!bytes) return;
  try {
    JByteArrayToStream(env, bytes, stream);
  } catch (...) {
    env->DeleteLocalRef(bytes);
    throw;
  }
  env->DeleteLocalRef(bytes);
}

jobject TJDBCResultSet::MetaData() {
  if (!metaData_ && resultSet_) metaData_ = keep(jdbc::GetResultSetMetaData(resultSet_));
  return metaData_;
}

int TJDBCResultSet::GetFieldCount() {
  EnsureFetched();
  const jobject metaData = MetaData();
  return metaData ? jdbc::GetColumnCount(metaData) : 0;
}

QString TJDBCResultSet::GetFieldName(int index) {
  EnsureFetched();
  const jobject metaData = MetaData();
  return metaData ? jdbc::GetColumnName(metaData, index + 1) : QString();
}

int TJDBCResultSet::GetColumnDisplaySize(int index) {
  // Unlike GetFieldCount, this never loads the metadata; it returns 0 until another call has
  // loaded it.
  return metaData_ ? jdbc::GetColumnDisplaySize(metaData_, index + 1) : 0;
}

const QStringList& TJDBCResultSet::GetFieldNames() {
  if (!fieldNamesBuilt_) {
    const int count = GetFieldCount();
    // Each name is made unique against the names before it in column order, so a repeated column
    // name gets a "_N" suffix.
    for (int i = 0; i < count; ++i) fieldNames_ << MakeUniqueName(fieldNames_, GetFieldName(i));
    fieldNamesBuilt_ = true;
  }
  return fieldNames_;
}

TFieldType TJDBCResultSet::GetFieldType(int index) {
  if (fieldTypes_.empty()) {
    const int count = GetFieldCount();
    const jobject metaData = MetaData();
    for (int i = 0; i < count; ++i) fieldTypes_.push_back(JdbcTypeToFieldType(jdbc::GetColumnType(metaData, i + 1)));
  }
  // An index outside the columns gives ftUnknown.
  return index >= 0 && size_t(index) < fieldTypes_.size() ? fieldTypes_[size_t(index)] : ftUnknown;
}

bool TJDBCResultSet::HasField(const QString& name) {
  const int count = GetFieldCount();
  // The match is case-sensitive and uses the raw column names, not the unique names from
  // GetFieldNames.
  for (int i = 0; i < count; ++i)
    if (GetFieldName(i) == name) return true;
  return false;
}

int TJDBCResultSet::GetRecordCount() {
  if (recordCountCache_ == -1 && resultSet_) {
    // A row number of 0 means the cursor stands before the first row; the code after Last restores
    // that position or the current row.
    const int current = jdbc::GetRow(resultSet_);
    jdbc::Last(resultSet_);
    const int count = jdbc::GetRow(resultSet_);
    if (current != 0)
      jdbc::Absolute(resultSet_, current);
    else
      jdbc::BeforeFirst(resultSet_);
    // A count of -1 is stored as 0; -1 in the cache marks a count not yet taken.
    recordCountCache_ = count == -1 ? 0 : count;
  }
  return qMax(recordCountCache_, 0);
}

void TJDBCResultSet::Close() {
  // The block state and the cached names and types are cleared before the Java result set is
  // closed.
  blocks_.reset();
  blockActive_ = false;
  fieldNames_.clear();
  fieldNamesBuilt_ = false;
  fieldTypes_.clear();
  closeQuietly(resultSet_, jdbc::CloseResultSet);
}
