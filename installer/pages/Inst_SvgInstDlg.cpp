/*
 * The SVG viewer page tests whether SVG drawings render and, if they do not, runs the viewer's
 * installer from the medium, recording failures in the install log. TSvgViewerSystem wraps the
 * system side: the test render, the registry lookup of the control's library, its registration and
 * the launch of the installer; SetSystem can replace it. LayoutPage posts a message that event
 * turns into CheckAndInstall, which does its work once per page because started_ guards it. Errors
 * go into errorPaths_ and errorTexts_ and into a queue that writeLists appends to the log, but
 * only after the log has been read.
 */
#include "installer/pages/Inst_SvgInstDlg.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/WindowMessage.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesSearch.h"
#include "foundation/system/_4System.h"
#include "foundation/system/_4process.h"
#include "foundation/system/vqInstRegistry.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/VQTitle.h"
#include "foundation/ui/_4forms.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_UninstallLog.h"
#include "installer/pages/InstPagePanel.h"

#include "platform/PathConvention.h"
#include "platform/TrustedPath.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {

constexpr int kClassesRoot = 0;  // HKEY_CLASSES_ROOT by index
// Texts recorded in the install log; stored untranslated, as every entry of its lists.
const char16_t* const kIETooOldText = u"!!Mindestens Internet Explorer 4 wird benötigt";
const char16_t* const kTimeoutText =
    u"!!Timeout: Active X (Com) des Adobe SVG Viewers nicht verfügbar. Es können evt. keine SVG-Zeichnungen "
    u"angezeigt werden";
const char16_t* const kAbortText = u"!!Abbruch durch Benutzer!";

// A blue square on white: the renderer must put blue in the middle and leave the corner white.
constexpr char kTestDrawing[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
    "<rect width=\"16\" height=\"16\" fill=\"white\"/><rect x=\"4\" y=\"4\" width=\"8\" height=\"8\" fill=\"#0000ff\"/>"
    "</svg>";

// Wraps the UTF-16 constants unchanged, so the log gets the untranslated text.
QString T(const char16_t* text) { return QString::fromUtf16(text); }

}  // namespace

// ---- The system side ------------------------------------------------------------------------

bool TSvgViewerSystem::CreateControl() {
  QSvgRenderer renderer{QByteArray(kTestDrawing)};
  // A drawing the renderer cannot parse fails the test at once.
  if (!renderer.isValid()) return false;
  QImage image(16, 16, QImage::Format_RGB32);
  // Filled black first, so a renderer that draws nothing fails: the corner at (1,1) stays black
  // and not white.
  image.fill(Qt::black);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  // The centre (8,8) lies inside the blue square, which spans 4 to 12; the corner (1,1) lies
  // outside it on the white background.
  return image.pixelColor(8, 8) == QColor(Qt::blue) && image.pixelColor(1, 1) == QColor(Qt::white);
}

QString TSvgViewerSystem::ControlLibraryPath() {
  // The class id registered for the programmatic id, then the library registered for the class.
  const QString classId = RegReadString(kClassesRoot, T(kSvgControlProgId) + QStringLiteral("\\CLSID"), QString(), QString());
  // A programmatic id with no class id gives an empty path, and RegisterSvgControl then registers
  // nothing.
  if (classId.isEmpty()) return QString();
  return RegReadString(kClassesRoot, QStringLiteral("CLSID\\") + classId + QStringLiteral("\\InprocServer32"),
                       QString(), QString());
}

void TSvgViewerSystem::RegisterLibrary(const QString& folder, const QString& fileName) {
  QString error;
  // The error text is dropped; whether the registration worked shows only in the second control
  // test.
  RegisterComServer(folder, fileName, error);
}

void TSvgViewerSystem::RunInstaller(const QString& path) {
  // A Windows program is refused by the launcher with its reason; that raises here.
  RunAndWait(path, QString(), QString(),
             TranslateWide(QStringLiteral("!!Programm %s kann nicht gestartet werden.")) + QStringLiteral("\r\n\r\n") +
                 TranslateWide(QStringLiteral("!!Fehlercode %d")),
             5, QString());
}

// ---- The page -------------------------------------------------------------------------------

