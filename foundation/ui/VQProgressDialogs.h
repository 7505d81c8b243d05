#pragma once
// The two progress dialogs.
//
// TVQFortDLG is shown by a long loop on the user-interface thread: the loop feeds it texts and
// positions and asks Cancelled now and then, which keeps the dialog alive and reports the Abbruch
// button. TVQProgressDialog runs one worker thread (TProgressWorkThread) or one job modally and
// closes itself when the work is done; the worker reports lines through ReportProgressText.

#include "foundation/base/Classes.h"
#include "foundation/base/VQTypes.h"
#include "foundation/ui/VQForms.h"

#include <QMutex>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <exception>

class QGroupBox;
class QLabel;
class QListWidget;
class TVQBiAutoProgress;
class TVQButtonPanel;
class TVQProgressBar;
class TVQTitle;

class TVQFortDLG : public TVQForm {
  Q_OBJECT
 public:
  explicit TVQFortDLG(QWidget* owner = nullptr);

  bool IsProgressForm() const override { return true; }

  // Starts an operation: clears the cancel flag, shows the title, the Abbruch button and the bar
  // as asked, empties the bar and shows the dialog at once -- or, delayed, only when the
  // operation is still going on after a second.
  void Start(const QString& title, bool showCancelButton, bool showProgressBar, bool delayed);
  void SetText(const QString& text);
  void SetMax(int max);
  int GetMax() const;
  void SetPosition(int position);
  void ShowProgressBar(bool show);
  // Keeps the dialog alive, then tells whether Abbruch was clicked since Start.
  bool Cancelled();
  // Lets the dialog paint and take its own input; input meant for other windows is dropped, so
  // that the loop that polls is not re-entered. A delayed dialog shows after a second.
  void PumpMessages();

  TVQTitle* VQTitle() const { return title_; }
  QLabel* LabelText() const { return labelText_; }
  QLabel* Image1() const { return image_; }
  TVQProgressBar* ProgressBar() const { return progressBar_; }
  TVQButtonPanel* ButtonPanel() const { return buttonPanel_; }

  // Escape: the dialog stays while its operation runs (its owner hides it at the end); with the
  // Abbruch button shown it asks for the cancel as the button does.
  void reject() override;

 private:
  void showNow();

  TVQTitle* title_ = nullptr;
  QGroupBox* groupBox_ = nullptr;
  QLabel* image_ = nullptr;
  QLabel* labelText_ = nullptr;
  QWidget* progressPanel_ = nullptr;
  TVQProgressBar* progressBar_ = nullptr;
  TVQButtonPanel* buttonPanel_ = nullptr;
  bool cancelled_ = false;
  bool delayed_ = false;
  qint64 startTime_ = 0;
};

class TVQProgressDialog;

// The worker of a progress dialog. Subclasses do the work in Execute and set Result; an exception
// that ends Execute counts as a failure.
class TProgressWorkThread : public TVQThread {
 public:
  using TVQThread::TVQThread;

  // The dialog showing the work; set before the thread starts.
  TVQProgressDialog* Dialog = nullptr;
  std::atomic<bool> Result{false};

  QString LastText() const;
  void SetLastText(const QString& text);

 private:
  mutable QMutex mutex_;
  QString lastText_;
};

// A job run on the user-interface thread by a progress dialog.
class TProgressJob {
 public:
  virtual ~TProgressJob() = default;
  TVQProgressDialog* Dialog = nullptr;
  // Does the work; the dialog's answer.
  virtual bool Run() = 0;
};

class TVQProgressDialog : public TVQForm {
  Q_OBJECT
 public:
  explicit TVQProgressDialog(QWidget* owner = nullptr);

  void SetThread(TProgressWorkThread* thread) { thread_ = thread; }
  void SetJob(TProgressJob* job) { job_ = job; }
  // Shows the Abbruch button, which calls the handler with the dialog.
  void SetCancelHandler(TNotifyEvent handler);
  void ShowMarquee(bool show);
  // Appends a line to the list and scrolls to it.
  void AddMessage(const QString& text);
  bool Result() const { return result_; }
  // The exception the job raised; the dialog closed because of it.
  std::exception_ptr JobException() const { return jobException_; }

  TVQTitle* VQTitle() const { return title_; }
  QListWidget* Messages() const { return messages_; }
  TVQBiAutoProgress* Marquee() const { return marquee_; }
  TVQProgressBar* ProgressBar() const { return progressBar_; }
  TVQButtonPanel* ButtonPanel() const { return buttonPanel_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ThreadTerminated();
  void runJob();

  TVQTitle* title_ = nullptr;
  QListWidget* messages_ = nullptr;
  QWidget* marqueePanel_ = nullptr;
  TVQBiAutoProgress* marquee_ = nullptr;
  QWidget* progressPanel_ = nullptr;
  TVQProgressBar* progressBar_ = nullptr;
  TVQButtonPanel* buttonPanel_ = nullptr;
  QTimer timer_;
  TProgressWorkThread* thread_ = nullptr;
  TProgressJob* job_ = nullptr;
  bool result_ = false;
  bool started_ = false;
  TNotifyEvent cancelHandler_;
  std::exception_ptr jobException_;
};

// Shows the modal progress dialog for the worker thread (started when the dialog shows) or the
// job (run 10 ms after), and gives the work's result when it ends. An exception of the system's
// Exception family on the way is shown and answers false; any other passes on.
bool RunProgressDialog(const QString& caption, const QString& title, TProgressWorkThread* thread, TProgressJob* job,
                       TNotifyEvent cancelHandler = {});

// Called on the worker thread: the text becomes the thread's last text and is added to its
// dialog's list on the user-interface thread.
void ReportProgressText(TProgressWorkThread* thread, const QString& text);
