#pragma once
// INI files held in memory as a whole: a list of sections, each a list of text lines, read
// through the text-file reader (UTF-16, UTF-8 and 8-bit files by their mark) and written back
// only when something changed.
//
// Layout as read: empty lines (and a line of a single Ctrl-Z) are dropped; "[name]" opens a
// section; every other line belongs to the last section and is kept untrimmed; lines before the
// first section are dropped. A key is the text before a line's first "="; section names and keys
// compare without regard to case. Of sections with the same name only the first is kept (the
// file is then rewritten without the others); of lines with the same key the first is used.
//
// Layout as written: for every section with lines "[name]", its lines and an empty line, joined
// by CR LF. The file is written in place (never swapped by a rename, since other processes hold
// it open under their share locks) as UTF-16 little endian with FF FE when it was read as UTF-16
// or UTF-8 or Unicode was forced, else as 8-bit text (Windows-1252).

#include "foundation/base/Graphics.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <vector>

// The sections of an INI file in file order, each with its lines.
class TSectionList {
 public:
  int Count() const { return int(sections_.size()); }
  const QString& Strings(int index) const { return sections_.at(size_t(index)).name; }
  void SetStrings(int index, const QString& name) { sections_.at(size_t(index)).name = name; }
  QStringList& Lines(int index) { return sections_.at(size_t(index)).lines; }
  const QStringList& Lines(int index) const { return sections_.at(size_t(index)).lines; }
  // The lines of a section; null when it is missing.
  QStringList* GetLines(const QString& section);
  // Appends a section without lines; its index.
  int Add(const QString& name);
  void Delete(int index);
  void Clear();
  // The index of a section, compared without regard to case; -1 when missing. The search starts
  // at the section found last and wraps round once, so that runs of accesses to one section
  // find it at once.
  int IndexOf(const QString& name);
  // The first item whose text before its first "=" equals name without regard to case.
  int IndexOfName(const QString& name) const;
  // Forgets the section found last.
  void ResetLastFound() { lastFound_ = 0; }

 private:
  struct Section {
    QString name;
    QStringList lines;
  };
  std::vector<Section> sections_;
  int lastFound_ = 0;
};

class TBigIniFile {
 public:
  // Reads the file (a missing file gives an empty object); forceUnicode writes UTF-16 whatever
  // was read.
  explicit TBigIniFile(const QString& fileName, bool forceUnicode = false);
  // Saves pending changes; a failure to save is swallowed, never thrown.
  virtual ~TBigIniFile();
  TBigIniFile(const TBigIniFile&) = delete;
  TBigIniFile& operator=(const TBigIniFile&) = delete;

  const QString& FileName() const { return fileName_; }
  // Saves pending changes to the old file, then reads the new one.
  void SetFileName(const QString& fileName);
  bool Modified() const { return modified_; }
  TSectionList& Sections() { return sections_; }

  virtual void LoadFromFile(const QString& fileName);
  // Frees all sections; the modified flag stays as it is.
  virtual void ClearSections();
  // Deletes the key's first line; a missing section is created empty.
  virtual void DeleteKey(const QString& section, const QString& key);
  virtual void EraseSection(const QString& section);
  // Writes the file when it was modified and has a name. A failure raises the file stream's
  // error and leaves the file marked modified, so a later save tries again.
  virtual void SaveIfModified();
  virtual bool SectionExists(const QString& section);
  // Appends the written layout: "[name]", lines and an empty line for every section with lines.
  virtual void GetStrings(QStringList& list);
  // ReadInteger with 1 or 0; the word "true" gives the default.
  virtual bool ReadBool(const QString& section, const QString& key, bool defaultValue);
  // Dates, times and numbers in the user's format; an empty or unreadable value gives the
  // default.
  virtual QDate ReadDate(const QString& section, const QString& key, const QDate& defaultValue);
  virtual QDateTime ReadDateTime(const QString& section, const QString& key, const QDateTime& defaultValue);
  virtual double ReadFloat(const QString& section, const QString& key, double defaultValue);
  // Decimal, "$" hexadecimal or "0x" hexadecimal; anything else gives the default.
  virtual int ReadInteger(const QString& section, const QString& key, int defaultValue);
  // Appends the non-empty keys of the section's lines.
  virtual void ReadSection(const QString& section, QStringList& list);
  // Replaces the list's content with the section names in file order.
  virtual void ReadSections(QStringList& list);
  // Appends all lines of the section.
  virtual void ReadSectionValues(const QString& section, QStringList& list);
  virtual QString ReadString(const QString& section, const QString& key, const QString& defaultValue);
  virtual QTime ReadTime(const QString& section, const QString& key, const QTime& defaultValue);
  virtual bool HasSection(const QString& section);
  virtual void UpdateFile();
  // Whether ReadSection lists the key; unlike the reads, this compares with regard to case.
  virtual bool ValueExists(const QString& section, const QString& key);
  virtual void WriteBool(const QString& section, const QString& key, bool value);
  virtual void WriteDate(const QString& section, const QString& key, const QDate& value);
  virtual void WriteDateTime(const QString& section, const QString& key, const QDateTime& value);
  virtual void WriteFloat(const QString& section, const QString& key, double value);
  virtual void WriteInteger(const QString& section, const QString& key, int value);
  // Replaces the key's first line by key=value (the caller's spelling of the key) or appends it,
  // the section too when missing; the file counts as modified only when a line changed. An
  // empty key erases the section (when the section or the value is not empty) or, with
  // everything empty, saves the file.
  virtual void WriteString(const QString& section, const QString& key, const QString& value);
  virtual void WriteTime(const QString& section, const QString& key, const QTime& value);

