#include "database/drivers/h2/VQJavaRowBlocks.h"

#include "database/core/OrlDbsData.h"
#include "database/drivers/h2/VQJniGlobal.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace {

constexpr char kRowBlocksClass[] = "korvane/jdbc/RowBlocks";
constexpr int kHeaderBytes = 12;
// A read block starts this large and grows to the largest size that served a full block; a
// single row larger than that gets a buffer of its own size.
constexpr size_t kFirstReadCapacity = 16 * 1024;
constexpr size_t kLargestReadCapacity = 1024 * 1024;
// The parameters of one multi-row insert statement at most, and its rows at most.
constexpr int kGroupParameters = 512;
constexpr int kMostGroupRows = 64;

// The class of the process's VM, looked up once; global references, so any attached thread could
// use them.
struct RowBlocksClass {
  bool lookedUp = false;
  bool enabled = true;
  bool readAheadEnabled = true;
  jclass type = nullptr;
  jmethodID execute = nullptr;
  int groupRows = 0;
  jmethodID read = nullptr;
  // RowBlocks.readAhead and its RowBlocks.ReadAhead; null where the class cannot read ahead.
  jmethodID readAhead = nullptr;
  jmethodID await = nullptr;
  jmethodID finish = nullptr;
  jmethodID cancel = nullptr;
  // RowBlocks.WriteBehind, the one the program writes behind with (a global reference, made on
  // first use), and its methods; null where the class cannot write behind.
  jclass writeBehindType = nullptr;
  jobject writeBehind = nullptr;
  jmethodID writeBehindNew = nullptr;
  jmethodID writeBlock = nullptr;
  jmethodID writeCommit = nullptr;
  jmethodID writeAwait = nullptr;
  jmethodID writeFinish = nullptr;
  jmethodID writeRaise = nullptr;
  jmethodID writeDrop = nullptr;
};

// The writes behind queued: the memory of their blocks, which the VM reads until they have been
// waited for, and whether an outcome waits to be collected. On the VM's thread only.
struct WritesBehind {
  std::deque<std::vector<char>> blocks;
  size_t bytes = 0;
  bool queued = false;
  void clear() {
    blocks.clear();
    bytes = 0;
  }
};

// The blocks and bytes that may wait behind the program before it waits for them all: enough that
// the program fills blocks well ahead of the thread that writes them, which then never waits for
// the program's next block, and the program not for each block it hands over.
constexpr size_t kMostBlocksBehind = 32;
constexpr size_t kMostBytesBehind = 16 * 1024 * 1024;

WritesBehind& writes() {
  static WritesBehind instance;
  return instance;
}

RowBlocksClass& rowBlocks() {
  static RowBlocksClass instance;
  return instance;
}

