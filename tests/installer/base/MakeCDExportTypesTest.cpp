/*
 * Checks how export kinds and their names map onto each other, and which kind a configuration's
 * last export gives. The exact upper-case names give their kinds, and any other text, including
 * empty, lower-case or padded text, gives the CD kind. Every kind from CD to CD-and-tablet names
 * itself back and can start from its medium, while kinds outside that range throw.
 */
#include "installer/base/MakeCDExportTypes.h"

#include "foundation/base/SysUtils.h"

#include "tests/installer/base/InstallerFixture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::InstallerTest;

TEST(MakeCDExportTypes, NamesGiveTheirKindExactlyAndEverythingElseIsACd) {
  struct Row {
    const char* name;
    const char* text;
    int kind;
  };
  const Row rows[] = {
      {"CD", "CD", kExportCd},
      {"stick", "STICK", kExportStick},
      {"intranet", "INTRANET", kExportIntranet},
      {"tablet", "TABLET", kExportTablet},
      {"hybrid", "CDANDTABLET", kExportCdAndTablet},
      {"lower case is no name", "tablet", kExportCd},
      {"blank around", " TABLET", kExportCd},
      {"empty", "", kExportCd},
      {"unknown", "DVD", kExportCd},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ExportKindFromName(QString::fromLatin1(row.text)), row.kind);
  }
}

TEST(MakeCDExportTypes, EveryKindRunsFromItsMediumAndNamesItselfBack) {
  // The loop treats the kinds as consecutive integers from kExportCd to kExportCdAndTablet, so a
  // kind outside that range is not covered here.
  for (int kind = kExportCd; kind <= kExportCdAndTablet; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_TRUE(ExportKindCanStartFromMedium(kind));
    EXPECT_EQ(ExportKindFromName(ExportKindName(kind)), kind);
  }
  // Out-of-range kinds make both functions throw rather than fall back to a default kind.
  EXPECT_THROW(ExportKindName(5), Exception);
  EXPECT_THROW(ExportKindCanStartFromMedium(-1), Exception);
}

class ReadLastExportKind : public InstallerTest {};

TEST_F(ReadLastExportKind, TheConfigurationsLastExportNamesTheKind) {
  // The stored value carries a leading 's' that is not part of the name: "sCDANDTABLET" gives the
  // CDANDTABLET kind.
  openConfig("<VELDRA><Export><LastExportTyp>sCDANDTABLET</LastExportTyp></Export></VELDRA>");
  EXPECT_EQ(::ReadLastExportKind(config), kExportCdAndTablet);
}

TEST_F(ReadLastExportKind, AConfigurationWithoutALastExportIsACd) {
  openConfig("<INSTALL/>");
  // With no VELDRA\Export\LastExportTyp key at all, the result is the CD kind, as with an unknown
  // name.
  EXPECT_EQ(::ReadLastExportKind(config), kExportCd);
}

}  // namespace
