#include "installer/main/UnitInitialization.h"

#include "database/core/OrlDbsDrivers.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "database/drivers/h2/ui/H2DriverRegistration.h"
#include "database/drivers/mssql/ui/MSSQLDriverRegistration.h"
#include "database/drivers/mysql/ui/MySQLDriverRegistration.h"
#include "database/drivers/oracle/ui/OracleDriverRegistration.h"
#include "database/exchange/OrlFunctions.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/base/ApplicationServices.h"
#include "foundation/base/SysUtils.h"
#include "foundation/system/VQExceptions.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/VQTimeoutDlg.h"
#include "installer/base/inst_BaseForm.h"
#include "installer/base/inst_CLASSES.h"

#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(UnitInitialization, RunsTheStartUpStepsInDependencyOrder) {
  ApplicationContext context;
  const QStringList steps = RunUnitInitialization(context, TRunMode::Interactive);
  ASSERT_FALSE(steps.isEmpty());
  EXPECT_EQ(steps.first(), QStringLiteral("VQTypes"));
  // The start-up check of the system's requirements runs after the text units it uses.
  EXPECT_GT(steps.indexOf(QStringLiteral("_4System")), steps.indexOf(QStringLiteral("_4string")));
  // The user-interface font, then the translation hooks with the current language, the fail
  // log's handler, the form state, and the theme files last.
  const QStringList ui{QStringLiteral("_4forms"), QStringLiteral("_LanguageDLL"), QStringLiteral("OrlTrans"),
                       QStringLiteral("VQExceptions"), QStringLiteral("VQForms"), QStringLiteral("_4Theming")};
  for (qsizetype i = 1; i < ui.size(); ++i)
    EXPECT_LT(steps.indexOf(ui[i - 1]), steps.indexOf(ui[i])) << ui[i].toStdString();
  // The configuration files' lock is ready after the system check, before the theme.
  EXPECT_GT(steps.indexOf(QStringLiteral("OrlConfigFastDomXml")), steps.indexOf(QStringLiteral("_4System")));
  EXPECT_LT(steps.indexOf(QStringLiteral("OrlConfigFastDomXml")), steps.indexOf(QStringLiteral("_4Theming")));
  // The fail log takes the exceptions of the start-up check.
  EXPECT_LT(steps.indexOf(QStringLiteral("VQExceptions")), steps.indexOf(QStringLiteral("_4System")));
  EXPECT_EQ(steps.last(), QStringLiteral("_4Theming"));
  // The H2 driver is there for the user tables an update carries over, its Java runtime looked
  // for and the database library on its class path first.
  EXPECT_NE(CreateDatabaseDriver(QString::fromUtf16(H2DatabaseTypeName)), nullptr);
  EXPECT_LT(steps.indexOf(QStringLiteral("VQJavaHelper")), steps.indexOf(QStringLiteral("OrlDbsDataH2viaJNI")));
  EXPECT_LT(steps.indexOf(QStringLiteral("VQH2DatabaseHelper")), steps.indexOf(QStringLiteral("OrlDbsDataH2viaJNI")));
  // The MySQL driver is there for a network installation's catalogue.
  EXPECT_NE(CreateDatabaseDriver(QStringLiteral("MySQLNative")), nullptr);
  EXPECT_TRUE(FindDatabaseDriverType(QStringLiteral("MySQLNative"))->CreateDialog);
  EXPECT_NE(FindDatabaseDriverType(QStringLiteral("OracleNative")), nullptr);
  EXPECT_TRUE(FindDatabaseDriverType(QStringLiteral("OracleNative"))->CreateDialog);
  EXPECT_EQ(GetLanguage(), QStringLiteral("DE"));
  // The user-rights table holds the tool's top entries.
  EXPECT_EQ(OrlFunctions().size(), 10);
  // The layers below the user interface reach the forms' application title now.
  EXPECT_LT(steps.indexOf(QStringLiteral("VQForms")), steps.indexOf(QStringLiteral("UiApplicationServices")));
  // (Without them the title would be the program's name; this suite has no windows, so the
  // forms' title is empty.)
  ASSERT_FALSE(QCoreApplication::applicationName().isEmpty());
  EXPECT_EQ(ApplicationServices().Title(), GetApplicationTitle());
}

