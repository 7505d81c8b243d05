/*
 * A fake Oracle server for tests. OracleFakeServer::execute logs each statement and returns the
 * first scripted answer whose pattern matches. Failing that, it builds the ALL_IND_COLUMNS,
 * ALL_TAB_COLUMNS and user_resource_limits queries from its own tables, and hands every other
 * statement to OracleFakeSql, which tokenizes and runs a small SQL subset against tables_. Row
 * changes go through store, which checks NULLs, VARCHAR2 lengths and unique indexes and marks the
 * server dirty. DDL commits pending rows and then snapshots tables_ into committed_, which
 * rollback restores. OracleFakeSession checks the password at Logon, sets the schema user before
 * each Execute and commits dirty changes at Logoff.
 */
#include "tests/database/drivers/oracle/OracleFakeSession.h"

#include <algorithm>
#include <functional>

namespace testsupport {

namespace {

using Value = std::optional<QByteArray>;
using Row = std::vector<Value>;

// The code is padded to five digits, so 942 gives "ORA-00942: table or view does not exist". It
// always throws.
[[noreturn]] void oraError(int code, const QString& text) {
  throw OracleSessionError(code, QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(text));
}

struct Token {
  enum Kind { Ident, Param, String, Number, Symbol, End } kind = End;
  QString text;
};

// Spaces are skipped. In a quoted string a doubled quote becomes one quote, and a string with no
// closing quote throws ORA-01756. Digit runs become numbers, and "<=", ">=", "<>" and "!=" stay
// together as single symbols.
std::vector<Token> tokenize(const QString& sql) {
  std::vector<Token> tokens;
  qsizetype i = 0;
  // The dot counts as an identifier character, so "scott.emp" stays one token that qualified and
  // columnIndex split later.
  const auto identChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'.' || c == u'#'; };
  while (i < sql.size()) {
    const QChar c = sql.at(i);
    if (c.isSpace()) {
      ++i;
    } else if (c == u'\'') {
      QString text;
      ++i;
      for (;;) {
        if (i >= sql.size()) oraError(1756, QStringLiteral("quoted string not properly terminated"));
        if (sql.at(i) == u'\'') {
          if (i + 1 < sql.size() && sql.at(i + 1) == u'\'') {
            text += u'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += sql.at(i++);
      }
      tokens.push_back({Token::String, text});
    } else if (c == u':') {
      qsizetype j = i + 1;
      while (j < sql.size() && identChar(sql.at(j)) && sql.at(j) != u'.') ++j;
      tokens.push_back({Token::Param, sql.mid(i + 1, j - i - 1)});
      i = j;
    } else if (c.isDigit()) {
      qsizetype j = i;
      while (j < sql.size() && sql.at(j).isDigit()) ++j;
      tokens.push_back({Token::Number, sql.mid(i, j - i)});
      i = j;
    } else if (identChar(c)) {
      qsizetype j = i;
      while (j < sql.size() && (identChar(sql.at(j)) || (sql.at(j) == u'*' && sql.at(j - 1) == u'.'))) ++j;
      tokens.push_back({Token::Ident, sql.mid(i, j - i)});
      i = j;
    } else if (c == u'"') {
      const qsizetype j = sql.indexOf(u'"', i + 1);
      // A double-quoted identifier keeps its text without the quotes.
      tokens.push_back({Token::Ident, sql.mid(i + 1, j - i - 1)});
      i = j + 1;
    } else {
      const QString two = sql.mid(i, 2);
      if (two == QStringLiteral("<=") || two == QStringLiteral(">=") || two == QStringLiteral("<>") ||
          two == QStringLiteral("!=")) {
        tokens.push_back({Token::Symbol, two});
        i += 2;
      } else {
        tokens.push_back({Token::Symbol, QString(c)});
        ++i;
      }
    }
  }
  // The End sentinel lets peek and advance clamp to the last token and keep returning End.
  tokens.push_back({Token::End, QString()});
  return tokens;
}

// A table or an intermediate result.
struct Relation {
  std::vector<OracleFakeServer::Column> columns;
  std::vector<Row> rows;
  int columnIndex(const QString& reference) const {
    // Only the part after the last dot counts, uppercased: "e.name" looks up "NAME". Returns -1
    // when no column has that name.
    const QString name = reference.section(u'.', -1).toUpper();
    for (size_t i = 0; i < columns.size(); ++i)
      if (columns.at(i).name == name) return int(i);
    return -1;
  }
};

// rownum is the 1-based number the row would get in the result being built.
struct RowContext {
  const Relation* relation = nullptr;
  const Row* row = nullptr;
  qint64 rownum = 0;
};

using ValueFn = std::function<Value(const RowContext&)>;
using CondFn = std::function<bool(const RowContext&)>;

// An escape character makes the byte after it match only itself, and an escape in the last pattern
// position is an ordinary byte. "%" tries every split of the remaining text, the empty one
// included. "_" takes one byte and then skips continuation bytes (10xxxxxx), so the two-byte "é"
// counts as one character.
bool likeMatch(const QByteArray& text, const QByteArray& pattern, char escape) {
  // Classic backtracking over bytes: "%" any run, "_" one character (a UTF-8 sequence).
  std::function<bool(int, int)> match = [&](int t, int p) -> bool {
    while (p < pattern.size()) {
      const char pc = pattern.at(p);
      if (escape != 0 && pc == escape && p + 1 < pattern.size()) {
        if (t >= text.size() || text.at(t) != pattern.at(p + 1)) return false;
        ++t;
        p += 2;
      } else if (pc == '%') {
        for (int k = t; k <= text.size(); ++k)
          if (match(k, p + 1)) return true;
        return false;
      } else if (pc == '_') {
        if (t >= text.size()) return false;
        ++t;
        while (t < text.size() && (quint8(text.at(t)) & 0xC0) == 0x80) ++t;
        ++p;
      } else {
        if (t >= text.size() || text.at(t) != pc) return false;
        ++t;
        ++p;
      }
    }
    // The whole text must be used up: "abc" does not match "ab".
    return t == text.size();
  };
  return match(0, 0);
}

}  // namespace

// The statements the driver writes, parsed and run over the fake server's tables.
class OracleFakeSql {
 public:
  // The user is uppercased so that unqualified names map onto the uppercase OWNER.NAME keys.
  OracleFakeSql(OracleFakeServer& server, const QString& sql, const TOracleBinds& binds, const QString& user)
      : server_(server), tokens_(tokenize(sql)), binds_(binds), user_(user.toUpper()) {}

