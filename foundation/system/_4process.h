#pragma once
// Versions, checksums and drives; starting programs, the running processes and services.
//
// Programs are started with an argument vector, never through a shell: a parameter text is cut
// into arguments the way a command line is (blanks separate, double quotes group), and a
// program named as on Windows ("Orl.exe") is tried as written and then without ".exe". A Windows
// program itself is never run. Documents, folders and links go to the desktop's opener of the
// application context (foundation/base/ApplicationContext.h), xdg-open unless the context has
// another. Services are the systemd units behind the context's service manager
// (platform/ServiceControl.h).

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace platform {
struct ServiceDefinition;
}


// ---- Versions, checksums and drives ------------------------------------------------------------

// Both parts trimmed; two whole numbers compare by value (1, 0 or -1), anything else by the
// ordinal, case-sensitive comparison of their Windows-1252 bytes (the difference of the first
// differing bytes, or of the lengths).
int CompareVersionParts(const QString& a, const QString& b);
// Negative when version text a is lower than b, 0 when equal, positive when higher. ',' counts
// as '.'; parts are compared from the left until the shorter text ends, so '5' equals '5.1' and
// '1.2' equals '1.2.9' (requirements such as '1.8' are met by any '1.8.x').
int CompareVersions(const QString& a, const QString& b);

// The file version of a file's version information (the program itself for an empty name); the
// default translation first, then "040904E4". Empty when the file carries none.
QString GetFileVersionText(const QString& fileName = QString());
// The "ProductName" of a file's version information in lower case; empty on any error.
QString GetProductNameLower(const QString& fileName);

// The CRC-32 (IEEE 802.3, as zlib computes it) of a file's bytes; 0 for a missing file.
quint32 FileCrc32(const QString& fileName);
// Whether the file exists and its CRC-32 is one of the values.
bool FileCrcInList(const QString& fileName, const QList<quint32>& values);

// The bytes free for the caller on the file system of an absolute path, or of its nearest
// existing parent; -1 for a path shorter than 2 characters, a relative path, or a failure.
qint64 GetDiskFreeBytes(const QString& path);
// The UNC form of a path on a mapped network drive. Linux mounts shares where they are used, so
// every path is already in the form to keep.
QString MappedPathToUNC(const QString& path);

// ---- Programs ----------------------------------------------------------------------------------

// Show modes of a program's first window. Linux programs choose their own windows; the modes
// are accepted and have no effect.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_RESTORE = 9;
inline constexpr int SW_SHOWDEFAULT = 10;

// Results of StartProgram: above 32 the file was started or opened; else why not.
inline constexpr int kStartProgramSuccess = 33;
inline constexpr int SE_ERR_FNF = 2;        // the file does not exist
inline constexpr int SE_ERR_PNF = 3;        // the folder does not exist
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int ERROR_BAD_FORMAT = 11;  // a Windows program, which does not run here
inline constexpr int SE_ERR_NOASSOC = 31;    // no program opens documents or links

// The exit code of a program that still runs.
inline constexpr int STILL_ACTIVE = 259;

// Starts a program (with the parameters cut into arguments, in the folder when given) or opens
// a document or link. Above 32 on success, else SE_ERR_FNF, SE_ERR_PNF, SE_ERR_ACCESSDENIED,
// ERROR_BAD_FORMAT or SE_ERR_NOASSOC.
int StartProgram(const QString& file, const QString& parameters, const QString& folder, int showMode);
// Starts a program with the rights of the desktop user: when the process runs as root on behalf
// of a desktop user (pkexec, sudo), the program runs as that user; otherwise it runs as the
// process's own user. The folder defaults to the program's. False when it could not be started
// (also when the process runs as root for no known desktop user).
bool StartProgramUnelevated(const QString& file, const QString& parameters, const QString& folder);
// StartProgramUnelevated, else StartProgram; true when either started it.
bool StartProgramAsUser(const QString& file, const QString& parameters, const QString& folder);

// Starts a program without waiting; 0. When it cannot be started, raises Exception with the
// error format filled with the program (%s) and the error code (%d).
int RunProgram(const QString& program, const QString& parameters, const QString& windowTitle,
               const QString& errorFormat, int showMode);
int RunProgramIn(const QString& program, const QString& parameters, const QString& windowTitle,
                 const QString& errorFormat, const QString& startFolder, int showMode);
// Starts a program and waits for it to end; its exit code (128 + the signal when a signal ended
// it). Raises as RunProgramIn. On the thread of the application object the wait keeps its
// events flowing, so the caller must expect reentrant events; when the application is told to
// quit during the wait, events stop flowing and the wait goes on until the program has ended.
int RunAndWait(const QString& program, const QString& parameters, const QString& windowTitle,
               const QString& errorFormat, int showMode, const QString& startFolder);
// Starts the command line program + parameters (the caller gives the separating blank) without
// waiting; true when it was started.
bool StartCommandLine(const QString& program, const QString& parameters, const QString& windowTitle, int showMode);

// The file names (without folders) of the running processes.
QStringList GetRunningProcesses();
// Whether a process of that file name runs (letter case ignored; a name ending in ".exe" also
// matches the name without it). The strings, when given, receive the list of running processes.
bool IsProcessRunning(const QString& name, bool fullPath, QStringList* strings = nullptr);

// ---- Services ----------------------------------------------------------------------------------

// Service states of GetWinServiceState.
inline constexpr quint32 SERVICE_STOPPED = 1;
inline constexpr quint32 SERVICE_START_PENDING = 2;
inline constexpr quint32 SERVICE_STOP_PENDING = 3;
inline constexpr quint32 SERVICE_RUNNING = 4;

// How long StartWinServiceEx and StopWinServiceEx wait at most for the service to settle.
inline constexpr qint64 kServiceWaitLimitMs = 120000;

// Whether a service of that name is installed (letter case ignored). The list, when given, is
// cleared and receives one line per service: its name, " : " and its display name.
bool IsWinServiceInstalled(const QString& name, QStringList* list = nullptr);
// Removes a service's registration; the error text becomes the manager's text (empty after
// success) when the service was found, and is left as it was otherwise.
bool DeleteWinServiceEx(const QString& name, QString& error);
bool DeleteWinService(const QString& name);
// Installs a new service (CreateService); the error text is the manager's (empty after success).
bool InstallWinServiceEx(const platform::ServiceDefinition& service, QString& error);
// Starts a service on a machine (empty: this one; other machines cannot be reached) and waits
// until it runs, it no longer makes progress, or kServiceWaitLimitMs have passed; true when it
// runs. Error texts: the manager's, "OpenService: invalid handle", "StartService: failed".
bool StartWinServiceEx(const QString& machine, const QString& name, QString& error);
bool StartWinService(const QString& machine, const QString& name);
// Stops a service and waits as StartWinServiceEx; true when it has stopped.
bool StopWinServiceEx(const QString& machine, const QString& name, QString& error);
bool StopWinService(const QString& machine, const QString& name);
// The service's state (SERVICE_STOPPED ...); 0 when it cannot be asked.
quint32 GetWinServiceState(const QString& machine, const QString& name);
bool IsWinServiceRunning(const QString& machine, const QString& name);
