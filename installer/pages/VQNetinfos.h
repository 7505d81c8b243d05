#pragma once
// The local computer's name as other workstations reach it: the default server name of a network
// installation's database.

#include <QByteArray>
#include <QString>

#include <functional>

class TNetInfos {
 public:
  // "localhost" unless a network is present (an interface other than the loopback is up); then
  // the host name, or "localhost" when it cannot be had, upper-cased either way.
  static QString GetLocalHostName();
  // The same from the answers given: whether a network is present, and the host name (false when
  // it cannot be had).
  static QString LocalHostNameFor(bool networkPresent, const std::function<bool(QByteArray& name)>& hostName);
  // An interface other than the loopback is up and running.
  static bool NetworkPresent();
};
