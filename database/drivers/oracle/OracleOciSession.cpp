// The Oracle session over the client library (OCI): one environment in UTF-8 per session, a logon
// through the net service name, statements prepared with their named binds, rows fetched one at a
// time into buffers sized from the column descriptions, LOBs read whole through their locators.

#include "database/drivers/oracle/OracleOci.h"
#include "database/drivers/oracle/OrlDbsDataSQLOracleNative.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <functional>
#include <optional>

#include <vector>

namespace oci {
namespace {

// Buffers for a column fetched as text or raw bytes: room for the widest value the column holds
// in UTF-8, at least enough for a number or a date.
constexpr sb4 kMinimumBuffer = 128;
constexpr sb4 kLongBuffer = 65535;

// Decodes exactly `length` bytes as UTF-8, with no terminator needed. That matches the AL32UTF8
// character set the environment is created with.
QString clientText(const OraText* text, ub4 length) {
  return QString::fromUtf8(reinterpret_cast<const char*>(text), qsizetype(length));
}

// The returned pointer borrows the QByteArray's storage, so the array must outlive every client
// call that reads it.
const OraText* oraText(const QByteArray& bytes) { return reinterpret_cast<const OraText*>(bytes.constData()); }

// A bind variable occurs in the statement as ":name" not followed by a character of a name.
bool occursIn(const QString& sql, const QString& name) {
  // Matching ignores case. For example, the name "Param1" matches ":PARAM1 " but not ":Param10",
  // because the lookahead refuses a following name character such as '0'.
  const QRegularExpression use(QStringLiteral(":") + QRegularExpression::escape(name) + QStringLiteral("(?![A-Za-z0-9_$#])"),
                               QRegularExpression::CaseInsensitiveOption);
  return use.match(sql).hasMatch();
}

// The environment and error handle live from Logon until Logoff or destruction. `svc_` is non-null
// exactly while a logon holds, and `dirty_` records whether a statement may have left uncommitted
// changes.
class OciSession final : public IOracleSession {
 public:
  explicit OciSession(const Api& api) : api_(api) {}
  ~OciSession() override {
    // The logoff status is ignored here, because a destructor must not throw.
    if (svc_ != nullptr) api_.Logoff(svc_, err_);
    // The error handle is freed before the environment that owns it.
    freeEnvironment();
  }

  // Logging on again first ends the current logon, and each logon builds a fresh environment.
  void Logon(const QString& user, const QString& password, const QString& alias) override {
    if (svc_ != nullptr) Logoff();
    createEnvironment();
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    const QByteArray aliasBytes = alias.toUtf8();
    OCISvcCtx* svc = nullptr;
    const sword status = api_.Logon2(env_, err_, &svc, oraText(userBytes), ub4(userBytes.size()), oraText(passwordBytes),
                                     ub4(passwordBytes.size()), oraText(aliasBytes), ub4(aliasBytes.size()), OCI_DEFAULT);
    if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO) {
      // The error is read while `err_` still exists. Freeing the environment first would leave
      // `lastError` without a handle to ask.
      const OracleSessionError error = lastError(status);
      if (svc != nullptr) api_.Logoff(svc, err_);
      freeEnvironment();
      throw error;
    }
    // `svc_` is set only once logon has succeeded, so `Connected` never reports a half-made
    // session.
    svc_ = svc;
    dirty_ = false;
    OraText banner[1024] = {};
    // A failure here throws with `svc_` already set, leaving the session connected but without a
    // version text.
    check(api_.ServerVersion(svc_, err_, banner, ub4(sizeof banner), ub1(OCI_HTYPE_SVCCTX)));
    // The banner's first line names the release; later lines list the options.
    versionText_ = QString::fromUtf8(reinterpret_cast<const char*>(banner)).section(u'\n', 0, 0).trimmed();
  }

  // `svc_` is cleared before the client call. Even when logoff fails and throws, the session then
  // counts as disconnected and its environment is freed.
  void Logoff() override {
    if (svc_ == nullptr) return;
    OCISvcCtx* svc = svc_;
    svc_ = nullptr;
    dirty_ = false;
    const sword status = api_.Logoff(svc, err_);
    if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO) {
      const OracleSessionError error = lastError(status);
      freeEnvironment();
      throw error;
    }
    freeEnvironment();
  }

