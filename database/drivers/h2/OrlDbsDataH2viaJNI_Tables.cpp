// The H2 driver's tables, columns and indexes.

#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI_Query.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfig.h"
#include "database/drivers/h2/VQJDBC.h"
#include "foundation/base/VQTypes.h"

// ---- Tables, columns, indexes -----------------------------------------------------------------

namespace {

QString columnType(const TOrlDataBaseField& field) {
  switch (field.DataType()) {
    case dtInteger:
      return QStringLiteral("int not null DEFAULT 0 ");
    case dtMemo:
    case dtZusatzgrafik:
    case dtAufzaehlungsliste:
      return QStringLiteral("ntext");
    case dtBoolean:
      return QStringLiteral("nvarchar(1) not null DEFAULT ('0') ");
    case dtBlob:
      return QStringLiteral("image");
    default:
      return ((field.Flags & ffCaseInsensitive) != 0 ? QStringLiteral("varchar_ignorecase(%1) not null DEFAULT ('') ")
                                                     : QStringLiteral("nvarchar(%1) not null DEFAULT ('') "))
          .arg(field.Length());
  }
}

}  // namespace

TJDBCConnection& TOrlDbsDataBaseH2::SchemaConnection(bool userTable, std::unique_ptr<TJDBCConnection>& local) {
  if (!userTable) return GetConnection();
  EnsureOpenWithRetry();
  if (!local) local = ConnectLocal(serverMode_ || localOpenForWrite_);
  return *local;
}

void TOrlDbsDataBaseH2::RunSchemaStatement(const QString& sql, bool userTable,
                                           std::unique_ptr<TJDBCConnection>& local) {
  SchemaConnection(userTable, local).ExecuteSQL(sql);
}

void TOrlDbsDataBaseH2::CreateTable(const TOrlDataBaseTable& table, QStringList*, bool scriptOnly,
                                    QStringList* script, const QString& prefix, double version) {
  CreateTableIndexed(table, scriptOnly, script, prefix, version, true);
}

bool TOrlDbsDataBaseH2::CreateTableWithoutIndexes(const TOrlDataBaseTable& table, const QString& prefix,
                                                  double version) {
  CreateTableIndexed(table, false, nullptr, prefix, version, false);
  return true;
}

void TOrlDbsDataBaseH2::CreateTableIndexed(const TOrlDataBaseTable& table, bool scriptOnly, QStringList* script,
                                           const QString& prefix, double version, bool indexes) {
  const QString name = (prefix + table.Name).toLower();
  const bool userTable = IsUserTable(table.Name, version);
  std::unique_ptr<TJDBCConnection> local;
  const auto run = [&](const QString& sql) {
    if (scriptOnly) {
      if (script != nullptr) *script << QString() << sql + u';' << QString();
      return;
    }
    RunSchemaStatement(sql, userTable, local);
  };
  const auto closeLocal = [&] {
    if (!local) return;
    try {
      local->Disconnect();
    } catch (...) {
    }
    local.reset();
  };
  BeginTransaction();
  try {
    RequestWriteForTable(prefix + table.Name, prefix);
    const QString drop = QStringLiteral("drop table if exists ") + name;
    try {
      run(drop);
    } catch (...) {
    }
    if (userTable) {
      try {
        GetConnection().ExecuteSQL(drop);
      } catch (...) {
      }
    }
    QStringList columns;
    for (int i = 0; i < table.FieldCount(); ++i) {
      const TOrlDataBaseField& field = *table.GetField(i);
      columns << field.Name().toLower() + u' ' + columnType(field);
    }
    QString primary;
    PrimaryKeyClause(table, primary);
    run(QStringLiteral("create table ") + name + QStringLiteral(" (") + columns.join(u',') + primary + u')');
    if (indexes)
      for (const QString& index : SecondaryIndexStatements(table, prefix)) run(index);
    // QXLocal's tables were listed before this one existed: the next linking must know it.
    if (userTable && !scriptOnly) {
      RememberLocalTable(name);
      // A server connection keeps its links: the new table is linked at once (a prefixed copy
      // is linked by its first write).
      if (serverMode_ && localTablesAttached_ && prefix.isEmpty()) LinkLocalTable(serverPath_, true, table.Name);
    }
  } catch (...) {
    closeLocal();
    RollbackAfterError();
    throw;
  }
  closeLocal();
  Commit();
  if (!prefix.isEmpty() && !scriptOnly) copies_.insert((prefix + table.Name).toUpper(), table.Name);
}

