/*
 * Tests ApplicationContext: the default services of a fresh context, nested contexts that become
 * current in turn and hand back to the one before, shutdown steps run last-added-first with a
 * failing step routed to the fail log before owned objects are freed, and ContextOverride swapping
 * only the services it names for its scope. RecordingFailLog appends each logged exception and its
 * own destruction to a shared list, so a test can check the order of these events.
 */
#include "foundation/base/ApplicationContext.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>
#include <stdexcept>

namespace {

// A fail log that records what reaches it, and its own end.
class RecordingFailLog final : public IFailLog {
 public:
  // The list is held by reference, so it must outlive the log.
  explicit RecordingFailLog(QStringList& events) : events_(events) {}
  // This entry shows when the owning context frees the log, which the shutdown test expects after
  // every step.
  ~RecordingFailLog() override { events_ << QStringLiteral("fail log freed"); }
  RecordingFailLog(const RecordingFailLog&) = delete;
  RecordingFailLog& operator=(const RecordingFailLog&) = delete;
  void HandleException(const std::exception& e) override { events_ << QStringLiteral("logged: ") + e.what(); }

 private:
  QStringList& events_;
};

TEST(ApplicationContext, ANewContextHasTheNonInteractiveServicesAndSystemdsServiceManager) {
  ApplicationContext context;
  EXPECT_NE(dynamic_cast<TNonInteractiveDialogService*>(&context.Dialogs()), nullptr);
  EXPECT_EQ(context.Application().Translate(QStringLiteral("!!Datei")), QStringLiteral("Datei"));
  EXPECT_NE(dynamic_cast<platform::SteadyClock*>(&context.Clock()), nullptr);
  // The program never chooses the fake by itself, whatever the system root.
  EXPECT_NE(dynamic_cast<platform::SystemdServiceControl*>(&context.ServiceManager()), nullptr);
  EXPECT_EQ(context.LockedFileWait().CreateDialog(), nullptr);  // nobody could answer one
  EXPECT_EQ(context.FailLog(), nullptr);
  EXPECT_EQ(context.Screen(), nullptr);
  // The program name, the first of the process arguments, is left out.
  EXPECT_EQ(context.ProgramArguments(), QCoreApplication::arguments().mid(1));
}

TEST(ApplicationContext, TheTestProgramsNeverReachTheMachinesServiceManager) {
  // The test program's own context supplies the fake, unlike a context built fresh in the test
  // above.
  EXPECT_NE(dynamic_cast<platform::FakeServiceControl*>(&Context().ServiceManager()), nullptr);
}

TEST(ApplicationContext, AContextIsCurrentUntilItEndsThenTheOneBeforeIsAgain) {
  const ApplicationContext* before = &Context();
  {
    ApplicationContext outer;
    EXPECT_EQ(&Context(), &outer);
    {
      ApplicationContext inner;
      EXPECT_EQ(&Context(), &inner);
    }
    EXPECT_EQ(&Context(), &outer);
  }
  EXPECT_EQ(&Context(), before);
}

TEST(ApplicationContext, ItsEndRunsTheShutdownStepsLastAddedFirstThenFreesWhatItOwns) {
  QStringList events;
  {
    ApplicationContext context;
    // Own keeps the log alive until the context ends and returns a reference, so it can also be
    // provided as the fail log.
    IFailLog& log = context.Own(std::make_unique<RecordingFailLog>(events));
    context.Provide({.failLog = &log});
    context.AtShutdown(QStringLiteral("first"), [&] { events << QStringLiteral("first"); });
    context.AtShutdown(QStringLiteral("second"), [&] {
      events << QStringLiteral("second");
      throw std::runtime_error("second failed");
    });
    context.AtShutdown(QStringLiteral("third"), [&] {
      // Proves the fail log is still provided while the shutdown steps run.
      events << (Context().FailLog() == &log ? QStringLiteral("third, fail log in force") : QStringLiteral("third"));
    });
    // Names come back in run order, the reverse of the order they were added.
    EXPECT_EQ(context.ShutdownSteps(), QStringList({"third", "second", "first"}));
    // No step runs before the context ends.
    EXPECT_TRUE(events.isEmpty());
  }
  // A failing step goes to the fail log, and the steps after it still run.
  EXPECT_EQ(events, QStringList({"third, fail log in force", "second", "logged: second failed", "first", "fail log freed"}));
  // Once the context ends, the fail log it provided is no longer current.
  EXPECT_EQ(Context().FailLog(), nullptr);
}

TEST(ContextOverride, ReplacesWhatItNamesInTheCurrentContextAndPutsItBackWhenItEnds) {
  QStringList events;
  RecordingFailLog programLog(events);
  platform::FakeServiceControl services;
  platform::ManualClock first;
  platform::ManualClock second;
  ApplicationContext context;
  context.Provide({.serviceManager = &services, .failLog = &programLog});
  IDialogService* dialogs = &context.Dialogs();
  {
    // Here nullptr for the fail log removes it for the scope, rather than restoring a default.
    ContextOverride outer({.clock = &first, .failLog = nullptr});
    EXPECT_EQ(&context.Clock(), &first);
    EXPECT_EQ(context.FailLog(), nullptr);  // none for the nullable services
    EXPECT_EQ(&context.Dialogs(), dialogs);  // not named, not touched
    {
      const QStringList arguments{QStringLiteral("-NOSINGLESTART")};
      // Only the clock and the arguments are named, so the outer override's empty fail log stays.
      ContextOverride inner({.clock = &second, .programArguments = &arguments});
      EXPECT_EQ(&context.Clock(), &second);
      EXPECT_EQ(context.ProgramArguments(), arguments);
    }
    EXPECT_EQ(&context.Clock(), &first);
    // The outer override never named the arguments, so they are the process's again.
    EXPECT_EQ(context.ProgramArguments(), QCoreApplication::arguments().mid(1));
  }
  // Provide named no clock, so the default steady clock returns once the outer override ends.
  EXPECT_NE(dynamic_cast<platform::SteadyClock*>(&context.Clock()), nullptr);
  EXPECT_EQ(context.FailLog(), &programLog);
  {
    // nullptr brings the default back for the others.
    ContextOverride systemd({.serviceManager = nullptr});
    EXPECT_NE(dynamic_cast<platform::SystemdServiceControl*>(&context.ServiceManager()), nullptr);
  }
  // The provided fake comes back, not the systemd default.
  EXPECT_EQ(&context.ServiceManager(), &services);
}

}  // namespace
