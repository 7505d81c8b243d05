/*
 * Implements the message boxes, input box and file dialogs on top of the dialog service of the
 * application context, and the TVQDialogService that shows them as the system's own forms. The
 * message routines narrow down through ShowMessageDialogVerify to ShowMessageDialog. It turns the
 * set of button kinds into parallel lists of modal results and captions, using the kKinds table
 * that the caption and result lookups also read. TVQDialogService::ShowMessageVerify then builds a
 * task dialog with one button per result, so the button pressed yields its result directly. The
 * file routines convert the design's filter to the toolkit's form and pack a FileDialogRequest.
 * FileQuery shows it as a QFileDialog, centred, with the application's other windows disabled
 * while it runs.
 */
#include "foundation/ui/VQDialogs.h"

#include "foundation/base/VQTypes.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/ui/ElInputDialog.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/VQTaskDialog.h"
#include "foundation/ui/_4forms.h"
#include "platform/PathConvention.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QScreen>
#include <QTextDocumentFragment>

#include <memory>

namespace {

// The caption is an untranslated "!!" key, translated only when asked for; result is what the
// message routines return for the kind.
struct ButtonKind {
  const char16_t* caption;
  int result;
};

// Caption and modal result of each kind, in the order of TMsgDlgBtn.
const ButtonKind kKinds[] = {
    {u"!!&Ja", 6},       {u"!!&Nein", 7},       {u"!!OK", 1},          {u"!!Abbrechen", 2},
    {u"!!&Abbruch", 3},  {u"!!&Wiederholen", 4}, {u"!!&Ignorieren", 5}, {u"!!&Alle", 8},
    {u"!!&Alle Nein", 9}, {u"!!A&lle Ja", 10},    {u"!!&Hilfe", 0},
};

// Only the four named message types get an icon; mtCustom, and any value the switch does not list,
// shows no icon.
TLMDTaskDlgIcon iconOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return tdiWarning;
    case mtError: return tdiError;
    case mtInformation: return tdiInformation;
    case mtConfirmation: return tdiQuestion;
    case mtCustom: break;
  }
  return tdiBlank;
}

// The common path of the one-button messages: no owner, OK only and default, and the check box
// state is thrown away.
int showSimple(const QString& message, TMsgDlgType type) {
  bool checked = false;
  return ShowMessageDialog(nullptr, DefaultDialogTitle(), 0, message, QString(), type, {mbOK}, mbOK, nullptr,
                           QString(), QString(), QString(), checked);
}

}  // namespace

// Indexes the table by the enum value without a range check, so kind must be one of TMsgDlgBtn's
// enumerators.
int MsgDlgButtonResult(TMsgDlgBtn kind) { return kKinds[kind].result; }

QString MsgDlgButtonCaption(TMsgDlgBtn kind) { return TranslateWide(QString::fromUtf16(kKinds[kind].caption)); }

// The search stops before mbHelp, so a result of 0 finds nothing and gives an empty caption; e.g.
// 7 matches mbNo and yields the translation of "!!&Nein".
QString ModalResultCaption(int modalResult) {
  for (int kind = mbYes; kind < mbHelp; ++kind)
    if (kKinds[kind].result == modalResult) return MsgDlgButtonCaption(TMsgDlgBtn(kind));
  return {};
}

// reserved is not read. Buttons are collected in the enum's order, whatever order the caller had
// in mind, and Help is skipped by the loop bound.
int ShowMessageDialog(QWidget* owner, const QString& title, int /*reserved*/, const QString& message,
                      const QString& expandedInformation, TMsgDlgType type, TMsgDlgButtons buttons,
                      TMsgDlgBtn defaultButton, const QStringList* customCaptions, const QString& collapsedControlText,
                      const QString& expandedControlText, const QString& verificationText, bool& verificationChecked) {
  DialogRequest request;
  request.type = type;
  request.caption = title;
  request.text = message;
  request.details = expandedInformation;
  request.collapsedControlText = collapsedControlText;
  request.expandedControlText = expandedControlText;
  request.verificationText = verificationText;
  request.verificationChecked = verificationChecked;
  request.owner = owner;
  for (int kind = mbYes; kind < mbHelp; ++kind) {
    if (!buttons.Contains(TMsgDlgBtn(kind))) continue;
    // The n-th custom caption belongs to the n-th button shown.
    const qsizetype shown = request.buttons.size();
    request.buttons << kKinds[kind].result;
    request.buttonCaptions << (customCaptions != nullptr && shown < customCaptions->size() ? customCaptions->at(shown)
                                                                                           : QString());
    // The default is recorded only when its kind is among the buttons shown.
    if (kind == defaultButton) request.defaultButton = kKinds[kind].result;
  }
  // The service writes the final check box state back through verificationChecked.
  return DialogService().ShowMessageVerify(request, verificationChecked);
}

