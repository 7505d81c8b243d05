#pragma once
// A login-dialog service for tests: it answers the database login dialogs from a script.

#include "foundation/base/LoginDialogService.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace testsupport {

// Answers the login dialogs with the queued logins, then with the standing one (or cancels
// without one), counts them and keeps the user each was opened with.
class ScriptedLoginDialogs final : public ILoginDialogService {
 public:
  bool ServerLogin(const QString&, const QString&, const QString&, QString& user, QString& password) override {
    ++shown;
    usersShown << user;
    std::optional<std::pair<QString, QString>> given = answer;
    if (!queued.isEmpty()) given = queued.takeFirst();
    if (!given) return false;
    user = given->first;
    password = given->second;
    return true;
  }
  bool AliasLogin(const QString& caption, const QString&, QString& user, QString& password) override {
    return ServerLogin(caption, QString(), QString(), user, password);
  }

  QList<std::optional<std::pair<QString, QString>>> queued;
  std::optional<std::pair<QString, QString>> answer;
  int shown = 0;
  QStringList usersShown;
};

}  // namespace testsupport
