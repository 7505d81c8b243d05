#pragma once
// The small classes every database driver uses: how a driver stores UTF-16 text, the column
// information of one table field and the map that holds it, the cache of idle prepared queries,
// and the routine that gives every column of a result a name of its own.

#include "database/core/OrlDbsQuery.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

// How a driver stores UTF-16 text on the server. The names are the texts of the configuration
// value PersistStringType of a driver's section and of the KEYVALUE row "PersistStringType".
enum TVQPersistStringType : quint8 {
  pstString = 0,      // 8-bit text in Windows-1252
  pstUTF8String = 1,  // UTF-8 bytes, carried inside the program as one character per byte
  pstWideString = 2,  // UTF-16
};

// "pstString", "pstUTF8String" or "pstWideString"; any other value raises Exception
// "VQPersistStringTypeToString: unknown Type".
QString VQPersistStringTypeToString(TVQPersistStringType type);
// The empty text and the three names (exact, case-sensitive) give their values; any other text
// raises Exception "StringToVQPersistStringType: unknown Type".
TVQPersistStringType StringToVQPersistStringType(const QString& text);

// The column information of one table field as the server reports it.
// One value of WriteBlobs: the key values of its row and its bytes (none: the column is emptied).
struct TBlobWrite {
  QStringList keyValues;
  QByteArray content;
};

class TFieldInfo {
 public:
  quint8 DataType = 0;  // a TOrlDataType number
  qint32 Length = 10;   // in characters, or bytes of the stored form for tables that are not Unicode
  quint8 CaseFlag = 0;  // set for columns the driver treats as case-insensitive
};

// Column information keyed by table + "." + field, the keys sorted and compared without regard
// to case.
class TMapStrToFieldInfo {
 public:
  // nullptr for a missing key.
  TFieldInfo* Find(const QString& key);
  const TFieldInfo* Find(const QString& key) const;
  // Adds the key when absent; the entry gets a new TFieldInfo with the three values.
  void SetInfo(const QString& key, quint8 dataType, qint32 length, quint8 caseFlag);
  int Count() const { return int(entries_.size()); }
  // The entry at the position in key order; its key as it was first added.
  TFieldInfo& GetEntry(int index, QString& key);
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    QString key;
    TFieldInfo info;
  };
  std::vector<Entry>::iterator lowerBound(const QString& key);

  std::vector<Entry> entries_;
};

// The idle prepared queries of one driver, keyed by their SQL text. A driver that runs a
// statement looks its text up (Find), takes a hit out (Remove) and reuses it with new parameter
// values; when the caller frees the query the driver puts it back (Add). So the cache holds only
// idle queries, and the one put back longest ago goes first when more than Capacity are idle.
// Entry ages come from the application context's monotonic clock.
class TAbfrageNativeCache {
 public:
  TAbfrageNativeCache() = default;
  TAbfrageNativeCache(const TAbfrageNativeCache&) = delete;
  TAbfrageNativeCache& operator=(const TAbfrageNativeCache&) = delete;

  // The query of the first entry whose key equals the trimmed text (exact, case-sensitive);
  // nullptr when none. Counts a hit or a miss; the entry stays.
  DbQuery* Find(const QString& sqlText);
  // Takes every entry that holds the query out of the cache; the caller owns the query again.
  // nullptr when no entry holds it.
  std::unique_ptr<DbQuery> Remove(DbQuery* query);
  // Caches the query under the trimmed text and trims the cache; a query with an empty text is
  // freed instead.
  void Add(std::unique_ptr<DbQuery> query, const QString& sqlText);
  // While more than Capacity entries are held, frees the one with the smallest tick (the first
  // of equal ones in list order).
  void Trim();
  // Frees every entry and its query.
  void Clear() { items_.clear(); }
  int Count() const { return int(items_.size()); }
  // The key at the position; empty at or beyond the count.
  QString GetText(int index) const;

  qint32 Hits = 0;
  qint32 Misses = 0;
  qint32 Capacity = 15;

 private:
  struct Entry {
    QString sqlText;
    qint64 createdTick = 0;
    std::unique_ptr<DbQuery> query;
  };
  std::vector<Entry> items_;
};

// The SQL text as the cache keys it: characters below 33 removed at both ends.
QString TrimQueryCacheKey(const QString& sqlText);

// A name for a result column that no entry of the list has yet: the name (upper-cased when it
// holds a..z), or, when the list holds it, the name with "_" and the next free number ({NAME,
// NAME_1} and "name" give NAME_2).
QString MakeUniqueName(const QStringList& list, const QString& name);
