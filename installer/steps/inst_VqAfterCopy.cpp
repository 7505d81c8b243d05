#include "installer/steps/inst_VqAfterCopy.h"

#include "config/store/OrlConfig.h"
#include "config/store/OrlConfigDomXml.h"
#include "config/store/OrlConfigExe.h"
#include "config/store/OrlConfigFastDomXml.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/VQSpecialFolders.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"
#include "foundation/translation/OrlTrans.h"
#include "installer/base/MakeCDExportTypes.h"
#include "installer/base/ORLInstallCfg.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_UninstallLog.h"
#include "installer/steps/VQAcrobatPlugin.h"
#include "installer/steps/inst_CopySteps.h"

#include "platform/FolderWrites.h"
#include "platform/LastError.h"
#include "platform/PathConvention.h"

#include <QFileInfo>

#include <cstdio>

namespace {

const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");

// Recorded in the install log untranslated, as every entry of its lists.
const char16_t* const kNoDesktopFolderText = u"!!Kein Desktop-Ordner vorhanden, die Verknüpfung auf dem Desktop wurde nicht angelegt:";
const char16_t* const kLinkRefusedText = u"!!Ein Link oder eine Sonderdatei steht im Weg, die Verknüpfung wurde nicht angelegt:";

void logValue(TOrlConfigXML* log, const char16_t* key, const QString& value, const QString& user = QString()) {
  WriteUninstallLogValue(log, QString::fromUtf16(key), value, user);
}

// A file of a folder as it lies on disk: the exact name, else the name found without regard to
// letter case (a medium made on Windows).
QString existingPath(const QString& folder, const QString& name) {
  return platform::resolvePathCase(JoinInstallPath(folder, name));
}

// The first file below the folder, at any depth, named as the name (letter case ignored); empty
// when there is none.
QString findBelow(const QString& folder, const QString& name) {
  QStringList files;
  FindFilesByMode(files, platform::toFileSystemPath(folder), QStringLiteral("*"), kSearchFullRecursive);
  for (const QString& file : files)
    if (WideExtractFileName(file).compare(name, Qt::CaseInsensitive) == 0) return file;
  return {};
}

// Runs the write with the configuration's write batch open; the batch is ended also when the
// write raises.
template <class Body>
void inConfigBatch(TOrlConfig& config, const Body& body) {
  config.BeginCache();
  try {
    body();
  } catch (...) {
    config.EndCache();
    throw;
  }
  config.EndCache();
}

}  // namespace

TAfterCopyStep::TAfterCopyStep(TOrlConfig& config, int exportKind, QString installFolder)
    : config_(config), exportKind_(exportKind), installFolder_(std::move(installFolder)) {}

bool TAfterCopyStep::isTablet() const { return exportKind_ == kExportTablet; }
bool TAfterCopyStep::hasTablet() const { return exportKind_ == kExportTablet || exportKind_ == kExportCdAndTablet; }
bool TAfterCopyStep::isIntranet() const { return exportKind_ == kExportIntranet; }
int TAfterCopyStep::programsFolder() const { return GetAllUsersFlag() == kOne ? kCsidlCommonPrograms : kCsidlPrograms; }
QString TAfterCopyStep::installerFolder() const { return InstCfgList().InstallerFolder(); }
QString TAfterCopyStep::logFile() const { return JoinInstallPath(installFolder_, GetLogFile()); }

void TAfterCopyStep::RunAfterCopy() {
  if (started_) return;
  started_ = true;
  isDraftdesk_ = !config_.ReadAttribute(QStringLiteral("INSTALL"), QStringLiteral("Draftdesk")).isEmpty();
  CleanInstallFolder();
  InstallFulltextPlugin();
  CreateLinksAndEntries();
}

void TAfterCopyStep::PrepareRunFromMedium() {
  if (isDraftdesk_) return;
  InstallFulltextPlugin();
  CreateUserFileWithLanguages(true);
  if (isIntranet()) CreateLinksAndEntries();
}

void TAfterCopyStep::CleanInstallFolder() {
  if (OnStatus) OnStatus(TranslateWide(QStringLiteral("!!Installationsverzeichnis wird bereinigt")));
  BackupListedFiles(installFolder_, GetBlackList(), true);
}

