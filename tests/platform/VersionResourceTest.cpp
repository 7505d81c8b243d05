/*
 * Checks that a version resource built in memory survives formatVersionResource and
 * parseVersionResource with its translations, and that readVersionResource finds a block in a data
 * file only at the start of a line. It also checks that a block without its end, a missing file
 * and a program without a version section all read as nullopt.
 */
#include "platform/VersionResource.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

class VersionResourceTest : public testsupport::TempEnvironmentTest {};

TEST_F(VersionResourceTest, FormattedBlockReadsBackWithItsTranslations) {
  platform::VersionResource resource;
  // Values set without a translation go under this one, and lookups without a translation read
  // from it.
  resource.defaultTranslation = QStringLiteral("040704B0");
  resource.setValue(QStringLiteral("FileVersion"), QStringLiteral("2.1.0.7"));
  resource.setValue(QStringLiteral("ProductName"), QStringLiteral("Katalog Ü"));
  // The same key under a second translation is kept apart from the default one and does not
  // replace it.
  resource.setValue(QStringLiteral("FileVersion"), QStringLiteral("2.1.0.8"), QStringLiteral("040904E4"));

  const auto read = platform::parseVersionResource(platform::formatVersionResource(resource));
  ASSERT_TRUE(read.has_value());
  // Keys are matched regardless of case: "fileversion" finds "FileVersion".
  EXPECT_EQ(read->value(QStringLiteral("fileversion")), QStringLiteral("2.1.0.7"));
  // Translation codes are matched regardless of case as well.
  EXPECT_EQ(read->value(QStringLiteral("FileVersion"), QStringLiteral("040704b0")), QStringLiteral("2.1.0.7"));
  EXPECT_EQ(read->value(QStringLiteral("FileVersion"), QStringLiteral("040904E4")), QStringLiteral("2.1.0.8"));
  EXPECT_EQ(read->value(QStringLiteral("ProductName")), QStringLiteral("Katalog Ü"));
  // A key set only under the default translation reads as empty under another one: there is no
  // fallback to the default.
  EXPECT_EQ(read->value(QStringLiteral("ProductName"), QStringLiteral("040904E4")), QString());
}

TEST_F(VersionResourceTest, ADataFileCarriesItsBlockAtTheStartOfALine) {
  const QString file = writeFile(QStringLiteral("lang_en.lng"),
                                 "Author=Someone\nDescription=no ORL-VERSIONINFO here\n"
                                 "ORL-VERSIONINFO\nFileVersion=1.2.3.4\nEND-ORL-VERSIONINFO\n4001\tText\n");
  const auto read = platform::readVersionResource(file);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->value(QStringLiteral("FileVersion")), QStringLiteral("1.2.3.4"));

  // A block without its end is no block.
  const QString cut = writeFile(QStringLiteral("cut.lng"), "ORL-VERSIONINFO\nFileVersion=1.2.3.4\n");
  EXPECT_FALSE(platform::readVersionResource(cut).has_value());
  EXPECT_FALSE(platform::readVersionResource(root() + QStringLiteral("/missing")).has_value());
}

TEST_F(VersionResourceTest, AProgramIsReadOnlyThroughItsVersionSection) {
  // This program holds the marker text as data (the reader's own constants) but was built
  // without a version section.
  EXPECT_FALSE(platform::readVersionResource(QCoreApplication::applicationFilePath()).has_value());
}

}  // namespace
