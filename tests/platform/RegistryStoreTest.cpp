/*
 * Tests the registry store: where each root key's store file lives, and how values, types, names
 * and key paths survive writing and reading back. Error kinds are checked for missing keys and
 * values, malformed paths, read-only stores and damaged stores. Writes are checked against two
 * concurrent writer processes and against a writer killed in the middle of a write. A run as root
 * that writes the personal store in another user's home must leave that user owning everything it
 * creates and must refuse any link that user planted. All paths live below the temporary root,
 * home and system root given by the TempEnvironmentTest fixture.
 */
#include "platform/RegistryStore.h"

#include "tests/support/ForkedChild.h"
#include "tests/support/HelperProcess.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace reg = platform::registry;
using reg::RootKey;
using platform::ErrorKind;
using reg::Value;
using reg::ValueType;

// Adds a read helper to the temporary-environment fixture for the tests below.
class RegistryStoreTest : public testsupport::TempEnvironmentTest {
 protected:
  // A failed read is recorded as a test failure naming key\name, but the default Value is still
  // returned, so the caller's comparison fails as well.
  static Value read(RootKey root, const QString& key, const QString& name) {
    Value value;
    EXPECT_EQ(reg::readValue(root, key, name, value).kind, ErrorKind::None) << qPrintable(key + "\\" + name);
    return value;
  }
};

// Store paths are derived from the fixture's home and system root, one file per root key.
TEST_F(RegistryStoreTest, StoresLiveInTheUsersConfigAndBelowTheSystemRoot) {
  EXPECT_EQ(reg::storeFile(RootKey::CurrentUser),
            home() + QStringLiteral("/.config/korvane/registry/HKEY_CURRENT_USER.reg"));
  EXPECT_EQ(reg::storeFile(RootKey::LocalMachine),
            systemRoot() + QStringLiteral("/var/lib/korvane/registry/HKEY_LOCAL_MACHINE.reg"));
  // Creating a key under LocalMachine writes only that root's store; the CurrentUser file is not
  // created as a side effect.
  ASSERT_EQ(reg::createKey(RootKey::LocalMachine, QStringLiteral("SOFTWARE\\Korvane")).kind, ErrorKind::None);
  EXPECT_TRUE(QFile::exists(reg::storeFile(RootKey::LocalMachine)));
  EXPECT_FALSE(QFile::exists(reg::storeFile(RootKey::CurrentUser)));
}

TEST_F(RegistryStoreTest, ValuesRoundTripWithTheirTypesAndExactBytes) {
  const QString key = QStringLiteral("Software\\Test");
  ASSERT_EQ(reg::createKey(RootKey::CurrentUser, key).kind, ErrorKind::None);
  // The text mixes a backslash, quotes, equals, percent, semicolon, newline, tab and non-ASCII
  // letters. It also holds a valid surrogate pair, a lone low surrogate and a trailing NUL, all of
  // which must come back unchanged.
  const QString awkward = QStringLiteral("C:\\Pfad \"x\"=%1;\n\t\u00e4\u20ac") + QChar(0xD83D) + QChar(0xDE00) +
                          QChar(0xDC00) + QChar(0);
  // The list also covers an empty string, an ExpandString, a dword, binary data with zero and 0xff
  // bytes, and a String whose raw data is three bytes. It ends with the unnamed value (empty name)
  // and a name containing quotes, equals, percent and a newline.
  const std::vector<std::pair<QString, Value>> values = {
      {QStringLiteral("sz"), Value::fromString(awkward)},
      {QStringLiteral("empty"), Value::fromString(QString())},
      {QStringLiteral("expand"), Value::fromString(QStringLiteral("%TEMP%\\x"), ValueType::ExpandString)},
      {QStringLiteral("dword"), Value::fromDWord(0xDEADBEEF)},
      {QStringLiteral("binary"), Value{ValueType::Binary, QByteArray("\x00\x01\xff", 3)}},
      {QStringLiteral("odd string"), Value{ValueType::String, QByteArray("abc")}},
      {QStringLiteral(""), Value::fromString(QStringLiteral("unnamed"))},
      {QStringLiteral("name \"=with% odd\ncharacters"), Value::fromDWord(7)},
  };
  for (const auto& [name, value] : values)
    ASSERT_EQ(reg::setValue(RootKey::CurrentUser, key, name, value).kind, ErrorKind::None) << qPrintable(name);
  // Value equality compares both type and bytes, so a value that came back as another type fails
  // even if its bytes match.
  for (const auto& [name, value] : values) EXPECT_EQ(read(RootKey::CurrentUser, key, name), value) << qPrintable(name);
  // The text itself is checked as well, including the lone surrogate and the NUL.
  EXPECT_EQ(read(RootKey::CurrentUser, key, QStringLiteral("sz")).text(), awkward);
  QStringList names;
  for (const auto& entry : values) names << entry.first;
  // Names are expected in the order they were set, with the empty name in its place.
  EXPECT_EQ(reg::valueNames(RootKey::CurrentUser, key), names);
}