void TOrlDbsDataBaseH2::AddIndexes(const TOrlDataBaseTable& table, const QString& prefix) {
  const bool userTable = IsUserTable(table.Name);
  ChangingSchema([&](std::unique_ptr<TJDBCConnection>& local) {
    for (const QString& index : SecondaryIndexStatements(table, prefix)) RunSchemaStatement(index, userTable, local);
  });
}

QStringList TOrlDbsDataBaseH2::SecondaryIndexStatements(const TOrlDataBaseTable& table, const QString& prefix) {
  QStringList statements;
  for (int i = 0; i < table.AllIndexCount(); ++i)
    if (!TOrlDataBaseIndex::IsPrimaryIndex(table.GetAnyIndex(i), table))
      statements << BuildCreateIndexSql(table, i, prefix);
  return statements;
}

template <class Body>
void TOrlDbsDataBaseH2::ChangingSchema(Body body) {
  std::unique_ptr<TJDBCConnection> local;
  BeginTransaction();
  try {
    RequestWriteForTable(QString(), QString());
    body(local);
  } catch (...) {
    if (local) local->Disconnect();
    RollbackAfterError();
    throw;
  }
  if (local) local->Disconnect();
  Commit();
}

namespace {

void readIndexInfo(TJDBCConnection& connection, const QString& table, const TOrlDbsDataBaseH2::TIndexRow& row) {
  std::unique_ptr<TJDBCResultSet> result = connection.GetIndexInfo(table);
  while (!result->IsEof()) {
    row(result->GetStringByName(QStringLiteral("INDEX_NAME")), result->GetStringByName(QStringLiteral("COLUMN_NAME")));
    result->Next();
  }
}

// The names a table goes through while a copy replaces it (FinishReplacement).
constexpr char16_t kReplacingPrefix[] = u"replacing_";
constexpr char16_t kReplacedPrefix[] = u"replaced_";

QString ReplacementName(const char16_t* start, const QString& table) {
  return QString::fromUtf16(start) + table.toLower();
}

std::function<void(int)>& replaceStepHook() {
  static std::function<void(int)> hook;
  return hook;
}

void ReplaceStep(int step) {
  if (replaceStepHook()) replaceStepHook()(step);
}

// Of the names (any case), those the connection's database has as tables, or with names empty,
// the tables whose names are like the pattern; in lower case.
QStringList PresentTables(TJDBCConnection& connection, const QStringList& names, const QString& like = QString()) {
  QStringList markers;
  for (qsizetype i = 0; i < names.size(); ++i) markers << QStringLiteral("?");
  const std::unique_ptr<TJDBCPreparedStatement> statement = connection.PrepareStatement(
      QStringLiteral("select table_name from information_schema.tables where table_schema = 'PUBLIC' and ") +
      (names.isEmpty() ? QStringLiteral("table_name like ?")
                       : QStringLiteral("table_name in (") + markers.join(u',') + u')'));
  if (names.isEmpty()) statement->SetString(0, like);
  for (qsizetype i = 0; i < names.size(); ++i) statement->SetString(int(i), names.at(i).toUpper());
  QStringList present;
  const std::unique_ptr<TJDBCResultSet> result = statement->ExecuteQuery();
  while (!result->IsEof()) {
    present << result->GetString(0).toLower();
    result->Next();
  }
  statement->Close();
  return present;
}

}  // namespace

void SetH2ReplaceStepHook(std::function<void(int step)> hook) { replaceStepHook() = std::move(hook); }

