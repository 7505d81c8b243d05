/*
 * Reads a table row by row through the database object, choosing one of three ways. One query may
 * read the whole table. Range queries may walk a unique index in blocks, each reopened at the key
 * of the row where the block before stopped. Or one stream may give the rows in the table's own
 * order, checked row by row for rising keys. OpenEx chooses the way. MoveNext counts rows per
 * block and calls StartNextBlock at the block's end, or calls KeyAbove in table order. Close frees
 * the one open query; every reopen goes through it.
 */
#include "database/exchange/OrlDbsBlockReader.h"

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsBase.h"
#include "foundation/base/VQTypes.h"

#include <QtDebug>

#include <algorithm>
#include <cstring>

namespace {

// The key tuple below every key: the smallest 32-bit integer for integer fields.
constexpr char16_t kLowestInteger[] = u"-2147483648";

// An empty list of leading fields takes the first unique index. Otherwise the index must begin
// with every given field in that order, compared ignoring case; it may have more fields.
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

// The value of a key column of the current row; false where there is none to compare (NULL).
bool ReadKeyValue(const DbQuery& query, int index, DbKeyOrder order, qint64& number, std::u16string& text) {
  DbValueView view;
  if (query.valueView(index, view)) {
    switch (view.kind) {
      case DbValueView::Null: return false;
      case DbValueView::Int:
        if (order != DbKeyOrder::Integer) return false;
        number = view.number;
        return true;
      case DbValueView::Latin1:
        if (order == DbKeyOrder::Integer) break;
        text.resize(size_t(view.count));
        for (qint32 i = 0; i < view.count; ++i) text[size_t(i)] = char16_t(quint8(view.data[i]));
        return true;
      case DbValueView::Utf16:
        if (order == DbKeyOrder::Integer) break;
        text.resize(size_t(view.count));
        // At any alignment.
        std::memcpy(text.data(), view.data, size_t(view.count) * sizeof(char16_t));
        return true;
      default: break;
    }
  }
  const QString value = query.fieldValue(index).toString();
  if (order != DbKeyOrder::Integer) {
    text.assign(reinterpret_cast<const char16_t*>(value.utf16()), size_t(value.size()));
    return true;
  }
  bool ok = false;
  number = value.toLongLong(&ok);
  return ok;
}

}  // namespace

