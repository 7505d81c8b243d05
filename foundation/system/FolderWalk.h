#pragma once
// Walking folder trees, for the searches, deletes and copies of _4Files.
//
// A walk holds each folder it visits open and reaches every entry by its name in that folder
// (platform::OpenFolder). A name never becomes part of a path that is read again, so a "\" in it
// stays a character of the name -- on Linux it is no delimiter --, ".." and links below the start
// folder lead nowhere, and a folder renamed or replaced by a link while the walk runs cannot take
// it elsewhere.
//
// The system's paths take "\" for a delimiter, so a name holding one, or bytes that are no UTF-8
// text, cannot stand in a path without naming another file. Such entries are deleted and copied
// by name like any other; the path lists the searches hand out leave them out, logged.

#include "platform/FileLayer.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcFileWalk)

// One folder of a walk.
struct WalkFolder {
  platform::OpenFolder handle;
  std::shared_ptr<const WalkFolder> parent;  // none for the start folder
  QByteArray name;                           // the folder's name in its parent
  QString path;                              // as the system writes it, with a delimiter at the end
  QChar delimiter;                           // the one the start folder is written with
  bool nameable = true;                      // each name from the start folder on can stand in a path
};
using WalkFolderPtr = std::shared_ptr<const WalkFolder>;

// The folder a walk starts in, written as the system writes it (links on its way are followed:
// the folder is the caller's); null when it cannot be opened.
WalkFolderPtr openWalk(const QString& folder);
// A real sub-folder (no link) by name; null when there is none.
WalkFolderPtr openSubFolder(const WalkFolderPtr& folder, const QByteArray& name);
// The folder that a relative path of the system ("sub\deeper", from a mask or a configuration)
// names below folder (folder itself for an empty path), opened step by step; null when a step
// is missing or a link, or when the path leads up ("..") or is absolute.
WalkFolderPtr openRelative(const WalkFolderPtr& folder, const QString& relative);

// The entries of a folder that match the mask, in search order, without "." and "..".
QList<platform::DirectoryEntry> entriesOf(const platform::OpenFolder& folder, const QString& mask, int attributes);
// A folder of the tree: a folder that is no link to one.
bool isRealFolder(const platform::DirectoryEntry& entry);
// Whether a name can stand in a path of the system (see above).
bool isNameable(const QByteArray& name);
// The entry's path as the system writes it.
QString pathOf(const WalkFolder& folder, const platform::DirectoryEntry& entry);
// Whether a list may name the entry: its name and its folder's can stand in a path. An entry it
// may not name is logged, once where its folder is nameable (below, the folder was logged).
bool isListable(const WalkFolder& folder, const platform::DirectoryEntry& entry);

// Whether the entry is a pipe, a device, a socket (or a link to one, or a link leading nowhere):
// something that is not a file of data. Opening a pipe blocks until somebody writes to it, a
// device may never end; a search lists none of them, and only a delete goes near them.
bool isSpecialFile(const platform::DirectoryEntry& entry);
// isSpecialFile, with a log line that the search leaves the entry out.
bool skipsSpecialFile(const WalkFolder& folder, const platform::DirectoryEntry& entry);

// How walkFiles goes: recursive or not, with ProcessMessages after each entry or not, for a list
// (only entries isListable allows) or for work on every file, and whether pipes, devices and
// sockets are visited (deletes) or left out, logged (everything that reads what it finds).
struct FileWalkOptions {
  bool recursive = false;
  bool processMessages = false;
  bool listing = true;
  bool specialFiles = false;
};
using FileVisitor = std::function<void(const WalkFolderPtr& folder, const platform::DirectoryEntry& file)>;

// Visits the files below a folder (the current folder when empty) that match a mask ("*.*" when
// empty) in the searches' order: a folder's own files, then each sub-folder's in turn, depth
// first. A mask with a folder part ("sub\*.txt") searches that folder below each folder visited.
// A blank name is no file of the tree and is skipped. The start folder; null, and nothing
// visited, when it cannot be opened.
WalkFolderPtr walkFiles(const QString& folder, const QString& mask, const FileWalkOptions& options,
                        const FileVisitor& visit);
// A mask split into its folder part ("sub\", empty when none) and the mask of names after it.
void splitMask(const QString& mask, QString& folderPart, QString& nameMask);