int ShowMessageDialogVerify(QWidget* owner, const QString& title, int reserved, const QString& message,
                            TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
                            const QStringList* customCaptions, const QString& verificationText,
                            bool& verificationChecked) {
  return ShowMessageDialog(owner, title, reserved, message, QString(), type, buttons, defaultButton, customCaptions,
                           QString(), QString(), verificationText, verificationChecked);
}

int MessageDialogCaptions(QWidget* owner, const QString& title, int reserved, const QString& message, TMsgDlgType type,
                          TMsgDlgButtons buttons, TMsgDlgBtn defaultButton, const QStringList& customCaptions) {
  // No check box text is given, so no check box is shown and its state is discarded.
  bool checked = false;
  return ShowMessageDialogVerify(owner, title, reserved, message, type, buttons, defaultButton, &customCaptions,
                                 QString(), checked);
}

int MessageDialogVerify(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
                        const QString& verificationText, bool& verificationChecked, QWidget* owner) {
  return ShowMessageDialogVerify(owner, DefaultDialogTitle(), 0, message, type, buttons, defaultButton, nullptr,
                                 verificationText, verificationChecked);
}

int MessageDialog(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons) {
  // OK is the default only when buttons contains it; otherwise no button is marked as the default.
  return MessageDialogEx(message, type, buttons, mbOK, nullptr);
}

int MessageDialogEx(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
                    QWidget* owner) {
  bool checked = false;
  return MessageDialogVerify(message, type, buttons, defaultButton, QString(), checked, owner);
}

int ShowInformation(const QString& message) { return showSimple(message, mtInformation); }

int ShowWarning(const QString& message) { return showSimple(message, mtWarning); }

int ShowError(const QString& message) { return showSimple(message, mtError); }

int ShowErrorMessage(const QString& message) { return showSimple(message, mtError); }

int ShowExceptionMessage(const std::exception& exception) { return showSimple(ExceptionMessageW(exception), mtError); }

int MessageDialogWithDetails(const QString& message, const QString& detailsCaption, TMsgDlgType type) {
  // The single custom caption lands on No because No comes before OK in the enum order and so is
  // the first button shown.
  return MessageDialogCaptions(nullptr, DefaultDialogTitle(), 0, message, type, {mbNo, mbOK}, mbOK, {detailsCaption});
}

QString DefaultDialogTitle() {
  QWidget* mainForm = ApplicationMainForm();
  // qobject_cast also yields nullptr when there is no main form, so the application title is used
  // then too.
  if (qobject_cast<TVQForm*>(mainForm) == nullptr) return GetApplicationTitle();
  QString title;
  GetFormTitle(mainForm, title);
  return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString TextToHtml(const QString& text, bool nonBreakingSpaces, bool lineBreaks) {
  // With both flags set, lineBreaks wins, so a line break becomes "<br>" and never a non-breaking
  // space.
  const QString lineBreak = lineBreaks ? QStringLiteral("<br>") : nonBreakingSpaces ? QStringLiteral("&#160;") : QString();
  QString html;
  // Only a capacity hint; the result may grow past it, because a single character can expand to a
  // reference of up to ten characters.
  html.reserve(text.size() * 2);
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text.at(i);
    const char16_t code = c.unicode();
    if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
      // One character outside the basic plane: one reference, not two for its halves.
      html += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, text.at(i + 1)));
      ++i;
    } else if (code >= 128 || code == u'"' || code == u'&' || code == u'<' || code == u'>') {
      html += QStringLiteral("&#%1;").arg(int(code));
    } else if (code == u'\r') {
      // CR LF with more text after it is a line break; at the very end, or alone, nothing.
      if (i + 2 < n && text.at(i + 1) == QLatin1Char('\n')) html += lineBreak;
    } else if (code == u'\n') {
      // The LF of a CR LF was handled with its CR; a lone LF, as texts of this system write a
      // line break, counts as one.
      if ((i == 0 || text.at(i - 1) != QLatin1Char('\r')) && i + 1 < n) html += lineBreak;
    } else if (code == u' ') {
      html += nonBreakingSpaces ? QStringLiteral("&#160;") : QStringLiteral(" ");
    } else {
      html += c;
    }
  }
  return html;
}

bool ShowInputDialog(const QString& caption, const QString& prompt, QString& value, bool promptIsHtml) {
  // The dialog service asks with plain text, so that every service can show or log it.
  const QString plainPrompt = promptIsHtml ? QTextDocumentFragment::fromHtml(prompt).toPlainText() : prompt;
  // The last argument asks for plain, unmasked input.
  return DialogService().InputQuery(caption, plainPrompt, value, false);
}

