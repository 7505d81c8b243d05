// A fake Oracle client library, built by the tests as lib/libclntsh.so of a folder they name as
// the Oracle home. It stands in for the vendor's client, which cannot be installed here: it
// exports the OCI entry points our session calls with their documented signatures and answers as
// a client would -- a logon refused with an ORA- text, a version banner, a scripted result set
// for every select (text, numbers, NULLs, CLOBs and BLOBs through LOB locators), statements that
// fail as scripted, and a log of every statement run with the values bound to it. It is no
// database: nothing is stored.

#include "database/drivers/oracle/OracleOci.h"
#include "tests/database/drivers/oracle/oci/FakeOracleClient.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace oci;

namespace {

// Every handle and descriptor starts with its type, so that a wrong one is told apart.
struct Handle {
  // The virtual destructor lets release delete any handle through a Handle pointer.
  explicit Handle(ub4 t) : type(t) {}
  virtual ~Handle() = default;
  ub4 type;
};

struct Env final : Handle {
  Env() : Handle(OCI_HTYPE_ENV) {}
};

struct Error final : Handle {
  Error() : Handle(OCI_HTYPE_ERROR) {}
  // 0 means no error recorded; OCIErrorGet then reports no data.
  int code = 0;
  // Set by fail as the whole ORA- line with a newline, e.g. "ORA-01017: invalid username/password;
  // logon denied".
  std::string message;
};

struct Svc final : Handle {
  Svc() : Handle(OCI_HTYPE_SVCCTX) {}
};

struct Lob final : Handle {
  Lob() : Handle(OCI_DTYPE_LOB) {}
  // Filled by each fetch from the cell of its column.
  std::string content;
  // True for a CLOB: its length and read amounts count UTF-8 characters instead of bytes.
  bool characters = false;
};

struct Column {
  std::string name;
  // Type and size are what OCIAttrGet reports for the column; the type also decides whether a
  // define must be a LOB.
  ub2 type = 1;
  ub2 size = 0;
};

struct Param final : Handle {
  explicit Param(const Column& c) : Handle(OCI_DTYPE_PARAM), column(c) {}
  // A copy of the column, so the name pointer OCIAttrGet hands out stays valid as long as this
  // Param lives, even when columns are added.
  Column column;
};

struct Bind {
  std::string name;  // as written in the statement, without the colon
  // value and indicator point into the caller's memory and are read only when the statement
  // executes, so the caller's buffers must hold the values until then.
  void* value = nullptr;
  sb4 size = 0;
  ub2 type = 0;
  sb2* indicator = nullptr;
};

struct Define {
  // Points to the caller's buffer, written on each fetch; for a LOB define it points to the
  // caller's locator pointer.
  void* value = nullptr;
  sb4 size = 0;
  ub2 type = 0;
  sb2* indicator = nullptr;
  ub2* length = nullptr;
};

struct Stmt final : Handle {
  Stmt() : Handle(OCI_HTYPE_STMT) {}
  std::string text;
  // Binds accumulate in call order; a name bound twice is logged once, the later bind winning,
  // since the log map is keyed by name.
  std::vector<Bind> binds;
  // Keyed by 1-based select-list position; a std::map keeps each Define at one address, so the
  // handle given out stays valid as more positions are defined, and a second define of a position
  // replaces the first.
  std::map<ub4, Define> defines;
  bool executed = false;
  // Index of the next row of the shared result set; execute resets it to 0.
  size_t nextRow = 0;
};

struct CapturedBind {
  std::string value;
  int type = 0;
  bool isNull = false;
};

struct Logged {
  std::string text;
  std::map<std::string, CapturedBind> binds;  // by upper-case name
};

struct Failure {
  // A statement whose text contains part anywhere fails with code and message instead of running.
  std::string part;
  int code;
  std::string message;
};

struct State {
  // The only accepted logon: user and alias compare case-insensitively, the password exactly.
  std::string user = "scott";
  std::string password = "tiger";
  std::string alias = "ORCL";
  std::string banner = "Oracle Database 10g Enterprise Edition Release 10.2.0.1.0 - 64bit Production\n"
                       "With the Partitioning, OLAP and Data Mining options";
  // One result set for every select: each executed select returns these columns and rows, whatever
  // its text.
  std::vector<Column> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;
  std::vector<Failure> failures;
  std::vector<Logged> log;
  int commits = 0;
  int rollbacks = 0;
  int logons = 0;
  // Handles made minus handles released, so a test can see whether a session freed everything it
  // allocated.
  int liveHandles = 0;
  // The character set passed to OCIEnvNlsCreate, kept for the tests to read.
  int charset = 0;
};

// Created on first use and shared by every entry point and test control.
State& state() {
  static State s;
  return s;
}

std::string upper(std::string text) {
  // Each char goes through unsigned char first, as toupper needs a value an unsigned char can
  // hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}

template <typename T>
T* as(const void* handle, ub4 type) {
  // Every handle given out was converted to Handle* before becoming an opaque pointer, so casting
  // back is valid; a null pointer or another type gives nullptr.
  auto* h = static_cast<Handle*>(const_cast<void*>(handle));
  return h != nullptr && h->type == type ? static_cast<T*>(h) : nullptr;
}

template <typename T>
T* make() {
  // Paired with release, so liveHandles shows the handles not yet freed.
  ++state().liveHandles;
  return new T();
}

void release(Handle* handle) {
  --state().liveHandles;
  delete handle;
}

sword fail(OCIError* errhp, int code, const std::string& message) {
  // Without a valid error handle the text is dropped, but OCI_ERROR is still returned.
  if (Error* error = as<Error>(errhp, OCI_HTYPE_ERROR)) {
    error->code = code;
    char prefix[16];
    // The code is padded to five digits: 1017 becomes ORA-01017, while 12154 stays ORA-12154.
    std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", code);
    error->message = prefix + message + "\n";
  }
  return OCI_ERROR;
}

std::string firstWord(const std::string& text) {
  // Skips leading blanks and takes the run of letters: "\n  select *" gives SELECT, while
  // "(select" gives an empty word.
  size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return {};
  size_t end = start;
  while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
  return upper(text.substr(start, end - start));
}

ub2 statementType(const std::string& text) {
  static const std::map<std::string, ub2> types = {{"SELECT", 1}, {"UPDATE", 2}, {"DELETE", 3}, {"INSERT", 4},
                                                   {"CREATE", 5}, {"DROP", 6},   {"ALTER", 7},  {"BEGIN", 8},
                                                   {"DECLARE", 9}};
  const auto found = types.find(firstWord(text));
  // An unknown first word gives 0; the fake treats type 1 as a select when executing and fetching.
  return found == types.end() ? ub2(0) : found->second;
}

// The bind names of a statement: ":name" outside quotes.
bool namesBind(const std::string& text, const std::string& name) {
  // Compares case-insensitively against each whole name after a colon, so ":Param01" does not
  // count as Param0.
  const std::string wanted = upper(name);
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    // Each single quote toggles the quoted state, so a colon inside a literal such as ':x' is no
    // bind; a doubled quote toggles twice and stays inside.
    if (text[i] == '\'') quoted = !quoted;
    if (quoted || text[i] != ':') continue;
    size_t end = i + 1;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    if (upper(text.substr(i + 1, end - i - 1)) == wanted) return true;
  }
  return false;
}

size_t utf8Characters(const std::string& text) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "Ä€" is 5 bytes and 2
  // characters.
  return size_t(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

extern "C" {

// ---- The OCI entry points ------------------------------------------------------------------------

sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4, void*, void* (*)(void*, size_t), void* (*)(void*, void*, size_t),
                      void (*)(void*, void*), size_t, void**, ub2 charset, ub2) {
  // The character set is only recorded; text passes through as bytes either way.
  state().charset = charset;
  *envhpp = reinterpret_cast<OCIEnv*>(static_cast<Handle*>(make<Env>()));
  return OCI_SUCCESS;
}

sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t, void**) {
  // Only error handles are made here, and only under an environment; statement and service handles
  // come from OCIStmtPrepare2 and OCILogon2.
  if (as<Env>(parenth, OCI_HTYPE_ENV) == nullptr) return OCI_INVALID_HANDLE;
  if (type != OCI_HTYPE_ERROR) return OCI_ERROR;
  *hndlpp = static_cast<Handle*>(make<Error>());
  return OCI_SUCCESS;
}

sword OCIHandleFree(void* hndlp, ub4 type) {
  auto* handle = static_cast<Handle*>(hndlp);
  // The type passed must match the handle's own, so freeing a statement as an error handle, for
  // one, is refused.
  if (handle == nullptr || handle->type != type) return OCI_INVALID_HANDLE;
  release(handle);
  return OCI_SUCCESS;
}

sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type, size_t, void**) {
  // LOB locators are the only descriptors this function allocates.
  if (as<Env>(parenth, OCI_HTYPE_ENV) == nullptr || type != OCI_DTYPE_LOB) return OCI_INVALID_HANDLE;
  *descpp = static_cast<Handle*>(make<Lob>());
  return OCI_SUCCESS;
}

