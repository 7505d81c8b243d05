#pragma once
// The external-program component: starts one program (an external installer) and, when asked,
// watches it on a worker thread until it ends, reporting through events on the thread that owns
// the component.
//
// A program is started with an argument vector, never through a shell: the parameters are cut
// into arguments as a command line is (blanks separate, double quotes group). Names written as
// on Windows are found without regard to letter case, and "setup.exe" is also tried as "setup".
// Linux programs choose their own windows, so the show option is kept but has no effect.
//
// Events, always on the owner's thread and in this order: OnAppStarted once the program runs;
// OnProgress about every 10 ms while it is watched; OnError with the exit code for every outcome
// (0 and an empty text included); OnAppFinished when the watch has ended and poNoteExit is set.
// After Stop no event is raised. The owner's thread must keep its events flowing (an event loop,
// or ProcessMessages) for the events to arrive; Start, Stop and the destructor never block it
// against the worker.
//
// Exit codes besides the program's own (a program ended by a signal reports 128 + the signal):

#include "foundation/base/Classes.h"
#include "foundation/base/EnumSet.h"
#include "foundation/base/VQTypes.h"

#include "platform/ChildProcess.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// The program file does not exist; the text is "!!Datei nicht gefunden:" and the path.
inline constexpr quint32 kExitFileNotFound = 2;
// The program still ran when the watch ended (nothing is watched without wait options).
inline constexpr quint32 kExitStillActive = 259;
// NeedAdmin is set and the process's user may not administer the system.
inline constexpr quint32 kExitNotAdministrator = 500050;
// With poForceExit, reported to OnAppFinished only: nothing could be done, the program ended
// after it was asked to (also when it had ended by itself), or it was ended by force
// ("!!Fehler oder Abbruch durch Benutzer").
inline constexpr quint32 kExitNotClosed = 50000;
inline constexpr quint32 kExitClosed = 50001;
inline constexpr quint32 kExitTerminated = 50002;
// The program exists but could not be started; the text is the system's reason and the path.
inline constexpr quint32 kExitStartFailed = 50003;

enum TShowWindowOptions { swHide, swRestore, swShow, swShowDefault, swShowNormal };
// The Windows show command of an option: SW_HIDE 0, SW_RESTORE 9, SW_SHOW 5, SW_SHOWDEFAULT 10,
// SW_SHOWNORMAL 1.
int ShowWindowCommand(TShowWindowOptions option);

// poNoteExit: report the program's end to OnAppFinished. poForceExit: close the program when the
// watch ends (SIGTERM, and SIGKILL when it still runs 40 ms later). Any option also means: wait
// for the program.
enum TProcessOption { poNoteExit, poForceExit };
using TProcessOptions = TEnumSet<TProcessOption>;

class TStartProcThread;

class TVQStartExtPrg : public QObject {
 public:
  using TProgErrorEvent = std::function<void(QObject* sender, quint32 exitCode, const QString& errMsg)>;
  using TProgFinishEvent = std::function<void(QObject* sender, quint32 exitCode)>;

  explicit TVQStartExtPrg(QObject* owner = nullptr);
  // Stops a running watch (without its events) and waits for the worker.
  ~TVQStartExtPrg() override;
  TVQStartExtPrg(const TVQStartExtPrg&) = delete;
  TVQStartExtPrg& operator=(const TVQStartExtPrg&) = delete;

  // Ends the previous worker, then starts the program on a new one, unless a watch is active.
  void Start();
  // Ends the watch: no more events; the program is closed when poForceExit is set, and keeps
  // running otherwise.
  void Stop();
  // A program is being watched: wait options are set and the worker has neither been stopped
  // nor finished.
  bool Active() const;