TInstSVGDlg::TInstSVGDlg(QObject* owner)
    : TInstBaseForm(owner), system_(std::make_unique<TSvgViewerSystem>()) {
  setObjectName(QStringLiteral("InstSVGDlg"));
  const TInstPagePanel frame = MakeInstPagePanel(this);
  Panelmain = frame.Panel;
  VQTitle = frame.Title;
  PnlText = new QWidget(frame.Body);
  PnlText->setObjectName(QStringLiteral("PnlText"));
  auto* text = new QVBoxLayout(PnlText);
  text->setContentsMargins(8, 0, 8, 0);
  Label2 = MakePageLabel(QStringLiteral("Label2"), PnlText);
  lblText1 = MakePageLabel(QStringLiteral("lblText1"), PnlText);
  Lblok = MakePageLabel(QStringLiteral("Lblok"), PnlText);
  lblerr = MakePageLabel(QStringLiteral("lblerr"), PnlText);
  lblnoinst = MakePageLabel(QStringLiteral("lblnoinst"), PnlText);
  lblWait = MakePageLabel(QStringLiteral("lblWait"), PnlText);
  lblText3 = MakePageLabel(QStringLiteral("lblText3"), PnlText);
  for (QLabel* label : {Label2, lblText1, Lblok, lblerr, lblnoinst, lblWait, lblText3}) text->addWidget(label);
  text->addStretch(1);
  // At first only the heading and the introduction show; the result labels appear once the check
  // has run.
  for (QLabel* label : {Lblok, lblerr, lblnoinst, lblWait, lblText3}) label->hide();
  frame.BodyLayout->addWidget(PnlText, 1);
  SetMainPanel(Panelmain);
  TranslateTexts();
}

TInstSVGDlg::~TInstSVGDlg() = default;

// Replaces the system side, for example with a test double; CheckAndInstall uses whichever one is
// set when it runs.
void TInstSVGDlg::SetSystem(std::unique_ptr<TSvgViewerSystem> system) { system_ = std::move(system); }

void TInstSVGDlg::TranslateTexts() {
  VQTitle->SetCaption(TranslateWide(QStringLiteral("!!Installation Adobe SVG Viewer")));
  VQTitle->SetSubCaption(TranslateWide(QStringLiteral("!!Zusatzprogramm zur Anzeige von SVG-Zeichnungen installieren.")));
  lblText1->setText(TranslateWide(QStringLiteral(
      "!!Das System prüft den Adobe SVG Viewer. Wird keine funktionsfähige Installation gefunden, wird der Adobe SVG "
      "Viewer auf Ihrem System installiert.")));
  lblText3->setText(TranslateWide(QStringLiteral("!!Bitte drücken Sie Weiter, um mit der Installation fortzufahren")));
  Lblok->setText(TranslateWide(QStringLiteral("!!Die Installation des Adobe SVG Viewers war erfolgreich.")));
  lblerr->setText(TranslateWide(QStringLiteral(
      "!!Die Installation des Adobe SVG Viewers war nicht erfolgreich. Im Programm können keine SVG Zeichnungen "
      "angezeigt werden.")));
  lblnoinst->setText(
      TranslateWide(QStringLiteral("!!Der Adobe SVG Viewer ist auf Ihrem System bereits installiert und funktionsfähig.")));
  lblWait->setText(
      TranslateWide(QStringLiteral("!!Bitte warten Sie bis die Installation des Adobe SVG Viewers abgeschlossen ist.")));
}

void TInstSVGDlg::EnterPage() {
  SetLanguage(GetInstSprache());
  // Each entry clears the abort flag and hides the result labels, so the page shows no result of
  // an earlier pass.
  SetAbort(false);
  for (QLabel* label : {Lblok, lblerr, lblnoinst, lblWait, lblText3}) label->hide();
  if (TInstBaseForm* host = Host()) {
    host->SetNavButtonState(13, false, false);
    host->SetNavButtonState(0, false, false);
    host->SetNavButtonState(31, false, true);
  }
  TranslateTexts();
}

void TInstSVGDlg::LayoutPage() {
  Panelmain->update();
  // Posted rather than called, so the check runs after the page has been laid out; once started_
  // is set, later layouts post nothing.
  if (!started_) PostWindowMessage(this, WM_INST_CHECK_SVG_VIEWER);
}

