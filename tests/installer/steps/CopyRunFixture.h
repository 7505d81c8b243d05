#pragma once
// What the copy tests share, whether they drive a copy run or the page that shows one: the
// install parameters of a full installation, and a CD set of three discs with its configuration.

#include "installer/base/inst_CLASSES.h"

#include "tests/installer/base/InstallerFixture.h"
#include "tests/support/FileTree.h"
#include "tests/support/SpannedZipWriter.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

// A copy run's install parameters: a full installation into the folder, in German, with empty
// exclusion lists.
inline void SetFullInstallParams(const QString& folder) {
  SetInstallParam(QStringLiteral("INSTDIR"), folder, QStringLiteral("vFalse"));
  SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("VOLL"), QStringLiteral("0"));
  SetInstallParam(QStringLiteral("INSTSPRACHE"), QStringLiteral("de"), QString());
  SetInstallParam(QStringLiteral("INSTERROR"), QString(), QStringLiteral("0"));
  for (const char* name : {"NOCOPYLIST", "NOCOPYDIRLIST", "NOUPDATELIST"}) SetInstallParam(QLatin1String(name), {}, {});
}

// Bytes of a pattern that differs from seed to seed.
inline QByteArray PatternBytes(qsizetype size, char seed) {
  QByteArray bytes(size, '\0');
  for (qsizetype i = 0; i < size; ++i) bytes[i] = char(seed + i * 31 + i / 977);
  return bytes;
}

// A full installation from a CD set of three discs.
class CdSetTest : public InstallerTest {
 protected:
  void SetUp() override {
    InstallerTest::SetUp();
    // A folder named like the price files: only an entry's own path may send it to LOCAL.
    instDir = root() + QStringLiteral("/opt/PREISEKATALOG");
    SetFullInstallParams(instDir);
  }

  // The three discs: disc 1 in set/CD1 (the start root), the others where the test says, each
  // with its marker unless told otherwise.
  void writeSet(const QList<TestZipEntry>& entries, const QStringList& discFolders, const QByteArray& files2gb = {}) {
    writeSet(makeSpannedZip(entries, cuts(entries)), discFolders, files2gb);
  }
  void writeSet(const TestZipArchive& archive, const QStringList& discFolders, const QByteArray& files2gb = {}) {
    writeSpannedZip(archive, discFolders, true);
    for (int i = 0; i < discFolders.size(); ++i)
      writeFile(QDir(root()).relativeFilePath(discFolders[i]) + QStringLiteral("/CdInfo.txt"), "CD" + QByteArray::number(i + 1) + "\r\n");
    openConfig("<INSTALL><StartRootPath>s" + discFolders.first().toUtf8() + "</StartRootPath>" + files2gb + "</INSTALL>", "CDSATZ=\"True\"");
  }
  // Three volumes, cut inside the archive's data.
  static QList<qint64> cuts(const QList<TestZipEntry>& entries) {
    const qint64 size = makeSpannedZip(entries, {}).volumes.first().size();
    return {size / 3, 2 * size / 3};
  }
  QString disc(int n) const { return root() + QStringLiteral("/set/CD%1").arg(n); }
  QString inst(const QString& relative) const { return instDir + QLatin1Char('/') + relative; }
  QStringList logList(const char* name) const { return UninstallLogList(instDir, QLatin1String(name)); }
  static QStringList tree(const QString& folder) { return FilesBelow(folder); }

  QString instDir;
};

}  // namespace testsupport
