#include "foundation/translation/VQCustomTrans.h"

#include "foundation/translation/TranslationFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

const QString kFolder = QStringLiteral("TRANSLATIONS_CUSTOM");
const QString kVersionLine = QStringLiteral("Version ");
const QString kEmpty = QStringLiteral("<empty>");

QStringList readLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  QString text;
  if (auto encoding = QStringConverter::encodingForData(bytes)) {
    QStringDecoder decoder(*encoding, QStringDecoder::Flag::ConvertInitialBom);
    text = decoder(bytes);
    if (text.startsWith(QChar::ByteOrderMark)) text.remove(0, 1);
  } else {
    text = QString::fromLatin1(bytes);
  }
  text.remove(u'\r');
  return text.split(u'\n');
}

}  // namespace

TVQCustomTrans::TVQCustomTrans(const QString& programFolder) : programFolder_(programFolder) {}

void TVQCustomTrans::Clear() { entries_.clear(); }

QString TVQCustomTrans::GetFileName(const QString& libraryFileName) const {
  const QString base = programFolder_.isEmpty() ? ProgramFolder() : programFolder_;
  const QString found = FindFileNoCase(base, kFolder);
  const QString folder = found.isEmpty() ? base + u'/' + kFolder : found;
  QString name = FileTitleOf(libraryFileName);
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  name += QStringLiteral(".cut");
  const QString file = FindFileNoCase(folder, name);
  return file.isEmpty() ? folder + u'/' + name : file;
}

void TVQCustomTrans::Load(const QString& libraryFileName) {
  const QString path = GetFileName(libraryFileName);
  if (!QFileInfo(path).isFile()) return;
  Clear();
  version_.clear();
  for (const QString& line : readLines(path)) {
    if (line.isEmpty()) continue;
    if (line.startsWith(u'#')) {
      if (line.mid(1).startsWith(kVersionLine)) version_ = line.mid(1 + kVersionLine.size());
      continue;
    }
    const qsizetype tab = line.indexOf(u'\t');
    if (tab < 0) continue;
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
