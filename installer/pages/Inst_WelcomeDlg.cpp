/*
 * Builds the welcome page: a title over a top-aligned block of text, with the prompt to proceed
 * kept at the foot of the body. The constructor ends by entering the page, so the navigation
 * buttons and texts are set before the wizard first shows it; later entries and language changes
 * set them again through EnterPage and TranslateTexts.
 */
#include "installer/pages/Inst_WelcomeDlg.h"

#include "foundation/translation/OrlTrans.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/pages/InstPagePanel.h"

#include <QLabel>

TWelcomeDlg::TWelcomeDlg(QObject* owner) : TInstBaseForm(owner) {
  setObjectName(QStringLiteral("WelcomeDlg"));
  const TInstPagePanel frame = MakeInstPagePanel(this);
  VQTitle = frame.Title;
  Label1 = new QLabel(frame.Body);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label3 = new QLabel(frame.Body);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setWordWrap(true);
  frame.BodyLayout->addWidget(Label1);
  // The stretch between the two labels keeps Label3 at the foot of the body however long Label1's
  // text grows.
  frame.BodyLayout->addStretch(1);
  frame.BodyLayout->addWidget(Label3);
  SetMainPanel(frame.Panel);
  EnterPage();
}

void TWelcomeDlg::TranslateTexts() {
  VQTitle->SetCaption(TranslateWide(QStringLiteral("!!Willkommen")));
  // Each of the three sentences is looked up as a text of its own, and the parts are joined with a
  // blank line between them.
  const QString paragraph = QStringLiteral(" \n\n");
  Label1->setText(TranslateWide(QStringLiteral("!!Dieses Programm wird sie durch die Installation der Software auf Ihrem Computer führen.")) +
                  paragraph + TranslateWide(QStringLiteral("!!Bitte beenden Sie jetzt alle gestarteten Windows - Anwendungen.")) +
                  paragraph +
                  TranslateWide(QStringLiteral("!!Falls Sie jetzt Programme schließen möchten, drücken Sie auf Beenden und schließen die gewünschten Anwendungen.")));
  Label3->setText(TranslateWide(QStringLiteral("!!Bitte drücken Sie Weiter, um mit der Installation fortzufahren")));
  // A tablet installation names the tablet product instead; QString::replace puts the name into
  // every "%s" of the translated text.
  const QString product = IsTablet() ? GetInstTabletName() : GetInstName();
  VQTitle->SetSubCaption(TranslateWide(QStringLiteral("!!Installation der Software %s")).replace(QStringLiteral("%s"), product));
}

void TWelcomeDlg::EnterPage() {
  // Without a host only the texts are set.
  if (TInstBaseForm* host = Host()) {
    host->SetNavButtonState(13, true, false);
    host->SetNavButtonState(31, true, true);
  }
  TranslateTexts();
}
