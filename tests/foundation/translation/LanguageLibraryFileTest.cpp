/*
 * Checks that WriteLanguageLibrary and ReadLanguageLibrary round-trip every header field, the flag
 * bytes and the numbered texts, and that GetFileVersionText also sees the written version. A
 * hand-written file shows how reading still succeeds when header fields are absent or do not
 * parse: those fields are listed in missingFields, and text lines without a positive number are
 * skipped. Foreign or absent files make the reader return false and leave an error code in
 * platform::lastError. The escape helpers are checked on their own.
 */
#include "foundation/translation/LanguageLibraryFile.h"

#include "foundation/system/_4process.h"
#include "platform/LastError.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using LanguageLibraryFileTest = testsupport::TempEnvironmentTest;

TEST_F(LanguageLibraryFileTest, WhatIsWrittenReadsBack) {
  TLanguageLibraryData data;
  data.author = QStringLiteral("Korvane");
  data.description = QStringLiteral("Textes\tfrançais\nà deux lignes");
  data.code = QStringLiteral("FR");
  data.fullName = QStringLiteral("Français");
  data.languageId = 1036;
  data.maxEntry = 3;
  data.version = QStringLiteral("1.2.3.4");
  data.flagPng = QByteArray("\x89PNG\x00\x01", 6);
  // Tab, carriage return, newline, backslashes, an empty text and characters outside the basic
  // plane all have to pass through the escaping on write and the unescaping on read.
  data.texts = {{1, QStringLiteral("Annuler")},
                {2, QStringLiteral("C:\\chemin\\\t\r\n fin\\")},
                {3, QString()},
                {4001, QStringLiteral("Ελληνικά 😀")}};
  const QString path = root() + QStringLiteral("/fr.dll");
  WriteLanguageLibrary(path, data);

  TLanguageLibraryData read;
  ASSERT_TRUE(ReadLanguageLibrary(path, read));
  EXPECT_EQ(read.author, data.author);
  EXPECT_EQ(read.description, data.description);
  EXPECT_EQ(read.code, data.code);
  EXPECT_EQ(read.fullName, data.fullName);
  EXPECT_EQ(read.languageId, 1036);
  EXPECT_EQ(read.maxEntry, 3);
  EXPECT_EQ(read.version, data.version);
  EXPECT_EQ(read.flagPng, data.flagPng);
  EXPECT_EQ(read.texts, data.texts);
  EXPECT_TRUE(read.missingFields.isEmpty());
  // The version is where every versioned file of the system carries it.
  EXPECT_EQ(GetFileVersionText(path), QStringLiteral("1.2.3.4"));
}

TEST_F(LanguageLibraryFileTest, MissingOrMalformedFieldsAreListed) {
  const QString path = writeFile(QStringLiteral("x.dll"),
                                 QByteArray(kLanguageLibraryMagic) +
                                     "\r\nAuthor=a\r\nSPK=EN\r\nFullName=English\r\nSpkId=12x\r\nMaxEntry=2\r\n"
                                     "\r\n1\tOne\r\n2\tTwo\r\nthree\tbad\r\n0\tzero\r\n");
  TLanguageLibraryData read;
  ASSERT_TRUE(ReadLanguageLibrary(path, read));
  // Description is absent and SpkId=12x does not parse, so both are listed. The lines numbered
  // "three" and 0 give no texts, which leaves only 1 and 2.
  EXPECT_EQ(read.missingFields, (QStringList{QStringLiteral("Description"), QStringLiteral("SpkId")}));
  EXPECT_EQ(read.texts, (QMap<int, QString>{{1, QStringLiteral("One")}, {2, QStringLiteral("Two")}}));
  EXPECT_TRUE(read.version.isEmpty());
  EXPECT_TRUE(GetFileVersionText(path).isEmpty());
}

TEST_F(LanguageLibraryFileTest, ForeignAndMissingFilesAreNoLibraries) {
  TLanguageLibraryData read;
  // The error is reset first, so the codes checked below come from these calls: ENOEXEC for a file
  // without the library magic and ENOENT for a path that does not exist.
  platform::setLastError(0);
  EXPECT_FALSE(ReadLanguageLibrary(writeFile(QStringLiteral("a.dll"), "MZ\x90"), read));
  EXPECT_EQ(platform::lastError().code, ENOEXEC);
  EXPECT_FALSE(ReadLanguageLibrary(root() + QStringLiteral("/missing.dll"), read));
  EXPECT_EQ(platform::lastError().code, ENOENT);
}

TEST(LanguageLibraryFile, EscapesRoundTrip) {
  EXPECT_EQ(EscapeLanguageText(QStringLiteral("a\\b\tc\rd\ne")), QStringLiteral("a\\\\b\\tc\\rd\\ne"));
  // An unknown escape such as \q gives the character itself, and a lone trailing backslash is
  // kept.
  EXPECT_EQ(UnescapeLanguageText(QStringLiteral("\\q\\")), QStringLiteral("q\\"));
}

}  // namespace