bool TOrlDbsDataBaseH2::ReplaceTable(const QString& table, const QString& prefix) {
  const QString target = table.toLower();
  const QString source = (prefix + table).toLower();
  const bool userTable = IsUserTable(table);
  copies_.remove((prefix + table).toUpper());
  // Once renamed, the copy is no table to link any more: kept in the list, every later linking
  // would try it and fail.
  extraLinkedTables_.removeIf([&source](const QString& linked) { return linked.toLower() == source; });
  // The user table's link, dropped below, is made again: to the new table or, after a failure,
  // to whatever holds the name.
  const auto relink = [&] {
    if (userTable) RelinkUserTableOnServer(table);
  };
  try {
    ChangingSchema([&](std::unique_ptr<TJDBCConnection>& local) {
      if (userTable) {
        try {
          // Only the links on the main connection: the tables they name are renamed below.
          GetConnection().ExecuteSQL(QStringLiteral("drop table if exists ") + target);
          GetConnection().ExecuteSQL(QStringLiteral("drop table if exists ") + source);
        } catch (...) {
        }
      }
      // A replacement of the table that stopped half-way goes first, so that its names are free.
      FinishReplacement(table, userTable, local, QString());
      // Without a copy this fails with nothing changed.
      ReplaceStep(1);
      RunSchemaStatement(QStringLiteral("alter table ") + source + QStringLiteral(" rename to ") +
                             ReplacementName(kReplacingPrefix, table),
                         userTable, local);
      FinishReplacement(table, userTable, local, prefix);
    });
  } catch (...) {
    // The tables of QXLocal are not what they were listed as: a table aside under another name
    // would fail every later linking of this driver until the list is made anew.
    if (userTable) localTableNamesListed_ = false;
    try {
      relink();
    } catch (...) {
    }
    throw;
  }
  relink();
  return true;
}

// The engine commits every schema statement on its own, so a replacement is a row of steps, each
// committed, that a stop (a killed process, a failed statement) may cut anywhere. Every state
// between the first and the last step has a table named "replacing_<t>" (the complete copy), and
// this routine takes any of them to the end: the copy under the table's name with the table's
// index names, nothing left aside. The steps:
//   1. the copy is renamed to replacing_<t> (ReplaceTable)
//   2. the table is renamed to replaced_<t>
//   3. replaced_<t> is dropped, and its index names with it
//   4. the copy's indexes take the table's index names
//   5. replacing_<t> is renamed to <t>
// A replaced_<t> without replacing_<t> is what the earlier two-rename replacement left: the old
// table comes back under its name, or goes when the new one holds it.
void TOrlDbsDataBaseH2::FinishReplacement(const QString& table, bool userTable,
                                          std::unique_ptr<TJDBCConnection>& local, const QString& prefix) {
  const QString target = table.toLower();
  const QString replacing = ReplacementName(kReplacingPrefix, table);
  const QString replaced = ReplacementName(kReplacedPrefix, table);
  const QStringList present = PresentTables(SchemaConnection(userTable, local), {target, replacing, replaced});
  const auto run = [&](int step, const QString& sql) {
    ReplaceStep(step);
    RunSchemaStatement(sql, userTable, local);
  };
  if (!present.contains(replacing)) {
    if (!present.contains(replaced)) return;
    if (present.contains(target))
      run(3, QStringLiteral("drop table ") + replaced);
    else
      run(5, QStringLiteral("alter table ") + replaced + QStringLiteral(" rename to ") + target);
    if (userTable) RememberLocalTable(target);
    return;
  }
  if (present.contains(target)) {
    if (present.contains(replaced)) run(2, QStringLiteral("drop table ") + replaced);
    run(2, QStringLiteral("alter table ") + target + QStringLiteral(" rename to ") + replaced);
  }
  run(3, QStringLiteral("drop table if exists ") + replaced);
  // The copy's indexes were made under the copy's name: the prefix in front of the table's index
  // name goes. Without the prefix (a replacement finished later) the described indexes tell
  // which names end in one of the table's index names.
  QStringList wanted;
  if (HasConfig()) {
    if (const TOrlDataBaseTable* described = GetConfig()->GetDatabaseDescription()->FindTable(table)) {
      for (int i = 0; i < described->AllIndexCount(); ++i)
        if (!TOrlDataBaseIndex::IsPrimaryIndex(described->GetAnyIndex(i), *described))
          wanted << GetPhysicalTableName(table).toUpper() + QString::number(i);
    }
  }
  const QString prefixed = (prefix + table).toUpper();
  QStringList indexes;
  readIndexInfo(SchemaConnection(userTable, local), replacing.toUpper(), [&indexes](const QString& index, const QString&) {
    if (!indexes.contains(index)) indexes << index;
  });
  for (const QString& index : indexes) {
    QString name;
    const QString upper = index.toUpper();
    if (!prefix.isEmpty() && upper.size() > prefix.size() && upper.startsWith(prefixed))
      name = upper.mid(prefix.size());
    for (const QString& candidate : wanted)
      if (name.isEmpty() && upper.size() > candidate.size() && upper.endsWith(candidate)) name = candidate;
    if (!name.isEmpty())
      run(4, QStringLiteral("alter index ") + index.toLower() + QStringLiteral(" rename to ") + name.toLower());
  }
  run(5, QStringLiteral("alter table ") + replacing + QStringLiteral(" rename to ") + target);
  // QXLocal's tables were listed before the table had its name again: the next linking must know it.
  if (userTable) RememberLocalTable(target);
}