void lookUp(RowBlocksClass& c) {
  c.lookedUp = true;
  JNIEnv* env = GetJavaEnv();
  const jclass local = env->FindClass(kRowBlocksClass);
  if (!local) {
    // The jar is not beside the program: the per-value path serves.
    env->ExceptionClear();
    return;
  }
  c.execute = env->GetStaticMethodID(
      local, "executeBlock", "(Ljava/sql/PreparedStatement;Ljava/sql/PreparedStatement;ILjava/nio/ByteBuffer;III)I");
  if (c.execute) c.read = env->GetStaticMethodID(local, "readBlock", "(Ljava/sql/ResultSet;Ljava/nio/ByteBuffer;I[I)I");
  if (!c.execute || !c.read) {
    env->ExceptionClear();
    c.execute = c.read = nullptr;
    env->DeleteLocalRef(local);
    return;
  }
  c.type = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);

  c.readAhead = env->GetStaticMethodID(c.type, "readAhead",
                                       "(Ljava/sql/ResultSet;Ljava/nio/ByteBuffer;I[I)Lkorvane/jdbc/RowBlocks$ReadAhead;");
  const jclass ahead = c.readAhead ? env->FindClass("korvane/jdbc/RowBlocks$ReadAhead") : nullptr;
  if (ahead) {
    c.await = env->GetMethodID(ahead, "await", "()V");
    c.finish = env->GetMethodID(ahead, "finish", "()I");
    c.cancel = env->GetMethodID(ahead, "cancel", "()V");
    env->DeleteLocalRef(ahead);
  }
  if (!c.readAhead || !c.await || !c.finish || !c.cancel) {
    // The blocks serve without reading ahead.
    env->ExceptionClear();
    c.readAhead = c.await = c.finish = c.cancel = nullptr;
  }

  const jclass behind = env->FindClass("korvane/jdbc/RowBlocks$WriteBehind");
  if (behind) {
    c.writeBehindNew = env->GetMethodID(behind, "<init>", "()V");
    if (c.writeBehindNew)
      c.writeBlock = env->GetMethodID(behind, "block",
                                      "(Ljava/sql/PreparedStatement;Ljava/sql/PreparedStatement;ILjava/nio/ByteBuffer;III)V");
    if (c.writeBlock) c.writeCommit = env->GetMethodID(behind, "commit", "(Ljava/sql/Connection;)V");
    if (c.writeCommit) c.writeAwait = env->GetMethodID(behind, "await", "()V");
    if (c.writeAwait) c.writeFinish = env->GetMethodID(behind, "finish", "()I");
    if (c.writeFinish) c.writeRaise = env->GetMethodID(behind, "raise", "()V");
    if (c.writeRaise) c.writeDrop = env->GetMethodID(behind, "drop", "()V");
  }
  if (behind && c.writeDrop) {
    c.writeBehindType = static_cast<jclass>(env->NewGlobalRef(behind));
  } else {
    // The blocks serve without writing behind.
    env->ExceptionClear();
    c.writeBehindNew = c.writeBlock = c.writeCommit = c.writeAwait = c.writeFinish = c.writeRaise = c.writeDrop =
        nullptr;
  }
  if (behind) env->DeleteLocalRef(behind);
}

// The program's RowBlocks.WriteBehind, made on first use.
jobject writeBehind(RowBlocksClass& c) {
  if (c.writeBehind) return c.writeBehind;
  JNIEnv* env = GetJavaEnv();
  const jobject local = env->NewObject(c.writeBehindType, c.writeBehindNew);
  CheckJavaException(env);
  c.writeBehind = env->NewGlobalRef(local);
  env->DeleteLocalRef(local);
  return c.writeBehind;
}

