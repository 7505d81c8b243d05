#pragma once
// The H2 engine's tools besides JDBC: the engine's library on the class path, and changing the
// encryption of a database's files.

#include <jni.h>

#include <QString>

#include <exception>

// The engine's library: the program's own "VQJava/h2.jar", else the distribution's.
inline constexpr const char16_t* kH2JarPath = u"VQJava/h2.jar";
inline constexpr const char16_t* kSystemH2JarPath = u"/usr/share/java/h2.jar";

// Binds the tool classes; after EnsureJavaVM.
void BindH2Tools();

// The form in which the engine gets a file password, on every path: the login (whose password is
// "<file password> <user password>") and the conversion of the files alike. The engine's login
// keeps only the low byte of each character of a file password, its conversion tool keeps the
// whole character, so a character beyond U+00FF handed over as it is would encrypt the files with
// one key and open them with another. The form is the password's Windows-1252 bytes, each byte
// one character: the code page of every pass phrase the system keeps, and the same text for every
// password of Latin-1 letters. A character without a place in the code page becomes "?".
QString H2EngineFilePassword(const QString& password);
// Before that form the login handed the engine the text as it was, and the engine kept the low byte
// of each character: files encrypted then open only under that key. The earlier form is that key
// as characters, the same for the login and the conversion tool; a password whose two forms
// differ ("€", "ł") opens such files only in the earlier one, so a login that the engine form
// fails with kH2EncryptionError tries the earlier form once. New passwords are never set in it.
enum class TH2PasswordForm { Engine, Earlier };
QString H2EarlierFilePassword(const QString& password);
QString H2FilePasswordIn(TH2PasswordForm form, const QString& password);
// H2's code of a file that the password given does not decrypt.
inline constexpr int kH2EncryptionError = 90049;
// Whether the error is the engine's encryption error and the password's earlier form differs
// from its engine form: then the earlier form is worth one more try.
bool H2EarlierFormMayOpen(const std::exception& error, const QString& password);
// Why the engine cannot take the text as a new file password: the login splits its password at the
// first blank, so a file password holding one would be cut short there; a character without a
// place in the code page would reach the engine as "?", which every other such character matches,
// so the files would be locked with a far weaker key than the one chosen. A password set before
// still opens its files: only new ones are checked.
enum class TH2FilePasswordFault { None, Blank, Character };
TH2FilePasswordFault H2FilePasswordFault(const QString& password);

// Re-encrypts the files of database `database` in `folder` (split files included): from
// oldPassword to newPassword with the cipher; an empty password means no encryption on that
// side. The new password reaches the engine in its engine form (H2EngineFilePassword), the old one
// in the form given (the one that opens the files); a new password with a fault
// (H2FilePasswordFault) raises before anything is read or written. Every JNI call goes
// through `env`, so a worker thread attached to the VM can run it with its own environment. The
// engine refuses while any connection of this VM has the database open.
void ChangeH2FileEncryption(JNIEnv* env, const QString& folder, const QString& database, const QString& cipher,
                            const QString& oldPassword, const QString& newPassword, bool quiet,
                            TH2PasswordForm oldForm = TH2PasswordForm::Engine);

// Start-up step of this unit: puts the engine's library and the row block class
// (VQJavaRowBlocks.h) on the class path.
void InitializeVQH2DatabaseHelper();
