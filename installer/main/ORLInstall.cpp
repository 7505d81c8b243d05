#include "installer/main/ORLInstall.h"

#include "config/store/OrlConfigDomXml.h"
#include "config/store/OrlConfigExe.h"
#include "database/drivers/h2/VQJavaHelper.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/WindowMessage.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4string.h"
#include "foundation/system/FileUtil.h"
#include "foundation/system/VQSpecialFolders.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQForms.h"
#include "installer/base/InstallTempFolder.h"
#include "installer/base/MakeCDExportTypes.h"
#include "installer/base/OrlExtInstallTypes.h"
#include "installer/base/ORLInstallCfg.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_UninstallLog.h"
#include "installer/main/Inst_DebugDlg.h"
#include "installer/main/SysHot.h"
#include "installer/pages/Inst_CDStartOptionenDlg.h"
#include "installer/pages/Inst_ExternalDlg.h"
#include "installer/pages/Inst_SprachDlg.h"
#include "installer/pages/Inst_SvgInstDlg.h"
#include "installer/pages/Inst_WelcomeDlg.h"
#include "installer/pages/inst_BadDLG.h"
#include "installer/pages/inst_GoodDLG.h"
#include "installer/pages/inst_LicDLG.h"
#include "installer/pages/inst_ModeDLG.h"
#include "installer/pages/inst_CdSatzCopyFileDlg.h"
#include "installer/pages/inst_VQCopyFileDLG.h"
#include "installer/pages/inst_VolCheckDLG.h"
#include "installer/pages/inst_VQNetCopyDB.h"
#include "installer/pages/inst_VqAfterCopyDLG.h"
#include "installer/pages/inst_SelectDestDLG.h"
#include "installer/pages/inst_VqIntroSpDLG.h"
#include "installer/steps/inst_CopySteps.h"
#include "installer/steps/inst_CdSetCopyRun.h"
#include "installer/steps/inst_CopyRun.h"

#include "platform/LastError.h"
#include "platform/PathConvention.h"
#include "platform/SystemInfo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcInstaller, "korvane.install")

namespace {

const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");

// The client size of the window and the height of the navigation strip and its top band.
constexpr int kClientWidth = 482;
constexpr int kClientHeight = 407;
constexpr int kNavigationHeight = 53;
constexpr int kNavigationBandHeight = 16;

QPushButton* navigationButton(const QString& caption, int x, int width, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(x, 6, width, 25);
  return button;
}

QLabel* greyLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  label->setPalette(palette);
  return label;
}

// The file of a name in the program's folder, found without regard to letter case (a medium made
// on Windows); empty when there is none.
QString mediumFile(const QString& folder, const QString& name) {
  const QString path = platform::resolvePathCase(JoinInstallPath(folder, name));
  return QFileInfo(path).isFile() ? path : QString();
}

bool argumentNamesFile(const QString& argument) { return !argument.isEmpty() && WideFileExists(argument); }

// A path the file system of this machine can create folders on: from its root, and no network path.
bool isLocalAbsolutePath(const QString& path) {
  const QString fileSystemPath = platform::toFileSystemPath(path);
  return fileSystemPath.startsWith(QLatin1Char('/')) && !fileSystemPath.startsWith(QLatin1String("//"));
}

}  // namespace

// ---- The start ----------------------------------------------------------------------------------

TWizardPageFactories DefaultWizardPageFactories() {
  TWizardPageFactories pages;
  pages[std::size_t(TWizardPage::StartScreen)] = [](TOrlInstallForm& owner) -> TInstBaseForm* { return new TFormStartDlg(&owner); };
  pages[std::size_t(TWizardPage::Welcome)] = [](TOrlInstallForm& owner) -> TInstBaseForm* { return new TWelcomeDlg(&owner); };
  pages[std::size_t(TWizardPage::ViewerSprache)] = [](TOrlInstallForm& owner) -> TInstBaseForm* { return new TViewerSpracheDLG(&owner); };
  pages[std::size_t(TWizardPage::ViewerOptionen)] = [](TOrlInstallForm& owner) -> TInstBaseForm* { return new TViewerOptionenDLG(&owner); };
  pages[std::size_t(TWizardPage::SelectDest)] = [](TOrlInstallForm& owner) -> TInstBaseForm* { return new TSelectDestDLg(&owner); };
  pages[std::size_t(TWizardPage::Mode)] = [](TOrlInstallForm& owner) -> TInstBaseForm* { return new TModeDLg(&owner); };
  pages[std::size_t(TWizardPage::VolCheck)] = [](TOrlInstallForm& owner) -> TInstBaseForm* { return new TVolCheckDLG(&owner); };
  pages[std::size_t(TWizardPage::CopyFile)] = [](TOrlInstallForm& owner) -> TInstBaseForm* {
    auto* page = new TCopyFileDLg(&owner);
    page->Steps = PlainCopyPageSteps(owner.UserTables, {}, [] { return QDate::currentDate(); }, page->TransferDialogParent());
    page->CopyRun().InstallLog = owner.InstallLog;
    return page;
  };
  pages[std::size_t(TWizardPage::CdCopyFile)] = [](TOrlInstallForm& owner) -> TInstBaseForm* {
    auto* page = new TCDCopyFileDLg(&owner);
    page->Steps = CdSetCopyPageSteps(owner.UserTables, [] { return QDate::currentDate(); }, page->TransferDialogParent());
    page->CopyRun().InstallLog = owner.InstallLog;
    return page;
  };
  pages[std::size_t(TWizardPage::Extern)] = [](TOrlInstallForm& owner) -> TInstBaseForm* {
    auto* page = new TInstExternDlg(&owner);
    page->InstallLog = owner.InstallLog;
    return page;
  };
  pages[std::size_t(TWizardPage::Svg)] = [](TOrlInstallForm& owner) -> TInstBaseForm* {
    auto* page = new TInstSVGDlg(&owner);
    page->InstallLog = owner.InstallLog;
    return page;
  };
  pages[std::size_t(TWizardPage::Licence)] = [](TOrlInstallForm& owner) -> TInstBaseForm* { return new TInstLicDlg(&owner); };
  pages[std::size_t(TWizardPage::AfterCopy)] = [](TOrlInstallForm& owner) -> TInstBaseForm* {
    auto* page = new TInstAfterCopyDlg(&owner);
    page->InstallLog = owner.InstallLog;
    return page;
  };
  pages[std::size_t(TWizardPage::Good)] = [](TOrlInstallForm& owner) -> TInstBaseForm* { return new TInstGoodDlg(&owner); };
  pages[std::size_t(TWizardPage::Bad)] = [](TOrlInstallForm& owner) -> TInstBaseForm* { return new TInstBadDLg(&owner); };
  pages[std::size_t(TWizardPage::CopyDb)] = [](TOrlInstallForm& owner) -> TInstBaseForm* {
    auto* page = new TCopyDbDLG(&owner);
    page->InstallLog = owner.InstallLog;
    return page;
  };
  return pages;
}

TInstallerStart TInstallerStart::OfRunningProgram() {
  return {GetExeDir(), GetExeName(), QString(), Context().ProgramArguments(), DefaultWizardPageFactories()};
}

bool IsConfigArgument(const QString& argument) {
  static const QStringList kSwitches{QStringLiteral("NOSINGLESTART"), QStringLiteral("NOSTARTSCR"), QStringLiteral("LANGUAGE:"),
                                     QStringLiteral("LOCALPATH:"), QStringLiteral("INSTALLPATH:")};
  if (argument.isEmpty() || IsIntegerText(argument)) return false;
  if (argument.size() < 2) return true;
  if (argument.startsWith(QLatin1Char('-'))) return false;
  if (!argument.startsWith(QLatin1Char('/')) || QFileInfo::exists(argument)) return true;
  return std::none_of(kSwitches.cbegin(), kSwitches.cend(),
                      [&](const QString& name) { return CmdLineSwitchPresent(name, {argument}); });
}

