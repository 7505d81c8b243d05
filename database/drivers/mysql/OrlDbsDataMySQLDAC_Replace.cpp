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

#include "database/drivers/mysql/OrlDbsDataMySQLDAC.h"

#include "database/core/OrlDbsData.h"
#include "foundation/translation/OrlTrans.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>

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

QString ruleOf(const QByteArray& rule) {
  static const QStringList rules{"RESTRICT", "CASCADE", "SET NULL", "NO ACTION", "SET DEFAULT"};
  const QString text = QString::fromUtf8(rule).toUpper();
  return rules.contains(text) ? text : QStringLiteral("RESTRICT");
}

QString quotedList(const QStringList& names) {
  QStringList quotedNames;
  for (const QString& name : names) quotedNames << quoted(name);
  return quotedNames.join(QStringLiteral(", "));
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
  // The whole definition, as ALTER TABLE ... ADD takes it, towards the table of the database.
  QString definition;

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
    key.definition = key.definitionTo(database, key.referenced);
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

bool TOrlDbsDataBaseMySQLDAC::ReplaceTables(const QStringList& tables, const QString& prefix, int waitMs) {
  QueryCache().Clear();
  // What an earlier replacement left unfinished is made whole first: its old tables are the only
  // copy of a table until then.
  SettleReplaceTables(waitMs);
  const QStringList present = serverTableNames();
  const auto exists = [&](const QString& name) {
    return std::any_of(present.begin(), present.end(), [&](const QString& entry) { return sameTableName(entry, name); });
  };
  std::vector<ReplacedTable> replaced;
  QStringList own;
  QStringList targets;
  QStringList leftOld;
  QStringList renames;
  for (const QString& table : tables) {
    ReplacedTable entry;
    entry.target = GetPhysicalTableName(table);
    entry.staging = GetPhysicalTableName(prefix + table);
    if (exists(entry.target)) entry.old = oldCopyName(entry.target);
    if (exists(oldCopyName(entry.target))) leftOld << oldCopyName(entry.target);
    own << entry.target << entry.staging << oldCopyName(entry.target);
    targets << entry.target;
    if (!entry.old.isEmpty()) renames << entry.target + QStringLiteral(" TO ") + entry.old;
    renames << entry.staging + QStringLiteral(" TO ") + entry.target;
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
      key.referenced = entry->target;
    }
    key.definition = key.definitionTo(database, entry->target);
  }
  if (!leftOld.isEmpty()) runInTries(QStringLiteral("DROP TABLE IF EXISTS ") + leftOld.join(QStringLiteral(", ")), waitMs, true);
  const auto literal = [this](const QString& text) {
    return text.isNull() ? QStringLiteral("NULL") : u'\'' + QString::fromUtf8(EscapeString(text)) + u'\'';
  };
  // The marker names the connection that renames too: the server carries on with a statement
  // whose connection it ended until the statement notices, so the settling waits for it.
  QStringList rows;
  for (const ReplacedTable& entry : replaced)
    rows << QStringLiteral("SELECT 'table' AS kind, %1 AS target, %2 AS staging, %3 AS old, NULL AS keyschema, NULL AS keytable, NULL "
                           "AS keyname, NULL AS keydef, CONNECTION_ID() AS renamer")
                .arg(literal(entry.target), literal(entry.staging), literal(entry.old.isEmpty() ? QString() : entry.old));
  for (const UsersKey& key : keys)
    rows << QStringLiteral("SELECT 'key', NULL, NULL, NULL, %1, %2, %3, %4, CONNECTION_ID()")
                .arg(literal(key.schema), literal(key.table), literal(key.name), literal(key.definition));
  RunDirect(QStringLiteral("CREATE TABLE %1 (kind VARCHAR(8) NOT NULL, target VARCHAR(64), staging VARCHAR(64), old VARCHAR(64), "
                           "keyschema VARCHAR(64), keytable VARCHAR(64), keyname VARCHAR(64), keydef TEXT, renamer BIGINT) CHARACTER SET utf8 ")
                .arg(marker()) +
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
    RunDirect(QStringLiteral("DROP TABLE IF EXISTS ") + marker());
    return false;
  }
  setLockWait(-1);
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
  // A key dropped by a run that ended before it made it anew.
  const auto literal = [this](const QString& text) { return u'\'' + QString::fromUtf8(EscapeString(text)) + u'\''; };
  for (const UsersKey& key : recorded) {
    const QString found = QString::fromUtf8(
        RunDirect(QStringLiteral("SELECT COUNT(*) FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = %1 AND "
                                 "TABLE_NAME = %2 AND CONSTRAINT_NAME = %3")
                      .arg(literal(key.schema), literal(key.table), literal(key.name)))
            .value(0)
            .value(0));
    if (found == QLatin1String("0")) add(key, key.definition);
  }
  if (!olds.isEmpty()) runInTries(QStringLiteral("DROP TABLE IF EXISTS ") + olds.join(QStringLiteral(", ")), tryMs, true);
  RunDirect(QStringLiteral("DROP TABLE IF EXISTS ") + marker());
  if (!refused.isEmpty())
    throw VQDBException(TranslateWide(QStringLiteral("!!Die Katalogtabellen wurden ersetzt, aber der Server hat diese Schlüssel der "
                                                     "Benutzertabellen nicht auf die neuen Tabellen übernommen; legen Sie sie neu an:")) +
                            QStringLiteral("\r\n") + refused.join(QStringLiteral("\r\n")),
                        TypeName(), 0);
}

