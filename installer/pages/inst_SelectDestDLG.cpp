/*
 * Builds the destination page, which has a read-only installation-folder edit, an editable
 * user-data-folder edit, a browse button for each and a label warning about write rights.
 * EnterPage loads both edits and decides whether the user-data group and the warning show; each
 * change of the installation edit evaluates the warning again. CanLeavePage stores the
 * installation folder first and the user-data folder second through StoreFolder, which tests
 * whether the folder exists or can be made and blocks Next on failure. BrowseForFolder runs a
 * non-native folder dialog with the page's own new-folder button. It shares dirDlg_, customButton_
 * and dirDlgTag_ with its handlers only while the dialog runs.
 */
#include "installer/pages/inst_SelectDestDLG.h"

#include "foundation/system/VQSpecialFolders.h"
#include "foundation/system/_4Files.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/NamedPictures.h"
#include "foundation/ui/VQDialogs.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/pages/InstPagePanel.h"
#include "platform/PathConvention.h"
#include "platform/SystemInfo.h"
#include "platform/SystemRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// A path the file system of this machine can make folders on: from its root, no network path.
bool isLocalAbsolutePath(const QString& fileSystemPath) {
  // Example: "/opt/x" passes, while "//server/share" and "C:/x" do not.
  return fileSystemPath.startsWith(QLatin1Char('/')) && !fileSystemPath.startsWith(QLatin1String("//"));
}

// Compares whole path components: "/usr" covers "/usr" and "/usr/lib" but not "/usrx". Callers
// pass cleaned paths without a trailing slash.
bool isBelow(const QString& path, const QString& folder) {
  return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Whether the user the installed program runs as (the desktop user under sudo or pkexec) may
// write into the folder, or, when it does not exist yet, into its nearest existing parent.
bool desktopUserCanWrite(const QString& fileSystemPath) {
  QString folder = QDir::cleanPath(fileSystemPath);
  while (!QFileInfo::exists(folder) && QFileInfo(folder).path() != folder) folder = QFileInfo(folder).path();
  const QFileInfo info(folder);
  std::optional<uid_t> uid = platform::desktopUserId();
  // Without a desktop user under sudo or pkexec, the process's own account is checked.
  std::optional<platform::UserAccount> account = uid ? platform::userAccount(*uid) : platform::processAccount();
  // An unknown account counts as unable to write, which leads to the warning.
  if (!account) return false;
  // Root may write anywhere, whatever the permission bits say.
  if (account->uid == 0) return true;
  // Only the first matching class counts, as in Unix permission checks: an owner lacking the owner
  // write bit is refused even when group or others may write.
  if (info.ownerId() == account->uid) return info.permissions().testFlag(QFileDevice::WriteOwner);
  if (account->groups.contains(info.groupId())) return info.permissions().testFlag(QFileDevice::WriteGroup);
  return info.permissions().testFlag(QFileDevice::WriteOther);
}

// The home of the user the installed program runs as: the desktop user's under sudo or pkexec
// (where HOME is root's), else HOME; empty when it is unknown.
QString desktopUserHome() {
  if (const std::optional<uid_t> uid = platform::desktopUserId()) {
    const std::optional<platform::UserAccount> account = platform::userAccount(*uid);
    // A desktop user whose account cannot be looked up gives an empty home, which
    // NeedsWriteWarning then skips.
    return account ? QDir::cleanPath(account->home) : QString();
  }
  return QDir::cleanPath(GetSpecialFolderPath(40));  // the user profile
}

}  // namespace

