/*
 * Resolves an IPv4 host, sends one datagram over a connected socket, and waits with poll for a
 * single reply.
 */
#include "platform/UdpRequest.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

QByteArray udpRequest(const QString& host, quint16 port, const QByteArray& request, int timeoutMs) {
  if (host.isEmpty()) return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0 ||
      found == nullptr)
    return {};
  const sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  freeaddrinfo(found);
  if (address.sin_addr.s_addr == htonl(INADDR_BROADCAST)) return {};
  const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return {};
  QByteArray answer;
  // Connected, so that a refusal (no service on the port) ends the wait at once.
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::send(socket, request.constData(), size_t(request.size()), 0) == request.size()) {
    pollfd wait{socket, POLLIN, 0};
    if (::poll(&wait, 1, timeoutMs) == 1 && (wait.revents & POLLIN) != 0) {
      // 65535 bytes holds any UDP payload, so the first datagram is read whole and the buffer is
      // then shrunk to its length. A failed or empty receive gives an empty answer.
      answer.resize(65535);
      const ssize_t received = ::recv(socket, answer.data(), size_t(answer.size()), 0);
      answer.resize(received > 0 ? qsizetype(received) : 0);
    }
  }
  ::close(socket);
  return answer;
}

}  // namespace platform