QString FileDialogFilterToQt(const QString& filter) {
  if (filter.isEmpty()) return {};
  const QStringList items = filter.split(QLatin1Char('|'));
  QStringList filters;
  // Items are taken in pairs of description and patterns, e.g. "Logs (*.log)|*.log|Alle|*.*" gives
  // "Logs (*.log);;Alle (*.*)".
  for (qsizetype i = 0; i < items.size(); i += 2) {
    if (i + 1 >= items.size()) {
      // A lone item (the whole filter, or a last one without its partner) is a pattern.
      const QString patterns = items.at(i).split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
      if (!patterns.isEmpty()) filters << patterns;
      break;
    }
    QString description = items.at(i).trimmed();
    const QString patterns = items.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    // "Logs (*.log)" names its patterns already; they are not repeated.
    const QString named = QStringLiteral("(%1)").arg(items.at(i + 1));
    if (description.endsWith(named)) description = description.left(description.size() - named.size()).trimmed();
    // An empty description leaves only the patterns, without parentheses.
    filters << (description.isEmpty() ? patterns : QStringLiteral("%1 (%2)").arg(description, patterns));
  }
  return filters.join(QStringLiteral(";;"));
}

bool ExecuteFileDialog(QWidget* owner, const QString& defaultExtension, const QString& filter,
                       const QString& initialFolder, const QString& title, QString& fileName, bool open, unsigned flags,
                       int filterIndex) {
  // The dialog belongs to the application's main window: without one recorded at start-up it is
  // not shown at all (raises "MainApplicationHandle not set").
  MainApplicationHandle();
  FileDialogRequest request;
  request.save = !open;
  request.title = title;
  request.initialFolder = initialFolder;
  request.defaultExtension = defaultExtension;
  request.filter = FileDialogFilterToQt(filter);
  // Negative indexes count as 0, the first filter.
  request.filterIndex = filterIndex > 0 ? filterIndex : 0;
  // Only these two flags reach the request; every other flag bit is ignored here.
  request.mustExist = (flags & OFN_FILEMUSTEXIST) != 0;
  request.confirmOverwrite = (flags & OFN_OVERWRITEPROMPT) != 0;
  request.owner = owner;
  return DialogService().FileQuery(request, fileName);
}

bool OpenFileDialog(QWidget* owner, const QString& defaultExtension, const QString& filter, const QString& initialFolder,
                    const QString& title, QString& fileName, unsigned flags) {
  return ExecuteFileDialog(owner, defaultExtension, filter, initialFolder, title, fileName, true, flags, 0);
}

bool SaveFileDialog(QWidget* owner, const QString& defaultExtension, const QString& filter, const QString& initialFolder,
                    const QString& title, QString& fileName, unsigned flags, int filterIndex) {
  return ExecuteFileDialog(owner, defaultExtension, filter, initialFolder, title, fileName, false, flags, filterIndex);
}

int RunWithTaskWindowsDisabled(const std::function<int()>& function) {
  struct Restore {
    // Active window and focus are captured before any window is disabled. QPointer lets windows
    // destroyed while function runs be skipped in the destructor.
    QPointer<QWidget> active = QApplication::activeWindow();
    QPointer<QWidget> focus = QApplication::focusWidget();
    QList<QPointer<QWidget>> disabled;
    Restore() {
      for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isEnabled()) {
          window->setEnabled(false);
          disabled << window;
        }
    }
    ~Restore() {
      for (const QPointer<QWidget>& window : disabled)
        if (window) window->setEnabled(true);
      if (active) active->activateWindow();
      if (focus) focus->setFocus();
    }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;
  } restore;
  return function();
}

void CenterDialogOnMonitor(QWidget* window) {
  if (window == nullptr) return;
  const QWidget* reference = QApplication::activeWindow() != nullptr ? QApplication::activeWindow() : ApplicationMainForm();
  const QScreen* screen = reference != nullptr ? reference->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect monitor = screen->geometry();
  // Uses the full screen geometry: e.g. an 800×600 window on a 1920×1080 screen at the origin goes
  // to (560, 160).
  window->move(monitor.left() + (monitor.width() - window->width()) / 2,
               monitor.top() + (monitor.height() - window->height()) / 3);
}

// --- TVQDialogService ---

int TVQDialogService::ShowMessage(const DialogRequest& request) {
  // Works on a copy, so the check box state at close is dropped.
  bool checked = request.verificationChecked;
  return ShowMessageVerify(request, checked);
}