TEST(UnitInitialization, EachDriverFolderRegistersItsDriverAndItsSettingsDialogInOneCall) {
  struct Row {
    const char* type;
    QStringList (*registerFolder)(ApplicationContext&);
    QStringList steps;     // in the order they run
    QStringList shutDown;  // what the program's end runs of them
  };
  const Row rows[] = {
      {"H2Database", RegisterH2Driver,
       {"VQJavaHelper", "VQH2DatabaseHelper", "VQJNI_JDBC", "OrlDbsDataH2LockObject", "OrlDbsDataH2viaJNI",
        "FDialogH2Config"},
       {"VQJNI_JDBC"}},
      {"MySQLNative", RegisterMySQLDriver, {"OrlDbsDataMySQLDAC", "DialogMySQLDACConfig"}, {}},
      {"OracleNative", RegisterOracleDriver, {"OrlDbsDataSQLOracleNative", "DialogOracleConfigNative"}, {}},
      {"ADOMSSQL", RegisterMSSQLDriver, {"OrlDbsDataADOMSSQL", "DialogADOMSSQLConfig"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    // The type's row stands empty while the folder registers itself, and is put back after.
    TDatabaseDriverType empty;
    empty.TypeName = QString::fromLatin1(row.type);
    const TDatabaseDriverRegistration blank(empty);
    ASSERT_FALSE(FindDatabaseDriverType(empty.TypeName)->Create);
    ApplicationContext context;
    EXPECT_EQ(row.registerFolder(context), row.steps);
    const TDatabaseDriverType* type = FindDatabaseDriverType(empty.TypeName);
    EXPECT_TRUE(type->Create);
    EXPECT_TRUE(type->CreateDialog);
    EXPECT_EQ(context.ShutdownSteps(), row.shutDown);
  }
}

TEST(UnitInitialization, OnlyTheInteractiveRunPutsTheUserInterfacesDialogsIntoTheContext) {
  struct Row {
    const char* name;
    TRunMode mode;
    bool dialogs;  // the system's own forms and the wait dialog of a locked file
  };
  const Row rows[] = {{"interactive", TRunMode::Interactive, true}, {"unattended", TRunMode::Unattended, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ApplicationContext context;
    const QStringList steps = RunUnitInitialization(context, row.mode);
    EXPECT_EQ(steps.contains(QStringLiteral("VQDialogs")), row.dialogs);
    EXPECT_EQ(dynamic_cast<TVQDialogService*>(&context.Dialogs()) != nullptr, row.dialogs);
    EXPECT_EQ(dynamic_cast<TNonInteractiveDialogService*>(&context.Dialogs()) != nullptr, !row.dialogs);
    EXPECT_EQ(dynamic_cast<TVQLockedFileWait*>(&context.LockedFileWait()) != nullptr, row.dialogs);
    // Both runs write the fail log and have the user interface's title and translation.
    EXPECT_NE(dynamic_cast<TExceptionHandler*>(context.FailLog()), nullptr);
    EXPECT_EQ(ApplicationServices().Title(), GetApplicationTitle());
  }
}

// Standard error goes into a file while the object lives.
class StandardErrorCapture {
 public:
  explicit StandardErrorCapture(const QString& file) : file_(file) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StandardErrorCapture() { restore(); }
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
  // Ends the capture; what was written.
  QString text() {
    restore();
    QFile file(file_);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  QString file_;
  int saved_ = -1;
};

class UnattendedMessages : public testsupport::TempEnvironmentTest {};

TEST_F(UnattendedMessages, EveryMessageBoxOfTheRunAnswersWithItsDefaultOnStandardError) {
  ApplicationContext context;
  RunUnitInitialization(context, TRunMode::Unattended);
  TInstCfgList parameters(root());
  TInstCfgListScope scope(parameters);
  TInstBaseForm page(nullptr);
  StandardErrorCapture capture(root() + QStringLiteral("/stderr.txt"));
  // A getter that misses its parameter tells so and goes on with its default.
  EXPECT_EQ(GetInstSprache(), QStringLiteral("de"));
  page.ShowErrorText(QStringLiteral("The destination cannot be created."));
  EXPECT_EQ(MessageDialog(QStringLiteral("Do you really want to cancel?"), mtConfirmation, mbYesNo), int(mrYes));
  EXPECT_EQ(MessageDialogEx(QStringLiteral("Replace the file?"), mtConfirmation, mbYesNo, mbNo), int(mrNo));
  // The application's handler of an exception nothing else caught.
  ApplicationHandleException(Exception(QStringLiteral("The medium cannot be read.")));
  const QString text = capture.text();
  for (const char* line : {"No Startlanguage  defined!", "The destination cannot be created.", "Do you really want to cancel?",
                           "Replace the file?", "The medium cannot be read."})
    EXPECT_TRUE(text.contains(QLatin1String(line))) << line << " in: " << text.toStdString();
}

TEST(UnitInitialization, TheContextsEndRunsTheShutDownStepsInReverseStartUpOrder) {
  const IApplicationServices* servicesBefore = &ApplicationServices();
  {
    ApplicationContext context;
    const QStringList steps = RunUnitInitialization(context, TRunMode::Unattended);
    const QStringList shutDown = context.ShutdownSteps();
    ASSERT_TRUE(shutDown.contains(QStringLiteral("VQForms")));
    for (qsizetype i = 0; i < shutDown.size(); ++i) {
      ASSERT_TRUE(steps.contains(shutDown[i])) << shutDown[i].toStdString();
      if (i > 0) {
        EXPECT_LT(steps.indexOf(shutDown[i]), steps.indexOf(shutDown[i - 1])) << shutDown[i].toStdString();
      }
    }
    EXPECT_EQ(MainApplicationHandle(), QCoreApplication::instance());
    EXPECT_EQ(QCoreApplication::instance()->findChildren<TAppEventsHandler*>().size(), 1);
  }
  // The forms' state is gone with its handler, and the services are the ones from before.
  EXPECT_THROW(MainApplicationHandle(), Exception);
  EXPECT_TRUE(QCoreApplication::instance()->findChildren<TAppEventsHandler*>().isEmpty());
  EXPECT_EQ(&ApplicationServices(), servicesBefore);
  EXPECT_EQ(Context().FailLog(), nullptr);
}

}  // namespace
