#include "installer/steps/inst_CdSetCopyRun.h"

#include "config/store/OrlConfig.h"
#include "config/store/OrlConfigDomXml.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4string.h"
#include "foundation/system/FileUtil.h"
#include "foundation/system/SpannedZip.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQProgressDialogs.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_InstallLog.h"
#include "installer/base/inst_UninstallLog.h"

#include "platform/FileLayer.h"
#include "platform/LastError.h"
#include "platform/PathConvention.h"
#include "platform/SystemRoot.h"
#include "platform/TrustedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcCdSet, "korvane.install.cdset")

const QString kFirstVolume = QStringLiteral("ZMB.001");
const QString kDiscMarker = QStringLiteral("CdInfo.txt");
// Kept in the log as its key and translated where the log is shown.
const QString kLinkEntryText = QStringLiteral("!!Der Archiveintrag ist eine symbolische Verknüpfung und wird nicht installiert.");
const QString kContradictingNamesText =
    QStringLiteral("!!Der Unicode-Name des Archiveintrags macht eine Datei zum Ordner oder einen Ordner zur Datei; er wird nicht installiert.");
const QString kSecondEntryText =
    QStringLiteral("!!Ein früherer Archiveintrag wurde schon an diese Stelle entpackt; dieser wird nicht installiert.");
const QString kReplacedEntryText =
    QStringLiteral("!!Das Archiv bringt diese Datei mehrmals mit; der spätere Eintrag ersetzt den früheren:");

QString upperPath(QString path) {
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return path.toUpper();
}

// Whether something stands at the path that is not a regular file (a pipe, a device, a socket, a
// folder): a disc holding it is not taken, and the reason is told.
bool isNoRegularFile(const QString& path) {
  const std::optional<platform::FileStatus> status = platform::fileStatus(path);
  return status && !status->isRegular;
}

// The first line of the disc marker in the folder; empty when it is missing or unreadable. Only a
// regular file is read: a pipe of that name would keep a plain open waiting for ever.
QString discMarkerOf(const QString& folder) {
  platform::File marker = platform::File::openRegular(platform::resolvePathCase(folder + QLatin1Char('/') + kDiscMarker));
  if (!marker.isOpen()) return {};
  char line[256];
  const qint64 got = marker.read(line, sizeof line - 1);
  if (got <= 0) return {};
  const QByteArray bytes(line, int(got));
  const qsizetype end = bytes.indexOf('\n');
  return QString::fromLatin1(end < 0 ? bytes : bytes.left(end)).trimmed();
}

// Deletes every part of a file delivered in parts that lies in the installation (first: its first
// part) and takes it off the list of installed files: a part is never installed on its own.
void removeParts(const QString& first, QStringList& files) {
  for (int n = 1; n <= 999; ++n) {
    const QString part = WideChangeFileExt(first, QStringLiteral(".%1").arg(n, 3, 10, QLatin1Char('0')));
    if (!WideFileExists(part)) continue;
    files.removeAll(part);
    WideDeleteFile(part);
  }
}

// The sub-folders of a folder, in name order; links to folders count (a mounted disc may be one).
QStringList subFolders(const QString& folder) {
  QStringList result;
  const QDir dir(platform::toFileSystemPath(folder));
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name))
    result << dir.filePath(name);
  return result;
}

QStringList defaultMountRoots() {
  QStringList users;
  for (const char* variable : {"USER", "SUDO_USER", "LOGNAME"}) {
    const QString user = qEnvironmentVariable(variable);
    if (!user.isEmpty() && !user.contains(QLatin1Char('/')) && !users.contains(user)) users << user;
  }
  QStringList roots;
  for (const QString& user : users) {
    roots << platform::systemPath(QStringLiteral("/media/") + user);
    roots << platform::systemPath(QStringLiteral("/run/media/") + user);
  }
  roots << platform::systemPath(QStringLiteral("/mnt"));
  return roots;
}

