#pragma once
// The destination page: the installation folder and, where the medium allows it, the folder for
// the user's own data. Leaving it forward stores both folders with the paths that follow from the
// installation folder, and refuses while a folder can neither be found nor made, or while the
// installation folder leads out with "..", is a top folder of the system, lies in the system's own
// folders or, in a run as root, lies where another user may change it (CheckDestination), telling
// why, so that the user chooses another folder. It warns when the installation folder lies where a
// normal user cannot write, because updates then need an administrator.

#include "installer/base/inst_BaseForm.h"

#include <QString>

#include <functional>

class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TVQTitle;

class TSelectDestDLg : public TInstBaseForm {
  Q_OBJECT
 public:
  // The folder dialog's Tag: which edit it serves.
  static constexpr int kInstallFolderTag = 0;
  static constexpr int kUserDataFolderTag = 12345;

  explicit TSelectDestDLg(QObject* owner);

  void EnterPage() override;
  bool CanLeavePage() override;
  void TranslateTexts() override;

  // The folder dialog, started on the path; the chosen folder without trailing delimiters, or
  // empty when the dialog was cancelled. A start folder that does not exist yet is made for the
  // dialog to open on and removed again afterwards, with every parent made for it.
  QString BrowseForFolder(const QString& startPath);
  // Stores the folder under the name with the paths that follow from the installation folder
  // (the installation folder normalised, NormalizeDestination); false (Next refused) when the
  // folder neither exists nor can be made, or is an installation folder CheckDestination refuses.
  bool StoreFolder(const QString& name, const QString& path);
  // Whether the folder can be made: an absolute local path whose missing folders can be created.
  // The folders made for the test are removed again.
  static bool CanCreateFolder(const QString& path);
  // Whether the installation folder lies where a normal user cannot write: at the file system's
  // root, below the programs folder or /usr, or where the nearest existing folder gives the
  // desktop user no write right; never in the user's home or the temporary folder (the Windows
  // folder). Only for media that update themselves (UPDATEMANAGER).
  bool NeedsWriteWarning() const;

  // ---- Handlers ----
  void BrowseBtnClick();
  void Btn_BrowseLocalClick();
  void edDestDirEnter();
  void edDestDirChange();
  void DirDlgChange();
  // The dialog's "new folder" button: asks for a name, makes the folder below the dialog's
  // current one, puts it into the edit the dialog serves and closes the dialog.
  void DirDlgCustomButtonClick();

  bool FolderExisted() const { return folderExisted_; }
  bool FolderCreatable() const { return folderCreatable_; }

  // Runs the folder dialog; tests replace it to act in the open dialog. The default runs it modal.
  std::function<int(QFileDialog& dialog)> RunFolderDialog;
  // The open folder dialog while BrowseForFolder runs, else nullptr.
  QFileDialog* DirDlg() const { return dirDlg_; }
  // The dialog's "new folder" button while the dialog is open.
  QPushButton* DirDlgCustomButton() const { return customButton_; }

  TVQTitle* VQTitle;
  QLabel* Image_Folder;
  QLabel* lblText1;
  QLabel* lblText2;
  QLabel* lblText3;
  QGroupBox* gbDirectory;
  QLineEdit* edDestDir;
  QPushButton* BrowseBtn;
  QLabel* Lb_WarnUM;
  QGroupBox* gb_local;
  QLineEdit* ed_local;
  QPushButton* Btn_BrowseLocal;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString productName();

  bool folderExisted_ = false;
  bool folderCreatable_ = false;
  int dirDlgTag_ = kInstallFolderTag;
  QFileDialog* dirDlg_ = nullptr;
  QPushButton* customButton_ = nullptr;
};
