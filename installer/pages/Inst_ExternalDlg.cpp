#include "installer/pages/Inst_ExternalDlg.h"

#include "config/store/OrlConfig.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/WindowMessage.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4System.h"
#include "foundation/system/_4process.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQTitle.h"
#include "installer/base/InstallTempFolder.h"
#include "installer/base/OrlExtInstallTypes.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_UninstallLog.h"
#include "installer/pages/InstPagePanel.h"

#include "platform/LastError.h"
#include "platform/PathConvention.h"
#include "platform/ProcessLauncher.h"
#include "platform/TrustedPath.h"
#include "platform/UserLocale.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <thread>

namespace {

const QString kOne = QStringLiteral("1");

// Texts recorded in the install log; stored untranslated, as every entry of its lists.
const char16_t* const kExitCodeText = u"!!Installation beeendet mit ExitCode ";
const char16_t* const kAbsolutePathText = u"!!Absoluter Pfad in Konfiguration gefunden";
const char16_t* const kOutsideFolderText = u"!!Pfad in Konfiguration führt aus seinem Verzeichnis heraus";
const char16_t* const kNotFoundText = u"!!Installer nicht im Verzeichnis gefunden";
const char16_t* const kAdminText = u"!!Zur Installation sind Administratorrechte nötig.";
const char16_t* const kWindowsProgramText = u"!!Windows-Programm, kann auf diesem System nicht ausgeführt werden:";
const char16_t* const kRestartText = u"!!Der Rechner muss neu gestartet werden!";
const char16_t* const kCopyFolderText =
    u"!!Für den Installer kann kein eigener Ordner im temporären Verzeichnis angelegt werden";

// Every line an unattended run tells goes to standard error.
void tellStandardError(const QString& text) { std::fprintf(stderr, "install: %s\n", qPrintable(text)); }

// The path lies below the folder, symbolic links followed as far as the path exists.
bool liesInside(const QString& folder, const QString& path) {
  const auto real = [](const QString& name) {
    const QFileInfo info(name);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
  };
  const QString base = real(folder);
  return real(path).startsWith(base.endsWith(u'/') ? base : base + u'/');
}

bool isWindowsProgram(const QString& path) {
  static const QStringList kExtensions{QStringLiteral("exe"), QStringLiteral("msi"), QStringLiteral("bat"),
                                       QStringLiteral("cmd"), QStringLiteral("com")};
  return kExtensions.contains(QFileInfo(path).suffix().toLower()) || platform::isWindowsProgram(path);
}

QString quotedWhenBlank(const QString& text, bool quote) { return quote ? u'"' + text + u'"' : text; }

}  // namespace

TInstExternDlg::TInstExternDlg(QObject* owner) : TInstBaseForm(owner) {
  setObjectName(QStringLiteral("InstExternDlg"));
  const TInstPagePanel frame = MakeInstPagePanel(this);
  Panelmain = frame.Panel;
  VQTitle = frame.Title;
  bodyLayout_ = frame.BodyLayout;
  lblText1 = new QLabel(frame.Body);
  lblText1->setObjectName(QStringLiteral("lblText1"));
  lblText1->setWordWrap(true);
  CbGb_Installer = new QGroupBox(frame.Body);
  CbGb_Installer->setObjectName(QStringLiteral("CbGb_Installer"));
  installerLayout_ = new QVBoxLayout(CbGb_Installer);
  // The installers stand at the top of their group, one under the other.
  installerLayout_->addStretch(1);
  lblText3 = new QLabel(frame.Body);
  lblText3->setObjectName(QStringLiteral("lblText3"));
  lblText3->setWordWrap(true);
  lblText3->hide();
  PanBtn = new QWidget(frame.Body);
  PanBtn->setObjectName(QStringLiteral("PanBtn"));
  Btn_weiter = new QPushButton(PanBtn);
  Btn_weiter->setObjectName(QStringLiteral("Btn_weiter"));
  Btn_cancel = new QPushButton(PanBtn);
  Btn_cancel->setObjectName(QStringLiteral("Btn_cancel"));
  auto* buttons = new QHBoxLayout(PanBtn);
  buttons->addStretch(1);
  buttons->addWidget(Btn_weiter);
  buttons->addWidget(Btn_cancel);
  bodyLayout_->addWidget(lblText1);
  bodyLayout_->addWidget(CbGb_Installer, 1);
  bodyLayout_->addWidget(lblText3);
  bodyLayout_->addWidget(PanBtn);
  SetMainPanel(Panelmain);
  connect(Btn_weiter, &QPushButton::clicked, this, &TInstExternDlg::FinishRun);
  connect(Btn_cancel, &QPushButton::clicked, this, &TInstExternDlg::SkipClick);
  TranslateTexts();
}

