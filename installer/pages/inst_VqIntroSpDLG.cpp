/*
 * Builds the start screen and the language choice behind it. TStartLanguages gathers the offered
 * language codes, drops those the plugin manager does not know, turns the rest into display names
 * and finds the installer language among them, falling back to the first name or to the start
 * language. TFormStartDlg is a fixed-size frameless window whose controls are placed by absolute
 * coordinates over a background picture. Its buttons end the dialog with kInstall, kRunFromMedium
 * or kQuit, and a language change rewrites the install parameters and translates the window again.
 * A custom layout from the configuration can replace the picture, move the controls and add a
 * customer text. Links from the HTML labels reach UrlOpener only after OpenLink has checked their
 * scheme and host.
 */
#include "installer/pages/inst_VqIntroSpDLG.h"

#include "config/store/OrlConfig.h"
#include "foundation/base/WindowMessage.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "foundation/ui/HtmlLabel.h"
#include "foundation/ui/NamedPictures.h"
#include "foundation/ui/VQDialogs.h"
#include "installer/base/MakeCDExportTypes.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/pages/FFlagList.h"
#include "installer/pages/inst_ControlRect.h"
#include "platform/ProcessLauncher.h"
#include "platform/SystemInfo.h"

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

namespace {

// The design size and the coordinates below are in this 800 by 600 frame; fitToBackground replaces
// the size with the scaled size of a custom picture.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The desktop's handler for the address, started as the desktop user when the installer runs as
// root on that user's behalf: a browser or mail program must not run with the installer's rights.
void openWithDesktopHandler(const QUrl& url) {
  platform::ProcessStart start;
  start.program = QStringLiteral("xdg-open");
  start.arguments = {url.toString(QUrl::FullyEncoded)};
  // runAs is set only when a desktop user id is known; otherwise the handler runs as the
  // installer's own user.
  if (const std::optional<uid_t> uid = platform::desktopUserId()) start.runAs = platform::userAccount(*uid);
  platform::startDetached(start);
}

}  // namespace

TStartLanguages TStartLanguages::Choose() {
  TStartLanguages languages;
  languages.Codes = GetAvailLang();
  SetLanguage(GetInstSprache());
  languages.StartLanguage = GetLanguage();
  // Only codes with a known library remain, so Names and Codes are built in the same order from
  // the same list.
  if (TVQLPluginManager* manager = GetPluginManager()) manager->RemoveUnknownLanguages(languages.Codes);
  for (const QString& code : std::as_const(languages.Codes)) AddLanguageName(code, languages.Names);
  // Codes are compared with the installer language in upper case; the result is -1 when that
  // language is not offered.
  languages.Selected = int(languages.Codes.indexOf(GetInstSprache().toUpper()));
  // An unknown installer language falls back to the first name, and that name's code is stored as
  // INSTSPRACHE.
  if (languages.Selected < 0 && !languages.Names.isEmpty()) {
    languages.Selected = 0;
    QString code;
    LanguageCodeFromName(languages.Names.first(), code);
    SetInstallParam(QStringLiteral("INSTSPRACHE"), code, QStringLiteral("0"));
  }
  // Covers both a found index and the fallback; with no names Selected stays -1 and the viewer
  // language is not touched.
  if (languages.Selected >= 0 && languages.Selected < languages.Names.size()) {
    QString code;
    LanguageCodeFromName(languages.Names.at(languages.Selected), code);
    ApplyStartViewerLanguage(code);
  }
  return languages;
}

