/*
 * Tests how numbered window messages travel as Qt events. Each number maps to its own event type.
 * SendWindowMessage delivers at once and returns the handler's result, while PostWindowMessage
 * queues the message until posted events are processed. A null receiver is not delivered to.
 */
#include "foundation/base/WindowMessage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QList>

namespace {

// Answers message n with wParam * 2 and records what reached it.
class Receiver : public QObject {
 public:
  QList<int> messages;
  QList<QVariant> values;

 protected:
  bool event(QEvent* event) override {
    if (WindowMessageEvent* message = AsWindowMessage(event)) {
      messages << message->Message();
      values << message->LParam();
      // The result set here is what SendWindowMessage returns, so 21 comes back as 42.
      message->SetResult(message->WParam() * 2);
      return true;
    }
    return QObject::event(event);
  }
};

TEST(WindowMessage, EachNumberHasItsOwnEventTypeAndASentMessageGivesTheAnswer) {
  // The type is the message number added to QEvent::User: WM_USER + 101 is 1125.
  EXPECT_EQ(WindowMessageEvent::TypeOf(WM_USER + 101), QEvent::Type(QEvent::User + 1125));
  EXPECT_NE(WindowMessageEvent::TypeOf(1125), WindowMessageEvent::TypeOf(1126));
  Receiver receiver;
  EXPECT_EQ(SendWindowMessage(&receiver, 1132, 21, QStringLiteral("text")), 42);
  EXPECT_EQ(receiver.values, (QList<QVariant>{QStringLiteral("text")}));
  // With no receiver the send returns -1.
  EXPECT_EQ(SendWindowMessage(nullptr, 1132, 21), -1);
  QEvent plain(QEvent::User);
  EXPECT_EQ(AsWindowMessage(&plain), nullptr);
}

TEST(WindowMessage, PostedMessagesArriveLaterInOrder) {
  Receiver receiver;
  PostWindowMessage(&receiver, 1125);
  PostWindowMessage(&receiver, 1126);
  PostWindowMessage(nullptr, 1127);
  // Posting is asynchronous: nothing arrives until sendPostedEvents runs, and the post to null
  // never arrives.
  EXPECT_TRUE(receiver.messages.isEmpty());
  QCoreApplication::sendPostedEvents(&receiver);
  EXPECT_EQ(receiver.messages, (QList<int>{1125, 1126}));
}

}  // namespace
