#include "platform/RewriteRecord.h"

#include "platform/LastError.h"
#include "platform/PosixFiles.h"
#include "platform/SystemRoot.h"
#include "platform/TemporaryFiles.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QList>

#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(rewriteRecords, "korvane.files")

namespace platform::rewriterecord {

namespace {

constexpr QByteArrayView kMagic = "KORVANE-REWRITE 1\n";

QByteArray folder() { return QFile::encodeName(systemPath(QStringLiteral("/var/tmp/korvane-rewrites"))); }

QByteArray nameOf(dev_t device, ino_t inode) {
  return QByteArray::number(quint64(device)) + '-' + QByteArray::number(quint64(inode));
}

// A descriptor of the records' folder, -1 with the last error set. With create, a missing folder is
// made, open to every user and sticky. The folder is found by a fixed name in a folder every user may write,
// so what stands there is used only when it is a folder of root or of the running user: another
// user's could be emptied, filled or swapped for a link under this process. Everything after
// goes through this descriptor, never by the name again.
int openFolder(bool create) {
  const QByteArray path = folder();
  const auto open = [&path] { return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); };
  int fd = open();
  if (fd < 0 && errno == ENOENT && create) {
    QDir().mkpath(QFile::decodeName(folderOf(path)));
    if (::mkdir(path.constData(), 0777) == 0) ::chmod(path.constData(), 01777);  // past the umask
    fd = open();
  }
  if (fd < 0) return failWithErrno(), -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    failWithErrno();
    ::close(fd);
    return -1;
  }
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
    ::close(fd);
    const Error refused{ErrorKind::AccessDenied, EACCES,
                        QStringLiteral("The rewrite records' folder %1 belongs to user %2, neither root nor this process's "
                                       "user; it is not used")
                            .arg(QFile::decodeName(path))
                            .arg(st.st_uid)};
    setLastError(refused);
    // Told once: every read of a shared file looks for a record.
    static std::atomic_flag told = ATOMIC_FLAG_INIT;
    if (!told.test_and_set()) qCWarning(rewriteRecords).noquote() << refused.text;
    return -1;
  }
  // Earlier versions made the folder without the sticky bit; its owner adds it.
  if (st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0777) ::fchmod(fd, 01777);
  return fd;
}

// Whether this process makes a missing folder also where it only looks for records: root does, so
// that the folder is root's, which every user's process uses, before any other user's process
// makes one of its own that root would refuse.
bool makesTheFolder() { return ::geteuid() == 0; }

// A record as it lies in its file: a header line; a line with the path in hexadecimal, the
// sizes of the three contents ("=" for a file read as the bytes the rewrite began with) and their
// SHA-256; then the contents, compressed (a record holds two or three copies of a file).
struct Stored {
  uid_t owner = 0;
  QByteArray path;
  QList<QByteArray> sizes;
  QByteArray sha256;
  QByteArray packed;

  // The contents, when they are whole.
  std::optional<Record> unpack() const {
    const QByteArray data = qUncompress(packed);
    if (QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() != sha256) return std::nullopt;
    const bool readAsFrom = sizes[0] == "=";
    bool numbers[3] = {readAsFrom, false, false};
    const qsizetype readAsSize = readAsFrom ? 0 : sizes[0].toLongLong(&numbers[0]);
    const qsizetype fromSize = sizes[1].toLongLong(&numbers[1]);
    const qsizetype toSize = sizes[2].toLongLong(&numbers[2]);
    if (!numbers[0] || !numbers[1] || !numbers[2] || readAsSize < 0 || fromSize < 0 || toSize < 0 ||
        readAsSize + fromSize + toSize != data.size())
      return std::nullopt;
    Record record;
    record.from = data.mid(readAsSize, fromSize);
    record.readAs = readAsFrom ? record.from : data.left(readAsSize);
    record.to = data.mid(readAsSize + fromSize);
    return record;
  }
};

// The record of that name when it is a plain file of one name with the header of a record.
std::optional<Stored> readRecord(int dirFd, const char* name) {
  const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  QByteArray bytes;
  const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && readWholeFile(fd, bytes);
  ::close(fd);
  if (!read || !bytes.startsWith(kMagic)) return std::nullopt;
  const qsizetype end = bytes.indexOf('\n', kMagic.size());
  if (end < 0) return std::nullopt;
  QList<QByteArray> fields = bytes.mid(kMagic.size(), end - kMagic.size()).split(' ');
  if (fields.size() != 5) return std::nullopt;
  return Stored{st.st_uid, QByteArray::fromHex(fields[0]), fields.mid(1, 3), fields[4], bytes.mid(end + 1)};
}

