/*
 * Builds and fills the options summary page. The constructor lays out caption and value labels in
 * a two-column grid, plus a CD panel holding two copy-mode radio buttons and the project-selection
 * box. EnterPage fills the values from the install parameters through FillSummary. ApplyCopyMode
 * ties the box to the copy mode. When the page is taken out of its host, SaveOptions writes the CD
 * options back, but only after the page has been entered once.
 */
#include "installer/pages/Inst_CDStartOptionenDlg.h"

#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/VQTitle.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/pages/InstPagePanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Value labels are made bold so they stand out from their captions.
QLabel* makeLabel(const QString& name, QWidget* parent, bool bold = false) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  if (bold) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
  return label;
}

QString yesNo(bool yes) { return TranslateWide(yes ? QStringLiteral("!!Ja") : QStringLiteral("!!Nein")); }

}  // namespace

TViewerOptionenDLG::TViewerOptionenDLG(QObject* owner) : TInstBaseForm(owner) {
  setObjectName(QStringLiteral("ViewerOptionenDLG"));
  const TInstPagePanel frame = MakeInstPagePanel(this);
  VQTitle = frame.Title;
  Label1 = makeLabel(QStringLiteral("Label1"), frame.Body);
  Label1->setWordWrap(true);
  frame.BodyLayout->addWidget(Label1);

  auto* rows = new QGridLayout;
  rows->setContentsMargins(16, 0, 0, 0);
  rows->setHorizontalSpacing(16);
  // Only the value column stretches, so the captions keep their natural width.
  rows->setColumnStretch(1, 1);
  lb_ViewerLangT = makeLabel(QStringLiteral("lb_ViewerLangT"), frame.Body);
  lb_ViewerLang = makeLabel(QStringLiteral("lb_ViewerLang"), frame.Body, true);
  lb_InstallArtT = makeLabel(QStringLiteral("lb_InstallArtT"), frame.Body);
  lb_InstallArt = makeLabel(QStringLiteral("lb_InstallArt"), frame.Body, true);
  lb_cdsatzT = makeLabel(QStringLiteral("lb_cdsatzT"), frame.Body);
  Lb_CDSatz = makeLabel(QStringLiteral("Lb_CDSatz"), frame.Body, true);
  lb_SvgT = makeLabel(QStringLiteral("lb_SvgT"), frame.Body);
  Lb_Svg = makeLabel(QStringLiteral("Lb_Svg"), frame.Body, true);
  // Each pair becomes one grid row, with the caption in column 0 and the value in column 1, giving
  // rows 0 to 3.
  const std::pair<QLabel*, QLabel*> pairs[] = {
      {lb_ViewerLangT, lb_ViewerLang}, {lb_InstallArtT, lb_InstallArt}, {lb_cdsatzT, Lb_CDSatz}, {lb_SvgT, Lb_Svg}};
  int row = 0;
  for (const auto& [caption, value] : pairs) {
    rows->addWidget(caption, row, 0);
    rows->addWidget(value, row, 1);
    ++row;
  }
  frame.BodyLayout->addLayout(rows);

  Pan_CDINST = new QWidget(frame.Body);
  Pan_CDINST->setObjectName(QStringLiteral("Pan_CDINST"));
  auto* cdLayout = new QVBoxLayout(Pan_CDINST);
  cdLayout->setContentsMargins(0, 4, 0, 0);
  RG_Copymode = new QGroupBox(Pan_CDINST);
  RG_Copymode->setObjectName(QStringLiteral("RG_Copymode"));
  auto* groupLayout = new QVBoxLayout(RG_Copymode);
  // The button ids equal the item positions 0 and 1, which CopyModeIndex, SetCopyModeIndex and
  // TranslateTexts rely on.
  copyModeItems = new QButtonGroup(this);
  for (int item = 0; item < 2; ++item) {
    auto* button = new QRadioButton(RG_Copymode);
    groupLayout->addWidget(button);
    copyModeItems->addButton(button, item);
  }
  cb_SelectProject = new QCheckBox(Pan_CDINST);
  cb_SelectProject->setObjectName(QStringLiteral("cb_SelectProject"));
  cdLayout->addWidget(RG_Copymode);
  cdLayout->addWidget(cb_SelectProject);
  frame.BodyLayout->addWidget(Pan_CDINST);
  frame.BodyLayout->addStretch(1);
  Label3 = makeLabel(QStringLiteral("Label3"), frame.Body);
  Label3->setWordWrap(true);
  frame.BodyLayout->addWidget(Label3);
  SetMainPanel(frame.Panel);

  // Only user clicks emit idClicked; setChecked from code does not, which is why FillSummary calls
  // ApplyCopyMode itself.
  connect(copyModeItems, &QButtonGroup::idClicked, this, [this] { ApplyCopyMode(); });
  TranslateTexts();
}

// checkedId returns -1 while no button is checked.
int TViewerOptionenDLG::CopyModeIndex() const { return copyModeItems->checkedId(); }

void TViewerOptionenDLG::SetCopyModeIndex(int index) {
  // An index with no button is ignored and leaves the current check as it is.
  if (QAbstractButton* button = copyModeItems->button(index)) button->setChecked(true);
}