TEST_F(RegistryStoreTest, SeveralValuesGoIntoTheStoreInOneChange) {
  const QString key = QStringLiteral("Software\\Batch\\Entry");
  ASSERT_EQ(reg::createKey(RootKey::LocalMachine, key).kind, ErrorKind::None);
  // Kept and Changed exist before the batch, so the batch must keep their order.
  ASSERT_EQ(reg::setValue(RootKey::LocalMachine, key, QStringLiteral("Kept"), Value::fromDWord(1)).kind, ErrorKind::None);
  ASSERT_EQ(reg::setValue(RootKey::LocalMachine, key, QStringLiteral("Changed"), Value::fromDWord(2)).kind, ErrorKind::None);
  // Missing keys are made; an existing value keeps its place and takes the new one.
  ASSERT_EQ(reg::setValues(RootKey::LocalMachine,
                           {{key, QStringLiteral("changed"), Value::fromString(QStringLiteral("new"))},
                            {key, QStringLiteral("Added"), Value::fromDWord(3)},
                            {QStringLiteral("Software\\Batch\\Other\\Deep"), QString(), Value::fromString(QString())}})
                .kind,
            ErrorKind::None);
  // "changed" matched the existing "Changed" without regard to case, so the name kept its position
  // and spelling. "Added" goes to the end.
  EXPECT_EQ(reg::valueNames(RootKey::LocalMachine, key),
            (QStringList{QStringLiteral("Kept"), QStringLiteral("Changed"), QStringLiteral("Added")}));
  // The value changed type from dword to string along with its contents.
  EXPECT_EQ(read(RootKey::LocalMachine, key, QStringLiteral("Changed")), Value::fromString(QStringLiteral("new")));
  EXPECT_EQ(read(RootKey::LocalMachine, key, QStringLiteral("Added")), Value::fromDWord(3));
  // The batch created the whole missing chain Other\Deep and stored an empty unnamed string there.
  EXPECT_EQ(read(RootKey::LocalMachine, QStringLiteral("Software\\Batch\\Other\\Deep"), QString()), Value::fromString(QString()));

  // A path that names no key stores nothing, not even the values before it.
  EXPECT_EQ(reg::setValues(RootKey::LocalMachine, {{key, QStringLiteral("Early"), Value::fromDWord(4)},
                                                   {QStringLiteral("Software\\\\Empty part"), QStringLiteral("x"), Value::fromDWord(5)}})
                .kind,
            ErrorKind::NotFound);
  // Early came before the bad path in the batch, yet it is absent: one invalid entry rejects the
  // whole batch.
  Value early;
  // ValueNotFound rather than NotFound, because the key itself exists.
  EXPECT_EQ(reg::readValue(RootKey::LocalMachine, key, QStringLiteral("Early"), early).kind, ErrorKind::ValueNotFound);
}

TEST_F(RegistryStoreTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  ASSERT_EQ(reg::createKey(RootKey::CurrentUser, QStringLiteral("SOFTWARE\\Korvane\\Viewer")).kind, ErrorKind::None);
  // The trailing backslash is accepted, and the differently cased parents are matched to the
  // existing ones.
  ASSERT_EQ(reg::createKey(RootKey::CurrentUser, QStringLiteral("software\\korvane\\Veldra\\")).kind, ErrorKind::None);
  // Veldra is listed before Viewer although it was created second, so this listing is not in
  // creation order. Both names keep the parent spelling first given, "Korvane".
  EXPECT_EQ(reg::subKeyNames(RootKey::CurrentUser, QStringLiteral("Software\\KORVANE")),
            (QStringList{"Veldra", "Viewer"}));
  // An empty path lists the top level of the root.
  EXPECT_EQ(reg::subKeyNames(RootKey::CurrentUser, QString()), QStringList{"SOFTWARE"});
  ASSERT_EQ(reg::setValue(RootKey::CurrentUser, QStringLiteral("software\\korvane\\viewer"), QStringLiteral("Dir"),
                          Value::fromString(QStringLiteral("1"))).kind,
            ErrorKind::None);
  // The second write, spelled "DIR", replaces the value set as "Dir".
  ASSERT_EQ(reg::setValue(RootKey::CurrentUser, QStringLiteral("SOFTWARE\\Korvane\\Viewer"), QStringLiteral("DIR"),
                          Value::fromString(QStringLiteral("2"))).kind,
            ErrorKind::None);
  // Only one name remains, in its first spelling.
  EXPECT_EQ(reg::valueNames(RootKey::CurrentUser, QStringLiteral("SOFTWARE\\Korvane\\Viewer")), QStringList{"Dir"});
  EXPECT_EQ(read(RootKey::CurrentUser, QStringLiteral("Software\\Korvane\\Viewer"), QStringLiteral("dir")).text(),
            QStringLiteral("2"));
}

