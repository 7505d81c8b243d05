#pragma once
// Shell links: the menu entries, desktop entries and links beside a program that an installation
// leaves for the user. A link is a freedesktop desktop entry (a ".desktop" file): in a group
// folder below the applications folder (program groups), directly in a special folder (the
// desktop), or next to the program itself.
//
// The program and its arguments stay apart all the way into the entry's Exec line, where each
// is quoted by the desktop-entry rules, so a blank, a "%" or a quote in a path never changes
// what the entry starts.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct TShellLinkInfo {
  // Full path of the linked program or document.
  QString Target;
  // Bare name of the target (kept, not written into the link).
  QString FileName;
  // Sub-folder of the special folder that receives the link.
  QString Group;
  // The program's arguments, one entry each.
  QStringList Arguments;
  // The link's name and the base name of the link file.
  QString Description;
  QString WorkingFolder;
  // The file that holds the icon; empty: none.
  QString Icon;
  qint32 IconIndex = 0;
  qint32 ShowCommand = 0;
  quint16 HotKey = 0;
};

// The extension of a link file.
inline constexpr const char16_t* kShellLinkExtension = u".desktop";

// The desktop entry of a link, as the file holds it: a program (a target that is a program, or
// one named as a Windows program) gets an Exec line with its arguments, a document a Link entry
// with its file URL.
QByteArray DesktopEntryText(const TShellLinkInfo& info);
// The Exec value of a program with its arguments, quoted and escaped for a desktop entry.
QString DesktopEntryExec(const QString& program, const QStringList& arguments);
// A link file's base name made from a description: what a file name may not hold ("/", ":" and
// the other characters SanitizeFileName replaces) becomes "_"; an empty name becomes "_".
QString SafeLinkName(const QString& description);

// The link in the special folder's group folder (created with its parents); path receives the
// link file's path. False when the file could not be written.
bool CreateGroupLink(const TShellLinkInfo& info, int csidl, QString& path);
// The link directly in the special folder; no folder is created.
bool CreateFolderLink(const TShellLinkInfo& info, int csidl, QString& path);
// Writes the link file (replacing it whole, mode 0755); false when it cannot be written. The
// folders on the way and the file are taken as platform/FolderWrites.h takes them: a link that
// another user could have put there, or a link, folder or special file in the file's place, is
// refused (the last error, of kind Refused, names it); what a run of root makes in a folder of
// another user is that user's.
bool WriteShellLink(const QString& linkFile, const TShellLinkInfo& info);
// The link file next to the target when that can be written; empty otherwise.
QString LinkFileBesideTarget(const QString& description, const QString& target);
// A link next to the target, or, where that cannot be written, the target's path with the link
// extension in place of its own.
bool CreateLinkBesideTarget(const TShellLinkInfo& info);
bool CreateLinkFile(const QString& target, const QString& linkFile, const QString& description,
                    const QStringList& arguments, const QString& icon);