// Where an entry of the relative name lands below the installation folder: price files belong to
// the user's local data. Only the entry's own path decides: the installation folder's name may
// hold the same letters.
QString installedRelativeName(const QString& relative) {
  return relative.contains(QLatin1String("PREISE")) ? QStringLiteral("LOCAL/") + WideExtractFileName(relative) : relative;
}

// The name of a part of a file delivered in parts: the target without its extension, the file's
// number in three digits, and the part's number as the extension.
QString partName(const QString& target, int file, int part) {
  const QString stem = WideChangeFileExt(target, QString());
  return stem + QStringLiteral("%1.%2").arg(file, 3, 10, QLatin1Char('0')).arg(part, 3, 10, QLatin1Char('0'));
}

}  // namespace

TCdSetCopyRun::TCdSetCopyRun() { MountRoots = defaultMountRoots; }

TCdSetCopyRun::~TCdSetCopyRun() = default;

QString TCdSetCopyRun::startRoot() const {
  const QString program = InstCfgList().InstallerFolder();
  const QString root = Config != nullptr ? Config->ReadString(QStringLiteral("INSTALL\\StartRootPath"), program) : program;
  return StripTrailingPathDelimiters(root.isEmpty() ? program : root);
}

void TCdSetCopyRun::Run() {
  Files.clear();
  Error.clear();
  Errortext.clear();
  Warning.clear();
  Warningtext.clear();
  Begin();
  ExclusionList.clear();
  for (const QString& name : GetNoCopyList()) ExclusionList << upperPath(name);
  NoUpdateList.clear();
  if (HasPreviousInstallation) {
    NoUpdateList = GetNoUpdateList();
    for (const QString& name : NoUpdateList) ExclusionList << upperPath(name);
  }
  UnpackArchive();
  // A set of which nothing could be unpacked leaves no installation to configure.
  NothingCopied = Files.isEmpty() && !Error.isEmpty() && !Aborted();
  if (!NothingCopied) RunSurroundingStep(Steps.AfterCopy, "after the copy");
  if (Progress.TotalBar != nullptr) Progress.TotalBar->SetPosition(100);

  const QString& installFolder = InstallFolder;
  QStringList servers;
  FindFilesInFolderW(servers, installFolder, QStringLiteral("*.OCX"), false, false, false);
  for (const QString& name : servers) OcxFiles << JoinInstallPath(installFolder, name);
  if (const std::optional<QString> failure = RegisterOcxFiles()) {
    Error << OcxFiles.first();
    Errortext << *failure;
    ShowError(*failure);
  }

  // Files delivered in parts, as the configuration lists them.
  QStringList parts;
  QStringList targets;
  TOrlConfig* configuration = Config;
  const int count =
      configuration != nullptr ? configuration->ReadAttributeInt(QStringLiteral("INSTALL\\Files2GB"), QStringLiteral("Count"), 0) : 0;
  for (int i = 0; i < count; ++i) {
    const QString value = configuration->ReadString(QStringLiteral("INSTALL\\Files2GB\\File") + QString::number(i), QString());
    // The value names its place below the installation folder with one leading delimiter.
    const QString relative =
        ConfinedEntryPath(value.startsWith(QLatin1Char('\\')) || value.startsWith(QLatin1Char('/')) ? value.mid(1) : value);
    if (relative.isEmpty()) {
      qCWarning(lcCdSet).noquote() << "File delivered in parts refused, its name leads out of the installation:" << LogEscaped(value);
      RecordCdSetError(TranslateWide(QStringLiteral("!!Datei liegt nicht auf dem Medium oder nicht im Installationsverzeichnis.")), value);
      continue;
    }
    const QString target = installFolder + QLatin1Char('/') + relative;
    const QString first = partName(target, i, 1);
    if (Aborted()) {
      // A cancelled run joins nothing; what it unpacked of the parts goes.
      removeParts(first, Files);
    } else if (WideFileExists(first) && !parts.contains(first)) {
      parts << first;
      targets << target;
    } else if (!Files.contains(target)) {
      // Neither the file nor its first part came out of the archive: the file is not installed,
      // and the parts after the first that did are of no use.
      removeParts(first, Files);
      if (archived_.contains(first.mid(installFolder.size() + 1).toUpper()))
        RecordCdSetError(TranslateWide(QStringLiteral("!!Ein Teil der Datei fehlt.")), target);
      else
        RecordCdSetError(TranslateWide(QStringLiteral("!!Datei kann nicht entpackt werden:")) +
                             QStringLiteral(" the set's archive holds none of its parts"),
                         target);
    }
  }
  if (!parts.isEmpty()) JoinLargeFiles(parts, targets);
  WriteUninstallLog();
}

