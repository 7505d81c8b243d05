#pragma once
// Configuration files written by the tests of the store.

#include <QByteArray>

namespace testsupport {

// A configuration file whose root holds the content as it is given.
inline QByteArray ConfigDocument(const QByteArray& rootContent) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.1\">" + rootContent + "</KORVANE>";
}

}  // namespace testsupport