TSelectDestDLg::TSelectDestDLg(QObject* owner) : TInstBaseForm(owner) {
  setObjectName(QStringLiteral("SelectDestDLg"));
  RunFolderDialog = [](QFileDialog& dialog) { return dialog.exec(); };
  const TInstPagePanel frame = MakeInstPagePanel(this);
  VQTitle = frame.Title;

  auto* top = new QHBoxLayout;
  Image_Folder = new QLabel(frame.Body);
  Image_Folder->setObjectName(QStringLiteral("Image_Folder"));
  QPixmap folder;
  GetPicture(QStringLiteral("ImgLocalDrive_32"), folder);
  Image_Folder->setPixmap(folder);
  Image_Folder->setAlignment(Qt::AlignTop);
  lblText1 = MakePageLabel(QStringLiteral("lblText1"), frame.Body);
  top->addWidget(Image_Folder);
  top->addWidget(lblText1, 1);
  frame.BodyLayout->addLayout(top);
  lblText2 = MakePageLabel(QStringLiteral("lblText2"), frame.Body);
  lblText3 = MakePageLabel(QStringLiteral("lblText3"), frame.Body);
  frame.BodyLayout->addWidget(lblText2);
  frame.BodyLayout->addWidget(lblText3);

  gbDirectory = new QGroupBox(frame.Body);
  gbDirectory->setObjectName(QStringLiteral("gbDirectory"));
  auto* directoryLayout = new QGridLayout(gbDirectory);
  directoryLayout->setContentsMargins(8, 4, 8, 4);
  directoryLayout->setVerticalSpacing(2);
  edDestDir = new QLineEdit(gbDirectory);
  edDestDir->setObjectName(QStringLiteral("edDestDir"));
  // Typing into the installation folder is not possible; it changes through Browse and the
  // dialog's new-folder button.
  edDestDir->setReadOnly(true);
  BrowseBtn = new QPushButton(gbDirectory);
  BrowseBtn->setObjectName(QStringLiteral("BrowseBtn"));
  Lb_WarnUM = MakePageLabel(QStringLiteral("Lb_WarnUM"), gbDirectory);
  Lb_WarnUM->setStyleSheet(QStringLiteral("color: #b00000;"));
  // Hidden until NeedsWriteWarning asks for it.
  Lb_WarnUM->hide();
  directoryLayout->addWidget(edDestDir, 0, 0);
  directoryLayout->addWidget(BrowseBtn, 0, 1);
  directoryLayout->addWidget(Lb_WarnUM, 1, 0, 1, 2);
  frame.BodyLayout->addWidget(gbDirectory);

  gb_local = new QGroupBox(frame.Body);
  gb_local->setObjectName(QStringLiteral("gb_local"));
  auto* localLayout = new QHBoxLayout(gb_local);
  localLayout->setContentsMargins(8, 4, 8, 4);
  ed_local = new QLineEdit(gb_local);
  ed_local->setObjectName(QStringLiteral("ed_local"));
  Btn_BrowseLocal = new QPushButton(gb_local);
  Btn_BrowseLocal->setObjectName(QStringLiteral("Btn_BrowseLocal"));
  localLayout->addWidget(ed_local);
  localLayout->addWidget(Btn_BrowseLocal);
  frame.BodyLayout->addWidget(gb_local);
  frame.BodyLayout->addStretch(1);
  // The page holds many lines; it keeps them closer together than the others.
  frame.BodyLayout->setSpacing(4);
  frame.BodyLayout->setContentsMargins(12, 6, 12, 4);
  SetMainPanel(frame.Panel);

  connect(BrowseBtn, &QPushButton::clicked, this, &TSelectDestDLg::BrowseBtnClick);
  connect(Btn_BrowseLocal, &QPushButton::clicked, this, &TSelectDestDLg::Btn_BrowseLocalClick);
  connect(edDestDir, &QLineEdit::textChanged, this, &TSelectDestDLg::edDestDirChange);
  // Both edits are watched for focus, so entering either one clears the existence flag and
  // unblocks Next.
  edDestDir->installEventFilter(this);
  ed_local->installEventFilter(this);

  edDestDir->setText(StripTrailingPathDelimiters(GetInstDir()));
  ed_local->setText(StripTrailingPathDelimiters(GetPersonalDir()));
  // Besides loading the edits again, this first call settles whether the user-data group and the
  // warning show.
  EnterPage();
}

bool TSelectDestDLg::eventFilter(QObject* watched, QEvent* event) {
  // Focus on either edit lifts the page's Next block, so a user correcting a refused folder can
  // try again.
  if (event->type() == QEvent::FocusIn && (watched == edDestDir || watched == ed_local)) edDestDirEnter();
  return TInstBaseForm::eventFilter(watched, event);
}

QString TSelectDestDLg::productName() { return IsTablet() ? GetInstTabletName() : GetInstName(); }