void TCdSetCopyRun::UnpackArchive() {
  const QString installFolder = InstallFolder;
  const QString zipName = JoinInstallPath(startRoot(), kFirstVolume);
  CurrentVolume = zipName;
  archived_.clear();
  unpackedVersions_.clear();
  if (IsAbsolutePath(installFolder)) WideForceDirectories(installFolder);
  const platform::OpenFolder root = platform::OpenFolder::open(installFolder);
  const QString language = GetInstSprache();
  TSpannedZipReader archive(zipName, [this](int disk, const QString& guess) { return VCLUNZipGetNextDisk(disk, guess); });
  if (Progress.FileBar != nullptr) Progress.FileBar->SetVisible(true);
  if (Progress.TotalBar != nullptr) Progress.TotalBar->SetVisible(true);
  const TZipResult read = archive.ReadDirectory();
  if (!read.Ok()) {
    // The set cannot be installed without its directory: that is a failure, not an empty set.
    qCWarning(lcCdSet).noquote() << "The CD set's archive cannot be read:" << read.Text;
    if (read.Status == TZipStatus::Failed)
      RecordCdSetError(TranslateWide(QStringLiteral("!!Das Archiv des CD-Satzes kann nicht gelesen werden.")) + QLatin1Char(' ') + read.Text,
                       CurrentVolume);
    return;
  }
  if (!root.isOpen()) {
    RecordCdSetError(TranslateWide(QString::fromUtf16(kCopyFailedText)), installFolder);
    return;
  }
  qint64 total = 0;
  for (const TSpannedZipEntry& entry : archive.Entries()) {
    total += entry.Size;
    const QString relative = ConfinedEntryPath(entry.Name);
    if (relative.isEmpty()) continue;
    archived_.insert(relative.toUpper());
    // Every entry onto one file is a version of the set: a run that ended on its way may have put
    // an earlier one in place.
    if (!entry.IsFolder() && !entry.IsSymLink())
      unpackedVersions_[installedRelativeName(relative).toUpper()].append({entry.Size, entry.Modified});
  }
  // The listed files are saved once it is known what the set brings: a version of the set that a
  // run ended on its way put in place is no version of the user's to save over the one saved.
  if (HasPreviousInstallation) RunSurroundingStep(Steps.BackupListedFiles, "backup of the listed files");
  qint64 done = 0;
  // An entry that is not installed: the reason into the Error list under the name given, and onto
  // standard error with the entry's name as the log writes it (a name may hold anything its maker
  // put there, a terminal's commands among it).
  const auto refuse = [&](const TSpannedZipEntry& entry, const QString& text, const QString& name) {
    qCWarning(lcCdSet).noquote() << "Archive entry not installed:" << LogEscaped(entry.Name) << "-" << text;
    RecordCdSetError(text, name);
    done += entry.Size;
    VCLUNZipTotalPercentDone(total > 0 ? int(done * 100 / total) : 100);
  };
  // The files unpacked in this run, each with the entry that put it in place.
  QHash<QString, qsizetype> unpacked;
  const QList<TSpannedZipEntry>& entries = archive.Entries();
  for (qsizetype index = 0; index < entries.size(); ++index) {
    const TSpannedZipEntry& entry = entries[index];
    if (Aborted()) break;
    const QString relative = ConfinedEntryPath(entry.Name);
    if (relative.isEmpty()) {
      refuse(entry,
             TranslateWide(HoldsControlCharacter(entry.Name)
                               ? QStringLiteral("!!Der Name des Archiveintrags enthält ein Steuerzeichen; der Eintrag wird nicht installiert.")
                               : QStringLiteral("!!Datei liegt nicht auf dem Medium oder nicht im Installationsverzeichnis.")),
             entry.Name);
      continue;
    }
    if (entry.NamesContradict()) {
      refuse(entry, TranslateWide(kContradictingNamesText), installFolder + QLatin1Char('/') + relative);
      continue;
    }
    if (entry.IsFolder()) {
      if (!MakeConfinedFolder(root, relative.split(QLatin1Char('/'))).isOpen()) {
        const platform::Error why = platform::lastError();
        refuse(entry,
               TranslateWide(QStringLiteral("!!Der Ordner kann nicht angelegt werden:")) + QLatin1Char(' ') +
                   (why.code == ENOTDIR || why.code == ELOOP
                        ? TranslateWide(QStringLiteral("!!An seiner Stelle oder auf dem Weg dorthin steht eine Datei oder eine Verknüpfung."))
                        : why.description()),
               installFolder + QLatin1Char('/') + relative);
      }
      continue;
    }
    QString fileName = installFolder + QLatin1Char('/') + relative;
    if (VCLUNZipStartUnZip(relative, fileName)) {
      done += entry.Size;
      continue;
    }
    if (entry.IsSymLink()) {
      // Where a link of the set would lead is not the set's to decide: no link is installed, and
      // no file in its place.
      refuse(entry, kLinkEntryText, fileName);
      continue;
    }
    // A second entry onto a file of this run replaces it, as the set is meant to be unpacked,
    // where the set itself puts the two there: the archive writes both names alike, or the price
    // files' rule sends two paths of the archive to one name in LOCAL (the only way two different
    // paths meet). Names that differ in the archive and only read as one path here (a Unicode path
    // field over other bytes, one text in two encodings, "\" for "/", "." parts) are refused:
    // which of them the set means is not known. The entries are unpacked one after the other, each
    // file in place before the next entry is read, so the later one is the one that stays.
    const auto earlier = unpacked.constFind(fileName);
    const bool replaces = earlier != unpacked.cend();
    if (replaces && !entry.WrittenAs(entries[*earlier]) && ConfinedEntryPath(entries[*earlier].Name) == relative) {
      refuse(entry, TranslateWide(kSecondEntryText), fileName);
      continue;
    }
    const TZipResult result = UnpackEntryIntoFolder(archive, entry, root, fileName.mid(installFolder.size() + 1),
                                                    [this](qint64 written, qint64 size) {
                                                      VCLUNZipFilePercentDone(size > 0 ? int(written * 100 / size) : 100);
                                                      return !Aborted();
                                                    });
    if (result.Ok()) {
      CurrentVolume = archive.CurrentVolume();
      // The file is the installation's once: the log lists it once.
      if (replaces)
        RecordCdSetWarning(kReplacedEntryText, fileName);
      else
        Files << fileName;
      unpacked.insert(fileName, index);
    } else if (result.Status == TZipStatus::Cancelled) {
      break;
    } else {
      qCWarning(lcCdSet).noquote() << "Not unpacked:" << LogEscaped(result.Text);
      RecordCdSetError(TranslateWide(QStringLiteral("!!Datei kann nicht entpackt werden:")) + QLatin1Char(' ') + result.Text,
                       fileName);
    }
    done += entry.Size;
    VCLUNZipTotalPercentDone(total > 0 ? int(done * 100 / total) : 100);
  }
  // The abort is recorded here, once the reader has returned, never from inside its callbacks.
  if (Aborted()) RecordCdSetError(QString::fromUtf16(kCopyAbortedText), CurrentVolume);
}

