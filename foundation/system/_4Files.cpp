/*
 * Helpers over the platform file layer: path text, existence and writability probes, texts for the
 * thread's last error, and lookup of temporary folders. GetTempDir keeps the folder it verified in
 * a function-local static, which Initialize_4Files clears, and the unique temporary names build on
 * it. The writability tests create and remove probe files or folders, so they change the file
 * system while they run.
 */
#include "foundation/system/_4Files.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4string.h"

#include "platform/FileLayer.h"
#include "platform/LastError.h"
#include "platform/PathConvention.h"
#include "platform/ProcessEnvironment.h"
#include "platform/SystemRoot.h"

#include <QRandomGenerator>

#include <cerrno>

namespace {

// The temporary folder GetTempDir found usable, so that it is checked once per process. Like
// the rest of the unit it belongs to the user-interface thread.
QString& cachedTempDir() {
  static QString folder;
  return folder;
}

QString joinPath(const QString& folder, const QString& name) { return folder + platform::delimiterFor(folder) + name; }

// Only index 1 can be a drive colon, and only after a letter: in "C:file" the colon counts, in
// "ab:c" it does not.
bool isDriveColon(const QString& path, qsizetype i) {
  return i == 1 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
}

// Whether a file can be created (and is then deleted again) at path.
bool probeCreate(const QString& path) {
  platform::File probe = WideFileCreate(path);
  if (!probe.isOpen()) return false;
  probe.close();
  WideDeleteFile(path);
  return true;
}

// The value of the last environment entry whose name, upper-cased, is name; trailing delimiters
// stripped first, blanks trimmed after.
QString environmentFolder(const QStringList& environment, const QString& name) {
  // Later entries overwrite earlier ones, so when "TMP" and "tmp" are both present the last one in
  // the block wins. An entry starting with "=" has its equals sign at 0 and is skipped.
  QString value;
  for (const QString& entry : environment) {
    const qsizetype equals = entry.indexOf(QLatin1Char('='));
    if (equals > 0 && WideUpperCase(entry.left(equals)) == name) value = entry.mid(equals + 1);
  }
  return StripTrailingPathDelimiters(value).trimmed();
}

}  // namespace

// ---- Paths ----------------------------------------------------------------------------------

QString StripTrailingPathDelimiters(const QString& path) {
  QString result = path;
  while (!result.isEmpty() && platform::isPathDelimiter(result.back())) result.chop(1);
  return result;
}

QString IncludeTrailingBackslashW(const QString& path) {
  if (path.isEmpty() || platform::isPathDelimiter(path.back())) return path;
  return path + platform::delimiterFor(path);
}

QString GetExeName() { return platform::executablePath(); }

// Only "\" is passed, but it stands for both slashes, so the folder is found in either convention
// before its trailing delimiter is stripped.
QString GetExeDir() { return StripTrailingPathDelimiters(WideExtractFilePath(GetExeName(), QStringLiteral("\\"))); }

QString WideExtractFilePath(const QString& path, const QString& delimiters) {
  // Any slash in the set matches both slashes, and every other character matches itself, except
  // ":", which counts only as a drive colon at index 1. Scanning from the end, "C:a.b" with "\"
  // stops at index 1 and gives "C:".
  const bool pathDelimiters = delimiters.contains(QLatin1Char('\\')) || delimiters.contains(QLatin1Char('/'));
  for (qsizetype i = path.size() - 1; i >= 0; --i) {
    const QChar c = path.at(i);
    if ((pathDelimiters && platform::isPathDelimiter(c)) || (c != QLatin1Char(':') && delimiters.contains(c)) ||
        isDriveColon(path, i))
      return path.left(i + 1);
  }
  return {};
}

QString WideFileNameWithoutExt(const QString& path, bool nameOnly) {
  const QString extension = WideExtractFileExt(path);
  // The extension's length is cut from the end: "a\b.txt" with ".txt" gives "a\b", and with
  // nameOnly "b".
  const QString stem = path.left(path.size() - extension.size());
  return nameOnly ? WideExtractFileName(stem) : stem;
}

QString WideChangeFileExt(const QString& path, const QString& newExtension) {
  return WideFileNameWithoutExt(path, false) + newExtension;
}

bool IsAbsolutePath(const QString& path) {
  if (path.startsWith(QLatin1Char('/'))) return true;
  // Any colon in second place counts, so the drive-relative "C:rel" is absolute here. A
  // one-character path is absolute only when it is "/".
  return path.size() >= 2 && (path.startsWith(QLatin1String("\\\\")) || path.at(1) == QLatin1Char(':'));
}

QString SanitizeFileName(const QString& text) {
  static const QString invalid = QStringLiteral("\n\r\"*/:<>?[\\]|");
  QString result = text;
  for (QChar& c : result)
    if (invalid.contains(c)) c = QLatin1Char('_');
  return result;
}