void TSelectDestDLg::TranslateTexts() {
  const QString product = productName();
  VQTitle->SetCaption(TranslateWide(QStringLiteral("!!Ziel-Ordner wählen")));
  VQTitle->SetSubCaption(TranslateWide(QStringLiteral("!!Wohin soll %s installiert werden?")).replace(QStringLiteral("%s"), product));
  lblText1->setText(TranslateWide(QStringLiteral("!!Das Installationsprogramm wird %s in den folgenden Ordner installieren."))
                        .replace(QStringLiteral("%s"), product));
  lblText2->setText(TranslateWide(QStringLiteral("!!Bitte drücken Sie auf Weiter, um das Programm in dem angegebenen Ordner zu installieren.")));
  lblText3->setText(TranslateWide(
      QStringLiteral("!!Um einen anderen Ordner zu wählen, drücken Sie Durchsuchen oder geben Sie im Eingabefeld einen neuen Ordner an.")));
  gbDirectory->setTitle(TranslateWide(QStringLiteral("!!Zielordner")));
  BrowseBtn->setText(TranslateWide(QStringLiteral("!!Durchsuchen")));
  Btn_BrowseLocal->setText(TranslateWide(QStringLiteral("!!Durchsuchen")));
  Lb_WarnUM->setText(TranslateWide(QStringLiteral(
      "!!Normale Benutzer haben in diesem Ordner kein Schreibrecht. Updates können deshalb nur von Administratoren eingespielt werden. Es "
      "wird empfohlen das Programm in ein anderes Verzeichnis zu installieren.")));
  gb_local->setTitle(TranslateWide(QStringLiteral("!!Speicherort für benutzerspezifische Daten des %s")).replace(QStringLiteral("%s"), product));
}

void TSelectDestDLg::EnterPage() {
  edDestDir->setText(StripTrailingPathDelimiters(GetInstDir()));
  ed_local->setText(StripTrailingPathDelimiters(GetPersonalDir()));
  // The user-data group shows only when the medium uses a local path and neither
  // IsDraftdeskInstall nor IsTablet holds.
  gb_local->setVisible(!IsDraftdeskInstall() && IsUseLocalPath() && !IsTablet());
  Lb_WarnUM->setVisible(NeedsWriteWarning());
  TranslateTexts();
}

bool TSelectDestDLg::NeedsWriteWarning() const {
  // There is no warning for IsDraftdeskInstall media or for media without the update manager.
  if (IsDraftdeskInstall() || !IsUpdateManager()) return false;
  const QString written = edDestDir->text().trimmed();
  // An empty edit shows no warning; StoreFolder handles it when the page is left.
  if (written.isEmpty()) return false;
  const QString text = StripTrailingPathDelimiters(written);
  // Nothing but delimiters: the file system's root.
  if (text.isEmpty()) return true;
  // Converted and cleaned so the comparisons below see forms like "/opt/app", without trailing or
  // doubled slashes.
  const QString path = QDir::cleanPath(platform::toFileSystemPath(text));
  if (path == QLatin1String("/")) return true;
  // The user's home and the temporary folder (the Windows folder) are places the user writes to:
  // no warning there, whatever a folder made in them by the installer looks like today.
  for (const QString& own : {desktopUserHome(), QDir::cleanPath(platform::toFileSystemPath(GetWindowsDir()))})
    if (own.startsWith(QLatin1Char('/')) && own != QLatin1String("/") && isBelow(path, own)) return false;
  // The programs folder and /usr of this machine, wherever the system root puts them: only
  // administrators write there.
  for (const QString& folder : {platform::toFileSystemPath(GetProgramFilesDir()), platform::systemPath(QStringLiteral("/usr"))}) {
    const QString system = QDir::cleanPath(folder);
    // Checked after the exemptions, so a home lying under /usr still gets no warning.
    if (system.startsWith(QLatin1Char('/')) && isBelow(path, system)) return true;
  }
  // Any other path is judged by the write rights of its nearest existing folder; a path that is
  // not local and absolute, such as a network one, gets no warning.
  return isLocalAbsolutePath(path) && !desktopUserCanWrite(path);
}

void TSelectDestDLg::edDestDirChange() { Lb_WarnUM->setVisible(NeedsWriteWarning()); }

void TSelectDestDLg::edDestDirEnter() {
  // Focusing an edit starts over, so StoreFolder has to check the folder again.
  folderExisted_ = false;
  if (Host() != nullptr) SetBlockNext(false);
}

// Tests by making the missing folders and removing those made, so true means every missing part
// could be created at that moment; folders made before a failure are removed too.
bool TSelectDestDLg::CanCreateFolder(const QString& path) {
  if (path.isEmpty()) return false;
  const QString fileSystemPath = platform::toFileSystemPath(path);
  if (!isLocalAbsolutePath(fileSystemPath)) return false;
  QStringList made;
  const bool created = MakeFolders(fileSystemPath, made);
  RemoveMadeFolders(made);
  return created;
}

