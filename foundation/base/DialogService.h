#pragma once
// The one road every message box, question and input box of the system takes.
//
// Low layers (a file routine that must ask the user) call the service declared here; the user
// interface puts the implementation that draws the system's own dialog forms into the
// application context (ApplicationContext.h). Without a user interface -- the unattended
// installation, the tests -- a non-interactive service answers every question with its default
// button and logs the text, so nothing ever blocks without a user.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Modal results, as the dialogs return them.
enum TModalResult {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
};

struct DialogRequest {
  TMsgDlgType type = mtInformation;
  QString caption;
  QString text;
  QString details;        // optional text behind a "details" expander
  QList<int> buttons;     // modal results of the buttons, in the order shown; empty means OK
  int defaultButton = 0;  // modal result of the default button; 0 means the first button
  // Own captions of the buttons, by position; a missing or empty entry keeps the standard caption.
  QStringList buttonCaptions;
  // Captions of the details expander while closed and while open; standard captions when empty.
  QString collapsedControlText;
  QString expandedControlText;
  // A check box under the message (such as "do not ask again"); none when empty.
  QString verificationText;
  bool verificationChecked = false;  // its state when the dialog opens
  // The window the dialog belongs to; nullptr for none.
  QObject* owner = nullptr;
};

// A question for a file name to open or to save.
struct FileDialogRequest {
  bool save = false;
  QString title;             // empty: the standard title
  QString initialFolder;     // empty: the current folder
  QString defaultExtension;  // without the dot; given to a name the user types without one
  QString filter;            // name filters in the toolkit's form: "Logs (*.log);;All files (*)"
  int filterIndex = 0;       // the filter chosen at the start, from 1; 0 means the first
  bool mustExist = false;    // only an existing file may be chosen
  bool confirmOverwrite = false;
  QObject* owner = nullptr;
};

// The modal result a request gives when nobody answers: its default button, else its first.
int DefaultAnswer(const DialogRequest& request);

class IDialogService {
 public:
  virtual ~IDialogService() = default;
  // Shows a message with buttons; returns the modal result of the button chosen.
  virtual int ShowMessage(const DialogRequest& request) = 0;
  // As ShowMessage; verificationChecked receives the state of the request's check box when the
  // dialog closes. Services without a check box keep its starting state.
  virtual int ShowMessageVerify(const DialogRequest& request, bool& verificationChecked) {
    verificationChecked = request.verificationChecked;
    return ShowMessage(request);
  }
  // Asks for one line of text; value holds the default and receives the answer. False when
  // the user cancelled.
  virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool password) = 0;
  // Asks for a file name; fileName holds the proposal and receives the answer. False, with
  // fileName unchanged, when the user cancelled.
  virtual bool FileQuery(const FileDialogRequest& request, QString& fileName) = 0;
};

// Answers with the defaults and hands each text to a log sink (standard error by default).
class TNonInteractiveDialogService final : public IDialogService {
 public:
  using LogSink = std::function<void(const QString&)>;
  explicit TNonInteractiveDialogService(LogSink sink = {});
  int ShowMessage(const DialogRequest& request) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool password) override;
  bool FileQuery(const FileDialogRequest& request, QString& fileName) override;

 private:
  LogSink sink_;
};

// The dialog service of the current application context (ApplicationContext.h).
IDialogService& DialogService();
