/*
 * Shows the errors of a failed installation in a read-only memo and saves them to a file. The
 * constructor lays out the memo and two buttons, translates the form and fills the memo at once
 * from the uninstall log, which log_ opens. Close ends the dialog, and Save writes whatever the
 * memo holds at that time.
 */
#include "installer/pages/inst_ErrorDetails.h"

#include "config/store/OrlConfigDomXml.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/_4Files.h"
#include "foundation/translation/OrlTrans.h"
#include "installer/base/ORLInstallCfg.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/base/inst_UninstallLog.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFinst_ErrorDetails::TFinst_ErrorDetails(QObject* owner) : TOrlForm(owner), log_(std::make_unique<TOrlConfigXML>()) {
  setObjectName(QStringLiteral("Finst_ErrorDetails"));
  resize(520, 360);
  Memo = new QPlainTextEdit(this);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setReadOnly(true);
  Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ElPopupButton1 = new QPushButton(QStringLiteral("!!Schließen"), this);
  ElPopupButton2 = new QPushButton(QStringLiteral("!!Speichern"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ElPopupButton2);
  buttons->addWidget(ElPopupButton1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo, 1);
  layout->addLayout(buttons);
  connect(ElPopupButton1, &QPushButton::clicked, this, &TFinst_ErrorDetails::ElPopupButton1Click);
  connect(ElPopupButton2, &QPushButton::clicked, this, &TFinst_ErrorDetails::ElPopupButton2Click);
  SetCaption(TranslateWide(QStringLiteral("!!Installation fehlerhaft")));
  TranslateForm(this);
  FillErrorDetails();
}

TFinst_ErrorDetails::~TFinst_ErrorDetails() = default;

void TFinst_ErrorDetails::FillErrorDetails() {
  Memo->clear();
  const QString logFile = JoinInstallPath(GetInstDir(), GetLogFile());
  if (!WideFileExists(logFile)) return;
  QStringList errors;
  QStringList texts;
  log_->OpenFile(logFile);
  ReadUninstallLogList(log_.get(), QStringLiteral("Error"), errors);
  ReadUninstallLogList(log_.get(), QStringLiteral("Errortext"), texts);
  // The two lists are paired by index, so lists of unequal length leave the memo empty rather than
  // put texts beside the wrong items.
  if (errors.size() != texts.size()) return;
  const QString language = GetInstSprache();
  // The English line is added only for a language other than German and English; for those two the
  // first line already carries German or English text.
  const bool withEnglish = language.compare(QLatin1String("DE"), Qt::CaseInsensitive) != 0 &&
                           language.compare(QLatin1String("EN"), Qt::CaseInsensitive) != 0;
  // The memo opens with a heading that holds the current date and time in the "c" format.
  QStringList lines{QStringLiteral("------ ") + FormatDateTime(QStringLiteral("c"), QDateTime::currentDateTime()) +
                    QStringLiteral(" ------")};
  for (qsizetype i = 0; i < errors.size(); ++i) {
    // Each error becomes a block: a blank line, the text in the installer's language prefixed with
    // its code, the English text when wanted, and then the failed item from the Error list.
    lines << QStringLiteral(" ");
    lines << QLatin1Char('(') + language + QStringLiteral(") ") + TranslateWide(texts[i]);
    if (withEnglish) {
      QString english;
      TranslateWide(texts[i], QStringLiteral("EN"), 0, english);
      lines << QStringLiteral("(EN) ") + english;
    }
    lines << errors[i];
  }
  // A blank line and a rule of kErrorDetailsRuleLength dashes close the memo, and all lines are
  // joined with newlines.
  lines << QStringLiteral(" ") << QString(kErrorDetailsRuleLength, QLatin1Char('-'));
  Memo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFinst_ErrorDetails::ElPopupButton1Click() { close(); }

void TFinst_ErrorDetails::ElPopupButton2Click() {
  FileDialogRequest request;
  request.save = true;
  request.defaultExtension = QStringLiteral("log");
  // The translated filter is written the Windows way, "name|pattern".
  const QStringList filter = TranslateWide(QStringLiteral("!!Log Datei (*.log)|*.log")).split(QLatin1Char('|'));
  // Only the part before the first "|", such as "Log Datei (*.log)", is given to the dialog as its
  // filter; a translation without "|" is used whole.
  request.filter = filter.value(0);
  request.initialFolder = GetInstDir();
  request.confirmOverwrite = true;
  request.owner = this;
  QString fileName;
  // A cancelled dialog or an empty file name writes nothing.
  if (!DialogService().FileQuery(request, fileName) || fileName.isEmpty()) return;
  // The memo's text is split back into lines for the writer, so the file holds the same lines that
  // the memo shows.
  SaveWideStringsToFile(Memo->toPlainText().split(QLatin1Char('\n')), fileName, true);
}