QString ChooseConfigFile(const QString& programFolder, const QStringList& arguments) {
  QString candidate = mediumFile(programFolder, QStringLiteral("Install.cfg"));
  const QString project = mediumFile(programFolder, QStringLiteral("Orl.vqk"));
  if (!project.isEmpty()) candidate = project;
  // A relative name means the current folder when the run starts, whatever folder it works in
  // later.
  for (const QString& argument : arguments)
    if (IsConfigArgument(argument) && argumentNamesFile(argument)) candidate = QFileInfo(argument).absoluteFilePath();
  return candidate.trimmed();
}

TUnreadableConfigArgument UnreadableConfigArgument(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    if (!IsConfigArgument(argument)) continue;
    const QFileInfo file(argument);
    QString reason;
    if (!file.exists())
      reason = QStringLiteral("there is no such file");
    else if (file.isDir())
      reason = QStringLiteral("it is a folder, not a file");
    else if (!file.isFile())
      reason = QStringLiteral("it is not a regular file");
    else if (!file.isReadable())
      reason = QStringLiteral("the file cannot be read");
    if (!reason.isEmpty()) return {argument, reason};
  }
  return {};
}

QList<int> UnattendedModes(const QStringList& arguments) {
  QList<int> modes;
  for (const QString& argument : arguments)
    if (IsIntegerText(argument)) modes << argument.toInt();
  return modes;
}

namespace {

// The name of a CD set's temporary copy in the installer temporary folder.
constexpr char kInstallTempCopyName[] = "INSTTMP";

}  // namespace

QString MakeInstallTempCopyFolder() { return MakeInstallTempFolder(kInstallTempCopyName); }

bool IsInstallTempCopyFolder(const QString& folder) { return IsInstallTempFolder(folder, kInstallTempCopyName); }

bool RemoveInstallTempCopy(const QString& folder) { return RemoveInstallTempFolder(folder, kInstallTempCopyName); }

platform::StartedProcess StartForDesktopUser(platform::ProcessStart start) {
  if (platform::isSuperUser()) {
    if (const auto uid = platform::desktopUserId()) {
      start.runAs = platform::userAccount(*uid);
      // The installer runs for someone else: starting as root instead would hand that user a
      // program with root's rights.
      if (!start.runAs) {
        platform::StartedProcess refused;
        refused.error = platform::Error::fromCode(EPERM);
        refused.error.text = QStringLiteral("the desktop user has no account");
        return refused;
      }
    }
  }
  return platform::startDetached(start);
}

// ---- The window ---------------------------------------------------------------------------------

TOrlInstallForm::TOrlInstallForm(TInstallerStart start) : TInstBaseForm(nullptr), start_(std::move(start)) {
  SetCaption(QString::fromUtf16(kInstallerTitle));
  setFixedSize(kClientWidth, kClientHeight);

  PanelMain = new QWidget(this);
  PanelMain->setGeometry(0, 0, kClientWidth, kClientHeight);
  PanelMainCaption = new QLabel(QStringLiteral("!!Bitte warten Daten werden geladen!"), PanelMain);
  PanelMainCaption->setAlignment(Qt::AlignCenter);
  PanelMainCaption->setGeometry(PanelMain->rect());
  lb_Titel = new QLabel(PanelMain);
  lb_Titel->move(24, 16);

  Paneldlg = new QWidget(PanelMain);
  Paneldlg->setAutoFillBackground(true);
  Paneldlg->hide();
  pnl_snap = new QWidget(Paneldlg);
  auto* snapLayout = new QVBoxLayout(pnl_snap);
  snapLayout->setContentsMargins(0, 0, 0, 0);

  pnlNav1 = new QWidget(Paneldlg);
  pnlNav1->setFixedHeight(kNavigationHeight);
  ElPanel2 = new QWidget(pnlNav1);
  ElPanel2->setFixedHeight(kNavigationBandHeight);
  auto* bevel = new QFrame(ElPanel2);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  Bevel1 = bevel;
  lb_version = greyLabel(QStringLiteral("Version :"), ElPanel2);
  lb_Copyright = greyLabel(QString(), ElPanel2);
  lb_Copyright->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* bandLayout = new QHBoxLayout;
  bandLayout->setContentsMargins(8, 0, 8, 0);
  bandLayout->addWidget(lb_version);
  bandLayout->addWidget(Bevel1, 1);
  bandLayout->addWidget(lb_Copyright);
  ElPanel2->setLayout(bandLayout);

  ElPanel1 = new QWidget(pnlNav1);
  Button1 = navigationButton(QStringLiteral("!!Details"), 8, 75, ElPanel1);
  Button1->hide();
  BreakBtn = navigationButton(QStringLiteral("!!Abbrechen"), 96, 105, ElPanel1);
  BreakBtn->hide();
  BackBtn = navigationButton(QStringLiteral("!!< Zurück"), 208, 75, ElPanel1);
  ProceedBtn = navigationButton(QStringLiteral("!!Weiter >"), 283, 75, ElPanel1);
  ProceedBtn->setDefault(true);
  CancelBtn = navigationButton(QStringLiteral("!!&Beenden"), 376, 89, ElPanel1);
  auto* navigationLayout = new QVBoxLayout(pnlNav1);
  navigationLayout->setContentsMargins(0, 0, 0, 0);
  navigationLayout->setSpacing(0);
  navigationLayout->addWidget(ElPanel2);
  navigationLayout->addWidget(ElPanel1, 1);

  auto* dialogLayout = new QVBoxLayout(Paneldlg);
  dialogLayout->setContentsMargins(0, 0, 0, 0);
  dialogLayout->setSpacing(0);
  dialogLayout->addWidget(pnl_snap, 1);
  dialogLayout->addWidget(pnlNav1);

  connect(BackBtn, &QPushButton::clicked, this, &TOrlInstallForm::BackBtnClick);
  connect(ProceedBtn, &QPushButton::clicked, this, &TOrlInstallForm::ProceedBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TOrlInstallForm::CancelBtnClick);
  connect(BreakBtn, &QPushButton::clicked, this, &TOrlInstallForm::BreakBtnClick);
  connect(Button1, &QPushButton::clicked, this, &TOrlInstallForm::Button1Click);
  CenterPageHost();
}

TOrlInstallForm::~TOrlInstallForm() {
  setMessageHook(false);
  // The pages take their panels back before the page host goes.
  for (TInstBaseForm* page : pages_)
    if (page != nullptr) page->ShowInHost(nullptr);
  dlgList_.reset();
  FormDestroy();
  if (ownsPluginManager_ && GetPluginManager() == LanguagePlugins) SetPluginManager(previousPluginManager_);
  parametersScope_.reset();
  parameters_.reset();
}

namespace {

// Keeps the warnings of the installer's own log categories ("korvane...") while it lives, besides
// passing them on as before (to standard error), so that an unattended run can write them into its
// install log. Only one lives at a time: Qt's message handler is a plain function, which finds
// the recorder through one pointer.
class TInstallerWarnings final {
 public:
  TInstallerWarnings() {
    current_ = this;
    previousHandler_ = qInstallMessageHandler(&TInstallerWarnings::handle);
  }
  ~TInstallerWarnings() {
    qInstallMessageHandler(previousHandler_);
    current_ = nullptr;
  }
  TInstallerWarnings(const TInstallerWarnings&) = delete;
  TInstallerWarnings& operator=(const TInstallerWarnings&) = delete;

  void Add(const QString& text) {
    const std::lock_guard<std::mutex> lock(mutex_);
    messages_ << text;
  }
  bool Empty() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return messages_.isEmpty();
  }
  // The warnings kept so far; they are not kept any longer.
  QStringList Take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(messages_, {});
  }

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (current_ != nullptr && (type == QtWarningMsg || type == QtCriticalMsg) && context.category != nullptr &&
        QLatin1String(context.category).startsWith(QLatin1String("korvane")))
      current_->Add(message);
    if (current_ != nullptr && current_->previousHandler_ != nullptr)
      current_->previousHandler_(type, context, message);
    else
      std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }

  static inline TInstallerWarnings* current_ = nullptr;
  // A helper thread may log too.
  mutable std::mutex mutex_;
  QStringList messages_;
  QtMessageHandler previousHandler_ = nullptr;
};

}  // namespace