bool TInstSVGDlg::event(QEvent* event) {
  if (WindowMessageEvent* message = AsWindowMessage(event)) {
    if (message->Message() == WM_INST_CHECK_SVG_VIEWER) {
      CheckAndInstall();
      return true;
    }
  }
  return TInstBaseForm::event(event);
}

void TInstSVGDlg::addError(const QString& path, const QString& text) {
  errorPaths_ << path;
  errorTexts_ << text;
  // The error goes both into the page's lists and into the queue of entries not yet written;
  // writeLists empties the queue.
  unloggedErrors_.append({path, text});
}

// The page's errors not written yet are appended to the lists as the file holds them now, so that
// what another writer of the log added since the page read it stays.
void TInstSVGDlg::writeLists() {
  // Before the log has been read, the queue is kept for a later call.
  if (!logOpen_) return;
  InstallLog->AppendRows(QStringLiteral("Error"), QStringLiteral("Errortext"), unloggedErrors_);
  // Cleared so that each error is written once, although CheckAndInstall calls writeLists more
  // than once.
  unloggedErrors_.clear();
}

void TInstSVGDlg::CheckAndInstall() {
  if (started_) return;
  // Set before any work, so a second posted message that arrives while or after the check runs
  // does nothing.
  started_ = true;
  InstallLog->Open(JoinInstallPath(GetInstDir(), GetLogFile()));
  // Earlier pages (the copy, the network database) wrote their errors already: this page adds.
  // The first read makes or loads the file: a log that cannot be had leaves the page writing none.
  errorPaths_ = InstallLog->ReadList(QStringLiteral("Error"));
  logOpen_ = true;
  errorTexts_ = InstallLog->ReadList(QStringLiteral("Errortext"));
  Panelmain->update();
  // Lets the panel repaint before the long check and shows the wait text.
  QCoreApplication::processEvents();
  lblWait->show();
  TInstBaseForm* host = Host();

  bool ieFailed = false;
  if (IsIEVersionAtLeast(QStringLiteral("4.71"))) {
    EnsureSvgViewer();
  } else {
    // Below the required version the page installs nothing: it records the error, sets INSTERROR
    // and has the host build the failure pages.
    ieFailed = true;
    addError(QStringLiteral(" "), T(kIETooOldText));
    SetInstallParam(QStringLiteral("INSTERROR"), QString(), QStringLiteral("1"));
    lblerr->show();
    writeLists();
    if (host != nullptr) {
      host->SetNavButtonState(13, false, false);
      host->BuildFailurePageList(false);
    }
    // Cleared so that neither result branch below runs for this case.
    installerRan_ = false;
  }

  // installerRan_ is set by RunSvgInstaller whether or not a file was found or started, so a
  // missing installer also leads to the second test and, if that fails, to the timeout error.
  if (installerRan_) {
    {
      // The wait cursor lasts only while the host is raised and repainted.
      const auto hourglass = WaitCursor();
      if (host != nullptr) {
        host->raise();
        host->update();
      }
    }
    QCoreApplication::processEvents();
    // Tests again, registration retry included, after the installer has had its turn.
    if (SvgViewerWorks()) {
      Lblok->show();
      for (QLabel* label : {lblWait, lblerr, lblnoinst}) label->hide();
    } else {
      lblerr->show();
      addError(QStringLiteral(" "), T(kTimeoutText));
      writeLists();
    }
    if (host != nullptr) {
      host->SetNavButtonState(13, false, false);
      host->SetNavButtonState(0, false, false);
    }
  } else if (!ieFailed) {
    if (host != nullptr) {
      host->SetNavButtonState(13, false, false);
      host->SetNavButtonState(0, false, false);
    }
    lblnoinst->show();
    for (QLabel* label : {Lblok, lblerr, lblWait}) label->hide();
  }
  lblText3->show();
  unsetCursor();
  // An abort is recorded after the result; the call below writes it together with anything still
  // queued.
  if (Aborted()) addError(QStringLiteral(" "), T(kAbortText));
  writeLists();
  if (host != nullptr) {
    host->SetNavButtonState(1, true, false);
    host->SetNavButtonState(2, true, false);
  }
}

void TInstSVGDlg::EnsureSvgViewer() {
  const QString code = SvgInstallerLanguage();
  // The installer runs only when the viewer fails both the first test and the test after the
  // registration retry.
  if (!SvgViewerWorks()) RunSvgInstaller(code);
}

