#pragma once
// The frame the database import and export dialogs share: a title band over a page control
// without tabs whose pages carry their own titles, and the wizard-style button bar with end,
// close and start.

#include "foundation/base/Classes.h"

#include <QString>

class QFormLayout;
class QLabel;
class QProgressBar;
class QStackedWidget;
class TElFileNameEdit;
class QVBoxLayout;
class QWidget;
class QSize;
class TVQButtonPanel;
class TVQForm;
class TVQTitle;

// Names, captions and sizes the form (help context 8094) and gives it a column without margins.
QVBoxLayout* SetUpExchangeForm(TVQForm* form, const QString& name, const QString& caption, const QSize& size);

struct TExchangeDialogFrame {
  TVQTitle* Titel = nullptr;
  QStackedWidget* Notebook = nullptr;
  // The first page, "tshSettings": its column, and a form in it whose first row is the folder.
  QWidget* Settings = nullptr;
  QVBoxLayout* SettingsLayout = nullptr;
  QFormLayout* SettingsForm = nullptr;
  TElFileNameEdit* Folder = nullptr;
};

// The title band and the page control, added to the layout of the parent, with the settings page
// (its title, the folder's label and the folder dialog's title are "!!" texts).
TExchangeDialogFrame MakeExchangeDialogFrame(QWidget* parent, QVBoxLayout* layout, const QString& settingsCaption,
                                             const QString& folderLabel, const QString& folderDialogTitle);
// A page of the control titled by the "!!" caption; layout receives the page's column.
QWidget* AddTitledPage(QStackedWidget* notebook, const QString& name, const QString& caption, QVBoxLayout*& layout);
// Shows the page and its translated title.
void ShowTitledPage(const TExchangeDialogFrame& frame, int index);
// The progress column: Label1 over ProgressBar1, Label2 and, when bar2 is given, ProgressBar2, in
// a panel of that name.
struct TExchangeProgress {
  QWidget* Panel = nullptr;
  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QLabel* Label2 = nullptr;
  QProgressBar* ProgressBar2 = nullptr;
};
TExchangeProgress MakeExchangeProgress(QWidget* parent, const QString& name, bool secondBar);

// The bar of the form: close and start shown, start the default.
TVQButtonPanel* MakeExchangeButtonPanel(QWidget* form, TNotifyEvent onEnd, TNotifyEvent onClose,
                                        TNotifyEvent onStart);
// The warning question of a run, Yes the default; true for Yes.
bool AskToGoOn(const QString& text);
// The confirmation of the end button, No the default; true for Yes.
bool ConfirmEnd(const QString& text, QWidget* owner);
