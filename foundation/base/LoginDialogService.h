#pragma once
// The login dialog a database driver shows when it connects to a server that asks for a user and
// a password.
//
// The drivers live below the user interface and link no widgets; they ask the service of the
// application context (ApplicationContext.h), and the database layer's dialog library puts the
// implementation that draws its login form in at start-up. Without it -- the unattended
// installation, the tests -- nobody can answer, and every login is cancelled.

#include <QString>

class ILoginDialogService {
 public:
  virtual ~ILoginDialogService() = default;
  // Asks for the login to a database on a server: caption is the database type's caption, server
  // and database what is being connected. user and password hold what the dialog starts with and
  // receive the answer; false, with both unchanged, when the user cancelled.
  virtual bool ServerLogin(const QString& caption, const QString& server, const QString& database, QString& user,
                           QString& password) = 0;
  // The same for a database reached through an alias, which names server and database at once.
  virtual bool AliasLogin(const QString& caption, const QString& alias, QString& user, QString& password) = 0;
};

// Cancels every login: nobody is there to answer.
class TNonInteractiveLoginDialogService final : public ILoginDialogService {
 public:
  bool ServerLogin(const QString&, const QString&, const QString&, QString&, QString&) override { return false; }
  bool AliasLogin(const QString&, const QString&, QString&, QString&) override { return false; }
};
