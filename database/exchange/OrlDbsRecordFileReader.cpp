#include "database/exchange/OrlDbsRecordFileReader.h"

#include <algorithm>
#include <deque>
#include <thread>
#include <utility>

#include "database/exchange/OrlDbsXMLFiles.h"

namespace {

constexpr char kRecord[] = "Record";

// Sets the text to the UTF-8 value; an ASCII value goes into the buffer the text has where that
// is its own and large enough, so that a row refilled with values like its last costs no memory.
void AssignUtf8(QString& target, const char* value) {
  const char* end = value;
  while (static_cast<unsigned char>(*end) - 1u < 0x7fu) ++end;
  if (*end != '\0' || end == value) {
    target = QString::fromUtf8(value);
    return;
  }
  const qsizetype length = end - value;
  target.resize(length);
  char16_t* out = reinterpret_cast<char16_t*>(target.data());
  for (qsizetype i = 0; i < length; ++i) out[i] = char16_t(static_cast<unsigned char>(value[i]));
}

}  // namespace

// One reading thread: the files it reads (every Threads-th from its first) and its hand-overs, in
// order; the error that ended its reading comes after them.
struct TRecordFileReader::TLane {
  std::deque<TParsedFilePart> parts;
  std::exception_ptr failure;
  std::condition_variable room;  // a part was taken, or the taker has gone
  bool waiting = false;          // the lane waits for room, or once through its files for rows to free
  bool through = false;          // the lane has read its files, or failed
  // Rows written that this lane made, handed back here: memory goes back to the thread that took
  // it, which keeps the threads out of each other's way in the allocator.
  std::vector<std::unique_ptr<TOrlRecords>> spent;
  // Rows handed back, refilled with the values of new records instead of making rows anew: a row
  // made costs an allocation per field and per value. The lane's own, touched by its thread only;
  // never more than the rows the taker held at once.
  std::vector<std::unique_ptr<TOrlRecord>> reusable;
  std::thread thread;
};

// Two threads keep well ahead of the inserts; more only cost the other work of the machine, as
// every thread but the one whose file is taken soon waits for room.
int TRecordFileReader::DefaultThreads() { return std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 2); }

TRecordFileReader::TRecordFileReader(QStringList files, QString root, std::vector<TImportField> fields,
                                     std::vector<QByteArray> blobAttributes, bool described, int threads)
    : files_(std::move(files)),
      root_(std::move(root)),
      fields_(std::move(fields)),
      blobAttributes_(std::move(blobAttributes)),
      described_(described) {
  // A name given twice makes one field with the last value, where the first stands, as setting
  // the values one after the other would.
  for (size_t i = 0; i < fields_.size(); ++i) {
    const QString name = NormalizeFieldName(fields_[i].name);
    const auto same = std::find_if(rowFields_.begin(), rowFields_.end(),
                                   [&name](const TRowField& field) { return field.name == name; });
    if (same != rowFields_.end())
      same->source = i;
    else
      rowFields_.push_back({name, i});
  }
  const qsizetype count = std::min<qsizetype>(threads > 0 ? threads : DefaultThreads(), files_.size());
  for (qsizetype n = 0; n < count; ++n) lanes_.push_back(std::make_unique<TLane>());
  try {
    for (qsizetype n = 0; n < count; ++n)
      lanes_[size_t(n)]->thread = std::thread([this, n] { Run(*lanes_[size_t(n)], n); });
  } catch (...) {
    StopAll();
    throw;
  }
}

TRecordFileReader::~TRecordFileReader() { StopAll(); }

void TRecordFileReader::StopAll() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  for (const auto& lane : lanes_) lane->room.notify_all();
  for (const auto& lane : lanes_)
    if (lane->thread.joinable()) lane->thread.join();
}

TParsedFilePart TRecordFileReader::Next() {
  std::unique_lock lock(mutex_);
  if (current_ >= files_.size()) return TParsedFilePart{TParsedFilePart::TKind::Done, {}, {}};
  const size_t index = size_t(current_ % qsizetype(lanes_.size()));
  TLane& lane = *lanes_[index];
  if (lane.parts.empty() && !lane.failure) {
    takerWaiting_ = true;
    ready_.wait(lock, [&lane] { return !lane.parts.empty() || lane.failure; });
    takerWaiting_ = false;
  }
  // The lane's parts before its error are those of the files before.
  if (lane.parts.empty()) std::rethrow_exception(lane.failure);
  TParsedFilePart part = std::move(lane.parts.front());
  lane.parts.pop_front();
  lastLane_ = index;
  if (part.kind == TParsedFilePart::TKind::FileEnd) ++current_;
  // A wake-up costs more than a hand-over: only a lane that waits gets one.
  const bool wake = lane.waiting && !lane.through;
  lock.unlock();
  if (wake) lane.room.notify_one();
  return part;
}

void TRecordFileReader::Discard(std::unique_ptr<TOrlRecords> rows) {
  std::unique_lock lock(mutex_);
  // The rows come from the file of the last part taken.
  if (lanes_.empty()) return;
  TLane& lane = *lanes_[lastLane_];
  lane.spent.push_back(std::move(rows));
  const bool wake = lane.through && lane.waiting;
  lock.unlock();
  if (wake) lane.room.notify_one();
}