TReplaceSettled TOrlDbsDataBaseMySQLDAC::SettleReplaceTables(int tryMs) {
  QueryCache().Clear();
  const QStringList before = serverTableNames();
  if (std::none_of(before.begin(), before.end(), [&](const QString& entry) { return sameTableName(entry, marker()); }))
    return TReplaceSettled::Nothing;
  // The server carries on with the rename of a connection it ended until the statement notices:
  // what the rename leaves is known once it no longer runs.
  QElapsedTimer waited;
  waited.start();
  while (RunDirect(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST p JOIN (SELECT DISTINCT renamer FROM %1) m ON "
                                  "p.ID = m.renamer WHERE p.ID <> CONNECTION_ID() AND p.INFO IS NOT NULL")
                       .arg(marker()))
             .value(0)
             .value(0) != "0") {
    if (waited.elapsed() >= kLongestSettleMs)
      throw VQDBException(QStringLiteral("An interrupted rename of the tables still runs on the server"), TypeName(), 0);
    QThread::msleep(20);
  }
  const QStringList present = serverTableNames();
  const auto exists = [&](const QString& name) {
    return !name.isEmpty() && std::any_of(present.begin(), present.end(), [&](const QString& entry) { return sameTableName(entry, name); });
  };
  std::vector<ReplacedTable> tables;
  std::vector<UsersKey> keys;
  for (const QByteArrayList& row :
       RunDirect(QStringLiteral("SELECT kind, target, staging, old, keyschema, keytable, keyname, keydef FROM ") + marker())) {
    if (row.value(0) == "table") {
      tables.push_back({QString::fromUtf8(row.value(1)), QString::fromUtf8(row.value(2)), QString::fromUtf8(row.value(3))});
    } else {
      UsersKey key;
      key.schema = QString::fromUtf8(row.value(4));
      key.table = QString::fromUtf8(row.value(5));
      key.name = QString::fromUtf8(row.value(6));
      key.definition = QString::fromUtf8(row.value(7));
      keys.push_back(key);
    }
  }
  // Each table's rename, by the names the server holds: its copy's name gone means it was
  // renamed to the table's; the table's name gone means the old one was renamed away.
  bool allRenamed = true;
  bool noneRenamed = true;
  bool undoable = true;
  bool completable = true;
  QStringList undo;
  QStringList complete;
  QStringList lost;
  for (const ReplacedTable& entry : tables) {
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
      if (hadTable) complete << quoted(entry.target) + QStringLiteral(" TO ") + quoted(entry.old);
      complete << quoted(entry.staging) + QStringLiteral(" TO ") + quoted(entry.target);
    }
  }
  if (allRenamed) {
    completeReplacement(tables, keys, tryMs);
    return TReplaceSettled::Completed;
  }
  if (noneRenamed) {
    RunDirect(QStringLiteral("DROP TABLE IF EXISTS ") + marker());
    return TReplaceSettled::Nothing;
  }
  // Partly renamed: back to the old tables where every one of them is there, else on to the new
  // ones where every copy is.
  if (undoable) {
    runInTries(QStringLiteral("RENAME TABLE ") + undo.join(QStringLiteral(", ")), tryMs);
    RunDirect(QStringLiteral("DROP TABLE IF EXISTS ") + marker());
    return TReplaceSettled::Undone;
  }
  if (!completable)
    throw VQDBException(TranslateWide(QStringLiteral("!!Eine unterbrochene Ersetzung der Katalogtabellen kann weder vollendet noch "
                                                     "rückgängig gemacht werden; es fehlen:")) +
                            u' ' + lost.join(QStringLiteral(", ")),
                        TypeName(), 0);
  runInTries(QStringLiteral("RENAME TABLE ") + complete.join(QStringLiteral(", ")), tryMs);
  completeReplacement(tables, keys, tryMs);
  return TReplaceSettled::Completed;
}
