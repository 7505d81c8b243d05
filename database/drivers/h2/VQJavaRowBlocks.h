#pragma once
// Whole blocks of rows across the Java bridge in one call each: the program's own Java class
// "korvane.jdbc.RowBlocks" (built into "VQJava/korvane-rowblocks.jar" beside the program) binds
// a block of rows to a prepared statement as one JDBC batch, and reads a block of a result's rows
// into one buffer. Per value the bridge would cross into the VM once or twice; per block it
// crosses once.
//
// A block is a buffer of this process's memory, handed to the VM as a direct buffer: per row its
// values in column order, per value a tag byte (TRowBlockTag) and its data in native byte order,
// texts as UTF-16 units or, where every character is below 256, as one byte each. A read block begins with a header: rows, an end flag and the result's row
// number of its first row.
//
// Where the class is missing (the jar is not beside the program) the callers keep to the
// per-value calls of VQJNI_JDBC.h.

#include <jni.h>

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>
#include <span>
#include <vector>

enum TRowBlockTag : quint8 {
  rbNull = 0,
  rbInt = 1,
  rbDouble = 2,
  rbText = 3,
  rbBytes = 4,
  // A column the read leaves out: the program fetches it on demand (a BLOB).
  rbSkipped = 5,
  // A text whose characters are all below 256, one byte each: half the bytes of rbText, and the
  // VM keeps such a text as these very bytes.
  rbLatin1 = 6,
};

inline constexpr const char16_t* kRowBlocksJarPath = u"VQJava/korvane-rowblocks.jar";

// Whether blocks can be used: the VM runs, the class and its methods were found (looked up once)
// and the block path is not switched off.
bool RowBlocksAvailable();
// Switches the block path off and on again (on at start): the per-value path stays usable for
// comparisons.
void SetRowBlocksEnabled(bool enabled);
bool RowBlocksEnabled();

// The rows an insert binds to one multi-row statement (INSERT ... VALUES (...), (...)) for a table
// of `columns` columns: the engine runs one command per statement, and per row the command's start
// and end cost more than the row itself. 1: one statement per row.
int RowBlockGroupRows(int columns);
// Sets the rows per statement for every column count (1: one statement per row); 0 gives the
// default back. For comparisons and tests.
void SetRowBlockGroupRows(int rows);

// The rows of one batch, filled value by value and run in one call.
class TRowBlockWriter {
 public:
  void AddNull() { put(rbNull); }
  void AddInt(qint32 value);
  void AddDouble(double value);
  // As rbLatin1 where every character allows it, else as rbText.
  void AddText(QStringView text);
  void AddBytes(QByteArrayView bytes);
  // A BLOB's content; no bytes go in as NULL, as writing an empty BLOB empties its column.
  void AddBlob(QByteArrayView bytes) {
    if (bytes.isEmpty())
      AddNull();
    else
      AddBytes(bytes);
  }
  void EndRow() { ++rows_; }

  int Rows() const { return rows_; }
  qsizetype Size() const { return qsizetype(bytes_.size()); }
  // Binds every row to the statement (a java.sql.PreparedStatement with `columns` parameters) as
  // one batch, runs it and empties the block, also when the batch fails (raised as
  // EVQJNIException). Returns the rows the batch changed.
  int Execute(jobject statement, int columns);
  // As Execute, with the rows bound groupRows at a time to groupStatement (a multi-row statement,
  // its parameters the values of groupRows rows one after the other) and the rows after the last
  // whole group to statement (which may be null where the rows make whole groups). Both batches
  // run; a failing one raises after the other ran. A group that fails leaves none of its rows.
  int Execute(jobject statement, jobject groupStatement, int groupRows, int columns);
  void Clear();

 private:
  void put(quint8 tag) { bytes_.push_back(char(tag)); }
  void putRaw(const void* data, size_t size);

  std::vector<char> bytes_;
  int rows_ = 0;
};

// The rows of one block of a result, read in one call; values are read in place from the buffer.
class TRowBlockReader {
 public:
  TRowBlockReader();
  ~TRowBlockReader();
  TRowBlockReader(const TRowBlockReader&) = delete;
  TRowBlockReader& operator=(const TRowBlockReader&) = delete;

  // Reads up to maxRows rows from the row the result (a java.sql.ResultSet) stands on, which must
  // be a row; per column kinds says what to read (rbInt, rbText, rbBytes or rbSkipped).
  // Afterwards the result stands on the first row not read, or after the last (End()). The
  // buffer grows for a row that does not fit. Returns the rows read.
  int Fetch(jobject resultSet, std::span<const jint> kinds, int maxRows);

  int Rows() const { return rows_; }
  // The result has no row after this block.
  bool End() const { return end_; }
  // The result's row number (from 1) of the block's first row.
  int FirstRow() const { return firstRow_; }
  // The block was cut short by the buffer's size, not by maxRows or the result's end.
  bool Full() const { return full_; }

  TRowBlockTag Tag(int row, int column) const { return TRowBlockTag(*at(row, column)); }
  // The value as text: a number in decimal, NULL and a skipped column empty.
  QString Text(int row, int column) const;
  qint32 Int(int row, int column) const;
  QByteArray Bytes(int row, int column) const;
  // The value in place: its tag; for a text or bytes where they begin and their count (UTF-16
  // units or bytes), for an integer the number in count.
  TRowBlockTag Raw(int row, int column, const char*& data, qint32& count) const;

 private:
  const char* at(int row, int column) const { return buffer_.get() + offsets_[size_t(row * columns_ + column)]; }
  void allocate(size_t capacity);

  // Not zeroed: the VM writes every byte that is read.
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;
  jobject direct_ = nullptr;  // global reference of the direct buffer over buffer_
  std::vector<quint32> offsets_;
  int rows_ = 0;
  int columns_ = 0;
  int firstRow_ = 0;
  bool end_ = false;
  bool full_ = false;
};
