// The MySQL driver's replacement of tables by their filled copies: one RENAME TABLE, the users'
// foreign keys carried onto the new tables, and the settling of a replacement that ended on its
// way.
//
// The server renames the pairs of one RENAME TABLE one after the other and undoes none of them
// when the statement's connection is lost while it renames: the tables are then part new, part
// old, and a table may be missing. Before the rename a marker table names every table with its
// copy and its old copy; from which of the three names the server holds, SettleReplaceTables
// tells how far the rename came. Once every table is renamed the new catalogue stands (the keys
// are carried, the old tables dropped); before, the renames done are undone.
//
// Other accounts may write into the database (a workstation's account creates tables and writes
// rows): the marker and a table of a copy's name are data checked here, never statements run or
// tables taken on their name. The settling acts only on the names ReplaceTables gives, each
// quoted, on tables that bear the comment CreateTable writes on copies, and makes a users' key
// from its parts.

#include "database/drivers/mysql/OrlDbsDataMySQLDAC.h"

#include "database/core/OrlDbsData.h"
#include "foundation/translation/OrlTrans.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cstdlib>

namespace {

// The server's error when a statement waited for a lock longer than the session allows.
constexpr qint64 kLockWaitTimeout = 1205;
// How long a settling waits in tries for other connections' use of the tables.
constexpr int kLongestSettleMs = 60 * 60 * 1000;
// The examples of rows without their parent a refused key names.
constexpr int kKeyRowExamples = 3;

QString marker() { return QString::fromUtf16(kMySQLReplacingMarker); }

QString quoted(const QString& name) { return u'`' + QString(name).replace(u'`', QStringLiteral("``")) + u'`'; }

QString oldCopyName(const QString& table) { return (QStringLiteral("orlold_") + table).left(64); }

const QStringList& keyRules() {
  static const QStringList rules{"RESTRICT", "CASCADE", "SET NULL", "NO ACTION", "SET DEFAULT"};
  return rules;
}

QString ruleOf(const QByteArray& rule) {
  const QString text = QString::fromUtf8(rule).toUpper();
  return keyRules().contains(text) ? text : QStringLiteral("RESTRICT");
}

QString quotedList(const QStringList& names) {
  QStringList quotedNames;
  for (const QString& name : names) quotedNames << quoted(name);
  return quotedNames.join(QStringLiteral(", "));
}

// The names of a quotedList; false where the text is not one (an empty list is none either).
bool parseQuotedList(const QString& text, QStringList& names) {
  names.clear();
  qsizetype at = 0;
  while (at < text.size()) {
    if (!names.isEmpty()) {
      if (!text.mid(at).startsWith(QLatin1String(", "))) return false;
      at += 2;
    }
    if (at >= text.size() || text.at(at) != u'`') return false;
    QString name;
    for (++at;; ++at) {
      if (at >= text.size()) return false;
      if (text.at(at) != u'`') {
        name += text.at(at);
      } else if (at + 1 < text.size() && text.at(at + 1) == u'`') {
        name += u'`';
        ++at;
      } else {
        break;
      }
    }
    ++at;
    if (name.isEmpty()) return false;
    names << name;
  }
  return !names.isEmpty();
}

// The marker's columns, in their order; a marker of other columns is none of this layout's.
constexpr char kMarkerColumns[] = "kind,target,staging,old,keyschema,keytable,keyname,keycolumns,keyrefcolumns,ondelete,onupdate,renamer,serverstart";

// How far apart two readings of the server's start may lie and be one start: each is a whole
// second of the server's clock less its uptime in whole seconds.
constexpr qint64 kServerStartSlackSeconds = 3;

// What every refusal to touch a table says the administrator can do.
QString notOwnAdvice() {
  return QStringLiteral("The installation changed nothing and neither drops nor changes that table; until it is removed or renamed on the "
                        "server, every run of the installation ends here, and the catalogue and the users' tables stay as they are.");
}

}  // namespace

struct TOrlDbsDataBaseMySQLDAC::ReplacedTable {
  QString target;
  QString staging;
  // Empty where the table was not there before.
  QString old;
};

struct TOrlDbsDataBaseMySQLDAC::UsersKey {
  QString schema;
  QString table;
  QString name;
  QString referenced;
  QStringList columns;
  QStringList referencedColumns;
  QString onDelete = QStringLiteral("RESTRICT");
  QString onUpdate = QStringLiteral("RESTRICT");

  QString definitionTo(const QString& database, const QString& parent) const {
    // RESTRICT is the server's default: named, a key made in place would read NO ACTION.
    const auto rule = [](const char* event, const QString& action) {
      return action == QLatin1String("RESTRICT") ? QString() : QStringLiteral(" ON %1 %2").arg(QLatin1String(event), action);
    };
    return QStringLiteral("CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3.%4 (%5)")
               .arg(quoted(name), quotedList(columns), quoted(database), quoted(parent), quotedList(referencedColumns)) +
           rule("DELETE", onDelete) + rule("UPDATE", onUpdate);
  }
  QString shown() const {
    return table + QStringLiteral(": ") + name + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") -> ") +
           referenced + QStringLiteral(" (") + referencedColumns.join(QStringLiteral(", ")) + u')';
  }
  QString alterTable() const { return QStringLiteral("ALTER TABLE ") + quoted(schema) + u'.' + quoted(table) + u' '; }
};

