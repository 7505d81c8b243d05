#pragma once
// The Windows registry as files: one store file per root key.
//
// HKEY_CURRENT_USER lives in the user's configuration folder ($XDG_CONFIG_HOME, else
// $HOME/.config) as "korvane/registry/HKEY_CURRENT_USER.reg"; every other root lives below the
// system root (SystemRoot.h) in "/var/lib/korvane/registry/<root>.reg".
//
// Key paths are "\"-delimited and relative to the root; key and value names compare without
// regard to case and keep the spelling they were created with. A path with an empty component
// (a leading "\" or "\\" inside) names no key; one trailing "\" is ignored. The empty path is the
// root key itself; the empty value name is the key's unnamed value. Values are typed and keep
// their bytes exactly (strings as UTF-16 little endian, as stored, with or without terminator).
//
// Reading needs only read access to the store file. Every change reads, modifies and writes the
// whole store under an exclusive flock on "<store>.lock" beside it, and replaces the file whole
// (replaceFile, SharedFile.h): readers never see a torn file, also after a writer was killed, and
// concurrent writers never lose each other's updates. A store file that cannot be parsed is never written
// over; changes then fail with ErrorKind::Damaged.
//
// A missing key is ErrorKind::NotFound, a missing value of an existing key ValueNotFound, a key
// that still has sub-keys NotEmpty, a store (or folder) this process may not write AccessDenied;
// a failed read or write of the store is the failing call's error, also recorded as the thread's
// last error.

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <QStringList>
#include <QtGlobal>

namespace platform::registry {

enum class RootKey { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig, DynData };

enum class ValueType : quint32 {
  None = 0,
  String = 1,        // REG_SZ
  ExpandString = 2,  // REG_EXPAND_SZ
  Binary = 3,        // REG_BINARY
  DWord = 4,         // REG_DWORD, little endian
  MultiString = 7,   // REG_MULTI_SZ
};

struct Value {
  ValueType type = ValueType::None;
  QByteArray data;

  static Value fromString(const QString& text, ValueType type = ValueType::String);
  static Value fromDWord(quint32 number);
  // The UTF-16 text of a string value's bytes (an odd last byte is dropped).
  QString text() const;
  // The text of a String or ExpandString value without its terminating NUL; nothing for a value
  // of another type.
  std::optional<QString> stringText() const;
  bool operator==(const Value&) const = default;
};

// The store file of a root, as placed by the environment now.
QString storeFile(RootKey root);
// The Windows name of a root ("HKEY_CURRENT_USER", ...).
QString rootName(RootKey root);

bool keyExists(RootKey root, const QString& path);
Error readValue(RootKey root, const QString& path, const QString& name, Value& value);
QStringList subKeyNames(RootKey root, const QString& path);  // sorted without regard to case
QStringList valueNames(RootKey root, const QString& path);   // in the order they were created

// Whether this process may change the store of root (the file, or the folder it would be
// created in, is writable).
bool canWrite(RootKey root);

// Creates the key and its missing parents; succeeds when it exists already.
Error createKey(RootKey root, const QString& path);
// Sets a value of an existing key.
Error setValue(RootKey root, const QString& path, const QString& name, const Value& value);
// One value to store by setValues.
struct ValueWrite {
  QString path;
  QString name;
  Value value;
};
// Stores the values in one change of the root's store, creating missing keys with their parents:
// a reader, or a writer killed half-way, sees all of them or none, and the store is written once.
// An invalid path stores nothing.
Error setValues(RootKey root, const QList<ValueWrite>& writes);
Error deleteValue(RootKey root, const QString& path, const QString& name);
// Deletes a key that has no sub-keys (the root key itself cannot be deleted).
Error deleteKey(RootKey root, const QString& path);

}  // namespace platform::registry
