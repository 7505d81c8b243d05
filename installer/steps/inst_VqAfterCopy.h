#pragma once
// What turns copied files into an installed catalogue, run once after the copy (also after a
// failed one, to leave a consistent installation folder): the clean-up of the installation
// folder by the black list, the full-text plug-in, the menu, desktop and uninstall entries with
// their paths in the uninstall log, the tablet viewer's configuration and the installed project
// file's paths and languages. The same step prepares running the catalogue from the medium.
//
// The step runs without a window: the after-copy page drives it in the wizard, the unattended
// installation drives the same page by the same message. Everything it reads comes from the
// current install parameters and the installation configuration.

#include "installer/base/inst_InstallLog.h"
#include "installer/steps/VQShellLink.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class TOrlConfig;
class TOrlConfigXML;

// Shell folder numbers of the links.
inline constexpr int kCsidlDesktop = 0;
inline constexpr int kCsidlPrograms = 2;
inline constexpr int kCsidlCommonPrograms = 23;

// The file of the full-text plug-in in the installer's folder.
inline constexpr const char16_t* kFulltextPluginFile = u"QXFulltextCreator.api";
// The product code of the authoring product whose project an installation may carry below
// the installation folder + "\Quorvex".
inline constexpr const char16_t* kAuthoringProductCode = u"VD";

class TAfterCopyStep {
 public:
  // config: the installation configuration; exportKind: the medium's kind; installFolder: the
  // folder the catalogue was copied into.
  TAfterCopyStep(TOrlConfig& config, int exportKind, QString installFolder);

  // The whole step; a second call does nothing.
  void RunAfterCopy();
  // Before the catalogue runs from the medium: the plug-in, the per-user file with the chosen
  // languages, and on an intranet medium the links and entries.
  void PrepareRunFromMedium();

  // ---- Its parts ----
  void CleanInstallFolder();
  void InstallFulltextPlugin();
  void CreateLinksAndEntries();
  TShellLinkInfo BuildLinkInfo(const QString& fileName, const QString& linkName, bool withIcon);
  // The catalogue's icon ("VIEWER\Icon", moved from the medium into the installation folder)
  // when that file exists; empty otherwise.
  QString GetCatalogueIcon();
  void CreateProgramLinks(TOrlConfigXML* log);
  void CreateDesktopLinks(TOrlConfigXML* log);
  void AddTabletArguments(TShellLinkInfo& link);
  void WriteViewerConfig();
  void CreateUninstallEntryAndLink(TOrlConfigXML* log);
  void WriteProjectSettings();
  void WriteSettings(TOrlConfig& project);
  // The per-user file of the medium's project, made only when it is missing.
  void CreateUserFileWithLanguages(bool setLanguages);
  void SyncDraftdeskLanguage();

  bool Started() const { return started_; }
  bool IsDraftdesk() const { return isDraftdesk_; }
  // Told the texts the step shows while it works.
  std::function<void(const QString&)> OnStatus;
  // Called when the links and entries are done (the page then offers Proceed).
  std::function<void()> OnLinksDone;

  QString DokuFolder;
  QString DataFolder;
  QString LocalFolder;
  // The run's install log: the step's warnings go into its Warning lists.
  std::shared_ptr<TInstallLog> InstallLog = std::make_shared<TInstallLog>();

 private:
  bool isTablet() const;
  bool hasTablet() const;
  bool isIntranet() const;
  int programsFolder() const;
  QString installerFolder() const;
  QString logFile() const;
  // Whether the user has a desktop folder for the desktop links; a missing one is recorded as a
  // warning once.
  bool desktopFolderAvailable();
  // Makes a link by create and passes on whether it did; a link left unmade because a link or
  // special file stood in its way (in a home another user may change) is recorded as a warning
  // naming it.
  bool linkMade(const std::function<bool()>& create);
  // The warnings into the install log and onto standard error.
  void recordWarnings();

  TOrlConfig& config_;
  int exportKind_;
  QString installFolder_;
  bool started_ = false;
  bool isDraftdesk_ = false;
  // Path and untranslated text of each warning not recorded yet.
  QList<std::pair<QString, QString>> warnings_;
};
