/*
 * Builds the installation-mode page: a tab control whose three tabs stand for the modes VOLL, CD
 * and NETZWERK, plus a group holding the SVG viewer check box. The constructor hides every tab and
 * the group, then shows those that the medium's offered modes list. EnterPage selects the tab of
 * the stored SELECTMODE, falling back to the first visible tab, and sets the box from INSTALLSVG.
 * When a page that was shown is taken out of its host, SaveMode writes the selected tab and the
 * box back to the install parameters. Tab indexes must match the Tab enum, which the order of the
 * addTab calls fixes.
 */
#include "installer/pages/inst_ModeDLG.h"

#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/NamedPictures.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/pages/InstPagePanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Makes a tab page that takes the labels over by reparenting them, stacks them vertically and
// pushes them to the top with a trailing stretch.
QWidget* makeTab(const QString& name, std::initializer_list<QLabel*> labels) {
  auto* tab = new QWidget;
  tab->setObjectName(name);
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(10, 10, 10, 10);
  for (QLabel* label : labels) {
    label->setParent(tab);
    layout->addWidget(label);
  }
  layout->addStretch(1);
  return tab;
}

// Loads the named picture into a pixmap and wraps it in an icon for a tab.
QIcon namedIcon(const char* name) {
  QPixmap picture;
  GetPicture(QLatin1String(name), picture);
  return QIcon(picture);
}

}  // namespace

TModeDLg::TModeDLg(QObject* owner) : TInstBaseForm(owner) {
  setObjectName(QStringLiteral("ModeDLg"));
  const TInstPagePanel frame = MakeInstPagePanel(this);
  VQTitle = frame.Title;
  lblText1 = MakePageLabel(QStringLiteral("lblText1"), frame.Body);
  frame.BodyLayout->addWidget(lblText1);

  PageControl = new QTabWidget(frame.Body);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->setIconSize(QSize(32, 32));
  PageControl->tabBar()->setMinimumHeight(42);
  // Created without a parent; makeTab reparents each label into its tab.
  FullDesc = MakePageLabel(QStringLiteral("FullDesc"), nullptr);
  FullDesc1 = MakePageLabel(QStringLiteral("FullDesc1"), nullptr);
  CDdesc1 = MakePageLabel(QStringLiteral("CDdesc1"), nullptr);
  NetDesc = MakePageLabel(QStringLiteral("NetDesc"), nullptr);
  // ImgListMain: local drive, CD, network drive (and the document picture the list also holds).
  PageControl->addTab(makeTab(QStringLiteral("FullTab"), {FullDesc, FullDesc1}), namedIcon("ImgLocalDrive_32"), QString());
  PageControl->addTab(makeTab(QStringLiteral("CDTab"), {CDdesc1}), namedIcon("ImgCDROM_32"), QString());
  PageControl->addTab(makeTab(QStringLiteral("NetTab"), {NetDesc}), namedIcon("ImgNetworkDrive_32"), QString());
  frame.BodyLayout->addWidget(PageControl, 1);

  Gb_Svg = new QGroupBox(frame.Body);
  Gb_Svg->setObjectName(QStringLiteral("Gb_Svg"));
  auto* svgLayout = new QVBoxLayout(Gb_Svg);
  cb_Svg = new QCheckBox(Gb_Svg);
  cb_Svg->setObjectName(QStringLiteral("cb_Svg"));
  svgLayout->addWidget(cb_Svg);
  frame.BodyLayout->addWidget(Gb_Svg);
  SetMainPanel(frame.Panel);

  // Visibility must be settled before EnterPage, which relies on isTabVisible to pick a tab.
  buildOfferedModes();
  EnterPage();
}

bool TModeDLg::TabVisible(int tab) const { return PageControl->isTabVisible(tab); }

void TModeDLg::buildOfferedModes() {
  modes_ = GetInstallModi();
  // All tabs start hidden so that only modes listed by the medium appear; an unknown mode name is
  // ignored, and a duplicate shows the same tab again.
  for (int tab = 0; tab < PageControl->count(); ++tab) PageControl->setTabVisible(tab, false);
  Gb_Svg->hide();
  for (const QString& mode : modes_) {
    if (mode == QLatin1String("VOLL")) {
      PageControl->setTabVisible(FullTab, true);
    } else if (mode == QLatin1String("CD")) {
      PageControl->setTabVisible(CDTab, true);
    } else if (mode == QLatin1String("NETZWERK")) {
      // The network tab stays hidden on tablet installs and Java viewer media even when the mode
      // is offered.
      if (!IsTablet() && !IsJavaViewerCd()) PageControl->setTabVisible(NetTab, true);
    } else if (mode == QLatin1String("SVG")) {
      Gb_Svg->show();
    }
  }
}

