#pragma once
// The network options wizard: three steps in which the user configures a network installation's
// database -- the update manager's password and the export folder, the database type, and the
// driver's settings (the server of this computer and the port of the installation's H2 database
// service preset). On Finish it opens the configured database and offers to create its tables.
//
// The wizard writes the installed project file; a cancelled wizard puts the file back as it was,
// so that a type chosen on a page is kept only when the wizard finishes. The update password is
// stored only in the configuration's stored-password form.

#include "config/forms/OrlForms.h"
#include "installer/base/inst_InstallLog.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TElFileNameEdit;
class TFormOptDBAll;
class TFormOptDBSpezial;
class TOrlConfigExe;
class TVQTitle;

class TFormInstOptionenWizard : public TOrlForm {
  Q_OBJECT
 public:
  explicit TFormInstOptionenWizard(QObject* owner);
  ~TFormInstOptionenWizard() override;

  enum TStep { StepGeneral = 0, StepType = 1, StepProperties = 2 };

  void FormCreate();
  // Runs when the wizard is first shown; a test that drives the wizard without showing it calls it.
  void FormShow();
  void ButtonWeiterClick();
  void ButtonZurueckClick();
  void ButtonFertigClick();
  void ButtonCancelClick();
  void Gbx_umClick();
  void pctMainChange();
  void edtExportBeforeDialogExecute();
  void edtExportDialogExecute();
  void ShowInHost(QWidget* host) override;

  void LoadPages();
  bool ValidateStep();
  void UpdateButtons();
  void SetUpH2Service();
  void AskCreateDatabase();
  bool EnsureExportFolder();

  int CurrentStep() const;
  void SetStep(int step);

  // The service set-up of a delivered H2 catalogue, for the installation folder; by default the
  // installation's real service steps, which record their failures in InstallLog; a test records
  // the calls.
  std::function<void(const QString& installFolder)> RemoveService;
  std::function<void(const QString& installFolder)> UpdateService;
  // The install log of the run that shows the wizard; its own unless that run hands it in.
  std::shared_ptr<TInstallLog> InstallLog = std::make_shared<TInstallLog>();

  TFormOptDBAll* TypePage = nullptr;
  TFormOptDBSpezial* PropertiesPage = nullptr;
  bool OfferDatabaseCreation = true;
  bool ExportFolderExisted = false;
  bool ExportFolderCreated = false;
  QString ExportFolder;
  std::unique_ptr<TOrlConfigExe> DeliveredConfig;

  QWidget* PanelMain = nullptr;
  TVQTitle* PanelTitel = nullptr;
  QStackedWidget* pctMain = nullptr;
  QWidget* tshSelectConfigFile = nullptr;
  QWidget* tshDBAll = nullptr;
  QWidget* tshDBSpecial = nullptr;
  QWidget* Pan_Um = nullptr;
  QGroupBox* Gbx_um = nullptr;
  QLineEdit* ed_Password_in = nullptr;
  QGroupBox* Gbx_DbExport = nullptr;
  TElFileNameEdit* edtExport = nullptr;
  QLineEdit* edtConfigFile = nullptr;
  QPushButton* ButtonZurueck = nullptr;
  QPushButton* ButtonWeiter = nullptr;
  QPushButton* ButtonFertig = nullptr;
  QPushButton* ButtonCancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  void updateExportCaption();
  void translateSteps();
  // Puts the project file back as the wizard found it.
  void restoreProject();

  QString projectFile_;
  QByteArray projectBytes_;
  bool shown_ = false;
  bool finished_ = false;
};

// Runs the wizard modally with the owner; on OK the export folder takes the wizard's. True on OK.
// The wizard's service set-up records into the run's install log.
bool RunNetworkOptionsWizard(QObject* owner, QString& exportFolder, std::shared_ptr<TInstallLog> installLog);
