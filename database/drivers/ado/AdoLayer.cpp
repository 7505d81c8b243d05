// The parts of the ADO-like layer that every implementation shares: its error, the client-side
// record set, and the scripted fake server.

#include "database/drivers/ado/OrlDbsDataADO.h"

// Lists the eight signed and unsigned integer types of every width; the ODBC layer reads columns
// of these types as 64-bit integers and binds parameters of these types the same way, so a type
// left out here would travel as text.
bool IsAdoIntegerType(int adoType) {
  switch (adoType) {
    case adSmallInt:
    case adInteger:
    case adTinyInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adBigInt:
    case adUnsignedBigInt: return true;
    default: return false;
  }
}

// Only these three types go as raw bytes in the ODBC layer's fetch and bind; every other
// non-integer type is handled as UTF-16 text.
bool IsAdoBinaryType(int adoType) { return adoType == adBinary || adoType == adVarBinary || adoType == adLongVarBinary; }

// The UTF-8 copy of the message is built once, here, and kept as a member, so the bytes live as
// long as the error object.
AdoError::AdoError(QString message, qint64 nativeError, QString sqlState)
    : message_(std::move(message)), nativeError_(nativeError), sqlState_(std::move(sqlState)),
      what_(message_.toUtf8()) {}

TAdoClientRecordset::TAdoClientRecordset(std::vector<TAdoField> fields, std::vector<std::vector<TAdoValue>> rows)
    : fields_(std::move(fields)), rows_(std::move(rows)) {}

// The name match ignores case, and the first of two same-named columns wins; an unknown name gives
// -1 rather than throwing.
int TAdoClientRecordset::FieldIndex(const QString& name) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

