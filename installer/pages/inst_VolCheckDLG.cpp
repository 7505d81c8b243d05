/*
 * Builds and drives the volume check page. The constructor lays out a title, a drive line, a stack
 * of result sheets and a grid of captions and values, then calls EnterPage, which shows the blank
 * sheet, sets the values to a working text and clears Analysed. While Analysed is false,
 * LayoutPage posts a start-work message; the event handler answers it with RunVolumeCheck(-1), so
 * the analysis runs from the event loop after the page has been laid out. RunVolumeCheck sets
 * Analysed before it works, makes a fresh TVolumeCheck, fills the figures from it and picks the
 * result sheet. It switches the host's proceed button back on only when the space suffices.
 */
#include "installer/pages/inst_VolCheckDLG.h"

#include "foundation/base/WindowMessage.h"
#include "foundation/base/_4string.h"
#include "foundation/system/_4Files.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQDialogs.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/InstPagePanel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Sets the whole style sheet of the label, so each call replaces any style the label had before.
void paint(QLabel* label, const char* colour) { label->setStyleSheet(QStringLiteral("color: %1").arg(QLatin1String(colour))); }

// The texts of the result sheets, in sheet order; the blank sheet has none.
const char* const kSheetTexts[3][3] = {
    {"!!Es wurde keine bestehende Installation gefunden!", "!!Wenn Sie das Programm jetzt installieren möchten, drücken Sie auf Start",
     "!!Wenn Sie eine andere Installationsart bzw. in ein anderes Installationsverzeichnis installieren wollen, gehen Sie zurück und "
     "korrigieren Sie Ihre Eingaben."},
    {"!!Das Installationsprogramm hat eine bestehende Installation gefunden!",
     "!!Wenn Sie ein Update installieren möchten, drücken Sie auf Start",
     "!!Wenn Sie eine andere Installationsart bzw. in ein anderes Installationsverzeichnis installieren wollen, gehen Sie zurück und "
     "korrigieren Sie Ihre Eingaben."},
    {"!!Sie haben nicht genügend freien Speicher auf Ihrem Laufwerk!",
     "!!Wählen Sie bitte die Installationsart CD oder installieren Sie das Programm im Netzwerk.",
     "!!Beachten Sie bitte, daß bei der Installationsart CD die CD-ROM immer eingelegt sein muss, wenn Sie mit dem Programm arbeiten "
     "wollen."},
};

}  // namespace

TVolCheckDLG::TVolCheckDLG(QObject* owner) : TInstBaseForm(owner) {
  setObjectName(QStringLiteral("VolCheckDLG"));
  const TInstPagePanel frame = MakeInstPagePanel(this);
  VQTitle = frame.Title;
  lblText1 = MakePageLabel(QStringLiteral("lblText1"), frame.Body);
  lbl_Laufwerk = MakePageLabel(QStringLiteral("lbl_Laufwerk"), frame.Body);
  pctStatus = new QStackedWidget(frame.Body);
  pctStatus->setObjectName(QStringLiteral("pctStatus"));
  // One stack page per index from 0 through kVolSheetBlank, so a sheet's stack index equals its
  // constant; the blank sheet gets only the stretch and no labels.
  for (int sheet = 0; sheet <= kVolSheetBlank; ++sheet) {
    auto* page = new QWidget(pctStatus);
    auto* layout = new QVBoxLayout(page);
    if (sheet < kVolSheetBlank)
      for (int line = 0; line < 3; ++line) layout->addWidget(MakePageLabel(QStringLiteral("sheet%1text%2").arg(sheet).arg(line), page));
    layout->addStretch(1);
    pctStatus->addWidget(page);
  }
  // The left column holds the captions and the right column the values that RunVolumeCheck fills:
  // lblText3 free space, lblText5 needed space, lblText7 space already installed.
  auto* figures = new QWidget(frame.Body);
  auto* grid = new QGridLayout(figures);
  lblText2 = MakePageLabel(QStringLiteral("lblText2"), figures);
  lblText3 = MakePageLabel(QStringLiteral("lblText3"), figures);
  lblText4 = MakePageLabel(QStringLiteral("lblText4"), figures);
  lblText5 = MakePageLabel(QStringLiteral("lblText5"), figures);
  LB_Update = MakePageLabel(QStringLiteral("LB_Update"), figures);
  lblText7 = MakePageLabel(QStringLiteral("lblText7"), figures);
  grid->addWidget(lblText2, 0, 0);
  grid->addWidget(lblText3, 0, 1);
  grid->addWidget(lblText4, 1, 0);
  grid->addWidget(lblText5, 1, 1);
  grid->addWidget(LB_Update, 2, 0);
  grid->addWidget(lblText7, 2, 1);
  for (QWidget* widget : {static_cast<QWidget*>(lblText1), static_cast<QWidget*>(lbl_Laufwerk),
                          static_cast<QWidget*>(pctStatus), figures})
    frame.BodyLayout->addWidget(widget);
  SetMainPanel(frame.Panel);
  // A check object exists from the start, so Check() and ComputeCdSetSize have one before any
  // analysis; RunVolumeCheck replaces it with one over the install folder of that moment.
  check_ = std::make_unique<TVolumeCheck>(*freeSpace_, GetInstDir());
  EnterPage();
}

TVolCheckDLG::~TVolCheckDLG() = default;

