#pragma once
// The desktop's opener of documents for tests: records every target handed to it and reports it
// as opened. The application context's opener while the object lives.

#include "foundation/base/ApplicationContext.h"

#include <QString>
#include <QStringList>

namespace testsupport {

class RecordingDocumentOpener final : public IDocumentOpener {
 public:
  RecordingDocumentOpener() = default;
  RecordingDocumentOpener(const RecordingDocumentOpener&) = delete;
  RecordingDocumentOpener& operator=(const RecordingDocumentOpener&) = delete;

  bool Open(const QString& target) override {
    opened << target;
    return true;
  }

  QStringList opened;

 private:
  ContextOverride scope_{{.documentOpener = this}};
};

}  // namespace testsupport
