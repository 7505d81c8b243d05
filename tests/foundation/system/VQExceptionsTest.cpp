/*
 * Checks the fail log that WriteFailLog writes. Each call appends an entry to a UTF-16 log in the
 * home's Documents folder and shows the message through the scripted dialog service. An entry
 * holds two time stamps, a dash rule, the message, an optional stack and a "---" end mark. The
 * FailLogTest fixture gives each test a temporary home, decodes the log back into lines and
 * records every shown message in dialogs. Other cases cover a link placed by another user, aborts
 * and empty messages, a log above the size cap, a log that cannot be written, and how
 * DeliverHandlingExceptions routes exceptions with and without a handler installed through
 * ContextOverride.
 */
#include "foundation/system/VQExceptions.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"

#include "tests/support/ScriptedDialogService.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class FailLogTest : public testsupport::TempEnvironmentTest {
 protected:
  // Must agree with FailLogFileName(), which the first test checks, so a change of the log's place
  // shows up there.
  QString logName() const { return home() + QStringLiteral("/Documents/ZMBFail.log"); }
  // The log's lines; a file without the UTF-16 mark gives none.
  static QStringList linesOf(const QString& path) {
    const QByteArray bytes = contentOf(path);
    if (!bytes.startsWith("\xFF\xFE")) return {};
    // Skips the two mark bytes and reads the rest as UTF-16 code units in the machine's byte
    // order; halving the size drops an odd trailing byte.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    // Lines are separated by CRLF, so a message that itself holds CRLF spans several list entries,
    // as the first test's message does.
    return text.split(QStringLiteral("\r\n"));
  }
  // Records each message the code under test shows instead of opening a dialog; tests read it back
  // through messages() and messageTexts().
  testsupport::ScriptedDialogService dialogs;
};

TEST_F(FailLogTest, AnEntryHoldsTheTimesTheFullMessageAndTheStack) {
  EXPECT_EQ(FailLogFileName(), logName());
  // Holds a CRLF and characters outside Latin-1, one of them outside the Basic Multilingual Plane,
  // so the log must keep the full message and split it over two lines.
  const QString message = QStringLiteral("Datenbank nicht erreichbar:\r\nΩ 日本 \U0001F600");
  WriteFailLog(VQException(message));
  WriteFailLog(std::runtime_error("second"));

  const QStringList lines = linesOf(logName());
  const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
  const QRegularExpression shortStamp(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$"));
  // Guards the indexing below; a shorter log means an entry lost its layout.
  ASSERT_GE(lines.size(), 12) << qPrintable(lines.join(u'|'));
  EXPECT_TRUE(stamp.match(lines[0]).hasMatch()) << qPrintable(lines[0]);
  EXPECT_EQ(lines[1], QString(40, u'-'));
  EXPECT_TRUE(shortStamp.match(lines[2]).hasMatch()) << qPrintable(lines[2]);
  EXPECT_EQ(lines[3], QString());
  // Rejoining the two message lines with CRLF must give back the exact message, surrogate pair
  // included.
  EXPECT_EQ(lines.mid(4, 2).join(QStringLiteral("\r\n")), message);
  EXPECT_EQ(lines[6], QString());
  // The stack, one frame a line, up to the blank line before the end mark.
  const qsizetype end = lines.indexOf(QStringLiteral("---"));
  // Index 7 holds at least one frame and index 8 the blank before the mark, so the end mark sits
  // above 8.
  ASSERT_GT(end, 8);
  EXPECT_EQ(lines[end - 1], QString());
  EXPECT_FALSE(lines[7].isEmpty());
  EXPECT_EQ(lines[end + 1], QString());

  // An exception without a recorded stack has no stack lines.
  const QStringList second = lines.mid(end + 2);
  // Stamp, dashes, short stamp, blank, message, two blanks where a stack would sit, end mark, a
  // blank, and the empty piece after the final CRLF.
  ASSERT_EQ(second.size(), 10) << qPrintable(second.join(u'|'));
  EXPECT_EQ(second.mid(3, 7), QStringList({"", "second", "", "", "---", "", ""}));

  // Each call shows its message once with the error type; a std::runtime_error is shown with its
  // text as given.
  ASSERT_EQ(dialogs.messages().size(), 2);
  EXPECT_EQ(dialogs.messages()[0].type, mtError);
  EXPECT_EQ(dialogs.messages()[0].text, message);
  EXPECT_EQ(dialogs.messages()[1].text, QStringLiteral("second"));
}

// A run of root whose home belongs to the user who started it (65534): their link at the log's
// name leads nowhere; the exception is still shown.
TEST_F(FailLogTest, IsNotWrittenIntoAHomeAnotherUserMayChange) {
  ASSERT_EQ(::geteuid(), 0u) << "the tests run as root: they play another user with chown";
  const QString documents = makeDir(QStringLiteral("home/Documents"));
  const QString rootOnly = writeFile(QStringLiteral("secret/shadow"), "root only");
  // Hands both the home and its Documents folder to that user, so they could have placed anything
  // at the log's path.
  for (const QString& theirs : {home(), documents}) ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
  // The log's path becomes a symbolic link to a file only root owns; following it would change
  // that file.
  ASSERT_EQ(::symlink(QFile::encodeName(rootOnly).constData(), QFile::encodeName(logName()).constData()), 0);
  // lchown changes the link itself, not its target, so the link looks like the other user's.
  ASSERT_EQ(::lchown(QFile::encodeName(logName()).constData(), 65534, 65534), 0);
  WriteFailLog(VQException(QStringLiteral("Datenbank nicht erreichbar")));
  // Neither the target nor the folder may change: the link stays the only entry and nothing new
  // appears beside it.
  EXPECT_EQ(contentOf(rootOnly), QByteArray("root only"));
  EXPECT_EQ(QDir(documents).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("ZMBFail.log")});
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("Datenbank nicht erreichbar"));
}

