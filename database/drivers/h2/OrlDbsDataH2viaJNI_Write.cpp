// The H2 driver's writing: inserts, updates, deletes and BLOBs.

#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI_Query.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfig.h"
#include "database/drivers/h2/VQJDBC.h"
#include "database/drivers/h2/VQJNI_JDBC.h"
#include "database/drivers/h2/VQJavaHelper.h"
#include "database/drivers/h2/VQJavaRowBlocks.h"
#include "database/drivers/h2/VQJniGlobal.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4UniFiles.h"

#include <QIODevice>

#include <algorithm>

// ---- Writing ----------------------------------------------------------------------------------

void TOrlDbsDataBaseH2::RollbackAfterError() {
  // The error that made the rollback is the one to report.
  try {
    Rollback();
  } catch (...) {
  }
}

template <class Body>
void TOrlDbsDataBaseH2::Writing(const QString& baseName, Body body, qint32 rows) {
  AddTransactionRows(rows);
  BeginTransaction();
  try {
    RequestWriteForTable(baseName, QString());
    body();
    // Writes to the user tables go through their links, which commit on their own.
    if (baseName.isEmpty() || !IsUserTable(baseName)) uncommittedWork_ = true;
  } catch (EOrlDbsWriteBehindFailed& e) {
    RollbackAfterError();
    e.SetDriverName(TypeName());
    throw;
  } catch (const EVQJNIException& e) {
    RollbackAfterError();
    // The engine's error, named after the driver that ran it.
    EVQJNIException named(e.Message(), TypeName(), e.NativeError());
    named.SetJavaClassName(e.JavaClassName());
    throw named;
  } catch (...) {
    RollbackAfterError();
    throw;
  }
  Commit();
}

void TOrlDbsDataBaseH2::LinkPrefixedUserTable(const QString& table, const QString& prefix, bool userTable) {
  if (prefix.isEmpty() || !userTable || extraLinkedTables_.contains(table)) return;
  extraLinkedTables_ << table;
  // Without an open connection the next linking takes the name from the list.
  if (connection_) LinkLocalTable(GetLocalFolder(), true, table);
}

void TOrlDbsDataBaseH2::AddMissingUserFields(const QString& base, TOrlRecord& record) const {
  const TOrlDataBaseTable* described = GetConfig()->GetDatabaseDescription()->FindTable(base);
  if (described == nullptr) return;
  for (int i = 0; i < described->FieldCount(); ++i) {
    const TOrlDataBaseField* field = described->GetField(i);
    if (field->DataType() == dtBlob || record.HasField(field->Name())) continue;
    record.SetValue(field->Name(), field->IsInteger() ? QStringLiteral("0") : QString());
  }
}

void TOrlDbsDataBaseH2::InsertRecord(const QString& table, const TOrlRecord& record, const QString& prefix) {
  FinishWritesBehind();
  const QString base = BaseName(table, prefix);
  const bool userTable = IsUserTable(base);
  LinkPrefixedUserTable(table, prefix, userTable);
  Writing(base, [&] {
    // A user table's row gets every missing field; a catalogue row is written as it is given.
    TOrlRecord filled;
    const TOrlRecord& values = userTable ? filled : record;
    if (userTable) {
      filled.Assign(record);
      AddMissingUserFields(base, filled);
    }
    bool created = false;
    const InsertStatement& insert = PrepareInsert(table, base, values);
    TJDBCSimpleAbfrageObj* query = PrepareQuery(table, insert.sql, created);
    try {
      BindRecordValues(*query, values, insert.integer);
      query->Statement->ExecuteUpdate();
    } catch (...) {
      ReleaseQuery(query);
      throw;
    }
    ReleaseQuery(query);
  });
}

void TOrlDbsDataBaseH2::InsertRecords(const QString& table, const TOrlRecords& records, const QString& prefix) {
  InsertRecordsWithBlobs(table, records, {}, {}, {}, prefix);
}

