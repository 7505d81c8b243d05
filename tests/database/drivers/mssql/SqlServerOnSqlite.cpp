/*
 * Runs the SQL Server driver's statements on an in-memory SQLite database, behind the ADO
 * connection and command interfaces. Each connection from Factory, and each command it creates,
 * shares one TSqlServerOnSqlite, so all of them see the same database and the same transaction.
 * Run records each text in Statements and answers server queries and system procedures itself. It
 * rewrites the rest into SQLite's dialect and hands it to runTranslated, which prepares and steps
 * each statement of the batch and copies the rows into a client recordset. Failures from SQLite
 * become AdoError with SQLite's message and extended code.
 */
#include "tests/database/drivers/mssql/SqlServerOnSqlite.h"

#include <sqlite3.h>

#include <QRegularExpression>

namespace testsupport {
namespace {

// Takes the message and extended code of the most recent failing SQLite call on db.
[[noreturn]] void raise(sqlite3* db) {
  throw AdoError(QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db), QStringLiteral("42000"));
}

// The ADO type and size of a column from the type it was declared with.
TAdoField describe(const char* name, const char* declared) {
  TAdoField field;
  field.Name = QString::fromUtf8(name);
  // A null declared type (an expression) becomes "" and falls to the last branch; comparison is on
  // the lower-cased type.
  const QString type = QString::fromUtf8(declared != nullptr ? declared : "").toLower();
  static const QRegularExpression sized(QStringLiteral("^n?varchar\\((\\d+)\\)"));
  const QRegularExpressionMatch match = sized.match(type);
  // The sized pattern is tried first because "nvarchar(40)" also starts with "nvarchar": it gives
  // adVarWChar with DefinedSize 40, while a bare "nvarchar", which is left after Run drops
  // "(max)", gives adLongVarWChar.
  if (match.hasMatch()) {
    field.Type = type.startsWith(u'n') ? adVarWChar : adVarChar;
    field.DefinedSize = match.captured(1).toLongLong();
  } else if (type.startsWith(QStringLiteral("nvarchar")) || type.startsWith(QStringLiteral("ntext"))) {
    field.Type = adLongVarWChar;
  } else if (type.startsWith(QStringLiteral("text")) || type.startsWith(QStringLiteral("varchar"))) {
    field.Type = adLongVarChar;
  } else if (type.startsWith(QStringLiteral("image")) || type.startsWith(QStringLiteral("varbinary"))) {
    field.Type = adLongVarBinary;
  } else if (type.startsWith(QStringLiteral("int"))) {
    field.Type = adInteger;
  } else {
    field.Type = adVarWChar;  // an expression: its values say what they are
  }
  return field;
}

// Holds a command's text and parameters and runs them only on Execute; the timeout and prepared
// flag are kept only so their getters return what was set.
class SqliteCommand final : public IAdoCommand {
 public:
  explicit SqliteCommand(std::shared_ptr<TSqlServerOnSqlite> server) : server_(std::move(server)) {}
  void SetCommandText(const QString& sql) override { text_ = sql; }
  QString CommandText() const override { return text_; }
  void SetCommandTimeout(int seconds) override { timeout_ = seconds; }
  int CommandTimeout() const override { return timeout_; }
  void SetPrepared(bool prepared) override { prepared_ = prepared; }
  bool Prepared() const override { return prepared_; }
  void AppendParameter(const TAdoParameter& parameter) override { parameters_ << parameter; }
  int ParameterCount() const override { return int(parameters_.size()); }
  const TAdoParameter& Parameter(int index) const override { return parameters_.at(index); }
  // Linear search by exact name; among duplicate names the first wins, and -1 means none.
  int ParameterIndex(const QString& name) const override {
    for (int i = 0; i < parameters_.size(); ++i)
      if (parameters_.at(i).Name == name) return i;
    return -1;
  }
  void SetParameterValue(int index, const TAdoValue& value) override { parameters_[index].Value = value; }
  // The statement always runs; with adExecuteNoRecords its rows are dropped and null is returned.
  std::unique_ptr<IAdoRecordset> Execute(int options) override {
    std::unique_ptr<IAdoRecordset> rows = server_->Run(text_, parameters_);
    return options == adExecuteNoRecords ? nullptr : std::move(rows);
  }