  // A "begin ... end" block runs each statement up to its ";" and returns an empty result.
  // Otherwise one statement runs and its result is returned, with an optional trailing ";". Any
  // token left over after that throws ORA-00900.
  TOracleResult run() {
    TOracleResult result;
    if (isWord("begin")) {
      advance();
      while (!isWord("end")) {
        runStatement();
        expectSymbol(u";");
      }
      advance();
      if (isSymbol(u";")) advance();
    } else {
      result = runStatement();
      if (isSymbol(u";")) advance();
    }
    if (peek().kind != Token::End) syntax();
    return result;
  }

 private:
  // ---- Tokens ----
  const Token& peek(int ahead = 0) const { return tokens_.at(std::min(pos_ + size_t(ahead), tokens_.size() - 1)); }
  // pos_ may move past the end, but the index is clamped, so reading at the end keeps yielding
  // End.
  Token advance() { return tokens_.at(std::min(pos_++, tokens_.size() - 1)); }
  // Only identifier tokens match, case-insensitively, so a quoted 'select' never counts as a
  // keyword.
  bool isWord(const char* word, int ahead = 0) const {
    return peek(ahead).kind == Token::Ident && peek(ahead).text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }
  bool isSymbol(QStringView symbol) const { return peek().kind == Token::Symbol && peek().text == symbol; }
  [[noreturn]] void syntax() const {
    oraError(900, QStringLiteral("invalid SQL statement near '%1'").arg(peek().text));
  }
  void expectWord(const char* word) {
    if (!isWord(word)) syntax();
    advance();
  }
  void expectSymbol(QStringView symbol) {
    if (!isSymbol(symbol)) syntax();
    advance();
  }
  QString identifier() {
    if (peek().kind != Token::Ident) syntax();
    return advance().text;
  }
  // "OWNER.NAME" of a table reference; without an owner the user's schema.
  QString qualified(const QString& name) const {
    // A dotted name is only uppercased; a bare one gets the session user's schema, so "emp" for
    // user scott becomes "SCOTT.EMP".
    return name.contains(u'.') ? name.toUpper() : user_ + u'.' + name.toUpper();
  }
  OracleFakeServer::Table& tableOf(const QString& name) {
    // Returns a reference into server_.tables_, which stays valid only until that map is changed.
    const auto it = server_.tables_.find(qualified(name));
    if (it == server_.tables_.end()) oraError(942, QStringLiteral("table or view does not exist"));
    return it->second;
  }
  // Bind names match case-insensitively. An empty bound value becomes NULL, and a name with no
  // bind throws ORA-01008.
  Value bind(const QString& name) const {
    for (auto it = binds_.begin(); it != binds_.end(); ++it)
      if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value().isEmpty() ? Value() : Value(it.value());
    oraError(1008, QStringLiteral("not all variables bound: ") + name);
  }
  // DDL first commits pending row changes, as Oracle's implicit commit does; callers then snapshot
  // tables_ themselves.
  void ddl() {
    server_.commit();
  }