// Descriptors share the handle bookkeeping, so the parameter descriptors of OCIParamGet are freed
// here too.
sword OCIDescriptorFree(void* descp, ub4 type) { return OCIHandleFree(descp, type); }

sword OCILogon2(OCIEnv* envhp, OCIError* errhp, OCISvcCtx** svchp, const OraText* username, ub4 unameLen,
                const OraText* password, ub4 passwdLen, const OraText* dbname, ub4 dbnameLen, ub4) {
  if (as<Env>(envhp, OCI_HTYPE_ENV) == nullptr || as<Error>(errhp, OCI_HTYPE_ERROR) == nullptr)
    return OCI_INVALID_HANDLE;
  const std::string user(reinterpret_cast<const char*>(username), unameLen);
  const std::string pass(reinterpret_cast<const char*>(password), passwdLen);
  const std::string alias(reinterpret_cast<const char*>(dbname), dbnameLen);
  // The alias is checked before the credentials, so an unknown alias reports ORA-12154 even with a
  // wrong password.
  if (upper(alias) != upper(state().alias))
    return fail(errhp, 12154, "TNS:could not resolve the connect identifier specified");
  if (upper(user) != upper(state().user) || pass != state().password)
    return fail(errhp, 1017, "invalid username/password; logon denied");
  // Each successful logon adds one, for the tests to read.
  ++state().logons;
  *svchp = reinterpret_cast<OCISvcCtx*>(static_cast<Handle*>(make<Svc>()));
  return OCI_SUCCESS;
}

