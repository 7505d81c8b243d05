/*
 * Checks the two dialog services. The non-interactive service answers every request with a fixed
 * choice and reports the request text through its logging callback. The scripted test service
 * replaces the global DialogService() for its lifetime, hands out queued answers in order and
 * records what was asked.
 */
#include "foundation/base/DialogService.h"

#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogService, NonInteractiveServiceAnswersTheDefaultAndLogsTheText) {
  QStringList logged;
  TNonInteractiveDialogService service([&](const QString& line) { logged << line; });
  DialogRequest question;
  question.type = mtConfirmation;
  question.caption = QStringLiteral("Install");
  question.text = QStringLiteral("Overwrite?");
  question.buttons = {mrYes, mrNo};
  question.defaultButton = mrNo;
  // With an explicit default the answer is that default. With mrNone it falls back to the first
  // listed button, mrYes, and an empty request with no buttons yields mrOk.
  EXPECT_EQ(service.ShowMessage(question), mrNo);
  question.defaultButton = mrNone;
  EXPECT_EQ(service.ShowMessage(question), mrYes);
  EXPECT_EQ(service.ShowMessage(DialogRequest{}), mrOk);
  QString value = QStringLiteral("keep");
  // Input and file queries are declined and leave the caller's value untouched.
  EXPECT_FALSE(service.InputQuery(QStringLiteral("Login"), QStringLiteral("Name"), value, false));
  EXPECT_EQ(value, QStringLiteral("keep"));
  FileDialogRequest open;
  open.title = QStringLiteral("Open log");
  QString fileName = QStringLiteral("old.log");
  EXPECT_FALSE(service.FileQuery(open, fileName));
  EXPECT_EQ(fileName, QStringLiteral("old.log"));
  bool checked = true;
  question.verificationText = QStringLiteral("Do not ask again");
  EXPECT_EQ(service.ShowMessageVerify(question, checked), mrYes);
  EXPECT_FALSE(checked);  // the box keeps its starting state
  // A message logs "caption: text", and the empty request logs an empty string. An input query
  // logs caption and prompt, while a file query logs only its title.
  EXPECT_EQ(logged, (QStringList{QStringLiteral("Install: Overwrite?"), QStringLiteral("Install: Overwrite?"),
                                 QString(), QStringLiteral("Login: Name"),
                                 QStringLiteral("Open log"), QStringLiteral("Install: Overwrite?")}));
}

TEST(DialogService, ScriptedServiceIsInstalledWhileItLives) {
  IDialogService* before = &DialogService();
  {
    testsupport::ScriptedDialogService scripted;
    // Constructing the scripted service installs it as DialogService(). Its destruction at the
    // closing brace restores the earlier service, as the last check confirms.
    EXPECT_EQ(&DialogService(), &scripted);
    scripted.answerNextMessage(mrRetry);
    scripted.answerNextInput(QStringLiteral("admin"));
    DialogRequest request;
    request.text = QStringLiteral("Datei gesperrt");
    request.buttons = {mrRetry, mrCancel};
    EXPECT_EQ(DialogService().ShowMessage(request), mrRetry);
    EXPECT_EQ(DialogService().ShowMessage(request), mrRetry);  // unscripted: the first button
    QString value;
    EXPECT_TRUE(DialogService().InputQuery({}, QStringLiteral("Benutzer"), value, false));
    EXPECT_EQ(value, QStringLiteral("admin"));
    // No input answer is left in the queue, so the second query is declined, yet its prompt is
    // still recorded.
    EXPECT_FALSE(DialogService().InputQuery({}, QStringLiteral("Kennwort"), value, true));
    EXPECT_EQ(scripted.messageTexts(), (QStringList{request.text, request.text}));
    EXPECT_EQ(scripted.inputPrompts(), (QStringList{QStringLiteral("Benutzer"), QStringLiteral("Kennwort")}));
    scripted.answerNextVerification(true);
    scripted.answerNextFile(QStringLiteral("/data/new.log"));
    // A nullopt file answer acts as a cancelled dialog: FileQuery returns false and keeps fileName
    // as it was.
    scripted.answerNextFile(std::nullopt);
    request.verificationText = QStringLiteral("Nicht mehr fragen");
    bool checked = false;
    EXPECT_EQ(DialogService().ShowMessageVerify(request, checked), mrRetry);
    EXPECT_TRUE(checked);
    FileDialogRequest save;
    save.save = true;
    QString fileName = QStringLiteral("old.log");
    EXPECT_TRUE(DialogService().FileQuery(save, fileName));
    EXPECT_EQ(fileName, QStringLiteral("/data/new.log"));
    EXPECT_FALSE(DialogService().FileQuery(save, fileName));
    EXPECT_EQ(fileName, QStringLiteral("/data/new.log"));
    EXPECT_EQ(scripted.fileRequests().size(), 2);
    // Every queued answer has been consumed, so none remain.
    EXPECT_EQ(scripted.unusedAnswers(), 0);
  }
  EXPECT_EQ(&DialogService(), before);
}

}  // namespace