bool TCdSetCopyRun::VCLUNZipStartUnZip(const QString& relativeName, QString& fileName) {
  QString relative = relativeName;
  relative.replace(QLatin1Char('/'), QLatin1Char('\\'));
  if (!ExclusionList.isEmpty() && ExclusionList.contains(upperPath(relativeName))) return true;
  // A lock file in the archive belongs to a process where the set was made; installed, it would
  // mark the new database as held by somebody who is not there.
  if (IsH2LockFile(relativeName)) {
    qCInfo(lcCdSet).noquote() << "Lock file of the set not installed:" << relativeName;
    return true;
  }
  // The user's own tables of the earlier installation stay as they are unless they were exported
  // to be carried over (the import then fills the set's database); the file still belongs to the
  // installation.
  if (KeepsUserDatabaseFile(relativeName, fileName)) {
    qCInfo(lcCdSet).noquote() << "User database file of the earlier installation kept:" << fileName;
    if (!Files.contains(fileName)) Files << fileName;
    return true;
  }
  if (relativeName.contains(QLatin1String("PREISE"))) fileName = InstallFolder + QLatin1Char('/') + installedRelativeName(relativeName);
  if (Progress.ShowNames) Progress.ShowNames(QStringLiteral("Zip:\\") + ShortenMiddle50(relative), ShortenMiddle50(fileName));
  return false;
}

