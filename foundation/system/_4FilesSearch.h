#pragma once
// Searching and deleting files of the _4Files unit: listing the files and folders below a folder,
// with the installer's exclusion lists, and deleting files and folder trees.
//
// Order: a folder's entries come in the order of their upper-cased names (as NTFS lists them);
// a recursive listing gives a folder's own files before those of its sub-folders, and the
// sub-folders one after another in that order, depth first. The installer's copy pages and size
// calculations rely on this order.
//
// Symbolic links to folders are never followed by a recursive search or a delete: a listing
// does not descend into them (FindFolders lists them as folders), and a delete removes the link,
// never what it points to. A link to a file counts as a file. Pipes, devices and sockets (and
// links to them) are no files: the searches leave them out with a log line and never open them;
// the deletes remove them like files. The trees are walked folder by
// folder, each entry reached by its name in its folder (FolderWalk.h): a "\" in a name is a
// character of it, no delimiter, so neither a name nor a link can lead a search or a delete out
// of the tree it was given, nor into a loop. A name holding "\" (or bytes that are no UTF-8
// text) cannot stand in a path of the system: the lists leave such entries out (logged), the
// deletes delete them by name. No routine here changes the process's current folder.
//
// Paths are joined in the form of the folder given ("\" for a folder written the Windows way,
// "/" otherwise). A mask may have a folder part ("sub\*.txt"), searched below each folder
// visited; a part that leads up ("..") or is absolute finds nothing. Where a flag asks for
// pumping, ProcessMessages runs after each entry, so the window stays alive, and reentrant calls
// are possible.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Search modes: full or relative paths, recursive or not. Other numbers find nothing.
enum : int {
  kSearchFullRecursive = 0,
  kSearchRelativeRecursive = 1,
  kSearchRelativeFlat = 2,
  kSearchFullFlat = 3,
};

// Adds to the list (not cleared) every file of the folder (the current folder when empty) that
// matches the mask ("*.*" when empty), and with recursive those of every sub-folder. An entry is
// the folder, a delimiter and the name, with the mask's folder part in between ("sub\*.txt" and
// "sub\a.txt" list folder\sub\a.txt, where the file lies). A name that is blank after trimming is
// skipped. Without fullPaths the folder and its delimiter are taken off the front of every entry
// that starts with it, entries that were in the list before included. A missing folder adds
// nothing.
void FindFilesInFolderW(QStringList& list, const QString& folder, const QString& mask, bool processMessages,
                        bool recursive, bool fullPaths);
// FindFilesInFolderW, recursive with full paths and without pumping, that also adds the size of
// each file it lists to sizes.
void FindFilesAndSizesW(QStringList& list, QList<qint64>& sizes, const QString& folder, const QString& mask);
// FindFilesInFolderW with the switches of a search mode, without pumping; the list is not cleared.
void FindFilesByMode(QStringList& list, const QString& folder, const QString& mask, int mode);
// Clears the list, then the files directly in the folder, full paths.
void FindFilesW(QStringList& list, const QString& folder, const QString& mask);
// The files directly in the folder, full paths, into the list when one is given (not cleared).
void FindFilesToStrings(QStringList* list, const QString& folder, const QString& mask);
// Clears the list and adds the sub-folders of the folder (not "." and ".."; an empty or missing
// folder finds nothing): first those directly in the folder, then, with a recursive mode, those
// below each of them in turn. Relative modes take the folder and its delimiter off the front.
void FindFolders(const QString& folder, int mode, QStringList& list, bool processMessages);

// The total size of the files below the folder (the current folder when empty) that match the
// mask ("*.*" when empty), searched by mode, leaving out
//   - every file of a folder that excludedFolders holds (the folder's full path without trailing
//     delimiters, upper-cased), and in recursive modes every folder below such a folder;
//   - every file that excludedFiles holds as the upper-cased path of its folder relative to the
//     program's folder followed by its name ("DATA\A.DBF").
// The lists are upper case by contract and compared as given, without regard to the delimiter
// only ("\" and "/" are the same): an entry in lower case excludes nothing. Each file found
// goes to upperList upper-cased and to foundList as found, relative to the folder in relative
// modes (either list may be absent). -1 and no search without an excluded-files list; 0 for a
// missing folder.
qint64 FindFilesExA(const QString& folder, const QString& mask, int mode, QStringList* upperList,
                    const QStringList* excludedFiles, const QStringList* excludedFolders, QStringList* foundList);
// FindFilesExA with the excluded files keyed relative to keyFolder instead of the program's
// folder: the installer's lists name files of the medium it runs from, which is not always where
// the running program lies (a medium in another folder, a tree measured in the destination).
qint64 FindFilesExIn(const QString& keyFolder, const QString& folder, const QString& mask, int mode, QStringList* upperList,
                     const QStringList* excludedFiles, const QStringList* excludedFolders, QStringList* foundList);
// The first file directly in the folder that matches the mask, full path as found; empty when none.
QString FindFirstMatchA(const QString& folder, const QString& mask);
// The first entry of FindFilesExA's upper-cased list for the mode; empty when none.
QString FindFirstMatchUpperA(const QString& folder, const QString& mask, int mode);

// Deletes every file of the folder and of its sub-folders, unless keepFiles, and removes the
// sub-folders that end up empty; with removeFolder the folder itself too. A file that cannot be
// deleted adds its error text (LastErrorTextShort) to the error list when one is given. Result 1
// when the folder was to be removed and still exists (its error text added), else 0; an empty
// name gives 0 and does nothing. The file system's root, a folder directly below it and a user's
// home folder itself are refused: nothing is deleted, the result is 1 (a text added to the list).
// Pumps after each entry.
int DeleteFolderTree(const QString& folder, bool removeFolder, bool keepFiles, QStringList* errors);
// Deletes the files below the folder that match the mask (with recursive also in its
// sub-folders), in the order FindFilesInFolderW lists them, those it leaves out included; with
// removeFolders also each deleted file's folder and at the end the folder itself, where they are
// empty. Failures are ignored; the result is always true.
bool DeleteFilesByMask(const QString& folder, const QString& mask, bool removeFolders, bool recursive);
// Deletes the files of the folder that match the mask, and those of its sub-folders whose names
// match it, at any depth; folders are not removed. 1 when the folder cannot be listed, 2 when the
// mask matches nothing in it, else 0. Pumps after each entry.
int DeleteFilesInFolderA(const QString& folder, const QString& mask);
