#pragma once
// The containers in which catalogue rows travel between the database layer and its callers: a
// named text value (`TOrlField`), a row of them (`TOrlRecord`) and a list of rows (`TOrlRecords`).
// Every value is text; an empty text also stands for NULL. The one column the containers know
// is T_STAMP, the change marker of every catalogue table ("DEL" deleted, "UPD" updated).

#include "config/model/OwnedList.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

// A field name as the records keep it: the letters a..z become A..Z, nothing else changes (so
// k_matnr and K_MATNR are one field, while names differing in ä and Ä stay apart).
QString NormalizeFieldName(const QString& name);

class TOrlField {
 public:
  TOrlField() = default;
  virtual ~TOrlField() = default;
  TOrlField(const TOrlField&) = delete;
  TOrlField& operator=(const TOrlField&) = delete;

  // Copies Name, Kind and Value.
  void Assign(const TOrlField& source);

  const QString& Name() const { return name_; }
  void SetName(const QString& name) { name_ = NormalizeFieldName(name); }
  // A tag given when the field is made (the database layer passes -1); no operation reads it.
  std::int32_t Kind() const { return kind_; }
  void SetKind(std::int32_t kind) { kind_ = kind; }
  const QString& Value() const { return value_; }
  void SetValue(const QString& value) { value_ = value; }
  void SetValue(QString&& value) { value_ = std::move(value); }
  // The value to be overwritten in place: a reader that refills one record row after row reuses
  // the text's buffer.
  QString& ValueForRefill() { return value_; }

  // True when the value starts with 1, J, T, W, X or Y in either case.
  bool GetAsBoolean() const;
  void SetAsBoolean(bool value);
  void SetAsInt64(std::int64_t value);

 private:
  QString name_;
  std::int32_t kind_ = 0;
  QString value_;
};

class TOrlFieldWithCaption : public TOrlField {
 public:
  QString Caption;
};

// The flags of TOrlRecord::Equals, named so that a call says what it ignores.
struct TOrlRecordEqualsOptions {
  // Rows that differ only in T_STAMP are equal.
  bool ignoreTStamp = false;
  // A field held by one side only is accepted whatever its value (else it must be empty).
  bool ignoreMissing = false;
};

class TOrlRecord {
 public:
  TOrlRecord() = default;
  virtual ~TOrlRecord() = default;
  TOrlRecord(const TOrlRecord&) = delete;
  TOrlRecord& operator=(const TOrlRecord&) = delete;

  // Sets the value of the field of that name (its kind and position stay), or appends a field.
  void SetValue(const QString& name, const QString& value, std::int32_t kind = -1);
  // Appends a field without looking for one of that name first: for rows built field by field
  // from distinct names, which SetValue would append just the same.
  void AppendField(const QString& name, QString value, std::int32_t kind = -1);
  // Room for that many fields.
  void ReserveFields(int count) { fields_.Reserve(count); }
  // Copies of the source's fields, in order; Modified becomes the source's IsModified.
  void Assign(const TOrlRecord& source);
  // Frees all fields; Modified false.
  void Clear();
  // The field of that name; nullptr when missing, or with mustExist an Exception
  // "The field NAME does not exist".
  TOrlField* FieldByName(const QString& name, bool mustExist = false) const;
  bool HasField(const QString& name) const { return FieldByName(name) != nullptr; }
  // Frees the field and returns its former position (-1 when missing without mustExist).
  int RemoveField(const QString& name, bool mustExist = false);

  int FieldCount() const { return int(fields_.Count()); }
  TOrlField* GetField(int index) const { return fields_.At(index); }
  // Puts the field at the position (0..FieldCount-1) and frees the one that stood there; the
  // field that already stands there is kept as it is.
  void SetField(int index, std::unique_ptr<TOrlField> field);

  // True when both lists have the same length and every named field exists with exactly the
  // value at the same position.
  bool Matches(const QStringList& names, const QStringList& values) const;
  // Compares the values of the two rows field by field, skipping the names in ignoreList
  // (compared without regard to case, as a string list finds them). A field held by one side
  // only counts as an empty text on the other, unless options.ignoreMissing.
  bool Equals(const TOrlRecord& other, const QStringList* ignoreList,
              TOrlRecordEqualsOptions options = {}) const;
  // Empties values, then appends the value of each named field; a missing name raises as
  // FieldByName with mustExist.
  void GetValues(const QStringList& names, QStringList& values) const;
  // The bytes the field values hold in memory (UTF-16): what bounds the rows a stage keeps.
  qint64 ValueBytes() const;

