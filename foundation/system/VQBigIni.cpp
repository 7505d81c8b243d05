/*
 * Keeps an INI file in memory. TBigIniFile loads it into a TSectionList of named sections, each
 * holding its raw "key=value" lines. Reads and writes work on those lines, matching section and
 * key names without regard to case, and every change sets modified_. The whole text is written
 * back by SaveIfModified, which runs from SetFileName, UpdateFile and the destructor.
 * TBiggerIniFile adds hex integers, fonts, numbered string lists and renaming on top. A font is
 * packed into one value as a comma list, which TCommaSeparatedInfo splits and joins with quoting.
 */
#include "foundation/system/VQBigIni.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/VQTypes.h"

#include "foundation/system/_4Files.h"
#include "foundation/system/_4FilesText.h"

#include <QSet>

namespace {

bool equalIgnoringCase(const QString& a, const QString& b) { return WideCompareText(a, b) == 0; }

// The key of a line: the text before its first "="; empty for a line without "=".
QString keyOf(const QString& line) {
  // Only the first "=" splits the line, so a value may hold more: "a=b=c" has the key "a".
  const qsizetype equals = line.indexOf(QLatin1Char('='));
  return equals < 0 ? QString() : line.left(equals);
}

// With usePrefix false every list uses the plain key "Count", whatever its prefix; prefix "Item"
// with usePrefix true gives "ItemCount".
QString countKey(const QString& prefix, bool usePrefix) {
  return usePrefix ? prefix + QStringLiteral("Count") : QStringLiteral("Count");
}

}  // namespace

// ---- TSectionList ---------------------------------------------------------------------------

QStringList* TSectionList::GetLines(const QString& section) {
  const int index = IndexOf(section);
  return index < 0 ? nullptr : &Lines(index);
}

int TSectionList::Add(const QString& name) {
  // Nothing here checks for an existing section of the same name; FindSection looks first, and
  // MergeDuplicateSections removes repeats after a load.
  sections_.push_back({name, {}});
  return Count() - 1;
}

void TSectionList::Delete(int index) {
  sections_.erase(sections_.begin() + index);
  // lastFound_ is only reset when it falls past the end, so IndexOf's start stays in range;
  // otherwise it may now point at a neighbour, which only moves where the next search starts.
  if (lastFound_ >= Count()) lastFound_ = 0;
}

void TSectionList::Clear() {
  sections_.clear();
  lastFound_ = 0;
}

int TSectionList::IndexOf(const QString& name) {
  const int count = Count();
  // The search starts at the last hit and wraps around, so repeated lookups of one section end at
  // once. With 5 sections and lastFound_ 3 it checks 3, 4, 0, 1, 2. With no sections the loop
  // never runs, so the modulo never sees zero.
  const int start = lastFound_ < count ? lastFound_ : 0;
  for (int step = 0; step < count; ++step) {
    const int index = (start + step) % count;
    if (equalIgnoringCase(sections_.at(size_t(index)).name, name)) {
      lastFound_ = index;
      return index;
    }
  }
  return -1;
}

// Here section names are read as "key=value" text: only names holding "=" can match, by the text
// before the first "=". lastFound_ is left as it was.
int TSectionList::IndexOfName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    const QString& text = sections_.at(size_t(i)).name;
    if (text.contains(QLatin1Char('=')) && equalIgnoringCase(keyOf(text), name)) return i;
  }
  return -1;
}

// ---- TBigIniFile ----------------------------------------------------------------------------

TBigIniFile::TBigIniFile(const QString& fileName, bool forceUnicode) {
  SetFileName(fileName);
  forceUnicode_ = forceUnicode;
}

TBigIniFile::~TBigIniFile() {
  try {
    SaveIfModified();
  } catch (...) {
    // A destructor must not throw; the caller that cares saves explicitly and sees the error.
  }
}

void TBigIniFile::SetFileName(const QString& fileName) {
  // Pending changes go to the old file before the sections are dropped, so the old and the new
  // file's contents never mix.
  SaveIfModified();
  ClearSections();
  fileName_ = fileName;
  // Cleared before loading, not after: a load that drops duplicate sections marks the file
  // modified, so that it is written back without them.
  modified_ = false;
  if (!fileName.isEmpty()) LoadFromFile(fileName);
}

