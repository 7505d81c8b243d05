// The Oracle client environment and the client library: the process-wide settings made before any
// client loads, our own reader of tnsnames.ora, and the run-time load of libclntsh.so.

#include "database/drivers/oracle/OrlDbsDataSQLOracleNative.h"

#include "database/drivers/oracle/OracleOci.h"
#include "platform/SharedLibrary.h"
#include "platform/TrustedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>

namespace {

QString environmentValue(const char* name) { return QString::fromLocal8Bit(qgetenv(name)).trimmed(); }

void setEnvironment(const char* name, const QString& value) { qputenv(name, QFile::encodeName(value)); }

struct ClientState {
  bool tried = false;
  bool available = false;
  QString reason;
  platform::SharedLibrary library;
  // The OCI entry points a session needs; a library without them is not a usable client.
  oci::Api api;
};

ClientState& clientState() {
  static ClientState state;
  return state;
}

}  // namespace

TOracleEnvironment ApplyOracleEnvironment() {
  // The client reads its character set once, when it loads: the session speaks UTF-8.
  setEnvironment("NLS_LANG", QStringLiteral("AMERICAN_AMERICA.UTF8"));
  TOracleEnvironment read;
  read.homeOverride = environmentValue("VQ_ORACLE_HOME");
  read.tnsNamesOverride = environmentValue("VQ_TNS_NAMES");
  if (!read.tnsNamesOverride.isEmpty())
    setEnvironment("TNS_ADMIN", read.tnsNamesOverride);
  else if (!read.homeOverride.isEmpty())
    setEnvironment("TNS_ADMIN", QDir(read.homeOverride).filePath(QStringLiteral("network/admin")));
  return read;
}

const TOracleEnvironment& ReadOracleEnvironment() {
  static const TOracleEnvironment environment = ApplyOracleEnvironment();
  return environment;
}

QString GetOracleHomeOverride() { return ReadOracleEnvironment().homeOverride; }

QString GetTnsNamesOverride() { return ReadOracleEnvironment().tnsNamesOverride; }

QString GetOracleHome() {
  const QString override = GetOracleHomeOverride();
  if (!override.isEmpty()) return override;
  const QString home = environmentValue("ORACLE_HOME");
  if (!home.isEmpty()) return home;
  for (const QString& folder : environmentValue("LD_LIBRARY_PATH").split(u':', Qt::SkipEmptyParts)) {
    if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("libclntsh.so")))) continue;
    QString found = QDir::cleanPath(folder);
    if (found.endsWith(QStringLiteral("/lib"))) found.chop(4);
    return found;
  }
  return {};
}

QString GetTnsAdminFolder() {
  ReadOracleEnvironment();
  const QString admin = environmentValue("TNS_ADMIN");
  if (!admin.isEmpty()) return admin;
  const QString home = GetOracleHome();
  return home.isEmpty() ? QString() : QDir(home).filePath(QStringLiteral("network/admin"));
}

// A tnsnames.ora entry is "name = (DESCRIPTION = ...)" with the name at parenthesis depth 0;
// several names may share one entry ("a, b = (...)"). Comments run from "#" to the line's end.
QStringList ParseTnsNames(const QByteArray& text) {
  QStringList names;
  int depth = 0;
  QString pending;
  const QString content = QString::fromUtf8(text);
  for (QString line : content.split(u'\n')) {
    const qsizetype comment = line.indexOf(u'#');
    if (comment >= 0) line.truncate(comment);
    for (const QChar c : line) {
      if (c == u'(') {
        ++depth;
      } else if (c == u')') {
        depth = std::max(0, depth - 1);
      } else if (depth == 0) {
        if (c == u'=') {
          for (const QString& name : pending.split(u',', Qt::SkipEmptyParts))
            if (!name.trimmed().isEmpty() && !names.contains(name.trimmed(), Qt::CaseInsensitive))
              names << name.trimmed();
          pending.clear();
        } else {
          pending += c;
        }
      }
    }
    if (depth == 0) pending += u' ';
  }
  return names;
}

QStringList ReadTnsAliases() {
  const QString folder = GetTnsAdminFolder();
  if (folder.isEmpty()) return {};
  QFile file(QDir(folder).filePath(QStringLiteral("tnsnames.ora")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return ParseTnsNames(file.readAll());
}

bool IsOracleClientAvailable() {
  ClientState& state = clientState();
  if (state.tried) return state.available;
  state.tried = true;
  ReadOracleEnvironment();
  QStringList candidates;
  const QString home = GetOracleHome();
  if (!home.isEmpty()) {
    candidates << QDir(home).filePath(QStringLiteral("lib/libclntsh.so"))
               << QDir(home).filePath(QStringLiteral("libclntsh.so"));
  }
  candidates << QStringLiteral("libclntsh.so");
  QStringList errors;
  for (const QString& candidate : candidates) {
    // A client found by its folder is loaded only from where nobody but root or this user may
    // change it; the bare name is the dynamic loader's search of the system's folders.
    if (candidate.contains(u'/') &&
        (!QFileInfo::exists(candidate) || !platform::isTrustedOrSkipped(candidate, QStringLiteral("Oracle client library"))))
      continue;
    if (state.library.load(candidate)) break;
    errors << state.library.error();
  }
  if (!state.library.isLoaded()) {
    state.reason = QStringLiteral("libclntsh.so: ") +
                   (errors.isEmpty() ? QStringLiteral("not found") : errors.join(QStringLiteral("; ")));
    return false;
  }
  const QString missing = oci::ResolveApi(state.api, [&](const char* name) { return state.library.symbol(name); });
  if (!missing.isEmpty()) {
    state.reason = QStringLiteral("libclntsh.so lacks ") + missing;
    return false;
  }
  state.available = true;
  return true;
}

QString OracleClientUnavailableReason() {
  const ClientState& state = clientState();
  return state.available ? QString() : state.reason;
}

std::unique_ptr<IOracleSession> CreateOracleClientSession() {
  if (!IsOracleClientAvailable()) return nullptr;
  return oci::CreateSession(clientState().api);
}
