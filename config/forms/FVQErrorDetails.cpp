/*
 * Shows collected errors in a dialog. The two free functions create a dialog owned by the main
 * form and fill it, through a callback, either from a cascade or from plain lines. They then set
 * the save defaults and show it modally. The lines live only in the memo's text: AddLines reads
 * the current text back through Lines and rewrites all of it, and saving reads it the same way.
 * TVQErrorCascade::ShowMessage puts up a message box whose Details button leads into this same
 * dialog.
 */
#include "config/forms/FVQErrorDetails.h"

#include "config/forms/VQErrorCascade.h"
#include "config/store/OrlConfig.h"
#include "foundation/base/VQTypes.h"
#include "foundation/system/VQExceptions.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/OrlHelperUI.h"
#include "foundation/ui/VQButtonPanel.h"
#include "foundation/ui/VQDialogs.h"
#include "foundation/ui/_4forms.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// The fill callback runs before the save fields are set. The unique_ptr destroys the dialog as
// soon as ShowModal returns, so the dialog never outlives the call.
void showDetails(const std::function<void(TFormVQErrorDetails&)>& fill, const QString& defaultFolder,
                 const QString& fileName, const QString& caption) {
  auto dialog = std::make_unique<TFormVQErrorDetails>(ApplicationMainForm());
  fill(*dialog);
  dialog->SaveInitialDir = defaultFolder;
  dialog->SaveFileName = fileName;
  // An empty caption keeps the one the constructor set.
  if (!caption.isEmpty()) dialog->SetCaption(caption);
  CenterFormOnWorkArea(dialog.get());
  dialog->ShowModal();
}

}  // namespace

TFormVQErrorDetails::TFormVQErrorDetails(QObject* owner) : TOrlForm(owner) {
  setObjectName(QStringLiteral("FormVQErrorDetails"));
  SetCaption(QStringLiteral("!!Fehlerdetails"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  resize(473, 331);
  setMinimumSize(360, 300);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  panelMain_ = new QWidget(this);
  panelMain_->setObjectName(QStringLiteral("PanelMain"));
  auto* inner = new QVBoxLayout(panelMain_);
  inner->setContentsMargins(8, 8, 8, 8);
  memo_ = new QPlainTextEdit(panelMain_);
  memo_->setObjectName(QStringLiteral("Memo"));
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  inner->addWidget(memo_);
  outer->addWidget(panelMain_, 1);

  buttonPanel_ = new TVQButtonPanel(this);
  buttonPanel_->setObjectName(QStringLiteral("ButtonPanel"));
  buttonPanel_->setFixedHeight(40);
  buttonPanel_->SetDialogStyle(dsWizard);
  buttonPanel_->SetCustomButtonsLeft(true);
  buttonPanel_->SetButtonsVisible({btSchliessen, btCustom});
  // Closing rejects the dialog; no result other than that is reported to the caller.
  buttonPanel_->SetOnClickSchliessen([this](QObject*) { btnCloseClick(); });
  outer->addWidget(buttonPanel_);

  SaveDefaultExt = QStringLiteral("log");
  SaveFilter = TranslateAndJoin({QStringLiteral("!!Log Datei (*.log)|*.log"), QStringLiteral("!!Alle Dateien(*.*)|*.*")});
  // A file that cannot be written goes to the application's handling of errors, as any error
  // of a button would; it must not unwind through the toolkit's click handling.
  buttonPanel_->AddCustomButtonWithClick(
      QStringLiteral("btnSave"), QStringLiteral("!!Speichern..."),
      [this](QObject*) {
        DeliverHandlingExceptions([this] {
          btnSaveClick();
          return true;
        });
      },
      105);
  // Scaling and translation run last so that they also reach the custom save button added above.
  ScaleSizeOnce();
  TranslateForm(this);
}

void TFormVQErrorDetails::FillFromCascade(const TVQErrorCascade& cascade) {
  const QString language = GetViewerLanguage();
  QStringList lines;
  // Entries are taken in cascade order, index 0 first, each rendered in the same viewer language.
  for (int i = 0; i < cascade.Count(); ++i) lines << cascade.GetError(i)->GetText(language);
  AddLines(lines);
}

void TFormVQErrorDetails::AddLines(const QStringList& lines) {
  // New lines are appended to what the memo already holds. For example, a memo holding "a" with
  // lines {"b\r\nc"} becomes "a\nb\nc".
  QStringList all = Lines();
  for (QString line : lines) {
    // A line break inside a line starts a line of its own, as the text shows it.
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    all << line;
  }
  memo_->setPlainText(all.join(QLatin1Char('\n')));
}

QStringList TFormVQErrorDetails::Lines() const {
  const QString text = memo_->toPlainText();
  // QString::split on an empty text would give one empty entry. Returning an empty list instead
  // keeps AddLines from starting with a blank line and keeps an empty memo from saving a stray
  // line end.
  if (text.isEmpty()) return {};
  return text.split(QLatin1Char('\n'));
}

void TFormVQErrorDetails::btnSaveClick() {
  QString fileName = SaveFileName;
  // A cancelled dialog writes nothing. fileName goes in as the proposed name and comes back as the
  // chosen one.
  if (!SaveFileDialog(this, SaveDefaultExt, SaveFilter, SaveInitialDir, QString(), fileName, OFN_OVERWRITEPROMPT, 0))
    return;
  // Every line ends with CR LF, the last one too.
  QStringList lines = Lines();
  // The extra empty entry makes the last real line end like the others. For example, {"a","b"} is
  // written as {"a","b",""}. An empty text gets no extra entry.
  if (!lines.isEmpty()) lines << QString();
  SaveWideStringsToFile(lines, fileName, GetConfig()->UnicodeLogFile());
}

void TFormVQErrorDetails::btnCloseClick() { reject(); }

void ShowErrorCascadeDetails(const TVQErrorCascade& cascade, const QString& defaultFolder, const QString& fileName,
                             const QString& caption) {
  showDetails([&cascade](TFormVQErrorDetails& dialog) { dialog.FillFromCascade(cascade); }, defaultFolder, fileName,
              caption);
}

void ShowErrorListDetails(const QStringList& lines, const QString& defaultFolder, const QString& fileName,
                          const QString& caption) {
  showDetails([&lines](TFormVQErrorDetails& dialog) { dialog.AddLines(lines); }, defaultFolder, fileName, caption);
}

void TVQErrorCascade::ShowMessage(const QString& text, const std::exception* exception, TMsgDlgType type,
                                  const QString& defaultFolder, const QString& fileName, const QString& caption) {
  QString message = text;
  // The exception's message follows the text on a line of its own.
  if (exception != nullptr) message += QStringLiteral("\r\n") + ExceptionMessageW(*exception);
  // Only mrOk ends here; any other result, such as the Details button, opens the details dialog on
  // this cascade.
  if (MessageDialogWithDetails(message, TranslateWide(QStringLiteral("!!Details...")), type) == mrOk) return;
  ShowErrorCascadeDetails(*this, defaultFolder, fileName, caption);
}
