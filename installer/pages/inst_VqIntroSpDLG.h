#pragma once
// The start screen: a borderless window shown before the first wizard page, on which the user
// picks the installer's language and then installs the catalogue, runs it from the medium or
// quits. A medium may re-skin it through the configuration's "Custom" keys: its own background,
// its own places for the controls and a customer text in several languages, with links.
//
// Results of ShowModal: 2 install (also when the window is closed otherwise), 1 run the catalogue
// from the medium, 3 quit.

#include "config/model/OrlTypes.h"
#include "installer/base/inst_BaseForm.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class HtmlLabel;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

// The installer's languages as the start screen offers them: the configured languages that have a
// library, their names, the one selected and the language the installer started in. Choosing them
// sets the installer's language, the first offered language (INSTSPRACHE) where the configured one
// has no library, and the viewer's language where it follows the installer's. The start screen
// shows the choice; an unattended run, which shows no start screen, makes the same choice.
struct TStartLanguages {
  QStringList Codes;
  QStringList Names;
  QString StartLanguage;
  // An index into Names, -1 when nothing is offered.
  int Selected = -1;

  static TStartLanguages Choose();
  // The list afresh after the command line chose the code; a code that is not offered is told once
  // and the language of the start comes back.
  void Reload(const QString& code);
};

// The viewer's language where it follows the installer's, after the installer's became code.
void ApplyStartViewerLanguage(const QString& code);

// Window message: the start screen ends with "quit".
inline constexpr int WM_INST_QUIT_START_SCREEN = 1131;  // WM_USER + 107

class TFormStartDlg : public TInstBaseForm {
  Q_OBJECT
 public:
  enum Result : int { kRunFromMedium = 1, kInstall = 2, kQuit = 3 };

  explicit TFormStartDlg(QObject* owner);

  void cb_languageChange();
  // Refills the language list after the command line chose the code; a code that is not offered is
  // told once and the language of the start comes back.
  void ReloadLanguages(const QString& code);
  void UpdateStartButtons();
  void UpdateFlag();
  void UpdateInstallCaption();
  void ApplyCustomLayout();
  void PlaceControl(const QString& key, QWidget* control);
  void ApplyViewerLanguage(const QString& code);

  void btn_StartCDClick();
  void Btn_InstallClick();
  void Btn_ExitClick();
  // Links of the customer's text and of the maker's block: only web and mail addresses are opened,
  // by the desktop's own handler, as the desktop user; anything else is ignored. True when opened.
  bool OpenLink(const QString& href);

  const QStringList& LanguageCodes() const { return languages_.Codes; }
  const QString& StartLanguage() const { return languages_.StartLanguage; }

  // Called after the user changed the language; the main window translates itself.
  std::function<void(TFormStartDlg*)> OnLanguageChanged;
  // Opens an address the link policy let through; tests replace it.
  std::function<void(const QUrl&)> UrlOpener;

  QWidget* PanelMain;
  QLabel* ImageBackGround;
  HtmlLabel* lblHTMLInfo;
  HtmlLabel* lb_Marke;
  HtmlLabel* lb_KundenAdresse;
  QLabel* Flags;
  QToolButton* Btn_Exit;
  QComboBox* cb_language;
  QPushButton* btn_startCD;
  QPushButton* Btn_Install;
  QPushButton* Btn_Exit1;

 protected:
  bool event(QEvent* event) override;

 private:
  TOrlConfig* config();
  bool isDraftdesk();
  void fillLanguageItems(int selected);
  void setMarke();
  void fitToBackground(const QPixmap& picture);

  TOrlMultiSprache customerText_;
  TStartLanguages languages_;
};