  bool Connected() const override { return svc_ != nullptr; }
  QString ServerVersionText() const override { return versionText_; }
  // Only the client library's own version is asked for, so this works without a logon. It yields
  // five numbers joined by dots.
  QString ClientVersion() const override {
    sword major = 0;
    sword minor = 0;
    sword update = 0;
    sword patch = 0;
    sword port = 0;
    api_.ClientVersion(&major, &minor, &update, &patch, &port);
    return QStringLiteral("%1.%2.%3.%4.%5").arg(major).arg(minor).arg(update).arg(patch).arg(port);
  }
  // This reflects only statements run through `Execute`. `Commit` and `Rollback` clear it.
  bool InTransaction() const override { return dirty_; }

  TOracleResult Execute(const QString& sql, const TOracleBinds& binds) override {
    requireLogon();
    const QByteArray text = sql.toUtf8();
    OCIStmt* raw = nullptr;
    // The statement text is prepared as UTF-8 with native syntax. The `unique_ptr` below releases
    // it on every exit path, including exceptions thrown by `check`.
    check(api_.StmtPrepare2(svc_, &raw, err_, oraText(text), ub4(text.size()), nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT));
    const std::unique_ptr<OCIStmt, std::function<void(OCIStmt*)>> stmt(
        raw, [this](OCIStmt* s) { api_.StmtRelease(s, err_, nullptr, 0, OCI_DEFAULT); });

    // The values stay where the client reads them until the statement has run.
    std::vector<QByteArray> values;
    // Both vectors are reserved for every bind, so `push_back` never reallocates. The data and
    // indicator pointers handed to `BindByName` therefore stay valid until the statement has run.
    std::vector<sb2> indicators;
    values.reserve(size_t(binds.size()));
    indicators.reserve(size_t(binds.size()));
    for (auto it = binds.cbegin(); it != binds.cend(); ++it) {
      // The driver may hand over more values than this statement names.
      if (!occursIn(sql, it.key())) continue;
      values.push_back(it.value());
      // A null QByteArray binds SQL NULL through indicator -1. An empty but non-null array binds
      // an empty value.
      indicators.push_back(it.value().isNull() ? sb2(-1) : sb2(0));
      const QByteArray placeholder = (QStringLiteral(":") + it.key()).toUtf8();
      // Names in the `binary` set go over as long raw bytes. Everything else goes over as
      // character data.
      const ub2 type = binds.binary.contains(it.key()) ? SQLT_LBI : SQLT_CHR;
      OCIBind* bind = nullptr;
      check(api_.BindByName(stmt.get(), &bind, err_, oraText(placeholder), sb4(placeholder.size()), values.back().data(),
                            sb4(values.back().size()), type, &indicators.back(), nullptr, nullptr, 0, nullptr,
                            OCI_DEFAULT));
    }

    ub2 statementType = 0;
    // The statement type, read after prepare, decides both the iteration count and whether rows
    // are fetched.
    check(api_.AttrGet(stmt.get(), OCI_HTYPE_STMT, &statementType, nullptr, OCI_ATTR_STMT_TYPE, err_));
    const bool select = statementType == OCI_STMT_SELECT;
    // Zero iterations for a query only executes it, leaving every row to `fetch`. Other statements
    // need exactly one iteration to run.
    check(api_.StmtExecute(svc_, stmt.get(), err_, select ? 0 : 1, 0, nullptr, nullptr, OCI_DEFAULT));
    if (!select) {
      // DDL commits what went before it.
      dirty_ = statementType != OCI_STMT_CREATE && statementType != OCI_STMT_DROP && statementType != OCI_STMT_ALTER;
      // Statements other than queries return an empty result with no columns and no rows.
      return {};
    }
    return fetch(stmt.get());
  }

  void Commit() override {
    requireLogon();
    check(api_.TransCommit(svc_, err_, OCI_DEFAULT));
    dirty_ = false;
  }

  void Rollback() override {
    requireLogon();
    check(api_.TransRollback(svc_, err_, OCI_DEFAULT));
    dirty_ = false;
  }

