/*
 * Reads one library's ".cut" file into a map from German key text to replacement, and lets the
 * manager bind entries to text numbers so LookupText can find them by number. Load resets every
 * entry to the unbound -1, so binding must follow each Load; an entry that is never bound is never
 * returned.
 */
#include "foundation/translation/VQCustomTrans.h"

#include "foundation/base/_4UniFiles.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesText.h"
#include "platform/PathConvention.h"

#include <QFileInfo>

namespace {

const QString kFolder = QStringLiteral("TRANSLATIONS_CUSTOM");
const QString kVersionLine = QStringLiteral("Version ");
const QString kEmpty = QStringLiteral("<empty>");

}  // namespace

TVQCustomTrans::TVQCustomTrans(const QString& programFolder)
    : programFolder_(programFolder.isEmpty() ? GetExeDir() : programFolder) {}

void TVQCustomTrans::Clear() { entries_.clear(); }

QString TVQCustomTrans::GetFileName(const QString& libraryFileName) const {
  const QString name = WideChangeFileExt(WideExtractFileName(libraryFileName), QStringLiteral(".cut"));
  return platform::resolvePathCase(programFolder_ + u'/' + kFolder + u'/' + name);
}

void TVQCustomTrans::Load(const QString& libraryFileName) {
  const QString path = GetFileName(libraryFileName);
  // Returning before Clear keeps the earlier entries and version when no file exists.
  if (!QFileInfo(path).isFile()) return;
  Clear();
  version_.clear();
  TUnicodeFileReader reader(path);
  while (!reader.Eof()) {
    QString line;
    reader.ReadLine(line);
    if (line.isEmpty()) continue;
    if (line.startsWith(u'#')) {
      // For "#Version 2.1", mid(1) starts with "Version " and the version becomes "2.1".
      if (line.mid(1).startsWith(kVersionLine)) version_ = line.mid(1 + kVersionLine.size());
      continue;
    }
    const qsizetype tab = line.indexOf(u'\t');
    if (tab < 0) continue;
    // The key ends at the first tab and any further tabs stay in the replacement; a repeated key
    // replaces the earlier entry.
    entries_.insert(line.left(tab), Entry{line.mid(tab + 1), -1});
  }
}

void TVQCustomTrans::BindId(const QString& germanText, int number) {
  const auto it = entries_.find(germanText);
  if (it != entries_.end()) it->boundNumber = number;
}

bool TVQCustomTrans::LookupText(int number, QString& text) const {
  for (const Entry& entry : entries_) {
    if (entry.boundNumber != number) continue;
    text = entry.replacement == kEmpty ? QStringLiteral(" ") : entry.replacement;
    return true;
  }
  return false;
}
