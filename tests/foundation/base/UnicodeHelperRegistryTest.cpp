/*
 * Exercises the registry helpers against the file-backed store of a temporary environment. Writing
 * creates missing keys, key and value names match without regard to case, and strings are stored
 * as UTF-16. Reads fall back to a default unless the value exists with a non-string type. Deleting
 * values and keys, a store file made read-only, and WideMessageBox turning message-box flags into
 * a dialog-service request are covered too.
 */
#include "foundation/base/UnicodeHelperRegistry.h"

#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

namespace reg = platform::registry;

class UnicodeHelperRegistryTest : public testsupport::TempEnvironmentTest {
 protected:
  // Runs the call and returns the message of any EJclRegistryError it throws. Otherwise it returns
  // "<no error>", so a missing exception shows up as a mismatched string.
  template <typename Call>
  static QString registryError(Call&& call) {
    try {
      call();
    } catch (const EJclRegistryError& e) {
      return e.Message();
    }
    return QStringLiteral("<no error>");
  }
};

TEST_F(UnicodeHelperRegistryTest, WritingToAMissingKeyCreatesItWithAnEmptyUnnamedValue) {
  WriteRegWideString(HKEY_CURRENT_USER, QStringLiteral("\\Software\\Korvane\\Test"), QStringLiteral("Name"),
                     QStringLiteral("Wert \u00e4\u20ac"));
  // Besides the named value, the key gains an empty unnamed value, which reads back as an empty
  // string rather than the default "d".
  EXPECT_TRUE(RegKeyPresent(HKEY_CURRENT_USER, QStringLiteral("Software\\Korvane\\Test")));
  EXPECT_TRUE(RegValuePresent(HKEY_CURRENT_USER, QStringLiteral("Software\\Korvane\\Test"), QString()));
  EXPECT_EQ(ReadRegWideString(HKEY_CURRENT_USER, QStringLiteral("Software\\Korvane\\Test"), QString(), QStringLiteral("d")),
            QString());
  // Key path and value name are matched without regard to case.
  EXPECT_EQ(ReadRegWideString(HKEY_CURRENT_USER, QStringLiteral("software\\korvane\\test"), QStringLiteral("NAME"),
                              QStringLiteral("d")),
            QStringLiteral("Wert \u00e4\u20ac"));
  // Stored as UTF-16 without a terminator.
  reg::Value raw;
  ASSERT_EQ(reg::readValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Korvane\\Test"), QStringLiteral("Name"), raw).kind,
            platform::ErrorKind::None);
  EXPECT_EQ(raw.type, reg::ValueType::String);
  // "Wert äЄ" is 7 UTF-16 units, so the raw data is 14 bytes with no trailing zero unit.
  EXPECT_EQ(raw.data.size(), 2 * 7);
}

TEST_F(UnicodeHelperRegistryTest, WritingAValueKeepsTheUnnamedValueOfAnExistingKey) {
  // An unnamed value set first must survive later writes of other values to the same key.
  ASSERT_EQ(RegSetDefaultValue(HKEY_CLASSES_ROOT, QStringLiteral(".vqk"), QStringLiteral("Korvane.Project")), 0);
  WriteRegWideString(HKEY_CLASSES_ROOT, QStringLiteral(".vqk"), QStringLiteral("Content Type"), QStringLiteral("text/xml"));
  WriteRegDWord(HKEY_CLASSES_ROOT, QStringLiteral(".vqk"), QStringLiteral("Flags"), 3);
  EXPECT_EQ(ReadRegWideString(HKEY_CLASSES_ROOT, QStringLiteral(".vqk"), QString(), QString()),
            QStringLiteral("Korvane.Project"));
}