void TBigIniFile::LoadFromFile(const QString& fileName) {
  sections_.ResetLastFound();
  // A missing file leaves an empty store, not an error.
  if (!WideFileExists(fileName)) return;
  TUnicodeFileReader reader(fileName);
  readUnicode_ = reader.IsUnicode();
  readUtf8_ = reader.IsUtf8();
  QStringList* current = nullptr;
  while (!reader.Eof()) {
    QString line;
    reader.ReadLine(line);
    // Empty lines and a line holding only Ctrl-Z (0x1A), the old DOS end-of-file mark, are
    // skipped, so they vanish on the next save.
    if (line.isEmpty() || line == QStringLiteral("\x1A")) continue;
    // "[]" gives a section with an empty name. Lines before the first header have no section
    // (current is null) and are dropped.
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')) && line.size() >= 2) {
      current = &sections_.Lines(sections_.Add(line.mid(1, line.size() - 2)));
    } else if (current) {
      current->append(line);
    }
  }
  MergeDuplicateSections();
}

// Later sections whose uppercased name was seen before are deleted with all their lines, and the
// first keeps its own. "[A] x=1" followed by "[a] y=2" leaves only [A] with x=1.
void TBigIniFile::MergeDuplicateSections() {
  if (sections_.Count() < 2) return;
  QSet<QString> seen;
  bool dropped = false;
  for (int i = 0; i < sections_.Count();) {
    const QString name = WideUpperCase(sections_.Strings(i));
    if (seen.contains(name)) {
      sections_.Delete(i);
      dropped = true;
    } else {
      seen.insert(name);
      ++i;
    }
  }
  sections_.ResetLastFound();
  if (dropped) modified_ = true;
}

void TBigIniFile::ClearSections() { sections_.Clear(); }

// A created section starts empty and does not set modified_; GetStrings skips empty sections, so
// disk changes only once a line is added.
QStringList* TBigIniFile::FindSection(const QString& section, bool create) {
  const int index = sections_.IndexOf(section);
  if (index >= 0) return &sections_.Lines(index);
  if (!create) return nullptr;
  return &sections_.Lines(sections_.Add(section));
}

// The first matching line wins. Lines without "=" never match.
int TBigIniFile::FindKeyLine(const QStringList& lines, const QString& key) {
  for (int i = 0; i < lines.size(); ++i) {
    const qsizetype equals = lines.at(i).indexOf(QLatin1Char('='));
    if (equals >= 0 && equalIgnoringCase(lines.at(i).left(equals), key)) return i;
  }
  return -1;
}

void TBigIniFile::DeleteKey(const QString& section, const QString& key) {
  // With create true, deleting from a missing section leaves an empty one behind, which is not
  // written.
  QStringList* lines = FindSection(section, true);
  const int index = FindKeyLine(*lines, key);
  if (index < 0) return;
  lines->removeAt(index);
  modified_ = true;
}

void TBigIniFile::EraseSection(const QString& section) {
  const int index = sections_.IndexOf(section);
  if (index < 0) return;
  sections_.Delete(index);
  modified_ = true;
}

void TBigIniFile::SaveIfModified() {
  // The text is written as UTF-16 LE when the file was read as Unicode or UTF-8, or when
  // forceUnicode_ is set, and as 8-bit text otherwise. With an empty file name nothing is written,
  // yet modified_ is still cleared below.
  if (modified_ && !fileName_.isEmpty()) {
    QStringList lines;
    GetStrings(lines);
    const bool unicode = readUnicode_ || readUtf8_ || forceUnicode_;
    // The lines joined by CR LF, none after the last (the empty line that ends the last section).
    TUnicodeFileWriter writer(fileName_, unicode ? kEncodingUtf16LE : kEncoding8Bit);
    writer.SetLineBreak(QString());
    writer.WriteLine(lines.join(QStringLiteral("\r\n")));
  }
  modified_ = false;
}

bool TBigIniFile::SectionExists(const QString& section) { return sections_.IndexOf(section) >= 0; }

void TBigIniFile::GetStrings(QStringList& list) {
  for (int i = 0; i < sections_.Count(); ++i) {
    // Each written section is followed by an empty line. The list is appended to, not cleared.
    if (sections_.Lines(i).isEmpty()) continue;
    list << QLatin1Char('[') + sections_.Strings(i) + QLatin1Char(']');
    list << sections_.Lines(i);
    list << QString();
  }
}

bool TBigIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) {
  // Any nonzero integer reads as true; text that is not a number gives the default through
  // ReadInteger.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QDate TBigIniFile::ReadDate(const QString& section, const QString& key, const QDate& defaultValue) {
  const QString text = ReadString(section, key, QString());
  QDate value;
  return !text.isEmpty() && TryStrToDate(text, value) ? value : defaultValue;
}