void TOrlDbsDataBaseH2::RelinkUserTableOnServer(const QString& table) {
  if (!serverMode_ || !connection_ || !localTablesAttached_) return;
  connection_->ExecuteSQL(QStringLiteral("drop table if exists ") + table.toLower());
  LinkLocalTable(serverPath_, true, table);
}

void TOrlDbsDataBaseH2::RecoverInterruptedReplacements() {
  if (!HasConfig() || !connection_) return;
  const TSharedDataBaseDescription description = GetConfig()->GetDatabaseDescription();
  // QXLocal's names were listed when its tables were linked; QXData's are asked for.
  QStringList names = localTableNamesCache_;
  names += PresentTables(*connection_, {}, QStringLiteral("REPLAC%"));
  QStringList pending;
  for (const QString& name : names) {
    const QString upper = name.toUpper();
    for (const char16_t* start : {kReplacingPrefix, kReplacedPrefix}) {
      const QString head = QString::fromUtf16(start).toUpper();
      if (!upper.startsWith(head)) continue;
      const TOrlDataBaseTable* described = description->FindTable(upper.mid(head.size()));
      if (described == nullptr || pending.contains(described->Name)) continue;
      const bool userTable = IsUserTable(described->Name);
      if (!serverMode_ && (userTable ? localReadOnly_ : dataReadOnly_)) continue;
      pending << described->Name;
    }
  }
  if (pending.isEmpty()) return;
  try {
    ChangingSchema([&](std::unique_ptr<TJDBCConnection>& local) {
      for (const QString& table : pending) FinishReplacement(table, IsUserTable(table), local, QString());
    });
  } catch (const std::exception&) {
    // Whatever is left is finished by the next replacement of the table or the next start.
  }
  // The links were made before the tables had their names back.
  for (const QString& table : pending) {
    if (!IsUserTable(table)) continue;
    try {
      RelinkUserTableOnServer(table);
    } catch (const std::exception&) {
      // A table still without its name has nothing to link.
    }
  }
}

void TOrlDbsDataBaseH2::DropTable(const QString& table, const QString& prefix) {
  const QString name = (prefix + table).toLower();
  const bool userTable = IsUserTable(table);
  copies_.remove(name.toUpper());
  ChangingSchema([&](std::unique_ptr<TJDBCConnection>& local) {
    const QString drop = QStringLiteral("drop table if exists ") + name;
    RunSchemaStatement(drop, userTable, local);
    if (!userTable) return;
    try {
      GetConnection().ExecuteSQL(drop);
    } catch (...) {
    }
    extraLinkedTables_.removeIf([&name](const QString& linked) { return linked.toLower() == name; });
  });
}

