#pragma once
// Registry access with the least rights needed, and string reads by root index.
//
// TVQInstRegistry is the registry object of the design (root, current key, values) over the
// registry store. Reading needs read access only: a value of HKEY_LOCAL_MACHINE, whose store an
// ordinary user may not change, reads for every user.

#include "foundation/base/UnicodeHelperRegistry.h"

#include <QString>

#include <optional>

class TVQInstRegistry {
 public:
  // The root is HKEY_CURRENT_USER until it is set; no key is open.
  TVQInstRegistry() = default;

  HKEY RootKey() const { return root_; }
  // Changing the root closes the current key.
  void SetRootKey(HKEY root);
  // The path of the current key below the root; empty when none is open.
  QString CurrentPath() const { return currentPath_; }
  bool HasCurrentKey() const { return open_; }
  void CloseKey();

  // The key a name means, opened for reading: a name beginning with "\" (taken off) from the
  // root, any other from the current key when one is open (else from the root). The result is
  // the key's path below the root, or nullopt when it cannot be opened.
  std::optional<QString> OpenKeyReadOnly(const QString& key) const;
  bool KeyExistsReadOnly(const QString& key) const;
  // Makes the key current for reading its values; false, and the current key unchanged, when
  // it cannot be opened.
  bool OpenKeyForReading(const QString& key);
  // Opens the key, which must exist (with canCreate it is created when missing), for reading
  // and changing its values, and makes it the current key: a relative name while a key is open
  // continues the current path. False, and the current key unchanged, when the key cannot be
  // opened or changed.
  bool OpenKeyLeast(const QString& key, bool canCreate);

  // Values of the current key (of the root when none is open).
  bool ValueExists(const QString& name) const;
  // A string value; raises ERegistryError when it is missing or no string.
  QString ReadString(const QString& name) const;
  // Stores a string value; raises ERegistryError when that fails.
  void WriteString(const QString& name, const QString& value);
  bool DeleteValue(const QString& name);

 private:
  QString resolve(const QString& key) const;

  HKEY root_ = HKEY_CURRENT_USER;
  QString currentPath_;
  bool open_ = false;
};

// Sets the root by index: 0 HKEY_CLASSES_ROOT, 1 HKEY_CURRENT_CONFIG, 2 HKEY_CURRENT_USER,
// 3 HKEY_DYN_DATA, 4 HKEY_LOCAL_MACHINE, 5 HKEY_USERS; any other index leaves it unchanged.
void SetRootKeyByIndex(TVQInstRegistry& registry, int index);

// A string value by root index, key (see OpenKeyReadOnly) and value name; the default when the
// key or value is missing, or the value is no string.
QString RegReadString(int rootIndex, const QString& key, const QString& name, const QString& defaultValue);