 private:
  std::shared_ptr<TSqlServerOnSqlite> server_;
  QString text_;
  int timeout_ = 0;
  bool prepared_ = false;
  QList<TAdoParameter> parameters_;
};

// Every connection from one Factory works on the same SQLite database, so their transactions are
// not kept apart.
class SqliteConnection final : public TAdoConnectionSettings {
 public:
  explicit SqliteConnection(std::shared_ptr<TSqlServerOnSqlite> server) : server_(std::move(server)) {}
  int State() const override { return open_ ? adStateOpen : adStateClosed; }
  QString Version() const override { return QStringLiteral("SQLite ") + QString::fromUtf8(sqlite3_libversion()); }
  // A later Open with an empty string reuses the string kept from an earlier call. The string must
  // contain "Server=" or Open throws and the connection stays closed.
  void Open(const QString& connectionString, const QString&, const QString&, int) override {
    if (!connectionString.isEmpty()) connectionString_ = connectionString;
    if (!connectionString_.contains(QStringLiteral("Server="))) throw AdoError(QStringLiteral("no server named"), 17);
    open_ = true;
  }
  void Close() override { open_ = false; }
  std::unique_ptr<IAdoRecordset> Execute(const QString& sql, int options) override {
    std::unique_ptr<IAdoRecordset> rows = server_->Run(sql, {});
    return options == adExecuteNoRecords ? nullptr : std::move(rows);
  }
  // Each call sends BEGIN to the shared database and returns the count of open calls, starting at
  // 1; commit and rollback lower it again.
  int BeginTrans() override {
    server_->Begin();
    return ++level_;
  }
  void CommitTrans() override {
    server_->Commit();
    --level_;
  }
  void RollbackTrans() override {
    server_->Rollback();
    --level_;
  }
  std::unique_ptr<IAdoCommand> CreateCommand() override { return std::make_unique<SqliteCommand>(server_); }

 private:
  std::shared_ptr<TSqlServerOnSqlite> server_;
  bool open_ = false;
  int level_ = 0;
};

// Returns the text between the first two quote characters, e.g. "sp_helpindex \"T\"" with '"'
// gives T; fewer than two quotes give an empty string.
QString firstQuoted(const QString& sql, QChar quote) {
  const qsizetype open = sql.indexOf(quote);
  const qsizetype close = sql.indexOf(quote, open + 1);
  return open < 0 || close < 0 ? QString() : sql.mid(open + 1, close - open - 1);
}

}  // namespace

