/*
 * Starts an external program on a worker thread and, when wait options are set, watches it until
 * it ends. Start creates a TStartProcThread that copies the owner's settings and runs at once. The
 * worker hands each event to the owner's thread through Synchronize, which posts a queued call and
 * blocks until RunSynchronizedCall has run it there. WaitForFinish runs these pending calls while
 * it waits, so the owner and the worker never wait for each other. Finished is always the worker's
 * last handed-over call, whatever happened before.
 */
#include "foundation/system/VQStartExtPrg.h"

#include "foundation/base/ApplicationServices.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/VQExceptions.h"
#include "foundation/system/_4process.h"

#include "platform/LastError.h"
#include "platform/PathConvention.h"
#include "platform/ProcessLauncher.h"
#include "platform/SystemInfo.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace {

// How often the worker looks whether the program has ended, and how long a program may take to
// end after it was asked to before it is ended by force.
constexpr int kWatchIntervalMs = 10;
// Also passed to CloseProcessGently by Finished when poForceExit is set.
constexpr int kCloseWaitMs = 40;


// An account that cannot be determined counts as not allowed.
bool mayAdministrate() {
  const auto account = platform::processAccount();
  return account && platform::isAdministratorAccount(*account);
}

}  // namespace

int ShowWindowCommand(TShowWindowOptions option) {
  switch (option) {
    case swHide: return SW_HIDE;
    case swRestore: return SW_RESTORE;
    case swShow: return SW_SHOW;
    case swShowDefault: return SW_SHOWDEFAULT;
    case swShowNormal: return SW_SHOWNORMAL;
  }
  // Reached only for values outside the enum.
  return SW_SHOW;
}

// ---- TVQStartExtPrg ---------------------------------------------------------------------------

TVQStartExtPrg::TVQStartExtPrg(QObject* owner) : QObject(owner) {}

// Resetting runs the worker's destructor, which stops it and waits while running its handed-over
// calls; nothing may escape a destructor, so errors are dropped.
TVQStartExtPrg::~TVQStartExtPrg() {
  try {
    if (worker_) worker_->Terminate();
    worker_.reset();
  } catch (const std::exception&) {
  }
}

void TVQStartExtPrg::Start() {
  if (worker_) {
    if (worker_->InSynchronizedCall()) {
      // Start from one of the worker's own events: that worker can only finish once the event
      // has returned, so it is let go to finish on its own, without further events.
      worker_->Terminate();
      // Deleting it here would wait for a worker that is itself waiting for this very event to
      // return; deleteLater lets the event loop destroy it once the event has unwound.
      worker_.release()->deleteLater();
    } else {
      // Destroys the old worker, stopping its watch and waiting for it.
      worker_.reset();
    }
  }
  if (Active()) return;
  // Cleared before the new worker exists, so AppReady only ever reports the new program.
  appReady_ = false;
  // The worker copies the settings now, so setter calls made afterwards never reach this program.
  worker_ = std::make_unique<TStartProcThread>(this);
}

void TVQStartExtPrg::Stop() {
  if (worker_) worker_->Terminate();
}

// Without wait options this is always false, so the setters always take effect then.
bool TVQStartExtPrg::Active() const {
  return !waitOptions_.IsEmpty() && worker_ && !worker_->Terminated() && !worker_->HasFinished();
}

// Both parts are derived again, and StripBackslash removes a trailing delimiter from the extracted
// folder.
void TVQStartExtPrg::SetAppPathAndName(const QString& path) {
  if (Active() || path == appPathAndName_) return;
  appPathAndName_ = path;
  appPath_ = StripBackslash(WideExtractFileDir(path));
  appFilename_ = WideExtractFileName(path);
}

// The full path is rebuilt only when both parts are set; otherwise the earlier full path stays.
void TVQStartExtPrg::SetAppPath(const QString& path) {
  if (Active()) return;
  appPath_ = StripBackslash(path);
  if (!appPath_.isEmpty() && !appFilename_.isEmpty())
    appPathAndName_ = appPath_ + platform::delimiterFor(appPath_) + appFilename_;
}

void TVQStartExtPrg::SetAppFilename(const QString& fileName) {
  if (Active()) return;
  appFilename_ = fileName;
  if (!appPath_.isEmpty() && !appFilename_.isEmpty())
    appPathAndName_ = appPath_ + platform::delimiterFor(appPath_) + appFilename_;
}

void TVQStartExtPrg::SetCmdLine(const QString& parameters) {
  if (!Active()) cmdLine_ = parameters;
}

void TVQStartExtPrg::SetShowWindow(TShowWindowOptions option) {
  if (!Active()) showWindow_ = option;
}