void TAfterCopyStep::InstallFulltextPlugin() {
  InstallAcrobatPlugin(installerFolder(), QString::fromUtf16(kFulltextPluginFile));
}

void TAfterCopyStep::CreateLinksAndEntries() {
  TOrlConfigXML log;
  log.OpenFile(logFile());
  log.BeginCaching();
  try {
    logValue(&log, u"\\Deinstall\\ExportModeAlias", GetExportTypeAlias());
    logValue(&log, u"\\Deinstall\\AppGroup", GetPrgGroupName(), GetAllUsersFlag());
    // A link that cannot be made must not keep the entries and settings from being written.
    try {
      if (GetCopyModeFlag() != kOne) CreateProgramLinks(&log);
    } catch (const std::exception&) {
    }
    if (GetMakeHandbuchGroupFlag() == kOne) {
      try {
        QString path;
        if (linkMade([&] { return CreateGroupLink(BuildLinkInfo(GetUserDocu(), GetUserDokuLinkName(), false), programsFolder(), path); }))
          logValue(&log, u"\\Deinstall\\HandbuchLink", path);
      } catch (const std::exception&) {
      }
    }
    CreateUninstallEntryAndLink(&log);
    if (GetMakeDesktopLinkFlag() == kOne && GetCopyModeFlag() != kOne && desktopFolderAvailable()) CreateDesktopLinks(&log);
    if (GetMakeHandbuchLinkFlag() == kOne && desktopFolderAvailable()) {
      try {
        QString path;
        if (linkMade([&] { return CreateFolderLink(BuildLinkInfo(GetUserDocu(), GetUserDokuLinkName(), false), kCsidlDesktop, path); }))
          logValue(&log, u"\\Deinstall\\DesktopLinkHandbuch", path);
      } catch (const std::exception&) {
      }
    }
    if (isDraftdesk_)
      SyncDraftdeskLanguage();
    else
      WriteProjectSettings();
    if (OnLinksDone) OnLinksDone();
  } catch (...) {
    log.EndCaching();
    recordWarnings();
    throw;
  }
  log.EndCaching();
  // Only now: the log's batch above writes the whole file when it ends.
  recordWarnings();
}

bool TAfterCopyStep::desktopFolderAvailable() {
  // No desktop folder is made for the link: a desktop without one does not show a folder made
  // behind its back either.
  const QString desktop = GetSpecialFolderPath(kCsidlDesktop);
  if (WideDirectoryExists(desktop)) return true;
  const QString text = QString::fromUtf16(kNoDesktopFolderText);
  if (!warnings_.contains(std::pair{desktop, text})) warnings_.append({desktop, text});
  return false;
}

bool TAfterCopyStep::linkMade(const std::function<bool()>& create) {
  platform::setLastError(platform::Error());
  const bool made = create();
  const platform::Error failure = platform::lastError();
  if (!made && failure.kind == platform::ErrorKind::Refused) {
    const std::pair<QString, QString> warning{failure.description(), QString::fromUtf16(kLinkRefusedText)};
    if (!warnings_.contains(warning)) warnings_.append(warning);
  }
  return made;
}

void TAfterCopyStep::recordWarnings() {
  if (warnings_.isEmpty()) return;
  for (const auto& [path, text] : std::as_const(warnings_))
    std::fprintf(stderr, "install: %s %s\n", qPrintable(TranslateWide(text)), qPrintable(path));
  try {
    InstallLog->Open(logFile());
    InstallLog->AppendRows(QStringLiteral("Warning"), QStringLiteral("Warningtext"), warnings_);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "install: the warnings could not be written into the install log %s: %s\n", qPrintable(logFile()), e.what());
  }
  warnings_.clear();
}

