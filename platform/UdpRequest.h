#pragma once
// One UDP request to one host and its answer: what asking a service that answers datagrams (the
// SQL Server Browser) takes. The host is asked, never the network: broadcast addresses are
// refused and the socket is not allowed to broadcast.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace platform {

// Sends the request to host:port (IPv4, a name or an address) and gives the first datagram that
// comes back within the time-out; empty when the host cannot be found, refuses the request or
// gives no answer in time.
QByteArray udpRequest(const QString& host, quint16 port, const QByteArray& request, int timeoutMs);

}  // namespace platform
