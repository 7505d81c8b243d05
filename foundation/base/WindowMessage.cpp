/*
 * Wraps window messages in events: sending delivers a stack event and reads its answer, and
 * posting queues a heap event.
 */
#include "foundation/base/WindowMessage.h"

#include <QCoreApplication>

WindowMessageEvent::WindowMessageEvent(int message, qintptr wParam, QVariant lParam)
    : QEvent(TypeOf(message)), message_(message), wParam_(wParam), lParam_(std::move(lParam)) {}

WindowMessageEvent* AsWindowMessage(QEvent* event) { return dynamic_cast<WindowMessageEvent*>(event); }

qintptr SendWindowMessage(QObject* receiver, int message, qintptr wParam, const QVariant& lParam) {
  if (receiver == nullptr) return -1;
  WindowMessageEvent event(message, wParam, lParam);
  QCoreApplication::sendEvent(receiver, &event);
  // sendEvent returns only after delivery, so any answer the receiver set is already here.
  return event.Result();
}

void PostWindowMessage(QObject* receiver, int message, qintptr wParam, const QVariant& lParam) {
  if (receiver == nullptr) return;
  // Qt's event queue owns the posted event and deletes it after delivery.
  QCoreApplication::postEvent(receiver, new WindowMessageEvent(message, wParam, lParam));
}
