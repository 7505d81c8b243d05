/*
 * Checks the message, input and file dialogs and their helpers in two ways. Tests using
 * ScriptedDialogService record each request and supply queued answers, so they check what the
 * helpers ask for. Tests under InteractiveDialogs or InteractiveFileDialog route requests to the
 * real TVQDialogService and answer the shown window from a whenShown callback with clicks and
 * keys. File dialogs also need the application recorded by InitializeVQForms, which the fixtures
 * pair with FinalizeVQForms in TearDown. Pure helpers such as TextToHtml, FileDialogFilterToQt,
 * CenterDialogOnMonitor and RunWithTaskWindowsDisabled are called directly.
 */
#include "foundation/ui/VQDialogs.h"

#include "foundation/base/VQTypes.h"
#include "foundation/ui/ElInputDialog.h"
#include "foundation/ui/HtmlLabel.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/VQTaskDialogForm.h"
#include "foundation/ui/_4forms.h"
#include "tests/support/ScriptedDialogService.h"
#include "tests/foundation/ui/WhenShown.h"
#include "tests/support/TempEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

using testsupport::whenShown;

// Shows the system's own forms for the test's lifetime.
class InteractiveDialogs : public ::testing::Test {
 private:
  // service_ is declared before scope_, so it is constructed before the override points at it and
  // destroyed after the override ends.
  TVQDialogService service_;
  // Routes the test's dialog requests to service_ for as long as the fixture lives.
  ContextOverride scope_{{.dialogs = &service_}};
};

// Collects the button captions in the dialog's own order.
QStringList captionsOf(TVQCustomTaskDialog* dialog) {
  QStringList captions;
  for (QPushButton* button : dialog->PushButtons()) captions << button->text();
  return captions;
}

TEST(TextToHtml, EscapesEveryCharacterAsTheDialogLabelsNeedIt) {
  const struct {
    const char* name;
    QString text;
    bool spaces;
    bool breaks;
    QString html;
  } cases[] = {
      {"plain", QStringLiteral("abc"), true, true, QStringLiteral("abc")},
      {"above127", QStringLiteral("Größe"), true, true, QStringLiteral("Gr&#246;&#223;e")},
      {"markup", QStringLiteral("\"a\" & <b>"), false, false, QStringLiteral("&#34;a&#34; &#38; &#60;b&#62;")},
      {"spaceAsNonBreaking", QStringLiteral("a b"), true, false, QStringLiteral("a&#160;b")},
      {"spaceKept", QStringLiteral("a b"), false, true, QStringLiteral("a b")},
      {"crLfInTheMiddle", QStringLiteral("a\r\nb"), true, true, QStringLiteral("a<br>b")},
      {"crLfAsSpace", QStringLiteral("a\r\nb"), true, false, QStringLiteral("a&#160;b")},
      {"crLfDropped", QStringLiteral("a\r\nb"), false, false, QStringLiteral("ab")},
      {"crLfAtTheEnd", QStringLiteral("a\r\n"), true, true, QStringLiteral("a")},
      {"loneCr", QStringLiteral("a\rb"), true, true, QStringLiteral("ab")},
      {"loneLfIsALineBreak", QStringLiteral("a\nb"), true, true, QStringLiteral("a<br>b")},
      {"loneLfAtTheEnd", QStringLiteral("a\n"), true, true, QStringLiteral("a")},
      {"twoLineBreaks", QStringLiteral("a\n\nb"), true, true, QStringLiteral("a<br><br>b")},
      {"outsideTheBasicPlane", QString::fromUtf8("x\xF0\x9F\x98\x80y"), true, true, QStringLiteral("x&#128512;y")},
  };
  // Worked example: with spaces and breaks on, a\r\nb gives a<br>b, and with both off the pair is
  // dropped to give ab. A lone CR always vanishes and a trailing break is dropped. Every character
  // above 127 and each markup character becomes a decimal reference, and a character outside the
  // basic plane becomes one reference for the whole code point.
  for (const auto& c : cases) EXPECT_EQ(TextToHtml(c.text, c.spaces, c.breaks), c.html) << c.name;
}