sword OCILogoff(OCISvcCtx* svchp, OCIError*) {
  Svc* svc = as<Svc>(svchp, OCI_HTYPE_SVCCTX);
  if (svc == nullptr) return OCI_INVALID_HANDLE;
  release(svc);
  return OCI_SUCCESS;
}

sword OCIServerVersion(void* hndlp, OCIError*, OraText* bufp, ub4 bufsz, ub1 hndltype) {
  if (hndltype != OCI_HTYPE_SVCCTX || as<Svc>(hndlp, OCI_HTYPE_SVCCTX) == nullptr || bufsz == 0)
    return OCI_INVALID_HANDLE;
  const std::string& banner = state().banner;
  // Copies at most bufsz-1 bytes and always ends with a NUL: with bufsz 10, the first 9 bytes of
  // the banner.
  const size_t n = std::min<size_t>(banner.size(), bufsz - 1);
  std::memcpy(bufp, banner.data(), n);
  bufp[n] = 0;
  return OCI_SUCCESS;
}

// The client's own release: this fake stands for a client of 12.2.0.1.0.
void OCIClientVersion(sword* major, sword* minor, sword* update, sword* patch, sword* port) {
  *major = 12;
  *minor = 2;
  *update = 0;
  *patch = 1;
  *port = 0;
}

sword OCIStmtPrepare2(OCISvcCtx* svchp, OCIStmt** stmthp, OCIError* errhp, const OraText* stmttext, ub4 stmtLen,
                      const OraText*, ub4, ub4 language, ub4) {
  if (as<Svc>(svchp, OCI_HTYPE_SVCCTX) == nullptr || as<Error>(errhp, OCI_HTYPE_ERROR) == nullptr)
    return OCI_INVALID_HANDLE;
  // Only native syntax is accepted; any other language value fails to parse.
  if (language != OCI_NTV_SYNTAX) return fail(errhp, 1003, "no statement parsed");
  Stmt* stmt = make<Stmt>();
  // The text is copied, so the caller's buffer may change after prepare.
  stmt->text.assign(reinterpret_cast<const char*>(stmttext), stmtLen);
  *stmthp = reinterpret_cast<OCIStmt*>(static_cast<Handle*>(stmt));
  return OCI_SUCCESS;
}