  // ---- Statements ----
  TOracleResult runStatement() {
    // select also returns the filtered relation for subqueries; only the projected answer goes
    // back from here.
    if (isWord("select")) return select().second;
    if (isWord("insert")) return insert();
    if (isWord("update")) return update();
    if (isWord("delete")) return remove();
    if (isWord("create")) return create();
    if (isWord("drop")) {
      advance();
      expectWord("table");
      const QString name = qualified(identifier());
      // Called only for its ORA-00942 check on a missing table.
      tableOf(name);
      ddl();
      server_.tables_.erase(name);
      // The snapshot is taken after the erase, so a later rollback cannot bring the dropped table
      // back.
      server_.committed_ = server_.tables_;
      return {};
    }
    if (isWord("alter")) return alter();
    if (isWord("grant")) {
      while (!isWord("on")) advance();
      advance();
      tableOf(identifier());
      expectWord("to");
      identifier();
      return {};
    }
    syntax();
  }

  // Handles count(*), "*", "t.*" and named columns, FROM a table or a parenthesised subquery, an
  // optional alias, WHERE and ORDER BY. The first part of the pair is the filtered relation with
  // all its columns; the second is the projected answer.
  std::pair<Relation, TOracleResult> select() {
    expectWord("select");
    bool count = false;
    QStringList picked;
    if (isWord("count")) {
      advance();
      expectSymbol(u"(");
      expectSymbol(u"*");
      expectSymbol(u")");
      count = true;
    } else {
      for (;;) {
        if (isSymbol(u"*")) {
          advance();
        } else {
          const QString item = identifier();
          // "t.*" adds nothing to picked, like "*". If any column is named, only the named columns
          // come back, even when a star appears too.
          if (!item.endsWith(QStringLiteral(".*"))) picked << item;
        }
        if (!isSymbol(u",")) break;
        advance();
      }
    }
    expectWord("from");
    Relation source;
    if (isSymbol(u"(")) {
      advance();
      // The subquery's whole relation becomes the source, so the outer query can filter on rownum
      // after the inner ORDER BY.
      source = select().first;
      expectSymbol(u")");
    } else {
      const OracleFakeServer::Table& table = tableOf(identifier());
      source.columns = table.columns;
      source.rows = table.rows;
    }
    // A bare identifier here is taken as an alias and dropped. Columns are matched by their last
    // name part anyway, so "e.name" and "name" are the same.
    if (peek().kind == Token::Ident && !isWord("where") && !isWord("order")) advance();  // table alias
    CondFn where = [](const RowContext&) { return true; };
    if (isWord("where")) {
      advance();
      where = condition();
    }
    Relation result{source.columns, {}};
    RowContext context{&source, nullptr, 0};
    for (const Row& row : source.rows) {
      context.row = &row;
      // rownum counts only rows already accepted. "rownum <= 2" keeps the first two rows, but
      // "rownum = 2" keeps none, because every candidate is tested as number 1 while the result is
      // still empty.
      context.rownum = qint64(result.rows.size()) + 1;
      if (where(context)) result.rows.push_back(row);
    }
    if (isWord("order")) {
      advance();
      expectWord("by");
      std::vector<std::pair<int, bool>> keys;
      for (;;) {
        const int index = result.columnIndex(identifier());
        if (index < 0) oraError(904, QStringLiteral("invalid identifier"));
        bool descending = false;
        if (isWord("asc")) advance();
        else if (isWord("desc")) {
          advance();
          descending = true;
        }
        keys.emplace_back(index, descending);
        if (!isSymbol(u",")) break;
        advance();
      }
      // Keys compare as raw bytes with NULL taken as empty bytes, so NULLs come first when
      // ascending and "10" sorts before "9". stable_sort keeps tied rows in source order.
      std::stable_sort(result.rows.begin(), result.rows.end(), [&](const Row& a, const Row& b) {
        for (const auto& [index, descending] : keys) {
          const QByteArray x = a.at(size_t(index)).value_or(QByteArray());
          const QByteArray y = b.at(size_t(index)).value_or(QByteArray());
          if (x != y) return descending ? y < x : x < y;
        }
        return false;
      });
    }
    TOracleResult answer;
    if (count) {
      answer.columns << QStringLiteral("COUNT(*)");
      answer.blobColumns.push_back(false);
      // The count is taken after WHERE and sent as decimal text.
      answer.rows.push_back({QByteArray::number(qint64(result.rows.size()))});
      return {result, answer};
    }
    std::vector<int> indexes;
    // Without named columns, the hidden expression columns that NLSSORT indexes add are left out.
    if (picked.isEmpty()) {
      for (size_t i = 0; i < result.columns.size(); ++i)
        if (result.columns.at(i).expression.isEmpty()) indexes.push_back(int(i));
    } else {
      for (const QString& name : picked) {
        const int index = result.columnIndex(name);
        if (index < 0) oraError(904, QStringLiteral("\"%1\": invalid identifier").arg(name.toUpper()));
        indexes.push_back(index);
      }
    }
    for (const int i : indexes) {
      answer.columns << result.columns.at(size_t(i)).name;
      answer.blobColumns.push_back(result.columns.at(size_t(i)).type == QStringLiteral("BLOB"));
    }
    for (const Row& row : result.rows) {
      Row picked_row;
      for (const int i : indexes) picked_row.push_back(row.at(size_t(i)));
      answer.rows.push_back(std::move(picked_row));
    }
    return {result, answer};
  }

