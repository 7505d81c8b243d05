#pragma once
// The page protocol of the installer: the base of the main window and of every wizard page.
//
// A page is a form that is never shown as a window of its own: the main window (the host) moves
// the page's main panel into its page host while the page is the current one, and takes it back
// when another page comes. The page asks the host for its navigation buttons, for a new page list
// when its work ends, or to close the installer, and decides itself whether Next may leave it.
// What only the main window holds -- the external-installer list, the delete list, the navigation
// panel, the export kind -- a page finds through the chain of its owners.
//
// Pages that work (the volume check, the copy pages, the after-copy step) start their work with a
// window message to themselves once they are laid out, and the unattended installation drives
// the same pages by the same messages without ever showing them.

#include "config/forms/OrlForms.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class TOrlExtInstList;

// Window messages between the engine and its pages (WindowMessage.h).
// Start the page's work now; lParam: the unattended mode number, or 0 in the wizard.
inline constexpr int WM_INST_STARTWORK = 1125;  // WM_USER + 101
// The after-copy page prepares running the catalogue from the medium.
inline constexpr int WM_INST_PREPARE_RUN_FROM_MEDIUM = 1226;  // WM_USER + 202
// The external-installers page runs its installers unattended; wParam 1, lParam: the mode.
inline constexpr int WM_INST_RUN_EXTERNAL_INSTALLERS = 1726;  // WM_USER + 702

// Texts of the steps' messages in the current language, made again whenever the main window
// translates itself: a file that is missing, cannot be loaded, has no registration routine or
// could not be registered (%s: the file), and a program that cannot be started (%s: the
// program, %d: the error code).
struct TInstallerMessageTexts {
  QString FileNotFound;
  QString FileCannotBeLoaded;
  QString NoRegistrationRoutine;
  QString RegistrationFailed;
  QString ProgramStartError;
};
const TInstallerMessageTexts& InstallerMessageTexts();
void TranslateInstallerMessageTexts();

// Buttons of SetNavButtonCaption.
enum : int { kNavBack = 0, kNavProceed = 1, kNavCancel = 2 };

class TInstBaseForm : public TOrlForm {
  Q_OBJECT
 public:
  explicit TInstBaseForm(QObject* owner);
  ~TInstBaseForm() override;

  // ---- Flags ----
  bool BlockNext() const { return blockNext_; }
  void SetBlockNext(bool block) { blockNext_ = block; }
  // Set by the Abort button; pages that work in loops test it.
  bool Aborted() const { return aborted_; }
  // On the main window: start the catalogue or the tablet program when the installer closes.
  bool StartCatalogue() const { return startCatalogue_; }
  void SetStartCatalogue(bool start) { startCatalogue_ = start; }
  bool StartTablet() const { return startTablet_; }
  void SetStartTablet(bool start) { startTablet_ = start; }
  // On the main window: a page hid the window and showed it again; showing it then does nothing.
  bool ReShown() const { return reShown_; }
  void SetReShown(bool reShown) { reShown_ = reShown; }

  // The main window a page works for; the list builders set it before a page joins a list.
  TInstBaseForm* Host() const { return host_; }
  void SetHost(TInstBaseForm* host) { host_ = host; }