void TViewerOptionenDLG::TranslateTexts() {
  Label1->setText(TranslateWide(QStringLiteral("!!folgende aktuelle Optionen wurden gewählt")));
  Label3->setText(TranslateWide(QStringLiteral("!!Bitte drücken Sie Weiter, um mit der Installation fortzufahren")));
  lb_ViewerLangT->setText(TranslateWide(QStringLiteral("!!Startsprache Programm")));
  lb_InstallArtT->setText(TranslateWide(QStringLiteral("!!Installationsart")));
  lb_cdsatzT->setText(TranslateWide(QStringLiteral("!!CD-Satz")));
  lb_SvgT->setText(TranslateWide(QStringLiteral("!!SVG Viewer installieren")));
  RG_Copymode->setTitle(TranslateWide(QStringLiteral("!!CD-Installation")));
  copyModeItems->button(0)->setText(TranslateWide(QStringLiteral("!!Nur Programm kopieren")));
  copyModeItems->button(1)->setText(TranslateWide(QStringLiteral("!!Nur Daten kopieren")));
  cb_SelectProject->setText(TranslateWide(QStringLiteral("!!Viewer startet mit Projektauswahl")));
  // The caption and subcaption change only in CD mode, which is select mode number "1".
  const bool cdMode = GetSelectModeNumber() == QLatin1String("1");
  VQTitle->SetCaption(TranslateWide(cdMode ? QStringLiteral("!!gewählte und zusätzliche Optionen") : QStringLiteral("!!gewählte Optionen")));
  VQTitle->SetSubCaption(TranslateWide(cdMode ? QStringLiteral("!!Möchten Sie noch spezielle Optionen nutzen?")
                                              : QStringLiteral("!!Haben Sie Ihre Optionen überprüft?")));
}

void TViewerOptionenDLG::FillSummary() {
  lb_ViewerLang->setText(GetInstViewerSprache());
  // The mode caption has its '&' accelerator marks removed before it is shown as plain text.
  lb_InstallArt->setText(TranslateWide(GetInstallModeCaption(IndexOfInstallMode(GetSelectMode()))).remove(QLatin1Char('&')));
  const bool cdSet = GetCdSatzFlag() == QLatin1String("1");
  Lb_CDSatz->setText(yesNo(cdSet));
  // The CD-set row appears only when the set flag is on and the installation is not a Draftdesk
  // one.
  const bool showCdSet = !IsDraftdeskInstall() && cdSet;
  lb_cdsatzT->setVisible(showCdSet);
  Lb_CDSatz->setVisible(showCdSet);
  // The SVG row appears only when the install modes mention SVG, in any case.
  const bool svgOffered = GetInstallModi().contains(QStringLiteral("SVG"), Qt::CaseInsensitive);
  lb_SvgT->setVisible(svgOffered);
  Lb_Svg->setVisible(svgOffered);
  if (svgOffered) Lb_Svg->setText(yesNo(GetInstallSvgFlag() == QLatin1String("1")));
  cb_SelectProject->setChecked(GetSelectProjectFlag() == QLatin1String("1"));
  cb_SelectProject->setEnabled(true);
  // Any flag other than "0", including an empty one, selects index 1. For example, a flag of ""
  // gives data-only.
  SetCopyModeIndex(GetCopyModeFlag() != QLatin1String("0") ? 1 : 0);
  // The box follows the copy mode shown, as a click on it would make it.
  if (CopyModeIndex() == 1) ApplyCopyMode();
  // Outside CD mode the panel is hidden, which makes SaveOptions write nothing.
  Pan_CDINST->setVisible(GetSelectModeNumber() == QLatin1String("1"));
  TranslateTexts();
}

void TViewerOptionenDLG::ApplyCopyMode() {
  const bool dataOnly = CopyModeIndex() == 1;
  // With program-only the box goes back to the stored flag, which drops a change the user made.
  // With data-only it is first set unchecked here and then forced on below.
  cb_SelectProject->setChecked(GetSelectProjectFlag() == QLatin1String("1") && !dataOnly);
  cb_SelectProject->setEnabled(!dataOnly);
  if (dataOnly) cb_SelectProject->setChecked(true);
}

void TViewerOptionenDLG::SaveOptions() {
  if (Pan_CDINST->isHidden()) return;
  SetInstallParam(QStringLiteral("SELECTPROJECT"), QString(), cb_SelectProject->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  // Only index 0 writes "0"; index 1 and the no-selection value -1 both write "1".
  SetInstallParam(QStringLiteral("COPYMODE"), QString(), CopyModeIndex() == 0 ? QStringLiteral("0") : QStringLiteral("1"));
}

void TViewerOptionenDLG::EnterPage() {
  FillSummary();
  if (TInstBaseForm* host = Host()) host->SetNavButtonState(13, true, false);
  // Records that FillSummary has run, so a later save writes values that were actually shown.
  entered_ = true;
}

void TViewerOptionenDLG::ShowInHost(QWidget* host) {
  TInstBaseForm::ShowInHost(host);
  // A null host means the page is being taken out. A page that was never entered saves nothing, so
  // the constructor's defaults never overwrite the parameters.
  if (host == nullptr && entered_) SaveOptions();
}