QDateTime TBigIniFile::ReadDateTime(const QString& section, const QString& key, const QDateTime& defaultValue) {
  const QString text = ReadString(section, key, QString());
  QDateTime value;
  return !text.isEmpty() && TryStrToDateTime(text, value) ? value : defaultValue;
}

double TBigIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) {
  const QString text = ReadString(section, key, QString());
  double value = 0;
  return !text.isEmpty() && TryStrToFloat(text, value) ? value : defaultValue;
}

int TBigIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) {
  QString text = ReadString(section, key, QString());
  // "0x1F" becomes "$1F", the hex form that ReadHexInteger and GetColor also prepend before
  // converting.
  if (text.size() >= 2 && text.at(0) == QLatin1Char('0') && (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X')))
    text.replace(0, 2, QStringLiteral("$"));
  return StrToIntDef(text, defaultValue);
}

void TBigIniFile::ReadSection(const QString& section, QStringList& list) {
  // Only keys are listed. Lines without "=" or with an empty key are skipped, and the list is
  // appended to.
  const QStringList* lines = FindSection(section, false);
  if (!lines) return;
  for (const QString& line : *lines) {
    const QString key = keyOf(line);
    if (!key.isEmpty()) list << key;
  }
}

void TBigIniFile::ReadSections(QStringList& list) {
  list.clear();
  for (int i = 0; i < sections_.Count(); ++i) list << sections_.Strings(i);
}

void TBigIniFile::ReadSectionValues(const QString& section, QStringList& list) {
  if (const QStringList* lines = FindSection(section, false)) list << *lines;
}

QString TBigIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) {
  const QStringList* lines = FindSection(section, false);
  if (!lines) return defaultValue;
  const int index = FindKeyLine(*lines, key);
  // The value starts after the asked key's length plus one for "=", so "a=b=c" asked for "a" gives
  // "b=c".
  return index < 0 ? defaultValue : lines->at(index).mid(key.size() + 1);
}

QTime TBigIniFile::ReadTime(const QString& section, const QString& key, const QTime& defaultValue) {
  const QString text = ReadString(section, key, QString());
  QTime value;
  return !text.isEmpty() && TryStrToTime(text, value) ? value : defaultValue;
}

bool TBigIniFile::HasSection(const QString& section) { return SectionExists(section); }

void TBigIniFile::UpdateFile() { SaveIfModified(); }

bool TBigIniFile::ValueExists(const QString& section, const QString& key) {
  QStringList keys;
  ReadSection(section, keys);
  // Unlike ReadString, this comparison is case-sensitive: asking for "Key" when the file holds
  // "key=1" gives false.
  return keys.contains(key, Qt::CaseSensitive);
}

void TBigIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TBigIniFile::WriteDate(const QString& section, const QString& key, const QDate& value) {
  WriteString(section, key, DateToStr(value));
}

void TBigIniFile::WriteDateTime(const QString& section, const QString& key, const QDateTime& value) {
  WriteString(section, key, DateTimeToStr(value));
}

void TBigIniFile::WriteFloat(const QString& section, const QString& key, double value) {
  WriteString(section, key, FloatToStr(value));
}

void TBigIniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void TBigIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  // An empty key with a section name or a value erases the whole section; with all three empty it
  // only flushes changes to disk.
  if (key.isEmpty()) {
    if (!section.isEmpty() || !value.isEmpty())
      EraseSection(section);
    else
      SaveIfModified();
    return;
  }
  QStringList* lines = FindSection(section, true);
  const QString line = key + QLatin1Char('=') + value;
  const int index = FindKeyLine(*lines, key);
  if (index < 0) {
    lines->append(line);
    modified_ = true;
  } else if (lines->at(index) != line) {
    (*lines)[index] = line;
    modified_ = true;
  }
}

void TBigIniFile::WriteTime(const QString& section, const QString& key, const QTime& value) {
  WriteString(section, key, TimeToStr(value));
}

// ---- TCommaSeparatedInfo --------------------------------------------------------------------

QString TCommaSeparatedInfo::GetCommaText() const {
  // A lone empty item is written as "" so that it reads back as one item; empty text would read
  // back as none.
  if (items_.size() == 1 && items_.first().isEmpty()) return QStringLiteral("\"\"");
  QStringList parts;
  for (const QString& item : items_) {
    bool quote = false;
    for (const QChar c : item)
      if (c.unicode() < 33 || c == QLatin1Char('"') || c == QLatin1Char(',')) quote = true;
    if (quote) {
      QString inner = item;
      inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
      parts << QLatin1Char('"') + inner + QLatin1Char('"');
    } else {
      parts << item;
    }
  }
  return parts.join(QLatin1Char(','));
}

