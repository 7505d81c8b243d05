#include "foundation/system/FileUtil.h"

#include "foundation/base/ApplicationServices.h"
#include "foundation/base/Classes.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/_4Files.h"

#include "platform/FileLayer.h"
#include "platform/LastError.h"
#include "platform/PathConvention.h"

#include <QFile>

#include <cerrno>

namespace {

constexpr qint64 kUnwatchedCopyStep = qint64(1) << 30;
// What the kernel copies at a time while a control watches. A span that ends inside a memory
// page makes the kernel copy that page in two pieces, which costs about a third more time on a
// large file than whole pages do; this one is a whole number of both buffers and of pages of up
// to 32 KiB, and short enough for a bar to move several times a second even from a slow medium.
constexpr qint64 kWatchedCopySpan = 4096000;
static_assert(kWatchedCopySpan % kSmallCopyBuffer == 0 && kWatchedCopySpan % kLargeCopyBuffer == 0 &&
              kWatchedCopySpan % 32768 == 0);

// Puts a control's position back to 0 when the copy ends, unless its Tag asks to keep it.
class ProgressReset {
 public:
  explicit ProgressReset(IProgressControl* control) : control_(control) {}
  ~ProgressReset() {
    if (control_ != nullptr && control_->Tag() == 0) control_->SetPosition(0);
  }
  ProgressReset(const ProgressReset&) = delete;
  ProgressReset& operator=(const ProgressReset&) = delete;

 private:
  IProgressControl* control_;
};

platform::File openSource(const QString& source) {
  return platform::File::open(source, platform::FileAccess::Read, platform::FileShare::DenyWrite,
                              platform::FileCreation::OpenExisting);
}

}  // namespace

platform::File openCopySource(const std::function<platform::File()>& open, const QString& source,
                              const std::function<void()>& pause) {
  platform::File from = open();
  if (!from.isOpen()) {
    // Another program may just be closing the file (a virus scanner, an indexer): one more try.
    if (pause) pause();
    else ProcessMessagesAndWait(1);
    from = open();
    if (!from.isOpen()) throw EFOpenError(WideFormat(QString::fromUtf16(SFOpenError), {source}));
  }
  return from;
}

void copyIntoPendingFile(platform::File& from, platform::PendingFile& to, IProgressControl* control) {
  fillPendingFile(from, to, control);
  if (!to.commit()) throw EWriteError(QString::fromUtf16(SWriteError));
}

void fillPendingFile(platform::File& from, platform::PendingFile& to, IProgressControl* control) {
  // Room for a large copy first, so that the file system lays it out in one piece; a small one
  // fits its first extent anyway, and the reservation would only cost a call.
  const qint64 size = from.size();
  if (size >= kLargeFileSize) to.preallocate(size);
  // The kernel copies in spans, each a whole number of buffers; the control still sees one
  // position per buffer, given after the span that holds it. Without a control nobody watches
  // the steps, and the kernel copies best in as few of them as it can.
  const qint64 bufferSize = control == nullptr          ? kUnwatchedCopyStep
                            : from.size() < kLargeFileSize ? kSmallCopyBuffer  // also when unknown (-1)
                                                           : kLargeCopyBuffer;
  const qint64 span = control == nullptr ? kUnwatchedCopyStep : kWatchedCopySpan;
  qint64 done = 0;
  qint64 shown = 0;  // the whole buffers the control has seen
  for (;;) {
    bool readFailed = false;
    const qint64 moved = to.copyFrom(from, span, readFailed);
    if (moved < 0) {
      if (readFailed) throw EReadError(QString::fromUtf16(SReadError));
      throw EWriteError(QString::fromUtf16(SWriteError));
    }
    // Only the end of the source ends the copy: a short read before it would cut the file. The
    // size the source had when it was opened (held against writers) is its end too, which spares
    // asking for more only to be told there is none.
    if (moved == 0) break;
    done += moved;
    for (; control != nullptr && shown + bufferSize <= done; shown += bufferSize)
      control->SetPosition(int((shown + bufferSize) / kProgressUnit));
    if (size > 0 && done >= size) break;
  }
  // The design's loop ends after the first read shorter than its buffer: the last, shorter
  // buffer, or the empty read that follows a file of whole buffers (or an empty file), is one
  // step more.
  if (control != nullptr) control->SetPosition(int(done / kProgressUnit));
  if (!to.settle(from)) throw EWriteError(QString::fromUtf16(SWriteError));
}

namespace {

// The source opened for a copy, the control set to its size.
platform::File openSourceFor(const QString& source, IProgressControl* control) {
  platform::File from = openCopySource([&] { return openSource(source); }, source);
  if (control != nullptr) {
    control->SetMax(int(from.size() / kProgressUnit));
    control->SetMin(0);
    control->SetPosition(0);
  }
  return from;
}

}  // namespace

void CopyFileWithProgressEx(const QString& source, const QString& target, bool overwriteReadOnly,
                            IProgressControl* control) {
  QString targetName = target;
  if (WideDirectoryExists(target)) targetName = IncludeTrailingBackslashW(target) + WideExtractFileName(source);

  ProgressReset reset(control);
  platform::File from = openSourceFor(source, control);

  // The folder is made when the target cannot be created without it; a target without a folder
  // part is refused as the folder creation refuses an empty name.
  const QString folder = WideExtractFileDir(targetName);
  if (folder.isEmpty()) WideForceDirectories(folder);
  // A link in the target's place is replaced by the copy; what it points to keeps its mode.
  if (overwriteReadOnly && !platform::isSymbolicLink(targetName) &&
      (WideFileGetAttr(targetName) & (faReadOnly | faDirectory)) == faReadOnly)
    platform::setReadOnly(targetName, false);
  platform::PendingFile to = platform::PendingFile::create(targetName);
  if (!to.isOpen() && platform::lastError().kind == platform::ErrorKind::NotFound && WideForceDirectories(folder))
    to = platform::PendingFile::create(targetName);
  if (!to.isOpen()) throw EFCreateError(WideFormat(QString::fromUtf16(SFCreateError), {targetName}));
  copyIntoPendingFile(from, to, control);
}

void CopyFileWithProgress(const QString& source, const QString& target, IProgressControl* control) {
  CopyFileWithProgressEx(source, target, false, control);
}

void CopyFileIntoFolder(const QString& source, const platform::OpenFolder& folder, const QString& name,
                        const QString& targetName, IProgressControl* control) {
  ProgressReset reset(control);
  platform::File from = openSourceFor(source, control);
  platform::PendingFile to = platform::PendingFile::create(folder, QFile::encodeName(name));
  if (!to.isOpen()) throw EFCreateError(WideFormat(QString::fromUtf16(SFCreateError), {targetName}));
  copyIntoPendingFile(from, to, control);
}
