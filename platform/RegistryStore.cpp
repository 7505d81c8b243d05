/*
 * Keeps a registry-like tree of keys and values for each root key in a UTF-8 text file: a header
 * line, a bracketed key path for each key, then one quoted "name"=value line per value. Every read
 * loads and parses the whole file afresh into a Key tree and queries it, taking no lock. Every
 * write goes through changeStore, which holds an exclusive flock on a sibling ".lock" file while
 * it loads, applies the change and rewrites the file only when the text changed or the file is
 * missing. Key and value names match without regard to letter case through folded, but keep the
 * spelling they were first given. Value keeps a type and raw bytes; strings are UTF-16
 * little-endian.
 */
#include "platform/RegistryStore.h"

#include "platform/FileLayer.h"
#include "platform/FolderWrites.h"
#include "platform/LastError.h"
#include "platform/PosixFiles.h"
#include "platform/SharedFile.h"
#include "platform/SpecialFolders.h"
#include "platform/SystemRoot.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registry {

namespace {

// Written as the first line of each store; parse skips it like any line starting with ';', so
// reading never checks it.
constexpr const char* kHeader = "; Korvane registry store 1";

// Names compare as Windows compares them: upper-cased one UTF-16 unit at a time.
QString folded(const QString& name) {
  // "Software" and "SOFTWARE" both fold to "SOFTWARE"; surrogate units are left as they are.
  QString result = name;
  for (QChar& c : result) c = c.toUpper();
  return result;
}

// The map key is the folded name, so subkeys are listed and written in folded-name order, while
// values keep creation order.
struct Key {
  QString name;
  QList<std::pair<QString, Value>> values;              // in creation order
  std::map<QString, std::unique_ptr<Key>> subKeys;      // by folded name

  qsizetype valueIndex(const QString& valueName) const {
    const QString wanted = folded(valueName);
    for (qsizetype i = 0; i < values.size(); ++i)
      if (folded(values.at(i).first) == wanted) return i;
    return -1;
  }
  Key* subKey(const QString& keyName) const {
    const auto it = subKeys.find(folded(keyName));
    return it == subKeys.end() ? nullptr : it->second.get();
  }
};

// The components of a key path; false when the path names no key.
bool splitPath(const QString& path, QStringList& parts) {
  parts.clear();
  QString rest = path;
  if (rest.endsWith(QLatin1Char('\\'))) rest.chop(1);
  // Traced: "" gives no parts (the root key); "\" fails; "A\" gives "A"; "A\\B" and "\A" fail on
  // their empty part.
  if (rest.isEmpty()) return !path.startsWith(QLatin1Char('\\')) || path.isEmpty();
  parts = rest.split(QLatin1Char('\\'));
  for (const QString& part : parts)
    if (part.isEmpty()) return false;
  return true;
}

// ---- The store file's text form ----------------------------------------------------------

bool mustEscape(char16_t unit, bool inKeyPath) {
  // '%' must be escaped because it starts an escape; brackets only matter inside key paths, the
  // quote only inside names and values.
  if (unit < 0x20 || unit == 0x7F || unit == u'%') return true;
  if (QChar::isSurrogate(unit)) return true;  // decided by the caller for proper pairs
  return inKeyPath ? (unit == u'[' || unit == u']') : unit == u'"';
}

// '%' and four hexadecimal digits stand for one UTF-16 unit; '\' stays readable inside quotes.
QString escaped(const QString& text, bool inKeyPath) {
  QString out;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t unit = text.at(i).unicode();
    // A proper surrogate pair is copied whole so UTF-8 carries it; a lone surrogate falls to
    // mustEscape and is written as an escape, since UTF-8 cannot hold it.
    if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
      out += text.at(i);
      out += text.at(++i);
    } else if (mustEscape(unit, inKeyPath)) {
      // A tab becomes "%0009" and a quote inside a value becomes "%0022".
      out += QStringLiteral("%%1").arg(uint(unit), 4, 16, QLatin1Char('0'));
    } else {
      out += text.at(i);
    }
  }
  return out;
}

bool unescaped(QStringView text, QString& out) {
  out.clear();
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) != QLatin1Char('%')) {
      out += text.at(i);
      continue;
    }
    // The '%' at i needs four digits at i+1 to i+4, so a cut-off escape such as "%00" at the end
    // makes the text damaged.
    if (i + 4 >= text.size()) return false;
    bool ok = false;
    const uint unit = text.mid(i + 1, 4).toUInt(&ok, 16);
    if (!ok) return false;
    out += QChar(char16_t(unit));
    i += 4;
  }
  return true;
}