void TVQStartExtPrg::SetWaitOptions(TProcessOptions options) {
  if (!Active()) waitOptions_ = options;
}

// "C:\a\\" gives "C:\a"; with three trailing delimiters one is left.
QString TVQStartExtPrg::StripBackslash(const QString& text) {
  QString result = text;
  if (!result.isEmpty() && platform::isPathDelimiter(result.back())) {
    result.chop(1);
    if (!result.isEmpty() && platform::isPathDelimiter(result.back())) result.chop(1);
  }
  return result;
}

// ---- TStartProcThread -------------------------------------------------------------------------

TStartProcThread::TStartProcThread(TVQStartExtPrg* owner) : owner_(owner) {
  DebugTrace(QStringLiteral("CreateThread"));
  // The worker reads only this copy, so the owner's fields may change on its thread without a
  // race.
  settings_.appPathAndName = owner->appPathAndName_;
  settings_.appPath = owner->appPath_;
  settings_.startPath = owner->startPath_;
  settings_.cmdLine = owner->cmdLine_;
  settings_.waitOptions = owner->waitOptions_;
  settings_.needAdmin = owner->needAdmin_;
  settings_.trimCmdLine = owner->trimCmdLine_;
  // Must follow the copy, since Execute reads settings_ at once.
  Start();
}

TStartProcThread::~TStartProcThread() {
  // Stopping first lets the watch loop end, so the wait below does not last as long as the
  // program.
  Terminate();
  WaitForFinish();
}

QString TStartProcThread::ErrorText() const {
  std::lock_guard lock(callMutex_);
  return errorText_;
}

void TStartProcThread::WaitForFinish() {
  // Waiting on itself would never end.
  if (QThread::currentThread() == this) return;
  const bool ownerThread = QThread::currentThread() == thread();
  // On the owner's thread the worker may be blocked in Synchronize waiting for this thread, so the
  // pending call is run between 10 ms waits.
  while (!wait(QDeadlineTimer(kWatchIntervalMs)))
    if (ownerThread) RunSynchronizedCall();
}

void TStartProcThread::Synchronize(void (TStartProcThread::*method)()) {
  std::unique_lock lock(callMutex_);
  pendingCall_ = method;
  // Either this queued invocation or WaitForFinish runs the call; whichever comes second finds
  // nothing pending and returns.
  QMetaObject::invokeMethod(this, [this] { RunSynchronizedCall(); }, Qt::QueuedConnection);
  callDone_.wait(lock, [this] { return pendingCall_ == nullptr; });
}

void TStartProcThread::RunSynchronizedCall() {
  void (TStartProcThread::*method)() = nullptr;
  {
    std::lock_guard lock(callMutex_);
    method = pendingCall_;
  }
  // inCall_ stops a handler that pumps events from running the same call again inside itself.
  if (method == nullptr || inCall_) return;
  inCall_ = true;
  try {
    (this->*method)();
  } catch (const std::exception& e) {
    // Errors are handed to the application so the pending call is still cleared below and the
    // worker is released.
    ApplicationHandleException(e);
  } catch (...) {
    ApplicationHandleForeignException();
  }
  inCall_ = false;
  {
    std::lock_guard lock(callMutex_);
    pendingCall_ = nullptr;
  }
  callDone_.notify_all();
}

void TStartProcThread::Execute() {
  try {
    Watch();
  } catch (...) {
    // Whatever went wrong, the owner's thread still closes the program and hears of the end.
  }
  // Runs even after a failed start or a Stop, so the program is still closed and reaped on the
  // owner's thread.
  Synchronize(&TStartProcThread::Finished);
  DebugTrace(QStringLiteral("Thread Ende Execute"));
}

