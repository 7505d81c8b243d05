/*
 * Shows the licence agreement page. On entry it picks the agreement file for the installer's
 * language from the installer folder, falling back to the English file. It reads that file with an
 * encoding guess and puts the text into a read-only view. EnterPage sets the host's navigation
 * buttons and renames Proceed to accept, while ShowInHost with nullptr, the page being taken away,
 * empties the text and turns Proceed back into Next. Mouse movement over the view's viewport is
 * filtered so that the view takes the focus.
 */
#include "installer/pages/inst_LicDLG.h"

#include "foundation/system/_4FilesText.h"
#include "foundation/translation/OrlTrans.h"
#include "installer/base/ORLInstallCfg.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/pages/InstPagePanel.h"

#include "platform/PathConvention.h"

#include <QEvent>
#include <QFileInfo>
#include <QPlainTextEdit>

namespace {

// Returns the joined path with its letter case resolved against the disk, or an empty string when
// that path is not a regular file, so a folder of that name counts as missing.
QString existingFile(const QString& folder, const QString& name) {
  const QString path = platform::resolvePathCase(JoinInstallPath(folder, name));
  return QFileInfo(path).isFile() ? path : QString();
}

// Collects every line the reader yields until end of file; clean becomes false when the reader
// recorded any error, and that decides the retry in ReadLicenceLines.
QStringList readLines(const QString& fileName, bool assumeUtf8, bool& clean) {
  QStringList lines;
  TUnicodeFileReader reader(fileName, assumeUtf8);
  while (!reader.Eof()) {
    QString line;
    reader.ReadLine(line);
    lines << line;
  }
  clean = reader.Errors().isEmpty();
  return lines;
}

}  // namespace

QString LicenceFile(const QString& folder, const QString& language) {
  const QString own = existingFile(folder, language + QStringLiteral("_licence.txt"));
  // Example: language "FR" tries FR_licence.txt, then EN_licence.txt, and gives an empty string
  // when neither is a file.
  return own.isEmpty() ? existingFile(folder, QStringLiteral("EN_licence.txt")) : own;
}

QStringList ReadLicenceLines(const QString& fileName) {
  // A file without a mark is most often UTF-8 today; one that does not decode as UTF-8 is 8-bit
  // text.
  bool clean = true;
  QStringList lines = readLines(fileName, true, clean);
  // The retry replaces the first pass's lines, so the result comes from one decoding only.
  if (!clean) lines = readLines(fileName, false, clean);
  return lines;
}

TInstLicDlg::TInstLicDlg(QObject* owner) : TInstBaseForm(owner) {
  setObjectName(QStringLiteral("InstLicDlg"));
  const TInstPagePanel frame = MakeInstPagePanel(this);
  VQTitle = frame.Title;
  Edit1 = new QPlainTextEdit(frame.Body);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setReadOnly(true);
  Edit1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Edit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Edit1->viewport()->installEventFilter(this);
  Edit1->viewport()->setMouseTracking(true);
  frame.BodyLayout->addWidget(Edit1, 1);
  SetMainPanel(frame.Panel);
  TranslateTexts();
}

void TInstLicDlg::TranslateTexts() {
  VQTitle->SetCaption(TranslateWide(QStringLiteral("!!Lizenzbedingungen")));
  VQTitle->SetSubCaption(TranslateWide(QStringLiteral("!!Lesen Sie bitte  die folgenden Lizenzbedingungen bevor Sie fortfahren.")));
}

void TInstLicDlg::EnterPage() {
  // Cleared first so a missing file leaves an empty view instead of text from an earlier entry.
  Edit1->clear();
  // Without a configuration list an empty folder is passed to the lookup.
  const QString file = LicenceFile(HasInstCfgList() ? InstCfgList().InstallerFolder() : QString(), GetInstSprache());
  if (!file.isEmpty()) LoadLicenceText(file);
  if (TInstBaseForm* host = Host()) {
    host->SetNavButtonState(13, true, false);
    host->SetNavButtonState(10, false, false);
    // The host translates the marked text, and translates it again on every language change.
    host->SetNavButtonCaption(kNavProceed, QStringLiteral("!!Akzeptieren"));
  }
  LayoutPage();
  TranslateTexts();
}

void TInstLicDlg::ShowInHost(QWidget* host) {
  TInstBaseForm::ShowInHost(host);
  // Only a call with nullptr, the page being taken out of its host, resets; a call with a host
  // widget keeps the text and the captions set by EnterPage.
  if (host != nullptr) return;
  Edit1->clear();
  // The pages after this one go on with Next.
  if (TInstBaseForm* mainWindow = Host()) mainWindow->SetNavButtonCaption(kNavProceed, QStringLiteral("!!Weiter >"));
}

// The lines are joined with \n, so the file's own line endings are replaced.
void TInstLicDlg::LoadLicenceText(const QString& fileName) { Edit1->setPlainText(ReadLicenceLines(fileName).join(QLatin1Char('\n'))); }

bool TInstLicDlg::eventFilter(QObject* watched, QEvent* event) {
  // The text takes the focus under the mouse, so the wheel scrolls it at once.
  if (watched == Edit1->viewport() && event->type() == QEvent::MouseMove) Edit1->setFocus();
  // The event is always passed on, so the viewport still handles the movement itself.
  return TInstBaseForm::eventFilter(watched, event);
}
