#pragma once
// The volume check under test: the install parameters of a full installation from a medium in
// the test's folder into opt/Katalog there, and a free-space figure the test sets.

#include "installer/base/inst_CLASSES.h"
#include "installer/steps/inst_VolumeCheck.h"

#include "tests/installer/base/InstallerFixture.h"

namespace testsupport {

class FixedFreeSpace final : public TFreeSpaceProvider {
 public:
  qint64 FreeBytes(const QString& folder) const override {
    asked = folder;
    return bytes;
  }
  qint64 bytes = 0;
  mutable QString asked;
};

class VolumeCheckTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    instDir = root() + QStringLiteral("/opt/Katalog");
    SetInstallParam(QStringLiteral("INSTDIR"), instDir, QStringLiteral("vFalse"));
    SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("VOLL"), QStringLiteral("0"));
    for (const char* name : {"NOCOPYLIST", "NOCOPYDIRLIST", "NOUPDATELIST"}) SetInstallParam(QLatin1String(name), {}, {});
  }
  QString instDir;
  FixedFreeSpace free;
};

}  // namespace testsupport
