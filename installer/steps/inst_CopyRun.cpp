#include "installer/steps/inst_CopyRun.h"

#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4string.h"
#include "foundation/system/FileCopyPool.h"
#include "foundation/system/FileUtil.h"
#include "foundation/system/VQSpecialFolders.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"
#include "foundation/ui/VQDialogs.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_UninstallLog.h"
#include "installer/steps/inst_CopySteps.h"

#include "platform/FileLayer.h"
#include "platform/PathConvention.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <deque>
#include <memory>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcCopy, "korvane.install.copy")

const QString kOne = QStringLiteral("1");

constexpr int kCommonAppData = 35;
constexpr int kCommonDocuments = 46;

// The parts of a relative path written with "\" or "/".
QStringList pathParts(const QString& path) {
  static const QRegularExpression delimiters(QStringLiteral("[\\\\/]"));
  return path.split(delimiters, Qt::SkipEmptyParts);
}

QStringList upper(const QStringList& list) {
  QStringList result;
  for (const QString& item : list) result << item.toUpper();
  return result;
}

// Where a path leads: the real path of its nearest existing folder with the parts still missing
// after it, so that a link on the way counts where it leads.
QString landingPath(const QString& path) {
  QString existing = QDir::cleanPath(platform::toFileSystemPath(path));
  QStringList missing;
  QFileInfo info(existing);
  while (!info.exists() && !info.isSymLink() && existing != QLatin1String("/") && !existing.isEmpty()) {
    missing.prepend(info.fileName());
    existing = info.path();
    info = QFileInfo(existing);
  }
  QString real = info.canonicalFilePath();
  if (real.isEmpty()) return {};
  for (const QString& part : missing) real += QLatin1Char('/') + part;
  return real;
}

bool liesBelow(const QString& path, const QString& root) {
  return !path.isEmpty() && !root.isEmpty() && path.startsWith(root + QLatin1Char('/'));
}

// Decides whether sources lie on the medium, whatever links and ".." parts stand on their way,
// and holds the target's folder open, reached from the installation folder name by name: a copy
// lands in the installation whatever its path or a link in it says.
class TCopyBounds {
 public:
  TCopyBounds(const QString& medium, const QString& installFolder)
      : medium_(landingPath(medium)),
        installFolder_(installFolder),
        root_(std::make_shared<const platform::OpenFolder>(platform::OpenFolder::open(installFolder))) {
    root_->clearDeadCopies();
  }

  // The reason the source may not be read; empty when it may.
  QString SourceRefusal(const QString& source) {
    const QString sourceFolder = WideExtractFileDir(source);
    auto known = sourceFolders_.find(sourceFolder);
    if (known == sourceFolders_.end())
      known = sourceFolders_.insert(sourceFolder, liesBelow(landingPath(sourceFolder) + QStringLiteral("/x"), medium_));
    if (!*known) return QStringLiteral("its folder lies outside the medium");
    // A link is copied as the file it names, and only when that file is on the medium too.
    if (platform::isSymbolicLink(source) && !liesBelow(QFileInfo(platform::toFileSystemPath(source)).canonicalFilePath(), medium_))
      return QStringLiteral("it is a link to a file outside the medium");
    return {};
  }

  // The folder of the target below the installation folder, made where it is missing, with the
  // temporary files of dead copies in it cleared away; nullptr when the target does not lie below
  // it, or a link or something else than a folder stands on the way. name receives the target's
  // name in that folder. The folder stays open as long as someone holds it.
  std::shared_ptr<const platform::OpenFolder> TargetFolder(const QString& target, QString& name) {
    if (!root_->isOpen() || target.size() <= installFolder_.size() + 1 || !target.startsWith(installFolder_) ||
        !platform::isPathDelimiter(target.at(installFolder_.size())))
      return nullptr;
    QStringList parts = pathParts(target.mid(installFolder_.size() + 1));
    if (parts.isEmpty()) return nullptr;
    name = parts.takeLast();
    if (parts.isEmpty()) return root_;
    const QString key = parts.join(QLatin1Char('/'));
    if (key != folderKey_) {
      // Files come folder by folder: only the last folder is held, so a tree of many folders
      // does not hold a handle for each.
      folderKey_ = key;
      folder_.reset();
      platform::OpenFolder walked;
      const platform::OpenFolder* at = root_.get();
      for (const QString& part : parts) {
        walked = at->makeSubFolder(QFile::encodeName(part));
        if (!walked.isOpen()) break;
        at = &walked;
      }
      if (walked.isOpen()) {
        walked.clearDeadCopies();
        folder_ = std::make_shared<const platform::OpenFolder>(std::move(walked));
      }
    }
    return folder_;
  }