TInstExternDlg::~TInstExternDlg() = default;

void TInstExternDlg::TranslateTexts() {
  VQTitle->SetCaption(TranslateWide(QStringLiteral("!!externe Installationen starten")));
  VQTitle->SetSubCaption(TranslateWide(QStringLiteral("!!Möchten Sie noch Zusatzkomponenten installieren?")));
  lblText1->setText(TranslateWide(QStringLiteral(
      "!!Für das System ist die Installation von weiteren Zusatzkomponenten nötig. Diese werden jetzt installiert.")));
  lblText3->setText(
      TranslateWide(QStringLiteral("!!Bitte drücken Sie Start oder Überspringen, um mit der Installation fortzufahren")));
  CbGb_Installer->setTitle(TranslateWide(QStringLiteral("!!verfügbare Zusatzkomponenten")));
  Btn_weiter->setText(TranslateWide(QStringLiteral("!!Start")));
  Btn_cancel->setText(TranslateWide(QStringLiteral("!!Überspringen")));
}

// ---- Entering and preparing ---------------------------------------------------------------------

void TInstExternDlg::EnterPage() {
  SetLanguage(GetInstSprache());
  SetAbort(false);
  lblText3->hide();
  ready_ = false;
  running_ = false;
  if (TInstBaseForm* host = Host()) {
    FillInstallerList();
    host->SetNavButtonState(13, false, false);
    host->SetNavButtonState(0, false, false);
    host->SetNavButtonState(31, false, true);
    lendButtons(true);
  }
  TranslateTexts();
}

void TInstExternDlg::LayoutPage() {
  if (!busy_) PostWindowMessage(this, WM_INST_PREPARE_EXTERNAL_INSTALLERS);
}

bool TInstExternDlg::event(QEvent* event) {
  if (WindowMessageEvent* message = AsWindowMessage(event)) {
    if (message->Message() == WM_INST_PREPARE_EXTERNAL_INSTALLERS) {
      PrepareInteractive();
      return true;
    }
    if (message->Message() == WM_INST_RUN_EXTERNAL_INSTALLERS) {
      RunUnattendedInstallers(message->LParam().toInt());
      return true;
    }
  }
  return TInstBaseForm::event(event);
}

void TInstExternDlg::prepare(bool unattended) {
  busy_ = true;
  exitCodeFailed_ = false;
  unattended_ = unattended;
  if (runFolderFailure_) {
    // Without a folder of its own the start from the medium has no place for its log nor for what
    // the installers install: nothing is written and nothing is started.
    logOpen_ = false;
    addFolderError(*runFolderFailure_, GetInstallTempDir());
    return;
  }
  InstallLog->Open(JoinInstallPath(GetInstDir(), GetLogFile()));
  // The first read makes or loads the file: a log that cannot be had leaves the page writing none.
  errorPaths_ = InstallLog->ReadList(QStringLiteral("Error"));
  logOpen_ = true;
  errorTexts_ = InstallLog->ReadList(QStringLiteral("Errortext"));
  warningPaths_ = InstallLog->ReadList(QStringLiteral("Warning"));
  warningTexts_ = InstallLog->ReadList(QStringLiteral("Warningtext"));
  ready_ = true;
}

void TInstExternDlg::PrepareInteractive() {
  if (busy_) return;
  prepare(false);
  Panelmain->update();
  QCoreApplication::processEvents();
  lblText3->show();
  unsetCursor();
  enableProceedAndCancel();
}