bool TCdSetCopyRun::IsUnpackedVersion(const QString& file) const {
  const QString folder = QDir::cleanPath(platform::toFileSystemPath(InstallFolder));
  const QString path = QDir::cleanPath(platform::toFileSystemPath(file));
  if (!path.startsWith(folder + QLatin1Char('/'))) return false;
  const auto versions = unpackedVersions_.constFind(path.mid(folder.size() + 1).toUpper());
  if (versions == unpackedVersions_.constEnd()) return false;
  const std::optional<platform::FileStatus> status = platform::fileStatus(path);
  if (!status || !status->isRegular || !status->lastWrite.valid) return false;
  return std::any_of(versions->cbegin(), versions->cend(), [&](const std::pair<qint64, QDateTime>& version) {
    return version.second.isValid() && status->size == version.first && status->lastWrite.msecsSinceEpoch == version.second.toMSecsSinceEpoch();
  });
}

void TCdSetCopyRun::VCLUNZipFilePercentDone(int percent) {
  if (Progress.FileBar != nullptr) {
    Progress.FileBar->SetMax(100);
    Progress.FileBar->SetPosition(percent);
  }
  KeepResponsive();
}

void TCdSetCopyRun::VCLUNZipTotalPercentDone(int percent) {
  if (Progress.TotalBar != nullptr) {
    Progress.TotalBar->SetMax(100);
    Progress.TotalBar->SetPosition(percent);
  }
  KeepResponsive();
}

bool TCdSetCopyRun::IsExpectedDisk(const QString& volume, int disk) const {
  // A disc in a place another user may write could be theirs: neither its marker nor its volume
  // is read. Only a volume that is there is reported, not every folder looked into.
  const QString folder = WideExtractFileDir(platform::toFileSystemPath(volume));
  const QFileInfo entry(platform::toFileSystemPath(platform::resolvePathCase(volume)));
  const bool present = entry.exists() || entry.isSymLink();
  if (present ? !platform::isTrustedOrSkipped(entry.filePath(), QStringLiteral("CD set disc")) : !platform::isTrustedPath(folder))
    return false;
  const QString marker = platform::resolvePathCase(folder + QLatin1Char('/') + kDiscMarker);
  if (isNoRegularFile(marker)) notRegular_ = marker;
  if (discMarkerOf(folder) != QStringLiteral("CD") + QString::number(disk)) return false;
  const QString own = WideExtractFileName(SpannedVolumeName(kFirstVolume, disk));
  if (WideExtractFileName(volume).compare(own, Qt::CaseInsensitive) != 0) return false;
  const QString path = platform::toFileSystemPath(platform::resolvePathCase(volume));
  if (isNoRegularFile(path)) {
    notRegular_ = path;
    return false;
  }
  return QFileInfo(path).isFile();
}