void TCommaSeparatedInfo::SetCommaText(const QString& text) {
  items_.clear();
  const qsizetype n = text.size();
  // Characters 1 to 32 count as blanks, and a NUL ends the text as its end does.
  auto isBlank = [&](qsizetype i) { return i < n && text.at(i).unicode() >= 1 && text.at(i).unicode() <= 32; };
  auto atEnd = [&](qsizetype i) { return i >= n || text.at(i).unicode() == 0; };
  qsizetype p = 0;
  while (isBlank(p)) ++p;
  while (!atEnd(p)) {
    QString item;
    // Inside quotes a doubled quote gives one quote. A quote that is never closed runs the item to
    // the end of the text.
    if (text.at(p) == QLatin1Char('"')) {
      ++p;
      while (!atEnd(p)) {
        if (text.at(p) == QLatin1Char('"')) {
          if (p + 1 < n && text.at(p + 1) == QLatin1Char('"')) {
            item += QLatin1Char('"');
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text.at(p++);
      }
    } else {
      const qsizetype start = p;
      while (!atEnd(p) && text.at(p).unicode() > 32 && text.at(p) != QLatin1Char(',')) ++p;
      item = text.mid(start, p - start);
    }
    items_ << item;
    while (isBlank(p)) ++p;
    if (!atEnd(p) && text.at(p) == QLatin1Char(',')) {
      // "a," gives "a" and an empty item. "a,,b" gives "a", an empty item and "b", because the
      // second comma stops the skip and then ends an empty unquoted item.
      if (atEnd(p + 1)) items_ << QString();  // a trailing comma ends with an empty item
      do {
        ++p;
      } while (isBlank(p));
    }
  }
}

QString TCommaSeparatedInfo::GetItem(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : QString();
}

void TCommaSeparatedInfo::SetItem(int index, const QString& text) {
  while (items_.size() <= index) items_ << QString();
  items_[index] = text;
}

int TCommaSeparatedInfo::GetInteger(int index) const {
  int value = 0;
  // A missing or non-numeric item reads as -1.
  return TryStrToInt(GetItem(index), value) ? value : -1;
}

void TCommaSeparatedInfo::SetInteger(int index, int value) { SetItem(index, QString::number(value)); }

bool TCommaSeparatedInfo::GetBool(int index) const { return GetItem(index) == QLatin1String("1"); }

// False is stored as an empty item; GetBool only takes "1" as true.
void TCommaSeparatedInfo::SetBool(int index, bool value) { SetItem(index, value ? QStringLiteral("1") : QString()); }

TColor TCommaSeparatedInfo::GetColor(int index) const {
  const QString item = GetItem(index);
  int value = 0;
  // An item is first tried as hex, then as a color name; one that converts neither way gives 0.
  if (TryStrToInt(QLatin1Char('$') + item, value)) return value;
  try {
    return StringToColor(item);
  } catch (const EConvertError&) {
    return 0;
  }
}

void TCommaSeparatedInfo::SetColor(int index, TColor color) { SetItem(index, ColorToString(color)); }

TFontStyles TCommaSeparatedInfo::GetFontStyles() const {
  TFontStyles styles = 0;
  // Font items follow the layout ReadFont and WriteFont use: 0 name, 1 size, 2 to 5 style flags, 6
  // color, 7 charset, 8 pitch.
  if (GetBool(2)) styles |= fsBold;
  if (GetBool(3)) styles |= fsItalic;
  if (GetBool(4)) styles |= fsUnderline;
  if (GetBool(5)) styles |= fsStrikeOut;
  return styles;
}

void TCommaSeparatedInfo::SetFontStyles(TFontStyles styles) {
  SetBool(2, styles & fsBold);
  SetBool(3, styles & fsItalic);
  SetBool(4, styles & fsUnderline);
  SetBool(5, styles & fsStrikeOut);
}

// ---- TBiggerIniFile -------------------------------------------------------------------------

int TBiggerIniFile::ReadHexInteger(const QString& section, const QString& key, int defaultValue) {
  // The default is passed as 8-digit hex text, so a missing key parses back to the default value.
  return StrToInt(QLatin1Char('$') + ReadString(section, key, IntToHex(defaultValue, 8)));
}

void TBiggerIniFile::ReadFont(const QString& section, const QString& key, TFont& font) {
  TCSIFont value;
  value.SetCommaText(ReadString(section, key, QString()));
  font.Name = value.GetItem(0);
  // A missing or unreadable size, charset or pitch becomes -1 through GetInteger.
  font.Size = value.GetInteger(1);
  font.Style = value.GetFontStyles();
  font.Color = value.GetColor(6);
  font.Charset = value.GetInteger(7);
  font.Pitch = value.GetInteger(8);
}

void TBiggerIniFile::ReadStringList(const QString& section, QStringList& list, const QString& defaultValue,
                                    const QString& prefix, int start, bool usePrefix) {
  // The count key comes first, then keys prefix plus number counted from start. Entries missing
  // below the count get defaultValue, and the list is appended to.
  const int count = ReadInteger(section, countKey(prefix, usePrefix), 0);
  for (int i = 0; i < count; ++i) list << ReadString(section, prefix + QString::number(start + i), defaultValue);
}

void TBiggerIniFile::RenameKey(const QString& section, const QString& oldKey, const QString& newKey) {
  if (oldKey == newKey) return;
  const QStringList* lines = FindSection(section, false);
  // Nothing happens when the section or the old key is missing.
  if (!lines || FindKeyLine(*lines, oldKey) < 0) return;
  const QString value = ReadString(section, oldKey, QString());
  // Names equal but for case find the same line: rewriting it changes the spelling, and deleting
  // the old name afterwards would delete the entry itself.
  WriteString(section, newKey, value);
  if (!equalIgnoringCase(oldKey, newKey)) DeleteKey(section, oldKey);
}

void TBiggerIniFile::RenameSection(const QString& oldName, const QString& newName) {
  if (oldName != newName) {
    // modified_ is set in every case, even when no section was renamed.
    const int index = Sections().IndexOf(oldName);
    if (index >= 0) Sections().SetStrings(index, newName);
  }
  SetModified(true);
}

void TBiggerIniFile::WriteBoolDef(const QString& section, const QString& key, bool value, bool defaultValue) {
  // A value equal to its default is removed, so the file keeps only values that differ from their
  // defaults.
  if (value == defaultValue)
    DeleteKey(section, key);
  else
    WriteBool(section, key, value);
}

void TBiggerIniFile::WriteHexInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, IntToHex(value, 8));
}

