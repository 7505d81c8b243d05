#include "database/exchange/OrlDbsBlockReader.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsBase.h"
#include "foundation/base/VQTypes.h"

#include <QtDebug>

#include <algorithm>

namespace {

// The key tuple below every key: the smallest 32-bit integer for integer fields.
constexpr char16_t kLowestInteger[] = u"-2147483648";

const TOrlDataBaseIndex* FindIndex(const TOrlDataBaseTable& table, const QStringList& leading) {
  for (int i = 0; i < table.AllIndexCount(); ++i) {
    const TOrlDataBaseIndex* index = table.GetAnyIndex(i);
    if (!index->Unique) continue;
    if (leading.isEmpty()) return index;
    if (index->FieldNames.size() < leading.size()) continue;
    bool same = true;
    for (int f = 0; f < leading.size() && same; ++f)
      same = index->FieldNames.at(f).compare(leading.at(f), Qt::CaseInsensitive) == 0;
    if (same) return index;
  }
  return nullptr;
}

}  // namespace

TOrlDbsBlockReader::TOrlDbsBlockReader() { SetBlockSize(20000); }

TOrlDbsBlockReader::~TOrlDbsBlockReader() {
  try {
    Close();
  } catch (const std::exception&) {
    // A query the driver cannot free any more (the connection went) is gone with the driver.
  }
}

void TOrlDbsBlockReader::SetBlockSize(int size) { baseBlockSize_ = blockSize_ = std::max(size, 2); }

bool TOrlDbsBlockReader::Open(TOrlDbsBase& database, const QString& table) { return OpenEx(database, table, {}); }

bool TOrlDbsBlockReader::OpenEx(TOrlDbsBase& database, const QString& table, const QStringList& indexFields) {
  Close();
  database_ = &database;
  tableName_ = table;
  blockRows_ = 0;
  queriesOpened_ = 0;
  keyStart_.clear();
  keyFields_.clear();
  if (!database.TableExists(table)) return false;

  const TSharedDataBaseDescription description = database.GetConfig()->GetDatabaseDescription();
  const TOrlDataBaseTable* described = description->FindTable(table);
  if (SizePerTable)
    blockSize_ = description->HasBlobField(table) ? 100
                                                  : baseBlockSize_ / (1 + description->CountLongTextFields(table));
  else
    blockSize_ = baseBlockSize_;

  const TOrlDataBaseIndex* index = described != nullptr ? FindIndex(*described, indexFields) : nullptr;
  if (index == nullptr) throw VQException(QStringLiteral("Kein passender Index gefunden!"));
  if (index->FieldNames.isEmpty()) return false;

  wholeTable_ = !database.CheckTableIndexes(table, nullptr, {}, false, nullptr);
  for (const QString& field : index->FieldNames)
    if (database.FieldExists(table, field)) keyFields_ << field;
  for (const QString& field : keyFields_)
    keyStart_ << (description->IsIntegerField(table, field) ? QString::fromUtf16(kLowestInteger) : QString());
  if (keyFields_.isEmpty()) wholeTable_ = true;

  if (wholeTable_)
    OpenWholeTable();
  else
    OpenQuery();
  return true;
}

void TOrlDbsBlockReader::OpenWholeTable() {
  query_ = database_->CreateAbfrageAll(tableName_, {}, 0);
  if (BlobsWithRows && query_ != nullptr) query_->readBlobsWithRows();
  ++queriesOpened_;
  wholeTable_ = true;
}

void TOrlDbsBlockReader::OpenQuery() {
  try {
    query_ = StreamRanges
                 ? database_->CreateAbfrageRangeStream(tableName_, keyFields_, keyStart_, {}, keyFields_, blockSize_ + 2)
                 : database_->CreateAbfrageRange(tableName_, keyFields_, keyStart_, {}, keyFields_, blockSize_ + 2);
    if (BlobsWithRows && query_ != nullptr) query_->readBlobsWithRows();
    ++queriesOpened_;
  } catch (const std::exception&) {
    // The whole table in one query reads the same rows, only without paging.
    OpenWholeTable();
  }
}

bool TOrlDbsBlockReader::ReadNext(TOrlRecord& row) {
  if (!MoveNext()) return false;
  ReadCurrent(row);
  return true;
}

void TOrlDbsBlockReader::ReadCurrent(TOrlRecord& row) {
  row.Clear();
  database_->QueryReadRecord(query_, row);
}

bool TOrlDbsBlockReader::MoveNext() {
  if (query_ == nullptr) return false;
  if (onRow_) {
    onRow_ = false;
    database_->QueryNext(query_);
  }
  if (database_->QueryEof(query_)) return false;
  ++blockRows_;
  if (blockRows_ < blockSize_ || wholeTable_) {
    onRow_ = true;
    return true;
  }
  onRow_ = StartNextBlock();
  return onRow_;
}

bool TOrlDbsBlockReader::StartNextBlock() {
  TOrlRecord last;
  database_->QueryReadRecord(query_, last);
  Close();
  last.GetValues(keyFields_, keyStart_);
  OpenQuery();
  blockRows_ = 0;
  if (wholeTable_) {
    // The range query failed: the whole table starts again, up to the row at which we stopped.
    qWarning() << "Block reader: the range query on" << tableName_ << "failed, the table is read as a whole";
  }
  const QStringList ignored{QStringLiteral("T_STAMP")};
  TOrlRecord row;
  while (!database_->QueryEof(query_)) {
    row.Clear();
    database_->QueryReadRecord(query_, row);
    if (row.Equals(last, &ignored, {.ignoreTStamp = true, .ignoreMissing = true})) return true;
    database_->QueryNext(query_);
  }
  // The row was changed or deleted meanwhile. The query from its key holds every row not yet
  // delivered, so it is read again from its start rather than skipping the rest.
  qWarning() << "Block reader: the row at which a block of" << tableName_
             << "stopped was changed meanwhile; reading goes on from its key";
  Close();
  OpenQuery();
  return !database_->QueryEof(query_);
}

void TOrlDbsBlockReader::Close() {
  if (query_ == nullptr) return;
  DbQuery* query = query_;
  query_ = nullptr;
  onRow_ = false;
  database_->FreeQuery(query);
}
