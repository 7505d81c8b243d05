// A second (third, ...) process of the H2 lock-file protocol for the tests: it holds one lock
// object and does what the test sends it, one command a line, and says what happened, one line
// each, so that a test waits for what a helper reports instead of sleeping.
//
//   orl_h2_lock_helper <folder> <database> [--user <name>] [--allow-temp-copy] [--poll-ms <n>]
//                      [--temp-copy-after-ms <n>] [--dialog-delay-ms <n>] [--dialog-answer timeout]
//                      [--h2-login <user> <password>]
//
// The helper's waits run on the real clock with short pauses (2 ms, a temporary copy after 20 ms,
// the wait dialog after ten minutes unless told otherwise). With --dialog-answer timeout the wait
// dialog reports each message ("dialog: <lines joined by |>") and then that its time is up, so the
// helper ends as the program would.
//
// Commands and answers:
//   read | read-only | write   "waiting" at the first pause, "announced" at the first pause of a
//                              writer holding its announcement; then "reading <folder>" or
//                              "writing <folder>" (the active folder relative to the main one, "."
//                              for the main one)
//   unlock                     "unlocked"
//   cleanup                    "cleaned"
//   writer-waiting             "yes" or "no"
//   h2-open [<settings>]       opens the database in the active folder through JDBC (as the
//                              user --h2-login names): "open"
//   h2-exec <sql>              "done"
//   h2-count <table>           "count <n>"
//   h2-close                   "closed"
//   quit                       ends the helper (as does the end of its input)
// A command that fails answers "error <message>".

#include "database/drivers/h2/OrlDbsDataH2LockObject.h"
#include "database/drivers/h2/VQH2DatabaseHelper.h"
#include "database/drivers/h2/VQJDBC.h"
#include "database/drivers/h2/VQJNI_JDBC.h"
#include "database/drivers/h2/VQJavaHelper.h"
#include "foundation/system/_4FileOpenWithTimeOut.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace {

void say(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

// The wait dialog as a program without a window has it: it reports its message and then that
// its time is up.
class TimedOutDialog final : public IVQTimeoutDialog {
 public:
  void Start(const QString&, int) override {}
  void SetMessage(const QString& message) override {
    say(QStringLiteral("dialog: ") + message.split(QStringLiteral("\r\n")).join(QLatin1Char('|')));
  }
  bool Poll() override { return true; }
  bool ContinueRequested() const override { return false; }
};

class TimedOutWait final : public ILockedFileWait {
 public:
  std::unique_ptr<IVQTimeoutDialog> CreateDialog() override { return std::make_unique<TimedOutDialog>(); }
};

class Helper {
 public:
  Helper(const QString& folder, const QString& database) { lock_.SetDatabase(folder, database); }

  TH2LockObject& lock() { return lock_; }
  QString h2User;
  QString h2Password;

  void run(const QString& command, const QString& argument) {
    if (command == QLatin1String("read") || command == QLatin1String("read-only")) {
      beginWait();
      lock_.AcquireRead(command == QLatin1String("read-only"));
      say(QStringLiteral("reading ") + activeFolder());
    } else if (command == QLatin1String("write")) {
      beginWait();
      lock_.AcquireWrite(false);
      say(QStringLiteral("writing ") + activeFolder());
    } else if (command == QLatin1String("unlock")) {
      lock_.Unlock(false);
      say(QStringLiteral("unlocked"));
    } else if (command == QLatin1String("cleanup")) {
      lock_.Cleanup();
      say(QStringLiteral("cleaned"));
    } else if (command == QLatin1String("writer-waiting")) {
      say(lock_.IsWriterWaiting() ? QStringLiteral("yes") : QStringLiteral("no"));
    } else if (command == QLatin1String("h2-open")) {
      connection_ = std::make_unique<TJDBCConnection>();
      connection_->SetUrl(QStringLiteral("jdbc:h2:") + lock_.GetActiveFolder() + QLatin1Char('/') + lock_.DatabaseName() +
                          argument);
      connection_->SetUser(h2User);
      connection_->SetPassword(h2Password);
      connection_->Connect(true);
      say(QStringLiteral("open"));
    } else if (command == QLatin1String("h2-exec")) {
      connection_->ExecuteSQL(argument);
      say(QStringLiteral("done"));
    } else if (command == QLatin1String("h2-count")) {
      const auto statement = connection_->PrepareStatement(QStringLiteral("select count(*) from ") + argument);
      say(QStringLiteral("count ") + statement->ExecuteQuery()->GetString(0));
    } else if (command == QLatin1String("h2-close")) {
      connection_.reset();
      say(QStringLiteral("closed"));
    } else {
      say(QStringLiteral("error unknown command ") + command);
    }
  }

 private:
  void beginWait() {
    saidWaiting_ = false;
    saidAnnounced_ = false;
    lock_.SetOnWaitStep([this] {
      if (!saidWaiting_) say(QStringLiteral("waiting"));
      saidWaiting_ = true;
      if (!saidAnnounced_ && lock_.HoldsAnnouncement()) say(QStringLiteral("announced"));
      saidAnnounced_ = saidAnnounced_ || lock_.HoldsAnnouncement();
    });
  }
  QString activeFolder() const {
    return lock_.ActiveTemp().isEmpty() ? QStringLiteral(".") : lock_.ActiveTemp().mid(lock_.Folder().size() + 1);
  }

  TH2LockObject lock_;
  std::unique_ptr<TJDBCConnection> connection_;
  bool saidWaiting_ = false;
  bool saidAnnounced_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList args = application.arguments().mid(1);
  if (args.size() < 2) {
    std::fputs("usage: orl_h2_lock_helper <folder> <database> [options]\n", stderr);
    return 2;
  }
  QString user = QStringLiteral("helper");
  bool timeOutDialog = false;
  Helper helper(args[0], args[1]);
  TH2LockTimings& timings = helper.lock().Timings();
  timings.PollMs = 2;
  timings.TempCopyAfterMs = 20;
  timings.EmptyTempRecheckMs = 1;
  timings.DialogDelayMs = 600000;
  for (qsizetype i = 2; i < args.size(); ++i) {
    const QString& option = args[i];
    const QString value = i + 1 < args.size() ? args[i + 1] : QString();
    if (option == QLatin1String("--allow-temp-copy")) {
      helper.lock().SetAllowTempCopy(true);
      continue;
    }
    if (option == QLatin1String("--h2-login") && i + 2 < args.size()) {
      helper.h2User = args[i + 1];
      helper.h2Password = args[i + 2];
      i += 2;
      continue;
    }
    ++i;
    if (option == QLatin1String("--user")) user = value;
    else if (option == QLatin1String("--poll-ms")) timings.PollMs = value.toLongLong();
    else if (option == QLatin1String("--temp-copy-after-ms")) timings.TempCopyAfterMs = value.toLongLong();
    else if (option == QLatin1String("--dialog-delay-ms")) timings.DialogDelayMs = value.toLongLong();
    else if (option == QLatin1String("--dialog-answer") && value == QLatin1String("timeout"))
      timeOutDialog = true;
  }
  // A dialog that times out at once; its end is the real one (the program ends with the code).
  TimedOutWait timedOutWait;
  std::optional<ContextOverride> waitScope;
  if (timeOutDialog) waitScope.emplace(ContextServices{.lockedFileWait = &timedOutWait});
  InitializeOrlDbsDataH2LockObject(user);
  InitializeVQJavaHelper();
  InitializeVQH2DatabaseHelper();
  InitializeVQJNI_JDBC();

  std::string line;
  while (std::getline(std::cin, line)) {
    const QString text = QString::fromStdString(line).trimmed();
    if (text == QLatin1String("quit")) break;
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    const QString command = space < 0 ? text : text.left(space);
    const QString argument = space < 0 ? QString() : text.mid(space + 1);
    try {
      helper.run(command, argument);
    } catch (const std::exception& e) {
      say(QStringLiteral("error ") + QString::fromUtf8(e.what()).replace(QLatin1Char('\n'), QLatin1Char('|')));
    }
  }
  return 0;
}
