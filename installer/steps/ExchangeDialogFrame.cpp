/*
 * Builds the widgets the import and export dialogs share, and wraps their two questions.
 * SetUpExchangeForm gives the form a column; MakeExchangeDialogFrame fills it with the title band
 * and the page stack and makes the settings page through AddTitledPage, which callers also use for
 * further pages. The "Caption" property that AddTitledPage stores on each page links the pages to
 * the title: ShowTitledPage reads it when it switches pages. MakeExchangeProgress and
 * MakeExchangeButtonPanel make the parts the caller places itself.
 */
#include "installer/steps/ExchangeDialogFrame.h"

#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/ElFileNameEdit.h"
#include "foundation/ui/VQButtonPanel.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/VQTitle.h"

#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSize>
#include <QStackedWidget>
#include <QVBoxLayout>

QVBoxLayout* SetUpExchangeForm(TVQForm* form, const QString& name, const QString& caption, const QSize& size) {
  constexpr int kHelpContext = 8094;
  form->setObjectName(name);
  form->SetCaption(caption);
  form->setProperty("HelpContext", kHelpContext);
  form->resize(size);
  auto* outer = new QVBoxLayout(form);
  // No margins or spacing, so the title band, page stack and button bar sit edge to edge.
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  return outer;
}

TExchangeDialogFrame MakeExchangeDialogFrame(QWidget* parent, QVBoxLayout* layout, const QString& settingsCaption,
                                             const QString& folderLabel, const QString& folderDialogTitle) {
  TExchangeDialogFrame frame;
  frame.Titel = new TVQTitle(parent);
  frame.Titel->setObjectName(QStringLiteral("Titel"));
  frame.Titel->SetTitleStyle(tsFlat);
  frame.Titel->setFixedHeight(40);
  layout->addWidget(frame.Titel);
  frame.Notebook = new QStackedWidget(parent);
  frame.Notebook->setObjectName(QStringLiteral("Notebook"));
  layout->addWidget(frame.Notebook, 1);
  // Being the first page added, the settings page has index 0.
  frame.Settings = AddTitledPage(frame.Notebook, QStringLiteral("tshSettings"), settingsCaption, frame.SettingsLayout);
  // Made without a parent; the settings column takes it over when it is added below, and callers
  // may add rows after the folder.
  frame.SettingsForm = new QFormLayout();
  frame.Folder = new TElFileNameEdit(frame.Settings);
  frame.Folder->setObjectName(QStringLiteral("DirectoryOutputPath"));
  frame.Folder->Dialog().title = folderDialogTitle;
  frame.SettingsForm->addRow(new QLabel(folderLabel, frame.Settings), frame.Folder);
  frame.SettingsLayout->addLayout(frame.SettingsForm);
  return frame;
}

QWidget* AddTitledPage(QStackedWidget* notebook, const QString& name, const QString& caption, QVBoxLayout*& layout) {
  auto* page = new QWidget(notebook);
  page->setObjectName(name);
  // The untranslated caption is stored; ShowTitledPage translates it on display, so the title
  // follows the language in use then.
  page->setProperty("Caption", caption);
  layout = new QVBoxLayout(page);
  layout->setContentsMargins(12, 12, 12, 12);
  notebook->addWidget(page);
  return page;
}

void ShowTitledPage(const TExchangeDialogFrame& frame, int index) {
  frame.Notebook->setCurrentIndex(index);
  // A page not made by AddTitledPage has no "Caption" property, and its title comes out empty.
  frame.Titel->SetCaption(TranslateWide(frame.Notebook->currentWidget()->property("Caption").toString()));
}

TExchangeProgress MakeExchangeProgress(QWidget* parent, const QString& name, bool secondBar) {
  TExchangeProgress progress;
  progress.Panel = new QWidget(parent);
  progress.Panel->setObjectName(name);
  auto* column = new QVBoxLayout(progress.Panel);
  column->setContentsMargins(0, 4, 0, 4);
  // Generic, so each call returns the exact widget type and the struct's typed fields can be
  // assigned directly.
  const auto add = [&](auto* widget, const char* widgetName) {
    widget->setObjectName(QLatin1String(widgetName));
    column->addWidget(widget);
    return widget;
  };
  progress.Label1 = add(new QLabel(progress.Panel), "Label1");
  progress.ProgressBar1 = add(new QProgressBar(progress.Panel), "ProgressBar1");
  progress.Label2 = add(new QLabel(progress.Panel), "Label2");
  // Without secondBar, ProgressBar2 stays null.
  if (secondBar) progress.ProgressBar2 = add(new QProgressBar(progress.Panel), "ProgressBar2");
  return progress;
}

TVQButtonPanel* MakeExchangeButtonPanel(QWidget* form, TNotifyEvent onEnd, TNotifyEvent onClose,
                                        TNotifyEvent onStart) {
  auto* bar = new TVQButtonPanel(form);
  bar->setObjectName(QStringLiteral("ButtonPanel"));
  bar->setFixedHeight(40);
  bar->SetDialogStyle(dsWizard);
  // The end button is not among those shown; callers show it while a run is going.
  bar->SetButtonsVisible({btSchliessen, btStarten});
  bar->SetOnClickEnde(std::move(onEnd));
  bar->SetOnClickSchliessen(std::move(onClose));
  bar->SetOnClickStarten(std::move(onStart));
  // The start button becomes the default only if the panel returns it.
  if (TVQControlButton* start = bar->GetButton(btStarten)) start->setDefault(true);
  return bar;
}

bool AskToGoOn(const QString& text) {
  return MessageDialogEx(text, mtWarning, mbYesNo, mbYes) == MsgDlgButtonResult(mbYes);
}

bool ConfirmEnd(const QString& text, QWidget* owner) {
  // No is the default here, so pressing Enter does not end a run.
  return MessageDialogEx(text, mtConfirmation, mbYesNo, mbNo, owner) == MsgDlgButtonResult(mbYes);
}