QString hexBytes(const QByteArray& data) {
  QStringList bytes;
  // Bytes 0x01 and 0xAB give "01,ab".
  for (const char c : data) bytes << QStringLiteral("%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
  return bytes.join(QLatin1Char(','));
}

QString valueText(const Value& value) {
  const bool isText = value.type == ValueType::String || value.type == ValueType::ExpandString;
  // Text form only for whole UTF-16 units; an odd byte count falls through to hex so no byte is
  // lost. A terminating NUL in the data is written as "%0000".
  if (isText && value.data.size() % 2 == 0)
    return QStringLiteral("%1:\"%2\"")
        .arg(value.type == ValueType::String ? QStringLiteral("sz") : QStringLiteral("expand_sz"),
             escaped(value.text(), false));
  if (value.type == ValueType::DWord && value.data.size() == 4) {
    quint32 number = 0;
    // The four bytes are little-endian: data 78 56 34 12 gives "dword:12345678". A DWORD of any
    // other size is written as hex.
    for (int i = 3; i >= 0; --i) number = (number << 8) | uchar(value.data.at(i));
    return QStringLiteral("dword:%1").arg(number, 8, 16, QLatin1Char('0'));
  }
  // Any other type keeps its number, e.g. "hex(3):de,ad", which parseValue reads back as the same
  // type and bytes.
  return QStringLiteral("hex(%1):%2").arg(quint32(value.type)).arg(hexBytes(value.data));
}

bool parseValue(QStringView text, Value& value) {
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  if (colon < 0) return false;
  const QStringView kind = text.left(colon);
  const QStringView payload = text.mid(colon + 1);
  if (kind == QLatin1String("sz") || kind == QLatin1String("expand_sz")) {
    if (payload.size() < 2 || !payload.startsWith(QLatin1Char('"')) || !payload.endsWith(QLatin1Char('"')))
      return false;
    QString decoded;
    if (!unescaped(payload.mid(1, payload.size() - 2), decoded)) return false;
    value = Value::fromString(decoded, kind == QLatin1String("sz") ? ValueType::String : ValueType::ExpandString);
    return true;
  }
  if (kind == QLatin1String("dword")) {
    bool ok = false;
    const quint32 number = payload.toUInt(&ok, 16);
    // Exactly eight digits, the form valueText writes.
    if (!ok || payload.size() != 8) return false;
    value = Value::fromDWord(number);
    return true;
  }
  if (kind.startsWith(QLatin1String("hex(")) && kind.endsWith(QLatin1Char(')'))) {
    bool ok = false;
    // "hex(3)" yields "3" between the parentheses.
    const quint32 type = kind.mid(4, kind.size() - 5).toUInt(&ok);
    if (!ok) return false;
    value.type = ValueType(type);
    value.data.clear();
    // Zero bytes need this early return: splitting an empty payload would give one empty part,
    // which the two-digit check rejects.
    if (payload.isEmpty()) return true;
    for (const QStringView byte : payload.split(QLatin1Char(','))) {
      const uint b = byte.toUInt(&ok, 16);
      if (!ok || byte.size() != 2) return false;
      value.data.append(char(b));
    }
    return true;
  }
  return false;
}

void serialiseKey(const Key& key, const QString& path, QString& out) {
  // The root has an empty path and writes "[]" first, which parse maps back to the root.
  out += QLatin1Char('[') + path + QStringLiteral("]\n");
  for (const auto& [name, value] : key.values)
    out += QLatin1Char('"') + escaped(name, false) + QStringLiteral("\"=") + valueText(value) + QLatin1Char('\n');
  for (const auto& entry : key.subKeys) {
    const QString name = escaped(entry.second->name, true);
    serialiseKey(*entry.second, path.isEmpty() ? name : path + QLatin1Char('\\') + name, out);
  }
}

QByteArray serialise(const Key& root) {
  QString out = QLatin1String(kHeader) + QLatin1Char('\n');
  serialiseKey(root, QString(), out);
  return out.toUtf8();
}

// Existing keys are reused with the spelling they already have; only missing ones are made, with
// the spelling asked for.
Key* createPath(Key& root, const QStringList& parts) {
  Key* key = &root;
  for (const QString& part : parts) {
    Key* next = key->subKey(part);
    if (!next) {
      auto created = std::make_unique<Key>();
      created->name = part;
      next = created.get();
      key->subKeys.emplace(folded(part), std::move(created));
    }
    key = next;
  }
  return key;
}

bool parse(const QByteArray& bytes, Key& root) {
  // A repeated key header lands on the same Key through createPath; a value line before any
  // header, or a name repeated within one key, makes the whole store damaged.
  const QString text = QString::fromUtf8(bytes);
  Key* current = nullptr;
  for (const QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      const QStringView path = line.mid(1, line.size() - 2);
      QStringList parts;
      if (!path.isEmpty()) {
        for (const QStringView part : path.split(QLatin1Char('\\'))) {
          QString name;
          if (part.isEmpty() || !unescaped(part, name)) return false;
          parts << name;
        }
      }
      current = createPath(root, parts);
      continue;
    }
    if (!current || !line.startsWith(QLatin1Char('"'))) return false;
    // A quote inside a name is always escaped, so the first "\"=" ends the name.
    const qsizetype close = line.indexOf(QLatin1String("\"="), 1);
    if (close < 0) return false;
    QString name;
    Value value;
    if (!unescaped(line.mid(1, close - 1), name) || !parseValue(line.mid(close + 2), value)) return false;
    if (current->valueIndex(name) >= 0) return false;
    current->values.append({name, value});
  }
  return true;
}