void TInstExternDlg::enableProceedAndCancel() {
  if (TInstBaseForm* host = Host()) {
    host->SetNavButtonState(1, true, false);
    host->SetNavButtonState(2, true, false);
  }
}

void TInstExternDlg::RunUnattendedInstallers(int /*mode*/) {
  if (busy_) return;
  hide();
  try {
    prepare(true);
    if (InstallerItems.size() != GetExtInstallers()->Count()) FillInstallerList();
    RunAllUnattended();
  } catch (const std::exception& e) {
    // Nobody is there to read a message box: the failure fails the installation.
    unattended_ = true;
    AddError(ExceptionMessageW(e), GetInstDir());
  }
  lblText3->show();
  enableProceedAndCancel();
  // The run is over: the next unattended installation of the same start runs the installers again.
  busy_ = false;
}

void TInstExternDlg::PrepareRunFromMedium() {
  runsFromMedium_ = true;
  runFolderFailure_.reset();
  // The log, the project's settings and whatever the installers install go into this folder as
  // the installer's user, often root: a folder this run made and nobody else may enter, never what
  // another user may have put at the fixed name in the shared temporary folder (a link to a file
  // or folder of root's, a folder of their own with links or programs in it).
  const QString folder = MakeInstallTempFolder(kRunFromMediumFolderName);
  if (folder.isEmpty()) {
    runFolderFailure_ = platform::lastError().description();
    logOpen_ = false;
    return;
  }
  try {
    // The folder goes at the end with everything in it.
    GetDeleteFileList()->append(folder);
  } catch (const std::exception&) {
    // Without a main window nothing deletes the folder at the end; it stays in the temporary folder.
  }
  SetInstallParam(QStringLiteral("INSTDIR"), folder, QStringLiteral("0"));
  InstallLog->Open(JoinInstallPath(folder, GetLogFile()));
  errorPaths_.clear();
  errorTexts_.clear();
  warningPaths_.clear();
  warningTexts_.clear();
  unloggedErrors_.clear();
  unloggedWarnings_.clear();
  // The log starts empty; one that cannot be made leaves the page writing none.
  InstallLog->WriteLists({{QStringLiteral("Error"), errorPaths_}, {QStringLiteral("Errortext"), errorTexts_}});
  logOpen_ = true;
}

// ---- The list of installers ---------------------------------------------------------------------

void TInstExternDlg::FillInstallerList() {
  TOrlExtInstList* list = GetExtInstallers();
  if (TOrlConfig* config = GetConfig()) list->Load(*config);
  qDeleteAll(InstallerItems);
  InstallerItems.clear();
  const QString language = GetInstSprache();
  for (int i = 0; i < list->Count(); ++i) {
    const TOrlExtInstall* entry = list->Get(i);
    QString caption = entry->InstName.GetText(language);
    if (caption.isEmpty()) caption = TranslateWide(QStringLiteral("!!Installer ")) + QString::number(i + 1);
    auto* item = new QCheckBox(caption, CbGb_Installer);
    item->setChecked(true);
    item->setEnabled(!entry->NoSkip);
    installerLayout_->insertWidget(installerLayout_->count() - 1, item);
    connect(item, &QCheckBox::toggled, this, &TInstExternDlg::UpdateButtons);
    InstallerItems << item;
  }
  list->SetOnResolveVariable([this](const QString& text) { return ResolveVariable(text); });
  list->SetOnCheckCondition([this](const QString& text) { return CheckCondition(text); });
  UpdateButtons();
}

TOrlExtInstall* TInstExternDlg::entryOf(int item) const {
  return const_cast<TInstExternDlg*>(this)->GetExtInstallers()->Get(item);
}

void TInstExternDlg::UpdateButtons() {
  Btn_cancel->setEnabled(AllSelectedSkippable() && !running_);
  CbGb_Installer->setEnabled(!running_);
  for (int i = 0; i < InstallerItems.size(); ++i) {
    const TOrlExtInstall* entry = entryOf(i);
    InstallerItems[i]->setEnabled(entry != nullptr && !entry->NoSkip);
  }
  Btn_weiter->setEnabled(AnySelected() && !running_);
  updateCloseLock();
}