// Whether a path names the file of that device and inode; nullopt when that cannot be told.
std::optional<bool> pathNames(const QByteArray& path, dev_t device, ino_t inode) {
  struct stat st {};
  if (::stat(path.constData(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? std::optional(false) : std::nullopt;
  return st.st_dev == device && st.st_ino == inode;
}

bool isMember(uid_t user, gid_t group) {
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd* found = nullptr;
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
  if (entry.pw_gid == group) return true;
  int count = 64;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) {
    groups.resize(size_t(count));
    if (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) < 0) return false;
  }
  groups.resize(size_t(count));
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// Whether a user could have written the file, by its owner and mode.
bool mayWrite(uid_t user, const struct stat& file) {
  if (user == 0) return true;
  if (user == file.st_uid) return file.st_mode & S_IWUSR;
  if (isMember(user, file.st_gid)) return file.st_mode & S_IWGRP;
  return file.st_mode & S_IWOTH;
}

// Removes what killed writers left: records being made, and records whose path names another
// file now (the file was replaced whole before its record went).
void removeLeftovers(int dirFd) {
  removeAbandonedTemporaries(dirFd, [](const QByteArray& name) { return hasTemporaryEnding(name, "."); });
  DIR* dir = ::fdopendir(::dup(dirFd));
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    const QList<QByteArray> key = name.split('-');
    if (key.size() != 2 || name.contains('.')) continue;  // not a record, or one being made
    const std::optional<Stored> stored = readRecord(dirFd, entry->d_name);
    if (stored && pathNames(stored->path, dev_t(key[0].toULongLong()), ino_t(key[1].toULongLong())) == false)
      ::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

std::optional<QByteArray> Record::contentFor(const QByteArray& current) const {
  if (current == to) return std::nullopt;  // the rewrite did end
  qsizetype written = 0;  // the longest start of the new bytes the file holds
  const qsizetype most = std::min(current.size(), to.size());
  while (written < most && current.at(written) == to.at(written)) ++written;
  if (current.size() > from.size()) {
    if (written == current.size()) return readAs;  // past the end of the old bytes
    return std::nullopt;
  }
  if (current.size() < from.size()) return std::nullopt;  // only the final cut shortens the file
  qsizetype kept = current.size();                        // where the rest of the old bytes begins
  while (kept > 0 && current.at(kept - 1) == from.at(kept - 1)) --kept;
  if (kept <= written) return readAs;
  return std::nullopt;
}

std::optional<Record> find(const struct stat& file) {
  const int dirFd = openFolder(makesTheFolder());
  if (dirFd < 0) return std::nullopt;
  const std::optional<Stored> stored = readRecord(dirFd, nameOf(file.st_dev, file.st_ino).constData());
  ::close(dirFd);
  if (!stored || !mayWrite(stored->owner, file) || pathNames(stored->path, file.st_dev, file.st_ino) != true)
    return std::nullopt;
  return stored->unpack();
}

bool save(const struct stat& file, const QByteArray& path, const Record& record) {
  const int dirFd = openFolder(true);
  if (dirFd < 0) return false;
  removeLeftovers(dirFd);
  const QByteArray name = nameOf(file.st_dev, file.st_ino);
  QByteArray temporaryName;
  const int fd = createTemporaryFile(dirFd, name + '.', temporaryName);
  bool ok = fd >= 0;
  if (ok) {
    // Who may read the file may read what it held; the group's right only with the file's group.
    mode_t mode = 0600 | (file.st_mode & S_IROTH);
    if ((file.st_mode & S_IRGRP) && ::fchown(fd, uid_t(-1), file.st_gid) == 0) mode |= S_IRGRP;
    const bool readAsFrom = record.readAs == record.from;
    const QByteArray data = (readAsFrom ? QByteArray() : record.readAs) + record.from + record.to;
    const QByteArray bytes = kMagic.toByteArray() + path.toHex() + ' ' +
                             (readAsFrom ? QByteArray("=") : QByteArray::number(record.readAs.size())) + ' ' +
                             QByteArray::number(record.from.size()) + ' ' + QByteArray::number(record.to.size()) + ' ' +
                             QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() + '\n' +
                             qCompress(data, 1);
    ok = ::fchmod(fd, mode) == 0 && writeFromStart(fd, bytes) && ::fsync(fd) == 0 &&
         ::renameat(dirFd, temporaryName.constData(), dirFd, name.constData()) == 0 && ::fsync(dirFd) == 0;
    if (!ok) {
      setLastError(errno);
      ::unlinkat(dirFd, temporaryName.constData(), 0);
    }
    ::close(fd);
  }
  ::close(dirFd);
  return ok;
}

void remove(const struct stat& file) {
  const int dirFd = openFolder(makesTheFolder());
  if (dirFd < 0) return;
  ::unlinkat(dirFd, nameOf(file.st_dev, file.st_ino).constData(), 0);
  removeLeftovers(dirFd);
  ::close(dirFd);
}

}  // namespace platform::rewriterecord