 private:
  // Per-column fetch state. LOB columns use `locator`; others use `buffer`, with `length` holding
  // the byte count of the current row. An `indicator` of -1 means NULL.
  struct Column {
    ub2 type = 0;
    bool lob = false;
    QByteArray buffer;
    OCILobLocator* locator = nullptr;
    sb2 indicator = 0;
    ub2 length = 0;
  };

  // Each column is described and defined once. Rows are then fetched one at a time, and every row
  // is copied into the result before the next fetch overwrites the buffers.
  TOracleResult fetch(OCIStmt* stmt) {
    TOracleResult result;
    ub4 count = 0;
    check(api_.AttrGet(stmt, OCI_HTYPE_STMT, &count, nullptr, OCI_ATTR_PARAM_COUNT, err_));
    std::vector<Column> columns(count);
    // Locators are freed on every exit, including an exception in the middle of describing or
    // fetching.
    const auto freeLocators = qScopeGuard([&] {
      for (Column& column : columns)
        if (column.locator != nullptr) api_.DescriptorFree(column.locator, OCI_DTYPE_LOB);
    });
    for (ub4 position = 1; position <= count; ++position) {
      Column& column = columns[position - 1];
      void* param = nullptr;
      check(api_.ParamGet(stmt, OCI_HTYPE_STMT, err_, &param, position));
      OraText* name = nullptr;
      ub4 nameLength = 0;
      ub2 size = 0;
      check(api_.AttrGet(param, OCI_DTYPE_PARAM, &name, &nameLength, OCI_ATTR_NAME, err_));
      check(api_.AttrGet(param, OCI_DTYPE_PARAM, &column.type, nullptr, OCI_ATTR_DATA_TYPE, err_));
      check(api_.AttrGet(param, OCI_DTYPE_PARAM, &size, nullptr, OCI_ATTR_DATA_SIZE, err_));
      // The parameter descriptor is freed once its name, type and size have been read. `name`
      // points into client memory and is decoded at once on the next line.
      api_.DescriptorFree(param, OCI_DTYPE_PARAM);
      result.columns << clientText(name, nameLength);
      // BLOB, RAW and LONG RAW columns count as binary for the caller. LONG RAW is fetched into a
      // buffer here, not through a locator.
      result.blobColumns.push_back(column.type == SQLT_BLOB || column.type == SQLT_BIN || column.type == SQLT_LBI);
      OCIDefine* define = nullptr;
      column.lob = column.type == SQLT_BLOB || column.type == SQLT_CLOB;
      if (column.lob) {
        check(api_.DescriptorAlloc(env_, reinterpret_cast<void**>(&column.locator), OCI_DTYPE_LOB, 0, nullptr));
        // LOB columns fetch only a locator per row; `readLob` pulls the content.
        check(api_.DefineByPos(stmt, &define, err_, position, &column.locator, sb4(sizeof(OCILobLocator*)), column.type,
                               &column.indicator, nullptr, nullptr, OCI_DEFAULT));
        continue;
      }
      const bool longColumn = column.type == SQLT_LNG || column.type == SQLT_LBI;
      // Four bytes per described unit, held between 128 and 65535. For example, a size of 30 gives
      // 128, a size of 100 gives 400, and 4000 gives 16000. LONG columns always take 65535.
      const sb4 bytes = longColumn ? kLongBuffer : std::min(kLongBuffer, std::max(kMinimumBuffer, sb4(size) * 4));
      column.buffer.resize(bytes);
      // Binary types come back raw; all other types are converted by the client to text.
      const ub2 as = (column.type == SQLT_BIN || column.type == SQLT_LBI) ? SQLT_BIN : SQLT_CHR;
      check(api_.DefineByPos(stmt, &define, err_, position, column.buffer.data(), bytes, as, &column.indicator,
                             &column.length, nullptr, OCI_DEFAULT));
    }
    for (;;) {
      const sword status = api_.StmtFetch2(stmt, err_, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
      // `OCI_NO_DATA` ends the loop. Any other non-success status throws through `check`.
      if (status == OCI_NO_DATA) break;
      check(status);
      std::vector<std::optional<QByteArray>> row;
      row.reserve(columns.size());
      for (Column& column : columns) {
        if (column.indicator == -1)
          row.emplace_back(std::nullopt);
        else if (column.lob)
          row.emplace_back(readLob(column));
        else
          row.emplace_back(QByteArray(column.buffer.constData(), column.length));
      }
      // A row holds one entry per column: `nullopt` for NULL, otherwise the bytes.
      result.rows.push_back(std::move(row));
    }
    return result;
  }

  QByteArray readLob(const Column& column) {
    oraub8 length = 0;
    check(api_.LobGetLength2(svc_, err_, column.locator, &length));
    // An empty LOB yields a non-null empty array, so callers can tell it from NULL.
    if (length == 0) return QByteArray("");
    const bool characters = column.type == SQLT_CLOB;
    // A CLOB counts characters; in UTF-8 one takes at most four bytes.
    QByteArray content(qsizetype(characters ? length * 4 : length), Qt::Uninitialized);
    // BLOBs are read by byte count and CLOBs by character count. After the call, `byteAmount`
    // holds the bytes actually written.
    oraub8 byteAmount = characters ? 0 : length;
    oraub8 charAmount = characters ? length : 0;
    check(api_.LobRead2(svc_, err_, column.locator, &byteAmount, &charAmount, 1, content.data(), oraub8(content.size()),
                        OCI_ONE_PIECE, nullptr, nullptr, 0, SQLCS_IMPLICIT));
    // For example, an ASCII CLOB of 10 characters gets a 40-byte buffer and is cut back to the 10
    // bytes read.
    content.truncate(qsizetype(byteAmount));
    return content;
  }

  void createEnvironment() {
    freeEnvironment();
    // Both the character set and the national character set are AL32UTF8. Every text passed in or
    // out is therefore UTF-8.
    if (api_.EnvNlsCreate(&env_, OCI_DEFAULT, nullptr, nullptr, nullptr, nullptr, 0, nullptr, OCI_AL32UTF8,
                          OCI_AL32UTF8) != OCI_SUCCESS ||
        env_ == nullptr) {
      // `env_` is reset so that a failed creation never leaves a handle that would be freed later.
      env_ = nullptr;
      throw OracleSessionError(0, QStringLiteral("The Oracle client could not create its environment"));
    }
    if (api_.HandleAlloc(env_, reinterpret_cast<void**>(&err_), OCI_HTYPE_ERROR, 0, nullptr) != OCI_SUCCESS) {
      freeEnvironment();
      throw OracleSessionError(0, QStringLiteral("The Oracle client could not create an error handle"));
    }
  }

  void freeEnvironment() {
    if (err_ != nullptr) api_.HandleFree(err_, OCI_HTYPE_ERROR);
    if (env_ != nullptr) api_.HandleFree(env_, OCI_HTYPE_ENV);
    err_ = nullptr;
    env_ = nullptr;
  }

  void requireLogon() const {
    // Error code 3114 and its message mirror the server's own "not connected" error.
    if (svc_ == nullptr) throw OracleSessionError(3114, QStringLiteral("ORA-03114: not connected to ORACLE"));
  }

  // "Success with info" counts as success everywhere in this class.
  void check(sword status) const {
    if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO) throw lastError(status);
  }

  OracleSessionError lastError(sword status) const {
    // With an invalid handle the error handle cannot be queried, so a fixed message is returned
    // instead.
    if (status == OCI_INVALID_HANDLE || err_ == nullptr)
      return OracleSessionError(0, QStringLiteral("The Oracle client was handed an invalid handle"));
    sb4 code = 0;
    OraText text[2048] = {};
    // Only the first error record is read, and a failure to read it is reported together with the
    // original status.
    if (api_.ErrorGet(err_, 1, nullptr, &code, text, ub4(sizeof text), OCI_HTYPE_ERROR) != OCI_SUCCESS)
      return OracleSessionError(0, QStringLiteral("The Oracle client failed without a message (status %1)").arg(status));
    return OracleSessionError(int(code), QString::fromUtf8(reinterpret_cast<const char*>(text)).trimmed());
  }

  Api api_;
  OCIEnv* env_ = nullptr;
  OCIError* err_ = nullptr;
  OCISvcCtx* svc_ = nullptr;
  QString versionText_;
  bool dirty_ = false;
};

}  // namespace

std::unique_ptr<IOracleSession> CreateSession(const Api& api) { return std::make_unique<OciSession>(api); }

}  // namespace oci
