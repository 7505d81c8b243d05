#include "foundation/system/_4FilesCopy.h"

#include "foundation/base/ApplicationServices.h"
#include "foundation/base/Classes.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4string.h"
#include "foundation/system/FileUtil.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"

#include "platform/PathConvention.h"

#include <limits>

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

// Whether the file is the excluded path or lies below it.
bool isExcluded(const QString& file, const QString& excludedPath) {
  return file == excludedPath ||
         (file.startsWith(excludedPath) && file.size() > excludedPath.size() &&
          file.at(excludedPath.size()) == QLatin1Char('/'));
}

// ListFolderTree, with the size of each file.
qint64 listTree(const QString& source, const QString& target, QStringList& sourceList, QStringList& targetList,
                QList<qint64>& sizes) {
  const qsizetype first = sourceList.size();
  FindFilesAndSizesW(sourceList, sizes, source, QString());
  const qsizetype folderLength = StripTrailingPathDelimiters(source).size();
  qint64 total = 0;
  for (qsizetype i = first; i < sourceList.size(); ++i) {
    targetList.append(target + sourceList.at(i).mid(folderLength));
    total += sizes.at(i - first);
  }
  return total;
}

}  // namespace

qint64 ListFolderTree(const QString& source, const QString& target, QStringList& sourceList, QStringList& targetList) {
  QList<qint64> sizes;
  return listTree(source, target, sourceList, targetList, sizes);
}

bool TVQPathCopy::Execute(const QString& source, const QString& target) {
  // A source folder that is missing copies nothing, which is no successful copy of it.
  if (source.isEmpty() || target.isEmpty() || !WideDirectoryExists(source)) return false;
  bool result = true;
  abort_ = false;
  CopyDisplay display(progressBar_);

  const QString from = StripTrailingPathDelimiters(source);
  const QString to = StripTrailingPathDelimiters(target);
  QStringList sourceFiles;
  QStringList targetFiles;
  QList<qint64> sizes;
  qint64 total = listTree(from, to, sourceFiles, targetFiles, sizes);

  if (!exclusions_.isEmpty()) {
    // Exclusions are written the Windows way in configurations; compare in one form.
    QStringList excludedPaths;
    for (const QString& exclusion : exclusions_)
      excludedPaths << platform::toFileSystemPath(from + QLatin1Char('\\') + exclusion);
    for (qsizetype i = sourceFiles.size() - 1; i >= 0; --i) {
      const QString file = platform::toFileSystemPath(sourceFiles.at(i));
      for (const QString& excluded : excludedPaths) {
        if (!isExcluded(file, excluded)) continue;
        total -= sizes.at(i);
        sourceFiles.removeAt(i);
        targetFiles.removeAt(i);
        sizes.removeAt(i);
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

  qint64 done = 0;
  for (qsizetype i = 0; i < sourceFiles.size(); ++i) {
    try {
      done += sizes.at(i);
      const int position = int(done / divisor);
      if (progressBar_ != nullptr) {
        progressBar_->SetPosition(position);
        progressBar_->Repaint();
      }
      ApplicationServices().SetTitleIfMinimized(titlePrefix_ + QLatin1Char(' ') + PercentText(position, maximum));
      if (!onlyNewer_ || IsSourceNewer(targetFiles.at(i), sourceFiles.at(i)))
        CopyFileWithProgress(sourceFiles.at(i), targetFiles.at(i), nullptr);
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