  Value literalValue() {
    // A parameter yields its bind value and the keyword NULL yields NULL. A string or number
    // yields its UTF-8 bytes, and an empty string '' counts as NULL. Anything else is a syntax
    // error.
    const Token token = advance();
    if (token.kind == Token::Param) return bind(token.text);
    if (token.kind == Token::String || token.kind == Token::Number)
      return token.text.isEmpty() ? Value() : Value(token.text.toUtf8());
    if (token.kind == Token::Ident && token.text.compare(QStringLiteral("NULL"), Qt::CaseInsensitive) == 0)
      return Value();
    syntax();
  }

  // Checks lengths, NOT NULL and the unique indexes of the table with its rows replaced.
  void store(OracleFakeServer::Table& table, std::vector<Row> rows) {
    // The whole candidate row set is checked before table.rows is replaced, so a statement that
    // throws leaves the table untouched. A column whose defaultValue is set rejects NULL (create
    // gives NOT NULL columns an empty one); BLOB and hidden expression columns are exempt.
    for (const Row& row : rows) {
      for (size_t i = 0; i < table.columns.size(); ++i) {
        const auto& column = table.columns.at(i);
        if (!column.expression.isEmpty()) continue;
        const Value& value = row.at(i);
        if (!value && column.defaultValue && column.type != QStringLiteral("BLOB"))
          oraError(1400, QStringLiteral("cannot insert NULL into (\"%1\")").arg(column.name));
        if (value && column.type == QStringLiteral("VARCHAR2")) {
          // CHAR semantics count the decoded characters, BYTE counts bytes: "ä" is one character
          // but two bytes, so VARCHAR2(1 BYTE) rejects it with ORA-12899.
          const qsizetype length = column.charUsed ? QString::fromUtf8(*value).size() : value->size();
          if (length > column.length) oraError(12899, QStringLiteral("value too large for column \"%1\"").arg(column.name));
        }
      }
    }
    // For each unique index, each row's key is compared with the keys of the rows before it, and
    // the first repeat throws ORA-00001 naming owner and index.
    for (const auto& index : table.indexes) {
      if (!index.unique) continue;
      std::vector<Row> keys;
      for (const Row& row : rows) {
        Row key;
        for (const QString& name : index.columns) {
          const auto it = std::find_if(table.columns.begin(), table.columns.end(),
                                       [&](const OracleFakeServer::Column& c) { return c.name == name; });
          key.push_back(row.at(size_t(it - table.columns.begin())));
        }
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
          oraError(1, QStringLiteral("unique constraint (%1.%2) violated").arg(table.owner, index.name));
        keys.push_back(std::move(key));
      }
    }
    table.rows = std::move(rows);
    // dirty_ marks uncommitted row changes, which Logoff then commits.
    server_.dirty_ = true;
  }

  TOracleResult insert() {
    expectWord("insert");
    expectWord("into");
    OracleFakeServer::Table& table = tableOf(identifier());
    expectSymbol(u"(");
    QStringList names;
    for (;;) {
      names << identifier().toUpper();
      if (!isSymbol(u",")) break;
      advance();
    }
    expectSymbol(u")");
    expectWord("values");
    expectSymbol(u"(");
    Row row;
    // The new row starts from every column's default and is then overwritten by the listed
    // columns.
    for (const auto& column : table.columns) row.push_back(column.defaultValue);
    for (int i = 0; i < names.size(); ++i) {
      if (i > 0) expectSymbol(u",");
      const Value value = literalValue();
      const auto it = std::find_if(table.columns.begin(), table.columns.end(),
                                   [&](const OracleFakeServer::Column& c) { return c.name == names.at(i); });
      // The value is parsed before the name is checked, so an unknown column throws ORA-00904 only
      // once its value has been read.
      if (it == table.columns.end()) oraError(904, QStringLiteral("\"%1\": invalid identifier").arg(names.at(i)));
      row[size_t(it - table.columns.begin())] = value;
    }
    expectSymbol(u")");
    // The row is added to a copy, so store can reject it without changing the table.
    std::vector<Row> rows = table.rows;
    rows.push_back(std::move(row));
    store(table, std::move(rows));
    return {};
  }