QString TCdSetCopyRun::findMountedDisc(int disk) const {
  const QString own = WideExtractFileName(SpannedVolumeName(kFirstVolume, disk));
  QStringList folders = subFolders(QFileInfo(platform::toFileSystemPath(startRoot())).path());
  if (MountRoots)
    for (const QString& mountRoot : MountRoots()) folders << subFolders(mountRoot);
  for (const QString& folder : folders) {
    const QString volume = platform::resolvePathCase(folder + QLatin1Char('/') + own);
    if (IsExpectedDisk(volume, disk)) return volume;
  }
  return {};
}

QString TCdSetCopyRun::VCLUNZipGetNextDisk(int disk, const QString& guess) {
  const QString number = QString::number(disk);
  const auto found = [&]() -> QString {
    if (IsExpectedDisk(guess, disk)) return platform::resolvePathCase(guess);
    return findMountedDisc(disk);
  };
  notRegular_.clear();
  QString volume = found();
  if (volume.isEmpty() && !Interactive) {
    QString text = TranslateWide(QStringLiteral("!!CD %s wurde nicht gefunden.")).replace(QStringLiteral("%s"), number);
    if (!notRegular_.isEmpty()) {
      text += QLatin1Char(' ') + notRegular_ + QStringLiteral(": ") +
              platform::Error::fromCode(platform::kErrorNotRegularFile).description();
      std::fprintf(stderr, "install: %s is not a regular file (a pipe, a device or a socket); it is not read.\n",
                   qPrintable(notRegular_));
    }
    std::fprintf(stderr, "install: disc %d of the CD set (a folder with %s reading \"CD%d\" and %s) is not mounted; the unpacking "
                         "stops.\n",
                 disk, qPrintable(kDiscMarker), disk, qPrintable(WideExtractFileName(SpannedVolumeName(kFirstVolume, disk))));
    // An abort, recorded once under the volume in use: the run stops here.
    Stop();
    RecordCdSetError(text, CurrentVolume);
    return {};
  }
  if (volume.isEmpty()) {
    ShowInformation(TranslateWide(QStringLiteral("!!Bitte legen Sie die CD %s ein")).replace(QStringLiteral("%s"), number));
    volume = found();
  }
  QString folder = WideExtractFileDir(guess);
  while (volume.isEmpty()) {
    QString chosen;
    const QString title = TranslateWide(QStringLiteral("!!Bitte legen Sie die CD Nummer %s ein")).replace(QStringLiteral("%s"), number);
    const bool given =
        ChooseDiscFile ? ChooseDiscFile(title, folder, chosen)
                       : OpenFileDialog(nullptr, QString(), QStringLiteral("Zmb.*"), folder, title, chosen, OFN_FILEMUSTEXIST);
    if (!given) {
      Stop();
      RecordCdSetError(QString::fromUtf16(kCopyAbortedText), CurrentVolume);
      return {};
    }
    // Whatever file of the disc was chosen, the disc's own volume is the one taken.
    folder = WideExtractFileDir(chosen);
    const QString candidate = platform::resolvePathCase(folder + QLatin1Char('/') + WideExtractFileName(SpannedVolumeName(kFirstVolume, disk)));
    if (IsExpectedDisk(candidate, disk)) volume = candidate;
  }
  CurrentVolume = volume;
  return volume;
}

void TCdSetCopyRun::RecordCdSetError(const QString& text, const QString& name) {
  if (text.isEmpty() && name.isEmpty()) return;
  const QString entry = QStringLiteral("(") + GetInstSprache() + QStringLiteral(") ") + name;
  if (!Error.contains(entry)) {
    Error << entry;
    Errortext << text;
  }
  SetInstallParam(QStringLiteral("INSTERROR"), QString(), QStringLiteral("1"));
}