void TRecordFileReader::Run(TLane& lane, qsizetype first) {
  std::exception_ptr failure;
  try {
    for (qsizetype n = first; n < files_.size(); n += qsizetype(lanes_.size()))
      if (!ReadFile(lane, files_.at(n))) break;
  } catch (...) {
    failure = std::current_exception();
  }
  std::unique_lock lock(mutex_);
  lane.failure = failure;
  lane.through = true;
  const bool wake = takerWaiting_ && failure;
  lock.unlock();
  if (wake) ready_.notify_one();
  // Through its files, the lane frees the rows it made until the reader goes.
  for (;;) {
    std::vector<std::unique_ptr<TOrlRecords>> spent;
    lock.lock();
    lane.waiting = true;
    lane.room.wait(lock, [this, &lane] { return stop_ || !lane.spent.empty(); });
    lane.waiting = false;
    spent.swap(lane.spent);
    const bool stop = stop_;
    lock.unlock();
    spent.clear();
    if (stop) return;
  }
}

bool TRecordFileReader::Hand(TLane& lane, TParsedFilePart part) {
  std::vector<std::unique_ptr<TOrlRecords>> spent;
  std::unique_lock lock(mutex_);
  if (!stop_ && lane.parts.size() >= HandOversAhead) {
    lane.waiting = true;
    lane.room.wait(lock, [this, &lane] { return stop_ || lane.parts.size() < HandOversAhead; });
    lane.waiting = false;
  }
  if (stop_) return false;
  lane.parts.push_back(std::move(part));
  spent.swap(lane.spent);
  const bool wake = takerWaiting_;
  lock.unlock();
  if (wake) ready_.notify_one();
  for (const std::unique_ptr<TOrlRecords>& rows : spent)
    for (std::unique_ptr<TOrlRecord>& row : rows->TakeAll()) lane.reusable.push_back(std::move(row));
  return true;
}

std::unique_ptr<TOrlRecord> TRecordFileReader::MakeRow(TLane& lane, const char* const* values) const {
  // A row handed back keeps its fields where the import left them as they were made.
  const auto fits = [this](const TOrlRecord& row) {
    if (row.FieldCount() != int(rowFields_.size())) return false;
    for (size_t i = 0; i < rowFields_.size(); ++i)
      if (row.GetField(int(i))->Name() != rowFields_[i].name) return false;
    return true;
  };
  while (!lane.reusable.empty()) {
    std::unique_ptr<TOrlRecord> row = std::move(lane.reusable.back());
    lane.reusable.pop_back();
    if (!fits(*row)) continue;
    row->SetModified(false);
    for (size_t i = 0; i < rowFields_.size(); ++i) {
      const TRowField& field = rowFields_[i];
      const char* value = values[field.source];
      TOrlField& target = *row->GetField(int(i));
      target.SetKind(-1);
      if (value != nullptr)
        AssignUtf8(target.ValueForRefill(), value);
      else
        target.SetValue(fields_[field.source].integer ? zero_ : QString());
    }
    return row;
  }
  auto row = std::make_unique<TOrlRecord>();
  row->ReserveFields(int(rowFields_.size()));
  for (const TRowField& field : rowFields_) {
    const char* value = values[field.source];
    row->AppendField(field.name, value != nullptr                ? QString::fromUtf8(value)
                                 : fields_[field.source].integer ? zero_
                                                                 : QString());
  }
  return row;
}

bool TRecordFileReader::ReadFile(TLane& lane, const QString& file) {
  const TXmlTableFileReader reader(file);
  std::vector<const char*> blobNames;
  for (const QByteArray& name : blobAttributes_) blobNames.push_back(name.constData());
  TParsedFilePart start{TParsedFilePart::TKind::FileStart, {}, {}};
  if (!blobNames.empty())
    reader.ForEachValues(kRecord, blobNames, [&](const char* const* values) {
      for (size_t f = 0; f < blobNames.size(); ++f)
        if (values[f] != nullptr && *values[f] != '\0')
          start.blobPaths << ResolveExchangePath(root_, QString::fromUtf8(values[f]));
      return true;
    });
  const QStringList blobPaths = start.blobPaths;
  if (!Hand(lane, std::move(start))) return false;

  // The values of the fields, then those of the BLOB fields.
  std::vector<const char*> names;
  if (described_) {
    for (const TImportField& field : fields_) names.push_back(field.attribute.constData());
    names.insert(names.end(), blobNames.begin(), blobNames.end());
  }
  const size_t blobFirst = fields_.size();
  qsizetype nextBlob = 0;
  TParsedFilePart part;
  part.records.reserve(RowsPerHandOver);
  qint64 partBytes = 0;
  bool going = true;
  reader.ForEachValues(kRecord, names, [&](const char* const* values) {
    TParsedRecord& parsed = part.records.emplace_back();
    if (described_) {
      parsed.row = MakeRow(lane, values);
      partBytes += parsed.row->ValueBytes();
      if (!blobNames.empty()) {
        parsed.blobPaths.resize(qsizetype(blobNames.size()));
        for (size_t f = 0; f < blobNames.size(); ++f)
          if (values[blobFirst + f] != nullptr && *values[blobFirst + f] != '\0')
            parsed.blobPaths[qsizetype(f)] = blobPaths.at(nextBlob++);
      }
    }
    if (part.records.size() >= RowsPerHandOver || partBytes >= BytesPerHandOver) {
      going = Hand(lane, std::exchange(part, TParsedFilePart{}));
      part.records.reserve(RowsPerHandOver);
      partBytes = 0;
    }
    return going;
  });
  if (!going || (!part.records.empty() && !Hand(lane, std::move(part)))) return false;
  return Hand(lane, TParsedFilePart{TParsedFilePart::TKind::FileEnd, {}, {}});
}