void TInstExternDlg::updateCloseLock() {
  if (TInstBaseForm* host = Host()) host->SetCloseLocked(buttonsLent_ && !AllSelectedSkippable());
}

bool TInstExternDlg::AnySelected() const {
  return std::any_of(InstallerItems.cbegin(), InstallerItems.cend(), [](const QCheckBox* item) { return item->isChecked(); });
}

bool TInstExternDlg::AllSelectedSkippable() const {
  for (int i = 0; i < InstallerItems.size(); ++i)
    if (const TOrlExtInstall* entry = entryOf(i); entry != nullptr && InstallerItems[i]->isChecked() && entry->NoSkip)
      return false;
  return true;
}

bool TInstExternDlg::AnyRebootNeeded() const {
  for (int i = 0; i < InstallerItems.size(); ++i)
    if (const TOrlExtInstall* entry = entryOf(i); entry != nullptr && InstallerItems[i]->isChecked() && entry->NeedReboot)
      return true;
  return false;
}

// ---- Running ------------------------------------------------------------------------------------

void TInstExternDlg::RunSelected() {
  try {
    for (int i = 0; i < InstallerItems.size(); ++i)
      if (TOrlExtInstall* entry = entryOf(i); entry != nullptr && InstallerItems[i]->isChecked()) RunInstaller(*entry);
  } catch (const std::exception&) {
    // A failing installer ends the run; what it recorded stays in the log.
  }
}

void TInstExternDlg::RunInstaller(TOrlExtInstall& entry) {
  const QString name = entry.InstName.GetText(GetInstSprache());
  if (!IEVersionMet(entry.NeedIEVer))
    AddRequirementError(QStringLiteral("!!Installation benötigt mindestens Internet Explorer in Version"), entry.NeedIEVer, name);
  if (!DotNetVersionMet(entry.NeedDotNetVer))
    AddRequirementError(QStringLiteral("!!Installation benötigt mindestens .NET-Framework in Version"), entry.NeedDotNetVer,
                        name);
  if (!JavaVersionMet(entry.NeedJavaVer))
    AddRequirementError(QStringLiteral("!!Installation benötigt mindestens Java in Version"), entry.NeedJavaVer, name);
  if (!WindowsVersionMet(entry.NeedBSVer)) {
    AddRequirementError(QStringLiteral("!!Installation benötigt mindestens folgende Windows Version"), entry.NeedBSVer, name);
    return;
  }
  if (entry.NeedAdmin && !IsRunningAsAdmin()) AddError(QString::fromUtf16(kAdminText), name);
  QString path;
  if (!FindInstaller(entry, path)) {
    if (copyFailure_)
      addFolderError(*copyFailure_, programOnMedium(entry));
    else if (!path.isEmpty())
      AddError(QString::fromUtf16(kNotFoundText), path);
    else if (IsAbsolutePath(entry.InstallExe))
      AddError(QString::fromUtf16(kAbsolutePathText), entry.InstallExePath);
    else
      AddError(QString::fromUtf16(kOutsideFolderText), entry.InstallExePath);
  } else if (ready_) {
    runProgram(entry, path);
  }
}

void TInstExternDlg::runProgram(const TOrlExtInstall& entry, const QString& path) {
  const TOrlExtInstList* list = GetExtInstallers();
  lastCommandLine_ = list->BuildCommandLine(entry);
  if (isWindowsProgram(path)) {
    AddWarning(QString::fromUtf16(kWindowsProgramText), path);
    return;
  }
  QString program = path;
  QStringList arguments = list->BuildArguments(entry);
  // A script that lost its run bit on the way (a medium made on Windows) runs through the shell
  // program; its arguments still go as a vector.
  if (!QFileInfo(path).isExecutable() && QFileInfo(path).suffix().toLower() == QLatin1String("sh")) {
    program = QStringLiteral("/bin/sh");
    arguments.prepend(path);
  }
  if (unattended_) tellStandardError(QStringLiteral("running ") + path + lastCommandLine_);
  installerStarted();
  QString failure;
  const int exitCode = startAndWait(program, arguments, failure);
  installerError(exitCode, path, failure);
  installerFinished();
}

