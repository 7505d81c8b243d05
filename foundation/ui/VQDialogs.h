#pragma once
// The routines every part of the system uses to tell the user something, ask a question, ask for
// a line of text or for a file name.
//
// They all go through the dialog service of the application context
// (foundation/base/ApplicationContext.h): tests script the answers, the unattended installation
// answers with the defaults, and TVQDialogService, which the interactive program puts into its
// context, shows the system's own forms -- a task dialog whose buttons carry the modal results,
// the input box, the file dialogs.

#include "foundation/base/ApplicationContext.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/EnumSet.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <functional>

// The button kinds of a message, in the order they are shown.
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TEnumSet<TMsgDlgBtn>;

inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The modal result of a kind (Help: none, 0).
int MsgDlgButtonResult(TMsgDlgBtn kind);
// The translated caption of a kind.
QString MsgDlgButtonCaption(TMsgDlgBtn kind);
// The translated caption of the kind whose modal result this is; empty for none.
QString ModalResultCaption(int modalResult);

// The core of the message boxes: returns the modal result of the button that closed the dialog,
// 0 when none did. The message is plain text; the expanded information and the expander texts
// are shown as given. Help is never shown. Empty or missing custom captions keep the standard
// caption of their button. verificationChecked gives the check box's starting state and receives
// its final one.
int ShowMessageDialog(QWidget* owner, const QString& title, int reserved, const QString& message,
                      const QString& expandedInformation, TMsgDlgType type, TMsgDlgButtons buttons,
                      TMsgDlgBtn defaultButton, const QStringList* customCaptions, const QString& collapsedControlText,
                      const QString& expandedControlText, const QString& verificationText, bool& verificationChecked);
int ShowMessageDialogVerify(QWidget* owner, const QString& title, int reserved, const QString& message,
                            TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
                            const QStringList* customCaptions, const QString& verificationText,
                            bool& verificationChecked);
int MessageDialogCaptions(QWidget* owner, const QString& title, int reserved, const QString& message, TMsgDlgType type,
                          TMsgDlgButtons buttons, TMsgDlgBtn defaultButton, const QStringList& customCaptions);
int MessageDialogVerify(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
                        const QString& verificationText, bool& verificationChecked, QWidget* owner = nullptr);
int MessageDialog(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons);
int MessageDialogEx(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton,
                    QWidget* owner = nullptr);
int ShowInformation(const QString& message);
int ShowWarning(const QString& message);
int ShowError(const QString& message);
int ShowErrorMessage(const QString& message);
int ShowExceptionMessage(const std::exception& exception);
// Asks with No, captioned with the details caption, and OK (the default): 7 for the details
// button, 1 for OK.
int MessageDialogWithDetails(const QString& message, const QString& detailsCaption, TMsgDlgType type);

// The title of the message boxes: the application's title, or, when the main form is one of the
// system's forms, its title (without the file it shows) with every "&" doubled.
QString DefaultDialogTitle();

// The text escaped for the dialogs' HTML labels, character by character: characters from 128 on
// (a pair of surrogates as the one character it makes) and " & < > as numeric references; a
// line break (CR LF, or a lone LF) followed by more text as "<br>" with lineBreaks, else as a
// non-breaking space with nonBreakingSpaces, else nothing; a line break at the very end and a
// lone CR give nothing; a blank as a non-breaking space with nonBreakingSpaces.
QString TextToHtml(const QString& text, bool nonBreakingSpaces, bool lineBreaks);

// The input box; true, with value set to the text typed, on OK. The prompt is plain text unless
// promptIsHtml.
bool ShowInputDialog(const QString& caption, const QString& prompt, QString& value, bool promptIsHtml);

// Flags of the file dialogs (the common dialogs' values).
enum : unsigned {
  OFN_READONLY = 0x1,
  OFN_OVERWRITEPROMPT = 0x2,
  OFN_HIDEREADONLY = 0x4,
  OFN_NOCHANGEDIR = 0x8,
  OFN_ALLOWMULTISELECT = 0x200,
  OFN_PATHMUSTEXIST = 0x800,
  OFN_FILEMUSTEXIST = 0x1000,
  OFN_CREATEPROMPT = 0x2000,
};

// A filter of the design, "Description|pattern;pattern|...", in the toolkit's form:
// "Description (pattern pattern);;...". A lone item is a pattern by itself.
QString FileDialogFilterToQt(const QString& filter);

// Asks for a file to open or to save; true, with fileName set, when the user chose one. The
// owner is not used; filterIndex counts from 1, 0 keeps the first filter. Raises Exception
// "MainApplicationHandle not set" before the start-up recorded the application (VQForms.h).
bool OpenFileDialog(QWidget* owner, const QString& defaultExtension, const QString& filter, const QString& initialFolder,
                    const QString& title, QString& fileName, unsigned flags);
bool SaveFileDialog(QWidget* owner, const QString& defaultExtension, const QString& filter, const QString& initialFolder,
                    const QString& title, QString& fileName, unsigned flags, int filterIndex);
bool ExecuteFileDialog(QWidget* owner, const QString& defaultExtension, const QString& filter,
                       const QString& initialFolder, const QString& title, QString& fileName, bool open, unsigned flags,
                       int filterIndex);

// Runs the function with every other window of the application disabled; afterwards, also after
// an exception, enables them again and gives the focus back.
int RunWithTaskWindowsDisabled(const std::function<int()>& function);

// Moves the window to the middle of the monitor of the active form (else of the main form, else
// the first monitor), a third of the free height from the top.
void CenterDialogOnMonitor(QWidget* window);

// The dialog service of the interactive program: shows the system's own forms.
class TVQDialogService final : public IDialogService {
 public:
  int ShowMessage(const DialogRequest& request) override;
  int ShowMessageVerify(const DialogRequest& request, bool& verificationChecked) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool password) override;
  bool FileQuery(const FileDialogRequest& request, QString& fileName) override;
};

// Start-up step of this unit in the interactive program: the context's dialog service becomes
// TVQDialogService.
void InitializeVQDialogs(ApplicationContext& context);