TEST_F(UnicodeHelperRegistryTest, ReadsStringsDefaultsAndRefusesOtherTypes) {
  const QString key = QStringLiteral("Software\\Types");
  // 4000000000 is above the largest int but fits a DWORD, and the raw check at the end confirms it
  // is stored as one.
  WriteRegDWord(HKEY_CURRENT_USER, key, QStringLiteral("Number"), 4000000000u);
  WriteRegIntText(HKEY_CURRENT_USER, key, QStringLiteral("Text"), -12);
  ASSERT_EQ(reg::setValue(HKEY_CURRENT_USER, key, QStringLiteral("Terminated"),
                          reg::Value::fromString(QStringLiteral("abc") + QChar(0))).kind,
            platform::ErrorKind::None);
  ASSERT_EQ(reg::setValue(HKEY_CURRENT_USER, key, QStringLiteral("Expand"),
                          reg::Value::fromString(QStringLiteral("%TEMP%"), reg::ValueType::ExpandString)).kind,
            platform::ErrorKind::None);

  // WriteRegIntText stores the number as text, so it reads back as "-12". A stored terminating
  // zero is stripped, and an expandable string comes back without %TEMP% being expanded.
  EXPECT_EQ(ReadRegWideString(HKEY_CURRENT_USER, key, QStringLiteral("Text"), QString()), QStringLiteral("-12"));
  EXPECT_EQ(ReadRegWideString(HKEY_CURRENT_USER, key, QStringLiteral("Terminated"), QString()), QStringLiteral("abc"));
  EXPECT_EQ(ReadRegWideString(HKEY_CURRENT_USER, key, QStringLiteral("Expand"), QString()), QStringLiteral("%TEMP%"));
  EXPECT_EQ(ReadRegWideString(HKEY_CURRENT_USER, key, QStringLiteral("Missing"), QStringLiteral("def")),
            QStringLiteral("def"));
  EXPECT_EQ(ReadRegWideString(HKEY_CURRENT_USER, QStringLiteral("No\\Key"), QStringLiteral("x"), QStringLiteral("def")),
            QStringLiteral("def"));
  // A DWORD value is not a string, so the read raises instead of returning the default. The
  // message joins key and value name with a backslash.
  EXPECT_EQ(registryError([&] { ReadRegWideString(HKEY_CURRENT_USER, key, QStringLiteral("Number"), QString()); }),
            QStringLiteral("Unable to open key \"Software\\Types\\Number\" for read"));
  QString text;
  // The strict variant also raises for a missing key, and the message shows the path without its
  // leading backslash.
  EXPECT_EQ(registryError([&] { ReadRegWideStringStrict(HKEY_CURRENT_USER, QStringLiteral("\\No\\Key"), QStringLiteral("v"), text); }),
            QStringLiteral("Unable to open key \"No\\Key\\v\" for read"));

  reg::Value raw;
  ASSERT_EQ(reg::readValue(HKEY_CURRENT_USER, key, QStringLiteral("Number"), raw).kind, platform::ErrorKind::None);
  EXPECT_EQ(raw, reg::Value::fromDWord(4000000000u));
}

