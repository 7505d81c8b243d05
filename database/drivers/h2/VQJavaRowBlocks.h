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
//
// A reader can read the next block ahead on a Java thread of the class while the program works on
// the block before it; a read that thread has not begun when the block is needed runs on the
// program's thread instead (on a busy machine the reader thread may wait long for a processor).
// While that read runs, the thread owns the result and, since the engine's objects are not made
// for two threads at once, the whole VM's JDBC side: every other call into it (the routines of
// VQJNI_JDBC.h, the blocks of other results, a batch) first waits for the reads ahead to end
// (SettleReadAheads). A failed read ahead raises its exception when its block is fetched, on the
// fetching thread.
//
// A writer can write behind (ExecuteBehind): its block runs on that Java thread while the program
// fills the next ones, which queue behind it, and a commit may be queued after it
// (CommitAfterBlockWrites). Such writes are one more piece of pending work: every other use of the
// VM waits for them first (the same SettleReadAheads), their memory stays alive until they have
// run, and their outcome stays until it is collected: by a block that runs at once, by a block
// handed in once many wait, or by FinishBlockWrites, which raises a failed block or commit as
// EOrlDbsWriteBehindFailed (so that the caller can tell it from a failure of the block it hands in
// now). Nothing queued after a failed block runs, neither block nor commit.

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
// Whether a reader may read ahead: the blocks are available, the class can do so, and reading
// ahead is not switched off (on at start; off, the blocks are read one after the other when
// needed, for comparisons).
bool ReadAheadAvailable();
void SetReadAheadEnabled(bool enabled);
// Waits until no read ahead and no write behind runs any more; their blocks and exceptions stay
// for their fetches, the writes' outcome for FinishBlockWrites. Called before every other use of
// the VM's JDBC objects.
inline void SettleReadAheads();
// The reads ahead started and not yet fetched or cancelled.
int OpenReadAheads();

// Whether writers can write behind: the blocks are available and the class can do so.
bool WriteBehindAvailable();
// Whether writes behind were queued whose outcome is not collected yet.
bool BlockWritesPending();
// Waits for the writes behind and collects their outcome: a failed block or commit raises
// EOrlDbsWriteBehindFailed with the engine's message (CommitFailed telling which). Nothing
// pending: nothing to do.
void FinishBlockWrites();
// Waits for the write behind that runs, drops those not begun and forgets their outcome (a
// rollback or a cancel follows). Never raises.
void DropBlockWrites();
// Queues a commit of the connection (a java.sql.Connection) after the writes pending; false where
// none is pending (the caller commits as usual).
bool CommitAfterBlockWrites(jobject connection);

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
  // Room for that many bytes, so that filling the block does not grow it step by step.
  void Reserve(size_t bytes) { bytes_.reserve(bytes); }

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
  // As Execute, but the block runs behind, queued after the writes pending; once many blocks
  // (or bytes) wait, those are finished first (their failure raised as by FinishBlockWrites, this
  // block then not run). The block's memory goes to the write behind and the writer is empty
  // again. The statements must stay open until the write has been collected. Where the class
  // cannot write behind, the block runs at once.
  void ExecuteBehind(jobject statement, jobject groupStatement, int groupRows, int columns);
  void Clear();

 private:
  void put(quint8 tag) { bytes_.push_back(char(tag)); }
  void putRaw(const void* data, size_t size);
  // Waits for every other use of the VM and collects the writes behind; their failure empties
  // this block.
  void settleBefore();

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
  // buffer grows for a row that does not fit. Returns the rows read. With a read ahead running,
  // its block is the one fetched (the arguments are those given to ReadAhead), or its exception
  // raised.
  int Fetch(jobject resultSet, std::span<const jint> kinds, int maxRows);
  // Starts reading the next block, as Fetch would, into a second buffer while the values of this
  // block stay readable; the next Fetch takes it. The result must not be used until then (or
  // CancelReadAhead); other calls into the VM wait for the read. Not after End().
  void ReadAhead(jobject resultSet, std::span<const jint> kinds, int maxRows);
  // Stops a read ahead and drops its block and any exception of it; the result's position is then
  // undefined. Freeing the reader does so too.
  void CancelReadAhead();
  // Waits for the read ahead to end; its outcome stays for Fetch.
  void Settle();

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
  // Memory of this process that the VM sees as a direct buffer.
  struct TBuffer {
    // Not zeroed: the VM writes every byte that is read.
    std::unique_ptr<char[]> bytes;
    size_t capacity = 0;
    jobject direct = nullptr;  // global reference of the direct buffer over bytes
  };
  const char* at(int row, int column) const { return current_.bytes.get() + offsets_[size_t(row * columns_ + column)]; }
  static void allocate(TBuffer& buffer, size_t capacity);
  static void release(TBuffer& buffer);
  // The capacity for the next block: grown when this one was cut short by its buffer's size.
  size_t nextCapacity() const;
  // Reads the block into the buffer on this thread, growing it until the first row fits.
  static jint read(TBuffer& buffer, jobject resultSet, jintArray kinds, int maxRows);
  void takeBlock();
  // Forgets the read ahead: its reference and its place among the running ones.
  void dropPending();

  TBuffer current_;
  // The buffer the read ahead fills, the current one once fetched.
  TBuffer ahead_;
  jobject pending_ = nullptr;  // global reference of the RowBlocks.ReadAhead running
  bool settled_ = false;
  std::vector<quint32> offsets_;
  int rows_ = 0;
  int columns_ = 0;
  int maxRows_ = 0;
  int firstRow_ = 0;
  bool end_ = false;
  bool full_ = false;
};

namespace rowblocks_detail {
// The readers whose read ahead may still run; on the VM's thread only.
extern std::vector<TRowBlockReader*> running;
// Writes behind were queued and not waited for since.
extern bool writesRunning;
void Settle();
}  // namespace rowblocks_detail

inline void SettleReadAheads() {
  if (!rowblocks_detail::running.empty() || rowblocks_detail::writesRunning) rowblocks_detail::Settle();
}