void TOrlInstallForm::FormCreate() {
  // What is told before an unattended run begins (a wait for the configuration's lock) belongs
  // in its install log as well.
  std::optional<TInstallerWarnings> startWarnings;
  if (unattended()) startWarnings.emplace();
  terminating_ = false;
  runCopyAtExit_ = false;
  parameters_ = std::make_unique<TInstCfgList>(start_.programFolder);
  parametersScope_ = std::make_unique<TInstCfgListScope>(*parameters_);
  DeleteFileList.clear();

  HotKey = new TSysHotKey(this);
  HotKey->OnHotKey = [this](QObject* sender, int index) { ToggleDetailsButton(sender, index); };
  HotKey->AddHotKey(kHotKeyF12, kHotKeyShift | kHotKeyCtrl | kHotKeyAlt);
  HotKey->SetActive(true);

  Config = std::make_unique<TOrlConfigExe>();
  LanguagePlugins = new TVQLPluginManager(this);
  LanguagePlugins->SetFileName(WideFileNameWithoutExt(start_.programFile, true) + QLatin1Char('_'));
  LanguagePlugins->SetFolder(start_.languageFolder.isEmpty() ? start_.programFolder : start_.languageFolder);
  previousPluginManager_ = GetPluginManager();
  SetPluginManager(LanguagePlugins);
  ownsPluginManager_ = true;

  // A mistyped configuration path would otherwise install what the medium's own configuration
  // says, or the defaults, somewhere the user did not ask for.
  if (const TUnreadableConfigArgument unreadable = UnreadableConfigArgument(start_.arguments); !unreadable.argument.isEmpty()) {
    // A relative name is told with the folder it was looked for in.
    const QFileInfo named(unreadable.argument);
    const QString path = named.isRelative() ? QStringLiteral("%1 (%2)").arg(unreadable.argument, named.absoluteFilePath())
                                            : unreadable.argument;
    failStart(QStringLiteral("The installation configuration %1 cannot be read: %2.").arg(path, unreadable.reason), true);
    return;
  }
  const QString configFile = ChooseConfigFile(start_.programFolder, start_.arguments);
  if (configFile.isEmpty()) {
    // An interactive start simply ends; an unattended one has failed: nothing was installed.
    if (unattended())
      failStart(QStringLiteral("No installation configuration: neither \"Orl.vqk\" nor \"Install.cfg\" lies in %1, "
                               "and no argument names a configuration file.")
                    .arg(start_.programFolder),
                false);
    terminating_ = true;
    return;
  }
  try {
    if (!Config->OpenFile(configFile, true)) throw Exception(QStringLiteral("The file cannot be opened."));
  } catch (const std::exception& e) {
    // The store has told the user what it found wrong in the file.
    failStart(QStringLiteral("The installation configuration %1 cannot be read: %2")
                  .arg(configFile, QString::fromUtf8(e.what())),
              false);
    return;
  }

  LookForJavaBesideTheMedium();
  const bool restarting = CheckCdSetRestart();
  if (restarting) {
    terminating_ = true;
    if (!runCopyAtExit_) {
      const QString target = tempCopyDir_.isEmpty() ? GetInstallTempDir() : tempCopyDir_;
      const QString reason = tempCopyFailure_.isEmpty() ? QString() : QStringLiteral(": ") + tempCopyFailure_;
      failStart(QStringLiteral("The installer could not be copied into the temporary folder %1 to run from there%2.")
                    .arg(target, reason),
                true);
    }
  }
  captionText_.clear();
  SetCopyrightText(QString());
  extInstallers_ = std::make_unique<TOrlExtInstList>();
  ExtInstallers = extInstallers_.get();
  try {
    extInstallers_->Load(*Config);
  } catch (const std::exception& e) {
    failStart(QStringLiteral("The installation configuration %1 cannot be used: %2").arg(configFile, QString::fromUtf8(e.what())), true);
    return;
  }
  InitSystemParams();
  const QString language = WideUpperCase(Config->GetInstallLanguage());
  SetLanguage(language.isEmpty() ? QStringLiteral("DE") : language);
  ExportKind = SetExportTypeAlias(*Config);
  FillInstallParameters(*Config, ExportKind, false);
  CreateWizardPages();
  SetCopyrightText(GetCopyright());
  UpdateCaption();
  BuildFirstPageList();
  setMessageHook(true);
  ApplyLanguageSwitch();
  TranslateForm(this);
  ApplyLocalPathSwitch();
  ApplyInstallPathSwitch();
  // After a restart has been arranged the copy runs the numbers: it gets them with the switches.
  if (restarting) return;
  if (startWarnings) startWarnings_ = startWarnings->Take();
  startWarnings.reset();
  const QList<int> modes = UnattendedModes(start_.arguments);
  for (const int mode : modes) {
    RunUnattended(mode);
    terminating_ = true;
  }
  // The window is never shown: the run closes it as the close button would.
  if (!modes.isEmpty()) FormClose();
}

void TOrlInstallForm::failStart(const QString& reason, bool tellUser) {
  std::fprintf(stderr, "install: %s\n", qPrintable(reason));
  if (tellUser && !unattended()) ShowError(reason);
  exitCode_ = WorseExitCode(exitCode_, TInstallExitCode::CouldNotRun);
  terminating_ = true;
}

bool TOrlInstallForm::unattended() const { return !UnattendedModes(start_.arguments).isEmpty(); }

namespace {

// The install mode an unattended mode number selects: SELECTMODE's value and number.
std::pair<QString, QString> unattendedSelectMode(int mode) {
  switch (mode) {
    case 0: case 9: case 10: case 11: case 15: return {QStringLiteral("VOLL"), kZero};
    case 1: return {QStringLiteral("CD"), kOne};
    case 2: return {QStringLiteral("NETZWERK"), QStringLiteral("2")};
    default: break;
  }
  // Any other number installs in the configured mode. The configuration names it by its value
  // only; the number, which the copy goes by, is given to match (in the wizard the mode page
  // does that).
  const QString configured = GetSelectMode();
  if (configured == QLatin1String("CD")) return {configured, kOne};
  if (configured == QLatin1String("NETZWERK")) return {configured, QStringLiteral("2")};
  return {configured, kZero};
}

bool runsExternalInstallers(int mode) { return mode != 11 && mode != 15; }

// Records the exceptions that reach the application's handling while an unattended run drives
// its pages (a page's event catches its own and hands them there), and passes them on.
class TRecordingFailLog final : public IFailLog {
 public:
  TRecordingFailLog() : previous_(Context().FailLog()), scope_({.failLog = this}) {}
  TRecordingFailLog(const TRecordingFailLog&) = delete;
  TRecordingFailLog& operator=(const TRecordingFailLog&) = delete;

  void HandleException(const std::exception& e) override {
    if (message_.isEmpty()) message_ = ExceptionMessageW(e);
    if (message_.isEmpty()) message_ = QStringLiteral("Unknown exception");
    if (previous_ != nullptr) previous_->HandleException(e);
  }
  const QString& Message() const { return message_; }

 private:
  IFailLog* previous_;
  ContextOverride scope_;
  QString message_;
};

// What an unattended run tells outside its pages -- the dialog service's messages, answered with
// their defaults, and the warnings of the installer's own log categories -- goes to standard error
// as before and is kept for the install log, so that the log tells what the run told. The first
// run's log also gets what was told before it (startWarnings: waiting for a lock while the
// configuration was read).
class TUnattendedMessages final {
 public:
  explicit TUnattendedMessages(QStringList startWarnings)
      : service_([this](const QString& text) {
          std::fprintf(stderr, "install: %s\n", qPrintable(text));
          warnings_.Add(text);
        }),
        scope_({.dialogs = &service_}) {
    for (const QString& text : std::as_const(startWarnings)) warnings_.Add(text);
  }
  TUnattendedMessages(const TUnattendedMessages&) = delete;
  TUnattendedMessages& operator=(const TUnattendedMessages&) = delete;

