#pragma once
// Display aliases: the English logical names of the catalogue's tables and columns
// (KATALOG -> "TableModuleStruct", KATALOG.K_VARI -> "ParentModule"). The database description
// stores them on its tables and fields when it adds them.

#include <QHash>
#include <QString>
#include <QStringList>

// A list of key/value pairs whose keys compare without regard to case; a look-up finds the first
// pair with a matching key. The two Unique flags are only kept: the map accepts any key.
class TMapStringString {
 public:
  TMapStringString() = default;
  virtual ~TMapStringString() = default;
  TMapStringString(const TMapStringString&) = delete;
  TMapStringString& operator=(const TMapStringString&) = delete;

  void Add(const QString& key, const QString& value);
  // Position of the first pair whose key matches, -1 when none; value is set only when found.
  int Find(const QString& key, QString& value) const;
  // The value of the key; the key itself when it is missing or its value is empty.
  QString GetValue(const QString& key) const;
  int Count() const { return int(keys_.size()); }

  bool UniqueKeys() const { return uniqueKeys_; }
  bool UniqueValues() const { return uniqueValues_; }

 protected:
  TMapStringString(bool uniqueKeys, bool uniqueValues)
      : uniqueKeys_(uniqueKeys), uniqueValues_(uniqueValues) {}

 private:
  QStringList keys_;
  QStringList values_;
  // Case-folded key -> position of its first pair.
  QHash<QString, int> firstPosition_;
  bool uniqueKeys_ = false;
  bool uniqueValues_ = false;
};

// Physical table name -> table alias.
class TMyMapTables : public TMapStringString {
 public:
  TMyMapTables() : TMapStringString(true, true) {}
  // Adds the table pairs.
  void Fill();
};

// "TABLE.FIELD" -> field alias.
class TMyMapFields : public TMapStringString {
 public:
  TMyMapFields() : TMapStringString(true, false) {}
  void AddField(const QString& table, const QString& field, const QString& alias);
  // The alias of table.field; the field name when the pair is missing or its value is empty.
  QString GetValue(const QString& table, const QString& field) const;
  // Adds the field pairs, table by table.
  void Fill();
};

// The two maps, filled on first use and never changed afterwards, so any thread may read them.
const TMyMapTables& MapTables();
const TMyMapFields& MapFields();

// The alias of a table; the name itself when it has none.
QString GetTableAlias(const QString& tableName);
// The alias of a field of a table; the field name itself when it has none.
QString GetFieldAlias(const QString& tableName, const QString& fieldName);