sword OCIStmtRelease(OCIStmt* stmthp, OCIError*, const OraText*, ub4, ub4) {
  Stmt* stmt = as<Stmt>(stmthp, OCI_HTYPE_STMT);
  if (stmt == nullptr) return OCI_INVALID_HANDLE;
  release(stmt);
  return OCI_SUCCESS;
}

sword OCIBindByName(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, const OraText* placeholder, sb4 placehLen,
                    void* valuep, sb4 valueSz, ub2 dty, void* indp, ub2*, ub2*, ub4, ub4*, ub4) {
  Stmt* stmt = as<Stmt>(stmtp, OCI_HTYPE_STMT);
  if (stmt == nullptr) return OCI_INVALID_HANDLE;
  std::string name(reinterpret_cast<const char*>(placeholder), size_t(placehLen));
  // A leading colon on the placeholder is optional.
  if (!name.empty() && name.front() == ':') name.erase(0, 1);
  // A name the statement does not contain is refused with ORA-01036.
  if (!namesBind(stmt->text, name)) return fail(errhp, 1036, "illegal variable name/number");
  // Only the pointers and size are kept; the value itself is captured at execute.
  stmt->binds.push_back({name, valuep, valueSz, dty, static_cast<sb2*>(indp)});
  *bindpp = reinterpret_cast<OCIBind*>(&stmt->binds.back());
  return OCI_SUCCESS;
}

sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype, OCIError*) {
  if (Stmt* stmt = trghndltyp == OCI_HTYPE_STMT ? as<Stmt>(trgthndlp, OCI_HTYPE_STMT) : nullptr) {
    // The statement type is known from the text at once; the column count only after execute.
    if (attrtype == OCI_ATTR_STMT_TYPE) {
      *static_cast<ub2*>(attributep) = statementType(stmt->text);
      return OCI_SUCCESS;
    }
    if (attrtype == OCI_ATTR_PARAM_COUNT && stmt->executed) {
      *static_cast<ub4*>(attributep) = ub4(state().columns.size());
      return OCI_SUCCESS;
    }
    return OCI_ERROR;
  }
  Param* param = trghndltyp == OCI_DTYPE_PARAM ? as<Param>(trgthndlp, OCI_DTYPE_PARAM) : nullptr;
  if (param == nullptr) return OCI_INVALID_HANDLE;
  switch (attrtype) {
    case OCI_ATTR_NAME:
      *static_cast<const OraText**>(attributep) = reinterpret_cast<const OraText*>(param->column.name.c_str());
      if (sizep != nullptr) *sizep = ub4(param->column.name.size());
      return OCI_SUCCESS;
    case OCI_ATTR_DATA_TYPE:
      *static_cast<ub2*>(attributep) = param->column.type;
      return OCI_SUCCESS;
    case OCI_ATTR_DATA_SIZE:
      *static_cast<ub2*>(attributep) = param->column.size;
      return OCI_SUCCESS;
    default:
      return OCI_ERROR;
  }
}

sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos) {
  Stmt* stmt = htype == OCI_HTYPE_STMT ? as<Stmt>(hndlp, OCI_HTYPE_STMT) : nullptr;
  if (stmt == nullptr) return OCI_INVALID_HANDLE;
  // Positions are 1-based: 1 is the first scripted column.
  if (pos < 1 || pos > state().columns.size()) return fail(errhp, 24334, "no descriptor for this position");
  // Counted by hand because Param has no default constructor for make; it is freed as a descriptor
  // of type OCI_DTYPE_PARAM.
  ++state().liveHandles;
  *parmdpp = static_cast<Handle*>(new Param(state().columns[pos - 1]));
  return OCI_SUCCESS;
}

sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position, void* valuep, sb4 valueSz,
                     ub2 dty, void* indp, ub2* rlenp, ub2*, ub4) {
  Stmt* stmt = as<Stmt>(stmtp, OCI_HTYPE_STMT);
  if (stmt == nullptr) return OCI_INVALID_HANDLE;
  if (position < 1 || position > state().columns.size()) return fail(errhp, 1007, "variable not in select list");
  const ub2 columnType = state().columns[position - 1].type;
  const bool lobColumn = columnType == SQLT_CLOB || columnType == SQLT_BLOB;
  // LOB columns need a define of the same LOB type and other columns a non-LOB define: a BLOB
  // column defined as SQLT_CLOB, or a text column as SQLT_BLOB, gives ORA-00932.
  if (lobColumn != (dty == SQLT_CLOB || dty == SQLT_BLOB) || (lobColumn && dty != columnType))
    return fail(errhp, 932, "inconsistent datatypes");
  stmt->defines[position] = {valuep, valueSz, dty, static_cast<sb2*>(indp), rlenp};
  *defnpp = reinterpret_cast<OCIDefine*>(&stmt->defines[position]);
  return OCI_SUCCESS;
}

sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4, const OCISnapshot*,
                     OCISnapshot*, ub4) {
  Stmt* stmt = as<Stmt>(stmtp, OCI_HTYPE_STMT);
  if (as<Svc>(svchp, OCI_HTYPE_SVCCTX) == nullptr || stmt == nullptr) return OCI_INVALID_HANDLE;
  const bool select = statementType(stmt->text) == 1;
  // Statements other than selects need at least one iteration; a select may pass 0.
  if (!select && iters == 0) return fail(errhp, 24333, "zero iteration count");
  // The statement is logged before any failure is checked, so failing statements also show in the
  // log.
  Logged logged{stmt->text, {}};
  for (const Bind& bind : stmt->binds) {
    CapturedBind captured;
    captured.type = bind.type;
    // An indicator of -1 marks a NULL; the value bytes are captured anyway.
    captured.isNull = bind.indicator != nullptr && *bind.indicator == -1;
    // Exactly size bytes are copied from the bound buffer, so embedded NULs survive; a negative
    // size copies nothing.
    captured.value.assign(static_cast<const char*>(bind.value), size_t(std::max(bind.size, 0)));
    logged.binds[upper(bind.name)] = captured;
  }
  state().log.push_back(std::move(logged));
  // The first scripted failure whose part occurs in the text decides the error.
  for (const Failure& failure : state().failures)
    if (stmt->text.find(failure.part) != std::string::npos) return fail(errhp, failure.code, failure.message);
  // A text without a leading word, such as blanks only, is no statement.
  if (firstWord(stmt->text).empty()) return fail(errhp, 900, "invalid SQL statement");
  // Re-executing a select reads the shared rows from the start again.
  stmt->executed = true;
  stmt->nextRow = 0;
  return OCI_SUCCESS;
}

sword OCIStmtFetch2(OCIStmt* stmthp, OCIError* errhp, ub4 nrows, ub2 orientation, sb4, ub4) {
  Stmt* stmt = as<Stmt>(stmthp, OCI_HTYPE_STMT);
  if (stmt == nullptr) return OCI_INVALID_HANDLE;
  // Fetching needs an executed select.
  if (!stmt->executed || statementType(stmt->text) != 1) return fail(errhp, 24338, "statement handle not executed");
  // Only one row at a time, always the next one.
  if (nrows != 1 || orientation != OCI_FETCH_NEXT) return fail(errhp, 24391, "invalid fetch operation");
  if (stmt->nextRow >= state().rows.size()) return OCI_NO_DATA;
  const auto& row = state().rows[stmt->nextRow++];
  for (auto& [position, define] : stmt->defines) {
    // Cells are taken by position; an empty optional is a NULL, shown through the indicator.
    const std::optional<std::string>& cell = row.at(position - 1);
    if (define.indicator != nullptr) *define.indicator = cell ? 0 : -1;
    if (!cell) continue;
    if (define.type == SQLT_CLOB || define.type == SQLT_BLOB) {
      // For a LOB define the caller's buffer holds the locator pointer from OCIDescriptorAlloc,
      // and the cell is copied into that locator.
      Lob* lob = as<Lob>(*static_cast<void**>(define.value), OCI_DTYPE_LOB);
      if (lob == nullptr) return OCI_INVALID_HANDLE;
      lob->content = *cell;
      lob->characters = define.type == SQLT_CLOB;
      continue;
    }
    // A value longer than the define's buffer is refused with ORA-01406 rather than cut.
    if (cell->size() > size_t(define.size)) return fail(errhp, 1406, "fetched column value was truncated");
    std::memcpy(define.value, cell->data(), cell->size());
    // The returned length is the byte count of the cell.
    if (define.length != nullptr) *define.length = ub2(cell->size());
  }
  return OCI_SUCCESS;
}

