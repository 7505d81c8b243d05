#include "installer/main/SingleInstance.h"

#include "platform/SystemInfo.h"
#include "platform/SystemRoot.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSingleInstance, "korvane.install.instance")

namespace {

const QByteArray kRaiseRequest = "raise\n";
// How long a later start waits for the first one to take its request.
constexpr int kRequestTimeoutMs = 5000;

}  // namespace

QString TSingleInstance::NameFor(const QString& title) {
  const auto account = platform::processAccount();
  QString name = title + QLatin1Char('-') +
                 (account ? QString::number(account->uid) : qEnvironmentVariable("USER"));
  const QString root = platform::systemRoot();
  if (root != QLatin1String("/"))
    name += QLatin1Char('-') +
            QString::fromLatin1(QCryptographicHash::hash(root.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
  return name;
}

TSingleInstance::TSingleInstance(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

TSingleInstance::~TSingleInstance() { Release(); }

bool TSingleInstance::Acquire() {
  if (Held()) return true;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
  connect(server_, &QLocalServer::newConnection, this, &TSingleInstance::serveConnection);
  if (server_->listen(name_)) return true;
  const QAbstractSocket::SocketError error = server_->serverError();
  const QString reason = server_->errorString();
  delete server_;
  server_ = nullptr;
  if (error != QAbstractSocket::AddressInUseError) {
    // Without a socket there is no second-start test; the installer still runs.
    qCWarning(lcSingleInstance).noquote() << "No single-instance test:" << reason;
    return true;
  }
  QLocalSocket socket;
  socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  socket.connectToServer(name_);
  if (!socket.waitForConnected(kRequestTimeoutMs) || !platform::isPeerOfThisUser(socket.socketDescriptor())) {
    // Whoever holds the name is no installer of this user (another user took it, or it takes no
    // connections): it neither stops this one nor hears from it.
    socket.abort();
    qCWarning(lcSingleInstance).noquote()
        << QStringLiteral("No single-instance test: the name \"%1\" is held by a process that is no installer of this user.")
               .arg(name_);
    return true;
  }
  socket.write(kRaiseRequest);
  socket.waitForBytesWritten(kRequestTimeoutMs);
  // The first installer closes the connection once it has read the request.
  socket.waitForDisconnected(kRequestTimeoutMs);
  return false;
}

void TSingleInstance::Release() {
  delete server_;
  server_ = nullptr;
}

bool TSingleInstance::Held() const { return server_ != nullptr && server_->isListening(); }

void TSingleInstance::serveConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (!platform::isPeerOfThisUser(socket->socketDescriptor())) {
      // Another user's process is not heard: it may not raise this user's window.
      socket->abort();
      socket->deleteLater();
      continue;
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const auto readRequest = [this, socket] {
      if (!socket->canReadLine()) return;
      const QByteArray request = socket->readLine();
      socket->disconnectFromServer();
      if (request == kRaiseRequest && OnRaiseRequested) OnRaiseRequested();
    };
    connect(socket, &QLocalSocket::readyRead, this, readRequest);
    readRequest();
  }
}