TShellLinkInfo TAfterCopyStep::BuildLinkInfo(const QString& fileName, const QString& linkName, bool withIcon) {
  TShellLinkInfo info;
  QString relative = fileName;
  while (relative.startsWith(QLatin1Char('\\')) || relative.startsWith(QLatin1Char('/'))) relative.remove(0, 1);
  const QString& instDir = installFolder_;
  if (isDraftdesk_) {
    relative = WideExtractFileName(relative);
    info.Target = findBelow(instDir, relative);
  } else {
    const QString mode = GetSelectModeNumber();
    QString base;
    if (mode == kZero)
      base = isIntranet() ? installerFolder() : instDir;
    else if (mode == kOne || mode == QLatin1String("2"))
      base = instDir;
    if (!base.isEmpty() && !relative.isEmpty()) {
      info.Target = existingPath(base, relative);
      // Programs named as on Windows are also found without ".exe".
      if (!WideFileExists(info.Target)) {
        const QString program = FindProgramFile(WideExtractFileDir(info.Target), WideExtractFileName(info.Target));
        if (!program.isEmpty()) info.Target = program;
      }
    }
  }
  info.WorkingFolder = info.Target.isEmpty() ? QString() : StripTrailingPathDelimiters(WideExtractFileDir(info.Target));
  info.Group = GetPrgGroupName();
  info.FileName = WideExtractFileName(info.Target);
  info.Description = linkName;
  info.Icon = info.Target;
  if (withIcon) {
    const QString icon = GetCatalogueIcon();
    if (!icon.isEmpty()) info.Icon = icon;
  }
  return info;
}

QString TAfterCopyStep::GetCatalogueIcon() {
  QString path = config_.ReadPath(QStringLiteral("VIEWER\\Icon"), QString());
  if (path.isEmpty()) return {};
  const QString medium = installerFolder();
  if (!medium.isEmpty()) path.replace(medium, StripTrailingPathDelimiters(installFolder_), Qt::CaseInsensitive);
  path = platform::resolvePathCase(path);
  return WideFileExists(path) ? path : QString();
}

void TAfterCopyStep::AddTabletArguments(TShellLinkInfo& link) {
  link.Arguments = {QStringLiteral("-args"), QStringLiteral("language=") + LanguageLocale(GetInstSprache())};
  link.Description += QLatin1Char('-') + GetInstViewerSprache();
}

void TAfterCopyStep::CreateProgramLinks(TOrlConfigXML* log) {
  TShellLinkInfo app = BuildLinkInfo(GetAppExeName(), GetPrgLinkName(), true);
  TShellLinkInfo tablet = BuildLinkInfo(GetAppTabletExeName(), GetPrgLinkTabletName(), true);
  if (hasTablet()) {
    WriteViewerConfig();
    AddTabletArguments(tablet);
  }
  // The programs to start at the end are paths only; their arguments are chosen when they start.
  SetInstallParam(QStringLiteral("STARTAPP"), app.Target, kZero);
  SetInstallParam(QStringLiteral("STARTAPPTABLET"), tablet.Target, kZero);
  if (GetSelectModeNumber() == kOne && GetSelectProjectFlag() == kOne) app.Arguments = {QStringLiteral("/OPENCONFIG")};
  QString appLink;
  QString tabletLink;
  if (!isTablet()) linkMade([&] { return CreateGroupLink(app, programsFolder(), appLink); });
  if (hasTablet()) linkMade([&] { return CreateGroupLink(tablet, programsFolder(), tabletLink); });
  if (IsMakeLinkFile()) {
    if (!isTablet()) CreateLinkBesideTarget(app);
    if (hasTablet()) CreateLinkBesideTarget(tablet);
  }
  if (!isTablet()) logValue(log, u"\\Deinstall\\AppLink", appLink);
  if (hasTablet()) logValue(log, u"\\Deinstall\\AppTabletLink", tabletLink);
}

void TAfterCopyStep::CreateDesktopLinks(TOrlConfigXML* log) {
  TShellLinkInfo app = BuildLinkInfo(GetAppExeName(), GetPrgLinkName(), true);
  TShellLinkInfo tablet = BuildLinkInfo(GetAppTabletExeName(), GetPrgLinkTabletName(), true);
  if (hasTablet()) AddTabletArguments(tablet);
  if (GetSelectModeNumber() == kOne && GetSelectProjectFlag() == kOne) app.Arguments = {QStringLiteral("/OPENCONFIG")};
  // There is no desktop of all users: an installation for all puts its entry on the installing
  // user's desktop.
  QString path;
  if (!isTablet() && linkMade([&] { return CreateFolderLink(app, kCsidlDesktop, path); })) logValue(log, u"\\Deinstall\\DesktopLink", path);
  if (hasTablet() && linkMade([&] { return CreateFolderLink(tablet, kCsidlDesktop, path); }))
    logValue(log, u"\\Deinstall\\DesktopTabletLink", path);
}