int TInstExternDlg::startAndWait(const QString& program, const QStringList& arguments, QString& failure) {
  platform::ProcessStart start;
  start.program = program;
  start.arguments = arguments;
  start.workingDirectory = QFileInfo(program == QLatin1String("/bin/sh") ? arguments.first() : program).absolutePath();
  const platform::StartedProcess started = platform::startAttached(start);
  if (!started.ok()) {
    failure = started.error.text;
    return -1;
  }
  running_ = true;
  UpdateButtons();
  // The window stays alive while the program runs: a watcher waits for its end and hands the
  // exit code to this thread's event loop.
  QEventLoop loop;
  int exitCode = -1;
  std::thread watcher([&loop, &exitCode, pid = started.pid] {
    const int code = platform::waitForExit(pid);
    QMetaObject::invokeMethod(
        &loop,
        [&loop, &exitCode, code] {
          exitCode = code;
          loop.quit();
        },
        Qt::QueuedConnection);
  });
  loop.exec();
  watcher.join();
  return exitCode;
}

void TInstExternDlg::installerStarted() {
  Btn_cancel->setEnabled(false);
  setCursor(Qt::WaitCursor);
  if (TInstBaseForm* host = Host(); host != nullptr && host->isVisible() && !unattended_) host->showMinimized();
}

void TInstExternDlg::installerFinished() {
  if (TInstBaseForm* host = Host(); host != nullptr && host->isVisible() && !unattended_) {
    host->showNormal();
    host->raise();
    host->activateWindow();
    Btn_cancel->setEnabled(true);
  }
  unsetCursor();
  running_ = false;
  UpdateButtons();
}

void TInstExternDlg::installerError(int exitCode, const QString& program, const QString& message) {
  if (exitCode == 0) return;
  QString value = QString::number(exitCode);
  if (!message.isEmpty()) value += QStringLiteral(" (") + message + u')';
  AddExitCodeError(QString::fromUtf16(kExitCodeText), value, program);
  exitCodeFailed_ = true;
}

// ---- Requirements -------------------------------------------------------------------------------

bool TInstExternDlg::IEVersionMet(const QString& need) const {
  const QString version = GetIEVersion(false);
  if (version.isEmpty()) return false;
  return need.isEmpty() || version.contains(need) || CompareVersions(version, need) >= 0;
}

bool TInstExternDlg::DotNetVersionMet(const QString& need) const {
  return need.isEmpty() || CompareVersions(HighestDotNetVersion(), need) >= 0;
}

bool TInstExternDlg::JavaVersionMet(const QString& need) const {
  return need.isEmpty() || CompareVersions(GetJavaVersion(), need) >= 0;
}

bool TInstExternDlg::WindowsVersionMet(const QString& /*need*/) const {
  // Every Windows version test of this system answers yes (_4System.h).
  return true;
}

// ---- Finding the program ------------------------------------------------------------------------

QString TInstExternDlg::programOnMedium(const TOrlExtInstall& entry) const {
  return platform::resolvePathCase(JoinInstallPath(InstCfgList().InstallerFolder(), entry.InstallExe));
}

