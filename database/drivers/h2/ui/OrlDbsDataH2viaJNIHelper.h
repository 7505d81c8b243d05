#pragma once
// Changing the encryption of an H2 database's files: H2's own file-encryption tool, run on a
// worker thread attached to the process's Java VM while a modal progress dialog keeps the user
// interface alive.

#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "foundation/ui/VQProgressDialogs.h"

#include <QString>

// The worker: re-encrypts the files of Database in Folder from OldPassword to NewPassword with
// "AES" (an empty password stands for no encryption), into a new file in a folder of its own
// beside the database; the original is never written. It attaches itself to the VM for the call
// and detaches again whatever happens; Result tells whether the engine's call returned, and
// ErrorText holds the reason when it did not.
class TH2Thread : public TProgressWorkThread {
 public:
  TH2Thread(QString folder, QString database, QString oldPassword, QString newPassword);

  const QString Folder;
  const QString Database;
  const QString OldPassword;
  const QString NewPassword;
  // The form in which the old password opens the files; set before the thread starts.
  TH2PasswordForm OldPasswordForm = TH2PasswordForm::Engine;

  // Read after the thread has ended.
  QString ErrorText() const { return errorText_; }

 protected:
  void Execute() override;

 private:
  QString errorText_;
};

// Re-encrypts the database's files under the progress dialog. The caller closes its own
// connections to the database first: the engine refuses while this VM has it open. The database's
// write lock (the lock-file protocol of shared local databases) is held for the time of the
// change, so no other program opens the files meanwhile. The converted file replaces the original
// only once it has opened with the new password, so any failure leaves the original as it was,
// readable with the old password; the failure is shown with its reason and answers false. A Java
// VM that cannot start, or tools that cannot be bound, raise.
bool ChangeH2Encryption(const QString& folder, const QString& database, const QString& oldPassword,
                        const QString& newPassword);
