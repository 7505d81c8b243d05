/*
 * Finds the name under which other workstations reach this computer: the interface test decides
 * whether a name is asked for at all, and the asking is passed in as a function so that
 * LocalHostNameFor can be driven without a real network.
 */
#include "installer/pages/VQNetinfos.h"

#include "foundation/base/UnicodeHelper.h"

#include <QNetworkInterface>

#include <QSysInfo>

QString TNetInfos::LocalHostNameFor(bool networkPresent, const std::function<bool(QByteArray& name)>& hostName) {
  QString result = QStringLiteral("localhost");
  if (!networkPresent) return result;
  QByteArray name;
  // An empty function, a false answer or an empty name all keep "localhost"; a name that is given
  // is read in the local 8-bit encoding.
  if (hostName && hostName(name) && !name.isEmpty()) result = QString::fromLocal8Bit(name);
  return WideUpperCase(result);
}

bool TNetInfos::NetworkPresent() {
  const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
  for (const QNetworkInterface& network : interfaces) {
    const QNetworkInterface::InterfaceFlags flags = network.flags();
    if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning) &&
        !flags.testFlag(QNetworkInterface::IsLoopBack))
      return true;
  }
  return false;
}

QString TNetInfos::GetLocalHostName() {
  return LocalHostNameFor(NetworkPresent(), [](QByteArray& name) {
    name = QSysInfo::machineHostName().toLocal8Bit();
    return !name.isEmpty();
  });
}