sword OCILobGetLength2(OCISvcCtx*, OCIError*, OCILobLocator* locp, oraub8* lenp) {
  Lob* lob = as<Lob>(locp, OCI_DTYPE_LOB);
  if (lob == nullptr) return OCI_INVALID_HANDLE;
  *lenp = lob->characters ? utf8Characters(lob->content) : lob->content.size();
  return OCI_SUCCESS;
}

sword OCILobRead2(OCISvcCtx*, OCIError* errhp, OCILobLocator* locp, oraub8* byteAmtp, oraub8* charAmtp, oraub8 offset,
                  void* bufp, oraub8 bufl, ub1 piece, void*,
                  sb4 (*)(void*, const void*, oraub8, ub1, void**, oraub8*), ub2, ub1) {
  Lob* lob = as<Lob>(locp, OCI_DTYPE_LOB);
  if (lob == nullptr) return OCI_INVALID_HANDLE;
  // Only a whole read from offset 1 in one piece is supported.
  if (offset != 1 || piece != OCI_ONE_PIECE) return fail(errhp, 22925, "operation would exceed maximum size allowed");
  size_t bytes = 0;
  if (lob->characters) {
    // A CLOB is read by characters: the byte amount is ignored when the character amount is set.
    size_t characters = 0;
    // Walks whole UTF-8 characters until charAmtp of them are counted: reading 1 character of "Ä€"
    // takes 2 bytes.
    while (bytes < lob->content.size() && characters < *charAmtp) {
      ++bytes;
      while (bytes < lob->content.size() && (static_cast<unsigned char>(lob->content[bytes]) & 0xC0) == 0x80) ++bytes;
      ++characters;
    }
    *charAmtp = characters;
  } else {
    // A BLOB read returns at most the asked byte amount.
    bytes = std::min<size_t>(*byteAmtp, lob->content.size());
  }
  // The buffer must hold every byte chosen; nothing is copied in part.
  if (bytes > bufl) return fail(errhp, 24804, "operation buffer too small");
  std::memcpy(bufp, lob->content.data(), bytes);
  *byteAmtp = bytes;
  return OCI_SUCCESS;
}

sword OCITransCommit(OCISvcCtx* svchp, OCIError*, ub4) {
  if (as<Svc>(svchp, OCI_HTYPE_SVCCTX) == nullptr) return OCI_INVALID_HANDLE;
  // Commits and rollbacks are only counted; no data changes.
  ++state().commits;
  return OCI_SUCCESS;
}

sword OCITransRollback(OCISvcCtx* svchp, OCIError*, ub4) {
  if (as<Svc>(svchp, OCI_HTYPE_SVCCTX) == nullptr) return OCI_INVALID_HANDLE;
  ++state().rollbacks;
  return OCI_SUCCESS;
}

sword OCIErrorGet(void* hndlp, ub4 recordno, OraText*, sb4* errcodep, OraText* bufp, ub4 bufsiz, ub4 type) {
  Error* error = type == OCI_HTYPE_ERROR ? as<Error>(hndlp, OCI_HTYPE_ERROR) : nullptr;
  if (error == nullptr) return OCI_INVALID_HANDLE;
  // Only the first error record exists, and only after a failure.
  if (recordno != 1 || error->code == 0 || bufsiz == 0) return OCI_NO_DATA;
  *errcodep = error->code;
  // Truncated like the banner, to bufsiz-1 bytes and a NUL.
  const size_t n = std::min<size_t>(error->message.size(), bufsiz - 1);
  std::memcpy(bufp, error->message.data(), n);
  bufp[n] = 0;
  return OCI_SUCCESS;
}

// ---- The test controls ---------------------------------------------------------------------------

void FakeOciReset() {
  // liveHandles survives the reset, so handles made before it are still counted when they are
  // freed later.
  const int live = state().liveHandles;
  state() = State{};
  state().liveHandles = live;
}

void FakeOciSetLogin(const char* user, const char* password, const char* alias) {
  state().user = user;
  state().password = password;
  state().alias = alias;
}

void FakeOciSetBanner(const char* banner) { state().banner = banner; }