TEST_F(RegistryStoreTest, MissingKeysValuesAndInvalidPaths) {
  Value value;
  EXPECT_EQ(reg::readValue(RootKey::CurrentUser, QStringLiteral("No\\Such"), QStringLiteral("x"), value).kind,
            ErrorKind::NotFound);
  EXPECT_EQ(reg::setValue(RootKey::CurrentUser, QStringLiteral("No\\Such"), QStringLiteral("x"), Value::fromDWord(1)).kind,
            ErrorKind::NotFound);
  ASSERT_EQ(reg::createKey(RootKey::CurrentUser, QStringLiteral("A\\B")).kind, ErrorKind::None);
  // Key A exists because creating A\B made it, so the missing value gives ValueNotFound, not
  // NotFound.
  EXPECT_EQ(reg::readValue(RootKey::CurrentUser, QStringLiteral("A"), QStringLiteral("x"), value).kind, ErrorKind::ValueNotFound);
  EXPECT_EQ(reg::deleteValue(RootKey::CurrentUser, QStringLiteral("A"), QStringLiteral("x")).kind, ErrorKind::ValueNotFound);
  EXPECT_TRUE(reg::keyExists(RootKey::CurrentUser, QStringLiteral("a\\b")));
  // A leading backslash or an empty part between two backslashes names no key. These are reported
  // as missing (false or NotFound) rather than as a separate error.
  EXPECT_FALSE(reg::keyExists(RootKey::CurrentUser, QStringLiteral("\\A\\B")));
  EXPECT_FALSE(reg::keyExists(RootKey::CurrentUser, QStringLiteral("A\\\\B")));
  EXPECT_EQ(reg::deleteKey(RootKey::CurrentUser, QStringLiteral("\\A\\B")).kind, ErrorKind::NotFound);
  EXPECT_EQ(reg::createKey(RootKey::CurrentUser, QStringLiteral("\\C")).kind, ErrorKind::NotFound);

  // A key with a subkey cannot be deleted. The child must go first, after which the parent can be
  // removed.
  EXPECT_EQ(reg::deleteKey(RootKey::CurrentUser, QStringLiteral("A")).kind, ErrorKind::NotEmpty);
  EXPECT_EQ(reg::deleteKey(RootKey::CurrentUser, QStringLiteral("A\\B")).kind, ErrorKind::None);
  EXPECT_EQ(reg::deleteKey(RootKey::CurrentUser, QStringLiteral("A")).kind, ErrorKind::None);
  EXPECT_FALSE(reg::keyExists(RootKey::CurrentUser, QStringLiteral("A")));
}

