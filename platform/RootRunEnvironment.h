#pragma once
// What a run as root takes from the environment it was started with.
//
// A desktop user who opens the installer as root keeps their environment (`sudo -E`, say). Much
// of it makes the libraries of the run load code or options from wherever it points: the Java
// VM's option variables (an agent library), Qt's plugin paths, fontconfig's file, the loader's
// variables, ODBC's and OpenSSL's configuration files (which name driver and engine libraries).
// Loaded into a root process, that is the user's code running as root. So a run as root removes
// these variables before any library starts, starts the programs it runs as root with a short
// environment of known variables, and takes the system root only from a place nobody but root
// may change. Programs it starts as another user on that user's behalf (the catalogue for the
// desktop user) get back what was removed: their own programs run as they always do.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// For a process running as root, called first thing in main, before any library starts: a
// process started with the loader's variables (read once, as the process starts) is started anew
// from argv without them; the other variables that make libraries load code or options are
// removed from the environment and kept for the programs started as another user; and the system
// root (platform/SystemRoot.h), where one other than "/" is set, must pass the check of a folder
// root writes into (untrustedReasonForWrites). Returns why the run may not go on, naming the
// system root and what is wrong with it; empty when it may. Does nothing for another user.
QString keepOnlyWhatARootRunNeeds(char* argv[]);

// Who a program this process starts runs for, which decides the environment it gets.
enum class StartedProgram {
  // A program run with this process's identity: a system tool, an external installer.
  Other,
  // This program started again (its temporary copy), which checks its environment itself.
  ThisProgram,
  // A program run as another user on that user's behalf (the catalogue for the desktop user).
  UsersOwn,
  // Work handed to another user whose files may steer it: nothing removed is given back.
  HandedOver,
};

// The environment (NAME=value entries) a program this process starts gets, before the changes
// its start asks for. In a run as root that called keepOnlyWhatARootRunNeeds: for Other, the
// short environment -- PATH fixed to the system's, HOME, USER and LOGNAME of the running account,
// and, where set, the language (LANG, LANGUAGE, LC_*), TERM, the display (DISPLAY, XAUTHORITY),
// the system root and a temporary folder (TMPDIR) that may be trusted; for UsersOwn this
// process's environment with the removed variables given back; else this process's environment.
// Any other process gives every program its own environment.
QList<QByteArray> programEnvironment(StartedProgram program);
// programEnvironment as text, for a program started through QProcess.
QStringList programEnvironmentText(StartedProgram program);

// The PATH of the programs a run as root starts: the system's folders only.
inline constexpr const char* kSystemProgramPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

}  // namespace platform