  // The messages into the install log's Warning lists and the failures recorded outside the pages
  // (RecordInstallError) into its Error lists; only into a log the run's installation has.
  void WriteIntoInstallLog(TInstallLog& log) {
    QList<std::pair<QString, QString>> errors;
    std::swap(errors, InstCfgList().PendingErrors);
    const QString instDir = GetInstDir();
    if ((warnings_.Empty() && errors.isEmpty()) || instDir.isEmpty()) return;
    log.Open(JoinInstallPath(instDir, GetLogFile()));
    if (!log.FileExists()) return;
    try {
      QList<std::pair<QString, QString>> warnings;
      for (const QString& text : warnings_.Take()) warnings.append({instDir, text});
      log.AppendRows(QStringLiteral("Warning"), QStringLiteral("Warningtext"), warnings);
      log.AppendRows(QStringLiteral("Error"), QStringLiteral("Errortext"), errors);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "install: the run's messages could not be written into the installation's log: %s\n", e.what());
    }
  }

 private:
  TInstallerWarnings warnings_;
  TNonInteractiveDialogService service_;
  ContextOverride scope_;
};

// The failure into the installation's log, when the installation folder holds one.
void logUnattendedFailure(TInstallLog& log, const QString& message) {
  const QString instDir = GetInstDir();
  if (instDir.isEmpty() || !WideDirectoryExists(instDir)) return;
  try {
    log.Open(JoinInstallPath(instDir, GetLogFile()));
    log.AppendRows(QStringLiteral("Error"), QStringLiteral("Errortext"), {{instDir, message}});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "install: the failure could not be written into the installation's log: %s\n", e.what());
  }
}

}  // namespace

void TOrlInstallForm::EnterAllPages() {
  if (dlgList_ == nullptr) return;
  for (int i = 0; i < dlgList_->Count(); ++i)
    if (TInstBaseForm* page = dlgList_->Items(i)) page->EnterPage();
}

void TOrlInstallForm::RunUnattended(int mode) {
  Paneldlg->hide();
  const auto [selectMode, selectModeNumber] = unattendedSelectMode(mode);
  SetInstallParam(QStringLiteral("SELECTMODE"), selectMode, selectModeNumber);
  setMessageHook(false);
  restartPageList();
  // Every exception of the run ends it with code 3: the message goes to standard error and the
  // installation's log, never into a dialog that nobody answers.
  TUnattendedMessages messages(std::exchange(startWarnings_, {}));
  const auto failRun = [this, &messages](const QString& message) {
    std::fprintf(stderr, "install: the unattended installation ended with an error: %s\n", qPrintable(message));
    messages.WriteIntoInstallLog(*InstallLog);
    logUnattendedFailure(*InstallLog, message);
    exitCode_ = WorseExitCode(exitCode_, TInstallExitCode::CouldNotRun);
    unsetCursor();
  };
  // A destination that leads out of its place, into the system's own folders or, for root, into a
  // place others may change is refused before anything is measured or made.
  if (const QString refusal = DestinationRefusalMessage(GetInstDir()); !refusal.isEmpty()) {
    std::fprintf(stderr, "install: the installation folder %s is refused: %s Nothing was installed.\n",
                 qPrintable(GetInstDir()), qPrintable(refusal));
    exitCode_ = WorseExitCode(exitCode_, TInstallExitCode::CouldNotRun);
    return;
  }
  TRecordingFailLog failures;
  bool enough = false;
  QString archiveError;
  try {
    // The check's page lives only for the check.
    const std::unique_ptr<TVolCheckDLG> check = std::make_unique<TVolCheckDLG>(this);
    enough = check->RunVolumeCheck(mode);
    archiveError = check->Check().ArchiveError;
  } catch (const std::exception& e) {
    failRun(ExceptionMessageW(e));
    return;
  }
  if (!failures.Message().isEmpty()) return failRun(failures.Message());
  if (!enough) {
    if (!archiveError.isEmpty()) {
      std::fprintf(stderr, "install: the archive of the CD set cannot be read (%s); nothing was installed.\n", qPrintable(archiveError));
      // An earlier installation's log is where its user looks for why the update did not happen.
      logUnattendedFailure(*InstallLog, TranslateWide(QStringLiteral("!!Das Archiv des CD-Satzes kann nicht gelesen werden.")) +
                                            QLatin1Char(' ') + archiveError);
    } else {
      std::fprintf(stderr, "install: not enough free space for the installation in %s; nothing was installed.\n",
                   qPrintable(GetInstDir()));
    }
    exitCode_ = WorseExitCode(exitCode_, TInstallExitCode::Refused);
    return;
  }
  // A copy into a folder that cannot be made or written would install nothing, yet the steps after
  // it would still write menu and uninstall entries for it (and over an earlier installation's).
  if (!CanInstallIntoFolder(GetInstDir())) {
    std::fprintf(stderr, "install: the installation folder %s cannot be made or written; nothing was installed.\n",
                 qPrintable(GetInstDir()));
    exitCode_ = WorseExitCode(exitCode_, TInstallExitCode::Failed);
    return;
  }
  const bool external = runsExternalInstallers(mode) && hasExtInstallers() && Page(TWizardPage::Extern) != nullptr;
  TUnattendedCopyEnd copy = TUnattendedCopyEnd::Installed;
  try {
    addPage(TWizardPage::SelectDest);
    // A set of discs is unpacked from its archive.
    const bool cdSet = GetCdSatzFlag() != kZero &&
                       WideUpperCase(Config->ReadAttribute(QString(), QStringLiteral("CDSATZ"))) == QLatin1String("TRUE");
    if (external) {
      if (auto* page = qobject_cast<TInstExternDlg*>(Page(TWizardPage::Extern))) page->SetMainWindow(this);
      addPage(TWizardPage::Extern);
    }
    addPage(TWizardPage::AfterCopy);
    // A network installation copies its catalogue into the database the configuration names.
    const bool network = selectModeNumber == QLatin1String("2") && Page(TWizardPage::CopyDb) != nullptr;
    if (network) addPage(TWizardPage::CopyDb);
    Paneldlg->hide();
    EnterAllPages();
    setCursor(Qt::WaitCursor);
    // A copy that installed nothing leaves nothing to configure, link or complete: the run ends
    // as a failure with the copy's error list. A stopped one has ended on the failure list, as
    // the copy pages end: its after-copy step gave what was unpacked its entries to be removed
    // with, and nothing that needs the whole installation runs.
    copy = runUnattendedCopy(mode, cdSet);
    const QString logFile = JoinInstallPath(GetInstDir(), GetLogFile());
    if (copy == TUnattendedCopyEnd::NothingInstalled)
      std::fprintf(stderr, "install: no file could be installed into %s; see %s.\n", qPrintable(GetInstDir()), qPrintable(logFile));
    if (copy == TUnattendedCopyEnd::Stopped)
      std::fprintf(stderr,
                   "install: the installation stopped before it was complete: the files installed so far stay, with menu and "
                   "uninstall entries, and no external installer or later step runs; see %s.\n",
                   qPrintable(logFile));
    const bool installed = copy == TUnattendedCopyEnd::Installed;
    if (failures.Message().isEmpty() && installed) SendWindowMessage(Page(TWizardPage::AfterCopy), WM_INST_STARTWORK, 0, 0);
    bool copiedIntoDatabase = true;
    if (failures.Message().isEmpty() && installed && network && GetInstErrorFlag() == kZero) {
      SendWindowMessage(Page(TWizardPage::CopyDb), WM_NETDB_START_EXPORT, 0, std::max(mode, 1));
      // A failed copy into the database ends the run as a stopped copy does: what the external
      // installers add would go with a catalogue that is not complete.
      const auto* copyDb = qobject_cast<TCopyDbDLG*>(Page(TWizardPage::CopyDb));
      copiedIntoDatabase = copyDb == nullptr || !copyDb->Failed;
      if (!copiedIntoDatabase && external)
        std::fprintf(stderr, "install: the copy of the catalogue into its database failed; no external installer runs; see %s.\n",
                     qPrintable(logFile));
    }
    if (failures.Message().isEmpty() && installed && copiedIntoDatabase && external)
      SendWindowMessage(Page(TWizardPage::Extern), WM_INST_RUN_EXTERNAL_INSTALLERS, 1, mode);
    SetInstallParam(QStringLiteral("STARTAFTERINST"), QString(), kOne);
    Paneldlg->hide();
    unsetCursor();
  } catch (const std::exception& e) {
    failRun(ExceptionMessageW(e));
    return;
  }
  if (!failures.Message().isEmpty()) return failRun(failures.Message());
  messages.WriteIntoInstallLog(*InstallLog);
  // A run that went through with a failure on the way has not installed what it was asked to; a
  // stopped one has said so.
  if (GetInstErrorFlag() != kZero || copy == TUnattendedCopyEnd::Stopped) {
    if (copy != TUnattendedCopyEnd::Stopped)
      std::fprintf(stderr, "install: the installation ran, but not everything was installed; see %s.\n",
                   qPrintable(JoinInstallPath(GetInstDir(), GetLogFile())));
    exitCode_ = WorseExitCode(exitCode_, TInstallExitCode::Failed);
  }
}