TEST(ShowMessageDialog, AsksTheServiceWithTheButtonsInKindOrder) {
  testsupport::ScriptedDialogService scripted;
  // One answer of each kind is queued: mrRetry for the message and a ticked box for the
  // verification.
  scripted.answerNextMessage(mrRetry);
  scripted.answerNextVerification(true);
  const QStringList captions{QStringLiteral("Nochmal"), QString()};
  bool checked = false;
  // The buttons go out in the order Cancel, Abort, Retry, Ignore, whatever order they are passed
  // in. The two captions are matched by position and padded with empty strings to four.
  const int result = ShowMessageDialog(nullptr, QStringLiteral("Kopieren"), 0, QStringLiteral("Datei gesperrt"),
                                       QStringLiteral("Details"), mtWarning,
                                       {mbHelp, mbIgnore, mbRetry, mbAbort, mbCancel}, mbRetry, &captions,
                                       QStringLiteral("zu"), QStringLiteral("auf"), QStringLiteral("Merken"), checked);
  EXPECT_EQ(result, mrRetry);
  EXPECT_TRUE(checked);
  ASSERT_EQ(scripted.messages().size(), 1);
  const DialogRequest& request = scripted.messages().first();
  EXPECT_EQ(request.type, mtWarning);
  EXPECT_EQ(request.caption, QStringLiteral("Kopieren"));
  EXPECT_EQ(request.text, QStringLiteral("Datei gesperrt"));
  EXPECT_EQ(request.details, QStringLiteral("Details"));
  // Help is never shown.
  EXPECT_EQ(request.buttons, (QList<int>{mrCancel, mrAbort, mrRetry, mrIgnore}));
  EXPECT_EQ(request.buttonCaptions, (QStringList{QStringLiteral("Nochmal"), QString(), QString(), QString()}));
  EXPECT_EQ(request.defaultButton, mrRetry);
  EXPECT_EQ(request.verificationText, QStringLiteral("Merken"));

  // A default the buttons do not hold is no default.
  EXPECT_EQ(MessageDialog(QStringLiteral("Weiter?"), mtConfirmation, mbYesNo), mrYes);
  EXPECT_EQ(scripted.messages().last().defaultButton, mrNone);
}

TEST(ShowMessageDialog, TheShortFormsAskWithOkOnly) {
  testsupport::ScriptedDialogService scripted;
  ShowInformation(QStringLiteral("i"));
  ShowWarning(QStringLiteral("w"));
  ShowError(QStringLiteral("e"));
  ShowErrorMessage(QStringLiteral("m"));
  // The exception's message becomes the dialog text.
  ShowExceptionMessage(VQException(QStringLiteral("Verbindung verloren")));
  QList<TMsgDlgType> types;
  for (const DialogRequest& request : scripted.messages()) {
    types << request.type;
    EXPECT_EQ(request.buttons, (QList<int>{mrOk}));
  }
  // ShowErrorMessage and ShowExceptionMessage both ask as errors.
  EXPECT_EQ(types, (QList<TMsgDlgType>{mtInformation, mtWarning, mtError, mtError, mtError}));
  EXPECT_EQ(scripted.messageTexts().last(), QStringLiteral("Verbindung verloren"));
}

TEST(DefaultDialogTitle, IsTheMainFormsTitleWithItsAmpersandsDoubled) {
  // With no main form, the application title is the default title.
  SetApplicationTitle(QStringLiteral("Setup"));
  EXPECT_EQ(DefaultDialogTitle(), QStringLiteral("Setup"));
  TVQForm form;
  form.SetCaption(QStringLiteral("Kunden & Partner"));
  SetApplicationMainForm(&form);
  // In Qt a single & in a label or button text marks a mnemonic, while && shows one ampersand.
  EXPECT_EQ(DefaultDialogTitle(), QStringLiteral("Kunden && Partner"));
  // Both globals are reset so later tests see neither the form nor the title.
  SetApplicationMainForm(nullptr);
  SetApplicationTitle(QString());
}