bool TInstExternDlg::FindInstaller(const TOrlExtInstall& entry, QString& path) {
  path.clear();
  copyFailure_.reset();
  if (IsAbsolutePath(entry.InstallExe)) return false;
  const bool cdSet = GetCdSatzFlag() == kOne;
  const QString medium = InstCfgList().InstallerFolder();
  // No name: there is no installer to find in the folder.
  if (entry.InstallExe.isEmpty()) {
    path = medium;
    return false;
  }
  // A name that climbs out of its folder is refused like an absolute one.
  const auto inside = [&](const QString& folder) {
    return liesInside(folder, platform::resolvePathCase(JoinInstallPath(folder, entry.InstallExe)));
  };
  if (!cdSet) {
    if (!inside(medium)) return false;
    path = runsFromMedium_ || entry.CopyInstToTemp ? CopyInstallerToTemp(entry) : programOnMedium(entry);
    return QFileInfo(path).isFile();
  }
  // A set may carry its installers in its archive, unpacked into the installation folder, or keep
  // them on its first disc beside the installer, outside the archive (the installer runs from a
  // copy of that disc): the installation folder first, then the disc.
  const QString installFolder = GetInstDir();
  if (!inside(installFolder)) return false;
  const QString installed = platform::resolvePathCase(JoinInstallPath(installFolder, entry.InstallExe));
  if (!entry.CopyInstToTemp && QFileInfo(installed).isFile()) {
    // The installation folder may lie where others write (a folder of another user, one open to
    // all): a program there would be theirs, started as root. It counts as absent then.
    if (platform::isTrustedOrSkipped(installed, QStringLiteral("External installer"))) {
      path = installed;
      return true;
    }
  }
  if (!inside(medium)) return false;
  path = entry.CopyInstToTemp ? CopyInstallerToTemp(entry) : programOnMedium(entry);
  if (copyFailure_) return false;
  if (QFileInfo(path).isFile()) return true;
  // Named where the set's design looks for it.
  path = installed;
  return false;
}

QString TInstExternDlg::CopyInstallerToTemp(const TOrlExtInstall& entry) {
  copyFailure_.reset();
  const QString path = programOnMedium(entry);
  if (!entry.CopyInstToTemp) return path;
  const QString source = QFileInfo(path).absolutePath();
  // The copy is started as the installer's user, often root: it goes into a folder this run made
  // and nobody else may enter, never into what another user may have put at a fixed name in the
  // shared temporary folder (a link to a folder of theirs, a folder of their own).
  const QString target = MakeInstallTempFolder(kExternalInstallerCopyName);
  if (target.isEmpty()) {
    copyFailure_ = platform::lastError().description();
    return {};
  }
  try {
    // The folder goes at the end with everything in it.
    GetDeleteFileList()->append(target);
  } catch (const std::exception&) {
    // Without a main window nothing deletes the copy at the end; it stays in the temporary folder.
  }
  // Links are not followed: the copy holds what lies in the program's folder, nothing else.
  QDirIterator files(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QFileInfo file(files.next());
    if (file.isSymLink()) continue;
    const QString copy = target + u'/' + QDir(source).relativeFilePath(file.filePath());
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QFile::copy(file.filePath(), copy);
  }
  const QString program = target + u'/' + QFileInfo(path).fileName();
  if (!QFileInfo(program).isFile()) return path;
  QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner | QFile::ExeUser);
  return program;
}

// ---- Variables and conditions -------------------------------------------------------------------

QString TInstExternDlg::ResolveVariable(const QString& text) const {
  struct Variable {
    const char* name;
    QString value;
    bool quoteWithBlank;
  };
  const Variable variables[] = {
      {"[WLANGUAGE]", QString::number(platform::languageIdOf(platform::userMessagesLocale())), false},
      {"[INSTLANGUAGE]", GetInstSprache(), false},
      {"[ProgramFilesFolder]", GetWindowsProgPath(), true},
      {"[InstallFolder]", GetInstDir(), true},
  };
  // One variable per row: when a text holds several, the last of them wins.
  QString result;
  for (const Variable& variable : variables) {
    const QString name = QLatin1String(variable.name);
    if (!text.contains(name)) continue;
    result = quotedWhenBlank(QString(text).replace(name, variable.value),
                             variable.quoteWithBlank && variable.value.contains(u' '));
  }
  return result;
}

bool TInstExternDlg::CheckCondition(const QString& text) const {
  bool met = false;
  if (text.contains(QLatin1String("SELECTMODE=VOLL"))) met = ::GetSelectModeNumber() == QLatin1String("0");
  if (text.contains(QLatin1String("SELECTMODE=CD"))) met = ::GetSelectModeNumber() == kOne;
  return met;
}

// ---- The install log ----------------------------------------------------------------------------

// The page's rows not written yet are appended to the lists as the file holds them now, so that
// what another writer of the log added since the page read it stays.
void TInstExternDlg::appendLogRow(const char* pathsName, const char* textsName, const QString& path,
                                  const QString& text, QList<std::pair<QString, QString>>& unlogged) {
  unlogged.append({path, text});
  if (!logOpen_) return;
  InstallLog->AppendRows(QLatin1String(pathsName), QLatin1String(textsName), unlogged);
  unlogged.clear();
}