  TOracleResult update() {
    expectWord("update");
    OracleFakeServer::Table& table = tableOf(identifier());
    // An identifier other than SET is taken as a table alias and skipped.
    if (peek().kind == Token::Ident && !isWord("set")) advance();
    expectWord("set");
    Relation relation{table.columns, {}};
    std::vector<std::pair<int, Value>> changes;
    for (;;) {
      const QString name = identifier();
      const int index = relation.columnIndex(name);
      if (index < 0) oraError(904, QStringLiteral("\"%1\": invalid identifier").arg(name.toUpper()));
      expectSymbol(u"=");
      // SET takes constants or binds only; expressions are not parsed here.
      changes.emplace_back(index, literalValue());
      if (!isSymbol(u",")) break;
      advance();
    }
    CondFn where = [](const RowContext&) { return true; };
    if (isWord("where")) {
      advance();
      where = condition();
    }
    std::vector<Row> rows = table.rows;
    RowContext context{&relation, nullptr, 0};
    for (Row& row : rows) {
      context.row = &row;
      // WHERE is tested against the row before its own changes, and every changed row is then
      // checked again by store.
      if (!where(context)) continue;
      for (const auto& [index, value] : changes) row[size_t(index)] = value;
    }
    store(table, std::move(rows));
    return {};
  }

  TOracleResult remove() {
    expectWord("delete");
    expectWord("from");
    OracleFakeServer::Table& table = tableOf(identifier());
    CondFn where = [](const RowContext&) { return true; };
    if (isWord("where")) {
      advance();
      where = condition();
    }
    Relation relation{table.columns, {}};
    std::vector<Row> rows;
    RowContext context{&relation, nullptr, 0};
    for (const Row& row : table.rows) {
      context.row = &row;
      // Rows matching the condition are dropped; the rest are kept in order and checked again by
      // store.
      if (!where(context)) rows.push_back(row);
    }
    store(table, std::move(rows));
    return {};
  }

  TOracleResult create() {
    expectWord("create");
    bool unique = false;
    if (isWord("unique")) {
      advance();
      unique = true;
    }
    if (isWord("index")) {
      advance();
      const QString indexName = qualified(identifier());
      expectWord("on");
      OracleFakeServer::Table& table = tableOf(identifier());
      // The index must be in the table's own schema: the session user's index on another owner's
      // table throws ORA-01031.
      if (indexName.section(u'.', 0, 0) != table.owner) oraError(1031, QStringLiteral("insufficient privileges"));
      OracleFakeServer::Index index{indexName.section(u'.', 1), unique, {}};
      expectSymbol(u"(");
      for (;;) {
        // NLSSORT(col, sort) adds a hidden RAW column named from the shared counter (7 gives
        // "SYS_NC00007$"). Its expression records the call, with quotes in the sort doubled, and
        // existing rows get NULL in it.
        if (isWord("NLSSORT")) {
          advance();
          expectSymbol(u"(");
          const QString column = identifier().toUpper();
          expectSymbol(u",");
          const QString sort = advance().text;
          expectSymbol(u")");
          OracleFakeServer::Column hidden;
          hidden.name = QStringLiteral("SYS_NC%1$").arg(server_.nextIndex_++, 5, 10, QLatin1Char('0'));
          hidden.type = QStringLiteral("RAW");
          hidden.expression = QStringLiteral("NLSSORT(\"%1\",'%2')").arg(column, QString(sort).replace(u'\'', QStringLiteral("''")));
          table.columns.push_back(hidden);
          for (Row& row : table.rows) row.push_back(Value());
          index.columns << hidden.name;
        } else {
          index.columns << identifier().toUpper();
        }
        if (!isSymbol(u",")) break;
        advance();
      }
      expectSymbol(u")");
      // Pending rows are committed before the index is added, and the snapshot afterwards includes
      // the index.
      ddl();
      table.indexes.push_back(index);
      server_.committed_ = server_.tables_;
      return {};
    }
    expectWord("table");
    const QString name = qualified(identifier());
    // A name already in use throws ORA-00955 before the column list is read.
    if (server_.tables_.count(name) != 0) oraError(955, QStringLiteral("name is already used by an existing object"));
    OracleFakeServer::Table table;
    table.owner = name.section(u'.', 0, 0);
    table.name = name.section(u'.', 1);
    expectSymbol(u"(");
    for (;;) {
      if (isWord("primary")) {
        advance();
        expectWord("key");
        expectSymbol(u"(");
        // PRIMARY KEY becomes a unique index named from the same counter as the hidden columns, so
        // 3 gives "SYS_C000003".
        OracleFakeServer::Index primary{QStringLiteral("SYS_C%1").arg(server_.nextIndex_++, 6, 10, QLatin1Char('0')), true, {}};
        for (;;) {
          primary.columns << identifier().toUpper();
          if (!isSymbol(u",")) break;
          advance();
        }
        expectSymbol(u")");
        table.indexes.push_back(primary);
      } else {
        OracleFakeServer::Column column;
        column.name = identifier().toUpper();
        const QString type = identifier().toUpper();
        column.type = type == QStringLiteral("VARCHAR") ? QStringLiteral("VARCHAR2") : type;
        if (isSymbol(u"(")) {
          advance();
          // The length is the next token's text; toInt makes it 0 if that is not a number. BYTE is
          // the default when neither CHAR nor BYTE follows.
          column.length = advance().text.toInt();
          if (isWord("CHAR")) {
            advance();
            column.charUsed = true;
          } else if (isWord("BYTE")) {
            advance();
          }
          expectSymbol(u")");
        }
        // NUMBER always reports length 22, whatever precision was given.
        if (column.type == QStringLiteral("NUMBER")) column.length = 22;
        if (isWord("DEFAULT")) {
          advance();
          column.defaultValue = literalValue();
        }
        if (isWord("not")) {
          advance();
          expectWord("null");
          // NOT NULL without a DEFAULT stores an empty value, which store reads as the not-null
          // mark.
          if (!column.defaultValue) column.defaultValue = QByteArray();
        }
        table.columns.push_back(column);
      }
      if (!isSymbol(u",")) break;
      advance();
    }
    expectSymbol(u")");
    ddl();
    server_.tables_[name] = table;
    server_.committed_ = server_.tables_;
    return {};
  }

