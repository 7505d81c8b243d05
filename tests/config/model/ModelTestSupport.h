#pragma once
// Small helpers shared by the data-model test suites.

#include "foundation/base/SysUtils.h"

#include <gtest/gtest.h>

#include <QString>

// Texts in the tests are written as UTF-8 literals.
inline QString S(const char* text) { return QString::fromUtf8(text); }

// Runs the call and expects it to raise one of the system's exceptions with exactly that message.
template <class Call>
void ExpectExceptionMessage(const Call& call, const QString& message) {
  try {
    call();
    ADD_FAILURE() << "no exception, expected: " << message.toStdString();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), message);
  }
}
