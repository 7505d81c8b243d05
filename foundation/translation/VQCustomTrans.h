#pragma once
// Custom translations: single texts of a language library replaced without rebuilding it, from
// the file "TRANSLATIONS_CUSTOM/<library name>.cut" in the program's folder.
//
// Lines: "#Version <text>" sets the file's version; other lines beginning with "#" are comments;
// "<German key text><TAB><replacement>" is an entry ("<empty>" stands for one blank); anything else
// is ignored. An entry takes effect once it is bound to the text number of its key.

#include <QList>
#include <QMap>
#include <QString>

class TVQCustomTrans {
 public:
  // programFolder: the folder that holds "TRANSLATIONS_CUSTOM"; empty means the program's folder.
  explicit TVQCustomTrans(const QString& programFolder = QString());

  // Drops entries and bound numbers; the version stays.
  void Clear();
  // The ".cut" path of a library file (the folder and the file found without regard to case).
  QString GetFileName(const QString& libraryFileName) const;
  // Reads the library's ".cut" file; a missing file changes nothing.
  void Load(const QString& libraryFileName);
  // Binds the entry with that key, if any, to the number.
  void BindId(const QString& germanText, int number);
  // The replacement bound to the number, "<empty>" turned into " "; false when none is bound.
  bool LookupText(int number, QString& text) const;

  const QString& Version() const { return version_; }
  void SetVersion(const QString& version) { version_ = version; }
  int Count() const { return int(entries_.size()); }
  // The German key texts of the entries in key order.
  QList<QString> Keys() const { return entries_.keys(); }

 private:
  struct Entry {
    QString replacement;
    int boundNumber = -1;
  };
  QString programFolder_;
  QMap<QString, Entry> entries_;  // keys compared exactly, by code unit
  QString version_;
};