 private:
  QString medium_;
  QString installFolder_;
  std::shared_ptr<const platform::OpenFolder> root_;
  QHash<QString, bool> sourceFolders_;
  QString folderKey_;
  std::shared_ptr<const platform::OpenFolder> folder_;
};

// The uninstall log, replaced when its first line is not the XML declaration (a log of another
// format, or a damaged one, would otherwise be read and extended).
void dropForeignLog(const QString& path) {
  QFile file(platform::toFileSystemPath(path));
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray first = file.readLine().trimmed();
  file.close();
  if (first.toUpper() != QByteArray("<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>")) WideDeleteFile(path);
}

// The shared folder of the tablet viewer's image cache; empty when the system has none.
QString sharedImageCacheFolder() {
  QString base = GetSpecialFolderPath(kCommonAppData);
  if (base.isEmpty()) base = GetSpecialFolderPath(kCommonDocuments);
  if (base.isEmpty()) return {};
  return JoinInstallPath(base, QStringLiteral("\\korvane\\javaviewer\\imageCache"));
}

void warnLogNotWritten(const TInstallLog& log, const std::exception& e) {
  qCWarning(lcCopy).noquote() << "Uninstall log not written:" << log.FileName() << e.what();
}

}  // namespace

bool IsH2LockFile(const QString& path) { return path.endsWith(QLatin1String(".h2lck"), Qt::CaseInsensitive); }

bool IsLocalUserDatabaseFile(const QString& relativePath) {
  const QStringList parts = pathParts(relativePath);
  if (parts.size() < 2 || parts.first().compare(QLatin1String("DATA"), Qt::CaseInsensitive) != 0) return false;
  if (parts.size() == 2) return parts[1].startsWith(QLatin1String("QXLocal."), Qt::CaseInsensitive);
  return parts[1].compare(QLatin1String("QXLocal.lobs.db"), Qt::CaseInsensitive) == 0;
}

bool TCopyRun::KeepsUserDatabaseFile(const QString& relativePath, const QString& target) const {
  return HasPreviousInstallation && UserTableFolder.isEmpty() && IsLocalUserDatabaseFile(relativePath) &&
         WideFileExists(target);
}

bool CopyImageCache(const QString& sourceFolder, const QString& targetFolder, QStringList& record, IProgressControl* bar) {
  if (!WideDirectoryExists(sourceFolder)) return true;
  const QString target = targetFolder.isEmpty() ? sharedImageCacheFolder() : StripTrailingPathDelimiters(targetFolder);
  // Without a shared folder the caller puts the cache into the installation.
  if (target.isEmpty()) return false;
  QStringList names;
  FindFilesInFolderW(names, sourceFolder, QStringLiteral("*.*"), false, true, false);
  for (const QString& name : names) {
    const QString to = JoinInstallPath(target, name);
    if (!WideFileExists(to)) {
      try {
        CopyFileWithProgress(JoinInstallPath(sourceFolder, name), to, bar);
      } catch (const std::exception& e) {
        qCWarning(lcCopy).noquote() << "Image cache not copied:" << to << e.what();
        return false;
      }
    }
    record << to;
  }
  return true;
}


TCopyRun::TCopyRun() = default;
TCopyRun::~TCopyRun() = default;

bool TCopyRun::Aborted() const { return stopped_ || (StopRequested && StopRequested()); }

bool TCopyRun::ViewerWithoutUserTables() const {
  return ExportKind == 3 || ExportKind == 4 || (ExportKind == 0 && GetAppProgramNameFromExe() == QLatin1String("javaviewer"));
}

void TCopyRun::ShowNames(const QString& source, const QString& target) {
  if (Progress.ShowNames) Progress.ShowNames(ShortenMiddle50(source), ShortenMiddle50(target));
}