void TVolCheckDLG::TranslateTexts() {
  VQTitle->SetCaption(TranslateWide(QStringLiteral("!!Systemanalyse")));
  VQTitle->SetSubCaption(TranslateWide(QStringLiteral("!!Haben Sie genügend freie Speicherkapazität auf ihrem System?")));
  lblText1->setText(TranslateWide(QStringLiteral("!!Das Installationsprogramm untersucht Ihr System!")));
  // The drive line names the installation folder with its trailing path delimiters stripped.
  lbl_Laufwerk->setText(TranslateWide(QStringLiteral("!!Laufwerk ")) + QStringLiteral(" ") +
                        StripTrailingPathDelimiters(GetInstDir()));
  lblText2->setText(TranslateWide(QStringLiteral("!!freier Speicher auf Ihrem Laufwerk:")));
  lblText4->setText(TranslateWide(QStringLiteral("!!benötigter Speicher zur Installation:")));
  LB_Update->setText(TranslateWide(QStringLiteral("!!bereits installierte Komponenten:")));
  for (int sheet = 0; sheet < kVolSheetBlank; ++sheet) {
    // The labels are matched to the text columns by their position in findChildren's result, and
    // at most three of them get a text.
    const QList<QLabel*> labels = pctStatus->widget(sheet)->findChildren<QLabel*>();
    for (int i = 0; i < labels.size() && i < 3; ++i) labels[i]->setText(TranslateWide(QString::fromUtf8(kSheetTexts[sheet][i])));
  }
  TInstBaseForm::TranslateTexts();
}

void TVolCheckDLG::EnterPage() {
  // The blank sheet stays until RunVolumeCheck has a verdict to show.
  pctStatus->setCurrentIndex(kVolSheetBlank);
  TranslateTexts();
  const QString working = TranslateWide(QStringLiteral("!!in Arbeit!"));
  for (QLabel* label : {lblText3, lblText5, lblText7}) label->setText(working);
  paint(lblText3, "red");
  paint(lblText5, "red");
  // Clearing Analysed lets LayoutPage post the start message again, so every entry of the page
  // gets one fresh analysis.
  Analysed = false;
}

void TVolCheckDLG::LayoutPage() {
  // LayoutPage may run many times, so a message may already be waiting when another is posted;
  // RunVolumeCheck's Analysed guard turns any later message into a no-op.
  if (!Analysed) PostWindowMessage(this, WM_INST_STARTWORK, 0, -1);
}

bool TVolCheckDLG::event(QEvent* event) {
  if (WindowMessageEvent* message = AsWindowMessage(event); message != nullptr && message->Message() == WM_INST_STARTWORK) {
    // -1 is the wizard mode, so the size report for mode 10 never appears here.
    RunVolumeCheck(-1);
    return true;
  }
  return TInstBaseForm::event(event);
}

// Updates only the needed-space figure from the configuration; the free space, the sheet and the
// buttons stay as they are.
void TVolCheckDLG::ComputeCdSetSize() {
  check_->ComputeCdSetSize(GetConfig());
  lblText5->setText(FormatByteSize(check_->FilesOnMedia));
  paint(lblText5, "black");
}

bool TVolCheckDLG::RunVolumeCheck(int mode) {
  TInstBaseForm* host = Host();
  lblText7->hide();
  LB_Update->hide();
  // The buttons are reset before the Analysed guard, so a repeated call still leaves button 1 off;
  // only a sufficient result turns it on again.
  if (host != nullptr) {
    host->SetNavButtonState(13, true, false);
    host->SetNavButtonState(1, false, false);
  }
  // Lets the hidden rows and the button changes paint before the analysis takes over the thread.
  QCoreApplication::processEvents();
  if (Analysed) return false;
  Analysed = true;
  TInstBusyScope busy(*this);
  // A new check each run, so an install folder changed since construction is the one that gets
  // measured.
  check_ = std::make_unique<TVolumeCheck>(*freeSpace_, GetInstDir());
  // Only a CD set reads the configuration (its start root and parted files).
  const bool enough = check_->Run(HasTablet(), GetCdSatzFlag() == QLatin1String("1") ? GetConfig() : nullptr);
  lblText3->setText(FormatByteSize(check_->FreeSpace));
  paint(lblText3, "black");
  lblText5->setText(FormatByteSize(check_->FilesOnMedia));
  paint(lblText5, "black");
  if (check_->HasPreviousInstallation) {
    LB_Update->show();
    lblText7->show();
    lblText7->setText(FormatByteSize(check_->PreviousInstalled));
    // With an earlier installation, the needed figure becomes the absolute difference between what
    // is on the medium and what is installed: 800 MB on the medium and 300 MB installed show 500
    // MB, and so do 300 MB and 800 MB.
    lblText5->setText(FormatByteSize(qAbs(check_->FilesOnMedia - check_->PreviousInstalled)));
  }
  // An unreadable CD set archive replaces the needed figure with a red message and shows the
  // error, but the buttons still follow enough.
  if (!check_->ArchiveError.isEmpty()) {
    const QString unreadable = TranslateWide(QStringLiteral("!!Das Archiv des CD-Satzes kann nicht gelesen werden."));
    lblText5->setText(unreadable);
    paint(lblText5, "red");
    ShowErrorText(unreadable + QStringLiteral("\r\n") + check_->ArchiveError);
  }
  if (mode == 10) ShowInformation(check_->SizeReport());
  // TVolumeCheck chooses the sheet: no update, update or not enough memory.
  pctStatus->setCurrentIndex(check_->ResultSheet());
  // Without a host, as in the unattended run, only the returned verdict carries the result.
  if (enough && host != nullptr) {
    host->SetNavButtonState(1, true, false);
    host->SetNavButtonCaption(kNavProceed, TranslateWide(QStringLiteral("!!Start")));
  }
  return enough;
}