void TOrlDbsDataBaseH2::GetIgnoreCaseColumns(const QString& table, QStringList& list) {
  list.clear();
  // H2 2.x keeps the column's type in DATA_TYPE; VARCHAR_IGNORECASE is its own type name there.
  ForEachRow(QStringLiteral("INFORMATION_SCHEMA.COLUMNS"),
             QStringLiteral("select COLUMN_NAME from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = '") +
                 table.toUpper().replace(u'\'', QStringLiteral("''")) +
                 QStringLiteral("' and TABLE_SCHEMA = 'PUBLIC' and DATA_TYPE = 'VARCHAR_IGNORECASE'"),
             [&list](TJDBCSimpleAbfrageObj& query) { list << query.GetValue(0); });
}

void TOrlDbsDataBaseH2::ForEachRow(const QString& table, const QString& sql,
                                   const std::function<void(TJDBCSimpleAbfrageObj&)>& row) {
  bool created = false;
  TJDBCSimpleAbfrageObj* query = PrepareQuery(table, sql, created);
  Execute(query);
  try {
    for (; !query->eof(); query->next()) row(*query);
  } catch (...) {
    ReleaseQuery(query);
    throw;
  }
  ReleaseQuery(query);
}

void TOrlDbsDataBaseH2::ReadFieldInfos(const QString& table) {
  QStringList ignoreCase;
  GetIgnoreCaseColumns(table, ignoreCase);
  bool created = false;
  TJDBCSimpleAbfrageObj* query =
      PrepareQuery(table, QStringLiteral("select * from ") + GetPhysicalTableName(table) + QStringLiteral(" WHERE 1=2"),
                   created);
  Execute(query);
  try {
    TJDBCResultSet& result = *query->ResultSet;
    const int count = result.GetFieldCount();
    for (int i = 0; i < count; ++i) {
      const QString column = result.GetFieldName(i);
      quint8 kind = dtString;
      qint32 length = result.GetColumnDisplaySize(i);
      switch (result.GetFieldType(i)) {
        case ftInteger:
          kind = dtInteger;
          length = 0;
          break;
        case ftBlob:
          kind = dtBlob;
          length = 0;
          break;
        case ftMemo:
          kind = dtMemo;
          break;
        default:
          // "ntext" is a VARCHAR of 1e9 characters in H2 2.x: that is a memo, not a text field.
          if (length >= 1000000000) kind = dtMemo;
          break;
      }
      FieldInfos().SetInfo(table + u'.' + column.toUpper(), kind, length, ignoreCase.contains(column) ? 1 : 0);
    }
  } catch (...) {
    ReleaseQuery(query);
    throw;
  }
  ReleaseQuery(query);
}

bool TOrlDbsDataBaseH2::TableExists(const QString& table) {
  try {
    std::unique_ptr<TJDBCPreparedStatement> statement = GetConnection().PrepareStatement(
        QStringLiteral("select * from ") + GetPhysicalTableName(table) + QStringLiteral(" WHERE 1=2"));
    statement->ExecuteQuery();
    return true;
  } catch (...) {
    return false;
  }
}


void TOrlDbsDataBaseH2::readTableIndexInfo(const QString& table, const TIndexRow& row) {
  if (IsUserTable(table)) {
    std::unique_ptr<TJDBCConnection> local = ConnectLocal(localOpenForWrite_);
    readIndexInfo(*local, table, row);
    local->Disconnect();
  } else {
    readIndexInfo(GetConnection(), table, row);
  }
}

bool TOrlDbsDataBaseH2::GetIndexNames(const QString& table, QStringList& list) {
  QString previous;
  bool first = true;
  const auto row = [&](const QString& index, const QString&) {
    if (first || index != previous) list << index;
    first = false;
    previous = index;
  };
  readTableIndexInfo(table, row);
  return true;
}

bool TOrlDbsDataBaseH2::GetIndexFields(const QString& table, QStringList& list) {
  QString previous;
  QString fields;
  const auto row = [&](const QString& index, const QString& column) {
    if (index != previous) {
      if (!fields.isEmpty()) list << fields;
      fields.clear();
      previous = index;
    }
    fields += (fields.isEmpty() ? QString() : QStringLiteral(",")) + column;
  };
  readTableIndexInfo(table, row);
  if (!fields.isEmpty()) list << fields;
  return true;
}
