#pragma once
// A fixture with a configuration object over a real project file in the test's own folder.

#include "config/store/OrlConfigExe.h"

#include "tests/config/model/ModelTestSupport.h"
#include "tests/config/store/ConfigDocument.h"
#include "tests/foundation/translation/LanguageFixture.h"
#include "tests/support/FileWriteCounter.h"

#include <QFileInfo>

namespace testsupport {

class ConfigObjectTest : public LanguageTest {
 protected:
  // Writes "Data/Orl.vqk" with the content below its root (format version 1.1) and opens it.
  QString open(const QByteArray& rootContent) { return openDocument(ConfigDocument(rootContent)); }
  QString openDocument(const QByteArray& document) {
    path_ = writeFile(QStringLiteral("Data/Orl.vqk"), document);
    EXPECT_TRUE(config_.OpenFile(path_, true));
    return path_;
  }
  // Counts the writes of the open file from now on.
  FileWriteCounter writeCounter() const {
    return FileWriteCounter(QFileInfo(path_).path(), QFileInfo(path_).fileName());
  }

  TOrlConfigExe config_;
  QString path_;
};

}  // namespace testsupport
