/*
 * Tests the H2 helper's change of file encryption on a real database in the test's temporary
 * folder, through the VM that the shared fixture starts once per program. Each test first creates
 * table T through a JDBC connection. It then encrypts, decrypts or tries to, and reads T back with
 * or without the cipher setting. The expected outcome is the row read, the engine's error code, or
 * a refusal that leaves the files untouched.
 */
#include "database/drivers/h2/VQH2DatabaseHelper.h"

#include "database/drivers/h2/VQJDBC.h"
#include "foundation/base/VQTypes.h"

#include "JavaBridgeTest.h"

#include <gtest/gtest.h>

namespace {

using testsupport::JavaBridgeTest;

class VQH2DatabaseHelperTest : public JavaBridgeTest {
 protected:
  void SetUp() override {
    JavaBridgeTest::SetUp();
    BindH2Tools();
  }

  // The first value of the first row, read through a new connection.
  QString readValue(const QString& settings, const QString& password) {
    TJDBCConnection connection;
    connection.SetUrl(databaseUrl(QStringLiteral("QXLocal"), settings));
    connection.SetUser(QStringLiteral("vq"));
    // With ";CIPHER=AES" the password carries the file password, a blank, then the user password,
    // as the encrypted reads below pass it.
    connection.SetPassword(password);
    connection.Connect(true);
    const auto statement = connection.PrepareStatement(QStringLiteral("select NAME from T"));
    return statement->ExecuteQuery()->GetString(0);
  }

  // The error code of a failing connect, 0 when it succeeds.
  int connectError(const QString& settings, const QString& password) {
    try {
      readValue(settings, password);
    } catch (const EVQJNIException& e) {
      return e.ErrorCode();
    }
    return 0;
  }
};

// A worker thread that attaches itself to the VM and re-encrypts with its own environment.
class EncryptionThread : public TVQThread {
 public:
  EncryptionThread(QString folder, QString oldPassword, QString newPassword)
      : folder_(std::move(folder)), old_(std::move(oldPassword)), new_(std::move(newPassword)) {}

 protected:
  // Runs on the worker thread, which has no JNI environment until it attaches to the fixture's VM.
  void Execute() override {
    JNIEnv* env = nullptr;
    if (GetJavaVM()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
      throw Exception(QStringLiteral("cannot attach"));
    try {
      ChangeH2FileEncryption(env, folder_, QStringLiteral("QXLocal"), QStringLiteral("AES"), old_, new_, false);
    } catch (...) {
      GetJavaVM()->DetachCurrentThread();
      throw;
    }
    GetJavaVM()->DetachCurrentThread();
  }

 private:
  QString folder_, old_, new_;
};

TEST_F(VQH2DatabaseHelperTest, AWorkerThreadEncryptsAndDecryptsTheFiles) {
  {
    TJDBCConnection connection;
    connection.SetUrl(databaseUrl(QStringLiteral("QXLocal")));
    connection.SetUser(QStringLiteral("vq"));
    connection.SetPassword(QStringLiteral("userpw"));
    connection.Connect(true);
    connection.ExecuteSQL(QStringLiteral("create table T (NAME varchar(20))"));
    connection.ExecuteSQL(QStringLiteral("insert into T values ('Kupplung')"));
  }
  // The folder as the configuration writes it, with "\".
  const QString folder = QString(root()).replace(QLatin1Char('/'), QLatin1Char('\\'));

  EncryptionThread encrypt(folder, QString(), QStringLiteral("filepw"));
  encrypt.Start();
  encrypt.WaitFor();
  ASSERT_FALSE(encrypt.FatalException());

  EXPECT_EQ(readValue(QStringLiteral(";CIPHER=AES"), QStringLiteral("filepw userpw")), QStringLiteral("Kupplung"));
  // A wrong file password in front of the right user password is expected to fail with this engine
  // code.
  EXPECT_EQ(connectError(QStringLiteral(";CIPHER=AES"), QStringLiteral("wrong userpw")), 90049);
  // Connecting to the now encrypted files without the cipher setting is expected to fail with a
  // different code.
  EXPECT_EQ(connectError(QString(), QStringLiteral("userpw")), 90030);

  // An empty new password turns encryption off again, given the current file password.
  EncryptionThread decrypt(folder, QStringLiteral("filepw"), QString());
  decrypt.Start();
  decrypt.WaitFor();
  ASSERT_FALSE(decrypt.FatalException());
  EXPECT_EQ(readValue(QString(), QStringLiteral("userpw")), QStringLiteral("Kupplung"));
}

TEST_F(VQH2DatabaseHelperTest, TheEngineRefusesWhileThisVMHasTheDatabaseOpen) {
  TJDBCConnection connection;
  connection.SetUrl(databaseUrl(QStringLiteral("QXLocal")));
  connection.Connect(true);
  connection.ExecuteSQL(QStringLiteral("create table T (NAME varchar(20))"));

  // The connection opened above is still open in this VM, so the helper's call must be refused
  // with the engine's error.
  const EVQJNIException e = javaExceptionOf([&] {
    ChangeH2FileEncryption(GetJavaEnv(), root(), QStringLiteral("QXLocal"), QStringLiteral("AES"), QString(),
                           QStringLiteral("filepw"), false);
  });
  EXPECT_EQ(e.ErrorCode(), 90133);
}

TEST_F(VQH2DatabaseHelperTest, ANewFilePasswordWithABlankOrACharacterBeyondTheCodePageIsRefusedBeforeTheFiles) {
  struct Row {
    const char* name;
    QString password;
    TH2FilePasswordFault fault;
  };
  // An empty password and Latin-1 letters with the euro sign pass; a blank or any character
  // outside that set is a fault.
  const Row rows[] = {
      {"Empty", QString(), TH2FilePasswordFault::None},
      {"Latin1AndEuro", QStringLiteral("Grüße€7"), TH2FilePasswordFault::None},
      {"Blank", QStringLiteral("geheim 7"), TH2FilePasswordFault::Blank},
      // Each would reach the engine as "?": any two such passwords of one length open the files.
      {"Cyrillic", QStringLiteral("пароль"), TH2FilePasswordFault::Character},
      {"Han", QStringLiteral("ab\u4e2d"), TH2FilePasswordFault::Character},
      {"BeyondTheBasicPlane", QStringLiteral("\U0001F600"), TH2FilePasswordFault::Character},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(H2FilePasswordFault(row.password), row.fault);
  }

  {
    TJDBCConnection connection;
    connection.SetUrl(databaseUrl(QStringLiteral("QXLocal")));
    connection.SetUser(QStringLiteral("vq"));
    connection.Connect(true);
    connection.ExecuteSQL(QStringLiteral("create table T (NAME varchar(20))"));
    connection.ExecuteSQL(QStringLiteral("insert into T values ('Kupplung')"));
  }
  // The file's bytes before the attempts, to show each refusal happens before the files are
  // touched.
  const QByteArray before = contentOf(root() + QStringLiteral("/QXLocal.mv.db"));
  ASSERT_FALSE(before.isEmpty());
  for (const QString& password : {QStringLiteral("geheim 7"), QStringLiteral("пароль")}) {
    EXPECT_THROW(ChangeH2FileEncryption(GetJavaEnv(), root(), QStringLiteral("QXLocal"), QStringLiteral("AES"),
                                        QString(), password, false),
                 Exception);
    EXPECT_EQ(contentOf(root() + QStringLiteral("/QXLocal.mv.db")), before);
  }
  // The database stays unencrypted and readable with no cipher and an empty password.
  EXPECT_EQ(readValue(QString(), QString()), QStringLiteral("Kupplung"));
}

}  // namespace