  TOracleResult alter() {
    expectWord("alter");
    // ALTER SESSION is accepted and ignored up to ";" or the end.
    if (isWord("session")) {
      while (peek().kind != Token::End && !isSymbol(u";")) advance();
      return {};
    }
    if (isWord("table")) {
      advance();
      const QString from = qualified(identifier());
      // The table is copied, because erasing the old key below destroys the element a reference
      // would point to.
      OracleFakeServer::Table table = tableOf(from);
      expectWord("rename");
      expectWord("to");
      // The renamed table stays in its owner's schema, and the new name must be free (ORA-00955).
      const QString to = table.owner + u'.' + identifier().toUpper();
      if (server_.tables_.count(to) != 0) oraError(955, QStringLiteral("name is already used by an existing object"));
      ddl();
      table.name = to.section(u'.', 1);
      server_.tables_.erase(from);
      server_.tables_[to] = table;
      server_.committed_ = server_.tables_;
      return {};
    }
    expectWord("index");
    const QString from = qualified(identifier());
    expectWord("rename");
    expectWord("to");
    const QString to = identifier().toUpper();
    // The index is searched across every table as OWNER.INDEX; the first match is renamed, and a
    // missing index throws ORA-01418.
    for (auto& [key, table] : server_.tables_)
      for (auto& index : table.indexes)
        if (table.owner + u'.' + index.name == from) {
          ddl();
          index.name = to;
          server_.committed_ = server_.tables_;
          return {};
        }
    oraError(1418, QStringLiteral("specified index does not exist"));
  }

  // ---- Conditions ----
  CondFn condition() {
    // Precedence runs OR, then AND, then NOT, with parentheses, so "a or b and c" means a or (b
    // and c). The closures are built now and run per row later.
    CondFn left = conjunction();
    while (isWord("or")) {
      advance();
      CondFn right = conjunction();
      left = [left, right](const RowContext& c) { return left(c) || right(c); };
    }
    return left;
  }
  CondFn conjunction() {
    CondFn left = negation();
    while (isWord("and")) {
      advance();
      CondFn right = negation();
      left = [left, right](const RowContext& c) { return left(c) && right(c); };
    }
    return left;
  }
  CondFn negation() {
    if (isWord("not")) {
      advance();
      CondFn inner = negation();
      return [inner](const RowContext& c) { return !inner(c); };
    }
    if (isSymbol(u"(")) {
      advance();
      CondFn inner = condition();
      expectSymbol(u")");
      return inner;
    }
    return comparison();
  }
  CondFn comparison() {
    ValueFn left = value();
    if (isWord("is")) {
      advance();
      const bool negated = isWord("not");
      if (negated) advance();
      expectWord("null");
      // IS NULL is true for a missing value, and IS NOT NULL flips the test.
      return [left, negated](const RowContext& c) { return left(c).has_value() != !negated; };
    }
    if (isWord("like")) {
      advance();
      ValueFn pattern = value();
      char escape = 0;
      if (isWord("ESCAPE")) {
        advance();
        const Token token = advance();
        // The escape is the first character of the next token, narrowed to Latin-1.
        escape = token.text.isEmpty() ? 0 : token.text.at(0).toLatin1();
      }
      return [left, pattern, escape](const RowContext& c) {
        const Value text = left(c);
        const Value p = pattern(c);
        // A NULL text or pattern never matches.
        return text && p && likeMatch(*text, *p, escape);
      };
    }
    // Any symbol is taken as the operator; ones not listed below always compare false.
    if (peek().kind != Token::Symbol) syntax();
    const QString op = advance().text;
    ValueFn right = value();
    return [left, right, op](const RowContext& c) {
      const Value a = left(c);
      const Value b = right(c);
      // A NULL on either side makes every comparison false, "<>" included.
      if (!a || !b) return false;
      // Two non-empty all-digit values compare as numbers, so "10" > "9". Anything else compares
      // bytewise, where "10" < "9" and "-5" is plain text.
      const bool numeric = a->size() > 0 && b->size() > 0 && std::all_of(a->begin(), a->end(), ::isdigit) &&
                           std::all_of(b->begin(), b->end(), ::isdigit);
      const int order = numeric ? (a->toLongLong() < b->toLongLong() ? -1 : a->toLongLong() > b->toLongLong() ? 1 : 0)
                                : (*a < *b ? -1 : *b < *a ? 1 : 0);
      if (op == u"=") return order == 0;
      if (op == u"<>" || op == u"!=") return order != 0;
      if (op == u"<") return order < 0;
      if (op == u"<=") return order <= 0;
      if (op == u">") return order > 0;
      if (op == u">=") return order >= 0;
      return false;
    };
  }
  // A value is a constant, upper() or lower() of one value, rownum, or a column. A column name is
  // resolved only when a row is evaluated, so an unknown column in a WHERE over an empty table
  // raises nothing.
  ValueFn value() {
    const Token token = peek();
    if (token.kind == Token::Param || token.kind == Token::String || token.kind == Token::Number) {
      const Value constant = literalValue();
      return [constant](const RowContext&) { return constant; };
    }
    if (token.kind != Token::Ident) syntax();
    advance();
    if (isSymbol(u"(")) {
      advance();
      ValueFn inner = value();
      expectSymbol(u")");
      const QString function = token.text.toLower();
      if (function == u"upper")
        return [inner](const RowContext& c) -> Value {
          const Value v = inner(c);
          // NULL passes through unchanged.
          return v ? Value(QString::fromUtf8(*v).toUpper().toUtf8()) : v;
        };
      if (function == u"lower")
        return [inner](const RowContext& c) -> Value {
          const Value v = inner(c);
          return v ? Value(QString::fromUtf8(*v).toLower().toUtf8()) : v;
        };
      oraError(904, QStringLiteral("\"%1\": invalid identifier").arg(token.text.toUpper()));
    }
    if (token.text.compare(QStringLiteral("rownum"), Qt::CaseInsensitive) == 0)
      return [](const RowContext& c) -> Value { return QByteArray::number(c.rownum); };
    const QString name = token.text;
    return [name](const RowContext& c) -> Value {
      const int index = c.relation->columnIndex(name);
      if (index < 0) oraError(904, QStringLiteral("\"%1\": invalid identifier").arg(name.toUpper()));
      return c.row->at(size_t(index));
    };
  }