qint32 readInt(const char* at) {
  qint32 value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

bool RowBlocksAvailable() {
  RowBlocksClass& c = rowBlocks();
  if (!c.enabled || GetJavaVMState() != TJavaVMState::Started) return false;
  if (!c.lookedUp) lookUp(c);
  return c.type != nullptr;
}

void SetRowBlocksEnabled(bool enabled) { rowBlocks().enabled = enabled; }

bool RowBlocksEnabled() { return rowBlocks().enabled; }

int RowBlockGroupRows(int columns) {
  if (const int rows = rowBlocks().groupRows; rows > 0) return rows;
  // Measured on a 7-column table: 16 to 128 rows per statement all run about as fast, well
  // ahead of one statement per row; the parameters of a statement stay few for wide tables.
  return std::clamp(kGroupParameters / std::max(columns, 1), 1, kMostGroupRows);
}

void SetRowBlockGroupRows(int rows) { rowBlocks().groupRows = std::max(rows, 0); }

bool ReadAheadAvailable() { return RowBlocksAvailable() && rowBlocks().readAheadEnabled && rowBlocks().readAhead; }

void SetReadAheadEnabled(bool enabled) { rowBlocks().readAheadEnabled = enabled; }

int OpenReadAheads() { return int(rowblocks_detail::running.size()); }

namespace rowblocks_detail {

std::vector<TRowBlockReader*> running;
bool writesRunning = false;

void Settle() {
  // Each one settled leaves the list.
  while (!running.empty()) running.back()->Settle();
  if (writesRunning) {
    // Also where the wait fails, nothing runs any more that the wait could be for.
    writesRunning = false;
    JNIEnv* env = GetJavaEnv();
    env->CallVoidMethod(rowBlocks().writeBehind, rowBlocks().writeAwait);
    CheckJavaException(env);
  }
}

}  // namespace rowblocks_detail

bool WriteBehindAvailable() { return RowBlocksAvailable() && rowBlocks().writeBehindType; }

bool BlockWritesPending() { return writes().queued; }

void FinishBlockWrites() {
  WritesBehind& w = writes();
  if (!w.queued) return;
  const RowBlocksClass& c = rowBlocks();
  JNIEnv* env = GetJavaEnv();
  rowblocks_detail::writesRunning = false;
  const jint outcome = env->CallIntMethod(c.writeBehind, c.writeFinish);
  CheckJavaException(env);
  // Every write has run: the block's memory is free, and the outcome is collected here.
  w.queued = false;
  w.clear();
  if (outcome == 0) return;
  env->CallVoidMethod(c.writeBehind, c.writeRaise);
  try {
    CheckJavaException(env);
  } catch (const EVQJNIException& e) {
    throw EOrlDbsWriteBehindFailed(e.Message(), e.DriverName(), e.NativeError(), outcome != 1);
  }
  throw Exception(QStringLiteral("A write behind failed without an exception"));
}

void DropBlockWrites() {
  WritesBehind& w = writes();
  if (!w.queued) return;
  rowblocks_detail::writesRunning = false;
  w.queued = false;
  JNIEnv* env = GetJavaEnv();
  env->CallVoidMethod(rowBlocks().writeBehind, rowBlocks().writeDrop);
  if (env->ExceptionCheck()) env->ExceptionClear();
  w.clear();
}

bool CommitAfterBlockWrites(jobject connection) {
  if (!writes().queued) return false;
  const RowBlocksClass& c = rowBlocks();
  JNIEnv* env = GetJavaEnv();
  env->CallVoidMethod(c.writeBehind, c.writeCommit, connection);
  CheckJavaException(env);
  rowblocks_detail::writesRunning = true;
  return true;
}

// ---- TRowBlockWriter ------------------------------------------------------------------------------

void TRowBlockWriter::putRaw(const void* data, size_t size) {
  const size_t at = bytes_.size();
  bytes_.resize(at + size);
  if (size != 0) std::memcpy(bytes_.data() + at, data, size);
}

void TRowBlockWriter::AddInt(qint32 value) {
  put(rbInt);
  putRaw(&value, sizeof value);
}

void TRowBlockWriter::AddDouble(double value) {
  put(rbDouble);
  putRaw(&value, sizeof value);
}

void TRowBlockWriter::AddText(QStringView text) {
  const auto count = qint32(text.size());
  const char16_t* units = text.utf16();
  const size_t at = bytes_.size();
  // Room for the text as UTF-16, grown by half at least, so that filling a block row by row
  // reallocates rarely; written as Latin-1 in the same pass while every character allows it.
  const size_t wide = size_t(count) * sizeof(char16_t);
  if (bytes_.capacity() < at + 5 + wide) bytes_.reserve(std::max(at + 5 + wide, bytes_.capacity() * 3 / 2));
  bytes_.resize(at + 5 + size_t(count));
  char* out = bytes_.data() + at;
  qint32 i = 0;
  for (; i < count && units[i] < 0x100; ++i) out[5 + i] = char(units[i]);
  const bool latin1 = i == count;
  if (!latin1) {
    bytes_.resize(at + 5 + wide);
    out = bytes_.data() + at;
    std::memcpy(out + 5, units, wide);
  }
  *out = char(latin1 ? rbLatin1 : rbText);
  std::memcpy(out + 1, &count, sizeof count);
}

void TRowBlockWriter::AddBytes(QByteArrayView bytes) {
  const auto count = qint32(bytes.size());
  put(rbBytes);
  putRaw(&count, sizeof count);
  putRaw(bytes.data(), size_t(count));
}

void TRowBlockWriter::Clear() {
  bytes_.clear();
  rows_ = 0;
}

void TRowBlockWriter::settleBefore() {
  SettleReadAheads();
  try {
    FinishBlockWrites();
  } catch (...) {
    // This block does not run.
    Clear();
    throw;
  }
}

int TRowBlockWriter::Execute(jobject statement, int columns) { return Execute(statement, nullptr, 0, columns); }

int TRowBlockWriter::Execute(jobject statement, jobject groupStatement, int groupRows, int columns) {
  if (rows_ == 0) return 0;
  if (!RowBlocksAvailable()) throw Exception(QStringLiteral("The row block class is not available"));
  settleBefore();
  const RowBlocksClass& c = rowBlocks();
  JNIEnv* env = GetJavaEnv();
  const jobject buffer = env->NewDirectByteBuffer(bytes_.data(), jlong(bytes_.size()));
  if (!buffer) {
    Clear();
    CheckJavaException(env);
    throw Exception(QStringLiteral("No direct buffer for a row block"));
  }
  const jint changed = env->CallStaticIntMethod(c.type, c.execute, statement, groupStatement, jint(groupRows), buffer,
                                                jint(bytes_.size()), jint(rows_), jint(columns));
  env->DeleteLocalRef(buffer);
  Clear();
  CheckJavaException(env);
  return changed;
}

void TRowBlockWriter::ExecuteBehind(jobject statement, jobject groupStatement, int groupRows, int columns) {
  if (rows_ == 0) return;
  if (!WriteBehindAvailable()) {
    Execute(statement, groupStatement, groupRows, columns);
    return;
  }
  WritesBehind& w = writes();
  // The blocks queued before may still be running: they are waited for (and their outcome
  // collected) only once enough of them wait, or where a read ahead has to be waited for anyway.
  if (!rowblocks_detail::running.empty() || w.blocks.size() >= kMostBlocksBehind || w.bytes >= kMostBytesBehind)
    settleBefore();
  RowBlocksClass& c = rowBlocks();
  JNIEnv* env = GetJavaEnv();
  const jobject behind = writeBehind(c);
  // The block's memory goes to the write, and stays in place until the writes are waited for.
  std::vector<char>& block = w.blocks.emplace_back();
  std::swap(bytes_, block);
  w.bytes += block.size();
  const jint rows = jint(rows_);
  Clear();
  const jobject buffer = env->NewDirectByteBuffer(block.data(), jlong(block.size()));
  if (!buffer) {
    w.bytes -= block.size();
    w.blocks.pop_back();
    CheckJavaException(env);
    throw Exception(QStringLiteral("No direct buffer for a row block"));
  }
  env->CallVoidMethod(behind, c.writeBlock, statement, groupStatement, jint(groupRows), buffer, jint(block.size()),
                      rows, jint(columns));
  env->DeleteLocalRef(buffer);
  if (env->ExceptionCheck()) {
    // Not queued: nothing runs over the block.
    w.bytes -= w.blocks.back().size();
    w.blocks.pop_back();
    CheckJavaException(env);
  }
  w.queued = true;
  rowblocks_detail::writesRunning = true;
}

// ---- TRowBlockReader ------------------------------------------------------------------------------

TRowBlockReader::TRowBlockReader() = default;

TRowBlockReader::~TRowBlockReader() {
  // Never left in the list of the running reads, whatever happens below.
  std::erase(rowblocks_detail::running, this);
  if (GetJavaVMState() != TJavaVMState::Started) return;
  try {
    CancelReadAhead();
    release(current_);
    release(ahead_);
  } catch (const std::exception&) {
    // Not the VM's thread: the references stay with the VM, which lives to the process's end, and
    // so does the memory a read ahead may still be writing.
    if (pending_) (void)ahead_.bytes.release();
  }
}

void TRowBlockReader::allocate(TBuffer& buffer, size_t capacity) {
  JNIEnv* env = GetJavaEnv();
  release(buffer);
  buffer.bytes.reset(new char[capacity]);
  buffer.capacity = capacity;
  const jobject local = env->NewDirectByteBuffer(buffer.bytes.get(), jlong(capacity));
  if (!local) {
    CheckJavaException(env);
    throw Exception(QStringLiteral("No direct buffer for a row block"));
  }
  buffer.direct = env->NewGlobalRef(local);
  env->DeleteLocalRef(local);
}

void TRowBlockReader::release(TBuffer& buffer) {
  if (buffer.direct) GetJavaEnv()->DeleteGlobalRef(buffer.direct);
  buffer.direct = nullptr;
}

size_t TRowBlockReader::nextCapacity() const {
  if (current_.capacity == 0) return kFirstReadCapacity;
  if (full_ && current_.capacity < kLargestReadCapacity) return std::min(current_.capacity * 2, kLargestReadCapacity);
  return current_.capacity;
}

jint TRowBlockReader::read(TBuffer& buffer, jobject resultSet, jintArray kinds, int maxRows) {
  const RowBlocksClass& c = rowBlocks();
  JNIEnv* env = GetJavaEnv();
  for (;;) {
    const jint rows = env->CallStaticIntMethod(c.type, c.read, resultSet, buffer.direct, jint(maxRows), kinds);
    CheckJavaException(env);
    if (rows >= 0) return rows;
    // Not even one row fitted: a buffer of twice the size, until it does.
    allocate(buffer, buffer.capacity * 2);
  }
}

namespace {

// The kinds as a Java array, a local reference the caller deletes.
jintArray kindArray(JNIEnv* env, std::span<const jint> kinds) {
  const jintArray array = env->NewIntArray(jsize(kinds.size()));
  CheckJavaException(env);
  env->SetIntArrayRegion(array, 0, jsize(kinds.size()), kinds.data());
  return array;
}

}  // namespace

int TRowBlockReader::Fetch(jobject resultSet, std::span<const jint> kinds, int maxRows) {
  // A block read ahead is taken even where the blocks were switched off meanwhile.
  if (!pending_ && !RowBlocksAvailable()) throw Exception(QStringLiteral("The row block class is not available"));
  const RowBlocksClass& c = rowBlocks();
  JNIEnv* env = GetJavaEnv();
  rows_ = 0;
  columns_ = int(kinds.size());
  maxRows_ = maxRows;
  if (pending_) {
    // A read deferred to this thread runs here: no write behind may run meanwhile.
    if (rowblocks_detail::writesRunning) rowblocks_detail::Settle();
    const jint rows = env->CallIntMethod(pending_, c.finish);
    const bool failed = env->ExceptionCheck();
    dropPending();
    // The read's own exception, with the driver's message, raised here.
    if (failed) CheckJavaException(env);
    if (rows < 0) {
      // Not even the first row fitted; the result still stands on it.
      const jintArray array = kindArray(env, kinds);
      try {
        allocate(ahead_, ahead_.capacity * 2);
        read(ahead_, resultSet, array, maxRows);
      } catch (...) {
        env->DeleteLocalRef(array);
        throw;
      }
      env->DeleteLocalRef(array);
    }
    std::swap(current_, ahead_);
  } else {
    // Any other result's read ahead ends first: one thread at a time in the engine.
    SettleReadAheads();
    // A buffer that the last block filled before its row count grows for the next one.
    const size_t capacity = nextCapacity();
    if (current_.capacity != capacity) allocate(current_, capacity);
    const jintArray array = kindArray(env, kinds);
    try {
      read(current_, resultSet, array, maxRows);
    } catch (...) {
      env->DeleteLocalRef(array);
      throw;
    }
    env->DeleteLocalRef(array);
  }
  takeBlock();
  return rows_;
}

void TRowBlockReader::ReadAhead(jobject resultSet, std::span<const jint> kinds, int maxRows) {
  if (pending_ || !ReadAheadAvailable()) return;
  const RowBlocksClass& c = rowBlocks();
  SettleReadAheads();
  JNIEnv* env = GetJavaEnv();
  const size_t capacity = nextCapacity();
  if (ahead_.capacity < capacity) allocate(ahead_, capacity);
  const jintArray array = kindArray(env, kinds);
  const jobject started = env->CallStaticObjectMethod(c.type, c.readAhead, resultSet, ahead_.direct, jint(maxRows), array);
  if (env->ExceptionCheck()) {
    // No thread for it: the next Fetch reads the block when needed, with nothing lost.
    env->ExceptionClear();
    env->DeleteLocalRef(array);
    return;
  }
  env->DeleteLocalRef(array);
  pending_ = env->NewGlobalRef(started);
  env->DeleteLocalRef(started);
  settled_ = false;
  rowblocks_detail::running.push_back(this);
}

void TRowBlockReader::Settle() {
  if (!pending_ || settled_) return;
  JNIEnv* env = GetJavaEnv();
  env->CallVoidMethod(pending_, rowBlocks().await);
  CheckJavaException(env);
  settled_ = true;
  std::erase(rowblocks_detail::running, this);
}

void TRowBlockReader::CancelReadAhead() {
  if (!pending_) return;
  JNIEnv* env = GetJavaEnv();
  env->CallVoidMethod(pending_, rowBlocks().cancel);
  // The block is given up, and any exception of it with it.
  if (env->ExceptionCheck()) env->ExceptionClear();
  dropPending();
}

void TRowBlockReader::dropPending() {
  std::erase(rowblocks_detail::running, this);
  GetJavaEnv()->DeleteGlobalRef(pending_);
  pending_ = nullptr;
  settled_ = false;
}

void TRowBlockReader::takeBlock() {
  const char* block = current_.bytes.get();
  rows_ = readInt(block);
  end_ = readInt(block + 4) != 0;
  firstRow_ = readInt(block + 8);
  full_ = rows_ < maxRows_ && !end_;
  // Where each value begins, found in one pass; the values stay where they are.
  offsets_.resize(size_t(rows_) * size_t(columns_));
  size_t at = kHeaderBytes;
  for (size_t i = 0; i < offsets_.size(); ++i) {
    offsets_[i] = quint32(at);
    const auto tag = quint8(block[at++]);
    switch (tag) {
      case rbInt: at += 4; break;
      case rbDouble: at += 8; break;
      case rbText: at += 4 + 2 * size_t(readInt(block + at)); break;
      case rbLatin1: at += 4 + size_t(readInt(block + at)); break;
      case rbBytes: at += 4 + size_t(readInt(block + at)); break;
      default: break;
    }
  }
}

QString TRowBlockReader::Text(int row, int column) const {
  const char* value = at(row, column);
  switch (quint8(*value)) {
    case rbInt: return QString::number(readInt(value + 1));
    case rbDouble: {
      double number = 0;
      std::memcpy(&number, value + 1, sizeof number);
      return QString::number(number);
    }
    case rbText: {
      const qint32 count = readInt(value + 1);
      QString text(count, Qt::Uninitialized);
      std::memcpy(text.data(), value + 5, size_t(count) * sizeof(char16_t));
      return text;
    }
    case rbLatin1: return QString::fromLatin1(value + 5, readInt(value + 1));
    case rbBytes: return QString::fromLatin1(Bytes(row, column));
    default: return {};
  }
}

qint32 TRowBlockReader::Int(int row, int column) const {
  const char* value = at(row, column);
  switch (quint8(*value)) {
    case rbInt: return readInt(value + 1);
    case rbText:
    case rbLatin1: return Text(row, column).toInt();
    default: return 0;
  }
}

QByteArray TRowBlockReader::Bytes(int row, int column) const {
  const char* value = at(row, column);
  if (quint8(*value) != rbBytes) return {};
  return QByteArray(value + 5, readInt(value + 1));
}

TRowBlockTag TRowBlockReader::Raw(int row, int column, const char*& data, qint32& count) const {
  const char* value = at(row, column);
  const auto tag = TRowBlockTag(quint8(*value));
  switch (tag) {
    case rbInt: count = readInt(value + 1); break;
    case rbText:
    case rbLatin1:
    case rbBytes:
      count = readInt(value + 1);
      data = value + 5;
      break;
    default: break;
  }
  return tag;
}