Key* findKey(Key& root, const QStringList& parts) {
  Key* key = &root;
  for (const QString& part : parts) {
    key = key->subKey(part);
    if (!key) return nullptr;
  }
  return key;
}

// ---- Reading and writing the store file ---------------------------------------------------

enum class LoadResult { Ok, Missing, Unreadable, Damaged };

LoadResult loadStore(const QString& file, Key& root) {
  std::optional<QByteArray> bytes;
  // A store replaced while it was read is read again from its new file.
  for (int attempt = 0; attempt < 10 && !bytes; ++attempt) {
    const File in = File::open(file, FileAccess::Read, FileShare::DenyNone, FileCreation::OpenExisting);
    if (!in.isOpen()) return lastError().code == ENOENT ? LoadResult::Missing : LoadResult::Unreadable;
    bytes = readSharedFile(in);
    if (!bytes && lastError().code != ESTALE) return LoadResult::Unreadable;
  }
  if (!bytes) return LoadResult::Unreadable;
  // A Damaged parse leaves a partial tree in root; callers use root only on Ok or Missing.
  root = Key();
  return parse(*bytes, root) ? LoadResult::Ok : LoadResult::Damaged;
}

// Runs query on the key a path names in the store as it is now, or on null when there is no
// such key. An unreadable or damaged store reads as empty.
template <typename Query>
void queryKey(RootKey rootKey, const QString& path, Query&& query) {
  QStringList parts;
  Key root;
  // A bad path and a missing, unreadable or damaged store all reach query as null, so readers see
  // each of them as a missing key.
  if (!splitPath(path, parts) || loadStore(storeFile(rootKey), root) != LoadResult::Ok) {
    query(static_cast<const Key*>(nullptr));
    return;
  }
  query(static_cast<const Key*>(findKey(root, parts)));
}

bool isReadOnlyFile(const QString& file) {
  struct stat st {};
  return ::stat(QFile::encodeName(file).constData(), &st) == 0 && isReadOnlyMode(st.st_mode);
}

// Neither carries an errno; the kind alone tells callers what was missing.
const Error kKeyNotFound{ErrorKind::NotFound, kErrorSuccess, {}};
const Error kValueNotFound{ErrorKind::ValueNotFound, kErrorSuccess, {}};

// Why reading or writing the store failed: the thread's last error, which the failing call set.
Error storeIoFailure() {
  const Error error = lastError();
  // When the failing call left no error, EIO is reported so a failed read or write never looks
  // like success.
  return error.ok() ? Error::fromCode(EIO) : error;
}

