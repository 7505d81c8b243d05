#pragma once
// Folders of one user in a place every user may write to (the temporary folder): made afresh,
// entered by nobody else, removed without following a link.
//
// A fixed name in a shared folder may be taken before we come: by a link that leads wherever its
// maker chose, or by a folder of theirs. Whoever writes "into" such a name writes for them, and
// whoever runs a program from there runs theirs. A private folder is therefore always made new by
// this process, never taken over, and only its user may enter it (mode 0700), so nobody else can
// put anything into it afterwards; its parent must keep others from moving it away.

#include <QByteArrayView>
#include <QString>

namespace platform {

// Makes a new folder for this process's user alone in parent: called name when nothing of that
// name is there, else "<name>.XXXXXX" (six random letters and digits) beside it. Whatever holds
// the name already -- a link, a folder of another user, an older folder -- is left as it is and
// never entered. The folder gets mode 0700 whatever the umask. The parent must keep others from
// moving the folder away and putting something in its place: owned by this user or root, and
// sticky where anyone else may write to it (as /tmp is); any other parent is refused with EACCES.
// The folder's path (parent, "/", its name); empty on failure, with the last error.
QString createPrivateFolder(const QString& parent, const QString& name);

// Whether folderName is a name createPrivateFolder gives for name: name itself, or name, a dot
// and six letters and digits.
bool isPrivateFolderName(QByteArrayView folderName, QByteArrayView name);

// Whether path names, itself and not through a link, a folder of this process's user that
// nobody else may enter: no permission bits for group and others.
bool isPrivateFolder(const QString& path);

// Removes a private folder (isPrivateFolder) with everything in it. Each entry is removed by its
// name in its folder: a link goes as a link, what it points to stays, and a folder that is a link
// is never entered. False when path is no private folder (nothing is removed, the last error is
// EACCES, or ELOOP for a link) or when something in it could not be removed (the last error
// tells why).
bool removePrivateFolder(const QString& path);

}  // namespace platform
