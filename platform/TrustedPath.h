#pragma once
// Whether a place may be trusted with what the installer starts, loads or reads as its own.
//
// The installer runs as root. A program, a library, a Java runtime or a disc taken from a place
// another user may write is that user's code running as root. A place is trusted when it and every
// folder above it belong to root or to the running user and none of them may be written by anyone
// else (neither the group nor others). A sticky folder that everyone may write (as /tmp) counts
// only as the folder above entries of root or the running user: only an entry's owner may move or
// remove it there. Links are followed: the link itself must lie in a trusted folder and belong to
// root or the running user, and its target must pass the same check, as careful tools check a
// path before they trust it (OpenSSH's StrictModes, sudo).

#include <QString>

namespace platform {

// Why path is not to be trusted, in words that name the place at fault ("/tmp/VQJava belongs to
// user 65534", "/srv/cd may be written by others (mode 0777)", "/tmp/CD2: No such file or
// directory"); empty when it may be trusted. A relative path is taken from the current folder.
QString untrustedReason(const QString& path);

inline bool isTrustedPath(const QString& path) { return untrustedReason(path).isEmpty(); }

// untrustedReason for a folder root is to write into: the folder itself or, while it does not
// exist, the nearest existing folder above it, where the first write makes its entries. A link at
// a name, dangling or not, is what a write would go through, and so is asked itself.
QString untrustedReasonForWrites(const QString& folder);

// isTrustedPath for something the caller found by its place and means to start, load or read as
// its own; what fails is to be skipped as if absent, and an info line (category "korvane.trust")
// names it and why: "<what> <path> skipped, not to be trusted: <reason>". Asked only of what is there,
// so that nothing absent is reported.
bool isTrustedOrSkipped(const QString& path, const QString& what);

}  // namespace platform
