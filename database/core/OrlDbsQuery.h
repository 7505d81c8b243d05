#pragma once
// The query handle: what a driver gives back when it opens a query, and what the caller hands
// back to the same driver to walk the rows, read them and free the query. Every driver's handle
// derives from it; the driver owns the handles it has open and frees them with itself.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>

// How a database orders the values of a key field, for a reader that checks rows for key order.
enum class DbKeyOrder : quint8 {
  // By number.
  Integer,
  // By UTF-16 code units, as stored.
  Text,
  // Ignoring case: as Java's String.compareToIgnoreCase.
  TextIgnoreCase,
};

// A value of a query's current row as the driver holds it, for a reader that walks many rows
// without making a text of each value (the XML export). Valid until the query moves.
struct DbValueView {
  enum Kind : quint8 {
    // The driver gives no view of this value: it is read as text (or, a BLOB, on its own).
    Absent,
    Null,
    // count UTF-16 units at data, in native byte order and at any alignment.
    Utf16,
    // count characters below U+0100 at data, one byte each.
    Latin1,
    // number.
    Int,
    // count bytes at data.
    Bytes,
  };
  Kind kind = Absent;
  const char* data = nullptr;
  qint32 count = 0;
  qint32 number = 0;
};

class DbQuery {
 public:
  DbQuery() = default;
  virtual ~DbQuery() = default;
  DbQuery(const DbQuery&) = delete;
  DbQuery& operator=(const DbQuery&) = delete;

  // The query is open and has a result.
  virtual bool isActive() const = 0;
  virtual int fieldCount() const = 0;
  // The position of the column of that name, compared without regard to case; -1 when none.
  virtual int fieldIndex(const QString& name) const = 0;
  virtual QString fieldName(int index) const = 0;
  // The current row's value at the position is NULL.
  virtual bool isNull(int index) const = 0;
  // The current row's value as text, in the bytes the server gave: what an 8-bit driver
  // (pstString, pstUTF8String) decodes.
  virtual QByteArray fieldBytes(int index) const = 0;
  // The current row's value as the server typed it: what a UTF-16 driver (pstWideString) reads.
  virtual QVariant fieldValue(int index) const = 0;
  // No current row: the result is empty or walked to its end.
  virtual bool eof() const = 0;
  virtual void next() = 0;
  virtual int recordCount() const = 0;
  // The table the query reads.
  virtual QString tableName() const = 0;

  // The current row's value at the position as a view; false (the base) where the driver has
  // none, and the row is read as a record. A text the view gives is the one the record would hold.
  virtual bool valueView(int /*index*/, DbValueView& /*value*/) const { return false; }
  // The caller wants the BLOBs of the rows through valueView where the driver can read them with
  // the rows rather than one by one on demand; the base does nothing.
  virtual void readBlobsWithRows() {}
  // The query ended early, without its remaining rows: a table read in the order it is kept
  // (IOrlDbsNat::CreateAbfrageTableOrderStream) whose connection had to close, which is given up
  // rather than copied into memory whole. The reader reads the table again another way.
  virtual bool cutShort() const { return false; }
};

// A row filter of an opened select: true keeps the current row.
using TRowFilter = std::function<bool(DbQuery& query)>;