// ":memory:" gives a private database that lives as long as this object; the destructor closes it.
TSqlServerOnSqlite::TSqlServerOnSqlite() {
  if (sqlite3_open(":memory:", &db_) != SQLITE_OK) raise(db_);
  // SQL Server's default collations compare like patterns with regard to case, as the tables of
  // a catalogue must.
  sqlite3_exec(db_, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
}

TSqlServerOnSqlite::~TSqlServerOnSqlite() { sqlite3_close(db_); }

// shared_from_this needs this object to be owned by a shared_ptr already. Each connection keeps
// that pointer, so the database outlives the connections made from it.
TAdoConnectionFactory TSqlServerOnSqlite::Factory() {
  return [self = shared_from_this()]() -> std::unique_ptr<IAdoConnection> { return std::make_unique<SqliteConnection>(self); };
}

// Transaction control goes straight to runTranslated, skipping the recording and rewriting that
// Run does.
void TSqlServerOnSqlite::Begin() { runTranslated(QStringLiteral("BEGIN"), {}); }
void TSqlServerOnSqlite::Commit() { runTranslated(QStringLiteral("COMMIT"), {}); }
void TSqlServerOnSqlite::Rollback() { runTranslated(QStringLiteral("ROLLBACK"), {}); }

// Every text is recorded before it is answered, so Statements also holds texts that later fail.
// The checks run in order: server queries, ignored settings, sp_helpindex, sp_rename, column
// collations, and only then the rewrite for SQLite.
std::unique_ptr<IAdoRecordset> TSqlServerOnSqlite::Run(const QString& sql, const QList<TAdoParameter>& parameters) {
  Statements << sql;
  if (std::unique_ptr<IAdoRecordset> answer = answerServerQuery(sql)) return answer;
  if (sql.startsWith(QStringLiteral("SET TRANSACTION"), Qt::CaseInsensitive) ||
      sql.startsWith(QStringLiteral("ALTER DATABASE"), Qt::CaseInsensitive))
    return nullptr;
  if (sql.startsWith(QStringLiteral("sp_helpindex "))) return helpIndex(firstQuoted(sql, u'"'));
  if (sql.startsWith(QStringLiteral("sp_rename "))) {
    // E.g. "sp_rename 'dbo.A', 'B'" becomes ALTER TABLE "A" RENAME TO "B"; any other argument form
    // throws.
    static const QRegularExpression names(QStringLiteral("^sp_rename '(?:dbo\\.)?([^']+)', '([^']+)'$"));
    const QRegularExpressionMatch match = names.match(sql);
    if (!match.hasMatch()) throw AdoError(QStringLiteral("sp_rename: unexpected arguments"), 15248);
    return runTranslated(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(match.captured(1), match.captured(2)), {});
  }
  // Answered from the table's CREATE text, with the table name taken from the first single-quoted
  // string.
  if (sql.contains(QStringLiteral("INFORMATION_SCHEMA.COLUMNS"))) return caseInsensitiveColumns(firstQuoted(sql, u'\''));

  QString text = sql;
  static const QRegularExpression schema(QStringLiteral("\\bdbo\\."));
  text.replace(schema, QString());
  text.replace(QStringLiteral("COLLATE latin1_general_ci_ai"), QStringLiteral("COLLATE NOCASE"), Qt::CaseInsensitive);
  // Dropping "(max)" turns "nvarchar(max)" into "nvarchar", which describe maps to adLongVarWChar.
  text.replace(QStringLiteral("(max)"), QString());
  // SQL Server names an index within its table, SQLite within the database: the stand-in keeps
  // each as "<table>__<name>" and sp_helpindex shows the name again.
  static const QRegularExpression index(QStringLiteral("^(create (?:unique )?index )(\\w+)( on )(\\w+)"),
                                        QRegularExpression::CaseInsensitiveOption);
  // E.g. "create unique index ix on T (a)" becomes "create unique index T__ix on T (a)", so two
  // tables may each have an index named "ix".
  text.replace(index, QStringLiteral("\\1\\4__\\2\\3\\4"));
  static const QRegularExpression top(QStringLiteral("\\btop\\s+(\\d+)\\s+"), QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch limit = top.match(text);
  // E.g. "select top 5 a from T" becomes "select a from T limit 5"; the limit is always appended
  // at the very end of the text.
  if (limit.hasMatch()) {
    text.replace(top, QString());
    text += QStringLiteral(" limit ") + limit.captured(1);
  }
  // SQL Server's "[%]", "[_]" and "[[]" in a like pattern become SQLite's escapes.
  QList<TAdoParameter> bound = parameters;
  QString written;
  int position = 0;
  static const QRegularExpression likeBefore(QStringLiteral("like\\s*$"), QRegularExpression::CaseInsensitiveOption);
  // position counts every "?", so it stays the index of the matching parameter. A non-null
  // parameter whose "?" directly follows "like" is rewritten, and the ESCAPE clause is written
  // right after that "?".
  for (const QChar c : text) {
    if (c != u'?') {
      written += c;
      continue;
    }
    written += c;
    if (written.chopped(1).contains(likeBefore) && position < bound.size() && !bound[position].Value.isNull()) {
      QString pattern = bound[position].Value.toString();
      // Backslashes are doubled before "\%" and "\_" are inserted, so a backslash already in the
      // value stays literal under ESCAPE '\'. E.g. "a[%]b" becomes "a\%b". "[[]" becomes a plain
      // "[" because SQLite's like gives brackets no meaning.
      pattern.replace(u'\\', QStringLiteral("\\\\"));
      pattern.replace(QStringLiteral("[[]"), QStringLiteral("["));
      pattern.replace(QStringLiteral("[%]"), QStringLiteral("\\%"));
      pattern.replace(QStringLiteral("[_]"), QStringLiteral("\\_"));
      bound[position].Value = pattern;
      written += QStringLiteral(" ESCAPE '\\'");
    }
    ++position;
  }
  return runTranslated(written, bound);
}

std::unique_ptr<IAdoRecordset> TSqlServerOnSqlite::answerServerQuery(const QString& sql) {
  // Builds a one-row, one-column recordset; a qint64 value is typed adInteger and anything else
  // adVarWChar.
  const auto one = [](const char* name, TAdoValue value) -> std::unique_ptr<IAdoRecordset> {
    TAdoField field;
    field.Name = QString::fromUtf8(name);
    field.Type = value.typeId() == QMetaType::LongLong ? adInteger : adVarWChar;
    return std::make_unique<TAdoClientRecordset>(std::vector<TAdoField>{field}, std::vector<std::vector<TAdoValue>>{{value}});
  };
  if (sql.contains(QStringLiteral("SERVERPROPERTY('productversion')"))) return one("", ProductVersion);
  if (sql.contains(QStringLiteral("sys.sysprocesses"))) return one("", qint64(1));
  if (sql.contains(QStringLiteral("HAS_PERMS_BY_NAME"))) return one("", qint64(1));
  // Returns one row for the database named by the first single-quoted string, with both snapshot
  // flags set and a case-sensitive collation.
  if (sql.contains(QStringLiteral("FROM sys.databases"))) {
    std::vector<TAdoField> fields;
    for (const char* name : {"name", "snapshot_isolation_state", "is_read_committed_snapshot_on", "collation_name"}) {
      TAdoField field;
      field.Name = QString::fromUtf8(name);
      fields.push_back(field);
    }
    return std::make_unique<TAdoClientRecordset>(
        fields, std::vector<std::vector<TAdoValue>>{{firstQuoted(sql, u'\''), qint64(1), qint64(1),
                                                      QStringLiteral("Latin1_General_CS_AS")}});
  }
  return nullptr;
}

// Lists a table's indexes as rows of name, kind and comma-joined key columns.
std::unique_ptr<IAdoRecordset> TSqlServerOnSqlite::helpIndex(const QString& table) {
  std::vector<TAdoField> fields(3);
  fields[0].Name = QStringLiteral("index_name");
  fields[1].Name = QStringLiteral("index_description");
  fields[2].Name = QStringLiteral("index_keys");
  std::vector<std::vector<TAdoValue>> rows;
  sqlite3_stmt* list = nullptr;
  const QByteArray listSql = "PRAGMA index_list(\"" + table.toUtf8() + "\")";
  if (sqlite3_prepare_v2(db_, listSql.constData(), -1, &list, nullptr) != SQLITE_OK) raise(db_);
  QStringList names;
  QStringList uniques;
  // Column 1 of index_list is the index name and column 2 its unique flag; a non-unique index is
  // shown as "nonclustered".
  while (sqlite3_step(list) == SQLITE_ROW) {
    names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 1)));
    uniques << (sqlite3_column_int(list, 2) != 0 ? QStringLiteral("unique") : QStringLiteral("nonclustered"));
  }
  sqlite3_finalize(list);
  if (names.isEmpty()) throw AdoError(QStringLiteral("The object '%1' does not have any indexes, or you do not have permissions.").arg(table), 15472);
  for (int i = 0; i < names.size(); ++i) {
    sqlite3_stmt* info = nullptr;
    const QByteArray infoSql = "PRAGMA index_info(\"" + names.at(i).toUtf8() + "\")";
    if (sqlite3_prepare_v2(db_, infoSql.constData(), -1, &info, nullptr) != SQLITE_OK) raise(db_);
    QStringList columns;
    while (sqlite3_step(info) == SQLITE_ROW) columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 2)));
    sqlite3_finalize(info);
    // Strips the "<table>__" prefix that Run added, e.g. "T__ix" shows as "ix"; names without "__"
    // are shown as they are.
    const qsizetype scoped = names.at(i).lastIndexOf(QStringLiteral("__"));
    rows.push_back({scoped < 0 ? names.at(i) : names.at(i).mid(scoped + 2), uniques.at(i), columns.join(QStringLiteral(", "))});
  }
  return std::make_unique<TAdoClientRecordset>(fields, rows);
}

