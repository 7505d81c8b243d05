#pragma once
// The kernel's address of a name of the abstract socket namespace as Qt's local sockets use it,
// for a test's own process of another user that must meet an installer there with plain socket
// calls (a process that gave up root cannot go on with the test's Qt objects).

#include <QByteArray>
#include <QFile>
#include <QLocalServer>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>

namespace testsupport {

struct AbstractSocketAddress {
  sockaddr_un address{};
  socklen_t size = 0;
};

// Qt gives an abstract name either its own length or the whole of sun_path, padded with zero
// bytes: a throw-away server of Qt's tells which, as the kernel recorded its address.
inline AbstractSocketAddress AbstractAddressOf(const QString& name) {
  QLocalServer probe;
  probe.setSocketOptions(QLocalServer::AbstractNamespaceOption);
  const QString probeName = name + QStringLiteral("-address-probe");
  AbstractSocketAddress result;
  sockaddr_un probed{};
  socklen_t probedSize = sizeof probed;
  if (!probe.listen(probeName) ||
      ::getsockname(int(probe.socketDescriptor()), reinterpret_cast<sockaddr*>(&probed), &probedSize) != 0)
    return result;
  const QByteArray encoded = QFile::encodeName(name);
  const bool padded = probedSize == sizeof(sockaddr_un);
  result.address.sun_family = AF_UNIX;
  std::memcpy(result.address.sun_path + 1, encoded.constData(),
              std::min(size_t(encoded.size()), sizeof result.address.sun_path - 1));
  result.size = padded ? socklen_t(sizeof(sockaddr_un)) : socklen_t(offsetof(sockaddr_un, sun_path) + 1 + encoded.size());
  return result;
}

}  // namespace testsupport