  // ---- The page protocol ----
  // Pages with a main panel move it into the host, enter the page and become active; nullptr
  // takes the panel back into the page and makes it inactive. Forms without a main panel do
  // nothing.
  void ShowInHost(QWidget* host) override;
  void TranslateTexts() override;
  virtual void SetAbort(bool aborted) { aborted_ = aborted; }
  // Codes on the main window: 0-3 enable Back, Proceed, Cancel, Abort; 10-12 show Back, Proceed,
  // Cancel; 13 the three shown (value) with Proceed the default and Abort hidden; 14 only Abort;
  // 15 none; 31-33 make Proceed, Cancel, Abort the default (value2). The base does nothing.
  virtual void SetNavButtonState(int code, bool value, bool value2);
  virtual void SetNavButtonCaption(int button, const QString& caption);
  // On the main window: while locked, the window cannot be closed from its frame (its close
  // button, the system menu); the installer's own buttons still end it. The base does nothing.
  virtual void SetCloseLocked(bool /*locked*/) {}
  virtual void BuildSuccessPageList() {}
  virtual void CloseInstaller() {}
  virtual void RunFromSource() {}
  virtual void BuildFailurePageList(bool skipAfterCopy);
  virtual void NextPage() {}
  // Pages set their texts and ask the host for their buttons here.
  virtual void EnterPage() {}
  virtual void ShowErrorText(const QString& text);
  virtual void PageNotify(int value);
  // The owner-chain lookups: the first owner that is a TInstBaseForm answers. Without an answer
  // they raise Exception "Kann kein gültiges ExternalInst-Object ermitteln", "Kann kein gültiges
  // DeleteFileList-Object ermitteln" and "Kann kein Navigationspanel ermitteln".
  virtual TOrlExtInstList* GetExtInstallers();
  virtual QStringList* GetDeleteFileList();
  virtual QWidget* GetNavigationPanel();
  // The first TInstBaseForm owner's kind; CD (0) when there is none.
  virtual int GetExportKind();
  // Whether Next may leave the page.
  virtual bool CanLeavePage() { return true; }
  // A long step that keeps the window alive by pumping events marks itself busy, so that the
  // main window ignores Next, Back and Cancel meanwhile; calls nest. The base passes the mark on
  // to the host, else to the first TInstBaseForm owner.
  virtual void BeginBusy();
  virtual void EndBusy();

  // ---- Questions by the export kind and the mode ----
  QString GetSelectModeNumber();
  // The installation folder the page works on (INSTDIR). A run reads it once when it begins and
  // hands it on to each of its steps.
  QString GetInstallFolder();
  bool IsCd() { return GetExportKind() == 0; }
  bool IsStick() { return GetExportKind() == 1; }
  bool IsIntranet() { return GetExportKind() == 2; }
  bool IsTablet() { return GetExportKind() == 3; }
  bool IsCdAndTablet() { return GetExportKind() == 4; }
  bool HasTablet() { return IsTablet() || IsCdAndTablet(); }
  // A CD whose catalogue program is the Java viewer.
  bool IsJavaViewerCd();

 protected:
  // The panel the page lends to the host.
  QWidget* MainPanel() const { return mainPanel_; }
  void SetMainPanel(QWidget* panel) { mainPanel_ = panel; }
  // The first owner up the chain that is a TInstBaseForm; nullptr when there is none.
  TInstBaseForm* OwningInstForm() const;

 private:
  QPointer<QWidget> mainPanel_;
  TInstBaseForm* host_ = nullptr;
  bool blockNext_ = false;
  bool aborted_ = false;
  bool startCatalogue_ = false;
  bool startTablet_ = false;
  bool reShown_ = false;
};

// Marks a form busy while it lives (BeginBusy / EndBusy).
class TInstBusyScope {
 public:
  explicit TInstBusyScope(TInstBaseForm& form) : form_(form) { form_.BeginBusy(); }
  ~TInstBusyScope() { form_.EndBusy(); }
  TInstBusyScope(const TInstBusyScope&) = delete;
  TInstBusyScope& operator=(const TInstBusyScope&) = delete;

 private:
  TInstBaseForm& form_;
};

// The pages of the wizard's current phase in order, with the index of the current one: 0 when the
// list is made, -1 after every rebuild until its first page is shown. The list does not own the
// pages.
class TDlgList {
 public:
  int CurrentIndex = 0;

  void Add(TInstBaseForm* page) { pages_.append(page); }
  void Clear() { pages_.clear(); }
  int Count() const { return int(pages_.size()); }
  TInstBaseForm* Items(int index) const { return pages_.value(index); }
  // The current page; nullptr when the index lies outside the list.
  TInstBaseForm* Current() const { return Items(CurrentIndex); }
  bool Contains(const TInstBaseForm* page) const { return pages_.contains(page); }

 private:
  QList<TInstBaseForm*> pages_;
};