TEST_F(UnicodeHelperRegistryTest, DeletingValuesAndKeys) {
  const QString key = QStringLiteral("Software\\Del");
  WriteRegWideString(HKEY_CURRENT_USER, key, QStringLiteral("a"), QStringLiteral("1"));
  WriteRegWideString(HKEY_CURRENT_USER, key + QStringLiteral("\\Sub"), QStringLiteral("b"), QStringLiteral("2"));

  // A present value is deleted (not only when a sub-key of its name exists).
  EXPECT_TRUE(DeleteRegValueChecked(HKEY_CURRENT_USER, key, QStringLiteral("A")));
  EXPECT_FALSE(RegValuePresent(HKEY_CURRENT_USER, key, QStringLiteral("a")));
  // A second delete finds nothing and returns false, as does deleting "Sub", which is a sub-key
  // and not a value; the sub-key stays. The unchecked DeleteRegValue raises in the same situation.
  EXPECT_FALSE(DeleteRegValueChecked(HKEY_CURRENT_USER, key, QStringLiteral("a")));
  EXPECT_FALSE(DeleteRegValueChecked(HKEY_CURRENT_USER, key, QStringLiteral("Sub")));
  EXPECT_TRUE(RegKeyPresent(HKEY_CURRENT_USER, key + QStringLiteral("\\Sub")));
  EXPECT_EQ(registryError([&] { DeleteRegValue(HKEY_CURRENT_USER, key, QStringLiteral("a")); }),
            QStringLiteral("Unable to open key \"Software\\Del\\a\" for write"));

  EXPECT_FALSE(RegRemoveKey(HKEY_CURRENT_USER, key));  // has a sub-key
  // RegRemoveKey does not find the path with a leading backslash, so only the form without it
  // removes the sub-key. After that the emptied parent can be removed.
  EXPECT_FALSE(RegRemoveKey(HKEY_CURRENT_USER, QStringLiteral("\\Software\\Del\\Sub")));
  EXPECT_TRUE(RegRemoveKey(HKEY_CURRENT_USER, key + QStringLiteral("\\Sub")));
  EXPECT_TRUE(RegRemoveKey(HKEY_CURRENT_USER, key));
  EXPECT_FALSE(RegKeyPresent(HKEY_CURRENT_USER, key));
}

TEST_F(UnicodeHelperRegistryTest, ReadOnlyStoreIsReadableButRefusesWrites) {
  WriteRegWideString(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Korvane"), QStringLiteral("Path"), QStringLiteral("/opt/k"));
  // With the store file read-only for owner and others, reads still work. Every write checked here
  // fails, including creating a new key, and RegSetDefaultValue reports the failure as a nonzero
  // result rather than an exception.
  ASSERT_TRUE(QFile::setPermissions(reg::storeFile(HKEY_LOCAL_MACHINE), QFile::ReadOwner | QFile::ReadOther));
  EXPECT_EQ(ReadRegWideString(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Korvane"), QStringLiteral("Path"), QString()),
            QStringLiteral("/opt/k"));
  EXPECT_EQ(registryError([] {
              WriteRegWideString(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Korvane"), QStringLiteral("Path"), QString());
            }),
            QStringLiteral("Unable to open key \"SOFTWARE\\Korvane\\Path\" for write"));
  EXPECT_EQ(registryError([] { WriteRegDWord(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\New"), QStringLiteral("n"), 1); }),
            QStringLiteral("Unable to open key \"SOFTWARE\\New\\n\" for write"));
  EXPECT_NE(RegSetDefaultValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Korvane"), QStringLiteral("x")), 0);
}

TEST(WideMessageBox, AsksTheDialogServiceWithTheFlagsButtons) {
  testsupport::ScriptedDialogService dialogs;
  // MB_YESNOCANCEL becomes Yes, No and Cancel, and MB_ICONQUESTION becomes a confirmation. With
  // nothing scripted, MB_DEFBUTTON2 makes No the answer, returned as IDNO.
  EXPECT_EQ(WideMessageBox(nullptr, QStringLiteral("Weiter?"), QStringLiteral("Frage"),
                           MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2),
            IDNO);
  dialogs.answerNextMessage(mrRetry);
  // The scripted mrRetry comes back as IDRETRY, and MB_ICONERROR gives an error-type message.
  EXPECT_EQ(WideMessageBox(nullptr, QStringLiteral("Fehler"), QString(), MB_RETRYCANCEL | MB_ICONERROR), IDRETRY);
  ASSERT_EQ(dialogs.messages().size(), 2);
  EXPECT_EQ(dialogs.messages()[0].type, mtConfirmation);
  EXPECT_EQ(dialogs.messages()[0].caption, QStringLiteral("Frage"));
  EXPECT_EQ(dialogs.messages()[0].buttons, (QList<int>{mrYes, mrNo, mrCancel}));
  EXPECT_EQ(dialogs.messages()[1].type, mtError);
  EXPECT_EQ(dialogs.messages()[1].buttons, (QList<int>{mrRetry, mrCancel}));
}

}  // namespace