void TInstExternDlg::AddError(const QString& text, const QString& path) { addError(text, TranslateWide(text), path); }

void TInstExternDlg::addError(const QString& text, const QString& told, const QString& path) {
  errorPaths_ << path;
  errorTexts_ << text;
  SetInstallParam(QStringLiteral("INSTERROR"), QString(), kOne);
  appendLogRow("Error", "Errortext", path, text, unloggedErrors_);
  if (unattended_) tellStandardError(told + u' ' + path);
  ready_ = false;
}

void TInstExternDlg::addFolderError(const QString& reason, const QString& path) {
  addError(QString::fromUtf16(kCopyFolderText),
           TranslateWide(QString::fromUtf16(kCopyFolderText)) + QStringLiteral(" (%1: %2):").arg(GetInstallTempDir(), reason),
           path);
}

void TInstExternDlg::AddRequirementError(const QString& text, const QString& version, const QString& name) {
  addError(text + u' ' + version, TranslateWide(text) + u' ' + version, name);
}

void TInstExternDlg::AddExitCodeError(const QString& text, const QString& value, const QString& path) {
  errorPaths_ << path;
  errorTexts_ << text + u' ' + value;
  appendLogRow("Error", "Errortext", path, errorTexts_.last(), unloggedErrors_);
  if (unattended_) tellStandardError(TranslateWide(text) + value + u' ' + path);
}

void TInstExternDlg::AddWarning(const QString& text, const QString& path) {
  warningPaths_ << path;
  warningTexts_ << text;
  appendLogRow("Warning", "Warningtext", path, text, unloggedWarnings_);
  tellStandardError(TranslateWide(text) + u' ' + path);
}

// ---- Ending the run -----------------------------------------------------------------------------

bool TInstExternDlg::AskReboot() {
  if (unattended_) {
    AddWarning(QStringLiteral("restart needed"), QString());
    return false;
  }
  ShowInformation(TranslateWide(QString::fromUtf16(kRestartText)));
  return false;
}

void TInstExternDlg::FinishRun() {
  RunSelected();
  lendButtons(false);
  TInstBaseForm* host = Host();
  if (!ready_) {
    if (host != nullptr) {
      host->SetNavButtonState(13, false, false);
      host->BuildFailurePageList(runsFromMedium_);
    }
  } else {
    const bool reboot = AnyRebootNeeded() && AskReboot();
    if (!reboot && host != nullptr) {
      if (runsFromMedium_)
        host->RunFromSource();
      else
        host->NextPage();
    }
  }
  runsFromMedium_ = false;
}

void TInstExternDlg::RunAllUnattended() {
  RunSelected();
  lendButtons(false);
  if (exitCodeFailed_) {
    SetInstallParam(QStringLiteral("INSTERROR"), QString(), kOne);
    ready_ = false;
  } else if (AnyRebootNeeded()) {
    AskReboot();
  }
  runsFromMedium_ = false;
}

void TInstExternDlg::SkipClick() {
  lendButtons(false);
  TInstBaseForm* host = Host();
  if (host == nullptr) return;
  if (runsFromMedium_)
    host->RunFromSource();
  else
    host->NextPage();
}

void TInstExternDlg::lendButtons(bool lend) {
  QWidget* panel = nullptr;
  if (lend) {
    try {
      panel = GetNavigationPanel();
    } catch (const std::exception&) {
      // A window without a navigation panel keeps the buttons on the page.
    }
  }
  if (panel != nullptr) {
    PanBtn->setParent(panel);
    PanBtn->setGeometry(panel->rect());
  } else if (bodyLayout_->indexOf(PanBtn) < 0) {
    PanBtn->setParent(bodyLayout_->parentWidget());
    bodyLayout_->addWidget(PanBtn);
  }
  PanBtn->show();
  PanBtn->raise();
  buttonsLent_ = panel != nullptr;
  updateCloseLock();
}