// Eof is tested before the index, so reading an empty set, or reading after the last row, throws
// even for a valid column.
TAdoValue TAdoClientRecordset::Value(int index) const {
  if (Eof()) throw AdoError(QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
  if (index < 0 || size_t(index) >= fields_.size())
    throw AdoError(QStringLiteral("Item cannot be found in the collection (%1)").arg(index));
  return rows_[position_][size_t(index)];
}

// The position never passes the row count, so further calls at the end are harmless and Eof stays
// true.
void TAdoClientRecordset::MoveNext() {
  if (position_ < rows_.size()) ++position_;
}

// ---- The fake ------------------------------------------------------------------------------------

namespace {

class FakeCommand;

// Every connection made by one server's factory shares that server, so its logs, counters and
// scripted failures accumulate across connections.
class FakeConnection final : public TAdoConnectionSettings {
 public:
  explicit FakeConnection(std::shared_ptr<TAdoFakeServer> server) : server_(std::move(server)) {}

  int State() const override { return open_ ? adStateOpen : adStateClosed; }
  QString Version() const override { return server_->LayerVersion; }
  // An empty string reopens with the last one. The attempt is logged before the failures are
  // consulted, and each attempt consumes at most one scripted failure: with two queued, the first
  // two opens throw and the third succeeds.
  void Open(const QString& connectionString, const QString&, const QString&, int) override {
    if (!connectionString.isEmpty()) connectionString_ = connectionString;
    server_->OpenAttempts << connectionString_;
    if (!server_->OpenFailures.isEmpty()) throw AdoError(server_->OpenFailures.takeFirst(), 18456);
    open_ = true;
  }
  void Close() override { open_ = false; }
  std::unique_ptr<IAdoRecordset> Execute(const QString& sql, int options) override {
    requireOpen();
    TAdoFakeServer::Execution execution;
    execution.Sql = sql;
    execution.Options = options;
    return server_->Run(execution);
  }
  // Returns the new nesting depth. Commit and rollback below only log and decrement, stopping at
  // zero; unlike the ODBC connection, they never throw for a transaction that is not running.
  int BeginTrans() override {
    requireOpen();
    server_->TransactionLog << QStringLiteral("begin");
    return ++server_->TransactionLevel;
  }
  void CommitTrans() override {
    requireOpen();
    server_->TransactionLog << QStringLiteral("commit");
    if (server_->TransactionLevel > 0) --server_->TransactionLevel;
  }
  void RollbackTrans() override {
    requireOpen();
    server_->TransactionLog << QStringLiteral("rollback");
    if (server_->TransactionLevel > 0) --server_->TransactionLevel;
  }
  std::unique_ptr<IAdoCommand> CreateCommand() override;

  void requireOpen() const {
    if (!open_) throw AdoError(QStringLiteral("The connection is closed"));
  }
  TAdoFakeServer& server() { return *server_; }

 private:
  std::shared_ptr<TAdoFakeServer> server_;
  bool open_ = false;
};

// Holds a reference to its connection, so the command must not outlive the connection that created
// it.
class FakeCommand final : public IAdoCommand {
 public:
  explicit FakeCommand(FakeConnection& connection) : connection_(connection) {}
  void SetCommandText(const QString& sql) override { text_ = sql; }
  QString CommandText() const override { return text_; }
  void SetCommandTimeout(int seconds) override { timeout_ = seconds; }
  int CommandTimeout() const override { return timeout_; }
  void SetPrepared(bool prepared) override { prepared_ = prepared; }
  bool Prepared() const override { return prepared_; }
  void AppendParameter(const TAdoParameter& parameter) override { parameters_ << parameter; }
  int ParameterCount() const override { return int(parameters_.size()); }
  const TAdoParameter& Parameter(int index) const override { return parameters_.at(index); }
  int ParameterIndex(const QString& name) const override {
    for (int i = 0; i < parameters_.size(); ++i)
      if (parameters_.at(i).Name == name) return i;
    return -1;
  }
  void SetParameterValue(int index, const TAdoValue& value) override {
    if (index < 0 || index >= parameters_.size())
      throw AdoError(QStringLiteral("Parameter %1 does not exist").arg(index));
    parameters_[index].Value = value;
  }
  std::unique_ptr<IAdoRecordset> Execute(int options) override {
    connection_.requireOpen();
    TAdoFakeServer::Execution execution;
    execution.Sql = text_;
    execution.Parameters = parameters_;
    execution.Options = options;
    execution.Prepared = prepared_;
    // The post-increment makes NewCommand true only on the command's first execution; later runs
    // of the same command report false.
    execution.NewCommand = executions_++ == 0;
    // A server binds one value per marker: a count that differs is an error there too.
    const qsizetype markers = text_.count(u'?');
    // The check runs before Run, so an execution that fails here is not recorded in the server's
    // Executions.
    if (markers != parameters_.size())
      throw AdoError(QStringLiteral("%1 markers but %2 parameters").arg(markers).arg(parameters_.size()));
    return connection_.server().Run(execution);
  }

 private:
  FakeConnection& connection_;
  QString text_;
  int timeout_ = 0;
  bool prepared_ = false;
  int executions_ = 0;
  QList<TAdoParameter> parameters_;
};

std::unique_ptr<IAdoCommand> FakeConnection::CreateCommand() {
  ++server_->CommandsCreated;
  return std::make_unique<FakeCommand>(*this);
}

}  // namespace

// shared_from_this requires the server to be owned by a shared_ptr already. The returned factory
// keeps the server alive, and it reads Available on each call, so changing Available later affects
// the connections created afterwards.
TAdoConnectionFactory TAdoFakeServer::Factory() {
  std::shared_ptr<TAdoFakeServer> self = shared_from_this();
  return [self]() -> std::unique_ptr<IAdoConnection> {
    if (!self->Available) throw AdoError(QStringLiteral("Class not registered"));
    ++self->ConnectionsCreated;
    return std::make_unique<FakeConnection>(self);
  };
}

// Answers are kept in the order they are added; Run uses the first one whose fragment matches, so
// an earlier, broader fragment hides a later one.
void TAdoFakeServer::AnswerRows(const QString& sqlContains, std::vector<TAdoField> fields,
                                std::vector<std::vector<TAdoValue>> rows) {
  Answer answer;
  answer.SqlContains = sqlContains;
  answer.Fields = std::move(fields);
  answer.Rows = std::move(rows);
  Answers << answer;
}

void TAdoFakeServer::AnswerError(const QString& sqlContains, const QString& message, qint64 nativeError) {
  Answer answer;
  answer.SqlContains = sqlContains;
  answer.Error = message;
  answer.NativeError = nativeError;
  Answers << answer;
}

QList<TAdoFakeServer::Execution> TAdoFakeServer::ExecutionsOf(const QString& sqlContains) const {
  QList<Execution> found;
  for (const Execution& execution : Executions)
    if (execution.Sql.contains(sqlContains, Qt::CaseInsensitive)) found << execution;
  return found;
}

// Each execution is logged before the answers are searched, so even one that throws is recorded. A
// matching error answer throws whatever the options are, while adExecuteNoRecords returns null
// even when a row answer matches.
std::unique_ptr<IAdoRecordset> TAdoFakeServer::Run(const Execution& execution) {
  Executions << execution;
  for (const Answer& answer : std::as_const(Answers)) {
    if (!execution.Sql.contains(answer.SqlContains, Qt::CaseInsensitive)) continue;
    if (!answer.Error.isEmpty()) throw AdoError(answer.Error, answer.NativeError);
    if (execution.Options == adExecuteNoRecords) return nullptr;
    return std::make_unique<TAdoClientRecordset>(answer.Fields, answer.Rows);
  }
  if (execution.Options == adExecuteNoRecords) return nullptr;
  // An unscripted select answers no rows and no columns.
  return std::make_unique<TAdoClientRecordset>();
}