TOrlInstallForm::TUnattendedCopyEnd TOrlInstallForm::runUnattendedCopy(int mode, bool cdSet) {
  // The modes that show their copy show it in the copy page's window; the others show nothing.
  const bool shown = mode == 9 || (!cdSet && (mode == 10 || mode == 15));
  TCopyFileDLg* window =
      shown ? qobject_cast<TCopyFileDLg*>(Page(cdSet ? TWizardPage::CdCopyFile : TWizardPage::CopyFile)) : nullptr;
  std::unique_ptr<TCopyRun> run;
  if (cdSet) {
    auto set = std::make_unique<TCdSetCopyRun>();
    // Only a run someone watches may ask for a disc; the others fail instead.
    set->Interactive = mode == 9;
    set->Config = Config.get();
    if (auto* page = qobject_cast<TCDCopyFileDLg*>(window))
      set->ChooseDiscFile = [page](const QString& title, const QString& folder, QString& chosen) {
        return page->ChooseDiscFile(title, folder, chosen);
      };
    set->Steps = CdSetCopyPageSteps(UserTables);
    run = std::move(set);
  } else {
    run = std::make_unique<TCopyRun>();
    run->Steps = PlainCopyPageSteps(UserTables, {});
  }
  run->InstallFolder = GetInstDir();
  run->ExportKind = GetExportKind();
  run->InstallLog = InstallLog;
  run->Progress.KeepResponsive = [] { QCoreApplication::processEvents(); };
  if (window != nullptr) {
    window->ShowAsOwnWindow();
    run->Progress = window->RunProgress();
    run->StopRequested = [window] { return window->Aborted(); };
  }
  {
    TInstBusyScope busy(*this);
    run->Run();
  }
  // A stopped run ends on the failure list, as the pages' runs do; a plain run that was stopped
  // leaves its window as it is.
  const bool stopped = cdSet ? run->Aborted() : run->EndedByStop;
  if (window != nullptr && mode == 9 && (cdSet || !stopped)) window->hide();
  if (stopped) {
    SetNavButtonState(13, true, false);
    BuildFailurePageList(false);
    return TUnattendedCopyEnd::Stopped;
  }
  return run->NothingCopied ? TUnattendedCopyEnd::NothingInstalled : TUnattendedCopyEnd::Installed;
}

void TOrlInstallForm::showEvent(QShowEvent* event) {
  TInstBaseForm::showEvent(event);
  // The start screen is modal: it comes once the window is on the screen.
  if (!event->spontaneous()) QMetaObject::invokeMethod(this, &TOrlInstallForm::FormShow, Qt::QueuedConnection);
}

void TOrlInstallForm::FormShow() {
  if (terminating_ || ReShown()) return;
  TranslateTexts();
  LayoutPage();
  ShowStartScreen();
}

void TOrlInstallForm::ShowStartScreen() {
  ApplyLanguageSwitch();
  int result = 0;
  TInstBaseForm* startScreen = Page(TWizardPage::StartScreen);
  if (!CmdLineSwitchPresent(QStringLiteral("NOSTARTSCR"), start_.arguments) && startScreen != nullptr) {
    Paneldlg->hide();
    startScreen->SetHost(this);
    if (auto* start = qobject_cast<TFormStartDlg*>(startScreen)) start->OnLanguageChanged = [this](TFormStartDlg*) { Retranslate(); };
    result = startScreen->ShowModal();
    QCoreApplication::processEvents();
    if (result == 1) StartFromMedium();
    if (result == 3) {
      CancelBtnClick();
      return;
    }
  }
  if (result == 1) return;
  if (ExportKind == kExportIntranet)
    StartIntranet();
  else
    GoFirstPage();
}

void TOrlInstallForm::StartFromMedium() {
  if (hasExtInstallers())
    ShowExtInstallerPageOnly();
  else
    RunFromSource();
}

void TOrlInstallForm::StartIntranet() {
  if (hasExtInstallers()) ShowExtInstallerPageOnly();
}

bool TOrlInstallForm::hasExtInstallers() const { return ExtInstallers != nullptr && ExtInstallers->Count() > 0; }

// ---- The CD-set restart -------------------------------------------------------------------------

void TOrlInstallForm::LookForJavaBesideTheMedium() {
  // The copy lies in the temporary folder, whose parent every user may write: a runtime beside
  // the copy would be anybody's. The medium it came from is where the set brings its own.
  if (!Config->ReadBool(QStringLiteral("INSTALL\\StartCDSatz"), false)) return;
  const QString medium = Config->ReadString(QStringLiteral("INSTALL\\StartRootPath"), QString());
  if (!medium.isEmpty()) InitializeVQJavaHelper(medium, DefaultSystemJavaHomes());
}

bool TOrlInstallForm::CheckCdSetRestart() {
  const QString cdSatz = Config->ReadAttribute(QString(), QStringLiteral("CDSATZ"));
  if (cdSatz.isEmpty() || WideUpperCase(cdSatz) != QLatin1String("TRUE")) return false;
  if (Config->ReadBool(QStringLiteral("INSTALL\\StartCDSatz"), false)) return false;
  CopyInstallerToTemp();
  return true;
}

void TOrlInstallForm::CopyInstallerToTemp() {
  const QString folder = start_.programFolder;
  tempCopyDir_.clear();
  tempCopyConfig_.clear();
  tempCopyFailure_.clear();
  // A copy into a folder inside the medium would copy itself again and again.
  const QString cleanFolder = QDir::cleanPath(platform::toFileSystemPath(folder));
  const QString temp = QDir::cleanPath(platform::toFileSystemPath(StripTrailingPathDelimiters(GetInstallTempDir())));
  if (temp == cleanFolder || temp.startsWith(cleanFolder + QLatin1Char('/'))) return;
  QStringList files;
  FindFilesByMode(files, cleanFolder, QStringLiteral("*.*"), kSearchFullRecursive);
  if (files.isEmpty()) return;
  // A folder made new for this run: nobody else can have put a file, a folder or a link into it,
  // so the copy writes and the restart starts only what was copied from the medium.
  tempCopyDir_ = MakeInstallTempCopyFolder();
  if (tempCopyDir_.isEmpty()) {
    tempCopyFailure_ = platform::lastError().description();
    return;
  }
  for (const QString& file : files) {
    const QString relative = file.mid(cleanFolder.size());
    // The first volume of the set's archive and its companion stay on the medium.
    const QString upper = WideUpperCase(relative);
    if (upper == QLatin1String("/ZMB.001") || upper == QLatin1String("/ZMB.ZFC")) continue;
    try {
      CopyFileWithProgress(file, tempCopyDir_ + relative);
    } catch (const std::exception& e) {
      qCWarning(lcInstaller).noquote() << "Not copied into the temporary folder:" << file << e.what();
    }
  }
  const QString copyConfig = tempCopyDir_ + QStringLiteral("/Install.cfg");
  if (WideFileExists(copyConfig)) {
    TOrlConfigExe marker;
    marker.OpenFile(copyConfig, true);
    marker.WriteBool(QStringLiteral("INSTALL\\StartCDSatz"), true);
    marker.WriteString(QStringLiteral("INSTALL\\StartRootPath"), folder);
    tempCopyConfig_ = copyConfig;
  }
  terminating_ = true;
  hide();
  // Without its marked configuration the copy would copy itself again.
  runCopyAtExit_ = !tempCopyConfig_.isEmpty();
}

