#pragma once
// The H2 engine's tools besides JDBC: the engine's library on the class path, and changing the
// encryption of a database's files.

#include <jni.h>

#include <QString>

// The engine's library: the program's own "VQJava/h2.jar", else the distribution's.
inline constexpr const char16_t* kH2JarPath = u"VQJava/h2.jar";
inline constexpr const char16_t* kSystemH2JarPath = u"/usr/share/java/h2.jar";

// Binds the tool classes; after EnsureJavaVM.
void BindH2Tools();

// Re-encrypts the files of database `database` in `folder` (split files included): from
// oldPassword to newPassword with the cipher; an empty password means no encryption on that
// side. Every JNI call goes through `env`, so a worker thread attached to the VM can run it with
// its own environment. The engine refuses while any connection of this VM has the database open.
void ChangeH2FileEncryption(JNIEnv* env, const QString& folder, const QString& database, const QString& cipher,
                            const QString& oldPassword, const QString& newPassword, bool quiet);

// Start-up step of this unit: puts the engine's library and the row block class
// (VQJavaRowBlocks.h) on the class path.
void InitializeVQH2DatabaseHelper();