void TBiggerIniFile::WriteFont(const QString& section, const QString& key, const TFont& font) {
  TCSIFont value;
  value.SetItem(0, font.Name);
  value.SetInteger(1, font.Size);
  value.SetFontStyles(font.Style);
  value.SetColor(6, font.Color);
  value.SetInteger(7, font.Charset);
  value.SetInteger(8, font.Pitch);
  WriteString(section, key, value.GetCommaText());
}

void TBiggerIniFile::WriteStringList(const QString& section, const QStringList& list, const QString& prefix,
                                     int start, bool usePrefix) {
  const QStringList* current = FindSection(section, false);
  // The section's lines are copied first. When modified_ was still clear after the count was
  // written, a rewrite that restores the same lines does not count as a change: "Count=2, 1=a,
  // 2=b" written again with [a, b] stays unmodified. Deleted keys are appended again at the
  // section's end, so keys that stood between them and other lines change the order and mark the
  // file modified.
  const QStringList before = current ? *current : QStringList();
  const QString count = countKey(prefix, usePrefix);
  const int oldCount = ReadInteger(section, count, 0);
  WriteInteger(section, count, int(list.size()));
  const bool wasModified = Modified();
  for (int i = 0; i < oldCount; ++i) DeleteKey(section, prefix + QString::number(start + i));
  for (int i = 0; i < list.size(); ++i) WriteString(section, prefix + QString::number(start + i), list.at(i));
  if (!wasModified) {
    const QStringList* after = FindSection(section, false);
    SetModified(!after || *after != before);
  }
}

void TBiggerIniFile::WriteSectionValues(const QString& section, const QStringList& list) {
  QStringList* lines = FindSection(section, false);
  if (!lines) {
    // An empty list still creates the section but sets nothing; an empty section is not written
    // anyway.
    Sections().Lines(Sections().Add(section)) = list;
    if (!list.isEmpty()) SetModified(true);
    return;
  }
  if (*lines == list) return;
  *lines = list;
  SetModified(true);
}