TEST_F(FailLogTest, AbortsAreLoggedButNotShownAndEmptyMessagesNeither) {
  // Both messages are empty, so these two calls leave no log file at all.
  WriteFailLog(EAbort(QString()));
  WriteFailLog(Exception(QString()));
  EXPECT_FALSE(QFile::exists(logName()));
  WriteFailLog(EAbort(QStringLiteral("Vorgang abgebrochen")));
  // An abort with a message is logged but, like the empty ones, is not passed to the dialog
  // service.
  EXPECT_TRUE(linesOf(logName()).contains(QStringLiteral("Vorgang abgebrochen")));
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(FailLogTest, AFullLogMovesAsideBeforeTheNextEntry) {
  // A log exactly kFailLogSizeCap bytes long, mark included.
  const QByteArray old = QByteArray("\xFF\xFE") + QByteArray(kFailLogSizeCap - 2, 'x');
  writeFile(QStringLiteral("home/Documents/ZMBFail.log"), old);
  WriteFailLog(Exception(QStringLiteral("fits")));  // 1,048,576 bytes is not above the cap
  EXPECT_FALSE(QFile::exists(home() + QStringLiteral("/Documents/ZMBFail_2.log")));
  // The entry was appended rather than moved aside, so the log now exceeds the cap.
  EXPECT_GT(QFile(logName()).size(), kFailLogSizeCap);

  // An older _2 file exists, so moving the log aside must replace it.
  writeFile(QStringLiteral("home/Documents/ZMBFail_2.log"), "older");
  const QByteArray full = contentOf(logName());
  WriteFailLog(Exception(QStringLiteral("moved")));
  // The whole previous log, earlier entries included, is now the _2 file.
  EXPECT_EQ(contentOf(home() + QStringLiteral("/Documents/ZMBFail_2.log")), full);
  const QStringList lines = linesOf(logName());
  // One end mark only: the fresh log holds just the new entry.
  EXPECT_EQ(lines.count(QStringLiteral("---")), 1);
  EXPECT_TRUE(lines.contains(QStringLiteral("moved")));
}

TEST_F(FailLogTest, ALogThatCannotBeWrittenStillShowsTheException) {
  ASSERT_TRUE(QDir(home() + QStringLiteral("/Documents")).removeRecursively());
  // A plain file named Documents makes creating the log fail.
  writeFile(QStringLiteral("home/Documents"), "a file where the folder should be");
  // A failed write must not throw out of WriteFailLog, and the message is still shown.
  EXPECT_NO_THROW(WriteFailLog(VQException(QStringLiteral("nicht protokolliert"))));
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("nicht protokolliert"));
}

TEST_F(FailLogTest, TheApplicationHandlesWhatEscapesAnEventHandler) {
  // Without the handler an exception is only shown.
  EXPECT_FALSE(DeliverHandlingExceptions([]() -> bool { throw Exception(QStringLiteral("shown only")); }));
  EXPECT_FALSE(QFile::exists(logName()));
  EXPECT_TRUE(DeliverHandlingExceptions([] { return true; }));
  {
    TExceptionHandler handler;
    // The handler is installed only while failLog lives, so the exceptions after this block are
    // not logged through it.
    ContextOverride failLog({.failLog = &handler});
    EXPECT_FALSE(DeliverHandlingExceptions([]() -> bool { throw std::logic_error("logged"); }));
    // A thrown int is no exception object, so it is logged and shown as "Unknown exception".
    EXPECT_FALSE(DeliverHandlingExceptions([]() -> bool { throw 42; }));
  }
  EXPECT_TRUE(linesOf(logName()).contains(QStringLiteral("logged")));
  EXPECT_TRUE(linesOf(logName()).contains(QStringLiteral("Unknown exception")));
  // The first exception, thrown before the handler was installed, is shown but absent from the
  // log.
  EXPECT_EQ(dialogs.messageTexts(), QStringList({"shown only", "logged", "Unknown exception"}));
}

}  // namespace
