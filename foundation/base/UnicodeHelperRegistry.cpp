/*
 * Maps the wide-string registry calls onto the platform registry store. Each routine strips one
 * leading backslash from the key path, calls the store and turns a failure into an
 * EJclRegistryError naming the key and the value. The presence checks, RegRemoveKey and
 * RegSetDefaultValue report through their results instead, and ReadRegWideString falls back to its
 * default when the read fails. WriteRegWideString and WriteRegDWord go through ensureKey first, so
 * missing keys exist before a value is stored. WideMessageBox turns the flag bits into a
 * DialogRequest for the dialog service.
 */
#include "foundation/base/UnicodeHelperRegistry.h"

#include "foundation/base/DialogService.h"

#include "platform/LastError.h"

#include <cerrno>

namespace reg = platform::registry;

namespace {

QString withoutLeadingBackslash(const QString& key) {
  // Only one backslash is removed; a path starting with two keeps the second.
  return key.startsWith(QLatin1Char('\\')) ? key.mid(1) : key;
}

[[noreturn]] void raiseReadError(const QString& key, const QString& name) {
  throw EJclRegistryError(QStringLiteral("Unable to open key \"%1\\%2\" for read").arg(key, name));
}

[[noreturn]] void raiseWriteError(const QString& key, const QString& name) {
  throw EJclRegistryError(QStringLiteral("Unable to open key \"%1\\%2\" for write").arg(key, name));
}

// Creates a missing key, giving it an empty unnamed value as the Windows call that creates it
// does. An existing key keeps its unnamed value: writing one value must not wipe another.
bool ensureKey(HKEY root, const QString& key) {
  // For a key that already exists, nothing is changed and the result is whether the root can be
  // written.
  if (reg::keyExists(root, key)) return reg::canWrite(root);
  return reg::createKey(root, key).ok() &&
         reg::setValue(root, key, QString(), reg::Value::fromString(QString())).ok();
}

}  // namespace

QString ReadRegWideString(HKEY root, const QString& key, const QString& name, const QString& defaultValue) {
  // One read: a value deleted between a look and a read would otherwise raise.
  const QString path = withoutLeadingBackslash(key);
  reg::Value value;
  // Any failed read, whether of the key or of the value, gives the default without raising.
  if (!reg::readValue(root, path, name, value).ok()) return defaultValue;
  const std::optional<QString> text = value.stringText();
  if (!text) raiseReadError(path, name);
  return *text;
}

void ReadRegWideStringStrict(HKEY root, const QString& key, const QString& name, QString& text) {
  const QString path = withoutLeadingBackslash(key);
  reg::Value value;
  std::optional<QString> stored;
  // stored is assigned only when the read succeeded. On either failure the read error is raised
  // and text keeps its old contents.
  if (!reg::readValue(root, path, name, value).ok() || !(stored = value.stringText()))
    raiseReadError(path, name);
  text = *stored;
}

void WriteRegWideString(HKEY root, const QString& key, const QString& name, const QString& text) {
  const QString path = withoutLeadingBackslash(key);
  // A failure to prepare the key and a failure to store the value raise the same write error.
  if (!ensureKey(root, path) || !reg::setValue(root, path, name, reg::Value::fromString(text)).ok())
    raiseWriteError(path, name);
}

void WriteRegDWord(HKEY root, const QString& key, const QString& name, quint32 value) {
  const QString path = withoutLeadingBackslash(key);
  if (!ensureKey(root, path)) raiseWriteError(path, name);
  if (!reg::setValue(root, path, name, reg::Value::fromDWord(value)).ok())
    throw EJclRegistryError(QStringLiteral("Unable to open key \"%1\\%2\" and access value \"%3\"")
                                .arg(path, name, QString::number(value)));
}

void WriteRegValues(HKEY root, QList<reg::ValueWrite> writes) {
  if (writes.isEmpty()) return;
  // writes is a copy, so stripping the paths leaves the caller's list untouched. An empty list
  // returns before the store is called.
  for (reg::ValueWrite& write : writes) write.path = withoutLeadingBackslash(write.path);
  if (!reg::setValues(root, writes).ok()) raiseWriteError(writes.first().path, writes.first().name);
}

void WriteRegIntText(HKEY root, const QString& key, const QString& name, int value) {
  // The integer is stored as a string value, so -12 becomes "-12" rather than a REG_DWORD.
  WriteRegWideString(root, key, name, QString::number(value));
}

bool RegValuePresent(HKEY root, const QString& key, const QString& name) {
  reg::Value value;
  // Any failed read counts as absent, a missing key included.
  return reg::readValue(root, withoutLeadingBackslash(key), name, value).ok();
}

bool RegKeyPresent(HKEY root, const QString& key) { return reg::keyExists(root, withoutLeadingBackslash(key)); }

bool DeleteRegValue(HKEY root, const QString& key, const QString& name) {
  const QString path = withoutLeadingBackslash(key);
  if (!reg::deleteValue(root, path, name).ok()) raiseWriteError(path, name);
  // Returns true or raises; never false.
  return true;
}

bool DeleteRegValueChecked(HKEY root, const QString& key, const QString& name) {
  // A value missing at the check gives false without raising; only a present value reaches the
  // raising delete.
  if (!RegValuePresent(root, key, name)) return false;
  return DeleteRegValue(root, key, name);
}

// The key is passed through as written, without stripping a backslash.
bool RegRemoveKey(HKEY root, const QString& key) { return reg::deleteKey(root, key).ok(); }

int RegSetDefaultValue(HKEY root, const QString& key, const QString& text) {
  const QString path = withoutLeadingBackslash(key);
  if (!reg::createKey(root, path).ok() ||
      !reg::setValue(root, path, QString(), reg::Value::fromString(text)).ok())
    return platform::lastError().code != 0 ? platform::lastError().code : EACCES;
  return 0;
}

int WideMessageBox(QObject* /*owner*/, const QString& text, const QString& caption, unsigned flags) {
  DialogRequest request;
  request.text = text;
  request.caption = caption;
  // The icon sits in bits 4 to 7 and the buttons in bits 0 to 3. Unknown values give the custom
  // type and a single OK button.
  switch (flags & 0xF0) {
    case MB_ICONERROR: request.type = mtError; break;
    case MB_ICONQUESTION: request.type = mtConfirmation; break;
    case MB_ICONWARNING: request.type = mtWarning; break;
    case MB_ICONINFORMATION: request.type = mtInformation; break;
    default: request.type = mtCustom; break;
  }
  switch (flags & 0x0F) {
    case MB_OKCANCEL: request.buttons = {mrOk, mrCancel}; break;
    case MB_ABORTRETRYIGNORE: request.buttons = {mrAbort, mrRetry, mrIgnore}; break;
    case MB_YESNOCANCEL: request.buttons = {mrYes, mrNo, mrCancel}; break;
    case MB_YESNO: request.buttons = {mrYes, mrNo}; break;
    case MB_RETRYCANCEL: request.buttons = {mrRetry, mrCancel}; break;
    default: request.buttons = {mrOk}; break;
  }
  // MB_DEFBUTTON3 wins when both default bits are set. A default past the last button is ignored,
  // so MB_OK | MB_DEFBUTTON2 sets no default.
  const int defaultIndex = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
  if (defaultIndex < request.buttons.size()) request.defaultButton = request.buttons.at(defaultIndex);
  // The message box's IDs are the modal results' numbers.
  return DialogService().ShowMessage(request);
}