int TVQDialogService::ShowMessageVerify(const DialogRequest& request, bool& verificationChecked) {
  // An owner that is not a widget counts as none: no parent, and no positioning relative to a
  // window.
  auto* ownerWidget = qobject_cast<QWidget*>(request.owner);
  TVQTaskDialog dialog(ownerWidget);
  dialog.SetTitle(request.caption);
  dialog.SetMainInstruction(TextToHtml(request.text, true, true));
  dialog.SetMainIcon(iconOf(request.type));
  // The common buttons are cleared so that only the request's buttons appear, each with its modal
  // result as its id; ButtonResult therefore returns that result.
  dialog.SetCommonButtons({});
  dialog.SetVerificationText(request.verificationText);
  TLMDTaskDialogFlags flags = dialog.Flags();
  if (ownerWidget != nullptr) flags.Include(tdfPositionRelativeToWindow);
  if (request.verificationChecked) flags.Include(tdfVerificationFlagChecked);
  dialog.SetFlags(flags);
  // A request without buttons still gets one mrOk button, so the dialog always has a button that
  // closes it.
  const QList<int> results = request.buttons.isEmpty() ? QList<int>{mrOk} : request.buttons;
  for (qsizetype i = 0; i < results.size(); ++i) {
    TVQTaskDlgButton* button = dialog.Buttons().Add();
    const QString own = i < request.buttonCaptions.size() ? request.buttonCaptions.at(i) : QString();
    // An empty own caption falls back to the translated standard caption of the result.
    button->Caption = own.isEmpty() ? ModalResultCaption(results.at(i)) : own;
    button->ButtonId = results.at(i);
    if (results.at(i) == request.defaultButton) button->SetIsDefault(true);
  }
  // Details without expander texts still get an expander a user can read.
  const bool details = !request.details.isEmpty();
  dialog.SetCollapsedControlText(details && request.collapsedControlText.isEmpty()
                                     ? TranslateWide(QStringLiteral("!!Details anzeigen"))
                                     : request.collapsedControlText);
  dialog.SetExpandedControlText(details && request.expandedControlText.isEmpty()
                                    ? TranslateWide(QStringLiteral("!!Details ausblenden"))
                                    : request.expandedControlText);
  // The details are passed unconverted, unlike the main text, which goes through TextToHtml with
  // both flags set.
  dialog.SetExpandedInformation(request.details);
  dialog.Execute();
  verificationChecked = dialog.VerificationChecked();
  return dialog.ButtonResult();
}

bool TVQDialogService::InputQuery(const QString& caption, const QString& prompt, QString& value, bool password) {
  TElInputDialog dialog;
  dialog.OkCaption = TranslateWide(QStringLiteral("!!OK"));
  dialog.CancelCaption = TranslateWide(QStringLiteral("!!Abbrechen"));
  dialog.Caption = caption;
  dialog.Prompt = prompt;
  dialog.Value = value;
  if (password) dialog.PasswordChar = QStringLiteral("*");
  // On cancel, value keeps what the caller passed in.
  if (!dialog.Execute()) return false;
  value = dialog.Value;
  return true;
}

bool TVQDialogService::FileQuery(const FileDialogRequest& request, QString& fileName) {
  // Names from configurations may be written the Windows way.
  QFileDialog dialog(nullptr, request.title, platform::toFileSystemPath(request.initialFolder));
  // AnyFile also allows a name that does not exist yet, which saving needs.
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  if (!request.defaultExtension.isEmpty()) dialog.setDefaultSuffix(request.defaultExtension);
  if (!request.filter.isEmpty()) {
    // The split on ";;" undoes the join in FileDialogFilterToQt, so filterIndex counts these
    // entries from 1; an index out of range keeps the dialog's own choice.
    const QStringList filters = request.filter.split(QStringLiteral(";;"));
    dialog.setNameFilters(filters);
    if (request.filterIndex > 0 && request.filterIndex <= filters.size())
      dialog.selectNameFilter(filters.at(request.filterIndex - 1));
  }
  if (!fileName.isEmpty()) dialog.selectFile(platform::toFileSystemPath(fileName));
  // The size must be set before centring, because CenterDialogOnMonitor computes the position from
  // the window's current width and height.
  dialog.resize(dialog.sizeHint());
  CenterDialogOnMonitor(&dialog);
  // The dialog is not yet visible here, so RunWithTaskWindowsDisabled leaves it enabled and
  // disables only the other windows.
  const int accepted = RunWithTaskWindowsDisabled([&dialog] { return dialog.exec(); });
  // Accepting without a selection also counts as cancelled, and fileName stays unchanged.
  if (accepted != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().first();
  return true;
}

void InitializeVQDialogs(ApplicationContext& context) {
  // The new service is passed to context.Own, and the address Own returns becomes the context's
  // dialog service.
  context.Provide({.dialogs = &context.Own(std::make_unique<TVQDialogService>())});
}