bool IsValidFileName(const QString& text) {
  // This set differs from SanitizeFileName's: line breaks and square brackets pass as valid here,
  // though SanitizeFileName replaces them.
  static const QString invalid = QStringLiteral("<>:\"/\\|?*");
  for (const QChar c : text)
    if (invalid.contains(c)) return false;
  return true;
}

// ---- File tests -----------------------------------------------------------------------------

bool WideFileAge(const QString& path, QDateTime& age) {
  const auto status = platform::fileStatus(path);
  if (!status || status->isDirectory) return false;
  age = status->lastWrite;
  return true;
}

bool WideFileExists(const QString& path) {
  const auto status = platform::fileStatus(path);
  return status && !status->isDirectory;
}

qint64 WideFileSize(const QString& path) {
  const auto status = platform::fileStatus(path);
  return status && !status->isDirectory ? status->size : -1;
}

// The directory search is used instead of a status query, so a wildcard pattern can name the file.
// The search is closed even when nothing matched, and rec is read only when found.
qint64 GetFileSizeByName(const QString& path) {
  TSearchRecW rec;
  const bool found = WideFindFirst(path, faAnyFile, rec) == 0;
  WideFindClose(rec);
  return found && (rec.Attr & faDirectory) == 0 ? rec.Size : -1;
}

bool IsSourceNewer(const QString& first, const QString& second) {
  QDateTime firstAge;
  QDateTime secondAge;
  // Both ages are read before comparing. Equal times give false, and a missing first file with an
  // existing second gives true.
  const bool secondExists = WideFileAge(second, secondAge);
  if (WideFileAge(first, firstAge) && secondExists) return secondAge > firstAge;
  return secondExists;
}

bool CanWriteFile(const QString& path) {
  const QString folder = WideExtractFilePath(path, QStringLiteral("\\"));
  if (folder.isEmpty()) return false;
  // A missing folder is created and stays even when the later test fails.
  if (!WideDirectoryExists(folder) && !WideForceDirectories(folder)) return false;
  const bool existed = WideFileExists(path);
  bool opened = false;
  try {
    // An existing file is opened for writing, so its content is kept. Only a missing file is
    // created, and a throwing constructor means not writable.
    TFileStream stream(path, existed ? quint16(fmOpenWrite) : quint16(fmCreate));
    opened = true;
  } catch (const Exception&) {
  }
  // Only a file that did not exist before the test is deleted.
  if (!existed) WideDeleteFile(path);
  return opened;
}

bool IsWriteProtected(const QString& path, bool ignoreLocks) {
  const platform::File file = platform::File::open(path, platform::FileAccess::Write, platform::FileShare::Exclusive,
                                                   platform::FileCreation::OpenExisting);
  if (file.isOpen()) return false;
  const platform::Error error = platform::lastError();
  if (error.kind == platform::ErrorKind::NotFound) {
    // Windows tells a missing folder ("path not found") from a missing file; only a missing
    // file in an existing folder asks whether the folder takes new files.
    const QString folder = WideExtractFileDir(path);
    return !WideDirectoryExists(folder) || !CanCreateInFolder(folder);
  }
  // Any other failure counts as protected, except a sharing violation when ignoreLocks is set.
  return !(ignoreLocks && error.kind == platform::ErrorKind::SharingViolation);
}

bool CanCreateInFolder(const QString& folder) {
  const QString dir = StripTrailingPathDelimiters(folder);
  // "/" strips to empty and is never reported creatable, while "C:\" becomes "C:" and is tested.
  if (dir.isEmpty()) return false;
  try {
    if (!WideForceDirectories(dir)) return false;
  } catch (const Exception&) {
    return false;
  }
  // The test file lives in a new randomly named subfolder, so no existing file of the caller's is
  // touched.
  const QString testFolder = GetUniqueFileName(dir, QStringLiteral("tmp"));
  if (!platform::createDirectory(testFolder)) return false;
  const QString testFile = GetUniqueFileName(testFolder, QStringLiteral("tmp"));
  bool created = false;
  bool deleted = false;
  {
    platform::File file = WideFileCreate(testFile);
    created = file.isOpen();
  }
  if (created) deleted = WideDeleteFile(testFile);
  // The test folder goes again also after a failure; leaving it behind helps nobody.
  const bool removed = WideRemoveDir(testFolder);
  return created && deleted && removed;
}

void DeleteFileIfExists(const QString& path) {
  try {
    // Catching everything keeps this from ever failing, whatever the platform layer raises.
    if (!path.isEmpty() && WideFileExists(path)) WideDeleteFile(path);
  } catch (...) {
  }
}

