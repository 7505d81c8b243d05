#pragma once
// Collects the warnings (or the messages of another type) the code under test logs through Qt's
// message log, for as long as the object lives; other messages go on to the handler that was
// installed before.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

class CapturedWarnings {
 public:
  explicit CapturedWarnings(QtMsgType type = QtWarningMsg) : type_(type) {
    active() = this;
    previous_ = qInstallMessageHandler(&CapturedWarnings::handle);
  }
  ~CapturedWarnings() {
    qInstallMessageHandler(previous_);
    active() = nullptr;
  }
  CapturedWarnings(const CapturedWarnings&) = delete;
  CapturedWarnings& operator=(const CapturedWarnings&) = delete;

  QStringList messages;

 private:
  static CapturedWarnings*& active() {
    static CapturedWarnings* capture = nullptr;
    return capture;
  }
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    CapturedWarnings* capture = active();
    if (capture != nullptr && type == capture->type_)
      capture->messages << message;
    else if (capture != nullptr && capture->previous_ != nullptr)
      capture->previous_(type, context, message);
  }

  QtMsgType type_;
  QtMessageHandler previous_ = nullptr;
};

}  // namespace testsupport
