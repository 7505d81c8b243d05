/*
 * Tests the free functions that keep the uninstall log and the system's uninstall entry. They
 * cover numbered log lists and single values read and written through TOrlConfigXML, and the
 * uninstall entry being written, matched and removed. They also cover the per-user language
 * setting, the product key chosen by the PRODUCTID parameter, the comparison of a source file with
 * its copy target, and the recording of COM server files. Install parameters are set with
 * SetInstallParam before the call that reads them. Registry and file results are read back through
 * separate helpers, so each test checks what was stored rather than what a function returned.
 */
#include "installer/base/inst_UninstallLog.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelperRegistry.h"
#include "installer/base/inst_BaseForm.h"
#include "installer/base/inst_CLASSES.h"

#include "tests/installer/base/InstallerFixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <functional>
#include <utility>

namespace {

using testsupport::InstallerTest;
using testsupport::VersionedFile;

// Opens a TOrlConfigXML on inst/Uninstall.log with the root name ULog set before OpenFile, so the
// values written through it sit below that root.
class UninstallLog : public InstallerTest {
 protected:
  QString logPath() const { return root() + QStringLiteral("/inst/Uninstall.log"); }
  void openLog() {
    makeDir(QStringLiteral("inst"));
    log.SetRootName(QStringLiteral("ULog"));
    log.OpenFile(logPath());
  }
  TOrlConfigXML log;
};

// Older logs are read by their Count attribute, which gives how many F items to take. No count, or
// a count of 0, yields an empty list even when F0 is present.
TEST_F(UninstallLog, OlderLogsAreReadByTheirNumberedValues) {
  struct Case {
    const char* name;
    QByteArray body;
    QStringList expected;
  };
  const QList<Case> cases = {
      {"version 1 with three items",
       "<ULog ULogVersion=\"1\"><Files Count=\"3\"><F0>s/a</F0><F1>s/b</F1><F2>s/c</F2></Files></ULog>",
       {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")}},
      {"no version and no count", "<ULog><Files><F0>s/a</F0></Files></ULog>", {}},
      {"version 1 with count 0", "<ULog ULogVersion=\"1\"><Files Count=\"0\"><F0>s/a</F0></Files></ULog>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = writeFile(QStringLiteral("old.log"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + c.body);
    TOrlConfigXML old;
    old.OpenFile(path);
    // The stale entry must be gone in every case, including those that end empty.
    QStringList list{QStringLiteral("stale")};
    ReadUninstallLogList(&old, QStringLiteral("Files"), list);
    EXPECT_EQ(list, c.expected);
  }
}

TEST_F(UninstallLog, ANullLogDoesNothing) {
  QStringList list{QStringLiteral("kept")};
  // With a null log both calls return without touching the list.
  ReadUninstallLogList(nullptr, QStringLiteral("Files"), list);
  WriteUninstallLogValue(nullptr, QStringLiteral("\\Deinstall\\AppGroup"), QStringLiteral("x"), QStringLiteral("1"));
  EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
}

TEST_F(UninstallLog, ASingleValueCarriesItsUser) {
  openLog();
  // A non-empty user argument is stored as a User attribute beside the value; an empty one writes
  // no attribute, so ReadAttribute gives an empty string.
  WriteUninstallLogValue(&log, QStringLiteral("\\Deinstall\\AppGroup"), QStringLiteral("QUORVEX"), QStringLiteral("1"));
  WriteUninstallLogValue(&log, QStringLiteral("\\Deinstall\\RegKey"), QStringLiteral("Software\\K"), QString());
  TOrlConfigXML reread;
  reread.OpenFile(logPath());
  EXPECT_EQ(reread.ReadString(QStringLiteral("\\Deinstall\\AppGroup"), QString()), QStringLiteral("QUORVEX"));
  EXPECT_EQ(reread.ReadAttribute(QStringLiteral("\\Deinstall\\AppGroup"), QStringLiteral("User")), QStringLiteral("1"));
  EXPECT_EQ(reread.ReadString(QStringLiteral("\\Deinstall\\RegKey"), QString()), QStringLiteral("Software\\K"));
  EXPECT_EQ(reread.ReadAttribute(QStringLiteral("\\Deinstall\\RegKey"), QStringLiteral("User")), QString());
}

// ---- The uninstall entry ----------------------------------------------------------------------

class UninstallEntry : public InstallerTest {
 protected:
  // Appends the entry name to the list key. The platform registry calls get the result with its
  // first character dropped, while ReadRegWideString gets it whole.
  QString entryKey(const QString& name) const { return QString::fromUtf16(kUninstallRootKey) + "\\" + name; }
  // Rebuilds the DWORD from its four little-endian bytes. A missing value, another type or another
  // size returns a sentinel that no expectation uses, so an absent value is never taken for 0.
  quint32 dword(const QString& name, const char* value) {
    platform::registry::Value read;
    platform::registry::readValue(HKEY_LOCAL_MACHINE, entryKey(name).mid(1), QLatin1String(value), read);
    if (read.type != platform::registry::ValueType::DWord || read.data.size() != 4) return 0xDEADBEEF;
    return quint32(quint8(read.data[0])) | quint32(quint8(read.data[1])) << 8 | quint32(quint8(read.data[2])) << 16 |
           quint32(quint8(read.data[3])) << 24;
  }
  QString text(const QString& name, const char* value) {
    return ReadRegWideString(HKEY_LOCAL_MACHINE, entryKey(name), QLatin1String(value), QStringLiteral("<missing>"));
  }
};

// EstimatedSizeKb divides by 1024, drops the remainder and caps the result at the largest 32-bit
// value.
TEST_F(UninstallEntry, EstimatedSizeIsKilobytesCappedAtThirtyTwoBits) {
  struct Case {
    const char* name;
    qint64 bytes;
    quint32 expected;
  };
  // 1023 bytes give 0, and 2^32 bytes give 2^22 KB, which still fits. 2^45 bytes would be 2^35 KB
  // and are capped at 0xFFFFFFFF.
  const Case cases[] = {
      {"empty", 0, 0},
      {"below one kilobyte", 1023, 0},
      {"one megabyte", 1 << 20, 1024},
      {"exactly 4 GiB", qint64(1) << 32, 4u << 20},
      {"5 GiB", qint64(5) << 30, 5u << 20},
      {"beyond what 32 bits hold", qint64(1) << 45, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) EXPECT_EQ(EstimatedSizeKb(c.bytes), c.expected) << c.name;
}

TEST_F(UninstallEntry, ValuesAreWrittenInTheirOrderFromTheArgumentsAndTheParameters) {
  // The two files, 3000 and 2144 bytes with one of them in a subfolder, make 5144 bytes below the
  // folder, so EstimatedSize must count both.
  const QString instDir = makeDir(QStringLiteral("opt/Katalog"));
  writeFile(QStringLiteral("opt/Katalog/a.bin"), QByteArray(3000, 'a'));
  writeFile(QStringLiteral("opt/Katalog/DATA/b.bin"), QByteArray(2144, 'b'));
  SetInstallParam(QStringLiteral("INSTDIR"), instDir, QStringLiteral("1"));
  // Publisher is not among the arguments of WriteUninstallEntry, so it must come from this
  // parameter.
  SetInstallParam(QStringLiteral("UNINSTPUBLISHER"), QStringLiteral("Publisher & Co"), QString());

  WriteUninstallEntry(QStringLiteral("Katalog"), QStringLiteral("The catalogue"), instDir + QStringLiteral("/VqUninstall"),
                      medium + QStringLiteral("/"), QStringLiteral("5.1"), QStringLiteral("a comment"),
                      instDir + QStringLiteral("/Orl.ico"), QStringLiteral("05010203"), QStringLiteral("VD"));

  // Takes the names in the order valueNames lists them and expects the order of writing, with the
  // key's default value, the empty name, first.
  const QStringList names = platform::registry::valueNames(HKEY_LOCAL_MACHINE, entryKey(QStringLiteral("Katalog")).mid(1));
  const QStringList expectedOrder = {
      QString(), QStringLiteral("UnInstallString"), QStringLiteral("InstallLocation"), QStringLiteral("InstallSource"),
      QStringLiteral("Publisher"), QStringLiteral("Version"), QStringLiteral("VersionMajor"), QStringLiteral("VersionMinor"),
      QStringLiteral("Language"), QStringLiteral("DisplayName"), QStringLiteral("DisplayVersion"), QStringLiteral("Comments"),
      QStringLiteral("DisplayIcon"), QStringLiteral("URLInfoAbout"), QStringLiteral("URLUpdateInfo"),
      QStringLiteral("EstimatedSize"), QStringLiteral("ProductID"), QStringLiteral("HelpLink"), QStringLiteral("HelpTelephone"),
      QStringLiteral("Contact")};
  EXPECT_EQ(names, expectedOrder);

  const QString entry = QStringLiteral("Katalog");
  EXPECT_EQ(text(entry, "InstallLocation"), instDir);
  // The medium was passed with a trailing slash, and the stored InstallSource has none.
  EXPECT_EQ(text(entry, "InstallSource"), medium);
  EXPECT_EQ(text(entry, "Publisher"), QStringLiteral("Publisher & Co"));
  // The version text 05010203 is read as hex: Version is the whole number, VersionMajor the first
  // digit pair and VersionMinor the second.
  EXPECT_EQ(dword(entry, "Version"), 0x05010203u);
  EXPECT_EQ(dword(entry, "VersionMajor"), 5u);
  EXPECT_EQ(dword(entry, "VersionMinor"), 1u);
  EXPECT_EQ(dword(entry, "Language"), 1033u);
  EXPECT_EQ(dword(entry, "EstimatedSize"), 5u);  // 5144 bytes
  EXPECT_EQ(text(entry, "URLInfoAbout"), QString::fromUtf16(kMakerSupportEmail));
  EXPECT_EQ(text(entry, "URLUpdateInfo"), QString::fromUtf16(kMakerSupportWeb));
  EXPECT_EQ(text(entry, "HelpTelephone"), QString::fromUtf16(kMakerSupportPhone));
  EXPECT_EQ(text(entry, "Contact"), QStringLiteral("Korvane Support"));
  // ProductID is the last argument, stored as given.
  EXPECT_EQ(text(entry, "ProductID"), QStringLiteral("VD"));
}

// The version text is read whole for Version and two hex digits at a time for major and minor, and
// a part that does not parse gives 0. For zz01xxxx, zz gives major 0, 01 gives minor 1 and the
// whole gives Version 0.
TEST_F(UninstallEntry, AVersionTextThatIsNoHexNumberGivesZeroes) {
  struct Case {
    const char* name;
    QString version;
    quint32 version32, major, minor;
  };
  const Case cases[] = {
      {"empty", QString(), 0, 0, 0},
      {"not hexadecimal", QStringLiteral("zz01xxxx"), 0, 0, 0x01},
      {"full", QStringLiteral("0A0B000C"), 0x0A0B000C, 0x0A, 0x0B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same entry name is written each round, so each case overwrites the values of the one
    // before.
    WriteUninstallEntry(QStringLiteral("E"), QString(), QStringLiteral("/opt/x/u"), QString(), QString(), QString(),
                        QString(), c.version, QString());
    EXPECT_EQ(dword(QStringLiteral("E"), "Version"), c.version32);
    EXPECT_EQ(dword(QStringLiteral("E"), "VersionMajor"), c.major);
    EXPECT_EQ(dword(QStringLiteral("E"), "VersionMinor"), c.minor);
  }
}

// Neither the name uninstall nor an empty name removes the list key or its Marker value; only a
// named entry goes.
TEST_F(UninstallEntry, RemovalTakesTheEntryAndNeverTheListItself) {
  WriteUninstallEntry(QStringLiteral("Katalog"), QStringLiteral("n"), QStringLiteral("/opt/K/u"), QString(), QString(),
                      QString(), QString(), QString(), QString());
  const QString list = QString::fromUtf16(kUninstallRootKey).mid(1);
  // A value on the list key itself shows whether the whole list was removed.
  WriteRegWideString(HKEY_LOCAL_MACHINE, list, QStringLiteral("Marker"), QStringLiteral("m"));

  RemoveUninstallEntry(QStringLiteral("uninstall"));
  RemoveUninstallEntry(QString());
  EXPECT_TRUE(RegValuePresent(HKEY_LOCAL_MACHINE, list, QStringLiteral("Marker")));
  EXPECT_TRUE(RegKeyPresent(HKEY_LOCAL_MACHINE, list + QStringLiteral("\\Katalog")));

  RemoveUninstallEntry(QStringLiteral("Katalog"));
  // The entry's values and its key are both gone, while the list's Marker stays.
  EXPECT_FALSE(RegValuePresent(HKEY_LOCAL_MACHINE, list + QStringLiteral("\\Katalog"), QStringLiteral("DisplayName")));
  EXPECT_FALSE(RegValuePresent(HKEY_LOCAL_MACHINE, list + QStringLiteral("\\Katalog"), QStringLiteral("UnInstallString")));
  EXPECT_FALSE(RegKeyPresent(HKEY_LOCAL_MACHINE, list + QStringLiteral("\\Katalog")));
  EXPECT_TRUE(RegValuePresent(HKEY_LOCAL_MACHINE, list, QStringLiteral("Marker")));
  // A name with no entry returns without throwing.
  RemoveUninstallEntry(QStringLiteral("Missing"));
}

// The folder of the entry written for /opt/Katalog/VqUninstall is compared with the given folder,
// ignoring letter case in both the entry name and the path.
TEST_F(UninstallEntry, MatchingComparesTheLocationWithoutLetterCase) {
  WriteUninstallEntry(QStringLiteral("Katalog"), QString(), QStringLiteral("/opt/Katalog/VqUninstall"), QString(),
                      QString(), QString(), QString(), QString(), QString());
  struct Case {
    const char* name;
    QString entry, folder;
    bool expected;
  };
  // The last two cases show that the list key itself and an empty name never match, even against
  // an empty folder.
  const Case cases[] = {
      {"same", QStringLiteral("Katalog"), QStringLiteral("/opt/Katalog"), true},
      {"other case", QStringLiteral("KATALOG"), QStringLiteral("/OPT/katalog"), true},
      {"other folder", QStringLiteral("Katalog"), QStringLiteral("/opt/Other"), false},
      {"missing entry", QStringLiteral("Nothing"), QStringLiteral("/opt/Katalog"), false},
      {"the list itself", QStringLiteral("Uninstall"), QString(), false},
      {"empty name", QString(), QString(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(UninstallEntryMatches(c.entry, c.folder), c.expected) << c.name;
}

// Only a call with both a key and a code writes, so the later calls with an empty code or key
// leave en in place. The value lands under the current user's Sprache subkey as Akt.Sprache.
TEST_F(UninstallEntry, LanguageSettingIsPerUserAndNeedsKeyAndCode) {
  WriteLanguageSetting(QStringLiteral("Software\\Korvane\\Orl"), QStringLiteral("en"));
  WriteLanguageSetting(QStringLiteral("Software\\Korvane\\Orl"), QString());
  WriteLanguageSetting(QString(), QStringLiteral("fr"));
  EXPECT_EQ(ReadLanguageSetting(QStringLiteral("Software\\Korvane\\Orl")), QStringLiteral("en"));
  EXPECT_EQ(ReadRegWideString(HKEY_CURRENT_USER, QStringLiteral("Software\\Korvane\\Orl\\Sprache"),
                              QStringLiteral("Akt.Sprache"), QString()),
            QStringLiteral("en"));
  // A key with no setting reads as an empty string, as does an empty key.
  EXPECT_EQ(ReadLanguageSetting(QStringLiteral("Software\\Other")), QString());
  EXPECT_EQ(ReadLanguageSetting(QString()), QString());
}

// Only the exact code VD maps to a key; lower-case vd, unknown codes and an empty PRODUCTID all
// give an empty key.
TEST_F(UninstallEntry, ProductKeyByCode) {
  const std::pair<QString, QString> cases[] = {{QString(), QString()},
                                               {QStringLiteral("VD"), QStringLiteral("SOFTWARE\\Korvane\\Veldra")},
                                               {QStringLiteral("vd"), QString()},
                                               {QStringLiteral("XX"), QString()}};
  for (const auto& [code, key] : cases) {
    SetInstallParam(QStringLiteral("PRODUCTID"), code, QString());
    EXPECT_EQ(GetProductRegistryKey(), key) << code.toStdString();
  }
}

// ---- Compare ------------------------------------------------------------------------------------

class CompareForCopy : public InstallerTest {
 protected:
  // Writes the bytes, then sets the modification time through an open handle. A failed open or set
  // fails the test but still returns the path.
  QString file(const QString& relative, const QByteArray& bytes, const QDateTime& time) {
    const QString path = writeFile(relative, bytes);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    return path;
  }
};

// CompareFileForCopy answers 3 when the target is missing, 2 when the source's version text sorts
// above the target's, 0 when nothing that counts differs, and 1 otherwise.
TEST_F(CompareForCopy, TheRuleByKindVersionSizeAndDate) {
  const QDateTime t1(QDate(2020, 1, 2), QTime(3, 4, 5));
  const QDateTime t2(QDate(2021, 1, 2), QTime(3, 4, 5));
  struct Case {
    const char* name;
    const char* sourceName;
    QByteArray source;
    QDateTime sourceTime;
    const char* targetName;  // nullptr: no target
    QByteArray target;
    QDateTime targetTime;
    bool byVersion;
    quint8 expected;
  };
  const QByteArray v51010 = VersionedFile("5.1.0.10");
  const QByteArray v5109 = VersionedFile("5.1.0.9") + "xx";
  const Case cases[] = {
      {"5.1.0.10 against 5.1.0.9 compares as text: lower", "Orl.exe", v51010, t1, "Orl.exe", v5109, t1, true, 1},
      {"10.0.0.0 against 9.0.0.0 compares as text: lower", "Orl.exe", VersionedFile("10.0.0.0"), t1, "Orl.exe",
       VersionedFile("9.0.0.0"), t1, true, 1},
      {"higher version", "Orl.exe", VersionedFile("5.2.0.0"), t1, "Orl.exe", VersionedFile("5.1.0.0"), t1, true, 2},
      {"equal version, size and date", "a.ocx", v51010, t1, "a.ocx", v51010, t1, true, 0},
      {"equal version and size, other date", "a.ocx", v51010, t1, "a.ocx", v51010, t2, true, 1},
      {"equal version, other size", "a.exe", v51010, t1, "a.exe", v51010 + "x", t1, true, 1},
      {"commas count as dots", "a.exe", VersionedFile("5,1,0,10"), t1, "a.exe", VersionedFile("5.1.0.10"), t1, true, 0},
      {"target without version", "a.exe", v51010, t1, "a.exe", QByteArray("plain"), t1, true, 1},
      {"library by version", "lib.DLL", VersionedFile("6.0"), t1, "lib.DLL", VersionedFile("5.0"), t1, true, 2},
      {"library on the tablet kind is a plain file", "lib.DLL", VersionedFile("6.0"), t1, "lib.DLL",
       VersionedFile("5.0"), t1, false, 1},
      {"unchanged document below Doku", "med/Doku/a.pdf", "pdf", t1, "a.pdf", "pdf", t1, true, 0},
      {"unchanged document below doku in lower case", "med/doku/a.pdf", "pdf", t1, "a.pdf", "pdf", t1, true, 0},
      {"changed date below Doku", "med/Doku/a.pdf", "pdf", t1, "a.pdf", "pdf", t2, true, 1},
      {"unchanged document elsewhere", "med/Data/a.pdf", "pdf", t1, "a.pdf", "pdf", t1, true, 1},
      {"missing target, program", "Orl.exe", v51010, t1, nullptr, {}, {}, true, 3},
      {"missing target, document", "med/Doku/a.pdf", "pdf", t1, nullptr, {}, {}, true, 3},
  };
  // With byVersion false, a DLL is compared as a plain file and gets 1 despite its higher version.
  // A document below a Doku folder of either letter case gets 0 when size and date agree, while
  // the same document elsewhere gets 1.
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own caseN folder, so files from one case never stand in for another's.
    const QString base = QStringLiteral("case%1/").arg(index++);
    const QString source = file(base + QStringLiteral("src/") + QLatin1String(c.sourceName), c.source, c.sourceTime);
    // Without a target name the path points at a file that is never written.
    const QString target = c.targetName ? file(base + QStringLiteral("dst/") + QLatin1String(c.targetName), c.target, c.targetTime)
                                        : root() + "/" + base + QStringLiteral("dst/missing");
    EXPECT_EQ(CompareFileForCopy(source, target, c.byVersion), c.expected);
  }
}

// ---- ActiveX ------------------------------------------------------------------------------------

class ComServer : public InstallerTest {};

// The file is no loadable library, yet the call succeeds: the error is cleared and the record key
// gets the full path as the value name, with the file name as its data.
TEST_F(ComServer, AnExistingFileIsRecordedWithoutLoadingIt) {
  const QString folder = makeDir(QStringLiteral("opt/K"));
  writeFile(QStringLiteral("opt/K/viewer.ocx"), "MZ not a library here");
  QString error = QStringLiteral("stale");
  RegisterComServer(folder + QStringLiteral("/"), QStringLiteral("viewer.ocx"), error);
  EXPECT_EQ(error, QString());
  EXPECT_EQ(ReadRegWideString(HKEY_LOCAL_MACHINE, QString::fromUtf16(kComServerRecordKey), folder + QStringLiteral("/viewer.ocx"),
                              QString()),
            QStringLiteral("viewer.ocx"));
}

// A missing file raises EFOpenError and also puts the same message into the error argument. The
// message names the full path even though the folder had no trailing slash, and nothing is
// recorded.
TEST_F(ComServer, AMissingFileRaisesTheNotFoundTextAndReturnsIt) {
  TranslateInstallerMessageTexts();
  const QString folder = makeDir(QStringLiteral("opt/K"));
  QString error;
  try {
    RegisterComServer(folder, QStringLiteral("missing.ocx"), error);
    ADD_FAILURE() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), error);
  }
  EXPECT_TRUE(error.contains(folder + QStringLiteral("/missing.ocx"))) << error.toStdString();
  EXPECT_FALSE(RegKeyPresent(HKEY_LOCAL_MACHINE, QString::fromUtf16(kComServerRecordKey)));
}

TEST_F(ComServer, ABlankNameDoesNothing) {
  QString error = QStringLiteral("stale");
  // A name of blanks only raises nothing and clears the stale error.
  RegisterComServer(root(), QStringLiteral("  "), error);
  EXPECT_EQ(error, QString());
}

}  // namespace