// Runs change on the store of rootKey under the store's lock and writes the result when the
// change succeeds and altered something.
template <typename Change>
Error changeStore(RootKey rootKey, Change&& change) {
  const QString file = storeFile(rootKey);
  // The personal store is made readable by its owner alone; shared stores are readable by
  // everybody.
  const bool personal = rootKey == RootKey::CurrentUser;
  const mode_t mode = personal ? 0600 : 0644;
  // The personal store lies in the home of the user who started the program, which a run of root
  // must not follow a link of that user's out of (FolderWrites.h).
  const std::optional<FolderForWriting> folder = openFolderForWriting(QFileInfo(file).absolutePath(), true);
  if (!folder) {
    // Any failure other than a refusal reaches the caller as EACCES.
    if (lastError().kind != ErrorKind::Refused) setLastError(EACCES);
    return lastError();
  }
  const QByteArray name = QFile::encodeName(QFileInfo(file).fileName());
  if (folder->othersMayChange && !isFileOrMissingIn(*folder, name)) return lastError();
  // A read-only store is refused before any lock is taken and is never rewritten.
  if (isReadOnlyFile(file)) {
    setLastError(EACCES);
    return lastError();
  }
  // The lock sits on a separate "<name>.lock" file, which stays in place while the store file
  // itself is rewritten.
  const int lockFd = openLockFileIn(*folder, name + ".lock", mode);
  if (lockFd < 0) return lastError();
  // Blocks until other writers finish, so each change starts from the file the last writer left.
  const int locked = retryingFlock(lockFd, LOCK_EX);
  Error status;
  if (locked != 0) {
    status = Error::fromErrno();
    setLastError(status);
  } else {
    finishInterruptedRewrite(file);  // a writer killed half-way: best effort, reads work anyway
    Key root;
    switch (loadStore(file, root)) {
      // A damaged store is left as it is; nothing is written over it.
      case LoadResult::Damaged: status = Error{ErrorKind::Damaged, kErrorSuccess, {}}; break;
      case LoadResult::Unreadable: status = storeIoFailure(); break;
      case LoadResult::Ok:
      case LoadResult::Missing: {
        // Comparing the text before and after skips writes that change nothing, such as setting a
        // value to what it holds or creating a key that exists. A missing file is still written,
        // so createKey on a missing store creates a file holding the header and "[]".
        const QByteArray before = serialise(root);
        status = change(root);
        if (status.ok()) {
          const QByteArray after = serialise(root);
          // Where another user may change the folder, the store goes through its descriptor only.
          if ((after != before || !QFile::exists(file)) &&
              !(folder->othersMayChange ? writeFileIn(*folder, name, after, mode) : replaceFile(file, after, mode)))
            status = storeIoFailure();
        }
        break;
      }
    }
  }
  ::close(lockFd);  // releases the lock
  return status;
}

// A new value goes after the key's others; an existing one keeps its place.
void putValue(Key& key, const QString& name, const Value& value) {
  const qsizetype index = key.valueIndex(name);
  // Names match folded: setting "Path" where "PATH" exists replaces the data but keeps the
  // spelling "PATH".
  if (index >= 0)
    key.values[index].second = value;
  else
    key.values.append({name, value});
}

// Runs change on the existing key a path names, under the store's lock.
template <typename Change>
Error changeKey(RootKey rootKey, const QString& path, Change&& change) {
  QStringList parts;
  // A bad path reads as a missing key; changeKey never creates the key, unlike setValues.
  if (!splitPath(path, parts)) return kKeyNotFound;
  return changeStore(rootKey, [&](Key& store) {
    Key* key = findKey(store, parts);
    return key ? change(*key) : kKeyNotFound;
  });
}

}  // namespace

Value Value::fromString(const QString& text, ValueType type) {
  Value value;
  value.type = type;
  // Two bytes per unit, low byte first, with no terminating NUL added: "A" gives 41 00.
  value.data.resize(text.size() * 2);
  for (qsizetype i = 0; i < text.size(); ++i) {
    value.data[2 * i] = char(text.at(i).unicode() & 0xFF);
    value.data[2 * i + 1] = char(text.at(i).unicode() >> 8);
  }
  return value;
}

Value Value::fromDWord(quint32 number) {
  Value value;
  value.type = ValueType::DWord;
  for (int i = 0; i < 4; ++i) value.data.append(char((number >> (8 * i)) & 0xFF));
  return value;
}

std::optional<QString> Value::stringText() const {
  if (type != ValueType::String && type != ValueType::ExpandString) return std::nullopt;
  QString result = text();
  // A Windows-style terminator is dropped: bytes 41 00 00 00 give "A".
  if (result.endsWith(QChar(0))) result.chop(1);
  return result;
}

QString Value::text() const {
  QString result;
  result.reserve(data.size() / 2);
  // An odd last byte is ignored.
  for (qsizetype i = 0; i + 1 < data.size(); i += 2)
    result += QChar(char16_t(uchar(data.at(i)) | (uchar(data.at(i + 1)) << 8)));
  return result;
}