TEST_F(RegistryStoreTest, ReadingNeedsNoWriteAccess) {
  ASSERT_EQ(reg::createKey(RootKey::LocalMachine, QStringLiteral("K")).kind, ErrorKind::None);
  ASSERT_EQ(reg::setValue(RootKey::LocalMachine, QStringLiteral("K"), QStringLiteral("v"), Value::fromDWord(5)).kind, ErrorKind::None);
  const QString store = reg::storeFile(RootKey::LocalMachine);
  // Every write bit is cleared on the LocalMachine store file.
  ASSERT_TRUE(QFile::setPermissions(store, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

  // canWrite reports false for that root, while reads still succeed.
  EXPECT_FALSE(reg::canWrite(RootKey::LocalMachine));
  EXPECT_EQ(read(RootKey::LocalMachine, QStringLiteral("K"), QStringLiteral("v")), Value::fromDWord(5));
  // The refused write leaves the stored value at 5.
  EXPECT_EQ(reg::setValue(RootKey::LocalMachine, QStringLiteral("K"), QStringLiteral("v"), Value::fromDWord(6)).kind,
            ErrorKind::AccessDenied);
  EXPECT_EQ(read(RootKey::LocalMachine, QStringLiteral("K"), QStringLiteral("v")), Value::fromDWord(5));
  // The CurrentUser store is a separate file and stays writable.
  EXPECT_TRUE(reg::canWrite(RootKey::CurrentUser));
}

TEST_F(RegistryStoreTest, DamagedStoreIsNeverWrittenOver) {
  const QString store = reg::storeFile(RootKey::CurrentUser);
  // The dword value holds no hex digits, so the store cannot be parsed.
  const QByteArray damaged = "; Korvane registry store 1\n[Key]\n\"v\"=dword:xyz\n";
  // This relative path relies on home() lying at "home" below the fixture's root, so it matches
  // storeFile(CurrentUser).
  writeFile(QStringLiteral("home/.config/korvane/registry/HKEY_CURRENT_USER.reg"), damaged);
  // A store that fails to parse yields nothing, not even the keys before the bad line.
  EXPECT_FALSE(reg::keyExists(RootKey::CurrentUser, QStringLiteral("Key")));
  // Writing to a damaged store is refused with Damaged, and the file keeps exactly its bytes.
  EXPECT_EQ(reg::createKey(RootKey::CurrentUser, QStringLiteral("Other")).kind, ErrorKind::Damaged);
  QFile file(store);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), damaged);
}

// Two other processes write the same store while this one does: every value of every writer must
// survive, and the store must parse after every write.
TEST_F(RegistryStoreTest, ConcurrentWritersFromOtherProcessesLoseNoUpdate) {
  // Each of the three writers sets kCount values, for 3 × 150 = 450 names in the end.
  constexpr int kCount = 150;
  const QString key = QStringLiteral("Software\\Race");
  std::vector<std::unique_ptr<testsupport::HelperProcess>> writers;
  for (const char* prefix : {"first", "second"}) {
    // The helper is started with the root key as a number, the key, a name prefix and the count.
    // The checks below expect it to write the values prefix0 to prefix149, each dword equal to its
    // index.
    writers.push_back(std::make_unique<testsupport::HelperProcess>(
        QStringList{QStringLiteral("registry-write"), QString::number(int(RootKey::CurrentUser)), key,
                    QString::fromLatin1(prefix), QString::number(kCount)}));
    // Waiting for each helper's "ready" before any "go" means all three writers start at roughly
    // the same moment.
    ASSERT_EQ(writers.back()->readLine(), QStringLiteral("ready"));
  }
  for (auto& writer : writers) writer->send(QStringLiteral("go"));
  for (int i = 0; i < kCount; ++i) {
    // createKey on a key that already exists returns None, so repeating it every round is
    // harmless.
    ASSERT_EQ(reg::createKey(RootKey::CurrentUser, key).kind, ErrorKind::None);
    ASSERT_EQ(reg::setValue(RootKey::CurrentUser, key, QStringLiteral("own%1").arg(i), Value::fromDWord(quint32(i))).kind,
              ErrorKind::None);
    // A torn or half-written store would read as empty here.
    ASSERT_TRUE(reg::keyExists(RootKey::CurrentUser, key));
  }
  for (auto& writer : writers) {
    // Each helper must report done and exit with 0 before the final count is meaningful.
    EXPECT_EQ(writer->readLine(), QStringLiteral("done"));
    EXPECT_EQ(writer->finish(), 0);
  }
  const QStringList names = reg::valueNames(RootKey::CurrentUser, key);
  // A value lost to an overlapping write would show up as fewer than 450 names.
  EXPECT_EQ(names.size(), 3 * kCount);
  for (const char* prefix : {"first", "second", "own"})
    for (int i = 0; i < kCount; ++i)
      EXPECT_EQ(read(RootKey::CurrentUser, key, QString::fromLatin1(prefix) + QString::number(i)),
                Value::fromDWord(quint32(i)));
}

// A change killed half-way through writing the store: the store reads as it was, takes the next
// change, and the killed writer's temporary file goes with the next write in the folder.
class RegistryKilledWriterTest : public RegistryStoreTest, public ::testing::WithParamInterface<bool> {};

