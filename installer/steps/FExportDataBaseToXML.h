#pragma once
// The export of every table of the configured database into a folder of XML table files
// (OrlDbsXMLFiles.h). The network database page embeds the progress panel in its own page; the
// dialog also runs on its own.
//
// A folder that holds an earlier export ("Katalog.xml", any letter case) is overwritten only
// after the user agreed, and then only the files of that export go; a folder that holds other
// files is written into only after the user agreed, and none of them is deleted.

#include "config/forms/OrlForms.h"
#include "installer/steps/ExchangeDialogFrame.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>

class QLabel;
class QCheckBox;
class QProgressBar;
class QStackedWidget;
class TElFileNameEdit;
class TOrlDbsBase;
class TVQButtonPanel;
class TVQTitle;

// How the last export ended.
enum class TExportResult { NotRun, Finished, Cancelled, Failed };

class TExportDataBaseToXML : public TOrlForm {
  Q_OBJECT
 public:
  explicit TExportDataBaseToXML(QObject* owner);
  ~TExportDataBaseToXML() override;

  void SetPage(int index);
  // PanelProgress into the host; nullptr: back into the form.
  void ShowInHost(QWidget* host) override;

  void ButtonStartenClick();
  void ButtonEndeClick();
  void Btn_CancelClick();
  // Exports into the folder; true when the export did not finish (a cancel, a refused question,
  // a refused count check, a folder that cannot be made, an error). An error also passes on. A
  // cancel set before the call stops it before anything is written.
  bool ExportToFolder(const QString& folder);
  void RunExport();

  void LoadSettings();
  void SaveSettings();

  QString OutputFolder;
  bool Cancelled = false;
  TExportResult Result = TExportResult::NotRun;
  // The failure that ended the last export; empty when none.
  QString FailureText;

  TVQTitle* Titel = nullptr;
  QStackedWidget* Notebook = nullptr;
  QWidget* tshSettings = nullptr;
  QWidget* tshExport = nullptr;
  QWidget* PanelProgress = nullptr;
  TElFileNameEdit* DirectoryOutputPath = nullptr;
  QCheckBox* cb_prio = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  TVQButtonPanel* ButtonPanel = nullptr;

 private:
  TOrlDbsBase& database();
  // The run into the folder of DirectoryOutputPath, with the cancel flag as it stands.
  void startExport();
  // False when the user refused to write into the folder.
  bool clearEarlierExport(const QStringList& tables);
  void endOnSettingsPage();

  TExchangeDialogFrame frame_;
  QElapsedTimer lastProgress_;
};