QString rootName(RootKey root) {
  switch (root) {
    case RootKey::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
    case RootKey::CurrentUser: return QStringLiteral("HKEY_CURRENT_USER");
    case RootKey::LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case RootKey::Users: return QStringLiteral("HKEY_USERS");
    case RootKey::CurrentConfig: return QStringLiteral("HKEY_CURRENT_CONFIG");
    case RootKey::DynData: return QStringLiteral("HKEY_DYN_DATA");
  }
  return {};
}

QString storeFile(RootKey root) {
  const QString name = rootName(root) + QStringLiteral(".reg");
  // Only the current user's store lives in that user's config home; every other root key shares
  // the system-wide folder.
  if (root != RootKey::CurrentUser) return systemPath(QStringLiteral("/var/lib/korvane/registry/") + name);
  return configHome() + QStringLiteral("/korvane/registry/") + name;
}

bool keyExists(RootKey root, const QString& path) {
  bool exists = false;
  queryKey(root, path, [&](const Key* key) { exists = key != nullptr; });
  return exists;
}

Error readValue(RootKey root, const QString& path, const QString& name, Value& value) {
  Error status = kKeyNotFound;
  queryKey(root, path, [&](const Key* key) {
    if (!key) return;
    const qsizetype index = key->valueIndex(name);
    status = index < 0 ? kValueNotFound : Error();
    if (index >= 0) value = key->values.at(index).second;
  });
  return status;
}

QStringList subKeyNames(RootKey root, const QString& path) {
  QStringList names;
  queryKey(root, path, [&](const Key* key) {
    if (key)
      for (const auto& entry : key->subKeys) names << entry.second->name;
  });
  return names;
}

QStringList valueNames(RootKey root, const QString& path) {
  QStringList names;
  queryKey(root, path, [&](const Key* key) {
    if (key)
      for (const auto& entry : key->values) names << entry.first;
  });
  return names;
}

bool canWrite(RootKey root) {
  const QString file = storeFile(root);
  // For an existing store, the file and its folder must both be writable.
  if (QFileInfo::exists(file))
    return !isReadOnlyFile(file) && ::access(QFile::encodeName(file).constData(), W_OK) == 0 &&
           ::access(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), W_OK) == 0;
  QString folder = QFileInfo(file).absolutePath();
  while (!QFileInfo::exists(folder) && folder != QLatin1String("/")) folder = QFileInfo(folder).absolutePath();
  return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

Error createKey(RootKey root, const QString& path) {
  QStringList parts;
  if (!splitPath(path, parts)) return kKeyNotFound;
  return changeStore(root, [&](Key& store) {
    // Missing parents are created along the way; an existing key is no error.
    createPath(store, parts);
    return Error();
  });
}

Error setValue(RootKey root, const QString& path, const QString& name, const Value& value) {
  return changeKey(root, path, [&](Key& key) {
    putValue(key, name, value);
    return Error();
  });
}

Error setValues(RootKey root, const QList<ValueWrite>& writes) {
  QList<QStringList> paths;
  // Every path is checked before the lock is taken, so one bad path rejects the whole batch and
  // nothing is written.
  for (const ValueWrite& write : writes)
    if (!splitPath(write.path, paths.emplace_back())) return kKeyNotFound;
  return changeStore(root, [&](Key& store) {
    for (qsizetype i = 0; i < writes.size(); ++i)
      putValue(*createPath(store, paths.at(i)), writes.at(i).name, writes.at(i).value);
    return Error();
  });
}

Error deleteValue(RootKey root, const QString& path, const QString& name) {
  return changeKey(root, path, [&](Key& key) {
    const qsizetype index = key.valueIndex(name);
    if (index < 0) return kValueNotFound;
    key.values.removeAt(index);
    return Error();
  });
}

Error deleteKey(RootKey root, const QString& path) {
  QStringList parts;
  // The root key, an empty path, can never be deleted.
  if (!splitPath(path, parts) || parts.isEmpty()) return kKeyNotFound;
  return changeStore(root, [&](Key& store) {
    Key* parent = findKey(store, parts.mid(0, parts.size() - 1));
    Key* key = parent ? parent->subKey(parts.last()) : nullptr;
    if (!key) return kKeyNotFound;
    // Only a key without subkeys is deleted, together with its values; one that has subkeys gives
    // ENOTEMPTY.
    if (!key->subKeys.empty()) return Error::fromCode(ENOTEMPTY);
    parent->subKeys.erase(folded(parts.last()));
    return Error();
  });
}

}  // namespace platform::registry