 protected:
  // The lines of a section, appended first when missing and create is set; null otherwise.
  QStringList* FindSection(const QString& section, bool create);
  // The index of the key's first line in lines, -1 when missing.
  static int FindKeyLine(const QStringList& lines, const QString& key);
  void SetModified(bool modified) { modified_ = modified; }

 private:
  void MergeDuplicateSections();

  QString fileName_;
  TSectionList sections_;
  bool modified_ = false;
  bool readUnicode_ = false;
  bool readUtf8_ = false;
  bool forceUnicode_ = false;
};

// One value as a list of items in comma text: items separated by ","; an item with a character
// below 33, a double quote or a comma is quoted with inner quotes doubled; one empty item is
// written as two double quotes.
class TCommaSeparatedInfo {
 public:
  TCommaSeparatedInfo() = default;
  virtual ~TCommaSeparatedInfo() = default;

  QString GetCommaText() const;
  void SetCommaText(const QString& text);
  int Count() const { return int(items_.size()); }
  // Empty beyond the last item.
  QString GetItem(int index) const;
  // Appends empty items up to index first.
  void SetItem(int index, const QString& text);
  // -1 when the item is no number.
  int GetInteger(int index) const;
  void SetInteger(int index, int value);
  // The item is "1"; written as "1" or empty.
  bool GetBool(int index) const;
  void SetBool(int index, bool value);
  // Hexadecimal behind "$", else a colour name or number, else 0.
  TColor GetColor(int index) const;
  void SetColor(int index, TColor color);
  // Bold, italic, underline and strike-out in items 2 to 5.
  TFontStyles GetFontStyles() const;
  void SetFontStyles(TFontStyles styles);

 private:
  QStringList items_;
};

// A font value: name, size, bold, italic, underline, strike-out, colour, character set, pitch.
class TCSIFont : public TCommaSeparatedInfo {};

class TBiggerIniFile : public TBigIniFile {
 public:
  using TBigIniFile::TBigIniFile;

  // The value as hexadecimal (the default as 8 digits when missing); raises EConvertError when
  // the value is no hexadecimal number.
  virtual int ReadHexInteger(const QString& section, const QString& key, int defaultValue);
  // The font of a font value; an empty or missing value gives empty items (no name, size -1).
  virtual void ReadFont(const QString& section, const QString& key, TFont& font);
  // Appends count values prefix + (start + i); count from the key prefix + "Count" (with
  // usePrefix) or "Count". The list is not cleared.
  virtual void ReadStringList(const QString& section, QStringList& list, const QString& defaultValue,
                              const QString& prefix, int start, bool usePrefix);
  // Renames a key; a name that differs only in case changes the key's spelling.
  virtual void RenameKey(const QString& section, const QString& oldKey, const QString& newKey);
  virtual void RenameSection(const QString& oldName, const QString& newName);
  // Deletes the key when the value is the default, else writes it.
  virtual void WriteBoolDef(const QString& section, const QString& key, bool value, bool defaultValue);
  // 8 upper-case hexadecimal digits.
  virtual void WriteHexInteger(const QString& section, const QString& key, int value);
  virtual void WriteFont(const QString& section, const QString& key, const TFont& font);
  // Replaces the numbered values and their count; writing the list the section holds already
  // leaves the file unmodified.
  virtual void WriteStringList(const QString& section, const QStringList& list, const QString& prefix, int start,
                               bool usePrefix);
  // Sets the section's lines to the list's.
  virtual void WriteSectionValues(const QString& section, const QStringList& list);
};