void TOrlDbsDataBaseH2::InsertRecordsWithBlobs(const QString& table, const TOrlRecords& records,
                                               const QStringList& keyNames, const QStringList& blobFields,
                                               const std::vector<QByteArray>& blobs, const QString& prefix) {
  if (records.Count() < 2 || !RowBlocksAvailable()) {
    FinishWritesBehind();
    if (blobFields.isEmpty()) return TOrlDbsDataBaseSQL::InsertRecords(table, records, prefix);
    return TOrlDbsDataBaseSQL::InsertRecordsWithBlobs(table, records, keyNames, blobFields, blobs, prefix);
  }
  const QString base = BaseName(table, prefix);
  const bool userTable = IsUserTable(base);
  LinkPrefixedUserTable(table, prefix, userTable);
  Writing(
      base,
      [&] {
        for (int first = 0; first < records.Count();)
          first = InsertBlock(table, base, userTable, records, first, blobFields, &blobs);
      },
      records.Count());
}

bool TOrlDbsDataBaseH2::InsertsBlobsWithRows() { return RowBlocksAvailable(); }

int TOrlDbsDataBaseH2::InsertBlock(const QString& table, const QString& base, bool userTable,
                                   const TOrlRecords& records, int first, const QStringList& blobFields,
                                   const std::vector<QByteArray>* blobs) {
  // The fields of the first row make the statement; the rows after it that have the same fields
  // go into its batch. What the statement needs is worked out once, not per row: the columns, which
  // of them are integers, and for a user table the values of the fields the rows lack.
  const TOrlRecord& model = *records.GetRecord(first);
  TOrlRecord layout;
  layout.Assign(model);
  if (userTable) AddMissingUserFields(base, layout);
  const int given = model.FieldCount();
  const int filled = layout.FieldCount();
  std::vector<QString> added;
  for (int i = given; i < filled; ++i) added.push_back(EncodeValue(layout.GetField(i)->Value()));
  // The BLOB fields follow every other (missing user fields never include them).
  for (const QString& field : blobFields) {
    if (layout.HasField(field)) throw Exception(QStringLiteral("InsertBlock: the BLOB field %1 is a field of the row").arg(field));
    layout.SetValue(field, QString());
  }
  const int columns = layout.FieldCount();
  const InsertStatement& insert = PrepareInsert(table, base, layout);
  const std::vector<bool> integer = insert.integer;
  const auto sameFields = [&model, given](const TOrlRecord& record) {
    if (record.FieldCount() != given) return false;
    for (int i = 0; i < given; ++i)
      if (record.GetField(i)->Name() != model.GetField(i)->Name()) return false;
    return true;
  };
  const auto add = [&integer](TRowBlockWriter& block, int column, const QString& value) {
    if (integer[size_t(column)])
      block.AddInt(StrToInt(value));
    else
      block.AddText(value);
  };

  // The rows go in groupRows to a statement, as many to one as there are where the rows are fewer
  // (a caller's batch of 50 rows makes one statement); the rows of a block after its last whole
  // group go one to a statement, prepared only when there are such rows.
  int rows = 1;
  while (first + rows < records.Count() && sameFields(*records.GetRecord(first + rows))) ++rows;
  const int groupRows = std::min(RowBlockGroupRows(columns), rows);
  bool created = false;
  TJDBCSimpleAbfrageObj* groupQuery = nullptr;
  TJDBCSimpleAbfrageObj* query = nullptr;
  int row = first;
  try {
    if (groupRows > 1) groupQuery = PrepareQuery(table, insert.GroupSql(groupRows), created);
    // A batch without BLOBs may run behind: its statements stay in the query cache, and any
    // other use of them waits for it.
    const bool behind = writesBehind_ && blobFields.isEmpty();
    const auto execute = [&](TRowBlockWriter& block) {
      if (block.Rows() == 0) return;
      const bool rest = !groupQuery || block.Rows() % groupRows != 0;
      if (rest && !query) query = PrepareQuery(table, insert.sql, created);
      const jobject single = rest ? query->Statement->Statement() : nullptr;
      const jobject group = groupQuery ? groupQuery->Statement->Statement() : nullptr;
      if (behind)
        block.ExecuteBehind(single, group, groupRows, columns);
      else
        block.Execute(single, group, groupRows, columns);
    };
    // Wide text that leaves empty values empty is stored as it is given: no copy per value.
    const bool asGiven = PersistStringType() == pstWideString && !BlankForEmpty;
    TRowBlockWriter block;
    // Room for the rows as large as the first, so that the block seldom grows on its way.
    size_t rowBytes = 0;
    for (int i = 0; i < columns; ++i) rowBytes += 9 + size_t(i < given ? model.GetField(i)->Value().size() : 0);
    block.Reserve(std::min(size_t(rows) * rowBytes, size_t(kH2InsertBlockBytes) + rowBytes));
    for (; row < first + rows; ++row) {
      const TOrlRecord& record = *records.GetRecord(row);
      for (int i = 0; i < given; ++i) {
        const QString& value = record.GetField(i)->Value();
        if (asGiven)
          add(block, i, value);
        else
          add(block, i, EncodeValue(value));
      }
      for (int i = given; i < filled; ++i) add(block, i, added[size_t(i - given)]);
      for (qsizetype f = 0; f < blobFields.size(); ++f) {
        block.AddBlob(blobs->at(size_t(row * blobFields.size() + f)));
      }
      block.EndRow();
      if (block.Size() >= kH2InsertBlockBytes) execute(block);
    }
    execute(block);
  } catch (...) {
    ReleaseQuery(groupQuery);
    ReleaseQuery(query);
    throw;
  }
  ReleaseQuery(groupQuery);
  ReleaseQuery(query);
  return row;
}

