/*
 * Implements TVQInstRegistry as a root handle plus a remembered path and an open flag, with no
 * registry handle held between calls. Every value call passes root_ and currentPath_ straight to
 * the platform::registry functions. resolve turns a key name into a path below the root. The open
 * calls check, or create, that path before storing it. RegReadString chains root selection, a
 * read-only open, an existence check and the string read, and falls back to the default at each
 * step.
 */
#include "foundation/system/vqInstRegistry.h"

#include "foundation/base/SysUtils.h"

namespace reg = platform::registry;

// Setting the same root again keeps the current key; a different root drops it, because the stored
// path only means something below the old root.
void TVQInstRegistry::SetRootKey(HKEY root) {
  if (root == root_) return;
  CloseKey();
  root_ = root;
}

void TVQInstRegistry::CloseKey() {
  currentPath_.clear();
  open_ = false;
}

// Examples with current path "Software\A": "\X" gives "X", "B" gives "Software\A\B", "" gives
// "Software\A"; with no key open, "B" gives "B" and "" gives "".
QString TVQInstRegistry::resolve(const QString& key) const {
  if (key.startsWith(QLatin1Char('\\'))) return key.mid(1);
  if (!open_ || key.isEmpty()) return open_ ? currentPath_ : key;
  return currentPath_.isEmpty() ? key : currentPath_ + QLatin1Char('\\') + key;
}

std::optional<QString> TVQInstRegistry::OpenKeyReadOnly(const QString& key) const {
  const QString path = resolve(key);
  if (!reg::keyExists(root_, path)) return std::nullopt;
  return path;
}

bool TVQInstRegistry::KeyExistsReadOnly(const QString& key) const { return OpenKeyReadOnly(key).has_value(); }

bool TVQInstRegistry::OpenKeyForReading(const QString& key) {
  const auto path = OpenKeyReadOnly(key);
  if (!path) return false;
  currentPath_ = *path;
  open_ = true;
  return true;
}

bool TVQInstRegistry::OpenKeyLeast(const QString& key, bool canCreate) {
  const QString path = resolve(key);
  // KeyExistsReadOnly resolves the same name again, so it tests the same path; an existing key
  // only needs write access to the root's store.
  if (KeyExistsReadOnly(key)) {
    // Opened for changing its values: the store must be writable.
    if (!reg::canWrite(root_)) return false;
  } else {
    // A missing key is created only when canCreate is set; either failure leaves the current key
    // as it was.
    if (!canCreate || !reg::createKey(root_, path).ok()) return false;
  }
  currentPath_ = path;
  open_ = true;
  return true;
}

bool TVQInstRegistry::ValueExists(const QString& name) const {
  reg::Value value;
  // Presence is tested by reading the whole value; with no key open currentPath_ is empty, so the
  // root itself is read.
  return reg::readValue(root_, currentPath_, name, value).ok();
}

QString TVQInstRegistry::ReadString(const QString& name) const {
  reg::Value value;
  // A value that cannot be read gives an empty text; only a value that is present but has no
  // string form throws.
  if (!reg::readValue(root_, currentPath_, name, value).ok()) return {};
  const std::optional<QString> text = value.stringText();
  if (!text) throw ERegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
  return *text;
}

void TVQInstRegistry::WriteString(const QString& name, const QString& value) {
  if (!reg::setValue(root_, currentPath_, name, reg::Value::fromString(value)).ok())
    throw ERegistryError(QStringLiteral("Failed to set data for '%1'").arg(name));
}

bool TVQInstRegistry::DeleteValue(const QString& name) {
  return reg::deleteValue(root_, currentPath_, name).ok();
}

void SetRootKeyByIndex(TVQInstRegistry& registry, int index) {
  static constexpr HKEY roots[] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER,
                                   HKEY_DYN_DATA,     HKEY_LOCAL_MACHINE,  HKEY_USERS};
  // An index outside 0..5 is ignored, so the root stays HKEY_CURRENT_USER for a fresh object.
  if (index >= 0 && index < 6) registry.SetRootKey(roots[index]);
}

QString RegReadString(int rootIndex, const QString& key, const QString& name, const QString& defaultValue) {
  TVQInstRegistry registry;
  SetRootKeyByIndex(registry, rootIndex);
  // Read-only all the way: asking for the right to change the key would turn every value a
  // user may only read (all of HKEY_LOCAL_MACHINE for an ordinary user) into the default.
  if (!registry.OpenKeyForReading(key) || !registry.ValueExists(name)) return defaultValue;
  // ValueExists was checked first; an exception from the read, such as for a value with no string
  // form, gives the default instead of reaching the caller.
  try {
    return registry.ReadString(name);
  } catch (const Exception&) {
    return defaultValue;
  }
}