platform::ProcessStart TOrlInstallForm::TempCopyRestart() const {
  platform::ProcessStart restart;
  if (!runCopyAtExit_) return restart;
  restart.program = tempCopyDir_ + QLatin1Char('/') + WideExtractFileName(start_.programFile);
  restart.arguments << tempCopyConfig_;
  for (const QString& argument : start_.arguments)
    if (!IsConfigArgument(argument)) restart.arguments << argument;
  restart.workingDirectory = tempCopyDir_;
  restart.thisProgram = true;
  return restart;
}

bool TOrlInstallForm::StartTempCopy() const {
  const platform::ProcessStart restart = TempCopyRestart();
  if (restart.program.isEmpty()) return false;
  if (platform::startDetached(restart).ok()) return true;
  std::fprintf(stderr, "install: the temporary copy %s cannot be started\n", qPrintable(restart.program));
  return false;
}

int TOrlInstallForm::RunTempCopy() const {
  const platform::ProcessStart restart = TempCopyRestart();
  if (restart.program.isEmpty()) return -1;
  const platform::StartedProcess started = platform::startAttached(restart);
  if (!started.ok()) {
    std::fprintf(stderr, "install: the temporary copy %s cannot be started\n", qPrintable(restart.program));
    return -1;
  }
  return platform::waitForExit(started.pid);
}

// ---- Switches -----------------------------------------------------------------------------------

void TOrlInstallForm::ApplyLanguageSwitch() {
  if (!CmdLineSwitchPresent(QStringLiteral("LANGUAGE:"), start_.arguments)) return;
  const QString code = WideUpperCase(CmdLineSwitchValue(QStringLiteral("LANGUAGE:"), start_.arguments));
  if (code.isEmpty()) return;
  SetInstallParam(QStringLiteral("INSTSPRACHE"), code, kZero);
  SetLanguage(code);
  SyncViewerLanguage(code);
  // The start screen offers only languages with a library; a code it does not offer is told there
  // and gives way to the language of the start.
  if (startLanguages_)
    startLanguages_->Reload(code);
  else if (auto* startScreen = qobject_cast<TFormStartDlg*>(Page(TWizardPage::StartScreen)))
    startScreen->ReloadLanguages(code);
  Retranslate();
}

void TOrlInstallForm::SyncViewerLanguage(const QString& code) {
  if (IsDraftdeskInstall() && GetCdSatzFlag() == kZero) SetInstallParam(QStringLiteral("INSTVIEWERSPRACHE"), code, kZero);
  if (GetSyncSprachenFlag() != kOne) return;
  const QStringList viewerLanguages = GetAvailLangViewer();
  if (viewerLanguages.contains(code, Qt::CaseInsensitive))
    SetInstallParam(QStringLiteral("INSTVIEWERSPRACHE"), code, kZero);
}

void TOrlInstallForm::ApplyLocalPathSwitch() {
  if (!IsUseLocalPath() || !CmdLineSwitchPresent(QStringLiteral("LOCALPATH:"), start_.arguments)) return;
  const QString path =
      StripTrailingPathDelimiters(CmdLineSwitchValue(QStringLiteral("LOCALPATH:"), start_.arguments).trimmed());
  if (WideDirectoryExists(path) || CanCreateFolder(path))
    SetInstallParam(QStringLiteral("PEROSONALDIR"), QDir::cleanPath(WideExpandFileName(path)), kZero);
  else
    SetInstallParam(QStringLiteral("PEROSONALDIR"), GetPersonalDataDir(GetPersonalFolder(), IsUseLocalPath()), kZero);
}

void TOrlInstallForm::ApplyInstallPathSwitch() {
  if (!CmdLineSwitchPresent(QStringLiteral("INSTALLPATH:"), start_.arguments)) return;
  QString path = NormalizeDestination(CmdLineSwitchValue(QStringLiteral("INSTALLPATH:"), start_.arguments));
  if (path.isEmpty()) return;
  // The folder asked for is the one installed into or none: one that cannot be used is kept as
  // written, never made for a test nor replaced by the configured folder, and the run refuses it
  // before anything is written, saying why (the wizard's destination page, the unattended run's
  // checks). An existing folder named relative to the current folder is installed into where it
  // lies.
  if (CheckDestination(path) == TDestinationRefusal::None && WideDirectoryExists(path))
    path = NormalizeDestination(WideExpandFileName(path));
  SetInstallParam(QStringLiteral("BACKUPPATH"), QString(), kZero);
  SetInstallParam(QStringLiteral("BACKUPPATH"), JoinInstallPath(path, QStringLiteral("backup")), kZero);
  SetInstallParam(QStringLiteral("STARTUNINSTALL"), JoinInstallPath(path, QStringLiteral("VqUninstall.exe")), kZero);
  SetInstallParam(QStringLiteral("INSTDIR"), path, kZero);
}

bool TOrlInstallForm::CanCreateFolder(const QString& path) {
  if (path.isEmpty() || !isLocalAbsolutePath(path)) return false;
  if (!WideForceDirectories(path)) return false;
  WideRemoveDir(path);
  return true;
}

// ---- Caption, texts and the hot key -------------------------------------------------------------

void TOrlInstallForm::UpdateCaption() {
  if (GetInstName().isEmpty() && GetInstTabletName().isEmpty()) return;
  const bool tablet = ExportKind == kExportTablet;
  captionText_ = tablet ? GetInstTabletName() : GetInstName();
  SetCaption(captionText_);
  lb_version->setText(QLatin1Char(' ') + (tablet ? GetAppTabVersion() : GetAppVersion()) + QLatin1Char(' '));
}

void TOrlInstallForm::SetCopyrightText(const QString& text) {
  lb_Copyright->setText(QLatin1Char(' ') + text + QLatin1Char(' '));
}

void TOrlInstallForm::CenterPageHost() {
  Paneldlg->setGeometry(PanelMain->rect());
  BreakBtn->move((Paneldlg->width() - BreakBtn->width()) / 2, BreakBtn->y());
}

void TOrlInstallForm::Retranslate() { TranslateTexts(); }

void TOrlInstallForm::ToggleDetailsButton(QObject* /*sender*/, int index) {
  if (index == 0) Button1->setVisible(Button1->isHidden());
}

void TOrlInstallForm::Button1Click() {
  TForm_InstDebug debug(this);
  debug.SetCaption(QStringLiteral("Installparameters"));
  debug.ShowParameters(*parameters_);
  debug.ShowModal();
}

void TOrlInstallForm::RaiseWindow() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

TOrlConfig* TOrlInstallForm::GetConfig() { return Config.get(); }

TVQLPluginManager* TOrlInstallForm::GetLanguagePlugins() { return LanguagePlugins; }

void TOrlInstallForm::TranslateTexts() {
  TInstBaseForm::TranslateTexts();
  TranslateInstallerMessageTexts();
  if (Config == nullptr || !Config->HasConfigFile() || parameters_ == nullptr) return;
  FillInstallParameters(*Config, ExportKind, true);
  SetCopyrightText(GetCopyright());
  UpdateCaption();
}

