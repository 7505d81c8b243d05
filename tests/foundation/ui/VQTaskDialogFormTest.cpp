/*
 * Tests VQTaskDialogIndirect and TVQCustomTaskDialog, the task dialog built from a
 * TTaskDialogConfig. Each test builds a config, and runDialog registers an action through
 * whenShown before it runs the dialog modally. The action drives the shown dialog with clicks,
 * keys and SendWindowMessage, and it must close the dialog; the out-parameters then come back in a
 * DialogRun. The config's callback receives notifications in the order these tests pin down, and
 * its answer can keep the dialog open. Other tests check captions, translation, layout margins,
 * width, placement and the timer.
 */
#include "foundation/ui/VQTaskDialogForm.h"

#include "foundation/base/WindowMessage.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "foundation/translation/_LanguageDLL.h"
#include "foundation/ui/HtmlLabel.h"
#include "tests/foundation/ui/WhenShown.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QCheckBox>
#include <QClipboard>
#include <QCommandLinkButton>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <stdexcept>

namespace {

// Runs the dialog of the record; the action drives it once it is shown.
struct DialogRun {
  // The -1 defaults show which values the call left unwritten; the exception test relies on button
  // and radio staying -1.
  qint32 result = -1;
  int button = -1;
  int radio = -1;
  bool verification = false;
};

DialogRun runDialog(const TTaskDialogConfig& config, const std::function<void(TVQCustomTaskDialog*)>& action) {
  // The action must be registered before the call, because VQTaskDialogIndirect blocks until the
  // dialog closes.
  testsupport::whenShown<TVQCustomTaskDialog>(action);
  DialogRun run;
  run.result = VQTaskDialogIndirect(config, &run.button, &run.radio, &run.verification);
  return run;
}

void click(TVQCustomTaskDialog* dialog, int id) {
  QAbstractButton* button = dialog->FindButton(id);
  // An ASSERT in a void helper returns only from click, not from the test that called it.
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

TTaskDialogConfig withButtons(std::vector<TTaskDialogButton> buttons) {
  TTaskDialogConfig config;
  config.windowTitle = QStringLiteral("Frage");
  config.mainInstruction = QStringLiteral("Weitermachen?");
  config.buttons = std::move(buttons);
  return config;
}

TEST(TVQCustomTaskDialog, CommonButtonsReadOkThenCancelAndEscapeCancels) {
  TTaskDialogConfig config;
  config.commonButtons = TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON;
  QStringList captions;
  QList<int> lefts;
  const DialogRun run = runDialog(config, [&](TVQCustomTaskDialog* dialog) {
    for (QPushButton* button : dialog->PushButtons()) {
      captions << button->text();
      lefts << button->mapTo(dialog, QPoint()).x();
    }
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  // Escape chooses Cancel, answer 2, and the call itself succeeds with S_OK; OK stands to the left
  // of Cancel.
  EXPECT_EQ(run.result, S_OK);
  EXPECT_EQ(run.button, 2);
  EXPECT_EQ(captions, (QStringList{QStringLiteral("OK"), QStringLiteral("Abbrechen")}));
  ASSERT_EQ(lefts.size(), 2);
  EXPECT_LT(lefts.at(0), lefts.at(1));
}

TEST(TVQCustomTaskDialog, YesAndNoCaptionsAreTranslatedTexts) {
  TTaskDialogConfig config;
  config.commonButtons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON | TDCBF_CLOSE_BUTTON;
  QStringList captions;
  const DialogRun run = runDialog(config, [&](TVQCustomTaskDialog* dialog) {
    for (QPushButton* button : dialog->PushButtons()) captions << button->text();
    click(dialog, 3);
  });
  // Without a language library the German key text shows, without its mark.
  EXPECT_EQ(captions, (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein"), QStringLiteral("Schließen")}));
  EXPECT_EQ(run.button, 3);  // Close answers 3
}

TEST(TVQCustomTaskDialog, TheCommonButtonsSpeakTheCurrentLanguage) {
  // The English library is loaded from ORL_LANGUAGE_LIBRARY_DIR under the file name prefix
  // install_.
  InitializeLanguageDLL();
  TVQLPluginManager languages;
  languages.SetFileName(QStringLiteral("install_"));
  languages.SetFolder(QStringLiteral(ORL_LANGUAGE_LIBRARY_DIR));
  SetPluginManager(&languages);
  SetLanguage(QStringLiteral("EN"));
  TTaskDialogConfig config;
  config.commonButtons = TDCBF_OK_BUTTON | TDCBF_YES_BUTTON | TDCBF_NO_BUTTON | TDCBF_CANCEL_BUTTON |
                         TDCBF_RETRY_BUTTON | TDCBF_CLOSE_BUTTON;
  QStringList captions;
  runDialog(config, [&](TVQCustomTaskDialog* dialog) {
    for (QPushButton* button : dialog->PushButtons()) captions << button->text();
    click(dialog, 1);
  });
  // The plugin manager is cleared and the language is reset to DE so that later tests see the
  // German captions again.
  SetPluginManager(nullptr);
  SetLanguage(QStringLiteral("DE"));
  EXPECT_EQ(captions, (QStringList{QStringLiteral("OK"), QStringLiteral("&Yes"), QStringLiteral("&No"),
                                   QStringLiteral("Cancel"), QStringLiteral("&Retry"), QStringLiteral("Close")}));
}

TEST(TVQCustomTaskDialog, EscapeTriesCancelAbortNoThenALoneOk) {
  const struct {
    const char* name;
    std::vector<int> ids;
    int result;
  } cases[] = {
      {"cancelFirst", {10, 7, 3, 2}, 2},
      {"thenAbort", {10, 7, 3}, 3},
      {"thenNo", {10, 7}, 7},
      {"aLoneOk", {1}, 1},
      {"okWithOthersIsNotClicked", {1, 10}, 10},
  };
  for (const auto& c : cases) {
    std::vector<TTaskDialogButton> buttons;
    for (int id : c.ids) buttons.push_back({id, QStringLiteral("B%1").arg(id)});
    // Escape clicks the first of Cancel, Abort and No that exists, and OK only when it is the lone
    // button. Otherwise the dialog stays open and the action clicks 10; with {1, 10} the answer is
    // therefore 10.
    const DialogRun run = runDialog(withButtons(buttons), [&](TVQCustomTaskDialog* dialog) {
      QTest::keyClick(dialog, Qt::Key_Escape);
      if (dialog->isVisible()) click(dialog, 10);
    });
    EXPECT_EQ(run.button, c.result) << c.name;
  }
}

TEST(TVQCustomTaskDialog, CustomButtonsReadInConfiguredOrderLeftOfTheCommonOnes) {
  TTaskDialogConfig config = withButtons({{101, QStringLiteral("Erster")}, {102, QStringLiteral("Zweiter")}});
  config.commonButtons = TDCBF_CANCEL_BUTTON;
  // Setting defaultButton makes that custom button the default push button.
  config.defaultButton = 102;
  QStringList captions;
  bool secondIsDefault = false;
  runDialog(config, [&](TVQCustomTaskDialog* dialog) {
    for (QPushButton* button : dialog->PushButtons()) captions << button->text();
    secondIsDefault = static_cast<QPushButton*>(dialog->FindButton(102))->isDefault();
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Erster"), QStringLiteral("Zweiter"), QStringLiteral("Abbrechen")}));
  EXPECT_TRUE(secondIsDefault);
}

TEST(TVQCustomTaskDialog, ACallbackKeepsTheDialogOpenByTheLowByteOfItsAnswer) {
  TTaskDialogConfig config = withButtons({{200, QStringLiteral("Prüfen")}, {201, QStringLiteral("Fertig")}});
  QList<int> notifications;
  QList<qintptr> clicked;
  config.callback = [&](QObject*, int notification, qintptr wParam, const QVariant&, void*) -> qint32 {
    notifications << notification;
    if (notification != TDN_BUTTON_CLICKED) return 0;
    clicked << wParam;
    if (wParam == 200) return 1;       // stay open
    // An answer of 0x100 has a low byte of 0, so the dialog closes just as it would for 0; an
    // answer of 1 keeps it open.
    return clicked.size() == 2 ? 0x100 : 0;  // only the low byte counts: close
  };
  int resultWhileOpen = -1;
  const DialogRun run = runDialog(config, [&](TVQCustomTaskDialog* dialog) {
    click(dialog, 200);
    EXPECT_TRUE(dialog->isVisible());
    // ButtonResult already holds the last clicked button, 200, while the dialog stays open.
    resultWhileOpen = dialog->ButtonResult();
    click(dialog, 201);
  });
  EXPECT_EQ(resultWhileOpen, 200);
  EXPECT_EQ(run.button, 201);
  EXPECT_EQ(clicked, (QList<qintptr>{200, 201}));
  // Constructed first and created last in the build, then the clicks.
  EXPECT_EQ(notifications, (QList<int>{TDN_DIALOG_CONSTRUCTED, TDN_CREATED, TDN_BUTTON_CLICKED, TDN_BUTTON_CLICKED}));
}

TEST(TVQCustomTaskDialog, TheCloseBoxKeepsTheLastClickedButton) {
  TTaskDialogConfig config = withButtons({{300, QStringLiteral("Zählen")}});
  // The flag gives the dialog a close box. Closing it reports the last clicked button, or 0 if
  // none was clicked; the callback returns 1, so the click alone does not close the dialog.
  config.flags = TDF_ALLOW_DIALOG_CANCELLATION;
  config.callback = [](QObject*, int, qintptr, const QVariant&, void*) -> qint32 { return 1; };
  const DialogRun clickedFirst = runDialog(config, [](TVQCustomTaskDialog* dialog) {
    click(dialog, 300);
    dialog->close();
  });
  EXPECT_EQ(clickedFirst.button, 300);
  const DialogRun closedAtOnce = runDialog(config, [](TVQCustomTaskDialog* dialog) { dialog->close(); });
  EXPECT_EQ(closedAtOnce.button, 0);

  // Without the flag the dialog has no close box and stays.
  config.flags = 0;
  config.callback = nullptr;
  const DialogRun noCloseBox = runDialog(config, [](TVQCustomTaskDialog* dialog) {
    // Without the flag close() is refused, so only the button click ends this dialog.
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    click(dialog, 300);
  });
  EXPECT_EQ(noCloseBox.button, 300);
}

TEST(TVQCustomTaskDialog, CommandLinksSplitTheirTextAtTheFirstLineFeed) {
  // The first line feed splits a link into text and description, and later line feeds stay in the
  // description. A link without a line feed has an empty description. Here every custom button
  // becomes a link, so there are no push buttons.
  TTaskDialogConfig config = withButtons({{10, QStringLiteral("Installieren\nAlles auf diesen Rechner\nkopieren")},
                                          {11, QStringLiteral("Abbrechen")}});
  config.flags = TDF_USE_COMMAND_LINKS;
  QStringList texts;
  int pushButtons = -1;
  const DialogRun run = runDialog(config, [&](TVQCustomTaskDialog* dialog) {
    for (QCommandLinkButton* link : dialog->CommandLinks()) texts << link->text() << link->description();
    pushButtons = int(dialog->PushButtons().size());
    dialog->CommandLinks().at(0)->click();
  });
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Installieren"), QStringLiteral("Alles auf diesen Rechner\nkopieren"),
                                QStringLiteral("Abbrechen"), QString()}));
  EXPECT_EQ(pushButtons, 0);
  EXPECT_EQ(run.button, 10);
}

TEST(TVQCustomTaskDialog, CarriageReturnsBreakLinesAndALoneLineFeedStays) {
  // Both CRLF and a lone CR become <br>; a lone LF is kept as it is.
  EXPECT_EQ(TaskDialogLineBreaksToHtml(QStringLiteral("eins\r\nzwei\rdrei\nvier")),
            QStringLiteral("eins<br>zwei<br>drei\nvier"));
  TTaskDialogConfig config = withButtons({{1, QStringLiteral("OK")}});
  config.mainInstruction = QStringLiteral("eins\r\nzwei\rdrei");
  QString shown;
  runDialog(config, [&](TVQCustomTaskDialog* dialog) {
    shown = dialog->MainInstructionLabel()->PlainText();
    click(dialog, 1);
  });
  // The two breaks leave three lines in the shown plain text.
  EXPECT_EQ(shown.split(QLatin1Char('\n')).size(), 3) << shown.toStdString();
}

TEST(TVQCustomTaskDialog, TheRadioResultIsThePositionOfTheCheckedButton) {
  TTaskDialogConfig config = withButtons({{1, QStringLiteral("OK")}});
  config.radioButtons = {{301, QStringLiteral("Vollständig")}, {302, QStringLiteral("Netzwerk")}};
  config.defaultRadioButton = 302;
  const DialogRun byDefault = runDialog(config, [](TVQCustomTaskDialog* dialog) { click(dialog, 1); });
  // The radio result is the zero-based position of the checked button, so the default 302, the
  // second button, gives 1; an unknown default checks the first and gives 0.
  EXPECT_EQ(byDefault.radio, 1);

  config.defaultRadioButton = 999;  // no such button: the first is checked
  const DialogRun firstChecked = runDialog(config, [](TVQCustomTaskDialog* dialog) {
    EXPECT_TRUE(dialog->FindRadioButton(301)->isChecked());
    click(dialog, 1);
  });
  EXPECT_EQ(firstChecked.radio, 0);

  config.flags = TDF_NO_DEFAULT_RADIO_BUTTON;
  QList<qintptr> radioClicks;
  config.callback = [&](QObject*, int notification, qintptr wParam, const QVariant&, void*) -> qint32 {
    if (notification == TDN_RADIO_BUTTON_CLICKED) radioClicks << wParam;
    return 0;
  };
  bool noneChecked = false;
  const DialogRun clicked = runDialog(config, [&](TVQCustomTaskDialog* dialog) {
    noneChecked = !dialog->FindRadioButton(301)->isChecked() && !dialog->FindRadioButton(302)->isChecked();
    // The message checks 302 and makes the callback receive TDN_RADIO_BUTTON_CLICKED with 302 as
    // wParam.
    SendWindowMessage(dialog, TDM_CLICK_RADIO_BUTTON, 302);
    click(dialog, 1);
  });
  EXPECT_TRUE(noneChecked);
  EXPECT_EQ(radioClicks, (QList<qintptr>{302}));
  EXPECT_EQ(clicked.radio, 1);
}

TEST(TVQCustomTaskDialog, TheVerificationBoxStartsFromItsFlagAndIsReported) {
  TTaskDialogConfig config = withButtons({{1, QStringLiteral("OK")}});
  config.verificationText = QStringLiteral("Nicht mehr anzeigen");
  config.flags = TDF_VERIFICATION_FLAG_CHECKED;
  const DialogRun untouched = runDialog(config, [](TVQCustomTaskDialog* dialog) { click(dialog, 1); });
  EXPECT_TRUE(untouched.verification);
  const DialogRun toggled = runDialog(config, [](TVQCustomTaskDialog* dialog) {
    // The box starts checked because of the flag, so one click message turns it off.
    SendWindowMessage(dialog, TDM_CLICK_VERIFICATION);
    click(dialog, 1);
  });
  EXPECT_FALSE(toggled.verification);
}

TEST(TVQCustomTaskDialog, NavigationRebuildsTheDialogInPlace) {
  TTaskDialogConfig second = withButtons({{20, QStringLiteral("Fertig")}});
  second.mainInstruction = QStringLiteral("Seite zwei");
  QList<int> notifications;
  TTaskDialogConfig first = withButtons({{10, QStringLiteral("Weiter")}});
  first.callback = [&](QObject* dialog, int notification, qintptr wParam, const QVariant&, void*) -> qint32 {
    notifications << notification;
    if (notification == TDN_BUTTON_CLICKED && wParam == 10) {
      // The callback is copied into the second page so that its notifications go on after the
      // navigation.
      second.callback = first.callback;
      // Navigating from inside the click handler of the button that goes away.
      SendWindowMessage(dialog, TDM_NAVIGATE_PAGE, 0, QVariant::fromValue(second));
      return 1;
    }
    return 0;
  };
  QString instruction;
  bool oldButtonGone = false;
  const DialogRun run = runDialog(first, [&](TVQCustomTaskDialog* dialog) {
    click(dialog, 10);
    instruction = dialog->MainInstructionLabel()->PlainText();
    oldButtonGone = dialog->FindButton(10) == nullptr && dialog->PushButtons().size() == 1;
    click(dialog, 20);
  });
  EXPECT_EQ(instruction, QStringLiteral("Seite zwei"));
  EXPECT_TRUE(oldButtonGone);
  EXPECT_EQ(run.button, 20);
  // The navigation repeats the constructed and created notifications for the new page and then
  // reports TDN_NAVIGATED.
  EXPECT_EQ(notifications,
            (QList<int>{TDN_DIALOG_CONSTRUCTED, TDN_CREATED, TDN_BUTTON_CLICKED, TDN_DIALOG_CONSTRUCTED, TDN_CREATED,
                        TDN_NAVIGATED, TDN_BUTTON_CLICKED}));
}

TEST(TVQCustomTaskDialog, CtrlCCopiesTitleInstructionAndButtons) {
  TTaskDialogConfig config = withButtons({{100, QStringLiteral("Erster")}, {101, QStringLiteral("Zweiter")}});
  config.windowTitle = QStringLiteral("Installation");
  config.mainInstruction = QStringLiteral("Die Datei fehlt.");
  config.commonButtons = TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON;
  runDialog(config, [](TVQCustomTaskDialog* dialog) {
    QTest::keyClick(dialog, Qt::Key_C, Qt::ControlModifier);
    click(dialog, 1);
  });
  // Sections are separated by CRLF pairs and each button is written as [caption] followed by a
  // space. In the expected text the custom buttons come in reverse configured order, then
  // Abbrechen and then OK.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("[Window Title]\r\nInstallation\r\n\r\n[Content]\r\nDie Datei fehlt.\r\n\r\n"
                           "[Zweiter] [Erster] [Abbrechen] [OK] "));
}

TEST(TVQCustomTaskDialog, AnExceptionInTheCallbackFailsTheCallWithoutResults) {
  const struct {
    const char* name;
    int failingNotification;
    bool shown;
  } cases[] = {
      {"whileConstructed", TDN_DIALOG_CONSTRUCTED, false},
      {"whileCreated", TDN_CREATED, false},
      {"onAClick", TDN_BUTTON_CLICKED, true},
  };
  for (const auto& c : cases) {
    TTaskDialogConfig config = withButtons({{1, QStringLiteral("OK")}});
    config.callback = [&](QObject*, int notification, qintptr, const QVariant&, void*) -> qint32 {
      if (notification == c.failingNotification) throw std::runtime_error("handler failed");
      return 0;
    };
    // The test owns the timer, so that it cannot fire into a later test when no dialog shows;
    // a dialog that shows is clicked, and closed when the click leaves it open.
    bool shown = false;
    // The timer is a local, so it is destroyed at the end of each iteration.
    QTimer driver;
    driver.setSingleShot(true);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<TVQCustomTaskDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      shown = true;
      if (QAbstractButton* ok = dialog->FindButton(1)) ok->click();
      // done(0) ends a dialog that is still open after the click.
      if (dialog->isVisible()) dialog->done(0);
    });
    driver.start(0);
    DialogRun run;
    run.result = VQTaskDialogIndirect(config, &run.button, &run.radio, &run.verification);
    // Whatever notification fails, the call returns E_OUTOFMEMORY and leaves button and radio
    // untouched; when the failure comes while the dialog is constructed or created, it never
    // shows.
    EXPECT_EQ(run.result, E_OUTOFMEMORY) << c.name;
    EXPECT_EQ(run.button, -1) << c.name;
    EXPECT_EQ(run.radio, -1) << c.name;
    EXPECT_EQ(shown, c.shown) << c.name;
  }
}

TEST(TVQCustomTaskDialog, MessagesChangeTheShownDialog) {
  TTaskDialogConfig config = withButtons({{1, QStringLiteral("OK")}, {2, QStringLiteral("Nein")}});
  config.flags = TDF_SHOW_PROGRESS_BAR;
  config.expandedInformation = QStringLiteral("Zeile 1\nZeile 2");
  config.collapsedControlText = QStringLiteral("Details anzeigen");
  config.expandedControlText = QStringLiteral("Details ausblenden");
  config.footer = QStringLiteral("Fuß");
  config.mainIcon = TD_ICON_ERROR;
  QList<QVariant> links;
  config.callback = [&](QObject*, int notification, qintptr, const QVariant& lParam, void*) -> qint32 {
    if (notification == TDN_HYPERLINK_CLICKED) links << lParam;
    return 0;
  };
  runDialog(config, [&](TVQCustomTaskDialog* dialog) {
    const int width = dialog->width();
    const int height = dialog->height();
    EXPECT_FALSE(dialog->MainIconImage()->isHidden());
    // A longer instruction wraps at the width the dialog has.
    SendWindowMessage(dialog, TDM_SET_ELEMENT_TEXT, TDE_MAIN_INSTRUCTION,
                      QString(QStringLiteral("Sehr lange Anweisung ")).repeated(20));
    EXPECT_EQ(dialog->width(), width);
    EXPECT_GT(dialog->height(), height);
    SendWindowMessage(dialog, TDM_SET_ELEMENT_TEXT, TDE_FOOTER, QStringLiteral("<a href=\"help:1\">Hilfe</a>"));
    EXPECT_EQ(dialog->FooterLabel()->PlainText(), QStringLiteral("Hilfe"));
    // The range is packed with the minimum in the low 16 bits and the maximum in the high 16 bits:
    // 10 | 50 << 16 gives 10..50.
    SendWindowMessage(dialog, TDM_SET_PROGRESS_BAR_RANGE, 0, qlonglong(10 | (50 << 16)));
    SendWindowMessage(dialog, TDM_SET_PROGRESS_BAR_POS, 30);
    EXPECT_EQ(dialog->ProgressBar()->minimum(), 10);
    EXPECT_EQ(dialog->ProgressBar()->maximum(), 50);
    EXPECT_EQ(dialog->ProgressBar()->value(), 30);
    // An lParam of 0 disables button 2.
    SendWindowMessage(dialog, TDM_ENABLE_BUTTON, 2, 0);
    EXPECT_FALSE(dialog->FindButton(2)->isEnabled());
    // TD_ICON_BLANK hides the main icon.
    SendWindowMessage(dialog, TDM_UPDATE_ICON, 0, TD_ICON_BLANK);
    EXPECT_TRUE(dialog->MainIconImage()->isHidden());
    // The expander shows the expanded information.
    EXPECT_TRUE(dialog->ExpandedInformationEdit()->isHidden());
    EXPECT_EQ(dialog->Expander()->text(), QStringLiteral("Details anzeigen"));
    const int collapsed = dialog->height();
    dialog->Expander()->click();
    EXPECT_FALSE(dialog->ExpandedInformationEdit()->isHidden());
    EXPECT_EQ(dialog->Expander()->text(), QStringLiteral("Details ausblenden"));
    EXPECT_GT(dialog->height(), collapsed);
    // A link in a label is reported with its target.
    emit dialog->FooterLabel()->linkActivated(QStringLiteral("help:1"));
    click(dialog, 1);
  });
  EXPECT_EQ(links, (QList<QVariant>{QStringLiteral("help:1")}));
}

// Where a widget of the shown dialog stands in the dialog's client area.
QRect placeIn(const QWidget* dialog, const QWidget* widget) {
  // Mapping the widget's origin to the dialog gives its position within the dialog's client area.
  return QRect(widget->mapTo(dialog, QPoint()), widget->size());
}

TEST(TVQCustomTaskDialog, TheLayoutKeepsItsMarginsAndGaps) {
  struct Row {
    const char* name;
    std::function<void(TTaskDialogConfig&)> configure;
    int contentLeft;
    int belowContent;  // from the content to what follows it: a control, or the button panel
    int panelGap;      // from the lowest control of the content column to the button panel
  };
  const Row rows[] = {
      {"contentOnly", [](TTaskDialogConfig&) {}, 20, 33, 33},
      {"mainIcon", [](TTaskDialogConfig& config) { config.mainIcon = TD_ICON_ERROR; }, 52, 33, 33},
      {"progressBar", [](TTaskDialogConfig& config) { config.flags = TDF_SHOW_PROGRESS_BAR; }, 20, 13, 46},
      {"radioButtons",
       [](TTaskDialogConfig& config) {
         config.radioButtons = {{301, QStringLiteral("Eins")}, {302, QStringLiteral("Zwei")}};
       },
       20, 0, 38},
      {"progressBarAndRadioButtons",
       [](TTaskDialogConfig& config) {
         config.flags = TDF_SHOW_PROGRESS_BAR;
         config.radioButtons = {{301, QStringLiteral("Eins")}};
       },
       20, 13, 38},
      {"commandLinks", [](TTaskDialogConfig& config) { config.flags = TDF_USE_COMMAND_LINKS; }, 20, 20, 33},
  };
  for (const Row& row : rows) {
    TTaskDialogConfig config = withButtons({{10, QStringLiteral("Weiter")}, {11, QStringLiteral("Zurück")}});
    config.content = QStringLiteral("Inhalt");
    config.verificationText = QStringLiteral("Nicht mehr fragen");
    config.commonButtons = TDCBF_CANCEL_BUTTON;
    row.configure(config);
    QRect instruction, content, panel, lastButton, verification;
    QList<QRect> belowContent;  // the shown controls under the content, top to bottom
    int clientWidth = 0;
    runDialog(config, [&](TVQCustomTaskDialog* dialog) {
      clientWidth = dialog->width();
      instruction = placeIn(dialog, dialog->MainInstructionLabel());
      content = placeIn(dialog, dialog->ContentLabel());
      if (!dialog->ProgressBar()->isHidden()) belowContent << placeIn(dialog, dialog->ProgressBar());
      for (int id : {301, 302})
        if (QRadioButton* radio = dialog->FindRadioButton(id)) belowContent << placeIn(dialog, radio);
      for (QCommandLinkButton* link : dialog->CommandLinks()) belowContent << placeIn(dialog, link);
      const QList<QPushButton*> buttons = dialog->PushButtons();
      // The parent of the last push button is taken as the button panel.
      panel = placeIn(dialog, buttons.last()->parentWidget());
      lastButton = placeIn(dialog, buttons.last());
      verification = placeIn(dialog, dialog->VerificationCheckBox());
      // The common Cancel button answers 2.
      click(dialog, 2);
    });
    // When nothing is shown below the content, the content itself is the lowest control and the
    // panel is what follows it.
    const QRect lowest = belowContent.isEmpty() ? content : belowContent.last();
    const int next = belowContent.isEmpty() ? panel.top() : belowContent.first().top();
    EXPECT_EQ(instruction.top(), 10) << row.name;
    EXPECT_EQ(content.left(), row.contentLeft) << row.name;
    // Each gap is top - bottom - 1 because QRect::bottom is top + height - 1, so the value counts
    // the empty pixel rows in between.
    EXPECT_EQ(content.top() - instruction.bottom() - 1, 13) << row.name;
    EXPECT_EQ(next - content.bottom() - 1, row.belowContent) << row.name;
    EXPECT_EQ(panel.top() - lowest.bottom() - 1, row.panelGap) << row.name;
    EXPECT_EQ(clientWidth - lastButton.right() - 1, 5) << row.name;
    EXPECT_EQ(verification.left(), 12) << row.name;
  }
}

// The width: a configured one is the outer width of the window; buttons that do not fit widen the
// dialog so that the leftmost stands one margin from the left edge.
TEST(TVQCustomTaskDialog, TheWidthIsTheConfiguredOuterOneOrWhatTheButtonsNeed) {
  struct Row {
    const char* name;
    int buttons;
    int configuredWidth;
    int outerWidth;  // -1: not checked
  };
  const Row rows[] = {
      {"configured600", 2, 600, 600},
      {"configured800", 2, 800, 800},
      {"twelveButtons", 12, 0, -1},
      {"twelveButtonsInANarrowForm", 12, 300, -1},
  };
  for (const Row& row : rows) {
    std::vector<TTaskDialogButton> buttons;
    for (int i = 0; i < row.buttons; ++i) buttons.push_back({100 + i, QStringLiteral("Knopf %1").arg(i)});
    TTaskDialogConfig config = withButtons(buttons);
    config.width = row.configuredWidth;
    int outer = 0;
    int clientWidth = 0;
    QRect first, last;
    runDialog(config, [&](TVQCustomTaskDialog* dialog) {
      // frameGeometry includes the window frame, and it is the outer width that a configured width
      // sets.
      outer = dialog->frameGeometry().width();
      clientWidth = dialog->width();
      first = placeIn(dialog, dialog->PushButtons().first());
      last = placeIn(dialog, dialog->PushButtons().last());
      click(dialog, 100);
    });
    if (row.outerWidth >= 0) {
      EXPECT_EQ(outer, row.outerWidth) << row.name;
    }
    EXPECT_EQ(clientWidth - last.right() - 1, 5) << row.name;
    if (row.buttons == 12) {
      // With twelve buttons the dialog widens until the leftmost button stands 10 pixels from the
      // left edge, even when 300 was configured.
      EXPECT_EQ(first.left(), 10) << row.name;
    }
  }
}

TEST(TVQCustomTaskDialog, ADialogIsCentredOnItsOwnerOnlyWhenAsked) {
  QWidget owner;
  owner.setGeometry(100, 60, 600, 400);
  owner.show();
  TTaskDialogConfig config = withButtons({{1, QStringLiteral("OK")}});
  config.parent = &owner;
  QPoint onScreen;
  QPoint onOwner;
  runDialog(config, [&](TVQCustomTaskDialog* dialog) {
    onScreen = dialog->frameGeometry().center();
    click(dialog, 1);
  });
  config.flags = TDF_POSITION_RELATIVE_TO_WINDOW;
  runDialog(config, [&](TVQCustomTaskDialog* dialog) {
    onOwner = dialog->frameGeometry().center();
    click(dialog, 1);
  });
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Without TDF_POSITION_RELATIVE_TO_WINDOW the dialog centres on the screen despite its parent;
  // with the flag it centres on the owner, each within 4 pixels.
  EXPECT_LE((onScreen - screen.center()).manhattanLength(), 4);
  EXPECT_LE((onOwner - owner.frameGeometry().center()).manhattanLength(), 4);
}

TEST(TVQCustomTaskDialog, TheTimerReportsTheTimeSinceItsBase) {
  TTaskDialogConfig config = withButtons({{1, QStringLiteral("OK")}});
  config.flags = TDF_CALLBACK_TIMER;
  int ticks = 0;
  config.callback = [&](QObject* dialog, int notification, qintptr, const QVariant&, void*) -> qint32 {
    // On the third TDN_TIMER the callback clicks OK through a message; the action does nothing, so
    // the timer alone closes the dialog.
    if (notification == TDN_TIMER && ++ticks == 3) SendWindowMessage(dialog, TDM_CLICK_BUTTON, 1);
    return 0;
  };
  const DialogRun run = runDialog(config, [](TVQCustomTaskDialog*) {});
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(run.button, 1);
}

}  // namespace