const QString& TOrlDbsDataBaseH2::InsertStatement::GroupSql(int rows) const {
  if (rows == groupRows) return groupSql;
  QString group = sql;
  group.reserve(sql.size() + (rowMarkers.size() + 1) * (rows - 1));
  for (int i = 1; i < rows; ++i) group += u',' + rowMarkers;
  groupSql = std::move(group);
  groupRows = rows;
  return groupSql;
}

const TOrlDbsDataBaseH2::InsertStatement& TOrlDbsDataBaseH2::PrepareInsert(const QString& table, const QString& base,
                                                                            const TOrlRecord& values) {
  InsertStatement& last = lastInsert_;
  TSharedDataBaseDescription description = GetConfig()->GetDatabaseDescription();
  bool same = last.description == description && last.table == table && last.base == base &&
              last.fields.size() == values.FieldCount();
  for (int i = 0; same && i < values.FieldCount(); ++i) same = last.fields.at(i) == values.GetField(i)->Name();
  if (same) return last;
  // Emptied first: should a step below fail, no half-made statement is taken for a later row.
  last = InsertStatement();
  last.integer = IntegerFields(*description, base, values);
  last.table = table;
  last.base = base;
  QStringList names;
  QStringList markers;
  for (int i = 0; i < values.FieldCount(); ++i) {
    last.fields << values.GetField(i)->Name();
    names << GetPhysicalFieldName(values.GetField(i)->Name());
    markers << QStringLiteral("?");
  }
  last.rowMarkers = u'(' + markers.join(u',') + u')';
  last.sql = BuildInsertSql(table, names, markers);
  last.description = std::move(description);
  return last;
}

void TOrlDbsDataBaseH2::UpdateRecords(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                      const TOrlRecord& record, quint8 mode) {
  Writing(table, [&] {
    QStringList columns;
    for (int i = 0; i < record.FieldCount(); ++i) columns << GetPhysicalFieldName(record.GetField(i)->Name());
    bool created = false;
    TJDBCSimpleAbfrageObj* query = PrepareQuery(
        table,
        BuildUpdateSql(table, columns, QStringList(columns.size(), QStringLiteral("?")),
                       BuildKeyWhereClause(keyNames, mode == 1 ? QStringLiteral("like") : QStringLiteral("="))),
        created);
    try {
      BindRecordValues(table, *query, record);
      BindKeyValues(table, *query, QString(), record.FieldCount(), mode == 1, keyValues, keyNames);
      query->Statement->ExecuteUpdate();
    } catch (...) {
      ReleaseQuery(query);
      throw;
    }
    ReleaseQuery(query);
  });
}