// A case-sensitive order compares UTF-16 code units. Ignoring case folds only A to Z. For example,
// "abc" against "ABD" is equal up to c and d, so the result is -1, and a text that is a prefix of
// the other is below it.
int CompareKeyTexts(DbKeyOrder order, std::u16string_view a, std::u16string_view b) {
  if (order != DbKeyOrder::TextIgnoreCase) {
    const int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    if (x == y) continue;
    // Case folding outside ASCII has its own rules (and characters that fold into ASCII).
    if (x >= 0x80 || y >= 0x80) return kKeyOrderUnknown;
    if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
    if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

TOrlDbsBlockReader::TOrlDbsBlockReader() { SetBlockSize(20000); }

TOrlDbsBlockReader::~TOrlDbsBlockReader() {
  try {
    // Close frees through the driver, which may throw.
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
  tableOrder_ = orderBroken_ = false;
  if (!database.TableExists(table)) return false;

  const TSharedDataBaseDescription description = database.GetConfig()->GetDatabaseDescription();
  const TOrlDataBaseTable* described = description->FindTable(table);
  // For example, a base of 20000 and two long text fields give 20000 / 3 = 6666 rows per block; a
  // table with a BLOB field gets 100.
  if (SizePerTable)
    blockSize_ = description->HasBlobField(table) ? 100
                                                  : baseBlockSize_ / (1 + description->CountLongTextFields(table));
  else
    blockSize_ = baseBlockSize_;

  // A table missing from the description also ends in the exception.
  const TOrlDataBaseIndex* index = described != nullptr ? FindIndex(*described, indexFields) : nullptr;
  if (index == nullptr) throw VQException(QStringLiteral("Kein passender Index gefunden!"));
  if (index->FieldNames.isEmpty()) return false;

  // When the check of the table's indexes fails, the table is read in one query.
  wholeTable_ = !database.CheckTableIndexes(table, nullptr, {}, false, nullptr);
  for (const QString& field : index->FieldNames)
    if (database.FieldExists(table, field)) keyFields_ << field;
  for (const QString& field : keyFields_)
    keyStart_ << (description->IsIntegerField(table, field) ? QString::fromUtf16(kLowestInteger) : QString());
  if (keyFields_.isEmpty()) wholeTable_ = true;

  if (wholeTable_)
    OpenWholeTable();
  else if (!(TableOrder && OpenTableOrder()))
    OpenQuery();
  return true;
}

// Any failure here returns false, and OpenEx then falls back to the range queries.
bool TOrlDbsBlockReader::OpenTableOrder() {
  std::vector<DbKeyOrder> order;
  DbQuery* query = nullptr;
  try {
    query = database_->CreateAbfrageTableOrderStream(tableName_, keyFields_, order);
  } catch (const std::exception&) {
    // The key ranges read the same rows.
    return false;
  }
  if (query == nullptr) return false;
  keyColumns_.clear();
  for (qsizetype i = 0; i < keyFields_.size() && size_t(i) < order.size(); ++i) {
    TKeyColumn column;
    column.index = query->fieldIndex(keyFields_.at(i));
    column.order = order[size_t(i)];
    keyColumns_.push_back(std::move(column));
  }
  // The order is usable only when every key field has a column in the query and an order from the
  // driver.
  const bool usable =
      keyColumns_.size() == size_t(keyFields_.size()) &&
      std::all_of(keyColumns_.begin(), keyColumns_.end(), [](const TKeyColumn& column) { return column.index >= 0; });
  if (!usable) {
    database_->FreeQuery(query);
    return false;
  }
  query_ = query;
  if (BlobsWithRows) query_->readBlobsWithRows();
  ++queriesOpened_;
  tableOrder_ = true;
  // firstKey_ makes the first row count as above, with nothing before it to compare against.
  firstKey_ = true;
  return true;
}

// Every column is read and stored as the new previous key, even after an earlier column has
// decided. For example, a previous key (5,"b") and a current key (5,"a") give 0 and then -1, so
// the result is false. An equal key, or kKeyOrderUnknown, also gives false.
bool TOrlDbsBlockReader::KeyAbove() {
  // The first field that differs decides; a value that cannot be compared decides "not above".
  int decided = firstKey_ ? 1 : 0;
  bool known = true;
  for (TKeyColumn& column : keyColumns_) {
    currentKey_.text.clear();
    if (!ReadKeyValue(*query_, column.index, column.order, currentKey_.number, currentKey_.text)) known = false;
    if (known && decided == 0) {
      decided = column.order == DbKeyOrder::Integer
                    ? (currentKey_.number > column.number) - (currentKey_.number < column.number)
                    : CompareKeyTexts(column.order, currentKey_.text, column.text);
    }
    column.number = currentKey_.number;
    std::swap(column.text, currentKey_.text);
  }
  firstKey_ = false;
  return known && decided == 1;
}

void TOrlDbsBlockReader::OpenWholeTable() {
  // The query may be null; MoveNext then reports the end at once.
  query_ = database_->CreateAbfrageAll(tableName_, {}, 0);
  if (BlobsWithRows && query_ != nullptr) query_->readBlobsWithRows();
  ++queriesOpened_;
  wholeTable_ = true;
}

void TOrlDbsBlockReader::OpenQuery() {
  try {
    // The limit of blockSize_ + 2 rows covers the row the block restarts on and the row that ends
    // it.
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

// onRow_ steps past the row delivered last time before testing for the end.
bool TOrlDbsBlockReader::MoveNext() {
  if (query_ == nullptr) return false;
  if (onRow_) {
    onRow_ = false;
    database_->QueryNext(query_);
  }
  if (database_->QueryEof(query_)) {
    // The connection closed under the table-order query: its remaining rows were not kept.
    if (tableOrder_ && query_->cutShort()) {
      orderBroken_ = true;
      Close();
    }
    return false;
  }
  if (tableOrder_) {
    if (!KeyAbove()) {
      orderBroken_ = true;
      Close();
      return false;
    }
    onRow_ = true;
    return true;
  }
  ++blockRows_;
  // A whole-table query is never split, including one that replaced a failed range query.
  if (blockRows_ < blockSize_ || wholeTable_) {
    onRow_ = true;
    return true;
  }
  onRow_ = StartNextBlock();
  return onRow_;
}

// The row that ends the block is read, and its key becomes the new start. The new query is then
// scanned to that same row, ignoring T_STAMP and fields missing on either side, so that the row is
// delivered once, from the new query.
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
    // The query is left standing on that row; MoveNext marks it as the current row.
    if (row.Equals(last, &ignored, {.ignoreTStamp = true, .ignoreMissing = true})) return true;
    database_->QueryNext(query_);
  }
  // The row was changed or deleted meanwhile. The query from its key holds every row not yet
  // delivered, so it is read again from its start rather than skipping the rest.
  qWarning() << "Block reader: the row at which a block of" << tableName_
             << "stopped was changed meanwhile; reading goes on from its key";
  Close();
  OpenQuery();
  // False only when the new query from that key finds no row at all.
  return !database_->QueryEof(query_);
}

// query_ is cleared before FreeQuery, so a FreeQuery that throws is not repeated by a later Close
// or by the destructor.
void TOrlDbsBlockReader::Close() {
  if (query_ == nullptr) return;
  DbQuery* query = query_;
  query_ = nullptr;
  onRow_ = false;
  database_->FreeQuery(query);
}