bool TSelectDestDLg::StoreFolder(const QString& name, const QString& path) {
  folderCreatable_ = false;
  const bool isInstallFolder = name == QLatin1String("INSTDIR");
  // Only INSTDIR is normalised; any other name just loses its trailing delimiters.
  const QString folder = isInstallFolder ? NormalizeDestination(path) : StripTrailingPathDelimiters(path);
  // A refused installation folder is neither tested by making it nor stored.
  const QString refusal = isInstallFolder ? DestinationRefusalMessage(folder) : QString();
  if (!refusal.isEmpty()) {
    folderExisted_ = false;
    if (TInstBaseForm* host = Host()) {
      // Next stays blocked until focus enters an edit again through edDestDirEnter.
      SetBlockNext(true);
      host->update();
      ShowInformation(TranslateWide(QStringLiteral("!!Installationspfad kann nicht erzeugt werden!")) + QStringLiteral("\n") + refusal);
      host->update();
    }
    // Without a host, a refusal still returns false, but nothing is shown and BlockNext is left as
    // it was.
    return false;
  }
  // An empty folder counts as missing; CanCreateFolder then refuses it, so Next is blocked without
  // a message.
  folderExisted_ = !folder.isEmpty() && QFileInfo(platform::toFileSystemPath(folder)).isDir();
  if (!folderExisted_) folderCreatable_ = CanCreateFolder(folder);
  // The flag stored with the folder is 1 when it already exists and 0 when it still has to be
  // made.
  SetInstallParam(name, folder, folderExisted_ ? QStringLiteral("1") : QStringLiteral("0"));

  // Read back after storing, so the derived paths follow the installation folder as it is stored
  // now, also when the user-data folder is the one being stored; each derived path is that folder
  // plus the suffix as written, with INSTDIR's flag.
  const QString installFolder = GetInstDir();
  const QString installFlag = GetInstDirFlag();
  SetInstallParam(QStringLiteral("BACKUPPATH"), installFolder + QStringLiteral("\\backup"), installFlag);
  SetInstallParam(QStringLiteral("STARTAPP"), installFolder + QStringLiteral("\\Orl.exe"), installFlag);
  SetInstallParam(QStringLiteral("STARTAPPTABLET"), installFolder + QStringLiteral("\\QXTablet.exe"), installFlag);
  SetInstallParam(QStringLiteral("STARTUNINSTALL"), installFolder + QStringLiteral("\\VqUninstall.exe"), installFlag);

  if (TInstBaseForm* host = Host()) {
    // Without a host, nothing is blocked or shown and the result rests on the block state left
    // earlier.
    if (!folderExisted_ && !folderCreatable_) {
      SetBlockNext(true);
      host->update();
      // An empty folder is blocked without the message.
      if (!folder.isEmpty())
        ShowInformation(TranslateWide(QStringLiteral("!!Installationspfad kann nicht erzeugt werden!")) + QStringLiteral("\n") +
                        TranslateWide(QStringLiteral("!!Bitte überprüfen Sie die Laufwerk und Pfadangabe.")));
      host->update();
    } else {
      SetBlockNext(false);
    }
  }
  // The result is the page's block state, so a block left by an earlier call stays in effect when
  // there is no host.
  return !BlockNext();
}

bool TSelectDestDLg::CanLeavePage() {
  // The user-data folder is stored only after the installation folder passed, and it is stored
  // even while its group is hidden.
  if (!StoreFolder(QStringLiteral("INSTDIR"), edDestDir->text())) return false;
  return StoreFolder(QStringLiteral("PEROSONALDIR"), ed_local->text());
}