std::unique_ptr<IAdoRecordset> TSqlServerOnSqlite::caseInsensitiveColumns(const QString& table) {
  std::vector<TAdoField> fields(1);
  fields[0].Name = QStringLiteral("COLUMN_NAME");
  std::vector<std::vector<TAdoValue>> rows;
  sqlite3_stmt* info = nullptr;
  const QByteArray sql = "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?";
  if (sqlite3_prepare_v2(db_, sql.constData(), -1, &info, nullptr) != SQLITE_OK) raise(db_);
  const QByteArray name = table.toUtf8();
  sqlite3_bind_text(info, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
  QString created;
  if (sqlite3_step(info) == SQLITE_ROW) created = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
  sqlite3_finalize(info);
  // A column counts when its definition, after "(" or "," and up to the next comma, holds COLLATE
  // NOCASE. E.g. "CREATE TABLE T (a text, b text COLLATE NOCASE)" gives one row, "b". A missing
  // table leaves created empty and gives no rows.
  static const QRegularExpression column(QStringLiteral("[(,]\\s*(\\w+) [^,]*COLLATE NOCASE"), QRegularExpression::CaseInsensitiveOption);
  for (auto it = column.globalMatch(created); it.hasNext();) rows.push_back({it.next().captured(1)});
  return std::make_unique<TAdoClientRecordset>(fields, rows);
}

// Runs a batch one statement at a time, moving next to each tail. parameter is not reset per
// statement, so the "?" of a second statement take the parameters after those of the first. Only
// the first statement with columns gives the result; later ones still run and their rows are
// dropped.
std::unique_ptr<IAdoRecordset> TSqlServerOnSqlite::runTranslated(const QString& sql, const QList<TAdoParameter>& parameters) {
  const QByteArray text = sql.toUtf8();
  const char* next = text.constData();
  int parameter = 0;
  std::unique_ptr<IAdoRecordset> result;
  while (next != nullptr && *next != '\0') {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, next, -1, &statement, &tail) != SQLITE_OK) raise(db_);
    next = tail;
    if (statement == nullptr) continue;  // only blanks were left
    const int count = sqlite3_bind_parameter_count(statement);
    for (int i = 1; i <= count; ++i, ++parameter) {
      // Too few parameters throw after the statement is finalized; extra parameters stay unbound
      // without error.
      if (parameter >= parameters.size()) {
        sqlite3_finalize(statement);
        throw AdoError(QStringLiteral("a parameter is missing"), 8178);
      }
      const TAdoValue& value = parameters.at(parameter).Value;
      if (value.isNull()) {
        sqlite3_bind_null(statement, i);
      } else if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(statement, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
      } else if (parameters.at(parameter).Type == adInteger) {
        sqlite3_bind_int64(statement, i, value.toLongLong());
      } else {
        const QByteArray utf8 = value.toString().toUtf8();
        sqlite3_bind_text(statement, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
      }
    }
    const int columns = sqlite3_column_count(statement);
    std::vector<TAdoField> fields;
    // Field types come from the declared column types, while each value takes its own storage
    // class. So an expression column typed adVarWChar may still hold qint64 values.
    for (int i = 0; i < columns; ++i) fields.push_back(describe(sqlite3_column_name(statement, i), sqlite3_column_decltype(statement, i)));
    std::vector<std::vector<TAdoValue>> rows;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      std::vector<TAdoValue> row;
      for (int i = 0; i < columns; ++i) {
        switch (sqlite3_column_type(statement, i)) {
          case SQLITE_NULL:
            row.emplace_back();
            break;
          case SQLITE_INTEGER:
            row.emplace_back(qint64(sqlite3_column_int64(statement, i)));
            break;
          case SQLITE_FLOAT:
            row.emplace_back(sqlite3_column_double(statement, i));
            break;
          case SQLITE_BLOB:
            row.emplace_back(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, i)), sqlite3_column_bytes(statement, i)));
            break;
          default:
            row.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)),
                                               sqlite3_column_bytes(statement, i)));
        }
      }
      rows.push_back(std::move(row));
    }
    // Any step result other than done is a failure; the statement is finalized before throwing so
    // it is not left open.
    if (step != SQLITE_DONE) {
      sqlite3_finalize(statement);
      raise(db_);
    }
    sqlite3_finalize(statement);
    // Statements without columns, such as INSERT, leave result null.
    if (columns > 0 && result == nullptr) result = std::make_unique<TAdoClientRecordset>(fields, rows);
  }
  return result;
}

}  // namespace testsupport