void TAfterCopyStep::WriteViewerConfig() {
  TOrlConfigXML viewer;
  // The tablet viewer reads its settings as plain texts.
  viewer.SetUntyped(true);
  viewer.OpenFile(JoinInstallPath(installFolder_, QStringLiteral("orl_viewer.config")));
  viewer.BeginCaching();
  const QString language = GetInstSprache();
  const QString prefix = QStringLiteral("\\iqxsettings\\userInterfaceLocalization\\");
  viewer.WriteString(prefix + QStringLiteral("localeDefault"), LanguageLocale(language));
  viewer.WriteString(prefix + QStringLiteral("partLangDefault"), language);
  viewer.WriteString(prefix + QStringLiteral("docuLangDefault"), language);
  viewer.EndCaching();
}

void TAfterCopyStep::CreateUninstallEntryAndLink(TOrlConfigXML* log) {
  if (isIntranet()) return;
  const TShellLinkInfo uninst = BuildLinkInfo(GetUninstFileName(), GetUninstLinkName(), false);
  SetInstallParam(QStringLiteral("STARTUNINSTALL"), uninst.Target, kZero);
  const QString language = GetInstSprache();
  const QString hash = GetUninstallHash();
  const QString& instDir = installFolder_;
  const auto entry = [&](const QString& olderName, const QString& displayName, const QString& comments,
                         const QString& icon, const QString& version, const QString& versionHex, const char16_t* logKey) {
    // An entry that cannot be written leaves the rest of the step to run.
    try {
      if (IsPreviousInstallation(installFolder_) && UninstallEntryMatches(olderName, instDir)) RemoveUninstallEntry(olderName);
      const QString key = QStringLiteral("VQ_") + hash + QLatin1Char('_') + olderName;
      WriteUninstallEntry(key, displayName, uninst.Target, installerFolder(), version, comments, icon, versionHex, hash);
      logValue(log, logKey, key);
    } catch (const std::exception&) {
    }
  };
  if (!isTablet()) {
    QString icon = GetCatalogueIcon();
    if (!WideFileExists(icon)) icon = GetStartApp();
    entry(QStringLiteral("Quorvex (") + language + QLatin1Char(')'), GetInstNameCp() + QStringLiteral(" (") + language + QLatin1Char(')'),
          GetInstNameCp() + QLatin1Char(' ') + GetCdId(), icon, GetAppFullVersion(), GetAppFullVersionHex(),
          u"\\Deinstall\\RegKey");
  }
  if (hasTablet())
    entry(QStringLiteral("Quorvex Tablet(") + language + QLatin1Char(')'),
          GetInstTabletName() + QStringLiteral(" (") + language + QLatin1Char(')'),
          GetInstTabletNameCp() + QLatin1Char(' ') + GetCdId(), GetStartAppTablet(), GetAppTabFullVersion(),
          GetAppTabFullVersionHex(), u"\\Deinstall\\TabletRegKey");
  // A menu entry that starts nothing is worse than none: the uninstaller is the medium's, and a
  // medium without one gets no entry for it.
  QString path;
  if (WideFileExists(uninst.Target) && linkMade([&] { return CreateGroupLink(uninst, programsFolder(), path); }))
    logValue(log, u"\\Deinstall\\UninstallLink", path);
}

void TAfterCopyStep::WriteProjectSettings() {
  SetInstallParam(QStringLiteral("INSTCDVERSION"), GetInstCdVersion(), kZero);
  const QString mode = GetSelectModeNumber();
  if (mode != kZero && mode != kOne && mode != QLatin1String("2")) return;
  const QString& instDir = installFolder_;
  const QString projectFile = existingPath(instDir, QStringLiteral("Orl.vqk"));
  // Opening would make a missing file: an installation without its project file has failed.
  TOrlConfigExe project;
  if (!WideFileExists(projectFile) || !project.OpenFile(projectFile, true))
    throw Exception(QStringLiteral("The project file %1 cannot be opened.").arg(projectFile));
  // Mode 1 runs the catalogue's data and documents from the medium, unless they were copied.
  const QString dataRoot = (mode == kOne && GetCopyModeFlag() != kOne) ? installerFolder() : instDir;
  DataFolder = JoinInstallPath(dataRoot, QStringLiteral("DATA"));
  DokuFolder = JoinInstallPath(dataRoot, QStringLiteral("DOKU"));
  // A network installation keeps the user tables with the catalogue, where its database server
  // serves both and where the update's carry-over puts them; LOCAL would hold a database that
  // neither the server nor the next update sees. A CD set's network installation too: its copy
  // page leaves them in DATA then.
  LocalFolder = IsH2NetworkMode() ? DataFolder : JoinInstallPath(instDir, QStringLiteral("LOCAL"));
  WriteSettings(project);
}