void TStartProcThread::Watch() {
  exitCode_ = 0;
  const QString path = settings_.appPathAndName.trimmed();
  const QString program = platform::resolveProgram(path);
  // An empty resolution means the file was not found; no start is attempted.
  if (program.isEmpty()) {
    exitCode_ = kExitFileNotFound;
    Synchronize(&TStartProcThread::ReportResult);
    return;
  }
  if (settings_.needAdmin && !mayAdministrate()) {
    exitCode_ = kExitNotAdministrator;
    Synchronize(&TStartProcThread::ReportResult);
    return;
  }

  platform::ProcessStart start;
  start.program = program;
  // Cut as a command line is: "a b" c gives the two arguments "a b" and "c".
  start.arguments = QProcess::splitCommand(settings_.trimCmdLine ? settings_.cmdLine.trimmed() : settings_.cmdLine);
  start.workingDirectory =
      platform::resolvePathCase(!settings_.startPath.isEmpty() ? settings_.startPath : settings_.appPath.trimmed());
  DebugTrace(QStringLiteral("Thread LOOP Start"));
  const bool watch = !settings_.waitOptions.IsEmpty();
  // A program nobody waits for is nobody's child: it can never stay behind as a zombie.
  const platform::StartedProcess started = watch ? platform::startAttached(start) : platform::startDetached(start);
  if (!started.ok()) {
    DebugTrace(QStringLiteral("Thread Create process False"));
    // A program that did not start must not look like one that ended well.
    exitCode_ = kExitStartFailed;
    {
      std::lock_guard lock(callMutex_);
      errorText_ = started.error.description() + QStringLiteral(": ") + path;
    }
    Synchronize(&TStartProcThread::ReportResult);
    return;
  }
  DebugTrace(QStringLiteral("Thread Create process ok"));
  // Only a watched program is kept, so Finished has nothing to close or reap for one started
  // detached.
  if (watch) process_ = platform::ChildProcess(started.pid);
  Synchronize(&TStartProcThread::NotifyStarted);

  // A program that is not watched keeps this code, so ReportResult reports 259 and leaves the text
  // unchanged.
  exitCode_ = kExitStillActive;
  if (watch) {
    bool ended = false;
    do {
      DebugTrace(QStringLiteral("Thread LOOP Execute"));
      // Each turn waits up to 10 ms and then blocks until the owner's thread has run one progress
      // event.
      ended = process_.waitForEnd(kWatchIntervalMs);
      Synchronize(&TStartProcThread::NotifyProgress);
    } while (!Terminated() && !ended);
    DebugTrace(QStringLiteral("Thread Self.terminated = ") + (Terminated() ? QStringLiteral("True") : QStringLiteral("False")));
    // Left at 259 when no exit code is known.
    if (const auto code = process_.exitCode()) exitCode_ = quint32(*code);
  }
  // After a Stop, OnError is not raised.
  if (!Terminated()) Synchronize(&TStartProcThread::ReportResult);
}

void TStartProcThread::SetErrorText(quint32 code) {
  QString text;
  switch (code) {
    case 0:
    case kExitNotClosed:
    case kExitClosed:
      break;
    case kExitFileNotFound:
      text = ApplicationServices().Translate(QStringLiteral("!!Datei nicht gefunden:")) + settings_.appPathAndName;
      break;
    case kExitTerminated:
      text = ApplicationServices().Translate(QStringLiteral("!!Fehler oder Abbruch durch Benutzer"));
      break;
    // kExitStartFailed ends here, keeping the system's reason that Watch recorded.
    default:
      return;  // the text stays as it was
  }
  std::lock_guard lock(callMutex_);
  errorText_ = text;
}

void TStartProcThread::ReportResult() {
  if (Terminated()) return;
  SetErrorText(exitCode_);
  if (owner_->onError_) owner_->onError_(owner_, exitCode_, ErrorText());
}

// A stopped worker may have outlived its owner (see TVQStartExtPrg::Start): it touches the owner
// only while it has not been stopped.
void TStartProcThread::NotifyStarted() {
  if (Terminated()) return;
  owner_->appReady_ = true;
  if (owner_->onAppStarted_) owner_->onAppStarted_(owner_);
}

void TStartProcThread::NotifyProgress() {
  if (!Terminated() && owner_->onProgress_) owner_->onProgress_(owner_);
}

void TStartProcThread::Finished() {
  if (process_.isValid()) {
    // With poForceExit, the closing result replaces the program's own code: 0, 1 or 2 becomes
    // 50000, 50001 or 50002.
    if (const auto code = process_.exitCode()) exitCode_ = quint32(*code);
    if (settings_.waitOptions.Contains(poForceExit))
      exitCode_ = kExitNotClosed + quint32(CloseProcessGently(process_.pid(), kCloseWaitMs));
    process_.reap();
  }
  if (!Terminated()) NotifyFinished();
  // Set after the event, so Active stays true while OnAppFinished runs.
  finished_ = true;
  DebugTrace(QStringLiteral("Thread Reset"));
}

void TStartProcThread::NotifyFinished() {
  if (owner_->onAppFinished_ && settings_.waitOptions.Contains(poNoteExit)) owner_->onAppFinished_(owner_, exitCode_);
}

int TStartProcThread::CloseProcessGently(pid_t processId, int milliseconds) {
  // The own process is never signalled.
  if (processId == platform::currentProcessId()) return 0;
  platform::ChildProcess process(processId);
  if (!process.isValid()) return 0;
  // The signal stands for the window message asking each of the program's windows to close.
  process.requestEnd();
  if (process.waitForEnd(milliseconds)) return 1;
  return process.kill() ? 2 : 0;
}