// ---- The page lists -----------------------------------------------------------------------------

namespace {

// The pages an unattended run drives; it shows none, so it makes no other. Its copy runs without
// the copy pages (a mode that shows the copy makes the page for its window when it gets there).
bool drivenUnattended(TWizardPage role) {
  switch (role) {
    case TWizardPage::SelectDest: case TWizardPage::AfterCopy: case TWizardPage::Extern: case TWizardPage::CopyDb:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TOrlInstallForm::CreateWizardPages() {
  pagesAllowed_ = true;
  const bool onlyDriven = unattended();
  for (int role = 0; role < kWizardPageCount; ++role) {
    const auto page = TWizardPage(role);
    if (!onlyDriven || drivenUnattended(page)) {
      makePage(page);
    } else if (page == TWizardPage::StartScreen && start_.pages[std::size_t(role)]) {
      // The start screen chooses the installer's language as it is made; a run without it
      // chooses the same.
      startLanguages_ = TStartLanguages::Choose();
    }
  }
}

TInstBaseForm* TOrlInstallForm::makePage(TWizardPage role) {
  const auto index = std::size_t(role);
  if (pageTried_[index] || !pagesAllowed_) return pages_[index];
  pageTried_[index] = true;
  if (role == TWizardPage::CdCopyFile &&
      WideUpperCase(Config->ReadAttribute(QString(), QStringLiteral("CDSATZ"))) != QLatin1String("TRUE"))
    return nullptr;
  const TWizardPageFactory& factory = start_.pages[index];
  if (!factory) return nullptr;
  // A page that cannot be made is missing from every list; the others go on.
  try {
    pages_[index] = factory(*this);
  } catch (const std::exception& e) {
    qCWarning(lcInstaller).noquote() << "Wizard page" << int(role) << "not created:" << e.what();
  }
  return pages_[index];
}

TInstBaseForm* TOrlInstallForm::Page(TWizardPage role) { return makePage(role); }

void TOrlInstallForm::addPage(TWizardPage role) {
  TInstBaseForm* page = Page(role);
  if (page == nullptr || dlgList_ == nullptr) return;
  page->SetHost(this);
  dlgList_->Add(page);
}

void TOrlInstallForm::BuildFirstPageList() {
  dlgList_ = std::make_unique<TDlgList>();
  // An unattended run makes a list of its own and shows none of these pages.
  if (unattended()) return;
  addPage(TWizardPage::Welcome);
  const QString language = Config->GetInstallLanguage();
  if (!mediumFile(start_.programFolder, language + QStringLiteral("_licence.txt")).isEmpty())
    addPage(TWizardPage::Licence);
  if (GetNoViewerSprachDlgFlag() == kOne && ExportKind != kExportTablet) addPage(TWizardPage::ViewerSprache);
  addPage(TWizardPage::SelectDest);
  addPage(TWizardPage::Mode);
  addPage(TWizardPage::ViewerOptionen);
  addPage(TWizardPage::VolCheck);
  addPage(GetCdSatzFlag() != kZero ? TWizardPage::CdCopyFile : TWizardPage::CopyFile);
}

void TOrlInstallForm::runAfterCopyStep() {
  TInstBaseForm* afterCopy = Page(TWizardPage::AfterCopy);
  if (afterCopy == nullptr) return;
  try {
    Paneldlg->hide();
    update();
    QCoreApplication::processEvents();
    afterCopy->SetHost(this);
    SendWindowMessage(afterCopy, WM_INST_STARTWORK, 0, 0);
  } catch (const std::exception& e) {
    qCWarning(lcInstaller).noquote() << "After-copy step failed:" << e.what();
  }
}

void TOrlInstallForm::restartPageList() {
  if (dlgList_ == nullptr) dlgList_ = std::make_unique<TDlgList>();
  dlgList_->Clear();
  dlgList_->CurrentIndex = -1;
}

void TOrlInstallForm::BuildSuccessPageList() {
  Paneldlg->hide();
  restartPageList();
  runAfterCopyStep();
  if (GetSelectModeNumber() == QLatin1String("2") && Page(TWizardPage::CopyDb) != nullptr) {
    Paneldlg->show();
    addPage(TWizardPage::CopyDb);
  }
  if (GetInstallSvgFlag() == kOne && Page(TWizardPage::Svg) != nullptr) {
    Paneldlg->show();
    addPage(TWizardPage::Svg);
  }
  if (hasExtInstallers() && Page(TWizardPage::Extern) != nullptr) {
    Paneldlg->show();
    addPage(TWizardPage::Extern);
  }
  addPage(TWizardPage::Good);
  GoFirstPage();
}

void TOrlInstallForm::BuildFailurePageList(bool skipAfterCopy) {
  restartPageList();
  if (!skipAfterCopy) runAfterCopyStep();
  addPage(TWizardPage::Bad);
  GoFirstPage();
}

void TOrlInstallForm::ShowExtInstallerPageOnly() {
  Paneldlg->hide();
  restartPageList();
  if (hasExtInstallers() && Page(TWizardPage::Extern) != nullptr) {
    Paneldlg->show();
    Page(TWizardPage::Extern)->SetHost(this);
    if (auto* external = qobject_cast<TInstExternDlg*>(Page(TWizardPage::Extern))) external->PrepareRunFromMedium();
    addPage(TWizardPage::Extern);
  }
  // The destination page fills the destination parameters without being shown.
  if (TInstBaseForm* destination = Page(TWizardPage::SelectDest)) destination->EnterPage();
  GoFirstPage();
}

// ---- Showing pages ------------------------------------------------------------------------------

void TOrlInstallForm::ShowInHost(QWidget* host) {
  PanelMain->setParent(host != nullptr ? host : this);
  PanelMain->show();
}

void TOrlInstallForm::ShowCurrentPage() {
  HideAllPages();
  TInstBaseForm* page = dlgList_->Current();
  if (page == nullptr) return;
  page->ShowInHost(pnl_snap);
  page->LayoutPage();
  UpdateNavButtons(dlgList_->CurrentIndex);
}

void TOrlInstallForm::HideAllPages() {
  Paneldlg->hide();
  for (TInstBaseForm* page : findChildren<TInstBaseForm*>(Qt::FindDirectChildrenOnly)) page->ShowInHost(nullptr);
  // Every page change takes the configuration's parameters afresh.
  if (!terminating_) TranslateTexts();
  unsetCursor();
}

void TOrlInstallForm::UpdateNavButtons(int index) {
  Paneldlg->show();
  if (Paneldlg->focusPolicy() != Qt::NoFocus) Paneldlg->setFocus();
  SetInstallParam(QStringLiteral("DIALOGCCOUNT"), QString(), QString::number(index));
  const int count = dlgList_ != nullptr ? dlgList_->Count() : 0;
  CancelBtn->setEnabled(true);
  BackBtn->setEnabled(true);
  if (count == index + 1 || count == 1) {
    ProceedBtn->setEnabled(false);
    return;
  }
  ProceedBtn->setEnabled(true);
  BackBtn->setEnabled(index != 0);
  pnlNav1->setVisible(true);
}

void TOrlInstallForm::GoNextPage() {
  if (dlgList_ == nullptr || dlgList_->Count() == 0 || dlgList_->CurrentIndex >= dlgList_->Count() - 1) return;
  TInstBaseForm* page = dlgList_->Current();
  if (page != nullptr && (!page->CanLeavePage() || page->BlockNext())) return;
  ++dlgList_->CurrentIndex;
  ShowCurrentPage();
}

void TOrlInstallForm::GoPreviousPage() {
  if (dlgList_ == nullptr || dlgList_->Count() == 0 || dlgList_->CurrentIndex >= dlgList_->Count()) return;
  dlgList_->CurrentIndex = std::max(0, dlgList_->CurrentIndex - 1);
  ShowCurrentPage();
}

void TOrlInstallForm::GoFirstPage() {
  if (dlgList_ == nullptr || dlgList_->Count() == 0 || dlgList_->CurrentIndex >= dlgList_->Count()) return;
  dlgList_->CurrentIndex = 0;
  ShowCurrentPage();
}

// ---- Navigation buttons -------------------------------------------------------------------------

void TOrlInstallForm::navigate(const std::function<void()>& action) {
  // A step that pumps events lets clicks through; one of these would start a second step in the
  // middle of the first.
  if (Busy()) return;
  TInstBusyScope busy(*this);
  action();
}

void TOrlInstallForm::BackBtnClick() {
  navigate([this] { GoPreviousPage(); });
}

void TOrlInstallForm::ProceedBtnClick() {
  navigate([this] { GoNextPage(); });
}

void TOrlInstallForm::CancelBtnClick() {
  navigate([this] {
    // The window closes whatever a start does.
    try {
      for (const platform::ProcessStart& start : CatalogueStarts()) {
        const platform::StartedProcess started = StartForDesktopUser(start);
        if (!started.ok())
          qCWarning(lcInstaller).noquote() << "Not started:" << start.program << started.error.description();
      }
    } catch (const std::exception& e) {
      qCWarning(lcInstaller).noquote() << "Starting the catalogue failed:" << e.what();
    }
    // The installer's own end: a page's lock keeps only the frame from closing the window.
    closeLocked_ = false;
    close();
  });
}

QList<platform::ProcessStart> TOrlInstallForm::CatalogueStarts() {
  QList<platform::ProcessStart> starts;
  if (parameters_ == nullptr) return starts;
  const auto program = [&](const QString& path, const QStringList& arguments) {
    if (path.isEmpty() || path == QLatin1String("not defined")) return;
    platform::ProcessStart start;
    start.program = platform::toFileSystemPath(path);
    start.arguments = arguments;
    start.workingDirectory = WideExtractFileDir(start.program);
    starts << start;
  };
  if (StartCatalogue()) {
    QStringList arguments;
    // A CD set's catalogue opens its project itself.
    if (GetSelectProjectFlag() == kOne && GetCdSatzFlag() != kOne) arguments << QStringLiteral("/OPENCONFIG");
    program(GetStartApp(), arguments);
  }
  if (StartTablet())
    program(GetStartAppTablet(), {QStringLiteral("-args"), QStringLiteral("language=") + LanguageLocale(GetInstSprache())});
  return starts;
}

void TOrlInstallForm::RunFromSource() {
  const QString folder = start_.programFolder;
  if (TInstBaseForm* afterCopy = Page(TWizardPage::AfterCopy)) {
    afterCopy->SetHost(this);
    SendWindowMessage(afterCopy, WM_INST_PREPARE_RUN_FROM_MEDIUM, 0, 0);
  }
  platform::ProcessStart start;
  const bool tablet = ExportKind == kExportTablet;
  const QString name = tablet ? GetAppTabletExeName() : GetAppExeName();
  start.program = FindProgramFile(folder, name);
  if (start.program.isEmpty()) start.program = JoinInstallPath(folder, name);
  if (tablet) start.arguments = {QStringLiteral("-args"), QStringLiteral("language=") + LanguageLocale(GetInstSprache())};
  start.workingDirectory = folder;
  const platform::StartedProcess started = StartForDesktopUser(start);
  if (!started.ok()) qCWarning(lcInstaller).noquote() << "Not started:" << start.program << started.error.description();
  CancelBtnClick();
}

void TOrlInstallForm::closeEvent(QCloseEvent* event) {
  if (closeLocked_) {
    event->ignore();
    return;
  }
  FormClose();
  TInstBaseForm::closeEvent(event);
}

void TOrlInstallForm::FormClose() {
  setMessageHook(false);
  if (parameters_ != nullptr && GetCdSatzFlag() == kOne) removeTempCopyAtExit_ = true;
}

void TOrlInstallForm::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  // Only the copy removes itself, the folder it runs from: the run that made it must leave it for
  // the copy to start from.
  if (removeTempCopyAtExit_) RemoveInstallTempCopy(start_.programFolder);
  for (const QString& entry : std::as_const(DeleteFileList)) {
    const QString file = platform::toFileSystemPath(entry);
    // A folder on the list is an external installer's copy or the folder a start from the medium
    // installed into: it goes with its tree only while it is still the folder of this user alone
    // that the run made, and a link in it goes as a link.
    if (QFileInfo(file).isDir()) {
      if (!RemoveInstallTempFolder(file, kExternalInstallerCopyName)) RemoveInstallTempFolder(file, kRunFromMediumFolderName);
      continue;
    }
    QFile::remove(file);
    // Only an empty folder goes.
    QDir().rmdir(WideExtractFileDir(file));
  }
  DeleteFileList.clear();
}

void TOrlInstallForm::BreakBtnClick() {
  if (MessageDialog(TranslateWide(QStringLiteral("!!Wollen Sie wirklich abbrechen?")), mtInformation, mbYesNo) != mrYes)
    return;
  if (TInstBaseForm* page = dlgList_ != nullptr ? dlgList_->Current() : nullptr) page->SetAbort(true);
}

void TOrlInstallForm::SetNavButtonState(int code, bool value, bool value2) {
  unsetCursor();
  switch (code) {
    case 0: BackBtn->setEnabled(value); break;
    case 1: ProceedBtn->setEnabled(value); break;
    case 2: CancelBtn->setEnabled(value); break;
    case 3: BreakBtn->setEnabled(value); break;
    case 10: BackBtn->setVisible(value); break;
    case 11: ProceedBtn->setVisible(value); break;
    case 12: CancelBtn->setVisible(value); break;
    case 13:
      for (QPushButton* button : {BackBtn, ProceedBtn, CancelBtn}) button->setVisible(value);
      BreakBtn->setVisible(false);
      ProceedBtn->setDefault(true);
      for (QPushButton* button : {BackBtn, CancelBtn, BreakBtn}) button->setDefault(false);
      break;
    case 14:
      for (QPushButton* button : {BackBtn, ProceedBtn, CancelBtn}) button->setVisible(false);
      BreakBtn->setVisible(true);
      break;
    case 15:
      for (QPushButton* button : {BackBtn, ProceedBtn, CancelBtn, BreakBtn}) button->setVisible(false);
      break;
    case 31: ProceedBtn->setDefault(value2); break;
    case 32: CancelBtn->setDefault(value2); break;
    case 33: BreakBtn->setDefault(value2); break;
    default: break;
  }
  for (QPushButton* button : {BackBtn, ProceedBtn, CancelBtn, BreakBtn}) button->update();
}

void TOrlInstallForm::SetNavButtonCaption(int button, const QString& caption) {
  QPushButton* target = button == kNavBack ? BackBtn : button == kNavProceed ? ProceedBtn : button == kNavCancel ? CancelBtn : nullptr;
  if (target == nullptr) return;
  target->setText(caption);
  TranslateForm(target);
}

// ---- The application's message hook -------------------------------------------------------------

void TOrlInstallForm::setMessageHook(bool installed) {
  if (installed == messageHook_ || QCoreApplication::instance() == nullptr) return;
  if (installed)
    QCoreApplication::instance()->installEventFilter(this);
  else
    QCoreApplication::instance()->removeEventFilter(this);
  messageHook_ = installed;
}

bool TOrlInstallForm::eventFilter(QObject* watched, QEvent* event) {
  // While the SVG viewer's installer runs, the window waits; only its Abort button takes clicks.
  if (messageHook_ && event->type() == QEvent::MouseMove && dlgList_ != nullptr && dlgList_->Count() > 0 &&
      dlgList_->CurrentIndex != -1 && dlgList_->Current() != nullptr &&
      dlgList_->Current() == pages_[std::size_t(TWizardPage::Svg)] && BreakBtn->isVisible()) {
    const bool overAbort = BreakBtn->rect().contains(BreakBtn->mapFromGlobal(QCursor::pos()));
    setCursor(overAbort ? Qt::ArrowCursor : Qt::WaitCursor);
  }
  return TInstBaseForm::eventFilter(watched, event);
}