QString TSelectDestDLg::BrowseForFolder(const QString& startPath) {
  folderExisted_ = false;
  QString result;
  const QString start = StripTrailingPathDelimiters(startPath).trimmed();

  // Parented to the host when there is one.
  QFileDialog dialog(Host() != nullptr ? static_cast<QWidget*>(Host()) : static_cast<QWidget*>(this));
  // The lookups below for newFolderButton and the grid layout rely on Qt's own widget dialog
  // rather than a native one.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setWindowTitle(TranslateWide(QStringLiteral("!!Ordner wählen")));
  dialog.setLabelText(QFileDialog::LookIn, TranslateWide(QStringLiteral("!!aktueller Ordner:")));
  // The dialog's own new-folder button makes a folder at once, which a cancelled dialog would
  // leave behind; the page's button asks for the name first and takes the folder as the choice.
  if (auto* ownButton = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton"))) ownButton->hide();
  auto* newFolder = new QPushButton(TranslateWide(QStringLiteral("!!Neuer Ordner")), &dialog);
  newFolder->setObjectName(QStringLiteral("DirDlgCustomButton"));
  // The button goes into a new row at the left of the dialog's grid; when the layout is not a
  // grid, the button is not placed in it.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(newFolder, grid->rowCount(), 0);
  connect(newFolder, &QPushButton::clicked, this, &TSelectDestDLg::DirDlgCustomButtonClick);
  connect(&dialog, &QFileDialog::directoryEntered, this, &TSelectDestDLg::DirDlgChange);

  QStringList made;
  if (!start.isEmpty()) {
    const QString fileSystemPath = platform::toFileSystemPath(start);
    folderExisted_ = QFileInfo(fileSystemPath).isDir();
    // A missing local start folder is made so the dialog can open on it; made lists every folder
    // created for this.
    if (!folderExisted_ && isLocalAbsolutePath(fileSystemPath)) MakeFolders(fileSystemPath, made);
    dialog.setDirectory(fileSystemPath);
  } else {
    // Without a start path, the dialog opens on the process's current folder.
    dialog.setDirectory(QDir::currentPath());
  }
  // These pointers are valid only while RunFolderDialog runs; the handlers check them for nullptr.
  dirDlg_ = &dialog;
  customButton_ = newFolder;
  // Sets the button's state for the start folder before the dialog runs.
  DirDlgChange();
  const int answer = RunFolderDialog(dialog);
  dirDlg_ = nullptr;
  customButton_ = nullptr;
  // Only an accepted dialog yields a folder: the first selected entry, or empty when there is
  // none.
  if (answer == QDialog::Accepted) result = StripTrailingPathDelimiters(dialog.selectedFiles().value(0));
  // The removal follows the answer, so folders made only to open the dialog are removed whether it
  // was accepted or cancelled.
  RemoveMadeFolders(made);
  return result;
}

void TSelectDestDLg::DirDlgChange() {
  // The button is enabled whenever the dialog's current folder has a non-empty absolute path.
  if (dirDlg_ != nullptr && customButton_ != nullptr) customButton_->setEnabled(!dirDlg_->directory().absolutePath().isEmpty());
}

void TSelectDestDLg::DirDlgCustomButtonClick() {
  QFileDialog* dialog = dirDlg_;
  if (dialog == nullptr) return;
  QString name;
  // A cancelled input or an empty name does nothing.
  if (!ShowInputDialog(dialog->windowTitle(), QString(), name, false) || name.isEmpty()) return;
  const QString base = dialog->directory().absolutePath();
  QString path = base;
  // A separator is added unless the name starts with one or the base already ends with "/";
  // example: base "/opt" and name "app" give "/opt/app".
  if (!name.startsWith(QLatin1Char('\\')) && !name.startsWith(QLatin1Char('/')) && !base.isEmpty() && !base.endsWith(QLatin1Char('/')))
    path += QLatin1Char('/');
  path += name;
  try {
    const QString fileSystemPath = QDir::cleanPath(platform::toFileSystemPath(path));
    // mkpath makes every missing parent; success is judged by the folder existing afterwards, not
    // by mkpath's result.
    QDir().mkpath(fileSystemPath);
    QCoreApplication::processEvents();
    if (!QFileInfo(fileSystemPath).isDir()) return;
    // The dialog is pointed at the new folder, which then goes into the edit chosen by dirDlgTag_,
    // set by the browse button that opened the dialog.
    dialog->setDirectory(fileSystemPath);
    (dirDlgTag_ == kUserDataFolderTag ? ed_local : edDestDir)->setText(fileSystemPath);
    // Closed as cancelled, the browse routine leaves the edit as just set.
    dialog->reject();
  } catch (...) {
    // A folder that cannot be made leaves the edit as it was.
  }
}

void TSelectDestDLg::BrowseBtnClick() {
  dirDlgTag_ = kInstallFolderTag;
  const QString chosen = BrowseForFolder(edDestDir->text());
  // A cancelled dialog returns empty and keeps the edit's text, including a text set by the
  // new-folder button.
  if (!chosen.isEmpty()) edDestDir->setText(chosen);
  // Evaluated here as well, since textChanged does so only when the text actually changed.
  Lb_WarnUM->setVisible(NeedsWriteWarning());
}

void TSelectDestDLg::Btn_BrowseLocalClick() {
  dirDlgTag_ = kUserDataFolderTag;
  const QString chosen = BrowseForFolder(ed_local->text());
  // The user-data folder gets no write warning.
  if (!chosen.isEmpty()) ed_local->setText(chosen);
}
