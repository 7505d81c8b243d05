/*
 * Checks the helpers for splitting and joining names at a character, hex time stamps of a day
 * count or a date and of now, a table of country codes, the current user's name, and handing a
 * target to the desktop's document opener. The user-name tests need root: the known-account case
 * runs in the test process, while the unknown-account cases call the function in a forked child
 * that switches to a uid the user database does not know. This lets those cases reach the
 * environment fallback without changing the identity of the test process.
 */
#include "foundation/system/OrlHelper.h"

#include "foundation/system/_4System.h"
#include "foundation/system/_4process.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/RecordingDocumentOpener.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <ctime>
#include <unistd.h>

namespace {

TEST(SplitAtChar, CutsAtTheFirstOccurrenceOnly) {
  QByteArray before = "x";
  QByteArray after = "y";
  // The first '.' splits the text, and the rest goes to after with its dots intact.
  SplitAtChar(before, after, "a.b.c", '.');
  EXPECT_EQ(before, "a");
  EXPECT_EQ(after, "b.c");
  // When the character is missing, both outputs are cleared rather than left holding the "a" and
  // "b.c" of the call before.
  SplitAtChar(before, after, "abc", '.');
  EXPECT_TRUE(before.isEmpty());
  EXPECT_TRUE(after.isEmpty());

  QString table;
  QString field;
  SplitAtCharW(table, field, QStringLiteral("T_ARTIKEL.NR_Ä"), QLatin1Char('.'));
  EXPECT_EQ(JoinWithDotW(table, field), QStringLiteral("T_ARTIKEL.NR_Ä"));
  // A separator on its own gives two empty halves.
  SplitAtCharW(table, field, QStringLiteral("."), QLatin1Char('.'));
  EXPECT_TRUE(table.isEmpty() && field.isEmpty());
  EXPECT_EQ(JoinWithDot("T", "F"), "T.F");
}

TEST(DateTimeToHexStamp, CountsDaysFrom1959AndTheDayIn65535ths) {
  // The stamp is eight hex digits. The first four count days from 21900, and the last four are the
  // fraction of the day times 65535, so half a day is 0x8000.
  EXPECT_EQ(DateTimeToHexStamp(21900.5), QStringLiteral("00008000"));  // 32767.5 rounds away from zero
  // This is day 1, and 0.25 × 65535 = 16383.75 rounds to 16384 = 0x4000.
  EXPECT_EQ(DateTimeToHexStamp(21901.25), QStringLiteral("00014000"));
  // A date gives the same stamp as its day number, so noon on 16 December 1959 is day 21900.5. For
  // 1 March 2024 at 18:00 this gives 23452 = 0x5B9C and 49151 = 0xBFFF.
  EXPECT_EQ(DateTimeToHexStamp(QDateTime(QDate(1959, 12, 16), QTime(12, 0))), QStringLiteral("00008000"));
  // 1 March 2024 is day 45352: 23452 days after the stamp's epoch.
  EXPECT_EQ(DateTimeToHexStamp(QDateTime(QDate(2024, 3, 1), QTime(18, 0))), QStringLiteral("5B9CBFFF"));  // 0.75 x 65535 = 49151.25
  // Now's stamp has the same fixed width of eight characters.
  EXPECT_EQ(NowHexStamp().size(), 8);
}

// The stamp of now is local time, also in a zone whose offset is no whole hour.
TEST(NowHexStamp, IsTheLocalTimeOfNow) {
  // Both the value and whether TZ was set at all are kept, so an unset TZ ends unset again rather
  // than set to empty.
  const QByteArray zone = qgetenv("TZ");
  const bool hadZone = qEnvironmentVariableIsSet("TZ");
  for (const char* tz : {"UTC0", "XYZ-5:45", "ABC+9:30"}) {
    SCOPED_TRACE(tz);
    qputenv("TZ", tz);
    // tzset makes the C library read the new TZ before any local time is taken in this zone.
    tzset();
    // Fixed-width upper-case hex sorts as the numbers do.
    const QString before = DateTimeToHexStamp(QDateTime::currentDateTime());
    const QString now = NowHexStamp();
    const QString after = DateTimeToHexStamp(QDateTime::currentDateTime());
    // Now's stamp must lie between two clock readings taken around it in the same zone. A stamp
    // taken in another zone would fall outside this window for the zones with an offset.
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
  }
  if (hadZone)
    qputenv("TZ", zone);
  else
    qunsetenv("TZ");
  tzset();
}

TEST(TLDCodeToDefaultLang, KeepsTheCataloguesTable) {
  // Entries are checked at fixed indices, so a row inserted or removed before them makes this test
  // fail.
  EXPECT_EQ(QStringView(TLDCodeToDefaultLang[4].TLD), u"AR");
  EXPECT_EQ(QStringView(TLDCodeToDefaultLang[4].Languages), u"NL");
  EXPECT_EQ(QStringView(TLDCodeToDefaultLang[7].Languages), u"DE,FR,IT");
  EXPECT_EQ(QStringView(TLDCodeToDefaultLang[19].TLD), u"UK");
}

class GetCurrentUserNameTest : public testsupport::TempEnvironmentTest {
 protected:
  // The name as a process finds it whose account the user database does not know.
  static QString asUnknownAccount(bool withDomain, bool computerName) {
    // setuid changes only the forked child. The child's returned bytes become the result, and a
    // failed setuid returns a marker text that matches no expected name.
    return QString::fromUtf8(testsupport::runInForkedChild([=] {
      if (setuid(54321) != 0) return QByteArray("setuid failed");
      return GetCurrentUserName(withDomain, computerName).toUtf8();
    }));
  }
};

TEST_F(GetCurrentUserNameTest, TheWorkstationUserWithTheComputerAsDomain) {
  // asUnknownAccount needs root to switch to an arbitrary uid, and root's own account is the
  // known-account case here.
  ASSERT_EQ(geteuid(), 0u) << "the tests run as root";
  // A different USERNAME shows that a known account wins over the environment.
  setEnv("USERNAME", QStringLiteral("someone-else"));
  EXPECT_EQ(GetCurrentUserName(false, false), QStringLiteral("root"));
  // With the domain asked for, the computer's name stands as the domain, joined to the name with a
  // backslash.
  EXPECT_EQ(GetCurrentUserName(true, false), GetLocalComputerName() + QStringLiteral("\\root"));
}

TEST_F(GetCurrentUserNameTest, AnUnknownAccountFallsBackToTheEnvironment) {
  setEnv("USERNAME", QStringLiteral("anna"));
  setEnv("USERDOMAIN", QStringLiteral("WERK"));
  EXPECT_EQ(asUnknownAccount(true, false), QStringLiteral("WERK\\anna"));
  EXPECT_EQ(asUnknownAccount(false, false), QStringLiteral("anna"));

  // No domain anywhere: the computer's name only when asked for.
  setEnv("USERDOMAIN", QString());
  // With computerName true, the local computer's name fills the missing domain.
  EXPECT_EQ(asUnknownAccount(true, true), GetLocalComputerName() + QStringLiteral("\\anna"));
  EXPECT_EQ(asUnknownAccount(true, false), QStringLiteral("anna"));

  // No name anywhere: the default user.
  setEnv("USERNAME", QString());
  // Even with the domain and the computer asked for, a missing name gives this fixed default with
  // no domain prefix.
  EXPECT_EQ(asUnknownAccount(true, true), QStringLiteral("ZMB-Default-User"));
}

class OpenDocumentTest : public testsupport::TempEnvironmentTest {};

TEST_F(OpenDocumentTest, HandsTheTargetToTheDesktopsOpener) {
  testsupport::RecordingDocumentOpener opener;
  // An empty target must not reach the opener, so the recorded list holds only the URL.
  OpenDocument(QString());
  OpenDocument(QStringLiteral("https://example.org/catalogue"));
  EXPECT_EQ(opener.opened, QStringList{QStringLiteral("https://example.org/catalogue")});
}

}  // namespace