void TCdSetCopyRun::RecordCdSetWarning(const QString& text, const QString& name) {
  if (Warning.contains(name)) return;
  Warning << name;
  Warningtext << text;
  std::fprintf(stderr, "install: %s %s\n", qPrintable(TranslateWide(text)), qPrintable(LogEscaped(name)));
}

void TCdSetCopyRun::JoinLargeFiles(const QStringList& parts, const QStringList& targets) {
  const QString installFolder = InstallFolder;
  const platform::OpenFolder root = platform::OpenFolder::open(installFolder);
  IProgressControl* const fileBar = Progress.FileBar;
  IProgressControl* const totalBar = Progress.TotalBar;
  if (totalBar != nullptr) {
    totalBar->SetMax(int(parts.size()));
    totalBar->SetPosition(0);
  }
  for (qsizetype j = 0; j < parts.size(); ++j) {
    const QString& target = targets[j];
    if (Progress.ShowNames) Progress.ShowNames(QStringLiteral(">500MBFile:") + ShortenMiddle50(parts[j]), ShortenMiddle50(target));
    // The row of parts: .001 on while they exist; the archive tells whether one is missing.
    QStringList row;
    for (int n = 1; n <= 999; ++n) {
      const QString part = WideChangeFileExt(parts[j], QStringLiteral(".%1").arg(n, 3, 10, QLatin1Char('0')));
      if (!WideFileExists(part)) break;
      row << part;
    }
    bool missing = false;
    for (int n = int(row.size()) + 1; n <= 999; ++n) {
      const QString part = WideChangeFileExt(parts[j], QStringLiteral(".%1").arg(n, 3, 10, QLatin1Char('0')));
      if (archived_.contains(part.mid(installFolder.size() + 1).toUpper())) missing = true;
    }
    if (missing) {
      qCWarning(lcCdSet).noquote() << "A part of" << target << "is missing; the file is not installed.";
      RecordCdSetError(TranslateWide(QStringLiteral("!!Ein Teil der Datei fehlt.")), target);
      removeParts(parts[j], Files);
      continue;
    }
    QStringList folderParts = target.mid(installFolder.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QByteArray name = QFile::encodeName(folderParts.takeLast());
    platform::OpenFolder sub;
    if (!folderParts.isEmpty()) sub = MakeConfinedFolder(root, folderParts);
    const platform::OpenFolder& folder = folderParts.isEmpty() ? root : sub;
    bool ok = folder.isOpen();
    platform::PendingFile joined;
    if (ok) joined = platform::PendingFile::create(folder, name);
    ok = ok && joined.isOpen();
    platform::File first;
    qint64 total = 0;
    for (const QString& part : row) total += WideFileSize(part);
    if (fileBar != nullptr) fileBar->SetMax(int(total / kProgressUnit));
    qint64 copied = 0;
    for (qsizetype p = 0; ok && p < row.size(); ++p) {
      platform::File source = platform::File::open(platform::toFileSystemPath(row[p]), platform::FileAccess::Read,
                                                   platform::FileShare::DenyWrite, platform::FileCreation::OpenExisting);
      ok = source.isOpen();
      bool readFailed = false;
      for (qint64 moved = 1; ok && moved > 0;) {
        moved = joined.copyFrom(source, kLargeCopyBuffer, readFailed);
        if (moved < 0) ok = false;
        copied += std::max<qint64>(moved, 0);
        if (fileBar != nullptr) fileBar->SetPosition(int(copied / kProgressUnit));
      }
      if (p == 0) first = std::move(source);
    }
    ok = ok && joined.commit(first);
    // The parts go once they are closed: an open part is locked against deletion.
    first = platform::File();
    if (!ok) {
      qCWarning(lcCdSet).noquote() << "Not joined:" << target << platform::lastError().description();
      joined.discard();
      RecordCdSetError(TranslateWide(QString::fromUtf16(kCopyFailedText)), target);
      removeParts(parts[j], Files);
      continue;
    }
    removeParts(parts[j], Files);
    if (!Files.contains(target)) Files << target;
    if (totalBar != nullptr) totalBar->SetPosition(int(j + 1));
  }
}

void TCdSetCopyRun::WriteUninstallLog() {
  try {
    InstallLog->WriteLists({{QStringLiteral("Files"), Files}, {QStringLiteral("Error"), Error}, {QStringLiteral("Errortext"), Errortext}});
    // Warnings add to those of the earlier steps and installations.
    QList<std::pair<QString, QString>> warnings;
    for (qsizetype i = 0; i < Warning.size(); ++i) warnings.append({Warning[i], Warningtext.value(i)});
    InstallLog->AppendRows(QStringLiteral("Warning"), QStringLiteral("Warningtext"), warnings);
  } catch (const std::exception& e) {
    qCWarning(lcCdSet).noquote() << "Uninstall log not written:" << InstallLog->FileName() << e.what();
  }
  if (Progress.FileBar != nullptr) Progress.FileBar->SetVisible(false);
  if (Progress.TotalBar != nullptr) Progress.TotalBar->SetVisible(false);
}

TCopySurroundingSteps CdSetCopyPageSteps(TUserTableTransfer transfer, std::function<QDate()> today, TTransferDialogParent dialogParent) {
  struct Shared {
    TUserTableTransfer transfer;
    std::function<QDate()> today;
    TTransferDialogParent dialogParent;
    std::unique_ptr<TVQFortDLG> dialog;
    QString keptDatabase;
    TVQFortDLG* Dialog() {
      QWidget* parent = dialogParent && transfer.ExportTables ? dialogParent() : nullptr;
      if (parent == nullptr) return nullptr;
      if (!dialog) dialog = std::make_unique<TVQFortDLG>(parent);
      return dialog.get();
    }
  };
  auto shared = std::make_shared<Shared>(Shared{std::move(transfer), std::move(today), std::move(dialogParent), nullptr, {}});
  const auto stateOf = [](const TCopyRun& run) {
    TCopyStepState state = CopyStepStateOf(run);
    state.Kind = TCopyPageKind::CdSet;
    return state;
  };
  TCopySurroundingSteps steps;
  steps.BeforeCopy = [shared, stateOf](TCopyRun& run) {
    const TCopyStepState state = stateOf(run);
    BackupProjectFile(state, shared->today());
    run.UserTableFolder.clear();
    shared->keptDatabase.clear();
    if (ShouldExportUserTables(state))
      run.UserTableFolder =
          ExportUserTablesStep(state.InstallFolder, shared->transfer, shared->Dialog(), shared->today(), &shared->keptDatabase);
  };
  steps.BackupListedFiles = [](TCopyRun& run) {
    const auto* set = dynamic_cast<const TCdSetCopyRun*>(&run);
    BackupListedFiles(run.InstallFolder, GetBackupList(), false, [set](const QString& file, const QString& backup) {
      // The set's version is there already (a run that ended on its way): the user's version,
      // which that run saved, stays the one saved.
      if (set != nullptr && WideFileExists(backup) && set->IsUnpackedVersion(file)) return TListedFileBackup::Keep;
      return TListedFileBackup::Move;
    });
  };
  steps.AfterCopy = [shared, stateOf](TCopyRun& run) {
    const TCopyStepState state = stateOf(run);
    // The set's local database replaces the user's only where the import fills it with the
    // user's tables: over an earlier installation whose tables were not exported (or whose copy
    // was aborted) the user's own database is all that holds them.
    AdjustInstalledProject(state.InstallFolder, TCopyPageKind::CdSet,
                           state.HasPreviousInstallation && !ShouldImportUserTables(state));
    if (ShouldImportUserTables(state))
      ImportUserTablesStep(state.InstallFolder, *state.InstallLog, shared->transfer, state.UserTableFolder, shared->Dialog());
    RecordKeptH2Database(*state.InstallLog, shared->keptDatabase);
  };
  return steps;
}
