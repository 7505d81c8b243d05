#include "database/drivers/h2/ui/OrlDbsDataH2viaJNIHelper.h"

#include "database/drivers/h2/OrlDbsDataH2LockObject.h"
#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/VQJniGlobal.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDialogs.h"

#include <memory>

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
    ChangeH2FileEncryption(env, Folder, Database, QStringLiteral("AES"), OldPassword, NewPassword, false);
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
  auto worker = std::make_unique<TH2Thread>(folder, database, oldPassword, newPassword);
  const bool converted = RunProgressDialog(TranslateWide(QStringLiteral("!!Datenbank konvertieren")),
                                           TranslateWide(QStringLiteral("!!Verschlüsselung der Datenbank wird geändert")),
                                           worker.get(), nullptr);
  worker->WaitFor();
  lock.Unlock(false);
  if (!converted) {
    // A failed conversion leaves the files as they were; the user learns why and keeps the dialog.
    ShowErrorMessage(TranslateWide(QStringLiteral("!!Die Datenbank konnte nicht konvertiert werden.")) +
                     QStringLiteral("\r\n") + worker->ErrorText());
  }
  return converted;
}
