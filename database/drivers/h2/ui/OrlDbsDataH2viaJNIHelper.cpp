#include "database/drivers/h2/ui/OrlDbsDataH2viaJNIHelper.h"

#include "database/drivers/h2/OrlDbsDataH2LockObject.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/VQJDBC.h"
#include "database/drivers/h2/VQJniGlobal.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/_4FilesSearch.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDialogs.h"
#include "platform/FileLayer.h"
#include "platform/LastError.h"
#include "platform/PathConvention.h"

#include <QFile>

#include <memory>

namespace {

// The folder beside the database in which its file is converted: on the same file system, so that
// the converted file takes the original's name by a rename. A folder left over by an interrupted
// conversion goes with the next one.
QString conversionFolder(const QString& folder, const QString& database) {
  return platform::toFileSystemPath(folder) + QStringLiteral("/.") + database + QStringLiteral(".encryption");
}

QString databaseFile(const QString& folder, const QString& database) {
  return platform::toFileSystemPath(folder) + u'/' + database + QStringLiteral(".mv.db");
}

void removeConversionFolder(const QString& work) {
  if (WideDirectoryExists(work)) DeleteFolderTree(work, true, false, nullptr);
}

// The conversion folder with the database's file under its own name: a second name of the very
// file where the file system has them (the engine only reads it and writes its result as a new
// file), else a copy.
void prepareConversionFolder(const QString& folder, const QString& database, const QString& work) {
  removeConversionFolder(work);
  if (!platform::createDirectory(work))
    throw Exception(QStringLiteral("Cannot create the folder %1: %2").arg(work, platform::lastError().description()));
  const QString original = databaseFile(folder, database);
  const QString copy = databaseFile(work, database);
  if (!platform::linkFile(original, copy) && !platform::copyFile(original, copy, true))
    throw Exception(QStringLiteral("Cannot copy %1: %2").arg(original, platform::lastError().description()));
}

// Opens the converted database the way the driver will open it, with the new password, and reads
// its tables' names: a file the login cannot decrypt fails here.
void openConvertedDatabase(const QString& work, const QString& database, const QString& newPassword) {
  std::unique_ptr<TJDBCConnection> connection;
  ConnectH2(connection, QStringLiteral("jdbc:h2:split:"), QStringLiteral(";ACCESS_MODE_DATA=r"), newPassword,
            QString::fromUtf16(kH2User), platform::toFileSystemPath(work) + u'/' + database, 0, QString());
  {
    const auto statement = connection->PrepareForwardStatement(QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES"));
    const auto tables = statement->ExecuteQuery();
    while (!tables->IsEof()) tables->Next();
  }
  connection->Connect(false);
}

// The form in which the password opens the database's files. The conversion tool decrypts with
// whatever key it is given, so a login learns the form first, where the password has two. A
// password that opens the files in neither gives the engine form: the check of the converted file
// then tells why.
TH2PasswordForm openingPasswordForm(const QString& folder, const QString& database, const QString& password) {
  if (H2EarlierFilePassword(password) == H2EngineFilePassword(password)) return TH2PasswordForm::Engine;
  try {
    std::unique_ptr<TJDBCConnection> connection;
    const TH2PasswordForm form =
        ConnectH2(connection, QStringLiteral("jdbc:h2:split:"), QStringLiteral(";ACCESS_MODE_DATA=r"), password,
                  QString::fromUtf16(kH2User), platform::toFileSystemPath(folder) + u'/' + database, 0, QString());
    connection->Connect(false);
    return form;
  } catch (const std::exception&) {
    return TH2PasswordForm::Engine;
  }
}

// Puts the converted file in the original's place in one rename; the original's permissions go
// with it.
void replaceWithConverted(const QString& folder, const QString& database, const QString& work) {
  const QString original = databaseFile(folder, database);
  const QString converted = databaseFile(work, database);
  QFile::setPermissions(converted, QFile::permissions(original));
  if (!platform::renameOver(converted, original))
    throw Exception(QStringLiteral("Cannot replace %1: %2").arg(original, platform::lastError().description()));
}

}  // namespace

TH2Thread::TH2Thread(QString folder, QString database, QString oldPassword, QString newPassword)
    : Folder(std::move(folder)),
      Database(std::move(database)),
      OldPassword(std::move(oldPassword)),
      NewPassword(std::move(newPassword)) {}

void TH2Thread::Execute() {
  ReportProgressText(this, TranslateWide(QStringLiteral("!!Konvertierung wird durchgeführt")));
  JavaVM* vm = GetJavaVM();
  JNIEnv* env = nullptr;
  if (vm == nullptr || vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
    errorText_ = QStringLiteral("The conversion cannot attach itself to the Java VM");
    Result = false;
    return;
  }
  try {
    const QString work = conversionFolder(Folder, Database);
    prepareConversionFolder(Folder, Database, work);
    ChangeH2FileEncryption(env, work, Database, QStringLiteral("AES"), OldPassword, NewPassword, false, OldPasswordForm);
    Result = true;
  } catch (const std::exception& e) {
    errorText_ = ExceptionMessageW(e);
    Result = false;
  } catch (...) {
    errorText_ = QStringLiteral("Unknown error");
    Result = false;
  }
  vm->DetachCurrentThread();
}

bool ChangeH2Encryption(const QString& folder, const QString& database, const QString& oldPassword,
                        const QString& newPassword) {
  EnsureJavaVM();
  BindH2Tools();
  // Other programs keep off the files while they change; a folder that cannot be written refuses
  // here, before anything is touched.
  TH2LockObject lock;
  lock.SetDatabase(folder, database);
  lock.AcquireWrite(false);
  const QString work = conversionFolder(folder, database);
  // Also when something raises on the way.
  struct RemoveWork {
    const QString& work;
    ~RemoveWork() { removeConversionFolder(work); }
  } removeWork{work};

  auto worker = std::make_unique<TH2Thread>(folder, database, oldPassword, newPassword);
  worker->OldPasswordForm = openingPasswordForm(folder, database, oldPassword);
  bool converted = RunProgressDialog(TranslateWide(QStringLiteral("!!Datenbank konvertieren")),
                                     TranslateWide(QStringLiteral("!!Verschlüsselung der Datenbank wird geändert")),
                                     worker.get(), nullptr);
  worker->WaitFor();
  QString reason = worker->ErrorText();
  // The converted file replaces the original only once it opens with the new password; JDBC runs
  // on this thread only.
  if (converted) {
    try {
      openConvertedDatabase(work, database, newPassword);
    } catch (const std::exception& e) {
      converted = false;
      reason = TranslateWide(QStringLiteral("!!Die konvertierte Datenbank lässt sich mit dem neuen Passwort nicht öffnen.")) +
               QStringLiteral("\r\n") + ExceptionMessageW(e);
    }
  }
  if (converted) {
    try {
      replaceWithConverted(folder, database, work);
    } catch (const std::exception& e) {
      converted = false;
      reason = ExceptionMessageW(e);
    }
  }
  removeConversionFolder(work);
  lock.Unlock(false);
  if (!converted) {
    // The original stays as it was, with its old password; the user learns why and keeps the dialog.
    ShowErrorMessage(TranslateWide(QStringLiteral("!!Die Datenbank konnte nicht konvertiert werden.")) +
                     QStringLiteral("\r\n") + reason);
  }
  return converted;
}