bool TInstSVGDlg::SvgViewerWorks() {
  // An exception from the system side counts as a viewer that does not work.
  const auto tryControl = [this] {
    try {
      return system_->CreateControl();
    } catch (const std::exception&) {
      return false;
    }
  };
  if (tryControl()) return true;
  RegisterSvgControl();
  // For example, a control whose library is installed but not registered fails the first test,
  // gets registered from the path found in the registry, and passes here.
  return tryControl();
}

QString TInstSVGDlg::GetSvgControlPath() {
  try {
    return system_->ControlLibraryPath();
  } catch (const std::exception&) {
    return QString();
  }
}

void TInstSVGDlg::RegisterSvgControl() {
  try {
    const QString path = GetSvgControlPath();
    if (path.isEmpty()) return;
    system_->RegisterLibrary(WideExtractFileDir(path), WideExtractFileName(path));
  } catch (const std::exception&) {
    // A registration that fails leaves the control as it was; the second test tells.
  }
}

QString TInstSVGDlg::InstallerFolder() {
  // A flag of "1" takes the installation folder as the base, and any other value takes the
  // program's folder.
  const QString source = GetCdSatzFlag() == QLatin1String("1") ? GetInstDir() : GetExeDir();
  return JoinInstallPath(source, GetAcrobatDir());
}

QString TInstSVGDlg::SvgInstallerLanguage() {
  QString code = QStringLiteral("en");
  const QString language = GetInstSprache();
  QStringList files;
  FindFilesInFolderW(files, platform::resolvePathCase(InstallerFolder()), QStringLiteral("*_SVGView.exe"), false,
                     false, false);
  for (const QString& file : files) {
    // A later match sets the same value, so the loop needs no break. For example, language "DE"
    // with a file "de_SVGView.exe" gives "DE", and RunSvgInstaller then looks for
    // "DE_svgview.exe", with the case resolved on disk.
    if (WideExtractFileName(file).left(2).toLower() == language.toLower()) code = language;
  }
  return code;
}

void TInstSVGDlg::RunSvgInstaller(const QString& code) {
  TInstBaseForm* host = Host();
  if (host != nullptr) host->SetNavButtonState(15, false, false);
  // Set before anything can fail, so CheckAndInstall always tests again after this call.
  installerRan_ = true;
  try {
    const QString folder = InstallerFolder();
    // The medium was made on Windows: its file names are matched without regard to case.
    QString path = JoinInstallPath(folder, code + QStringLiteral("_svgview.exe"));
    // It runs with the installer's rights: one another user may change counts as missing.
    const auto usable = [](const QString& candidate) {
      const QString file = platform::resolvePathCase(candidate);
      return QFileInfo(file).isFile() && platform::isTrustedOrSkipped(file, QStringLiteral("SVG viewer installer"));
    };
    // The English installer is the fallback when the language's own is missing or not usable.
    if (!usable(path)) path = JoinInstallPath(folder, QStringLiteral("en_svgview.exe"));
    if (!usable(path)) {
      // The %s in the message is replaced by the path of the English installer, the last one
      // tried.
      addError(path, TranslateWide(QStringLiteral("!!Datei %s nicht gefunden!")).replace(QStringLiteral("%s"), path));
      if (host != nullptr) {
        host->SetNavButtonState(13, false, false);
        host->SetNavButtonState(0, false, false);
      }
    } else if (IsRunningAsAdmin()) {
      // The resolved path that is actually run is kept in lastInstaller_.
      lastInstaller_ = platform::resolvePathCase(path);
      system_->RunInstaller(lastInstaller_);
      QCoreApplication::processEvents();
    } else {
      // Without administrator rights nothing runs and no error enters the log; the user is told
      // how to install later, and the control test that follows decides the result.
      ShowError(TranslateWide(QStringLiteral("!!Zur Installation sind Administratorrechte nötig.")) +
                QStringLiteral("\r\n") +
                TranslateWide(QStringLiteral("!!Zum Nachinstallieren rufen Sie bitte das Setup als Administrator")) +
                QStringLiteral("\r\n") + TranslateWide(QStringLiteral("!!im Verzeichnis \\Adobe auf.")));
    }
  } catch (const std::exception&) {
    // An installer that cannot be started ends the step; the control test that follows tells.
  }
}