// Columns are added in select-list order; their positions are 1-based for OCIParamGet and
// OCIDefineByPos.
void FakeOciAddColumn(const char* name, int type, int size) { state().columns.push_back({name, ub2(type), ub2(size)}); }

void FakeOciAddRow(const char* const* values, const int* lengths, int count) {
  std::vector<std::optional<std::string>> row;
  for (int i = 0; i < count; ++i)
    row.push_back(values[i] == nullptr ? std::nullopt : std::optional<std::string>(std::string(values[i], size_t(lengths[i]))));
  state().rows.push_back(std::move(row));
}

void FakeOciFailStatement(const char* part, int code, const char* message) {
  // Failures stay until the next reset and apply to every later statement containing part.
  state().failures.push_back({part, code, message});
}

int FakeOciStatementCount() { return int(state().log.size()); }

// The pointer stays valid until the log grows or is reset.
const char* FakeOciStatement(int index) { return state().log.at(size_t(index)).text.c_str(); }

int FakeOciBindCount(int index) { return int(state().log.at(size_t(index)).binds.size()); }

const char* FakeOciBind(int index, const char* name, int* length, int* type, int* isNull) {
  const auto& binds = state().log.at(size_t(index)).binds;
  // Names are looked up in upper case, so the test may give them in any case; nullptr when the
  // statement bound no such name.
  const auto found = binds.find(upper(name));
  if (found == binds.end()) return nullptr;
  *length = int(found->second.value.size());
  *type = found->second.type;
  *isNull = found->second.isNull ? 1 : 0;
  // The value is not NUL-terminated; the length tells its size.
  return found->second.value.data();
}

void FakeOciCounters(int* commits, int* rollbacks, int* logons, int* liveHandles, int* charset) {
  *commits = state().commits;
  *rollbacks = state().rollbacks;
  *logons = state().logons;
  *liveHandles = state().liveHandles;
  *charset = state().charset;
}

}  // extern "C"

// The fake answers through the very signatures the session calls.
static_assert(std::is_same_v<decltype(OCIEnvNlsCreate), OCIEnvNlsCreateFn>);
static_assert(std::is_same_v<decltype(OCIHandleAlloc), OCIHandleAllocFn>);
static_assert(std::is_same_v<decltype(OCIHandleFree), OCIHandleFreeFn>);
static_assert(std::is_same_v<decltype(OCIDescriptorAlloc), OCIDescriptorAllocFn>);
static_assert(std::is_same_v<decltype(OCIDescriptorFree), OCIDescriptorFreeFn>);
static_assert(std::is_same_v<decltype(OCILogon2), OCILogon2Fn>);
static_assert(std::is_same_v<decltype(OCILogoff), OCILogoffFn>);
static_assert(std::is_same_v<decltype(OCIStmtPrepare2), OCIStmtPrepare2Fn>);
static_assert(std::is_same_v<decltype(OCIStmtRelease), OCIStmtReleaseFn>);
static_assert(std::is_same_v<decltype(OCIStmtExecute), OCIStmtExecuteFn>);
static_assert(std::is_same_v<decltype(OCIStmtFetch2), OCIStmtFetch2Fn>);
static_assert(std::is_same_v<decltype(OCIBindByName), OCIBindByNameFn>);
static_assert(std::is_same_v<decltype(OCIDefineByPos), OCIDefineByPosFn>);
static_assert(std::is_same_v<decltype(OCIParamGet), OCIParamGetFn>);
static_assert(std::is_same_v<decltype(OCIAttrGet), OCIAttrGetFn>);
static_assert(std::is_same_v<decltype(OCITransCommit), OCITransCommitFn>);
static_assert(std::is_same_v<decltype(OCITransRollback), OCITransRollbackFn>);
static_assert(std::is_same_v<decltype(OCIErrorGet), OCIErrorGetFn>);
static_assert(std::is_same_v<decltype(OCIServerVersion), OCIServerVersionFn>);
static_assert(std::is_same_v<decltype(OCIClientVersion), OCIClientVersionFn>);
static_assert(std::is_same_v<decltype(OCILobGetLength2), OCILobGetLength2Fn>);
static_assert(std::is_same_v<decltype(OCILobRead2), OCILobRead2Fn>);
static_assert(std::is_same_v<decltype(FakeOciBind), FakeOciBindFn>);
static_assert(std::is_same_v<decltype(FakeOciCounters), FakeOciCountersFn>);