  // Whether the record holds exactly `count` fields as a read of that many columns makes them
  // (a TOrlField itself, of kind -1), each named as its column says (matches(name, index)). A
  // driver then gives such a record its next row's values in place: a full read passes the same
  // record row after row, and new fields for every row cost allocations.
  template <class NameMatches>
  bool HoldsReadFields(int count, NameMatches&& matches) const {
    if (FieldCount() != count) return false;
    for (int i = 0; i < count; ++i) {
      const TOrlField* field = GetField(i);
      if (typeid(*field) != typeid(TOrlField) || field->Kind() != -1 || !matches(field->Name(), i)) return false;
    }
    return true;
  }

  void SetModified(bool modified) { modified_ = modified; }
  // True when T_STAMP holds exactly "UPD"; else the Modified flag.
  bool IsModified() const;
  // True when T_STAMP holds exactly "DEL".
  bool IsDeleted() const;
  // One line for logs: "NAME = value" per field, joined by "; ".
  QString ToText() const;

 private:
  bool TStampIs(const QString& value) const;

  OwnedList<TOrlField> fields_;
  bool modified_ = false;
};

// A record whose fields the database layer gives captions.
class TOrlRecordWithCaption : public TOrlRecord {};

class TOrlRecords {
 public:
  TOrlRecords() = default;
  TOrlRecords(const TOrlRecords&) = delete;
  TOrlRecords& operator=(const TOrlRecords&) = delete;

  // Appends the record, which belongs to the list from now on; returns its position.
  int Add(std::unique_ptr<TOrlRecord> record) { return int(records_.Add(std::move(record))); }
  int Count() const { return int(records_.Count()); }
  TOrlRecord* GetRecord(int index) const { return records_.At(index); }
  // Frees every record, last first.
  void Clear() { records_.Clear(); }
  // Hands every record over to the caller, in order; the list is empty afterwards.
  std::vector<std::unique_ptr<TOrlRecord>> TakeAll() { return records_.TakeAll(); }
  // Replaces the content by copies of the source's records.
  void Assign(const TOrlRecords& source);
  // Appends a copy of every source record; with skipExisting not those that IndexOfRecord
  // already finds here (copies appended by this call included).
  void AddCopies(const TOrlRecords& source, bool skipExisting);
  // The first position from start on whose record holds every field of the given record with
  // the same value; -1 when none.
  int IndexOfRecord(const TOrlRecord& record, int start) const;
  // The first position from start on (a negative start counts as 0) whose record Matches the
  // names and values; -1 when none or when start is not below Count.
  int FindRecord(const QStringList& names, const QStringList& values, int start) const;

 private:
  OwnedList<TOrlRecord> records_;
};

// Facts about a row's fields by position (a column's width, whether it takes integers, ...),
// worked out again only when a row's field names differ from those of the row before: the rows
// of a block mostly share their fields, so a block pays one look-up per field instead of one per
// value.
template <class Fact>
class TFieldFacts {
 public:
  // The facts of the record's fields in order; compute(name) gives the fact of one field.
  template <class Compute>
  const std::vector<Fact>& Of(const TOrlRecord& record, Compute&& compute) {
    if (!SameNames(record)) {
      names_.clear();
      facts_.clear();
      for (int i = 0; i < record.FieldCount(); ++i) {
        names_.push_back(record.GetField(i)->Name());
        facts_.push_back(compute(names_.back()));
      }
    }
    return facts_;
  }

 private:
  bool SameNames(const TOrlRecord& record) const {
    if (size_t(record.FieldCount()) != names_.size()) return false;
    for (size_t i = 0; i < names_.size(); ++i)
      if (record.GetField(int(i))->Name() != names_[i]) return false;
    return true;
  }

  std::vector<QString> names_;
  std::vector<Fact> facts_;
};
