/*
 * Builds the failure page: a column of word-wrapped texts and a Details button at the right, which
 * opens the error details dialog modally.
 */
#include "installer/pages/inst_BadDLG.h"

#include "foundation/translation/OrlTrans.h"
#include "installer/pages/InstPagePanel.h"
#include "installer/pages/inst_ErrorDetails.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TInstBadDLg::TInstBadDLg(QObject* owner) : TInstBaseForm(owner) {
  setObjectName(QStringLiteral("InstBadDlg"));
  const TInstPagePanel frame = MakeInstPagePanel(this);
  VQTitle = frame.Title;
  // The five labels are created, word-wrapped and added to the body in this order, which is the
  // order in which they show on the page.
  for (QLabel** label : {&lblText1, &lblText2, &lblText3, &TranslateLabel1, &ElLabel1}) {
    *label = new QLabel(frame.Body);
    (*label)->setWordWrap(true);
    frame.BodyLayout->addWidget(*label);
  }
  ElPopupButton1 = new QPushButton(frame.Body);
  auto* buttonRow = new QHBoxLayout;
  // The stretch before the button pushes it to the right edge of its row.
  buttonRow->addStretch(1);
  buttonRow->addWidget(ElPopupButton1);
  frame.BodyLayout->addLayout(buttonRow);
  // The trailing stretch keeps the labels and the button at the top of the body.
  frame.BodyLayout->addStretch(1);
  SetMainPanel(frame.Panel);
  connect(ElPopupButton1, &QPushButton::clicked, this, &TInstBadDLg::ElPopupButton1Click);
  // The texts are set here and again on each entry of the page, so the page shows the language
  // that is current at that time.
  TranslateTexts();
}

void TInstBadDLg::TranslateTexts() {
  VQTitle->SetCaption(TranslateWide(QStringLiteral("!!Installation fehlerhaft")));
  lblText1->setText(TranslateWide(QStringLiteral("!!Die Installation ist abgeschlossen.")));
  lblText2->setText(TranslateWide(QStringLiteral("!!Die Software wurde nicht korrekt installiert.")));
  lblText3->setText(TranslateWide(QStringLiteral(
      "!!Ein Fehler ist während der Installation aufgetreten oder Sie haben den Installationsvorgang abgebrochen. "
      "Das Programm wird nicht wie vorgesehen funktionieren.")));
  TranslateLabel1->setText(TranslateWide(QStringLiteral("!!Versuchen Sie es nach Beseitigung der Ursachen nochmals!")));
  ElLabel1->setText(TranslateWide(QStringLiteral(
      "!!Nähere Angaben zu dem aufgetretenen Fehler finden Sie unter Details. Falls Sie Unterstützung des "
      "Katalogherstellers in Anspruch nehmen, schicken Sie bitte die Fehlerlogdatei Errorinst.log mit. Diese Datei "
      "kann unter Details erstellt werden.")));
  ElPopupButton1->setText(TranslateWide(QStringLiteral("!!Details")));
}

void TInstBadDLg::EnterPage() {
  ShowClosingPageButtons(Host());
  TranslateTexts();
}

void TInstBadDLg::ElPopupButton1Click() {
  // The dialog lives on the stack only for its modal run; it reads the log when it is built, so
  // each click shows the log as it is at that moment.
  TFinst_ErrorDetails details(this);
  details.ShowModal();
}
