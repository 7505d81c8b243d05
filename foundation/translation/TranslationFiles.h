#pragma once
// Where the translation units find their files: the program's folder, names found there without
// regard to case, and the version a language file carries.

#include <QString>

// The program's folder, without trailing delimiter.
QString ProgramFolder();
// A name without folder placed in the folder (the program's folder when empty); any other path as
// given. An existing file whose name differs only in case is found.
QString ResolveInProgramFolder(const QString& folder, const QString& fileName);
// The file name without its folder: the text after the last "\", "/" or ":".
QString FileTitleOf(const QString& fileName);
// The path of the entry of the folder whose name equals the name without regard to case (the
// exact name first); empty when there is none.
QString FindFileNoCase(const QString& folder, const QString& name);
// The text of the last failed file access, for load errors.
QString LastLoadErrorText();
// The file version a language library carries; empty when none.
QString LanguageFileVersion(const QString& path);