// Unlike Choose, keeps StartLanguage from the first choice, so an invalid switch can return to it.
void TStartLanguages::Reload(const QString& code) {
  Codes = GetAvailLang();
  SetLanguage(GetInstSprache());
  if (TVQLPluginManager* manager = GetPluginManager()) manager->RemoveUnknownLanguages(Codes);
  Names.clear();
  for (const QString& offered : std::as_const(Codes)) AddLanguageName(offered, Names);
  Selected = int(Codes.indexOf(GetInstSprache().toUpper()));
  // A valid language ends the reload here, without touching the viewer language.
  if (Selected >= 0) return;
  QString name;
  LanguageNameFromCode(code, name);
  QString startName;
  LanguageNameFromCode(StartLanguage, startName);
  // The error names the rejected language by its name, or by the raw code when no name is known,
  // followed by the start language as the default.
  ShowError(TranslateWide(QStringLiteral("!!Ungültiges Sprachkürzel")) + QLatin1Char(' ') + (name.isEmpty() ? code : name) +
            QStringLiteral("\r\n") + TranslateWide(QStringLiteral("!!Default")) + QLatin1Char(' ') + TranslateWide(startName));
  // Selected is -1 when the start language is no longer among the codes either.
  Selected = int(Codes.indexOf(StartLanguage));
  SetInstallParam(QStringLiteral("INSTSPRACHE"), StartLanguage, QStringLiteral("0"));
  SetLanguage(StartLanguage);
  ApplyStartViewerLanguage(StartLanguage);
}

// The two conditions are independent. Under the second, the viewer language follows only when the
// code is in the viewer's list, compared without case.
void ApplyStartViewerLanguage(const QString& code) {
  if (IsDraftdeskInstall() && GetCdSatzFlag() == QLatin1String("0"))
    SetInstallParam(QStringLiteral("INSTVIEWERSPRACHE"), code, QStringLiteral("0"));
  if (GetSyncSprachenFlag() == QLatin1String("1")) {
    const QStringList viewerLanguages = GetAvailLangViewer();
    if (!viewerLanguages.isEmpty() && viewerLanguages.contains(code, Qt::CaseInsensitive))
      SetInstallParam(QStringLiteral("INSTVIEWERSPRACHE"), code, QStringLiteral("0"));
  }
}

