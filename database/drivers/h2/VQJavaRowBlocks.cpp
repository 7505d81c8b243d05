#include "database/drivers/h2/VQJavaRowBlocks.h"

#include "database/drivers/h2/VQJniGlobal.h"

#include <algorithm>
#include <cstring>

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
  jclass type = nullptr;
  jmethodID execute = nullptr;
  int groupRows = 0;
  jmethodID read = nullptr;
};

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
  const bool latin1 = std::all_of(units, units + count, [](char16_t unit) { return unit < 0x100; });
  const size_t at = bytes_.size();
  const size_t size = latin1 ? size_t(count) : size_t(count) * sizeof(char16_t);
  // Grown by half at least, so that filling a block row by row reallocates rarely.
  if (bytes_.capacity() < at + 5 + size) bytes_.reserve(std::max(at + 5 + size, bytes_.capacity() * 3 / 2));
  bytes_.resize(at + 5 + size);
  char* out = bytes_.data() + at;
  *out = char(latin1 ? rbLatin1 : rbText);
  std::memcpy(out + 1, &count, sizeof count);
  if (latin1)
    std::transform(units, units + count, out + 5, [](char16_t unit) { return char(unit); });
  else if (size != 0)
    std::memcpy(out + 5, units, size);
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

int TRowBlockWriter::Execute(jobject statement, int columns) { return Execute(statement, nullptr, 0, columns); }

int TRowBlockWriter::Execute(jobject statement, jobject groupStatement, int groupRows, int columns) {
  if (rows_ == 0) return 0;
  if (!RowBlocksAvailable()) throw Exception(QStringLiteral("The row block class is not available"));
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

// ---- TRowBlockReader ------------------------------------------------------------------------------

TRowBlockReader::TRowBlockReader() = default;

TRowBlockReader::~TRowBlockReader() {
  if (!direct_ || GetJavaVMState() != TJavaVMState::Started) return;
  try {
    GetJavaEnv()->DeleteGlobalRef(direct_);
  } catch (const std::exception&) {
    // Not the VM's thread: the reference stays with the VM, which lives to the process's end.
  }
}

void TRowBlockReader::allocate(size_t capacity) {
  JNIEnv* env = GetJavaEnv();
  if (direct_) env->DeleteGlobalRef(direct_);
  direct_ = nullptr;
  buffer_.reset(new char[capacity]);
  capacity_ = capacity;
  const jobject local = env->NewDirectByteBuffer(buffer_.get(), jlong(capacity));
  if (!local) {
    CheckJavaException(env);
    throw Exception(QStringLiteral("No direct buffer for a row block"));
  }
  direct_ = env->NewGlobalRef(local);
  env->DeleteLocalRef(local);
}

int TRowBlockReader::Fetch(jobject resultSet, std::span<const jint> kinds, int maxRows) {
  if (!RowBlocksAvailable()) throw Exception(QStringLiteral("The row block class is not available"));
  const RowBlocksClass& c = rowBlocks();
  JNIEnv* env = GetJavaEnv();
  // A buffer that the last block filled before its row count grows for the next one.
  if (!direct_)
    allocate(kFirstReadCapacity);
  else if (full_ && capacity_ < kLargestReadCapacity)
    allocate(std::min(capacity_ * 2, kLargestReadCapacity));
  rows_ = 0;
  columns_ = int(kinds.size());
  const jintArray kindArray = env->NewIntArray(jsize(kinds.size()));
  CheckJavaException(env);
  env->SetIntArrayRegion(kindArray, 0, jsize(kinds.size()), kinds.data());
  jint rows = -1;
  for (;;) {
    rows = env->CallStaticIntMethod(c.type, c.read, resultSet, direct_, jint(maxRows), kindArray);
    if (env->ExceptionCheck()) {
      env->DeleteLocalRef(kindArray);
      CheckJavaException(env);
    }
    if (rows >= 0) break;
    // Not even one row fitted: a buffer of twice the size, until it does.
    allocate(capacity_ * 2);
  }
  env->DeleteLocalRef(kindArray);

  const char* block = buffer_.get();
  rows_ = readInt(block);
  end_ = readInt(block + 4) != 0;
  firstRow_ = readInt(block + 8);
  full_ = rows_ < maxRows && !end_;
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
  return rows_;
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
