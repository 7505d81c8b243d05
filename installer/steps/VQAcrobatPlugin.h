#pragma once
// Where Adobe Acrobat and Adobe Reader keep their plug-ins, found through their registration in
// the registry store's HKEY_CLASSES_ROOT, and the copy of the full-text plug-in into them. A
// system without either program (the usual case here) is no failure.

#include <QString>

// The string value (an empty name: the key's unnamed value) of a HKEY_CLASSES_ROOT key; empty
// when the key or value is missing or the value is no string.
QString ReadClassesRootString(const QString& subKey, const QString& valueName);
// The folder of the program a ProgID is registered with: the ProgID's class id, that class's
// server key's path without one pair of surrounding quotes and without its file name; empty
// when the ProgID or the server is not registered.
QString GetComServerFolder(const QString& progId, const QString& serverKey);
// Adobe Reader's folder: the browser control's server folder less its "ActiveX" sub-folder.
QString GetReaderFolder();
// Copies the source over the target unless both exist and the target is not older. Raises when
// the copy fails.
void CopyIfNewer(const QString& source, const QString& target);
// Copies the plug-in file from the installer's folder into the "Plug_ins" folders of Acrobat
// and Reader. False when the file is missing or a copy into a program that is there failed; a
// missing program is skipped.
bool InstallAcrobatPlugin(const QString& installerFolder, const QString& fileName);