TFormStartDlg::TFormStartDlg(QObject* owner) : TInstBaseForm(owner) {
  setObjectName(QStringLiteral("FormStartDlg"));
  setWindowFlag(Qt::FramelessWindowHint);
  setFixedSize(kWidth, kHeight);
  // The default opener; a test can put its own UrlOpener in place.
  UrlOpener = openWithDesktopHandler;

  PanelMain = new QWidget(this);
  PanelMain->setObjectName(QStringLiteral("PanelMain"));
  PanelMain->setGeometry(0, 0, kWidth, kHeight);
  ImageBackGround = new QLabel(PanelMain);
  ImageBackGround->setObjectName(QStringLiteral("ImageBackGround"));
  ImageBackGround->setScaledContents(true);
  ImageBackGround->setGeometry(PanelMain->rect());
  ImageBackGround->setPixmap(GetCILogoPicture());

  lblHTMLInfo = new HtmlLabel(PanelMain);
  lblHTMLInfo->setObjectName(QStringLiteral("lblHTMLInfo"));
  lblHTMLInfo->setGeometry(20, 493, 230, 80);
  // The maker's contact block; the address is shown without its scheme so that it stays short.
  const QString web = QString::fromUtf16(kMakerSupportWeb);
  lblHTMLInfo->SetHtml(QStringLiteral("<b><font color=\"#FFFFFF\">Korvane GmbH</font></b><br><font color=\"#FFFFFF\">Parts catalogues</font><br>"
                                      "<a href=\"%1\"><b>%2</b></a><br><a href=\"mailto:%3\"><b>%3</b></a>")
                           .arg(web, QString(web).remove(QStringLiteral("https://")), QString::fromUtf16(kMakerSupportEmail)));
  lb_Marke = new HtmlLabel(PanelMain);
  lb_Marke->setObjectName(QStringLiteral("lb_Marke"));
  lb_Marke->setGeometry(20, 579, 400, 18);
  lb_KundenAdresse = new HtmlLabel(PanelMain);
  lb_KundenAdresse->setObjectName(QStringLiteral("lb_KundenAdresse"));
  lb_KundenAdresse->setGeometry(156, 12, 441, 89);
  lb_KundenAdresse->hide();
  // Both labels send their links through OpenLink, so only checked http, https and mailto links
  // reach the opener.
  for (HtmlLabel* label : {lblHTMLInfo, lb_KundenAdresse})
    connect(label, &HtmlLabel::linkActivated, this, [this](const QString& href) { OpenLink(href); });

  Flags = new QLabel(PanelMain);
  Flags->setObjectName(QStringLiteral("Flags"));
  Flags->setGeometry(484, 490, 43, 27);
  Flags->setScaledContents(true);
  Btn_Exit = new QToolButton(PanelMain);
  Btn_Exit->setObjectName(QStringLiteral("Btn_Exit"));
  Btn_Exit->setGeometry(776, 8, 16, 16);
  Btn_Exit->setAutoRaise(true);
  cb_language = new QComboBox(PanelMain);
  cb_language->setObjectName(QStringLiteral("cb_language"));
  cb_language->setGeometry(332, 493, 120, 24);
  btn_startCD = new QPushButton(PanelMain);
  btn_startCD->setObjectName(QStringLiteral("btn_startCD"));
  btn_startCD->setGeometry(256, 534, 150, 29);
  Btn_Install = new QPushButton(PanelMain);
  Btn_Install->setObjectName(QStringLiteral("Btn_Install"));
  Btn_Install->setGeometry(412, 534, 150, 29);
  Btn_Install->setDefault(true);
  Btn_Exit1 = new QPushButton(PanelMain);
  Btn_Exit1->setObjectName(QStringLiteral("Btn_Exit1"));
  Btn_Exit1->setGeometry(560, 568, 137, 25);
  Btn_Exit1->hide();

  connect(btn_startCD, &QPushButton::clicked, this, &TFormStartDlg::btn_StartCDClick);
  connect(Btn_Install, &QPushButton::clicked, this, &TFormStartDlg::Btn_InstallClick);
  connect(Btn_Exit, &QToolButton::clicked, this, &TFormStartDlg::Btn_ExitClick);
  // Btn_Exit1 and Btn_Exit both end the dialog with kQuit.
  connect(Btn_Exit1, &QPushButton::clicked, this, [this] { done(kQuit); });

  // Creation: the offered languages that have a library, the current one selected.
  setMarke();
  languages_ = TStartLanguages::Choose();
  fillLanguageItems(languages_.Selected);
  UpdateFlag();
  // A CD set always gets the custom layout and has its install button moved to the exit button's
  // row; otherwise only the InstallEnabled setting asks for that layout.
  if (GetCdSatzFlag() == QLatin1String("1")) {
    Btn_Install->move(Btn_Install->x(), Btn_Exit->y());
    ApplyCustomLayout();
  }
  if (TOrlConfig* configuration = config(); configuration != nullptr && configuration->ReadBool(QStringLiteral("Custom\\InstallEnabled"), false))
    ApplyCustomLayout();
  QPixmap close;
  GetPicture(QStringLiteral("ImgCloseBtn"), close);
  Btn_Exit->setIcon(close);
  Btn_Exit->setIconSize(QSize(16, 16));
  UpdateInstallCaption();
  UpdateStartButtons();
  // The signal is connected after the first fill, and fillLanguageItems blocks signals anyway, so
  // refilling the box never calls cb_languageChange.
  connect(cb_language, &QComboBox::currentIndexChanged, this, [this] { cb_languageChange(); });
  TranslateTexts();
}

