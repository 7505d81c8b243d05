#pragma once
// Reads a whole table row by row without asking the database for all rows at once: it walks a
// unique index in blocks, each block a range query that starts at the key of the last row of the
// block before, so that a table of any size is never held in memory. The export of tables to XML
// files and the refill of the drawing pool read tables this way; it works through the database
// object's query interface and so with every driver.
//
// Each new block's query begins with the row at which the block before stopped; that row is
// delivered once, from the new query. A driver that cannot run the range query (for instance
// because of the index's field types), or a table whose configured indexes are missing on the
// server, is read by one query over the whole table instead.
//
// With StreamRanges, each range query is streamed where the driver can
// (IOrlDbsNat::CreateAbfrageRangeStream): the server hands out the block's rows as they are read
// instead of building the block's whole result first. The blocks stay: a query that has to be
// copied into memory (its connection closes on the way) holds one block at most.

// With TableOrder, a driver that can (IOrlDbsNat::CreateAbfrageTableOrderStream) hands out the
// whole table in one streamed query in the order it keeps the rows, which is mostly key order
// (tables are filled in key order) and reads much faster than along an index. Each row's key must
// be above the one before in the database's key order; at the first row where the reader cannot
// be sure of that, MoveNext stops and OrderBroken() tells the caller to read again in key ranges.
// The same happens when the connection closes under that query: the rest of the table is not
// copied into memory.

#include "database/core/OrlDbsQuery.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class DbQuery;
class TOrlDbsBase;
class TOrlRecord;

class TOrlDbsBlockReader {
 public:
  // Blocks of 20,000 rows, sized per table.
  TOrlDbsBlockReader();
  ~TOrlDbsBlockReader();
  TOrlDbsBlockReader(const TOrlDbsBlockReader&) = delete;
  TOrlDbsBlockReader& operator=(const TOrlDbsBlockReader&) = delete;

  // The block size, at least 2.
  void SetBlockSize(int size);
  // Opens the table along its primary index (the first unique one).
  bool Open(TOrlDbsBase& database, const QString& table);
  // Opens the table along the first unique index whose leading fields are the given ones
  // (compared without regard to case); raises VQException "Kein passender Index gefunden!" when
  // there is none. False when the table does not exist or the index keeps no field the driver
  // knows.
  bool OpenEx(TOrlDbsBase& database, const QString& table, const QStringList& indexFields);
  // The next row of the table; false at the end.
  bool ReadNext(TOrlRecord& row);
  // Moves to the next row without reading it: Query() stands on it until the next move. False at
  // the end.
  bool MoveNext();
  // The open query; the current row after MoveNext.
  DbQuery* Query() const { return query_; }
  // The current row after MoveNext as a record.
  void ReadCurrent(TOrlRecord& row);
  // Frees the open query.
  void Close();

  // Rows per block: with SizePerTable 100 for a table with a BLOB field, else the configured
  // size divided by one more than the number of long text fields.
  int BlockSize() const { return blockSize_; }
  int BaseBlockSize() const { return baseBlockSize_; }
  bool WholeTable() const { return wholeTable_; }
  const QStringList& KeyFields() const { return keyFields_; }
  // How many queries the reader opened since Open: one per block, or one for the whole table.
  int QueriesOpened() const { return queriesOpened_; }

  // The block size is derived from the table's fields (true from creation).
  bool SizePerTable = true;
  // Each query is asked to read the BLOBs with the rows (DbQuery::readBlobsWithRows).
  bool BlobsWithRows = false;
  // The table is read in the order the database keeps it where the driver can (false from
  // creation); see above.
  bool TableOrder = false;
  // The rows come in the order the database keeps them (TableOrder took).
  bool InTableOrder() const { return tableOrder_; }
  // MoveNext stopped at a row out of key order, or one whose order it cannot be sure of, or
  // because the table-order query was cut short (DbQuery::cutShort).
  bool OrderBroken() const { return orderBroken_; }
  // The range queries are streamed where the driver can (false from creation): only for a reader
  // that changes nothing in the table while it reads.
  bool StreamRanges = false;

 private:
  // The range query from KeyStart, or the whole-table query when the range query cannot run.
  void OpenQuery();
  // Where the last block stopped: the next query from that row's key, standing on that row.
  bool StartNextBlock();
  void OpenWholeTable();
  // The table-order query with its key columns, when the driver gives one.
  bool OpenTableOrder();
  // The current row's key is above the one before (which it then replaces).
  bool KeyAbove();

  // A key field of the table-order query: its column, its order and the value of the row before.
  struct TKeyColumn {
    int index = -1;
    DbKeyOrder order = DbKeyOrder::Text;
    qint64 number = 0;
    std::u16string text;
  };

  TOrlDbsBase* database_ = nullptr;
  int blockSize_ = 0;
  int baseBlockSize_ = 0;
  int blockRows_ = 0;
  int queriesOpened_ = 0;
  QString tableName_;
  QStringList keyFields_;
  QStringList keyStart_;
  bool wholeTable_ = false;
  DbQuery* query_ = nullptr;
  // The query stands on a row delivered by MoveNext: the next move steps past it.
  bool onRow_ = false;
  bool tableOrder_ = false;
  bool orderBroken_ = false;
  bool firstKey_ = true;
  std::vector<TKeyColumn> keyColumns_;
  TKeyColumn currentKey_;
};

// How value a stands to value b in that key order: below 0, 0 or above 0; kKeyOrderUnknown where
// the order cannot be told for sure (texts ignoring case that differ outside ASCII).
constexpr int kKeyOrderUnknown = 2;
int CompareKeyTexts(DbKeyOrder order, std::u16string_view a, std::u16string_view b);
