/*
 * Finds where Adobe Acrobat and Reader are installed by following their COM registrations under
 * HKEY_CLASSES_ROOT, from ProgID to class id to server path. It then copies a plug-in file into
 * each program's Plug_ins folder. A copy only happens when the target is missing or older. A
 * failed registry read gives an empty string, so a program that is not registered is skipped
 * rather than reported.
 */
#include "installer/steps/VQAcrobatPlugin.h"

#include "foundation/base/UnicodeHelperRegistry.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/FileUtil.h"
#include "foundation/system/_4Files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

QString withoutTrailingDelimiters(const QString& path) { return StripTrailingPathDelimiters(path); }

// One copy into a program's plug-in folder; false when it failed.
bool copyInto(const QString& folder, const QString& source, const QString& fileName) {
  try {
    const QString target = folder + QStringLiteral("/Plug_ins/") + fileName;
    // The Plug_ins folder is created if needed; an exception raised by CopyIfNewer becomes false.
    QDir().mkpath(WideExtractFileDir(target));
    CopyIfNewer(source, target);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

QString ReadClassesRootString(const QString& subKey, const QString& valueName) {
  try {
    return ReadRegWideString(HKEY_CLASSES_ROOT, subKey, valueName, QString());
  } catch (const std::exception&) {
    return {};
  }
}

QString GetComServerFolder(const QString& progId, const QString& serverKey) {
  const QString classId = ReadClassesRootString(progId + QStringLiteral("\\CLSID"), QString()).trimmed();
  if (classId.isEmpty()) return {};
  QString value = ReadClassesRootString(QStringLiteral("CLSID\\") + classId + QLatin1Char('\\') + serverKey, QString());
  // One surrounding quote pair is dropped before the file name is cut off: "C:\A\acro.exe" in
  // quotes gives the folder C:\A.
  if (value.startsWith(QLatin1Char('"'))) value.remove(0, 1);
  if (value.endsWith(QLatin1Char('"'))) value.chop(1);
  if (value.trimmed().isEmpty()) return {};
  return withoutTrailingDelimiters(WideExtractFileDir(value));
}

QString GetReaderFolder() {
  QString folder = GetComServerFolder(QStringLiteral("PDF.PdfCtrl.1"), QStringLiteral("InprocServer32"));
  // When the first ProgID is not registered, the second one is tried.
  if (folder.isEmpty()) folder = GetComServerFolder(QStringLiteral("PDF.PdfCtrl.5"), QStringLiteral("InprocServer32"));
  if (folder.isEmpty()) return {};
  // Eight characters are the length of "\ActiveX": "C:\R\ActiveX" gives "C:\R". A shorter path
  // becomes empty.
  return withoutTrailingDelimiters(folder.chopped(std::min<qsizetype>(8, folder.size())));
}

void CopyIfNewer(const QString& source, const QString& target) {
  const QFileInfo from(source);
  const QFileInfo to(target);
  // Equal times count as up to date; when either file is missing, the copy runs.
  if (from.isFile() && to.isFile() && to.lastModified() >= from.lastModified()) return;
  CopyFileWithProgress(source, target);
}

bool InstallAcrobatPlugin(const QString& installerFolder, const QString& fileName) {
  const QString source = withoutTrailingDelimiters(installerFolder) + QLatin1Char('/') + fileName;
  if (!WideFileExists(source)) return false;
  bool result = true;
  const QString acrobat = GetComServerFolder(QStringLiteral("AcroExch.App"), QStringLiteral("LocalServer32"));
  if (!acrobat.isEmpty()) result = copyInto(acrobat, source, fileName);
  const QString reader = GetReaderFolder();
  if (!reader.isEmpty()) {
    if (!copyInto(reader, source, fileName)) result = false;
    // Older Reader layouts keep their plug-ins in a "Reader" folder beside the control's.
    const QString older = withoutTrailingDelimiters(reader.chopped(std::min<qsizetype>(8, reader.size()))) +
                          QStringLiteral("/Reader");
    // The older folder is tried only when it exists. A failed copy into the Reader folder sets the
    // result to false but does not stop this copy.
    if (WideDirectoryExists(older) && !copyInto(older, source, fileName)) result = false;
  }
  return result;
}