void TAfterCopyStep::WriteSettings(TOrlConfig& project) {
  inConfigBatch(project, [&] {
    if (GetDatanbankAlias() == QLatin1String("H2Database")) {
      TH2Settings folders;
      folders.LocalFolder = LocalFolder;
      folders.DataFolder = DataFolder;
      folders.Write(project, QString::fromUtf16(kH2SettingsKey), TH2Settings::Local | TH2Settings::Data);
    }
    if (!isIntranet()) project.SetDokuPdfPath(DokuFolder);
    project.WriteBool(QStringLiteral("VIEWER\\CD-Start"), false);
    const QString viewerLanguage = GetInstViewerSprache();
    project.SetViewerLanguage(viewerLanguage);
    // Setting the viewer language made it the text language; the installer speaks its own.
    SetLanguage(GetInstSprache());
    project.SetDatabaseLanguage(viewerLanguage);
    project.SetDokuLanguage(viewerLanguage);
    project.WriteBool(QStringLiteral("INSTALL\\SELECTPROJECT"), GetSelectProjectFlag() == kOne && GetCdSatzFlag() != kOne);
  });
}

void TAfterCopyStep::CreateUserFileWithLanguages(bool setLanguages) {
  const QString projectFile = existingPath(installerFolder(), QStringLiteral("Orl.vqk"));
  if (!WideFileExists(projectFile)) return;
  TOrlConfigExe project;
  if (!project.OpenFile(projectFile, false)) return;
  const QString userDir = project.GetUserDataDir();
  const QStringList databaseLanguages = config_.GetDatabaseLanguages();
  const QStringList dokuLanguages = config_.GetDokuLanguages();
  const QString userFile = JoinInstallPath(userDir, QStringLiteral("UlxUser.cfg"));
  // The configuration store writes by name: into a home that another user may change (a run of
  // root in the home of the user who started it) the file is left to the catalogue's first start.
  if (platform::othersMayRedirect(platform::toFileSystemPath(userDir))) return;
  if (!CanCreateInFolder(userDir) || WideFileExists(userFile)) return;
  project.CreateUserFile(projectFile);
  if (!WideFileExists(userFile)) return;
  const QString viewerLanguage = GetInstViewerSprache();
  QString databaseLanguage = viewerLanguage;
  QString dokuLanguage = viewerLanguage;
  if (setLanguages) {
    const QString language = GetInstSprache();
    const QString fallback = config_.GetDatabaseLanguage();
    databaseLanguage = databaseLanguages.contains(language) ? language : fallback;
    dokuLanguage = dokuLanguages.contains(language) ? language : fallback;
  }
  TOrlConfigXMLFast user;
  user.OpenFile(userFile);
  user.InBatch([&] {
    user.WriteString(QStringLiteral("USER\\ViewerSprache"), viewerLanguage);
    user.WriteString(QStringLiteral("USER\\DataBaseSprache"), databaseLanguage);
    user.WriteString(QStringLiteral("USER\\DokuSprache"), dokuLanguage);
  });
}

void TAfterCopyStep::SyncDraftdeskLanguage() {
  if (GetSyncSprachenFlag() != kOne) return;
  const QString key = GetProductRegistryKey();
  if (key.isEmpty() || !ReadLanguageSetting(key).isEmpty()) return;
  const QString language = GetInstSprache();
  WriteLanguageSetting(key, language);
  if (GetProductId() != QString::fromUtf16(kAuthoringProductCode)) return;
  const QString projectFile =
      existingPath(JoinInstallPath(installFolder_, QStringLiteral("Quorvex")), QStringLiteral("Orl.vqk"));
  if (!WideFileExists(projectFile)) return;
  TOrlConfigExe project;
  if (project.OpenFile(projectFile, false)) project.SetDatabaseLanguage(language);
}
