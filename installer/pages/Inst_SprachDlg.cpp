/*
 * The viewer-language page builds its panel and loads the catalogue program's language libraries
 * from the installer folder into a plugin manager of its own. It keeps only the offered codes that
 * have a library and looks up their names while that manager is the source of the texts. The combo
 * box shows the translated names. Entering the page selects the stored INSTVIEWERSPRACHE again and
 * writes it once more. Each later change of the choice writes the code and, when the configuration
 * asks for flags, shows the language's flag.
 */
#include "installer/pages/Inst_SprachDlg.h"

#include "config/store/OrlConfig.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/pages/FFlagList.h"
#include "installer/pages/InstPagePanel.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>

TViewerSpracheDLG::TViewerSpracheDLG(QObject* owner) : TInstBaseForm(owner) {
  setObjectName(QStringLiteral("ViewerSpracheDLG"));
  const TInstPagePanel frame = MakeInstPagePanel(this);
  VQTitle = frame.Title;
  Label1 = new QLabel(frame.Body);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  frame.BodyLayout->addWidget(Label1);

  ElGroupBox1 = new QGroupBox(frame.Body);
  ElGroupBox1->setObjectName(QStringLiteral("ElGroupBox1"));
  auto* groupLayout = new QHBoxLayout(ElGroupBox1);
  cb_language = new QComboBox(ElGroupBox1);
  cb_language->setObjectName(QStringLiteral("cb_language"));
  cb_language->setEditable(false);
  cb_language->setMinimumWidth(200);
  Flags = new QLabel(ElGroupBox1);
  Flags->setObjectName(QStringLiteral("Flags"));
  Flags->setFixedSize(64, 40);
  Flags->setScaledContents(true);
  groupLayout->addWidget(cb_language);
  groupLayout->addStretch(1);
  groupLayout->addWidget(Flags);
  frame.BodyLayout->addWidget(ElGroupBox1);
  frame.BodyLayout->addStretch(1);
  Label3 = new QLabel(frame.Body);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setWordWrap(true);
  frame.BodyLayout->addWidget(Label3);
  SetMainPanel(frame.Panel);

  // The catalogue program's libraries lie on the medium under their default names.
  locVQL_ = new TVQLPluginManager(this);
  locVQL_->setObjectName(QStringLiteral("LocVQL"));
  locVQL_->SetExtension(QStringLiteral("DLL"));
  locVQL_->SetOffset(4000);
  locVQL_->SetFileName(QString());
  locVQL_->SetFolder(InstCfgList().InstallerFolder());
  locVQL_->LoadPlugins();

  // The offered codes are narrowed to those with a library on the medium, so the box never lists a
  // language the catalogue program cannot load.
  codes_ = GetAvailLangViewer();
  locVQL_->RemoveUnknownLanguages(codes_);
  // The names are resolved while the local manager is current, so they come from the catalogue
  // program's libraries and not from the installer's own.
  withLocalManager([this] {
    for (const QString& code : codes_) AddLanguageName(code, names_);
  });
  // The stored language's flag is loaded into the label but stays hidden; only showFlag makes it
  // visible, and only when the configuration asks for flags.
  Flags->hide();
  const QByteArray flag = locVQL_->GetBitmap(GetInstViewerSprache());
  if (!flag.isEmpty()) Flags->setPixmap(QPixmap::fromImage(QImage::fromData(flag)));
  fillLanguageBox();
  // The connection is made after the first fill, and fillLanguageBox blocks signals as well, so
  // filling the box never writes INSTVIEWERSPRACHE.
  connect(cb_language, &QComboBox::currentIndexChanged, this, [this] { cb_languageChange(); });
  TranslateTexts();
}

TViewerSpracheDLG::~TViewerSpracheDLG() {
  // The manager must not stay the source of the texts once it is gone.
  if (GetPluginManager() == locVQL_) SetPluginManager(nullptr);
}

void TViewerSpracheDLG::withLocalManager(const std::function<void()>& function) {
  TVQLPluginManager* installerManager = GetPluginManager();
  // The local manager is cleared before it becomes current, and the installer's manager is cleared
  // before it returns; an installer manager that was null is put back as null.
  locVQL_->Clear();
  SetPluginManager(locVQL_);
  function();
  if (installerManager != nullptr) installerManager->Clear();
  SetPluginManager(installerManager);
}

void TViewerSpracheDLG::fillLanguageBox() {
  // Blocked so that clearing, adding and selecting do not run cb_languageChange.
  const QSignalBlocker blocker(cb_language);
  cb_language->clear();
  for (const QString& name : names_) cb_language->addItem(TranslateWide(name));
  // Codes are compared in upper case; a stored code that is not in the list gives -1 and leaves
  // the box with no selection.
  const int index = int(codes_.indexOf(GetInstViewerSprache().toUpper()));
  cb_language->setCurrentIndex(index);
}

void TViewerSpracheDLG::TranslateTexts() {
  VQTitle->SetCaption(TranslateWide(QStringLiteral("!!Sprachauswahl  Viewer")));
  VQTitle->SetSubCaption(TranslateWide(QStringLiteral("!!In welcher Sprache der Bedienoberfläche soll der Katalog starten?")));
  Label1->setText(TranslateWide(QStringLiteral("!!Bitte wählen Sie die Startsprache des Viewers ")));
  Label3->setText(TranslateWide(QStringLiteral("!!Bitte drücken Sie Weiter, um mit der Installation fortzufahren")));
  ElGroupBox1->setTitle(TranslateWide(QStringLiteral("!!Sprachauswahl")));
}

void TViewerSpracheDLG::EnterPage() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!codes_.isEmpty()) {
    {
      const QSignalBlocker blocker(cb_language);
      cb_language->setCurrentIndex(int(codes_.indexOf(GetInstViewerSprache().toUpper())));
    }
    // Called directly because the selection above was blocked, so every entry writes
    // INSTVIEWERSPRACHE again, even when the choice is unchanged.
    cb_languageChange();
  }
  if (TInstBaseForm* host = Host()) host->SetNavButtonState(13, true, false);
  // The installer's language may have changed on the start screen.
  fillLanguageBox();
  TranslateTexts();
  QApplication::restoreOverrideCursor();
}

void TViewerSpracheDLG::cb_languageChange() {
  // EN is written when nothing is selected (index -1) or the index lies beyond the names.
  QString code = QStringLiteral("EN");
  const int index = cb_language->currentIndex();
  if (index >= 0 && index < names_.size()) withLocalManager([&] { LanguageCodeFromName(names_.at(index), code); });
  SetInstallParam(QStringLiteral("INSTVIEWERSPRACHE"), code, QStringLiteral("0"));
  showFlag();
}

void TViewerSpracheDLG::showFlag() {
  Flags->hide();
  TOrlConfig* config = nullptr;
  // A configuration that cannot be had counts as none, and the flag stays hidden.
  try {
    config = GetConfig();
  } catch (const std::exception&) {
    config = nullptr;
  }
  if (config == nullptr || !config->ShowLanguageFlags()) return;
  const QString code = GetInstViewerSprache();
  // The library's own flag; a library without one shows the flag of the language's code.
  const QByteArray png = locVQL_->GetBitmap(code);
  QImage picture = png.isEmpty() ? QImage() : QImage::fromData(png);
  // The fallback picture is used only for a code that has a library.
  if (picture.isNull() && locVQL_->FindPlugin(code) != nullptr) GetFlagPicture(code, picture);
  if (picture.isNull()) return;
  Flags->setPixmap(QPixmap::fromImage(picture));
  Flags->show();
}
