/*
 * Builds the success page and decides, on each entry, which start boxes it offers for the
 * installation's kind. EnterPage sets OfferCatalogueStart and OfferTabletStart; UpdateStartBoxes
 * turns those offers and STARTAFTERINST into boxes that are shown and ticked; and the click
 * handlers pass each box's state on to the host's start flags.
 */
#include "installer/pages/inst_GoodDLG.h"

#include "foundation/translation/OrlTrans.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/pages/InstPagePanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

TInstGoodDlg::TInstGoodDlg(QObject* owner) : TInstBaseForm(owner) {
  setObjectName(QStringLiteral("InstGoodDlg"));
  const TInstPagePanel frame = MakeInstPagePanel(this);
  VQTitle = frame.Title;
  lblText1 = MakePageLabel(QStringLiteral("lblText1"), frame.Body);
  lblText2 = MakePageLabel(QStringLiteral("lblText2"), frame.Body);
  lblText3 = MakePageLabel(QStringLiteral("lblText3"), frame.Body);
  gb_startcd = new QGroupBox(frame.Body);
  gb_startcd->setObjectName(QStringLiteral("gb_startcd"));
  boxLayout_ = new QVBoxLayout(gb_startcd);
  lbltext4 = MakePageLabel(QStringLiteral("lbltext4"), gb_startcd);
  cb_cdStart = new QCheckBox(gb_startcd);
  cb_cdStart->setObjectName(QStringLiteral("cb_cdStart"));
  cb_TabletStart = new QCheckBox(gb_startcd);
  cb_TabletStart->setObjectName(QStringLiteral("cb_TabletStart"));
  boxLayout_->addWidget(lbltext4);
  boxLayout_->addWidget(cb_cdStart);
  boxLayout_->addWidget(cb_TabletStart);
  frame.BodyLayout->addWidget(lblText1);
  auto* indented = new QVBoxLayout;
  indented->setContentsMargins(84, 0, 0, 0);
  indented->addWidget(lblText2);
  indented->addWidget(lblText3);
  frame.BodyLayout->addLayout(indented);
  frame.BodyLayout->addWidget(gb_startcd);
  frame.BodyLayout->addStretch(1);
  SetMainPanel(frame.Panel);
  connect(cb_cdStart, &QCheckBox::clicked, this, &TInstGoodDlg::cb_cdStartClick);
  connect(cb_TabletStart, &QCheckBox::clicked, this, &TInstGoodDlg::cb_TabletStartClick);
  TranslateTexts();
}

void TInstGoodDlg::TranslateTexts() {
  VQTitle->SetCaption(TranslateWide(QStringLiteral("!!Installation abschließen")));
  lblText1->setText(TranslateWide(QStringLiteral("!!Die Installation ist abgeschlossen.")));
  lblText2->setText(TranslateWide(QStringLiteral("!!Die Software wurde korrekt installiert.")));
  lblText3->setText(TranslateWide(QStringLiteral("!!Sie können das Programm starten.")));
  lbltext4->setText(TranslateWide(QStringLiteral(
      "!!Möchten Sie das Programm nach Verlassen der Installation sofort starten, markieren Sie bitte das "
      "Auswahlfeld und drücken Sie auf Beenden.")));
  cb_cdStart->setText(TranslateWide(QStringLiteral("!!Katalog sofort starten")));
  cb_TabletStart->setText(TranslateWide(QStringLiteral("!!Tablet Katalog Offline sofort starten")));
}

void TInstGoodDlg::EnterPage() {
  ShowClosingPageButtons(Host());
  // Each entry shows the box again, since only the draftdesk branch hides it.
  gb_startcd->setVisible(true);
  if (IsDraftdeskInstall()) {
    OfferCatalogueStart = false;
    OfferTabletStart = false;
    gb_startcd->setVisible(false);
  } else if (IsTablet()) {
    // The tablet box takes the catalogue box's place.
    boxLayout_->removeWidget(cb_TabletStart);
    boxLayout_->insertWidget(boxLayout_->indexOf(cb_cdStart), cb_TabletStart);
    OfferCatalogueStart = false;
    OfferTabletStart = true;
  } else if (IsCdAndTablet()) {
    OfferCatalogueStart = true;
    OfferTabletStart = true;
  }
  UpdateStartBoxes();
  TranslateTexts();
}

void TInstGoodDlg::UpdateStartBoxes() {
  // The line saying that the program can be started shows only when at least one start is offered.
  lblText3->setVisible(OfferCatalogueStart || OfferTabletStart);
  if (IsCdAndTablet()) {
    cb_cdStart->setVisible(OfferCatalogueStart);
    cb_TabletStart->setVisible(OfferTabletStart);
  } else {
    // Outside a CD-and-tablet installation at most one box shows, and none shows when both starts
    // or neither are offered.
    cb_cdStart->setVisible(OfferCatalogueStart && !OfferTabletStart);
    cb_TabletStart->setVisible(OfferTabletStart && !OfferCatalogueStart);
  }
  // The catalogue box is cleared without STARTAFTERINST "1" or without the offer; otherwise it is
  // ticked only when there is no tablet part.
  const bool startAfterInstall = GetStartAfterInstFlag() == QLatin1String("1");
  // With a tablet part the user chooses which program starts: the page ticks neither box.
  if (!startAfterInstall || !OfferCatalogueStart)
    cb_cdStart->setChecked(false);
  else if (!HasTablet())
    cb_cdStart->setChecked(true);
  // setChecked does not emit clicked, so the handler is called by hand to pass the box's state on
  // to the host.
  cb_cdStartClick();
  // With the flag and the offer, the tablet box is ticked only when IsTablet holds; otherwise it
  // keeps its current state.
  if (!startAfterInstall || !OfferTabletStart)
    cb_TabletStart->setChecked(false);
  else if (IsTablet())
    cb_TabletStart->setChecked(true);
  cb_TabletStartClick();
}

void TInstGoodDlg::cb_cdStartClick() {
  // Without a host a click changes only the box.
  if (TInstBaseForm* host = Host()) host->SetStartCatalogue(cb_cdStart->isChecked());
}

void TInstGoodDlg::cb_TabletStartClick() {
  if (TInstBaseForm* host = Host()) host->SetStartTablet(cb_TabletStart->isChecked());
}