std::optional<QString> TCopyRun::RegisterOcxFiles() {
  if (Aborted()) return std::nullopt;
  try {
    for (const QString& ocx : OcxFiles) {
      QString error;
      RegisterComServer(StripTrailingPathDelimiters(WideExtractFileDir(ocx)), WideExtractFileName(ocx), error);
    }
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return std::nullopt;
}

void TCopyRun::KeepResponsive() {
  if (Progress.KeepResponsive) Progress.KeepResponsive();
}

void TCopyRun::RunSurroundingStep(const std::function<void(TCopyRun&)>& step, const char* name) {
  // The default of every surrounding step: nothing but a line in the log.
  if (step) step(*this);
  else qCInfo(lcCopy).noquote() << "Step around the copy not available here, skipped:" << name;
}

void TCopyRun::Begin() {
  stopped_ = false;
  NothingCopied = false;
  EndedByStop = false;
  IsDraftdesk = IsDraftdeskInstall();
  InstallLog->Open(JoinInstallPath(InstallFolder, GetLogFile()), TInstallLog::TNewFileRoot::ConfigurationRoot);
  OcxFiles.clear();
  SourceFiles.clear();
  TargetFiles.clear();
  HasPreviousInstallation = IsPreviousInstallation(InstallFolder);
  PreviousDatabaseOnServer = HasPreviousInstallation && InstalledDatabaseOnServer(InstallFolder);
  RunSurroundingStep(Steps.BeforeCopy, "before the copy");
}

void TCopyRun::Run() {
  Begin();
  // The installation folder is made here whatever the steps did: the log and the files need it.
  if (IsAbsolutePath(InstallFolder)) WideForceDirectories(InstallFolder);
  BuildFileLists();
  RunSurroundingStep(Steps.BackupListedFiles, "backup of the listed files");
  RunCopy();
  // A stopped run does nothing more.
  EndedByStop = Aborted();
  if (EndedByStop) return;
  if (NothingCopied) {
    qCWarning(lcCopy).noquote() << "No file could be copied; the steps after the copy do not run.";
    return;
  }
  RunSurroundingStep(Steps.AfterCopy, "after the copy");
}

void TCopyRun::BuildFileLists() {
  const QString program = InstCfgList().InstallerFolder();
  const QString mode = GetSelectModeNumber();
  QStringList excludedFiles = upper(GetNoCopyList());
  const QStringList excludedFolders = GetNoCopyDirList();
  if (HasPreviousInstallation) excludedFiles << upper(GetNoUpdateList());
  auto search = [&](const QString& folder, const QString& mask, int searchMode, QStringList& into) {
    QStringList found;
    FindFilesExIn(program, folder, mask, searchMode, nullptr, &excludedFiles, &excludedFolders, &found);
    into << found;
  };
  if (mode == QLatin1String("0") || mode == QLatin1String("2")) {
    search(program, QStringLiteral("*.*"), kSearchFullRecursive, SourceFiles);
    // The servers are the listed files ending in ".OCX": the same search, the same exclusions.
    for (const QString& source : SourceFiles)
      if (source.endsWith(QLatin1String(".OCX"), Qt::CaseInsensitive)) OcxFiles << source;
  } else if (mode == QLatin1String("1")) {
    QStringList folders = GetSrcDirProgList();
    const bool withData = GetCopyModeFlag() == kOne;
    if (withData) folders << GetSrcDirDataList();
    for (const QString& folder : folders) search(folder, QStringLiteral("*.*"), kSearchFullFlat, SourceFiles);
    if (withData) {
      search(program, QStringLiteral("*.vqk"), kSearchFullFlat, SourceFiles);
      search(program, GetUninstFileName(), kSearchFullFlat, SourceFiles);
    }
    search(program, QStringLiteral("*.OCX"), kSearchFullRecursive, OcxFiles);
  }
  // A medium's H2 lock files belong to a process that had its database open where the medium was
  // made; installed, they would mark the new database as held by somebody who is not there.
  SourceFiles.removeIf([](const QString& source) {
    if (!IsH2LockFile(source)) return false;
    qCInfo(lcCopy).noquote() << "Lock file of the medium not installed:" << source;
    return true;
  });
  // The target of a file is its place below the medium's folder, taken to the installation
  // folder; a file that does not lie below the medium's folder gets none and is refused.
  const QString& installFolder = InstallFolder;
  auto targetOf = [&](const QString& source) -> QString {
    if (source.size() <= program.size() + 1 || !source.startsWith(program) ||
        !platform::isPathDelimiter(source.at(program.size())))
      return {};
    return JoinInstallPath(installFolder, source.mid(program.size() + 1));
  };
  for (const QString& source : SourceFiles) TargetFiles << targetOf(source);
  if (mode != QLatin1String("1"))
    for (QString& ocx : OcxFiles) ocx = targetOf(ocx);
}

void TCopyRun::RunCopy() {
  const QString installFolder = InstallFolder;
  const QString program = InstCfgList().InstallerFolder();
  const QString logPath = JoinInstallPath(installFolder, GetLogFile());
  if (WideFileExists(logPath)) dropForeignLog(logPath);

  QStringList files;
  QStringList errors;
  QStringList errorTexts;
  const QString language = GetInstSprache();
  // The text is kept as its "!!" key: the error details show it in the reader's language.
  auto recordFailure = [&](const QString& item, const QString& text) {
    errors << item;
    errorTexts << text;
    SetInstallParam(QStringLiteral("INSTERROR"), QString(), kOne);
  };
  IProgressControl* const fileBar = Progress.FileBar;
  IProgressControl* const totalBar = Progress.TotalBar;
  if (fileBar != nullptr) fileBar->SetVisible(true);
  if (totalBar != nullptr) {
    totalBar->SetMax(int(SourceFiles.size()));
    totalBar->SetPosition(0);
    totalBar->SetVisible(true);
  }
  TCopyBounds bounds(program, installFolder);
  const bool byVersion = !IsTablet();
  const QString failedText = QString::fromUtf16(kCopyFailedText);
  const auto failedItem = [&](const QString& path) { return QStringLiteral("(") + language + QStringLiteral(") ") + path; };
  const auto keepEvents = [this] { KeepResponsive(); };

  // Every file passes the same steps in the list's order, and only in that order does anything
  // reach the installation or the records: the targets change, the names show, the bars move and
  // the abort is looked at file by file as in a copy of one file after the other. What runs ahead
  // is only the copying of small files into their temporary files, on the pool's threads, for the
  // next files of the list.
  struct Planned {
    enum class Kind { Refused, Kept, Same, Pooled, Here, Skipped } kind = Kind::Here;
    QString refusal;
    FileCopyPool::Ticket copy;
    bool large = false;
    std::shared_ptr<const platform::OpenFolder> folder;
    QString name;
  };
  std::optional<FileCopyPool> pool;
  if (CopyThreads > 0) pool.emplace(CopyThreads);
  const bool pooled = pool && pool->Serves();
  // How far the pool runs ahead of the files put in place.
  const qsizetype window = pooled ? qsizetype(16) * CopyThreads : 1;
  std::deque<Planned> ahead;
  // The targets of the files ahead, each with its count: a target reached twice is copied the
  // second time only once the first copy is in place.
  QHash<QString, int> aheadTargets;
  qsizetype planned = 0;

  // What the next file of the list needs: refused, kept, already there, or copied (on the pool,
  // or here for a table whose indexes go first, a target that an earlier file of the list still
  // has to reach, or a large file that is the page's current one: nothing runs ahead of it, and
  // the file bar follows it step by step). A large file ahead goes to the pool too, so that
  // several large files are copied at once; the file bar follows it when the page gets there.
  const auto plan = [&](qsizetype i, bool isCurrent) {
    Planned next;
    const QString& source = SourceFiles[i];
    const QString& target = TargetFiles.value(i);
    next.refusal = target.isEmpty() ? QStringLiteral("its source does not lie in the medium's folder") : bounds.SourceRefusal(source);
    if (next.refusal.isEmpty() && (next.folder = bounds.TargetFolder(target, next.name)) == nullptr)
      next.refusal = QStringLiteral("its target lies outside the installation folder");
    if (!next.refusal.isEmpty()) {
      next.kind = Planned::Kind::Refused;
    } else if (KeepsUserDatabaseFile(target.mid(installFolder.size() + 1), target)) {
      next.kind = Planned::Kind::Kept;
    } else if (!pooled || aheadTargets.contains(target) || WideExtractFileExt(source).toUpper() == QLatin1String(".DBF")) {
      next.kind = Planned::Kind::Here;
    } else {
      const quint8 code = CompareFileForCopy(source, target, byVersion);
      if (code == kCompareSame) {
        next.kind = Planned::Kind::Same;
      } else if (code > kCompareTargetMissing) {
        next.kind = Planned::Kind::Skipped;
      } else if ((next.large = WideFileSize(source) >= kLargeFileSize) && isCurrent) {
        next.kind = Planned::Kind::Here;
      } else {
        next.kind = Planned::Kind::Pooled;
        next.copy = pool->Start(source, std::move(next.folder), next.name, target, next.large);
      }
    }
    ++aheadTargets[target];
    ahead.push_back(std::move(next));
  };

  for (qsizetype i = 0; i < SourceFiles.size(); ++i) {
    for (; planned < SourceFiles.size() && planned - i < window; ++planned) plan(planned, planned == i);
    Planned current = std::move(ahead.front());
    ahead.pop_front();
    const QString& source = SourceFiles[i];
    const QString& target = TargetFiles.value(i);
    if (--aheadTargets[target] == 0) aheadTargets.remove(target);
    if (Aborted()) {
      if (current.copy) pool->Drop(current.copy);
      if (fileBar != nullptr) fileBar->SetPosition(0);
      if (totalBar != nullptr) totalBar->SetPosition(0);
      break;
    }
    switch (current.kind) {
      case Planned::Kind::Refused:
        qCWarning(lcCopy).noquote() << "Not copied:" << source << '(' + current.refusal + ')';
        recordFailure(failedItem(source), QStringLiteral("!!Datei liegt nicht auf dem Medium oder nicht im Installationsverzeichnis."));
        break;
      case Planned::Kind::Kept:
        // The user's own tables of the earlier installation stay as they are unless they were
        // exported to be carried over; the file still belongs to the installation.
        qCInfo(lcCopy).noquote() << "User database file of the earlier installation kept:" << target;
        files << target;
        break;
      case Planned::Kind::Same:
        if (i % 10 == 0) ShowNames(source, target);
        files << target;
        break;
      case Planned::Kind::Skipped:
        break;
      case Planned::Kind::Pooled:
        ShowNames(source, target);
        try {
          pool->Finish(current.copy, keepEvents, current.large ? fileBar : nullptr);
          files << target;
        } catch (const std::exception& e) {
          qCWarning(lcCopy).noquote() << "Copy failed:" << source << "->" << target << e.what();
          recordFailure(failedItem(target), failedText);
        }
        break;
      case Planned::Kind::Here: {
        if (WideExtractFileExt(source).toUpper() == QLatin1String(".DBF"))
          DeleteFilesInFolderA(WideExtractFileDir(target), WideExtractFileName(WideChangeFileExt(source, QString())) + QStringLiteral("*.ntx"));
        const quint8 code = CompareFileForCopy(source, target, byVersion);
        if (code == kCompareSame) {
          if (i % 10 == 0) ShowNames(source, target);
          files << target;
        } else if (code <= kCompareTargetMissing) {
          ShowNames(source, target);
          try {
            // The file bar follows the files large enough to watch; a small one is copied before
            // the bar could show it, and drawing the bar for each would cost more than the copy.
            CopyFileIntoFolder(source, *current.folder, current.name, target, WideFileSize(source) >= kLargeFileSize ? fileBar : nullptr);
            files << target;
          } catch (const std::exception& e) {
            qCWarning(lcCopy).noquote() << "Copy failed:" << source << "->" << target << e.what();
            recordFailure(failedItem(target), failedText);
          }
        }
        break;
      }
    }
    if (totalBar != nullptr) totalBar->SetPosition(int(i + 1));
    KeepResponsive();
  }
  // An abort leaves the copies still ahead undone: their temporary files go, their targets stay.
  for (Planned& left : ahead)
    if (left.copy) pool->Drop(left.copy);
  ahead.clear();
  pool.reset();
  // Nothing reached the installation although there was something to copy: the steps after the
  // copy would configure an installation that is not there.
  NothingCopied = files.isEmpty() && !errors.isEmpty();

  if (HasTablet()) {
    const QString cache = JoinInstallPath(program, QStringLiteral("imageCache"));
    ShowNames(cache, sharedImageCacheFolder());
    const QString ownCache = JoinInstallPath(installFolder, QStringLiteral("imageCache"));
    // A cache that reaches neither place leaves the tablet viewer without its pictures.
    if (!CopyImageCache(cache, QString(), files, totalBar) && !CopyImageCache(cache, ownCache, files, totalBar)) {
      qCWarning(lcCopy).noquote() << "The image cache could not be copied:" << cache << "->" << ownCache;
      recordFailure(failedItem(ownCache), failedText);
    }
  }

  if (const std::optional<QString> failure = RegisterOcxFiles()) {
    recordFailure(OcxFiles.first(), *failure);
    ShowError(*failure);
  }
  if (Aborted()) recordFailure(QStringLiteral(" "), QString::fromUtf16(kCopyAbortedText));

  // A log that passed the first-line test but cannot be read refuses the write; it is replaced
  // then, so that the run's records are kept.
  const auto warn = [this](const std::exception& e) { warnLogNotWritten(*InstallLog, e); };
  try {
    InstallLog->WriteListsStartingAfresh(
        {{QStringLiteral("Files"), files}, {QStringLiteral("Error"), errors}, {QStringLiteral("Errortext"), errorTexts}}, warn);
  } catch (const std::exception& e) {
    warn(e);
  }
  if (fileBar != nullptr) fileBar->SetVisible(false);
  if (totalBar != nullptr) totalBar->SetVisible(false);
}
