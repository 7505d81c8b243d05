#include "foundation/system/_4FilesCopy.h"

#include "foundation/base/ApplicationServices.h"
#include "foundation/base/Classes.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4string.h"
#include "foundation/system/FileUtil.h"
#include "foundation/system/FolderWalk.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"

#include "platform/FileLayer.h"
#include "platform/PathConvention.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>

namespace {

constexpr qint64 kMaxBarValue = std::numeric_limits<qint32>::max();

// The bar and the application title go back to how they were when the copy ends, however it ends.
class CopyDisplay {
 public:
  explicit CopyDisplay(IProgressControl* bar) : bar_(bar), title_(ApplicationServices().Title()) {
    if (bar_ != nullptr) {
      bar_->SetPosition(0);
      bar_->SetVisible(true);
    }
  }
  ~CopyDisplay() {
    ApplicationServices().SetTitle(title_);
    if (bar_ != nullptr) bar_->SetVisible(false);
  }
  CopyDisplay(const CopyDisplay&) = delete;
  CopyDisplay& operator=(const CopyDisplay&) = delete;

 private:
  IProgressControl* bar_;
  QString title_;
};

// One file of a tree: found in a folder of the walk of the source, and its paths as the system
// writes them (for messages and the lists handed out).
struct TreeFile {
  WalkFolderPtr folder;
  platform::DirectoryEntry entry;
  QString source;
  QString target;
};

// The files below source (the current folder when empty) with the same paths below target; the
// start folder of the walk (null when the source cannot be opened). With listing only the files
// a path can name, else every one.
WalkFolderPtr listTree(const QString& source, const QString& target, bool listing, QList<TreeFile>& files) {
  const WalkFolderPtr start = walkFiles(source, QString(), {true, false, listing},
                                        [&](const WalkFolderPtr& in, const platform::DirectoryEntry& file) {
                                          files.append({in, file, pathOf(*in, file), QString()});
                                        });
  const qsizetype folderLength = StripTrailingPathDelimiters(source).size();
  for (TreeFile& file : files) file.target = target + file.source.mid(folderLength);
  return start;
}

// The names from the source folder down to the file.
QList<QByteArray> relativeNames(const TreeFile& file) {
  QList<QByteArray> names{file.entry.nativeName};
  for (const WalkFolder* folder = file.folder.get(); folder->parent; folder = folder->parent.get())
    names.prepend(folder->name);
  return names;
}

// An exclusion (a relative path of a configuration, "\" or "/" between its names) as names.
QList<QByteArray> exclusionNames(const QString& exclusion) {
  QList<QByteArray> names;
  for (const QString& part : platform::toFileSystemPath(exclusion).split(QLatin1Char('/'), Qt::SkipEmptyParts))
    names << QFile::encodeName(part);
  return names;
}

// Whether the file is the excluded path or lies below it.
bool isExcluded(const QList<QByteArray>& file, const QList<QByteArray>& excluded) {
  return !excluded.isEmpty() && excluded.size() <= file.size() && std::equal(excluded.begin(), excluded.end(), file.begin());
}

// The folders of the target, each made when first asked for and then held open.
class TargetFolders {
 public:
  explicit TargetFolders(QString target) : target_(std::move(target)) {}

  // The folder below the target that stands where the walk's folder stands below the source,
  // made with its parents when missing. Not open when it cannot be made, or when something
  // other than a folder stands in its place: a link there is never followed.
  const platform::OpenFolder& folderFor(const WalkFolderPtr& source) {
    const auto known = made_.find(source.get());
    if (known != made_.end()) return *known->second;
    platform::OpenFolder folder;
    if (!source->parent) {
      // The target folder itself is the caller's: links on its way count.
      if (WideForceDirectories(target_)) folder = platform::OpenFolder::open(target_);
    } else {
      folder = folderFor(source->parent).makeSubFolder(source->name);
    }
    return *made_.emplace(source.get(), std::make_unique<platform::OpenFolder>(std::move(folder))).first->second;
  }

 private:
  QString target_;
  std::unordered_map<const WalkFolder*, std::unique_ptr<platform::OpenFolder>> made_;
};

// Whether the target is there and not older than the source file.
bool isUpToDate(const TreeFile& file, const platform::OpenFolder& targetFolder) {
  const auto target = targetFolder.entryStatus(file.entry.nativeName, false);
  return target && !target->isDirectory && !(file.entry.lastWrite > target->lastWrite);
}

// Copies one file of the tree into its target folder, as CopyFileWithProgress would.
void copyTreeFile(const TreeFile& file, const platform::OpenFolder& sourceRoot, const platform::OpenFolder& targetFolder) {
  const bool isLink = (file.entry.attributes & faSymLink) != 0;
  platform::File from = openCopySource(
      [&] {
        return file.folder->handle.openFile(file.entry.nativeName, platform::FileAccess::Read,
                                            platform::FileShare::DenyWrite, isLink);
      },
      file.source);
  // A link is followed only as far as the source tree reaches: a copy must not carry a file from
  // elsewhere -- another user's private file -- to where others may read it.
  if (isLink && !sourceRoot.holds(from)) {
    qCWarning(lcFileWalk).noquote() << file.source << "is not copied: it links to a file outside the source folder";
    return;
  }
  platform::PendingFile to = platform::PendingFile::create(targetFolder, file.entry.nativeName);
  if (!to.isOpen()) throw EFCreateError(WideFormat(QString::fromUtf16(SFCreateError), {file.target}));
  copyIntoPendingFile(from, to, nullptr);
}

}  // namespace

