#pragma once
// Drives a modal dialog from a test: the action runs once the dialog's modal loop has started.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>

namespace testsupport {

template <class Dialog>
void whenShown(std::function<void(Dialog*)> action) {
  QTimer::singleShot(0, [action = std::move(action)] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    action(dialog);
  });
}

}  // namespace testsupport