void TModeDLg::TranslateTexts() {
  VQTitle->SetCaption(TranslateWide(QStringLiteral("!!Installationsart")));
  const QString product = IsTablet() ? GetInstTabletName() : GetInstName();
  // The %s marker is replaced after translation, so the translated text keeps its placeholder;
  // IsTablet picks the tablet product name instead of the normal one.
  VQTitle->SetSubCaption(TranslateWide(QStringLiteral("!!Wie soll %s installiert werden?")).replace(QStringLiteral("%s"), product));
  lblText1->setText(TranslateWide(QStringLiteral("!!Wählen Sie Ihre Installationsart aus und drücken Sie auf Weiter.")));
  PageControl->setTabText(FullTab, TranslateWide(QStringLiteral("!!Voll")));
  PageControl->setTabText(CDTab, TranslateWide(QStringLiteral("!!Benutzer")));
  PageControl->setTabText(NetTab, TranslateWide(QStringLiteral("!!Netzwerk")));
  FullDesc->setText(TranslateWide(QStringLiteral("!!Komplette Installation der CD/DVD auf die Festplatte!")));
  FullDesc1->setText(TranslateWide(QStringLiteral("!!Alle Dateien werden auf die Festplatte in den Installationsordner übertragen.")));
  CDdesc1->setText(TranslateWide(
      QStringLiteral("!!Nur die benutzerspezifischen Dateien werden auf die Festplatte in den Installationsordner übertragen.")));
  NetDesc->setText(TranslateWide(QStringLiteral(
      "!!Installation von einem Netzwerkserver! Antwortzeit vom Netzwerk abhängig, geringer Speicherplatzbedarf. Die Daten beiben auf "
      "dem Netzwerkserver, Programm und benutzerspezifische Dateien werden lokal geladen.")));
  Gb_Svg->setTitle(TranslateWide(QStringLiteral("!!Anzeige von SVG Zeichnungen")));
  cb_Svg->setText(TranslateWide(QStringLiteral("!!Installation Adobe SVG Viewer")));
}

void TModeDLg::EnterPage() {
  if (TInstBaseForm* host = Host()) host->SetNavButtonState(13, true, false);
  const QString mode = GetSelectMode();
  // Any stored value other than CD or NETZWERK, an empty one included, maps to the full tab.
  int tab = FullTab;
  if (mode == QLatin1String("CD")) tab = CDTab;
  else if (mode == QLatin1String("NETZWERK")) tab = NetTab;
  // A stored mode the medium does not offer (the command line may name any) selects the first
  // offered one: a hidden tab would show its sheet with no way back to it.
  if (!PageControl->isTabVisible(tab))
    for (int candidate = 0; candidate < PageControl->count(); ++candidate)
      if (PageControl->isTabVisible(candidate)) {
        tab = candidate;
        break;
      }
  // When no tab is visible at all, the search finds nothing and the mapped, hidden index stays
  // selected.
  PageControl->setCurrentIndex(tab);
  // The box is ticked only when INSTALLSVG is exactly "1" and buildOfferedModes showed the SVG
  // group; otherwise it is cleared, so SaveMode then writes 0.
  cb_Svg->setChecked(GetInstallSvgFlag() == QLatin1String("1") && !Gb_Svg->isHidden());
  TranslateTexts();
}

void TModeDLg::ShowInHost(QWidget* host) {
  // Only a page the user saw stores its choice: the wizard takes every page back on each page
  // change, and the mode set by the command line must survive the pages before this one.
  const bool wasShown = WizardActive();
  TInstBaseForm::ShowInHost(host);
  // A call with nullptr while the wizard was not active stores nothing, and a call with a host
  // widget never stores.
  if (host == nullptr && wasShown) SaveMode();
}

void TModeDLg::SaveMode() {
  // Each mode is stored with its name and a flag: CD with 1, NETZWERK with 2, and any other index,
  // including -1 for an empty control, as VOLL with 0.
  switch (PageControl->currentIndex()) {
    case CDTab: SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("CD"), QStringLiteral("1")); break;
    case NetTab: SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("NETZWERK"), QStringLiteral("2")); break;
    default: SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("VOLL"), QStringLiteral("0")); break;
  }
  // INSTALLSVG carries an empty value and only the flag 1 or 0.
  SetInstallParam(QStringLiteral("INSTALLSVG"), QString(), cb_Svg->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}