qint64 ListFolderTree(const QString& source, const QString& target, QStringList& sourceList, QStringList& targetList) {
  QList<TreeFile> files;
  listTree(source, target, true, files);
  qint64 total = 0;
  for (const TreeFile& file : files) {
    sourceList.append(file.source);
    targetList.append(file.target);
    total += file.entry.size;
  }
  return total;
}

bool TVQPathCopy::Execute(const QString& source, const QString& target) {
  // A source folder that is missing copies nothing, which is no successful copy of it.
  if (source.isEmpty() || target.isEmpty() || !WideDirectoryExists(source)) return false;
  bool result = true;
  abort_ = false;
  CopyDisplay display(progressBar_);

  // Every file, also one whose name no path could hold: each is copied by its name, into the
  // folder that stands where its own folder stands below the source.
  QList<TreeFile> files;
  const WalkFolderPtr start = listTree(source, StripTrailingPathDelimiters(target), false, files);
  qint64 total = 0;
  for (const TreeFile& file : files) total += file.entry.size;

  if (!exclusions_.isEmpty()) {
    QList<QList<QByteArray>> excludedPaths;
    for (const QString& exclusion : exclusions_) excludedPaths << exclusionNames(exclusion);
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
      const QList<QByteArray> names = relativeNames(files.at(i));
      for (const QList<QByteArray>& excluded : excludedPaths) {
        if (!isExcluded(names, excluded)) continue;
        total -= files.at(i).entry.size;
        files.removeAt(i);
        break;
      }
    }
  }

  // The bar counts in 32 bits: a larger total is counted in steps of a divisor.
  const qint64 divisor = total > kMaxBarValue ? total / kMaxBarValue + 1 : 1;
  const int maximum = int(total / divisor);
  if (progressBar_ != nullptr) {
    progressBar_->SetMax(maximum);
    progressBar_->SetPosition(0);
  } else if (onProgress_) {
    onProgress_(*this, 0, maximum);
  }

  TargetFolders targetFolders(target);
  qint64 done = 0;
  for (const TreeFile& file : files) {
    try {
      done += file.entry.size;
      const int position = int(done / divisor);
      if (progressBar_ != nullptr) {
        progressBar_->SetPosition(position);
        progressBar_->Repaint();
      }
      ApplicationServices().SetTitleIfMinimized(titlePrefix_ + QLatin1Char(' ') + PercentText(position, maximum));
      const platform::OpenFolder& targetFolder = targetFolders.folderFor(file.folder);
      if (!onlyNewer_ || !isUpToDate(file, targetFolder)) copyTreeFile(file, start->handle, targetFolder);
      ProcessMessages();
    } catch (const Exception& e) {
      // One file that fails does not stop the others, but the tree is then not copied.
      result = false;
      if (onError_) onError_(*this, ExceptionMessageW(e), 2, 1);
    }
    if (abort_) {
      result = false;
      break;
    }
  }
  return result;
}

bool TVQPathCopy::CopyFolderTreeEx(const QString& source, const QString& target, IProgressControl* bar,
                                   const QStringList& excluded) {
  TVQPathCopy copy;
  copy.exclusions_ = excluded;
  copy.progressBar_ = bar;
  return copy.Execute(source, target);
}

bool TVQPathCopy::CopyFolderTreeWithBar(const QString& source, const QString& target, IProgressControl* bar) {
  return CopyFolderTreeEx(source, target, bar, {});
}

bool CopyFolderTree(const QString& source, const QString& target) {
  return TVQPathCopy::CopyFolderTreeWithBar(source, target, nullptr);
}

bool JoinSplitFiles(const QString& firstPart, const QString& target, IProgressControl* bar) {
  QStringList parts;
  FindFilesInFolderW(parts, WideExtractFileDir(firstPart),
                     WideFileNameWithoutExt(firstPart, true) + QStringLiteral(".*"), false, false, true);
  const int count = int(parts.size());
  if (bar != nullptr && count > 0) bar->SetMax(count);

  TFileStream joined(target, fmCreate);
  QString part = firstPart;
  for (int k = 1; WideFileExists(part);) {
    {
      TFileStream piece(part, fmOpenRead | fmShareDenyWrite);
      joined.CopyFrom(piece, 0);
    }
    WideDeleteFile(part);
    if (bar != nullptr && count > 0) bar->SetPosition(k);
    ++k;
    ProcessMessages();
    part = WideChangeFileExt(part, WideFormat(QStringLiteral(".%.3d"), {k}));
  }
  return true;
}