QStringList TOrlDbsDataBaseMySQLDAC::serverTableNames() {
  QStringList names;
  for (const QByteArrayList& row : RunDirect(QStringLiteral("SHOW TABLES")))
    if (!row.isEmpty()) names << QString::fromUtf8(row.first());
  return names;
}

bool TOrlDbsDataBaseMySQLDAC::sameTableName(const QString& a, const QString& b) const {
  return a.compare(b, caseSensitiveNames_ ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

std::vector<TOrlDbsDataBaseMySQLDAC::UsersKey> TOrlDbsDataBaseMySQLDAC::usersKeysTo(const QStringList& referenced,
                                                                                    const QStringList& own) {
  const QString database = QString::fromUtf8(RunDirect(QStringLiteral("SELECT DATABASE()")).value(0).value(0));
  const auto listed = [this](const QStringList& names, const QString& name) {
    return std::any_of(names.begin(), names.end(), [&](const QString& entry) { return sameTableName(entry, name); });
  };
  const auto literal = [this](const QString& text) { return u'\'' + QString::fromUtf8(EscapeString(text)) + u'\''; };
  std::vector<UsersKey> keys;
  for (const QByteArrayList& row :
       RunDirect(QStringLiteral("SELECT CONSTRAINT_SCHEMA, TABLE_NAME, CONSTRAINT_NAME, REFERENCED_TABLE_NAME, DELETE_RULE, UPDATE_RULE FROM "
                                "information_schema.REFERENTIAL_CONSTRAINTS WHERE UNIQUE_CONSTRAINT_SCHEMA = DATABASE() ORDER BY "
                                "CONSTRAINT_SCHEMA, TABLE_NAME, CONSTRAINT_NAME"))) {
    UsersKey key;
    key.schema = QString::fromUtf8(row.value(0));
    key.table = QString::fromUtf8(row.value(1));
    key.name = QString::fromUtf8(row.value(2));
    key.referenced = QString::fromUtf8(row.value(3));
    key.onDelete = ruleOf(row.value(4));
    key.onUpdate = ruleOf(row.value(5));
    // A key among the replacement's own tables goes with them.
    if (!listed(referenced, key.referenced) || (key.schema == database && listed(own, key.table))) continue;
    // The columns, read for the key's table alone: the server reads no other table's.
    for (const QByteArrayList& column :
         RunDirect(QStringLiteral("SELECT COLUMN_NAME, REFERENCED_COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = "
                                  "%1 AND TABLE_NAME = %2 AND CONSTRAINT_NAME = %3 ORDER BY ORDINAL_POSITION")
                       .arg(literal(key.schema), literal(key.table), literal(key.name)))) {
      key.columns << QString::fromUtf8(column.value(0));
      key.referencedColumns << QString::fromUtf8(column.value(1));
    }
    keys.push_back(key);
  }
  return keys;
}

void TOrlDbsDataBaseMySQLDAC::checkKeyFits(const UsersKey& key, const QString& replacement) {
  const auto literal = [this](const QString& text) { return u'\'' + QString::fromUtf8(EscapeString(text)) + u'\''; };
  const auto refuse = [&](const QString& reason, bool rows) {
    QStringList lines{TranslateWide(QStringLiteral("!!Ein Schlüssel einer Benutzertabelle auf dem Server verweist auf eine Katalogtabelle, "
                                                   "deren neue Version ihn nicht halten kann:")),
                      key.shown(), u'(' + reason + u')',
                      TranslateWide(rows ? QStringLiteral("!!Berichtigen oder löschen Sie diese Zeilen, oder entfernen Sie den Schlüssel auf "
                                                          "dem Server; bis dahin endet jeder Lauf der Installation hier, und der Katalog "
                                                          "bleibt, wie er war.")
                                         : QStringLiteral("!!Ändern oder entfernen Sie den Schlüssel auf dem Server; bis dahin endet jeder "
                                                          "Lauf der Installation hier, und der Katalog bleibt, wie er war."))};
    throw EOrlDbsLayoutRefused(lines.join(QStringLiteral("\r\n")), TypeName(), 0);
  };
  // The columns' types: the server keeps a key only between columns of one kind.
  struct Column {
    QString dataType;
    QString columnType;
    QString collation;
  };
  const auto columnsOf = [&](const QString& schema, const QString& table) {
    QHash<QString, Column> columns;
    for (const QByteArrayList& row :
         RunDirect(QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, COLUMN_TYPE, COLLATION_NAME FROM information_schema.COLUMNS WHERE "
                                  "TABLE_SCHEMA = %1 AND TABLE_NAME = %2")
                       .arg(schema.isEmpty() ? QStringLiteral("DATABASE()") : literal(schema), literal(table))))
      columns.insert(QString::fromUtf8(row.value(0)).toUpper(),
                     {QString::fromUtf8(row.value(1)).toLower(), QString::fromUtf8(row.value(2)).toLower(), QString::fromUtf8(row.value(3))});
    return columns;
  };
  const QHash<QString, Column> own = columnsOf(key.schema, key.table);
  const QHash<QString, Column> parent = columnsOf(QString(), replacement);
  static const QStringList texts{"char", "varchar"};
  const auto numberType = [](const QString& type) { return QString(type).remove(QRegularExpression(QStringLiteral("\\(\\d+\\)"))); };
  for (int i = 0; i < key.columns.size(); ++i) {
    const auto mine = own.constFind(key.columns.at(i).toUpper());
    const auto theirs = parent.constFind(key.referencedColumns.at(i).toUpper());
    if (theirs == parent.constEnd())
      refuse(TranslateWide(QStringLiteral("!!Die neue Version der Tabelle hat die Spalte nicht:")) + u' ' + key.referencedColumns.at(i), false);
    if (mine == own.constEnd()) continue;
    const bool fits = texts.contains(mine->dataType) ? texts.contains(theirs->dataType) && mine->collation == theirs->collation
                                                     : numberType(mine->columnType) == numberType(theirs->columnType);
    if (!fits)
      refuse(TranslateWide(QStringLiteral("!!Die Spalte hat in der neuen Version einen anderen Typ:")) + u' ' + key.referencedColumns.at(i) +
                 QStringLiteral(" ") + theirs->columnType + u' ' + theirs->collation + QStringLiteral(", ") + key.table + u'.' +
                 key.columns.at(i) + u' ' + mine->columnType + u' ' + mine->collation,
             false);
  }
  // An index that begins with the referenced columns.
  QHash<QString, QStringList> indexes;
  for (const QByteArrayList& row :
       RunDirect(QStringLiteral("SELECT INDEX_NAME, COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
                                "TABLE_NAME = %1 ORDER BY INDEX_NAME, SEQ_IN_INDEX")
                     .arg(literal(replacement))))
    indexes[QString::fromUtf8(row.value(0))] << QString::fromUtf8(row.value(1)).toUpper();
  QStringList wanted;
  for (const QString& column : key.referencedColumns) wanted << column.toUpper();
  if (std::none_of(indexes.begin(), indexes.end(), [&](const QStringList& columns) { return columns.mid(0, wanted.size()) == wanted; }))
    refuse(TranslateWide(QStringLiteral("!!Die neue Version der Tabelle hat keinen Index, der mit den Spalten des Schlüssels beginnt")), false);
  // Every row of the key's table has its parent in the new table; a row with an empty column of
  // the key needs none, as the server sees it.
  QStringList filled;
  QStringList matched;
  QStringList shownColumns;
  for (int i = 0; i < key.columns.size(); ++i) {
    filled << QStringLiteral("c.") + quoted(key.columns.at(i)) + QStringLiteral(" IS NOT NULL");
    matched << QStringLiteral("p.") + quoted(key.referencedColumns.at(i)) + QStringLiteral(" = c.") + quoted(key.columns.at(i));
    shownColumns << QStringLiteral("c.") + quoted(key.columns.at(i));
  }
  const QString orphans = QStringLiteral(" FROM %1.%2 c WHERE %3 AND NOT EXISTS (SELECT 1 FROM %4 p WHERE %5)")
                              .arg(quoted(key.schema), quoted(key.table), filled.join(QStringLiteral(" AND ")), quoted(replacement),
                                   matched.join(QStringLiteral(" AND ")));
  const qint64 count = RunDirect(QStringLiteral("SELECT COUNT(*)") + orphans).value(0).value(0).toLongLong();
  if (count == 0) return;
  QStringList examples;
  for (const QByteArrayList& row :
       RunDirect(QStringLiteral("SELECT ") + shownColumns.join(QStringLiteral(", ")) + orphans + QStringLiteral(" LIMIT %1").arg(kKeyRowExamples))) {
    QStringList values;
    for (const QByteArray& value : row) values << QString::fromUtf8(value);
    examples << u'(' + values.join(QStringLiteral(", ")) + u')';
  }
  refuse(TranslateWide(QStringLiteral("!!Zeilen ohne ihr Gegenstück in der neuen Version der Tabelle:")) + u' ' + QString::number(count) +
             QStringLiteral(", ") + TranslateWide(QStringLiteral("!!zum Beispiel")) + u' ' + examples.join(QStringLiteral("; ")),
         true);
}

void TOrlDbsDataBaseMySQLDAC::runInTries(const QString& sql, int tryMs, bool withoutKeyChecks) {
  QElapsedTimer waited;
  waited.start();
  const auto restore = [this, withoutKeyChecks] {
    try {
      setLockWait(-1);
      if (withoutKeyChecks) RunDirect(QStringLiteral("SET SESSION foreign_key_checks = 1"));
    } catch (const VQDBException&) {
      // The statement's own outcome is the one to tell; a lost connection takes the session along.
    }
  };
  for (;;) {
    setLockWait(int((std::max(tryMs, 1) + 999) / 1000));
    if (withoutKeyChecks) RunDirect(QStringLiteral("SET SESSION foreign_key_checks = 0"));
    try {
      RunDirect(sql);
      restore();
      return;
    } catch (const VQDBException& e) {
      restore();
      if (e.NativeError() != kLockWaitTimeout || waited.elapsed() >= kLongestSettleMs) throw;
    }
    // The readers that waited behind the try have their turn before the next.
    QThread::msleep(static_cast<unsigned long>(std::max(tryMs / 3, 20)));
  }
}

struct TOrlDbsDataBaseMySQLDAC::Marker {
  std::vector<ReplacedTable> tables;
  std::vector<UsersKey> keys;
  // The renaming connection, and the server's start when it renamed (seconds of the server's
  // clock): another start means the connection is gone, whatever connection has its number now.
  qint64 renamer = 0;
  qint64 serverStart = 0;
};

QString TOrlDbsDataBaseMySQLDAC::tableComment(const QString& name) {
  const auto literal = [this](const QString& text) { return u'\'' + QString::fromUtf8(EscapeString(text)) + u'\''; };
  for (const QByteArrayList& row : RunDirect(QStringLiteral("SELECT TABLE_NAME, TABLE_COMMENT FROM information_schema.TABLES WHERE "
                                                            "TABLE_SCHEMA = DATABASE() AND LOWER(TABLE_NAME) = LOWER(%1)")
                                                 .arg(literal(name))))
    if (sameTableName(QString::fromUtf8(row.value(0)), name)) return QString::fromUtf8(row.value(1));
  return {};
}

bool TOrlDbsDataBaseMySQLDAC::MadeAsCopy(const QString& name, const QString& prefix) {
  // Named as TableExists and DropTable take names.
  const QString comment = tableComment(GetPhysicalTableName(name));
  const QString mark = QString::fromUtf16(kMySQLCopyComment);
  if (prefix.isEmpty()) return comment.startsWith(mark);
  return comment.compare(mark + prefix, Qt::CaseInsensitive) == 0;
}

namespace {

// The server's start, in seconds of its clock.
qint64 serverStartOf(const QList<QByteArrayList>& rows) { return rows.value(0).value(0).toLongLong(); }
const QString kServerStartSql = QStringLiteral(
    "SELECT CAST(UNIX_TIMESTAMP() - VARIABLE_VALUE AS SIGNED) FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME'");

}  // namespace

bool TOrlDbsDataBaseMySQLDAC::ReplaceTables(const QStringList& tables, const QString& prefix, int waitMs) {
  QueryCache().Clear();
  // What an earlier replacement left unfinished is made whole first: its old tables are the only
  // copy of a table until then. One of other tables or copies is none of this replacement's.
  if (SettleReplaceTables(tables, QRegularExpression::escape(prefix), waitMs) == TReplaceSettled::Waiting) return false;
  const QStringList present = serverTableNames();
  const auto exists = [&](const QString& name) {
    return std::any_of(present.begin(), present.end(), [&](const QString& entry) { return sameTableName(entry, name); });
  };
  std::vector<ReplacedTable> replaced;
  QStringList own;
  QStringList targets;
  QStringList leftOld;
  QStringList unmarked;
  QStringList renames;
  const QString mark = QString::fromUtf16(kMySQLCopyComment);
  for (const QString& table : tables) {
    ReplacedTable entry;
    entry.target = GetPhysicalTableName(table);
    entry.staging = GetPhysicalTableName(prefix + table);
    if (exists(entry.target)) {
      entry.old = oldCopyName(entry.target);
      if (!tableComment(entry.target).startsWith(mark)) unmarked << entry.target;
    }
    if (exists(oldCopyName(entry.target))) {
      // Dropped below: only an old copy of the driver's own, never a table of its name.
      if (!MadeAsCopy(oldCopyName(entry.target), QString()))
        throw EOrlDbsNotOwnTable(QStringLiteral("The table %1 on the server has the name of an old copy of the catalogue table %2, but "
                                                "the installation did not make it.")
                                         .arg(oldCopyName(entry.target), entry.target) +
                                     u' ' + notOwnAdvice(),
                                 TypeName(), 0);
      leftOld << oldCopyName(entry.target);
    }
    own << entry.target << entry.staging << oldCopyName(entry.target);
    targets << entry.target;
    if (!entry.old.isEmpty()) renames << quoted(entry.target) + QStringLiteral(" TO ") + quoted(entry.old);
    renames << quoted(entry.staging) + QStringLiteral(" TO ") + quoted(entry.target);
    replaced.push_back(entry);
  }
  // The users' keys to a table go to its new copy; so do those an older run left on an old copy
  // it could not drop.
  const QString database = QString::fromUtf8(RunDirect(QStringLiteral("SELECT DATABASE()")).value(0).value(0));
  std::vector<UsersKey> keys = usersKeysTo(targets + leftOld, own);
  const auto entryOf = [&](const QString& name) {
    return std::find_if(replaced.begin(), replaced.end(),
                        [&](const ReplacedTable& entry) { return sameTableName(entry.target, name) || sameTableName(oldCopyName(entry.target), name); });
  };
  for (UsersKey& key : keys) {
    const auto entry = entryOf(key.referenced);
    if (entry == replaced.end()) continue;
    checkKeyFits(key, entry->staging);
    if (!sameTableName(key.referenced, entry->target)) {
      // An old copy is no table of the catalogue: the key goes back to the table now, and from
      // there to the new one with the others.
      runInTries(key.alterTable() + QStringLiteral("DROP FOREIGN KEY ") + quoted(key.name), waitMs);
      runInTries(key.alterTable() + QStringLiteral("ADD ") + key.definitionTo(database, entry->target), waitMs, true);
    }
    key.referenced = entry->target;
  }
  if (!leftOld.isEmpty()) runInTries(QStringLiteral("DROP TABLE IF EXISTS ") + quotedList(leftOld), waitMs, true);
  // A table the catalogue had before copies were marked gets the mark now, so that its old copy
  // is known as the driver's own should the run end before it goes. The change waits for the
  // table's readers as the rename does.
  for (const QString& table : std::as_const(unmarked)) {
    setLockWait(int((std::max(waitMs, 0) + 999) / 1000));
    try {
      RunDirect(QStringLiteral("ALTER TABLE %1 COMMENT '%2'").arg(quoted(table), QString::fromUtf8(EscapeString(mark))));
    } catch (const VQDBException& e) {
      try {
        setLockWait(-1);
      } catch (const VQDBException&) {
        // The change's own failure is the one to tell.
      }
      if (e.NativeError() != kLockWaitTimeout) throw;
      return false;
    }
    setLockWait(-1);
  }
  // A trigger stays with its table and goes with the old one. Its statement is the server's to
  // keep and its definer may be an account the installer cannot act as: the administrator is told
  // to make it anew.
  QStringList triggers;
  for (const QByteArrayList& row : RunDirect(QStringLiteral("SELECT TRIGGER_NAME, ACTION_TIMING, EVENT_MANIPULATION, EVENT_OBJECT_TABLE FROM "
                                                            "information_schema.TRIGGERS WHERE EVENT_OBJECT_SCHEMA = DATABASE() ORDER BY 4, 1")))
    if (std::any_of(targets.begin(), targets.end(), [&](const QString& target) { return sameTableName(target, QString::fromUtf8(row.value(3))); }))
      triggers << QStringLiteral("The trigger %1 (%2 %3 ON %4) went with the old catalogue table %4 and is not on the new one; make it anew "
                                 "on the server.")
                      .arg(QString::fromUtf8(row.value(0)), QString::fromUtf8(row.value(1)), QString::fromUtf8(row.value(2)),
                           QString::fromUtf8(row.value(3)));
  const auto literal = [this](const QString& text) {
    return text.isNull() ? QStringLiteral("NULL") : u'\'' + QString::fromUtf8(EscapeString(text)) + u'\'';
  };
  // The marker names the connection that renames too: the server carries on with a statement
  // whose connection it ended until the statement notices, so the settling waits for it.
  QStringList rows;
  for (const ReplacedTable& entry : replaced)
    rows << QStringLiteral("SELECT 'table' AS kind, %1 AS target, %2 AS staging, %3 AS old, NULL AS keyschema, NULL AS keytable, NULL "
                           "AS keyname, NULL AS keycolumns, NULL AS keyrefcolumns, NULL AS ondelete, NULL AS onupdate, CONNECTION_ID() AS "
                           "renamer, (%4) AS serverstart")
                .arg(literal(entry.target), literal(entry.staging), literal(entry.old.isEmpty() ? QString() : entry.old), kServerStartSql);
  for (const UsersKey& key : keys)
    rows << QStringLiteral("SELECT 'key', %1, NULL, NULL, %2, %3, %4, %5, %6, %7, %8, CONNECTION_ID(), (%9)")
                .arg(literal(key.referenced), literal(key.schema), literal(key.table), literal(key.name), literal(quotedList(key.columns)),
                     literal(quotedList(key.referencedColumns)), literal(key.onDelete), literal(key.onUpdate), kServerStartSql);
  RunDirect(QStringLiteral("CREATE TABLE %1 (kind VARCHAR(8) NOT NULL, target VARCHAR(64), staging VARCHAR(64), old VARCHAR(64), "
                           "keyschema VARCHAR(64), keytable VARCHAR(64), keyname VARCHAR(64), keycolumns TEXT, keyrefcolumns TEXT, "
                           "ondelete VARCHAR(11), onupdate VARCHAR(11), renamer BIGINT, serverstart BIGINT) CHARACTER SET utf8 COMMENT '%2' ")
                .arg(quoted(marker()), QString::fromUtf16(kMySQLReplacingMarkerComment)) +
            rows.join(QStringLiteral(" UNION ALL ")));
  // The rename waits for the readers of the tables, and every later reader waits behind it: the
  // wait is bounded so that others wait no longer either.
  setLockWait(int((std::max(waitMs, 0) + 999) / 1000));
  try {
    RunDirect(QStringLiteral("RENAME TABLE ") + renames.join(QStringLiteral(", ")));
  } catch (const VQDBException& e) {
    try {
      setLockWait(-1);
    } catch (const VQDBException&) {
      // The rename's own failure is the one to tell.
    }
    if (e.NativeError() != kLockWaitTimeout) throw;
    // The rename waited and renamed nothing: the marker goes.
    RunDirect(QStringLiteral("DROP TABLE IF EXISTS ") + quoted(marker()));
    return false;
  }
  setLockWait(-1);
  replaceNotes_ = triggers;
  completeReplacement(replaced, keys, waitMs);
  return true;
}

void TOrlDbsDataBaseMySQLDAC::completeReplacement(const std::vector<ReplacedTable>& tables, const std::vector<UsersKey>& recorded,
                                                  int tryMs) {
  const QString database = QString::fromUtf8(RunDirect(QStringLiteral("SELECT DATABASE()")).value(0).value(0));
  QStringList olds;
  QStringList own;
  for (const ReplacedTable& entry : tables) {
    own << entry.target << entry.staging;
    if (entry.old.isEmpty()) continue;
    own << entry.old;
    olds << entry.old;
  }
  QStringList refused;
  const auto add = [&](const UsersKey& key, const QString& definition) {
    try {
      runInTries(key.alterTable() + QStringLiteral("ADD ") + definition, tryMs, true);
    } catch (const VQDBException& e) {
      if (e.NativeError() == kLockWaitTimeout) throw;
      refused << key.table + QStringLiteral(": ") + definition + QStringLiteral(" (") + e.Message() + u')';
    }
  };
  // The keys that still refer to an old table go to its successor: dropped and made anew, the
  // server checking nothing (the rows were checked before the rename), which changes no row.
  for (const UsersKey& key : usersKeysTo(olds, own)) {
    const auto entry = std::find_if(tables.begin(), tables.end(), [&](const ReplacedTable& table) { return sameTableName(table.old, key.referenced); });
    if (entry == tables.end()) continue;
    runInTries(key.alterTable() + QStringLiteral("DROP FOREIGN KEY ") + quoted(key.name), tryMs);
    add(key, key.definitionTo(database, entry->target));
  }
  // A key dropped by a run that ended before it made it anew. Keys are moved before the old
  // tables go, so only while the old table of the key's is there can one be missing.
  const auto literal = [this](const QString& text) { return u'\'' + QString::fromUtf8(EscapeString(text)) + u'\''; };
  const QStringList present = serverTableNames();
  for (const UsersKey& key : recorded) {
    const auto entry = std::find_if(tables.begin(), tables.end(), [&](const ReplacedTable& table) { return sameTableName(table.target, key.referenced); });
    if (entry == tables.end() || entry->old.isEmpty() ||
        std::none_of(present.begin(), present.end(), [&](const QString& name) { return sameTableName(name, entry->old); }))
      continue;
    const QString found = QString::fromUtf8(
        RunDirect(QStringLiteral("SELECT COUNT(*) FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = %1 AND "
                                 "TABLE_NAME = %2 AND CONSTRAINT_NAME = %3")
                      .arg(literal(key.schema), literal(key.table), literal(key.name)))
            .value(0)
            .value(0));
    if (found == QLatin1String("0")) add(key, key.definitionTo(database, key.referenced));
  }
  if (!olds.isEmpty()) runInTries(QStringLiteral("DROP TABLE IF EXISTS ") + quotedList(olds), tryMs, true);
  RunDirect(QStringLiteral("DROP TABLE IF EXISTS ") + quoted(marker()));
  if (!refused.isEmpty())
    throw VQDBException(TranslateWide(QStringLiteral("!!Die Katalogtabellen wurden ersetzt, aber der Server hat diese Schlüssel der "
                                                     "Benutzertabellen nicht auf die neuen Tabellen übernommen; legen Sie sie neu an:")) +
                            QStringLiteral("\r\n") + refused.join(QStringLiteral("\r\n")),
                        TypeName(), 0);
}

TOrlDbsDataBaseMySQLDAC::Marker TOrlDbsDataBaseMySQLDAC::readMarker(const QString& spelled, const QStringList& tables,
                                                                    const QString& copyPrefix) {
  const auto literal = [this](const QString& text) { return u'\'' + QString::fromUtf8(EscapeString(text)) + u'\''; };
  const QString markerTable = quoted(spelled);
  const QString columns = QString::fromUtf8(
      RunDirect(QStringLiteral("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION SEPARATOR ',') FROM information_schema.COLUMNS "
                               "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = %1")
                    .arg(literal(spelled)))
          .value(0)
          .value(0));
  if (columns.compare(QLatin1String(kMarkerColumns), Qt::CaseInsensitive) != 0 ||
      tableComment(spelled) != QString::fromUtf16(kMySQLReplacingMarkerComment))
    throw EOrlDbsNotOwnTable(QStringLiteral("The table %1 on the server is not the marker the installation writes while it replaces the "
                                            "catalogue tables (its columns or its comment differ); the installation takes nothing from it.")
                                     .arg(spelled) +
                                 u' ' + notOwnAdvice(),
                             TypeName(), 0);
  const QString database = QString::fromUtf8(RunDirect(QStringLiteral("SELECT DATABASE()")).value(0).value(0));
  const QRegularExpression prefixPattern(QRegularExpression::anchoredPattern(copyPrefix), QRegularExpression::CaseInsensitiveOption);
  const auto listed = [this](const QStringList& names, const QString& entry) {
    return std::any_of(names.begin(), names.end(), [&](const QString& candidate) { return sameTableName(candidate, entry); });
  };
  Marker marker;
  QStringList targets;
  bool first = true;
  const QList<QByteArrayList> rows = RunDirect(QStringLiteral("SELECT kind, target, staging, old, keyschema, keytable, keyname, keycolumns, "
                                                              "keyrefcolumns, ondelete, onupdate, renamer, serverstart FROM ") +
                                               markerTable + QStringLiteral(" ORDER BY kind DESC"));
  for (const QByteArrayList& row : rows) {
    QStringList shown;
    for (const QByteArray& value : row) shown << (value.isNull() ? QStringLiteral("NULL") : QString::fromUtf8(value));
    const auto refuse = [&](const QString& reason) {
      throw EOrlDbsNotOwnTable(QStringLiteral("The table %1 on the server holds a row the installation did not write: (%2); %3. The "
                                              "installation takes nothing from it.")
                                       .arg(spelled, shown.join(QStringLiteral(", ")), reason) +
                                   u' ' + notOwnAdvice(),
                               TypeName(), 0);
    };
    const auto text = [&](int column) { return row.value(column).isNull() ? QString() : QString::fromUtf8(row.value(column)); };
    const auto empty = [&](std::initializer_list<int> fields) {
      return std::all_of(fields.begin(), fields.end(), [&](int column) { return row.value(column).isNull(); });
    };
    bool numbers = false;
    const qint64 renamer = row.value(11).toLongLong(&numbers);
    bool startRead = false;
    const qint64 start = row.value(12).toLongLong(&startRead);
    if (!numbers || !startRead || renamer <= 0) refuse(QStringLiteral("it names no renaming connection"));
    if (!first && (renamer != marker.renamer || start != marker.serverStart)) refuse(QStringLiteral("another row names another connection"));
    first = false;
    marker.renamer = renamer;
    marker.serverStart = start;
    const QString target = text(1);
    if (row.value(0) == "table") {
      if (!empty({4, 5, 6, 7, 8, 9, 10})) refuse(QStringLiteral("a table's row names a key"));
      if (!listed(tables, target)) refuse(QStringLiteral("%1 is no table the installation replaces").arg(target));
      if (listed(targets, target)) refuse(QStringLiteral("%1 is named twice").arg(target));
      const QString staging = text(2);
      if (staging.size() <= target.size() || !sameTableName(staging.right(target.size()), target) ||
          !prefixPattern.match(staging.left(staging.size() - target.size())).hasMatch())
        refuse(QStringLiteral("%1 is no name of a copy of %2").arg(staging, target));
      const QString old = text(3);
      if (!row.value(3).isNull() && !sameTableName(old, oldCopyName(target)))
        refuse(QStringLiteral("%1 is no name of an old copy of %2").arg(old, target));
      targets << target;
      marker.tables.push_back({target, staging, old});
    } else if (row.value(0) == "key") {
      if (!empty({2, 3})) refuse(QStringLiteral("a key's row names copies"));
      if (!listed(targets, target)) refuse(QStringLiteral("the key refers to %1, which the installation does not replace").arg(target));
      UsersKey key;
      key.schema = text(4);
      key.table = text(5);
      key.name = text(6);
      key.referenced = target;
      key.onDelete = text(9);
      key.onUpdate = text(10);
      if (key.table.isEmpty() || key.name.isEmpty()) refuse(QStringLiteral("the key has no table or no name"));
      if (!parseQuotedList(text(7), key.columns) || !parseQuotedList(text(8), key.referencedColumns) ||
          key.columns.size() != key.referencedColumns.size())
        refuse(QStringLiteral("the key's columns are no list of names, one for each referenced column"));
      if (!keyRules().contains(key.onDelete) || !keyRules().contains(key.onUpdate)) refuse(QStringLiteral("the key's rules are none of the server's"));
      // The key's table: one of this database that the replacement does not make, or one that
      // the server shows in the schema named.
      if (key.schema == database) {
        QStringList made;
        for (const ReplacedTable& entry : marker.tables) made << entry.target << entry.staging << oldCopyName(entry.target);
        if (listed(made, key.table)) refuse(QStringLiteral("the key's table is one the installation replaces"));
      }
      if (RunDirect(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = %1 AND TABLE_NAME = %2")
                        .arg(literal(key.schema), literal(key.table)))
              .value(0)
              .value(0) != "1")
        refuse(QStringLiteral("the server has no table %1.%2").arg(key.schema, key.table));
      marker.keys.push_back(key);
    } else {
      refuse(QStringLiteral("its kind is neither a table nor a key"));
    }
  }
  if (marker.tables.empty())
    throw EOrlDbsNotOwnTable(QStringLiteral("The table %1 on the server names no table; the installation takes nothing from it.").arg(spelled) +
                                 u' ' + notOwnAdvice(),
                             TypeName(), 0);
  return marker;
}

TReplaceSettled TOrlDbsDataBaseMySQLDAC::SettleReplaceTables(const QStringList& tables, const QString& copyPrefix, int tryMs) {
  QueryCache().Clear();
  settleWaitsFor_.clear();
  const QStringList before = serverTableNames();
  const auto spelled = std::find_if(before.begin(), before.end(), [&](const QString& entry) { return sameTableName(entry, marker()); });
  if (spelled == before.end()) return TReplaceSettled::Nothing;
  QStringList physical;
  for (const QString& table : tables) physical << GetPhysicalTableName(table);
  const Marker found = readMarker(*spelled, physical, copyPrefix);
  // The server carries on with the rename of a connection it ended until the statement notices:
  // what the rename leaves is known once it no longer runs. After a restart of the server the
  // connection is gone, whichever has its number now.
  const qint64 start = serverStartOf(RunDirect(kServerStartSql));
  if (std::abs(start - found.serverStart) <= kServerStartSlackSeconds) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
      const QList<QByteArrayList> running =
          RunDirect(QStringLiteral("SELECT USER, LEFT(INFO, 120), USER = SUBSTRING_INDEX(USER(), '@', 1) FROM information_schema.PROCESSLIST "
                                   "WHERE ID = %1 AND ID <> CONNECTION_ID() AND INFO IS NOT NULL")
                        .arg(found.renamer));
      if (running.isEmpty()) break;
      const QString user = QString::fromUtf8(running.first().value(0));
      const QString statement = QString::fromUtf8(running.first().value(1)).simplified();
      // Connection numbers are not given twice while the server runs: a connection of that
      // number that does anything but rename was never the installation's.
      if (running.first().value(2) != "1" || !statement.startsWith(QLatin1String("RENAME TABLE"), Qt::CaseInsensitive))
        throw EOrlDbsNotOwnTable(QStringLiteral("The table %1 on the server names the connection %2 as the one renaming the catalogue "
                                                "tables, but that connection (of %3) runs: %4. The installation did not write this "
                                                "marker and takes nothing from it.")
                                         .arg(*spelled)
                                         .arg(found.renamer)
                                         .arg(user, statement) +
                                     u' ' + notOwnAdvice(),
                                 TypeName(), 0);
      if (waited.elapsed() >= std::max(tryMs, 1)) {
        settleWaitsFor_ = QStringLiteral("the connection %1 of %2, which still renames the catalogue tables").arg(found.renamer).arg(user);
        return TReplaceSettled::Waiting;
      }
      QThread::msleep(20);
    }
  }
  const QStringList present = serverTableNames();
  const auto exists = [&](const QString& name) {
    return !name.isEmpty() && std::any_of(present.begin(), present.end(), [&](const QString& entry) { return sameTableName(entry, name); });
  };
  // A copy the settling renames or drops is one the driver made: the copy with its own prefix,
  // an old copy with any.
  for (const ReplacedTable& entry : found.tables) {
    const QString prefix = entry.staging.left(entry.staging.size() - entry.target.size());
    for (const auto& [name, withPrefix] : {std::pair{entry.staging, prefix}, std::pair{entry.old, QString()}})
      if (exists(name) && !MadeAsCopy(name, withPrefix))
        throw EOrlDbsNotOwnTable(QStringLiteral("The table %1 on the server has the name of a copy of the catalogue table %2, but the "
                                                "installation did not make it.")
                                         .arg(name, entry.target) +
                                     u' ' + notOwnAdvice(),
                                 TypeName(), 0);
  }
  const std::vector<ReplacedTable>& tablesFound = found.tables;
  // Each table's rename, by the names the server holds: its copy's name gone means it was
  // renamed to the table's; the table's name gone means the old one was renamed away.
  bool allRenamed = true;
  bool noneRenamed = true;
  bool undoable = true;
  bool completable = true;
  QStringList undo;
  QStringList complete;
  QStringList lost;
  for (const ReplacedTable& entry : tablesFound) {
    const bool table = exists(entry.target);
    const bool copy = exists(entry.staging);
    const bool old = exists(entry.old);
    const bool hadTable = !entry.old.isEmpty();
    allRenamed = allRenamed && table && !copy;
    noneRenamed = noneRenamed && copy && (hadTable ? table && !old : !table);
    if (table && !copy) {
      undo << quoted(entry.target) + QStringLiteral(" TO ") + quoted(entry.staging);
      if (hadTable && old) undo << quoted(entry.old) + QStringLiteral(" TO ") + quoted(entry.target);
      undoable = undoable && (!hadTable || old);
    } else if (!table) {
      // Halfway: the old table renamed away, the copy not yet in its place.
      if (hadTable && old) undo << quoted(entry.old) + QStringLiteral(" TO ") + quoted(entry.target);
      if (copy) complete << quoted(entry.staging) + QStringLiteral(" TO ") + quoted(entry.target);
      undoable = undoable && (!hadTable || old);
      completable = completable && copy;
      if (!copy && !old) lost << entry.target;
    } else {
      // Not renamed: the table and its copy both there; an old copy beside them stands in the
      // way of either way, and no run of the driver leaves one so.
      if (old)
        throw VQDBException(QStringLiteral("An interrupted replacement of the catalogue tables left %1, its copy %2 and its old copy %3 "
                                           "all on the server; it can neither be completed nor undone.")
                                .arg(entry.target, entry.staging, entry.old),
                            TypeName(), 0);
      if (hadTable) complete << quoted(entry.target) + QStringLiteral(" TO ") + quoted(entry.old);
      complete << quoted(entry.staging) + QStringLiteral(" TO ") + quoted(entry.target);
    }
  }
  if (allRenamed) {
    completeReplacement(tablesFound, found.keys, tryMs);
    return TReplaceSettled::Completed;
  }
  if (noneRenamed) {
    RunDirect(QStringLiteral("DROP TABLE IF EXISTS ") + quoted(marker()));
    return TReplaceSettled::Nothing;
  }
  // Partly renamed: back to the old tables where every one of them is there, else on to the new
  // ones where every copy is.
  if (undoable && !undo.isEmpty()) {
    runInTries(QStringLiteral("RENAME TABLE ") + undo.join(QStringLiteral(", ")), tryMs);
    RunDirect(QStringLiteral("DROP TABLE IF EXISTS ") + quoted(marker()));
    return TReplaceSettled::Undone;
  }
  if (!completable || complete.isEmpty())
    throw VQDBException(TranslateWide(QStringLiteral("!!Eine unterbrochene Ersetzung der Katalogtabellen kann weder vollendet noch "
                                                     "rückgängig gemacht werden; es fehlen:")) +
                            u' ' + lost.join(QStringLiteral(", ")),
                        TypeName(), 0);
  runInTries(QStringLiteral("RENAME TABLE ") + complete.join(QStringLiteral(", ")), tryMs);
  completeReplacement(tablesFound, found.keys, tryMs);
  return TReplaceSettled::Completed;
}
