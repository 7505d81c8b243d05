#pragma once
// The one road every message box, question and input box of the system takes.
//
// Low layers (a file routine that must ask the user) call the service declared here; the user
// interface installs the implementation that draws the system's own dialog forms. Without a user
// interface -- the unattended installation, the tests -- a non-interactive service answers every
// question with its default button and logs the text, so nothing ever blocks without a user.

#include <QList>
#include <QString>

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
};

// The modal result a request gives when nobody answers: its default button, else its first.
int DefaultAnswer(const DialogRequest& request);

class IDialogService {
 public:
  virtual ~IDialogService() = default;
  // Shows a message with buttons; returns the modal result of the button chosen.
  virtual int ShowMessage(const DialogRequest& request) = 0;
  // Asks for one line of text; value holds the default and receives the answer. False when
  // the user cancelled.
  virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool password) = 0;
};

// Answers with the defaults and hands each text to a log sink (standard error by default).
class TNonInteractiveDialogService final : public IDialogService {
 public:
  using LogSink = std::function<void(const QString&)>;
  explicit TNonInteractiveDialogService(LogSink sink = {});
  int ShowMessage(const DialogRequest& request) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value, bool password) override;

 private:
  LogSink sink_;
};

// The service in force. The process has one user interface, so the service is process-wide;
// it is installed once at start-up (or by a test) and is the non-interactive one until then.
IDialogService& DialogService();
// Installs a service (nullptr restores the non-interactive one); returns the one it replaces.
IDialogService* SetDialogService(IDialogService* service);