// Runs twice: once with the store file under one name, once with a second hard link to it.
TEST_P(RegistryKilledWriterTest, AChangeKilledHalfWayLeavesTheStoreAsItWas) {
  const bool hardLinked = GetParam();
  const QString key = QStringLiteral("Software\\Killed");
  ASSERT_EQ(reg::createKey(RootKey::LocalMachine, key).kind, ErrorKind::None);
  ASSERT_EQ(reg::setValue(RootKey::LocalMachine, key, QStringLiteral("Small"), Value::fromDWord(1)).kind, ErrorKind::None);
  const QString store = reg::storeFile(RootKey::LocalMachine);
  const QString secondName = store + QStringLiteral(".second-name");
  // With a second name, the final check expects both names to show the same bytes after the later
  // writes. A write must therefore reach the file both names share, not just replace one name.
  if (hardLinked) {
    ASSERT_EQ(::link(QFile::encodeName(store).constData(), QFile::encodeName(secondName).constData()), 0);
  }
  testsupport::ForkedProcess writer([&](const testsupport::ForkedProcess::Report&) {
    // The forked child is killed once it writes more than 16 << 10 = 16384 bytes. If that setup
    // fails it returns 3, a normal exit that fails the status check.
    if (!testsupport::dieWhenWritingPast(16 << 10)) return 3;
    Value big;
    big.type = ValueType::Binary;
    // 64 << 10 = 65536 bytes, far beyond the limit, so setValue is killed in the middle of writing
    // the store.
    big.data = QByteArray(64 << 10, '\x5A');
    return int(reg::setValue(RootKey::LocalMachine, key, QStringLiteral("Big"), big).kind);
  });
  // The writer must have died by SIGKILL, not returned an error kind of its own.
  const int status = writer.wait();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  // The old contents read back intact, and the half-written value is absent.
  EXPECT_EQ(read(RootKey::LocalMachine, key, QStringLiteral("Small")), Value::fromDWord(1));
  Value big;
  EXPECT_EQ(reg::readValue(RootKey::LocalMachine, key, QStringLiteral("Big"), big).kind, ErrorKind::ValueNotFound);
  // Another store of the same folder is written next.
  ASSERT_EQ(reg::createKey(RootKey::ClassesRoot, QStringLiteral("Next")).kind, ErrorKind::None);
  // The killed write does not block the next change to the same store.
  EXPECT_EQ(reg::setValue(RootKey::LocalMachine, key, QStringLiteral("After"), Value::fromDWord(2)).kind, ErrorKind::None);
  EXPECT_EQ(read(RootKey::LocalMachine, key, QStringLiteral("After")), Value::fromDWord(2));
  // Only the two stores and their .lock files are expected, sorted by name. No temporary file from
  // the killed writer may remain.
  std::string expected = "HKEY_CLASSES_ROOT.reg HKEY_CLASSES_ROOT.reg.lock HKEY_LOCAL_MACHINE.reg HKEY_LOCAL_MACHINE.reg.lock";
  if (hardLinked) {
    expected += " HKEY_LOCAL_MACHINE.reg.second-name";
    EXPECT_EQ(contentOf(secondName), contentOf(store));
  }
  const QStringList names =
      QDir(QFileInfo(store).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  EXPECT_EQ(names.join(u' ').toStdString(), expected);
}

// Gives the two cases readable names in test output.
INSTANTIATE_TEST_SUITE_P(Ways, RegistryKilledWriterTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return std::string(row.param ? "InPlaceHardLinked" : "Renamed");
                         });

// A run of root whose configuration folder lies in the home of the user who started it (65534):
// the personal store, its lock and the folders made for them are that user's, and a link of
// theirs on the way or in the store's place is refused without touching what it leads to.
struct PersonalStoreRow {
  // Used both as the test name and for printing the row.
  const char* name;
  // Below the home, the link the user put, and where it leads below the test's folder (empty:
  // nothing planted).
  const char* link;
  // Path below the test's root that the link points to; it need not exist.
  const char* target;
};
// Lets googletest print a row by its name instead of its bytes.
void PrintTo(const PersonalStoreRow& row, std::ostream* out) { *out << row.name; }

class PersonalStoreInTheirHome : public RegistryStoreTest, public ::testing::WithParamInterface<PersonalStoreRow> {};