void TOrlDbsDataBaseH2::DeleteRecords(const QString& table, const QStringList& keyFields, quint8 mode,
                                      const QStringList& values) {
  Writing(table, [&] {
    bool created = false;
    TJDBCSimpleAbfrageObj* query =
        PrepareQuery(table,
                     BuildDeleteSql(table, BuildKeyWhereClause(keyFields, mode == 1 ? QStringLiteral("like")
                                                                                     : QStringLiteral("="))),
                     created);
    try {
      BindKeyValues(table, *query, QString(), 0, mode == 1, values, keyFields);
      query->Statement->ExecuteUpdate();
    } catch (...) {
      ReleaseQuery(query);
      throw;
    }
    ReleaseQuery(query);
  });
}

bool TOrlDbsDataBaseH2::ReadBlob(DbQuery* query, const QString& fieldName, QIODevice& stream) {
  TJDBCSimpleAbfrageObj& q = checked(query);
  if (q.IsOffline()) throw VQException(QStringLiteral("H2 GetBlob is not allowed on a offline resultset"));
  if (q.eof() || !q.ResultSet->HasField(GetPhysicalFieldName(fieldName).toUpper())) return false;
  TMemoryStream bytes;
  q.ResultSet->ReadBlob(GetPhysicalFieldName(fieldName).toUpper(), bytes);
  // A NULL column reads as no bytes: only content makes a BLOB.
  if (bytes.Size() == 0) return false;
  stream.write(bytes.Memory(), bytes.Size());
  return true;
}

void TOrlDbsDataBaseH2::WriteBlob(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                                  const QString& fieldName, QIODevice& stream, const QString& prefix) {
  const QByteArray content = stream.readAll();
  // The table is named without the prefix here.
  Writing(table, [&] {
    const QString full = prefix + table;
    bool created = false;
    TJDBCSimpleAbfrageObj* query = PrepareQuery(
        full,
        BuildUpdateSql(full, {GetPhysicalFieldName(fieldName)},
                       {content.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("?")},
                       BuildKeyWhereClause(keyNames, QStringLiteral("="))),
        created);
    try {
      int first = 0;
      if (!content.isEmpty()) {
        TMemoryStream bytes;
        bytes.WriteBuffer(content.constData(), content.size());
        bytes.SetPosition(0);
        query->Statement->SetBlob(0, bytes);
        first = 1;
      }
      BindKeyValues(table, *query, QString(), first, false, keyValues, keyNames);
      query->Statement->ExecuteUpdate();
    } catch (...) {
      ReleaseQuery(query);
      throw;
    }
    ReleaseQuery(query);
  });
}

void TOrlDbsDataBaseH2::WriteBlobs(const QString& table, const QStringList& keyNames, const QString& fieldName,
                                   const std::vector<TBlobWrite>& blobs, const QString& prefix) {
  if (blobs.size() < 2 || !RowBlocksAvailable())
    return TOrlDbsDataBaseSQL::WriteBlobs(table, keyNames, fieldName, blobs, prefix);
  // The table is named without the prefix here, as for WriteBlob.
  Writing(
      table,
      [&] {
        const QString full = prefix + table;
        const auto description = GetConfig()->GetDatabaseDescription();
        bool created = false;
        TJDBCSimpleAbfrageObj* query =
            PrepareQuery(full,
                         BuildUpdateSql(full, {GetPhysicalFieldName(fieldName)}, {QStringLiteral("?")},
                                        BuildKeyWhereClause(keyNames, QStringLiteral("="))),
                         created);
        const int columns = 1 + int(keyNames.size());
        try {
          TRowBlockWriter block;
          for (const TBlobWrite& blob : blobs) {
            // No bytes: the column is emptied, as WriteBlob does.
            block.AddBlob(blob.content);
            for (int i = 0; i < keyNames.size(); ++i)
              block.AddText(KeyBindText(*description, table, keyNames.at(i), blob.keyValues.value(i), false));
            block.EndRow();
            if (block.Size() >= kH2InsertBlockBytes) block.Execute(query->Statement->Statement(), columns);
          }
          block.Execute(query->Statement->Statement(), columns);
        } catch (...) {
          ReleaseQuery(query);
          throw;
        }
        ReleaseQuery(query);
      },
      qint32(blobs.size()));
}
