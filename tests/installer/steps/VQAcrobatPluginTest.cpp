/*
 * Tests the Acrobat plug-in step: CopyIfNewer over a table of target states, and
 * InstallAcrobatPlugin with no program registered and with a Reader registered under
 * HKEY_CLASSES_ROOT. registerServer writes the ProgID's CLSID and that class's server path, which
 * GetReaderFolder reads.
 */
#include "installer/steps/VQAcrobatPlugin.h"

#include "foundation/base/UnicodeHelperRegistry.h"

#include "tests/installer/base/InstallerFixture.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using testsupport::TempEnvironmentTest;

// An ASSERT here ends only this helper, not the test that calls it.
void setAge(const QString& path, const QDateTime& time) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// One case; a negative age makes the target older than the source.
struct CopyRow {
  const char* name;
  bool targetExists;
  int targetAgeSeconds;  // relative to the source
  bool copied;
};

class CopyIfNewerCases : public TempEnvironmentTest, public ::testing::WithParamInterface<CopyRow> {};

TEST_P(CopyIfNewerCases, CopiesOnlyOverAMissingOrOlderTarget) {
  // The source is a day old, so a target 60 seconds newer is still in the past.
  const QDateTime sourceTime = QDateTime::currentDateTime().addDays(-1);
  const QString source = writeFile(QStringLiteral("medium/plugin.api"), "new plug-in");
  setAge(source, sourceTime);
  const QString target = root() + QStringLiteral("/reader/plugin.api");
  if (GetParam().targetExists) {
    writeFile(QStringLiteral("reader/plugin.api"), "installed");
    // For example, TargetOlder puts the target 60 s before the source and it is copied, while
    // TargetSameAge leaves an equal time and no copy.
    setAge(target, sourceTime.addSecs(GetParam().targetAgeSeconds));
  }
  CopyIfNewer(source, target);
  EXPECT_EQ(contentOf(target), GetParam().copied ? QByteArray("new plug-in") : QByteArray("installed"));
}

// Each row's name becomes its test's name.
INSTANTIATE_TEST_SUITE_P(VQAcrobatPlugin, CopyIfNewerCases,
                         ::testing::Values(CopyRow{"TargetMissing", false, 0, true}, CopyRow{"TargetOlder", true, -60, true},
                                           CopyRow{"TargetSameAge", true, 0, false}, CopyRow{"TargetNewer", true, 60, false}),
                         [](const ::testing::TestParamInfo<CopyRow>& row) { return std::string(row.param.name); });

class AcrobatPlugin : public TempEnvironmentTest {
 protected:
  // Registers a ProgID's class with a server path, as the programs' installers do.
  static void registerServer(const QString& progId, const QString& serverKey, const QString& path) {
    // The class id is only the ProgID in braces; it only has to lead from one key to the other.
    const QString classId = QStringLiteral("{%1}").arg(progId);
    WriteRegWideString(HKEY_CLASSES_ROOT, progId + QStringLiteral("\\CLSID"), QString(), classId);
    WriteRegWideString(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + classId + QLatin1Char('\\') + serverKey, QString(), path);
  }
};

// No program found is success, yet a plug-in missing from the medium still fails.
TEST_F(AcrobatPlugin, WithoutAcrobatOrReaderNothingIsCopiedAndThatIsNoFailure) {
  const QString medium = makeDir(QStringLiteral("medium"));
  writeFile(QStringLiteral("medium/QXFulltextCreator.api"), "plug-in");
  EXPECT_TRUE(InstallAcrobatPlugin(medium, QStringLiteral("QXFulltextCreator.api")));
  EXPECT_EQ(GetComServerFolder(QStringLiteral("AcroExch.App"), QStringLiteral("LocalServer32")), QString());
  EXPECT_FALSE(InstallAcrobatPlugin(medium, QStringLiteral("missing.api")));
}

TEST_F(AcrobatPlugin, ARegisteredReaderGetsThePluginInItsPluginFolder) {
  const QString medium = makeDir(QStringLiteral("medium"));
  writeFile(QStringLiteral("medium/QXFulltextCreator.api"), "plug-in");
  const QString reader = makeDir(QStringLiteral("Reader 11/Reader"));
  // The path is quoted and names a file in ActiveX below the reader folder.
  registerServer(QStringLiteral("PDF.PdfCtrl.5"), QStringLiteral("InprocServer32"),
                 QLatin1Char('"') + reader + QStringLiteral("/ActiveX/AcroPDF.dll\""));
  // The quotes are dropped and the DLL's folder's parent is taken: reader/ActiveX/AcroPDF.dll
  // gives reader.
  EXPECT_EQ(GetReaderFolder(), reader);
  EXPECT_TRUE(InstallAcrobatPlugin(medium, QStringLiteral("QXFulltextCreator.api")));
  EXPECT_EQ(contentOf(reader + QStringLiteral("/Plug_ins/QXFulltextCreator.api")), QByteArray("plug-in"));
}

}  // namespace