TEST_P(PersonalStoreInTheirHome, IsTheirsAndFollowsNoLinkOfTheirs) {
  // Handing files to another user with lchown needs root.
  ASSERT_EQ(::geteuid(), 0u) << "the tests run as root: they play another user with chown";
  constexpr uid_t kNobody = 65534;
  // lchown changes the owner of a link itself, never of what it points to.
  const auto chownTo = [](const QString& path, uid_t user) {
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), user, user), 0) << path.toStdString();
  };
  // lstat reports the owner of a link itself. On failure the function returns uid_t(-1), which
  // never equals kNobody.
  const auto ownerOf = [](const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
  };
  // A folder owned by root and closed to others, standing in for a place the user cannot reach.
  const QString secret = makeDir(QStringLiteral("secret"));
  ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0700), 0);
  // Empty, as a store nobody wrote yet: a run that followed the link would fill it.
  const QString shadow = writeFile(QStringLiteral("secret/shadow"), "");
  // Mode 0600 keeps the file root's alone.
  ASSERT_EQ(::chmod(QFile::encodeName(shadow).constData(), 0600), 0);
  // Everything in a home is its user's.
  chownTo(home(), kNobody);
  // Every existing entry below home, at any depth, is handed to the user.
  QDirIterator entries(home(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (entries.hasNext()) chownTo(entries.next(), kNobody);
  const PersonalStoreRow& row = GetParam();
  const QString store = reg::storeFile(RootKey::CurrentUser);
  // An empty link string means nothing is planted.
  if (*row.link) {
    const QString link = home() + u'/' + QLatin1String(row.link);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
    // mkpath created these folders as root. Every folder between the link and home is handed to
    // the user, so the whole way is theirs.
    for (QString folder = QFileInfo(link).path(); folder != home(); folder = QFileInfo(folder).path()) chownTo(folder, kNobody);
    // For the lock row the target does not exist, so the link dangles. Following it would create
    // made.lock in the secret folder.
    ASSERT_EQ(::symlink(QFile::encodeName(root() + u'/' + QLatin1String(row.target)).constData(), QFile::encodeName(link).constData()), 0);
    // The link itself becomes the user's, which is what the run must notice and refuse.
    chownTo(link, kNobody);
  }

  // A new key and its value, as a run's first write into the store.
  platform::Error written = reg::createKey(RootKey::CurrentUser, QStringLiteral("Software\\Test"));
  // setValue runs only if createKey succeeded, so written holds the first error that occurred.
  if (written.ok())
    written = reg::setValue(RootKey::CurrentUser, QStringLiteral("Software\\Test"), QStringLiteral("Name"),
                            Value::fromString(QStringLiteral("value")));
  if (*row.link) {
    // The refusal must name the planted link's full path.
    EXPECT_EQ(written.kind, ErrorKind::Refused) << written.description().toStdString();
    EXPECT_TRUE(written.description().contains(home() + u'/' + QLatin1String(row.link))) << written.description().toStdString();
    // The secret folder still holds only shadow, so no file was created through a link, and shadow
    // is still empty.
    EXPECT_EQ(QDir(secret).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList{QStringLiteral("shadow")});
    EXPECT_EQ(contentOf(shadow), QByteArray());
    return;
  }
  // With nothing planted, the writes must succeed.
  ASSERT_EQ(written.kind, ErrorKind::None) << written.description().toStdString();
  EXPECT_EQ(read(RootKey::CurrentUser, QStringLiteral("Software\\Test"), QStringLiteral("Name")), Value::fromString(QStringLiteral("value")));
  // The folders the run made, the store and its lock file must all be owned by the user, not root.
  for (const QString& made : {home() + QStringLiteral("/.config"), home() + QStringLiteral("/.config/korvane/registry"), store,
                              store + QStringLiteral(".lock")}) {
    EXPECT_EQ(ownerOf(made), kNobody) << made.toStdString();
  }
  // The personal store must carry no group or other read or write bits.
  EXPECT_EQ(QFileInfo(store).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup), QFile::Permissions());
}

// Four rows: no link at all, the store itself a link to a root-only file, the lock a dangling
// link, and the registry folder a link to a root folder.
INSTANTIATE_TEST_SUITE_P(
    Links, PersonalStoreInTheirHome,
    ::testing::Values(PersonalStoreRow{"NothingPlanted", "", ""},
                      PersonalStoreRow{"TheStoreALinkToARootOnlyFile", ".config/korvane/registry/HKEY_CURRENT_USER.reg", "secret/shadow"},
                      PersonalStoreRow{"TheLockADanglingLink", ".config/korvane/registry/HKEY_CURRENT_USER.reg.lock", "secret/made.lock"},
                      PersonalStoreRow{"TheRegistryFolderALinkToARootFolder", ".config/korvane/registry", "secret"}),
    [](const ::testing::TestParamInfo<PersonalStoreRow>& row) { return std::string(row.param.name); });

}  // namespace
