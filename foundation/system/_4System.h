#pragma once
// Questions about the machine: the Windows version tests, the browser engine and Java versions,
// administrator rights, reservable address space, the local computer's name, and the start-up
// check of the system's requirements.
//
// This system draws HTML with Qt and runs on every Linux it is built for, so the Windows version
// tests all answer yes and the Internet Explorer version is "11.0". Administrator rights are an
// effective user id of 0. The Java version is the one of the runtime the Java bridge uses.

#include <QString>
#include <QStringList>
#include <QtGlobal>

bool IsWin2000OrLater();
bool IsWinXPOrLater();
bool IsWinVistaOrLater();
bool IsWinNT();

// The display name of a Windows version number 1 to 24 ("Windows NT 3.51" for 8); empty for
// any other number.
QString GetWindowsVersionName(int number);

// The Internet Explorer version: the whole text with `full`, else its first 4 characters.
QString GetIEVersion(bool full);
// Whether the Internet Explorer version is at least the given one (CompareVersions).
bool IsIEVersionAtLeast(const QString& version);
// The version of the Java runtime in use ("17.0.15"); empty when there is none.
QString GetJavaVersion();

// Whether the process has administrator rights in force.
bool IsRunningAsAdmin();

// The largest block, in megabytes up to `wantedMB` (at most 2047), that the process can reserve
// in its address space with 64 MB to spare; found by reserving and at once releasing address
// space, with a bisection over pages when the whole block cannot be had.
int GetMaxReservableMB(int wantedMB);

// The system never restarts or shuts down the machine; the caller tells the user that a restart
// is needed. Always false.
bool ShutdownWindows(unsigned flags);

// The folder that the system's library loader tries first; an empty text (also the default)
// means none. Always succeeds.
bool SetDllSearchDir(const QString& folder);
QString GetDllSearchDir();

// SQL Server instances are not announced on Linux networks: the list, when given, is cleared and
// the result is 6118 (no servers found), as for a network without any.
inline constexpr int ERROR_NO_BROWSER_SERVERS_FOUND = 6118;
int LoadAvailableServerlist(quint32 serverTypes, QStringList* list);

// This computer's name as a NetBIOS name (the host name up to its first dot, in capitals, at most
// 15 characters); empty when it cannot be found.
QString GetLocalComputerName();

// The text the start-up check shows when the system does not meet the requirements (Windows
// 2000, Internet Explorer 5.0); empty when it does.
QString SystemRequirementsFailure();
// Start-up step of this unit: shows the failure text, when there is one, in an error box and
// ends the process.
void CheckSystemRequirements();