bool IsXmlStream(TStream& stream) {
  char buffer[40] = {};
  // The stream is rewound before and after the read, so its old position is lost. A short read
  // leaves zeros in the buffer, and a zero byte ends the searched text, so UTF-16 text with zero
  // high bytes does not match.
  stream.SetPosition(0);
  const qint64 count = stream.Read(buffer, sizeof buffer);
  stream.SetPosition(0);
  QByteArray head(buffer, int(count < 0 ? 0 : count));
  const qsizetype zero = head.indexOf('\0');
  if (zero >= 0) head.truncate(zero);
  return head.contains("<?xml");
}

// ---- Error texts ----------------------------------------------------------------------------

QString LastErrorTextShort() {
  const platform::Error error = platform::lastError();
  // The code is taken as signed 32-bit, so a code with the top bit set counts as none here, while
  // LastErrorText gives a text for every nonzero code.
  const qint32 code = qint32(error.code);
  if (code <= 0) return {};
  const QString text = error.description();
  const QString hex = IntToHex(code, 8);
  return text.isEmpty() ? WideFormat(QStringLiteral("ErrorCode: %s"), {hex})
                        : WideFormat(QStringLiteral("%s ErrorCode: %s"), {text, hex});
}

QString LastErrorText(bool /*unused*/) {
  const platform::Error error = platform::lastError();
  const int code = error.code;
  if (code == 0) return {};
  const QString text = error.description();
  QString result = QStringLiteral("\r\n");
  if (!text.isEmpty()) result += QStringLiteral("Message: ") + text + QStringLiteral(", ");
  return result + QStringLiteral("ErrorCode = 0x") + IntToHex(code, 8);
}

// ---- Environment and temporary files --------------------------------------------------------

void GetEnvironmentList(QStringList* list) {
  if (!list) return;
  *list = platform::environmentBlock();
}

QString GetTempDir() {
  QString& cached = cachedTempDir();
  // Once a folder has passed the probe, it is returned without further checks until
  // Initialize_4Files clears it. A failed check caches nothing, so the next call probes again.
  if (!cached.isEmpty()) return cached;
  const QString folder = StripTrailingPathDelimiters(platform::temporaryFolder());
  const QString error = QStringLiteral("Cannot write to temp-directory: ") + folder;
  if (!WideDirectoryExists(folder)) throw Exception(error);
  if (!probeCreate(joinPath(folder, SanitizeFileName(NewGuidText()) + QStringLiteral(".tmp")))) throw Exception(error);
  cached = folder;
  return cached;
}

QString GetInstallTempDir() {
  QStringList environment;
  GetEnvironmentList(&environment);
  // TMP wins over TEMP. Only when both are empty is the system temporary folder used, and it is
  // replaced by the Windows folder when WideCompareText finds it equal to the program's folder.
  QString candidate = environmentFolder(environment, QStringLiteral("TMP"));
  if (candidate.isEmpty()) candidate = environmentFolder(environment, QStringLiteral("TEMP"));
  const QString windowsFolder = StripTrailingPathDelimiters(platform::windowsFolder());
  if (candidate.isEmpty()) {
    candidate = StripTrailingPathDelimiters(platform::temporaryFolder());
    if (WideCompareText(candidate, GetExeDir()) == 0) candidate = windowsFolder;
  }
  // The probe's name is one nobody can have put there: a fixed name in a folder every user may
  // write would let another user's link there turn the probe of an installer run as root into
  // the creation or truncation of any file.
  return probeCreate(joinPath(candidate, SanitizeFileName(NewGuidText()) + QStringLiteral(".tmp"))) ? candidate : windowsFolder;
}

QString GetUniqueFileName(const QString& folder, const QString& extension) {
  QString name;
  do {
    auto* random = QRandomGenerator::global();
    // bounded(999) yields 0 to 998, each printed as three digits, giving names like
    // "004512998031.tmp". The loop repeats only while a file of that name exists; a folder of that
    // name does not stop it.
    name = joinPath(folder, WideFormat(QStringLiteral("%3.3d%3.3d%3.3d%3.3d.%s"),
                                       {int(random->bounded(999)), int(random->bounded(999)),
                                        int(random->bounded(999)), int(random->bounded(999)), extension}));
  } while (WideFileExists(name));
  return name;
}

QString GetUniqueTempFileName(const QString& extension) { return GetUniqueFileName(GetTempDir(), extension); }

QString GetUniqueTempFileNameIn(const QString& extension, const QString& subFolder) {
  QString folder = GetTempDir();
  if (!subFolder.isEmpty()) {
    // Trailing delimiters of the subfolder are dropped before joining, and the folder is then
    // created with its parents.
    folder = joinPath(folder, StripTrailingPathDelimiters(subFolder));
    WideForceDirectories(folder);
  }
  return GetUniqueFileName(folder, extension);
}

// After this the next GetTempDir probes the folder again.
void Initialize_4Files() { cachedTempDir().clear(); }