  // Statements write through this reference straight into the server's tables.
  OracleFakeServer& server_;
  std::vector<Token> tokens_;
  // Cursor into tokens_; it moves only forward.
  size_t pos_ = 0;
  TOracleBinds binds_;
  QString user_;
};

namespace {

// The two quoted values of a dictionary query: owner and table.
QStringList literals(const QString& sql) {
  // Captures every single-quoted literal in order and undoes doubled quotes; execute reads the
  // first two as owner and table.
  static const QRegularExpression quoted(QStringLiteral("'((?:[^']|'')*)'"));
  QStringList found;
  for (auto it = quoted.globalMatch(sql); it.hasNext();) found << it.next().captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
  return found;
}

// An empty string becomes NULL, as '' does in the SQL.
Value text(const QString& value) { return value.isEmpty() ? Value() : Value(value.toUtf8()); }

}  // namespace

// Returns the logged statements from index from on whose text contains part, ignoring case; an
// empty part returns all of them.
QStringList OracleFakeServer::statements(const QString& part, size_t from) const {
  QStringList found;
  for (size_t i = from; i < log.size(); ++i)
    if (part.isEmpty() || log.at(i).sql.contains(part, Qt::CaseInsensitive)) found << log.at(i).sql;
  return found;
}

const OracleFakeServer::Table* OracleFakeServer::table(const QString& qualified) const {
  // The key is uppercased to match the stored OWNER.NAME keys; the pointer is valid until tables_
  // changes.
  const auto it = tables_.find(qualified.toUpper());
  return it == tables_.end() ? nullptr : &it->second;
}

void OracleFakeServer::commit() {
  // The snapshot copies the whole table map, indexes included.
  committed_ = tables_;
  dirty_ = false;
}

void OracleFakeServer::rollback() {
  tables_ = committed_;
  dirty_ = false;
}

TOracleResult OracleFakeServer::execute(const QString& sql, const TOracleBinds& binds) {
  // Logged first, so statements that fail or are scripted still show up in statements().
  log.push_back({sql, binds});
  // Scripted answers are tried in order and the first match wins; a nonzero errorCode throws
  // instead of returning the result.
  for (const Answer& answer : answers) {
    if (!answer.pattern.match(sql).hasMatch()) continue;
    if (answer.errorCode != 0) oraError(answer.errorCode, QStringLiteral("scripted error"));
    return answer.result;
  }
  const QStringList values = literals(sql);
  const auto tableOf = [&]() -> const Table* {
    return values.size() >= 2 ? table(values.at(0) + u'.' + values.at(1)) : nullptr;
  };
  TOracleResult result;
  // Tested before the plain ALL_IND_COLUMNS branch, whose text this query also contains. Each
  // index column yields one row, with DATA_DEFAULT set to the hidden column's expression or NULL
  // for a plain column.
  if (sql.contains(QStringLiteral("from ALL_IND_COLUMNS aic inner join ALL_TAB_COLS"), Qt::CaseInsensitive)) {
    const bool withIndex = sql.contains(QStringLiteral("aic.*"));
    result.columns = withIndex ? QStringList{QStringLiteral("INDEX_NAME"), QStringLiteral("COLUMN_NAME"),
                                             QStringLiteral("COLUMN_POSITION"), QStringLiteral("DATA_DEFAULT")}
                               : QStringList{QStringLiteral("DATA_DEFAULT")};
    result.blobColumns.assign(size_t(result.columns.size()), false);
    if (const Table* found = tableOf())
      for (const Index& index : found->indexes)
        for (int i = 0; i < index.columns.size(); ++i) {
          const auto column = std::find_if(found->columns.begin(), found->columns.end(),
                                           [&](const Column& c) { return c.name == index.columns.at(i); });
          const Value expression = text(column->expression);
          if (withIndex)
            result.rows.push_back({text(index.name), text(index.columns.at(i)), text(QString::number(i + 1)), expression});
          else
            result.rows.push_back({expression});
        }
    return result;
  }
  if (sql.contains(QStringLiteral("from ALL_IND_COLUMNS"), Qt::CaseInsensitive)) {
    result.columns = {QStringLiteral("INDEX_NAME"), QStringLiteral("COLUMN_NAME"), QStringLiteral("COLUMN_POSITION")};
    result.blobColumns.assign(3, false);
    if (const Table* found = tableOf())
      for (const Index& index : found->indexes)
        for (int i = 0; i < index.columns.size(); ++i)
          result.rows.push_back({text(index.name), text(index.columns.at(i)), text(QString::number(i + 1))});
    return result;
  }
  if (sql.contains(QStringLiteral("from ALL_TAB_COLUMNS"), Qt::CaseInsensitive)) {
    result.columns = {QStringLiteral("COLUMN_NAME"), QStringLiteral("CHAR_USED"), QStringLiteral("CHAR_LENGTH"),
                      QStringLiteral("DATA_TYPE")};
    result.blobColumns.assign(4, false);
    // Hidden expression columns are left out. CHAR_USED is "C" or "B" only for VARCHAR2, and
    // CHAR_LENGTH is 0 for other types.
    if (const Table* found = tableOf())
      for (const Column& column : found->columns) {
        if (!column.expression.isEmpty()) continue;
        const bool varchar = column.type == QStringLiteral("VARCHAR2");
        result.rows.push_back({text(column.name), varchar ? text(column.charUsed ? QStringLiteral("C") : QStringLiteral("B")) : Value(),
                               text(QString::number(varchar ? column.length : 0)), text(column.type)});
      }
    return result;
  }
  // The resource limits are fixed: one row saying sessions are unlimited.
  if (sql.contains(QStringLiteral("user_resource_limits"), Qt::CaseInsensitive)) {
    result.columns = {QStringLiteral("RESOURCE_NAME"), QStringLiteral("LIMIT")};
    result.blobColumns.assign(2, false);
    result.rows.push_back({text(QStringLiteral("SESSIONS_PER_USER")), text(QStringLiteral("UNLIMITED"))});
    return result;
  }
  // schemaUser was set by the calling session, so unqualified names resolve in its schema.
  return OracleFakeSql(*this, sql, binds, schemaUser).run();
}

void OracleFakeSession::Logon(const QString& logonUser, const QString& password, const QString& logonAlias) {
  // An empty requiredPassword accepts any password; otherwise a mismatch throws ORA-01017.
  if (!server_->requiredPassword.isEmpty() && password != server_->requiredPassword)
    oraError(1017, QStringLiteral("invalid username/password; logon denied"));
  user = logonUser;
  alias = logonAlias;
  // The version text is copied at logon.
  versionText_ = server_->versionText;
  connected_ = true;
}

void OracleFakeSession::Logoff() {
  // Ending a session commits what it did, as the client does on a normal logoff.
  if (server_->dirty()) server_->commit();
  connected_ = false;
}

TOracleResult OracleFakeSession::Execute(const QString& sql, const TOracleBinds& binds) {
  // Throws ORA-03114 when not logged on.
  if (!connected_) oraError(3114, QStringLiteral("not connected to ORACLE"));
  // Set on each call, so sessions sharing one server each resolve names in their own schema; with
  // no user, SCOTT is used.
  server_->schemaUser = user.isEmpty() ? QStringLiteral("SCOTT") : user;
  return server_->execute(sql, binds);
}

void OracleFakeSession::Commit() {
  // Only explicit session commits are counted here; commits made implicitly by DDL are not.
  ++server_->commits;
  server_->commit();
}

void OracleFakeSession::Rollback() {
  ++server_->rollbacks;
  server_->rollback();
}

}  // namespace testsupport