  const QString& AppPathAndName() const { return appPathAndName_; }
  // Also sets AppPath (its folder) and AppFilename. Ignored while Active.
  void SetAppPathAndName(const QString& path);
  const QString& AppPath() const { return appPath_; }
  // The folder, without a trailing delimiter; with a file name set, AppPathAndName follows.
  void SetAppPath(const QString& path);
  const QString& AppFilename() const { return appFilename_; }
  void SetAppFilename(const QString& fileName);
  // The program's current folder; AppPath when empty.
  const QString& StartPath() const { return startPath_; }
  void SetStartPath(const QString& path) { startPath_ = path; }
  const QString& CmdLine() const { return cmdLine_; }
  void SetCmdLine(const QString& parameters);
  TShowWindowOptions ShowWindow() const { return showWindow_; }
  void SetShowWindow(TShowWindowOptions option);
  TProcessOptions WaitOptions() const { return waitOptions_; }
  void SetWaitOptions(TProcessOptions options);
  // The program has started and takes input (on Linux: once it runs).
  bool AppReady() const { return appReady_; }
  // Start only when the process's user may administer the system.
  bool NeedAdmin() const { return needAdmin_; }
  void SetNeedAdmin(bool needAdmin) { needAdmin_ = needAdmin; }
  bool TrimCmdLine() const { return trimCmdLine_; }
  void SetTrimCmdLine(bool trim) { trimCmdLine_ = trim; }

  void SetOnError(TProgErrorEvent handler) { onError_ = std::move(handler); }
  void SetOnAppFinished(TProgFinishEvent handler) { onAppFinished_ = std::move(handler); }
  void SetOnAppStarted(TNotifyEvent handler) { onAppStarted_ = std::move(handler); }
  void SetOnProgress(TNotifyEvent handler) { onProgress_ = std::move(handler); }

  // The text without one trailing delimiter, and without a second one when two follow.
  static QString StripBackslash(const QString& text);

 private:
  friend class TStartProcThread;

  QString appPathAndName_;
  QString appPath_;
  QString appFilename_;
  QString startPath_;
  QString cmdLine_;
  TProgFinishEvent onAppFinished_;
  TShowWindowOptions showWindow_ = swShow;
  std::unique_ptr<TStartProcThread> worker_;
  TProcessOptions waitOptions_;
  bool appReady_ = false;
  TNotifyEvent onAppStarted_;
  TProgErrorEvent onError_;
  bool needAdmin_ = false;
  bool trimCmdLine_ = true;
  TNotifyEvent onProgress_;
};

// The worker of TVQStartExtPrg: starts the program, watches it, and hands its reports to the
// owner's thread. Created by Start; runs at once.
class TStartProcThread final : public TVQThread {
 public:
  explicit TStartProcThread(TVQStartExtPrg* owner);
  // Stops the watch and waits for the worker, running the calls it hands over meanwhile.
  ~TStartProcThread() override;
  TStartProcThread(const TStartProcThread&) = delete;
  TStartProcThread& operator=(const TStartProcThread&) = delete;

  // Both are final once HasFinished.
  quint32 ExitCode() const { return exitCode_.load(); }
  QString ErrorText() const;
  // The worker's last step (closing the program, OnAppFinished) has run on the owner's thread.
  bool HasFinished() const { return finished_.load(); }
  // Waits until the worker has ended. On the owner's thread, the calls the worker hands over
  // run meanwhile, so neither waits for the other.
  void WaitForFinish();
  // Whether the owner's thread is inside a call the worker handed over.
  bool InSynchronizedCall() const { return inCall_; }

  // Closes a process of this one: asks it to end (SIGTERM) and, when it still runs after the
  // given milliseconds, ends it (SIGKILL). 0: nothing could be done (the own process, a process
  // that cannot be reached, a failed kill); 1: it ended within the time; 2: it was killed.
  static int CloseProcessGently(pid_t processId, int milliseconds);

 protected:
  void Execute() override;

 private:
  // What the worker reads of its owner, taken when it is created.
  struct Settings {
    QString appPathAndName;
    QString appPath;
    QString startPath;
    QString cmdLine;
    TProcessOptions waitOptions;
    bool needAdmin = false;
    bool trimCmdLine = true;
  };

  void Watch();
  // Runs the method on the owner's thread and waits until it has run.
  void Synchronize(void (TStartProcThread::*method)());
  // On the owner's thread: runs the call the worker waits for, if any.
  void RunSynchronizedCall();
  void SetErrorText(quint32 code);
  void ReportResult();
  void NotifyStarted();
  void NotifyProgress();
  void Finished();
  void NotifyFinished();

  TVQStartExtPrg* owner_;
  Settings settings_;
  platform::ChildProcess process_;
  std::atomic<quint32> exitCode_{0};
  QString errorText_;  // written by the worker before it hands over, read by the owner's thread
  std::atomic<bool> finished_{false};
  bool inCall_ = false;

  mutable std::mutex callMutex_;
  std::condition_variable callDone_;
  void (TStartProcThread::*pendingCall_)() = nullptr;
};
