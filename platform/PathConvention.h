#pragma once
// How the system's paths meet the Linux file system.
//
// The system writes paths with "\" (Windows media and configuration files keep it); Linux wants
// "/". Every path routine accepts both, and a path becomes "/"-delimited here, at the file-system
// boundary, and nowhere before. Names that come from a medium made on Windows or from a
// configuration value may differ in letter case from the files on disk; resolvePathCase finds the
// file the name means.

#include <QString>

namespace platform {

inline bool isPathDelimiter(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

// The delimiter to join onto a path: "\" for a path written the Windows way (with "\" and no
// "/", or beginning with a drive "X:"), else "/". Paths the system composes so stay in the form
// they came in, and Linux paths stay proper Linux paths for whoever else reads them.
QChar delimiterFor(const QString& path);

// The path as the file system takes it: every "\" becomes "/".
QString toFileSystemPath(const QString& path);

// The existing file or folder the path names when letter case is ignored: the path itself when
// it exists as written; otherwise each component that is missing as written is looked up in its
// folder without regard to case (an exact match wins, else the first match in name order). When
// no such entry exists the path is returned as written (with "/" delimiters), so a later open
// reports the file as missing.
QString resolvePathCase(const QString& path);

// Whether a file name matches a Windows search mask, without regard to case: "*" runs over any
// number of characters, "?" over exactly one; "*" and "*.*" match every name; a mask ending in
// ".*" or "." also matches the name without an extension ("readme.*" and "readme." match
// "readme"). A mask that contains a delimiter matches nothing.
bool matchesFileMask(const QString& name, const QString& mask);

}  // namespace platform
