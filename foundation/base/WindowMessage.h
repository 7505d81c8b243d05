#pragma once
// Window messages between the system's own windows.
//
// A window message of the design (a number, wParam and lParam) travels as a WindowMessageEvent
// whose event type is QEvent::User + the number, so that every message number has its own type.
// Sending delivers it at once and gives the receiver's answer; posting queues it behind the events
// already waiting, as the design's posted messages are. lParam carries a value instead of a
// pointer: a text, a number, a record.

#include <QEvent>
#include <QObject>
#include <QVariant>
#include <QtGlobal>

inline constexpr int WM_USER = 0x0400;

class WindowMessageEvent final : public QEvent {
 public:
  WindowMessageEvent(int message, qintptr wParam, QVariant lParam);

  // The event type that carries the message number.
  static QEvent::Type TypeOf(int message) { return QEvent::Type(QEvent::User + message); }

  int Message() const { return message_; }
  qintptr WParam() const { return wParam_; }
  const QVariant& LParam() const { return lParam_; }
  // The receiver's answer to a sent message; 0 until it sets one.
  qintptr Result() const { return result_; }
  void SetResult(qintptr result) { result_ = result; }

 private:
  int message_;
  qintptr wParam_;
  QVariant lParam_;
  qintptr result_ = 0;
};

// The window message the event carries; nullptr for any other event.
WindowMessageEvent* AsWindowMessage(QEvent* event);

// Delivers the message to the receiver now and gives its answer (0 when it has none; -1 when there
// is no receiver).
qintptr SendWindowMessage(QObject* receiver, int message, qintptr wParam = 0, const QVariant& lParam = {});
// Queues the message for the receiver's thread; nothing happens when there is no receiver.
void PostWindowMessage(QObject* receiver, int message, qintptr wParam = 0, const QVariant& lParam = {});