// Turns a failing GetConfig into null; each caller here checks for null before it reads the
// configuration.
TOrlConfig* TFormStartDlg::config() {
  try {
    return GetConfig();
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool TFormStartDlg::isDraftdesk() {
  TOrlConfig* configuration = config();
  // Draftdesk here means that the INSTALL section's Draftdesk attribute is not empty.
  return configuration != nullptr && !configuration->ReadAttribute(QStringLiteral("INSTALL"), QStringLiteral("Draftdesk")).isEmpty();
}

void TFormStartDlg::fillLanguageItems(int selected) {
  const QSignalBlocker blocker(cb_language);
  cb_language->clear();
  for (const QString& name : std::as_const(languages_.Names)) cb_language->addItem(TranslateWide(name));
  // A selection outside the items leaves the box on whatever item adding them made current.
  if (selected >= 0 && selected < cb_language->count()) cb_language->setCurrentIndex(selected);
}

void TFormStartDlg::setMarke() {
  const QString line = TranslateWide(QStringLiteral("!!Copyright Korvane GmbH - alle Rechte vorbehalten"));
  // The translated line is HTML-escaped before it is put into the markup.
  lb_Marke->SetHtml(QStringLiteral("<font face=\"Arial, Helvetica, sans-serif\" ><font color=\"#1D447F\"> %1 </font></font>").arg(line.toHtmlEscaped()));
}

void TFormStartDlg::UpdateInstallCaption() {
  Btn_Install->setText(TranslateWide(isDraftdesk() ? QStringLiteral("!!Installation starten") : QStringLiteral("!!Katalog installieren")));
  btn_startCD->setText(TranslateWide(QStringLiteral("!!Katalog starten")));
  Btn_Exit1->setText(TranslateWide(QStringLiteral("!!Beenden")));
}

void TFormStartDlg::UpdateStartButtons() {
  if (isDraftdesk() || GetCdSatzFlag() == QLatin1String("1")) {
    btn_startCD->hide();
  } else {
    TOrlConfig* configuration = config();
    // Without a configuration, export kind 0 decides whether the start from the medium is offered.
    const int kind = configuration != nullptr ? ReadLastExportKind(*configuration) : 0;
    btn_startCD->setVisible(ExportKindCanStartFromMedium(kind));
  }
  lb_KundenAdresse->setVisible(!lb_KundenAdresse->Html().isEmpty());
}

void TFormStartDlg::UpdateFlag() {
  Flags->hide();
  TOrlConfig* configuration = config();
  // The flag stays hidden unless a configuration exists and asks for language flags.
  if (configuration == nullptr || !configuration->ShowLanguageFlags()) return;
  QImage flag;
  GetFlagPicture(GetInstSprache(), flag);
  Flags->setPixmap(QPixmap::fromImage(flag));
  Flags->show();
}

void TFormStartDlg::ApplyViewerLanguage(const QString& code) { ApplyStartViewerLanguage(code); }

void TFormStartDlg::cb_languageChange() {
  const int index = cb_language->currentIndex();
  QString code;
  if (index >= 0 && index < languages_.Names.size()) LanguageCodeFromName(languages_.Names.at(index), code);
  SetInstallParam(QStringLiteral("INSTSPRACHE"), code, QStringLiteral("0"));
  ApplyViewerLanguage(code);
  SetLanguage(GetInstSprache());
  // The box is filled again so that the names appear in the new language, with the chosen index
  // kept.
  fillLanguageItems(index);
  UpdateFlag();
  TranslateTexts();
  // The callback comes after the window's texts are already in the new language.
  if (OnLanguageChanged) OnLanguageChanged(this);
  setMarke();
  UpdateInstallCaption();
  TOrlConfig* configuration = config();
  // The customer text follows the language only when ViewerEnabled is set.
  if (configuration != nullptr && configuration->ReadBool(QStringLiteral("Custom\\ViewerEnabled"), false)) {
    try {
      lb_KundenAdresse->SetHtml(customerText_.GetText(GetLanguage()));
    } catch (const std::exception&) {
      // The customer's text is decoration; the language change stands without it.
    }
  }
}

void TFormStartDlg::ReloadLanguages(const QString& code) {
  languages_.Reload(code);
  fillLanguageItems(languages_.Selected);
  UpdateFlag();
  // The window was made in the language before the switch.
  setMarke();
  UpdateInstallCaption();
  TranslateTexts();
}

void TFormStartDlg::fitToBackground(const QPixmap& picture) {
  // The picture's pixel size is scaled, and the panel and background follow the new window size.
  setFixedSize(ScaleValue(picture.width()), ScaleValue(picture.height()));
  PanelMain->setGeometry(rect());
  ImageBackGround->setGeometry(PanelMain->rect());
}

void TFormStartDlg::ApplyCustomLayout() {
  TOrlConfig* configuration = config();
  if (configuration == nullptr) return;
  const bool closeButton = configuration->ReadBool(QStringLiteral("Custom\\CloseBtnEnabled"), false);
  const QString picturePath = configuration->ReadString(QStringLiteral("Custom\\Image"), QString());
  // A picture is loaded only when the path names an existing file; otherwise it stays null and the
  // default labels are shown.
  const QPixmap picture = !picturePath.isEmpty() && QFileInfo(picturePath).isFile() ? QPixmap(picturePath) : QPixmap();
  if (!picture.isNull()) {
    ImageBackGround->setPixmap(picture);
    lblHTMLInfo->hide();
    lb_Marke->hide();
    fitToBackground(picture);
  } else {
    lblHTMLInfo->show();
    lb_Marke->show();
  }
  // Outside a Draftdesk installation the maker's block is hidden whatever the picture did.
  if (!IsDraftdeskInstall()) {
    lblHTMLInfo->hide();
    lb_Marke->hide();
  }
  PlaceControl(QStringLiteral("Custom\\InstallText"), lb_KundenAdresse);
  PlaceControl(QStringLiteral("Custom\\BtnStartInst"), Btn_Install);
  PlaceControl(QStringLiteral("Custom\\BtnStartCd"), btn_startCD);
  if (closeButton) {
    PlaceControl(QStringLiteral("Custom\\BtnExit"), Btn_Exit1);
    Btn_Exit1->show();
  } else {
    PlaceControl(QStringLiteral("Custom\\BtnExit"), Btn_Exit);
    Btn_Exit1->hide();
  }
  // Exactly one of the two exit buttons ends up visible.
  Btn_Exit->setVisible(Btn_Exit1->isHidden());
  PlaceControl(QStringLiteral("Custom\\SelLanguage"), cb_language);
  PlaceControl(QStringLiteral("Custom\\Flag"), Flags);
  // The customer text is read for every language and shown in the current one.
  configuration->ReadMultiSprache(QStringLiteral("Custom\\InstallText"), customerText_);
  lb_KundenAdresse->SetHtml(customerText_.GetText(GetLanguage()));
}

void TFormStartDlg::PlaceControl(const QString& key, QWidget* control) {
  TOrlConfig* configuration = config();
  if (configuration == nullptr || control == nullptr) return;
  const TControlRect rect = ReadControlRect(*configuration, key, this);
  QRect geometry = control->geometry();
  // Each edge applies only when it is not negative; width and height come from right minus left
  // and bottom minus top, so left 100 and right 250 give a width of 150.
  if (rect.Left >= 0) geometry.moveLeft(rect.Left);
  if (rect.Top >= 0) geometry.moveTop(rect.Top);
  if (rect.Right >= 0) geometry.setWidth(rect.Right - rect.Left);
  if (rect.Bottom >= 0) geometry.setHeight(rect.Bottom - rect.Top);
  control->setGeometry(geometry);
}

void TFormStartDlg::btn_StartCDClick() { done(kRunFromMedium); }

void TFormStartDlg::Btn_InstallClick() { done(kInstall); }

void TFormStartDlg::Btn_ExitClick() { done(kQuit); }

bool TFormStartDlg::OpenLink(const QString& href) {
  // The trimmed link is parsed in strict mode, so a malformed one is invalid and rejected.
  const QUrl url(href.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")))
    return false;
  if ((scheme == QLatin1String("mailto") ? url.path() : url.host()).isEmpty()) return false;
  // The link counts as accepted even when no opener is set.
  if (UrlOpener) UrlOpener(url);
  return true;
}

bool TFormStartDlg::event(QEvent* event) {
  // The quit message closes the start screen with kQuit, the same result as the exit buttons.
  if (WindowMessageEvent* message = AsWindowMessage(event); message != nullptr && message->Message() == WM_INST_QUIT_START_SCREEN) {
    done(kQuit);
    return true;
  }
  return TInstBaseForm::event(event);
}
