#include "foundation/base/DialogService.h"

#include "tests/support/ScriptedDialogService.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogService, NonInteractiveServiceAnswersTheDefaultAndLogsTheText) {
  QStringList logged;
  TNonInteractiveDialogService service([&](const QString& line) { logged << line; });
  DialogRequest question{mtConfirmation, QStringLiteral("Install"), QStringLiteral("Overwrite?"), {},
                         {mrYes, mrNo}, mrNo};
  EXPECT_EQ(service.ShowMessage(question), mrNo);
  question.defaultButton = mrNone;
  EXPECT_EQ(service.ShowMessage(question), mrYes);
  EXPECT_EQ(service.ShowMessage(DialogRequest{}), mrOk);
  QString value = QStringLiteral("keep");
  EXPECT_FALSE(service.InputQuery(QStringLiteral("Login"), QStringLiteral("Name"), value, false));
  EXPECT_EQ(value, QStringLiteral("keep"));
  EXPECT_EQ(logged, (QStringList{QStringLiteral("Install: Overwrite?"), QStringLiteral("Install: Overwrite?"),
                                 QString(), QStringLiteral("Login: Name")}));
}

TEST(DialogService, ScriptedServiceIsInstalledWhileItLives) {
  IDialogService* before = &DialogService();
  {
    testsupport::ScriptedDialogService scripted;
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
    EXPECT_FALSE(DialogService().InputQuery({}, QStringLiteral("Kennwort"), value, true));
    EXPECT_EQ(scripted.messageTexts(), (QStringList{request.text, request.text}));
    EXPECT_EQ(scripted.inputPrompts(), (QStringList{QStringLiteral("Benutzer"), QStringLiteral("Kennwort")}));
    EXPECT_EQ(scripted.unusedAnswers(), 0);
  }
  EXPECT_EQ(&DialogService(), before);
}

}  // namespace
