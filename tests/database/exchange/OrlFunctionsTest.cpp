/*
 * Tests the function table that OrlFunctions returns: the mapping of old function paths, merging
 * on registration, and filling and emptying at start and end.
 */
#include "database/exchange/OrlFunctions.h"

#include <gtest/gtest.h>

namespace {

class OrlFunctionsTest : public ::testing::Test {
 protected:
  // The table outlives a test, so it is emptied before and after each one.
  void SetUp() override { FinalizeOrlFunctions(); }
  void TearDown() override { FinalizeOrlFunctions(); }
  // A linear search by exact path, returning null when no entry matches.
  static const TOrlFunction* find(const QString& path) {
    for (const TOrlFunction& entry : OrlFunctions())
      if (entry.Path == path) return &entry;
    return nullptr;
  }
};

// The first matching rule wins, the comparison is exact and case-sensitive, and a path no rule
// matches comes back as it was.
TEST_F(OrlFunctionsTest, MapsOldPathsFirstMatchWinsAndLeavesOthers) {
  const struct {
    const char* oldPath;
    const char* newPath;
  } rows[] = {
      {"Extras\\Einstellungen", "Configuration\\Settings"},
      {"Tools\\Baugruppe", "EditMenu\\Modules"},  // not the later "Tools\Modul"
      {"Tools\\KapitelDelHierarchisch", "EditMenu\\DeleteChapters"},
      {"Import\\Stücklisten", "Import\\PartsList"},
      {"Extras", "Configuration"},
      {"extras", "extras"},  // exact comparison
      {"Extras\\", "Extras\\"},
      {"Configuration\\Settings", "Configuration\\Settings"},
      {"", ""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(MapOldFunctionPath(QString::fromUtf8(row.oldPath)), QString::fromUtf8(row.newPath)) << row.oldPath;
}

TEST_F(OrlFunctionsTest, RegisteringTwiceKeepsOneEntryWithTheNewCaption) {
  RegisterOrlFunction(QStringLiteral("Extras\\Einstellungen"), QStringLiteral("!!Einstellungen"),
                      {QByteArrayLiteral("Quillsmith")}, 1, 2, 3, 7);
  // The old path maps onto the new one, so this second call finds the first entry again instead of
  // adding a second.
  RegisterOrlFunction(QStringLiteral("Configuration\\Settings"), QStringLiteral("!!Neue Einstellungen"), {}, 9, 9,
                      9, 0);
  ASSERT_EQ(OrlFunctions().size(), 1);
  const TOrlFunction& entry = OrlFunctions().first();
  EXPECT_EQ(entry.Path, QStringLiteral("Configuration\\Settings"));
  EXPECT_EQ(entry.Caption, QStringLiteral("!!Neue Einstellungen"));
  // Only the caption changes.
  EXPECT_EQ(entry.ModuleNames, QList<QByteArray>{QByteArrayLiteral("Quillsmith")});
  EXPECT_EQ(entry.Value1, 1);
  EXPECT_EQ(entry.Value3, 3);
  EXPECT_EQ(entry.Flag, 7);
}

TEST_F(OrlFunctionsTest, StartUpRegistersTheTenTopEntriesAndTheEndEmptiesTheTable) {
  InitializeOrlFunctions();
  // Start-up registers exactly ten entries, from "Datei" first to "nin" last.
  ASSERT_EQ(OrlFunctions().size(), 10);
  EXPECT_EQ(OrlFunctions().first().Path, QStringLiteral("Datei"));
  EXPECT_EQ(OrlFunctions().last().Path, QStringLiteral("nin"));
  EXPECT_EQ(OrlFunctions().last().Caption, QStringLiteral("Nin"));
  const TOrlFunction* newProject = find(QStringLiteral("Datei\\Neues Projekt"));
  ASSERT_NE(newProject, nullptr);
  EXPECT_EQ(newProject->ModuleNames, QList<QByteArray>{QByteArrayLiteral("Quillsmith")});
  EXPECT_EQ(newProject->Flag, 1);
  const TOrlFunction* tools = find(QStringLiteral("Tools"));
  ASSERT_NE(tools, nullptr);
  // An entry registered without module names keeps an empty list.
  EXPECT_TRUE(tools->ModuleNames.isEmpty());
  FinalizeOrlFunctions();
  EXPECT_TRUE(OrlFunctions().isEmpty());
}

}  // namespace
