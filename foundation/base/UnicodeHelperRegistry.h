#pragma once
// The registry half of the wide-string helpers: registry access with wide key paths, value
// names and texts, and the wide message box.
//
// Every routine takes a root key and a key path relative to it. A key path that starts with "\"
// is used without that first character, except by RegRemoveKey. Reads need read access only.

#include "foundation/base/SysUtils.h"

#include "platform/RegistryStore.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

// The registry's root keys.
using HKEY = platform::registry::RootKey;
inline constexpr HKEY HKEY_CLASSES_ROOT = HKEY::ClassesRoot;
inline constexpr HKEY HKEY_CURRENT_USER = HKEY::CurrentUser;
inline constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::LocalMachine;
inline constexpr HKEY HKEY_USERS = HKEY::Users;
inline constexpr HKEY HKEY_CURRENT_CONFIG = HKEY::CurrentConfig;
inline constexpr HKEY HKEY_DYN_DATA = HKEY::DynData;

// Registry failures: "Unable to open key "<key>\<value>" for read" / "for write", or
// "... and access value "<value>"".
ORL_DECLARE_EXCEPTION(EJclRegistryError, ERegistryError)

// The value when it is present, else the default. A present value that is no string raises
// the read error.
QString ReadRegWideString(HKEY root, const QString& key, const QString& name, const QString& defaultValue);
// Reads a string value (REG_SZ or REG_EXPAND_SZ, not expanded), one terminating zero removed.
// A missing key, a missing value and a value of another type raise the read error.
void ReadRegWideStringStrict(HKEY root, const QString& key, const QString& name, QString& text);
// Creates the key with its parents when it is missing (its unnamed value then is an empty
// string), then stores the text as REG_SZ without terminator. Failures raise the write error.
void WriteRegWideString(HKEY root, const QString& key, const QString& name, const QString& text);
// As WriteRegWideString for a REG_DWORD; a failure to store raises the value error.
void WriteRegDWord(HKEY root, const QString& key, const QString& name, quint32 value);
// Stores the values in one change of the root's store: all of them, creating missing keys with
// their parents, or, when the store cannot be written, none (the write error of the first is
// raised). Key paths as above.
void WriteRegValues(HKEY root, QList<platform::registry::ValueWrite> writes);
// WriteRegWideString of the integer's decimal text.
void WriteRegIntText(HKEY root, const QString& key, const QString& name, int value);
bool RegValuePresent(HKEY root, const QString& key, const QString& name);
bool RegKeyPresent(HKEY root, const QString& key);
// Deletes a value; a missing key or value raises the write error. True.
bool DeleteRegValue(HKEY root, const QString& key, const QString& name);
// Deletes the value when it is present; false, and nothing deleted, otherwise.
bool DeleteRegValueChecked(HKEY root, const QString& key, const QString& name);
// Deletes the key given exactly as written (a leading "\" names no key); a key that has
// sub-keys stays. True on success.
bool RegRemoveKey(HKEY root, const QString& key);
// Sets the key's unnamed value (creating the key); 0 on success, else an error code.
int RegSetDefaultValue(HKEY root, const QString& key, const QString& text);

// Message box flags and results.
enum : unsigned {
  MB_OK = 0x00,
  MB_OKCANCEL = 0x01,
  MB_ABORTRETRYIGNORE = 0x02,
  MB_YESNOCANCEL = 0x03,
  MB_YESNO = 0x04,
  MB_RETRYCANCEL = 0x05,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// A message box through the dialog service; the result is the ID of the button chosen. The
// owner window is the dialog service's business and may be null.
int WideMessageBox(QObject* owner, const QString& text, const QString& caption, unsigned flags);