TEST_F(InteractiveDialogs, YesAndNoHaveNoDefaultAndEscapeAnswersNo) {
  QStringList captions;
  bool anyDefault = true;
  whenShown<TVQCustomTaskDialog>([&](TVQCustomTaskDialog* dialog) {
    captions = captionsOf(dialog);
    anyDefault = false;
    for (QPushButton* button : dialog->PushButtons()) anyDefault = anyDefault || button->isDefault();
    // Escape is pressed on the dialog itself, and with no default button the answer is mrNo.
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  EXPECT_EQ(MessageDialog(QStringLiteral("Überschreiben?"), mtConfirmation, mbYesNo), mrNo);
  EXPECT_EQ(captions, (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein")}));
  EXPECT_FALSE(anyDefault);
}

TEST_F(InteractiveDialogs, TheMessageIsEscapedAndTheOwnCaptionsReplaceTheStandardOnes) {
  QString shown;
  QStringList captions;
  whenShown<TVQCustomTaskDialog>([&](TVQCustomTaskDialog* dialog) {
    // PlainText of the label shows the message as typed, so the < and the line break were escaped
    // into HTML and rendered back.
    shown = dialog->MainInstructionLabel()->PlainText();
    captions = captionsOf(dialog);
    dialog->FindButton(mrIgnore)->click();
  });
  // The empty first caption keeps the standard &Abbruch, and the second caption replaces Retry's
  // with Nochmal.
  const int result = MessageDialogCaptions(nullptr, QStringLiteral("Titel"), 0, QStringLiteral("a < b\nc"), mtError,
                                           mbAbortRetryIgnore, mbRetry, {QString(), QStringLiteral("Nochmal")});
  EXPECT_EQ(result, mrIgnore);
  EXPECT_EQ(shown, QStringLiteral("a < b\nc"));
  EXPECT_EQ(captions, (QStringList{QStringLiteral("&Abbruch"), QStringLiteral("Nochmal"), QStringLiteral("&Ignorieren")}));
}

TEST_F(InteractiveDialogs, MessageDialogWithDetailsAnswersSevenForTheDetailsButton) {
  QStringList captions;
  whenShown<TVQCustomTaskDialog>([&](TVQCustomTaskDialog* dialog) {
    captions = captionsOf(dialog);
    // The button that answers mrNo is the one captioned Details..., so clicking it gives mrNo.
    dialog->FindButton(mrNo)->click();
  });
  EXPECT_EQ(MessageDialogWithDetails(QStringLiteral("Fehler"), QStringLiteral("Details..."), mtError), mrNo);
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Details..."), QStringLiteral("OK")}));
  // Return answers mrOk, not the details button's mrNo.
  whenShown<TVQCustomTaskDialog>([](TVQCustomTaskDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
  EXPECT_EQ(MessageDialogWithDetails(QStringLiteral("Fehler"), QStringLiteral("Details..."), mtError), mrOk);
}

TEST_F(InteractiveDialogs, ExpandedInformationGetsAnExpanderAndTheCheckBoxIsReported) {
  QString expander;
  whenShown<TVQCustomTaskDialog>([&](TVQCustomTaskDialog* dialog) {
    // A non-empty details text gives the dialog an expander captioned Details anzeigen.
    expander = dialog->Expander()->text();
    dialog->VerificationCheckBox()->click();
    dialog->FindButton(mrOk)->click();
  });
  bool checked = false;
  // checked starts false and comes back true because the box was clicked before OK.
  ShowMessageDialog(nullptr, QStringLiteral("T"), 0, QStringLiteral("Text"), QStringLiteral("Stapel"), mtError, {mbOK},
                    mbOK, nullptr, QString(), QString(), QStringLiteral("Nicht mehr zeigen"), checked);
  EXPECT_EQ(expander, QStringLiteral("Details anzeigen"));
  EXPECT_TRUE(checked);
}

TEST(TElInputDialog, TheValidatorDecidesWhetherOkIsEnabled) {
  TElInputDialog dialog;
  dialog.Caption = QStringLiteral("Variante");
  dialog.Prompt = QStringLiteral("Name:");
  // The validator can rewrite the text as well as judge it; here it upper-cases the text and
  // accepts only a non-empty result.
  dialog.OnValidateInput = [](QObject*, QString& text, bool& accept) {
    text = text.toUpper();
    accept = !text.isEmpty();
  };
  bool startedDisabled = false;
  QString typed;
  whenShown<QDialog>([&](QDialog* form) {
    auto* ok = form->findChild<QPushButton*>(QStringLiteral("btnOK"));
    auto* edit = form->findChild<QLineEdit*>(QStringLiteral("edtValue"));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(edit, nullptr);
    // OK starts disabled while the edit is still empty.
    startedDisabled = !ok->isEnabled();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    // The edit shows ABC rather than the typed abc, so the validator's rewrite reaches the edit as
    // the user types.
    typed = edit->text();
    EXPECT_EQ(edit->maxLength(), 255);
    EXPECT_TRUE(ok->isEnabled());
    ok->click();
  });
  EXPECT_TRUE(dialog.Execute());
  EXPECT_TRUE(startedDisabled);
  EXPECT_EQ(typed, QStringLiteral("ABC"));
  EXPECT_EQ(dialog.Value, QStringLiteral("ABC"));
}

TEST_F(InteractiveDialogs, TheInputBoxAnswersOnOkAndKeepsTheValueOnCancel) {
  whenShown<QDialog>([](QDialog* form) {
    auto* edit = form->findChild<QLineEdit*>(QStringLiteral("edtValue"));
    EXPECT_EQ(edit->text(), QStringLiteral("Standard"));
    edit->setText(QStringLiteral("Neu"));
    form->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
  });
  QString value = QStringLiteral("Standard");
  // value is in-out: it seeds the edit and receives the edited text on OK.
  EXPECT_TRUE(ShowInputDialog(QStringLiteral("Variante"), QStringLiteral("<b>Name</b>:"), value, true));
  EXPECT_EQ(value, QStringLiteral("Neu"));
  QString caption;
  whenShown<QDialog>([&](QDialog* form) {
    caption = form->findChild<QPushButton*>(QStringLiteral("btnCancel"))->text();
    form->findChild<QLineEdit*>(QStringLiteral("edtValue"))->setText(QStringLiteral("Verworfen"));
    // Escape cancels, so the edit's new text is dropped and value keeps Neu.
    QTest::keyClick(form, Qt::Key_Escape);
  });
  EXPECT_FALSE(ShowInputDialog(QStringLiteral("Variante"), QStringLiteral("Name:"), value, false));
  EXPECT_EQ(value, QStringLiteral("Neu"));
  EXPECT_EQ(caption, QStringLiteral("Abbrechen"));
}

TEST(FileDialogFilterToQt, TurnsDescriptionAndPatternPairsIntoNameFilters) {
  const struct {
    const char* name;
    const char* filter;
    const char* converted;
  } cases[] = {
      {"onePair", "Log Datei|*.log", "Log Datei (*.log)"},
      {"twoPatterns", "Bilder|*.png;*.jpg", "Bilder (*.png *.jpg)"},
      {"twoPairs", "Logs|*.log|Alle Dateien|*.*", "Logs (*.log);;Alle Dateien (*.*)"},
      {"patternNamedInTheDescription", "Log Datei (*.log)|*.log", "Log Datei (*.log)"},
      {"aLoneItemIsAPattern", "Zmb.*", "Zmb.*"},
      {"empty", "", ""},
  };
  // Worked example: Bilder|*.png;*.jpg gives Bilder (*.png *.jpg). Pairs are joined by ;;, a
  // description that already names its pattern is not repeated, and a lone item passes through as
  // a pattern.
  for (const auto& c : cases)
    EXPECT_EQ(FileDialogFilterToQt(QString::fromUtf8(c.filter)), QString::fromUtf8(c.converted)) << c.name;
}

// Recorded at start-up, as every program of the system does.
class FileDialogOfTheApplication : public ::testing::Test {
 protected:
  void SetUp() override { InitializeVQForms(); }
  void TearDown() override { FinalizeVQForms(); }
};

TEST_F(FileDialogOfTheApplication, WithoutTheApplicationRecordedRaisesAndAsksNothing) {
  // Undoes SetUp's recording so the file dialogs run without the application.
  FinalizeVQForms();
  testsupport::ScriptedDialogService scripted;
  scripted.answerNextFile(QStringLiteral("/tmp/x.log"));
  QString fileName = QStringLiteral("alt.log");
  for (const bool open : {true, false}) {
    try {
      // Both the open and the save form throw before the service is asked, so the queued answer
      // stays unused and fileName is unchanged.
      ExecuteFileDialog(nullptr, QString(), QString(), QString(), QString(), fileName, open, 0, 0);
      ADD_FAILURE() << "a file dialog was asked without the application recorded";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("MainApplicationHandle not set"));
    }
  }
  EXPECT_EQ(fileName, QStringLiteral("alt.log"));
  EXPECT_TRUE(scripted.fileRequests().isEmpty());
}

TEST_F(FileDialogOfTheApplication, AsksTheServiceWithTheConvertedRequest) {
  testsupport::ScriptedDialogService scripted;
  scripted.answerNextFile(QStringLiteral("/tmp/x.log"));
  QString fileName = QStringLiteral("alt.log");
  // OFN_OVERWRITEPROMPT becomes confirmOverwrite and the filter index 2 passes through unchanged,
  // while the filter is converted to Qt's name-filter form.
  EXPECT_TRUE(SaveFileDialog(nullptr, QStringLiteral("log"), QStringLiteral("Logs|*.log|Alle|*.*"),
                             QStringLiteral("/var/log"), QStringLiteral("Speichern"), fileName, OFN_OVERWRITEPROMPT, 2));
  EXPECT_EQ(fileName, QStringLiteral("/tmp/x.log"));
  // The open request is recorded but returns false, and fileName keeps what the save wrote.
  EXPECT_FALSE(OpenFileDialog(nullptr, QString(), QStringLiteral("Zmb.*"), QStringLiteral("/media/cd"),
                              QStringLiteral("CD 2"), fileName, OFN_FILEMUSTEXIST));
  EXPECT_EQ(fileName, QStringLiteral("/tmp/x.log"));
  ASSERT_EQ(scripted.fileRequests().size(), 2);
  const FileDialogRequest& save = scripted.fileRequests().at(0);
  EXPECT_TRUE(save.save);
  EXPECT_TRUE(save.confirmOverwrite);
  EXPECT_FALSE(save.mustExist);
  EXPECT_EQ(save.filter, QStringLiteral("Logs (*.log);;Alle (*.*)"));
  EXPECT_EQ(save.filterIndex, 2);
  EXPECT_EQ(save.defaultExtension, QStringLiteral("log"));
  const FileDialogRequest& open = scripted.fileRequests().at(1);
  EXPECT_FALSE(open.save);
  EXPECT_TRUE(open.mustExist);
  EXPECT_EQ(open.initialFolder, QStringLiteral("/media/cd"));
}

class InteractiveFileDialog : public testsupport::TempEnvironmentTest {
 protected:
  void SetUp() override {
    TempEnvironmentTest::SetUp();
    InitializeVQForms();
  }
  void TearDown() override {
    FinalizeVQForms();
    TempEnvironmentTest::TearDown();
  }

 private:
  TVQDialogService service_;
  ContextOverride scope_{{.dialogs = &service_}};
};

TEST_F(InteractiveFileDialog, ASavedNameWithoutExtensionGetsTheDefaultOne) {
  const QString folder = makeDir(QStringLiteral("logs"));
  QString selectedFilter;
  // The callback records which filter the dialog opened with and chooses a name without an
  // extension.
  whenShown<QFileDialog>([&](QFileDialog* dialog) {
    selectedFilter = dialog->selectedNameFilter();
    dialog->selectFile(folder + QStringLiteral("/bericht"));
    static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept checks the name
  });
  QString fileName;
  // Filter index 2 counts from 1, so the dialog opens on Alle (*.*), and the saved name bericht
  // receives the default extension log.
  EXPECT_TRUE(SaveFileDialog(nullptr, QStringLiteral("log"), QStringLiteral("Logs|*.log|Alle|*.*"), folder,
                             QStringLiteral("Speichern"), fileName, 0, 2));
  EXPECT_EQ(fileName, folder + QStringLiteral("/bericht.log"));
  EXPECT_EQ(selectedFilter, QStringLiteral("Alle (*.*)"));
  whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  // A rejected dialog returns false and leaves fileName as it was.
  EXPECT_FALSE(OpenFileDialog(nullptr, QString(), QString(), folder, QString(), fileName, OFN_FILEMUSTEXIST));
  EXPECT_EQ(fileName, folder + QStringLiteral("/bericht.log"));
}

TEST(CenterDialogOnMonitor, PutsTheWindowInTheMiddleAThirdFromTheTop) {
  QWidget window;
  window.resize(200, 100);
  CenterDialogOnMonitor(&window);
  const QRect monitor = QGuiApplication::primaryScreen()->geometry();
  // Worked example: on a 1920 x 1080 monitor at the origin, the window goes to x = (1920 - 200) /
  // 2 = 860 and y = (1080 - 100) / 3 = 326, using integer division.
  EXPECT_EQ(window.pos(), QPoint(monitor.left() + (monitor.width() - 200) / 2, monitor.top() + (monitor.height() - 100) / 3));
}

TEST(RunWithTaskWindowsDisabled, DisablesTheOtherWindowsOnlyWhileItRuns) {
  QWidget window;
  window.show();
  bool disabledMeanwhile = false;
  // The window is disabled while the callable runs and enabled again even though the callable
  // throws, and the exception reaches the caller.
  EXPECT_THROW(RunWithTaskWindowsDisabled([&]() -> int {
                 disabledMeanwhile = !window.isEnabled();
                 throw std::runtime_error("failed");
               }),
               std::runtime_error);
  EXPECT_TRUE(disabledMeanwhile);
  EXPECT_TRUE(window.isEnabled());
  // The callable's return value is passed back to the caller.
  EXPECT_EQ(RunWithTaskWindowsDisabled([] { return 42; }), 42);
}

}  // namespace
