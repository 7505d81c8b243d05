#pragma once
// The Windows shell's special folders on a Linux desktop.
//
// The per-user folders follow the XDG base and user directories (HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_CACHE_HOME and the user-dirs.dirs entries, an XDG_*_DIR variable of the
// environment taking precedence); the all-users folders lie below the system root
// (SystemRoot.h). Folder numbers are the Windows CSIDL values:
//
//   0, 16 desktop            the XDG desktop folder
//   2, 11 programs, start menu   $XDG_DATA_HOME/applications (menu entries)
//   5 documents              the XDG documents folder; HOME when that folder does not exist
//   7 startup                $XDG_CONFIG_HOME/autostart
//   20 fonts                 $XDG_DATA_HOME/fonts
//   21 templates             the XDG templates folder
//   22, 23 common start menu, common programs   <root>/usr/share/applications
//   24 common startup        <root>/etc/xdg/autostart
//   26 application data      $XDG_CONFIG_HOME
//   28 local application data   $XDG_DATA_HOME
//   32 internet cache        $XDG_CACHE_HOME
//   35 common application data   <root>/var/lib
//   40 user profile          HOME
//
// The shell's virtual folders (internet, control panel, printers, recycle bin, drives, network)
// and the folders a Linux desktop does not have (recent documents, favourites, send-to, cookies,
// history, the all-users desktop ...) give an empty path, as a folder the shell cannot find.

#include "platform/SystemRoot.h"  // windowsFolder()

#include <QString>

namespace platform {

QString specialFolderPath(int csidl);

// The user's configuration folder: $XDG_CONFIG_HOME when absolute, else $HOME/.config.
QString configHome();

// For a run of root started with a desktop user's environment (sudo -E): where HOME or an XDG
// base folder (config, data, cache, state, runtime) is one that another user may change, the
// special folders above stay that user's, while the process's own variables name root's home
// (its XDG folders follow from it) and root's runtime folder, or none. What the libraries keep
// for themselves -- Qt's settings and file-dialog history, fontconfig's cache and its fonts.conf
// -- is then root's and never lands in, or is read from, the user's home. Called first thing in
// main, before the application object, the Java VM or any thread: the libraries read these
// variables once. Nothing changes for any other run.
void keepUserFoldersAndUseRootsHome();

// The programs folder: <root>/opt. (The Windows folder is windowsFolder() of SystemRoot.h.)
QString programFilesFolder();
// The Windows system folder: /usr/lib.
QString systemFolder();

}  // namespace platform
