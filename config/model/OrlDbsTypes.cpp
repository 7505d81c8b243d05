/*
 * Holds database rows as named text values. TOrlField keeps a name, a numeric kind and a text
 * value, storing booleans as "1"/"0" and integers as decimal text. TOrlRecord owns its fields in
 * insertion order and finds them by name after NormalizeFieldName upper-cases ASCII letters. A
 * T_STAMP value of "UPD" or "DEL" marks the record modified or deleted. TOrlRecords copies and
 * searches records by matching field names and values.
 */
#include "config/model/OrlDbsTypes.h"

#include "foundation/base/_4string.h"

namespace {

const QString& TStampName() {
  static const QString name = QStringLiteral("T_STAMP");
  return name;
}

}  // namespace

// Only ASCII a-z are raised; all other characters stay as they are. Example: "t_Stamp" ->
// "T_STAMP". When ContainsLowerAZ reports none, the argument is returned without building a copy.
QString NormalizeFieldName(const QString& name) {
  if (!ContainsLowerAZ(name)) return name;
  QString result = name;
  for (qsizetype i = 0; i < result.size(); ++i) {
    const char16_t c = result.at(i).unicode();
    if (c >= u'a' && c <= u'z') result[i] = QChar(char16_t(c - u'a' + u'A'));
  }
  return result;
}

void TOrlField::Assign(const TOrlField& source) {
  if (&source == this) return;
  name_ = source.name_;
  kind_ = source.kind_;
  value_ = source.value_;
}

bool TOrlField::GetAsBoolean() const { return IsTrueText(value_); }

void TOrlField::SetAsBoolean(bool value) {
  value_ = value ? QStringLiteral("1") : QStringLiteral("0");
}

void TOrlField::SetAsInt64(std::int64_t value) { value_ = QString::number(qint64(value)); }

// An existing field only gets the new value and keeps its kind; kind is used only when the field
// has to be appended.
void TOrlRecord::SetValue(const QString& name, const QString& value, std::int32_t kind) {
  if (TOrlField* field = FieldByName(name)) {
    field->SetValue(value);
    return;
  }
  AppendField(name, value, kind);
}

void TOrlRecord::AppendField(const QString& name, QString value, std::int32_t kind) {
  auto field = std::make_unique<TOrlField>();
  field->SetName(name);
  field->SetValue(std::move(value));
  field->SetKind(kind);
  fields_.Add(std::move(field));
}

// The self-check matters because Clear would otherwise empty the source before copying. modified_
// takes IsModified(), so a source whose T_STAMP is "UPD" yields a copy flagged modified.
void TOrlRecord::Assign(const TOrlRecord& source) {
  if (&source == this) return;
  Clear();
  fields_.AddCopiesOf(source.fields_);  // plain fields, also of captioned ones
  modified_ = source.IsModified();
}

void TOrlRecord::Clear() {
  fields_.Clear();
  modified_ = false;
}

qint64 TOrlRecord::ValueBytes() const {
  qint64 bytes = 0;
  // Counts only the UTF-16 code units of the values, two bytes each; names are not counted.
  // Example: values "ab" and "" give 4.
  for (int f = 0; f < FieldCount(); ++f) bytes += GetField(f)->Value().size() * qint64(sizeof(QChar));
  return bytes;
}

// Compares each stored name exactly with the normalized argument, so the first field with an equal
// name wins. With mustExist set, a miss throws instead of returning null.
TOrlField* TOrlRecord::FieldByName(const QString& name, bool mustExist) const {
  const QString normalized = NormalizeFieldName(name);
  for (const auto& field : fields_) {
    if (field->Name() == normalized) return field.get();
  }
  if (mustExist) {
    throw Exception(QStringLiteral("The field ") + normalized + QStringLiteral(" does not exist"));
  }
  return nullptr;
}

int TOrlRecord::RemoveField(const QString& name, bool mustExist) {
  const TOrlField* field = FieldByName(name, mustExist);
  for (int i = 0; i < FieldCount(); ++i) {
    if (fields_.At(i) == field) {
      fields_.Delete(i);
      return i;
    }
  }
  return -1;
}

void TOrlRecord::SetField(int index, std::unique_ptr<TOrlField> field) {
  if (!field) throw Exception(QStringLiteral("TOrlRecord.SetField: no field given"));
  fields_.Replace(index, std::move(field));
}

// Each name must exist with exactly its paired value, so a missing field fails even when the
// wanted value is empty. Empty lists match any record, and extra fields of the record are ignored.
bool TOrlRecord::Matches(const QStringList& names, const QStringList& values) const {
  if (names.size() != values.size()) return false;
  for (qsizetype i = 0; i < names.size(); ++i) {
    const TOrlField* field = FieldByName(names.at(i));
    if (field == nullptr || field->Value() != values.at(i)) return false;
  }
  return true;
}

bool TOrlRecord::Equals(const TOrlRecord& other, const QStringList* ignoreList,
                        TOrlRecordEqualsOptions options) const {
  const auto skipped = [&](const TOrlField& field) {
    return (ignoreList != nullptr && ignoreList->contains(field.Name(), Qt::CaseInsensitive)) ||
           (options.ignoreTStamp && field.Name() == TStampName());
  };
  // Every field of one side against the other; a missing field counts as an empty text.
  const auto sideMatches = [&](const TOrlRecord& side, const TOrlRecord& against,
                               bool& missingSeen) {
    for (const auto& field : side.fields_) {
      if (skipped(*field)) continue;
      if (const TOrlField* counterpart = against.FieldByName(field->Name())) {
        if (counterpart->Value() != field->Value()) return false;
      } else {
        missingSeen = true;
        if (!options.ignoreMissing && !field->Value().isEmpty()) return false;
      }
    }
    return true;
  };

  // Starts as the count mismatch, skipped fields included, and the first pass also sets it on any
  // missing field. Example: {A=1} vs {A=1, B=2}: the reverse pass finds B missing here with a
  // non-empty value, so the result is false unless ignoreMissing is set.
  bool sizeDiffers = FieldCount() != other.FieldCount();
  if (!sideMatches(*this, other, sizeDiffers)) return false;
  // Fields held only by the other side are found by walking it as well.
  bool unused = false;
  return !sizeDiffers || sideMatches(other, *this, unused);
}

void TOrlRecord::GetValues(const QStringList& names, QStringList& values) const {
  values.clear();
  // Throws on the first missing name, leaving values holding the ones gathered so far.
  for (const QString& name : names) values.append(FieldByName(name, true)->Value());
}

bool TOrlRecord::TStampIs(const QString& value) const {
  const TOrlField* stamp = FieldByName(TStampName());
  return stamp != nullptr && stamp->Value() == value;
}

bool TOrlRecord::IsModified() const { return TStampIs(QStringLiteral("UPD")) || modified_; }

bool TOrlRecord::IsDeleted() const { return TStampIs(QStringLiteral("DEL")); }

QString TOrlRecord::ToText() const {
  QStringList parts;
  for (const auto& field : fields_)
    parts.append(field->Name() + QStringLiteral(" = ") + field->Value());
  return parts.join(QStringLiteral("; "));
}

void TOrlRecords::Assign(const TOrlRecords& source) {
  if (&source == this) return;
  Clear();
  AddCopies(source, false);
}

void TOrlRecords::AddCopies(const TOrlRecords& source, bool skipExisting) {
  // Counted once, so that copying a list into itself takes each record once.
  const int sourceCount = source.Count();
  for (int i = 0; i < sourceCount; ++i) {
    const TOrlRecord& record = *source.GetRecord(i);
    // Checks against this list as it grows, so records repeated within source are added only once.
    if (skipExisting && IndexOfRecord(record, 0) >= 0) continue;
    auto copy = std::make_unique<TOrlRecord>();
    copy->Assign(record);
    Add(std::move(copy));
  }
}

// Goes through Matches, so a stored record holding all of this record's fields with equal values
// matches even if it has more fields.
int TOrlRecords::IndexOfRecord(const TOrlRecord& record, int start) const {
  QStringList names;
  QStringList values;
  for (int i = 0; i < record.FieldCount(); ++i) {
    names.append(record.GetField(i)->Name());
    values.append(record.GetField(i)->Value());
  }
  return FindRecord(names, values, start);
}

int TOrlRecords::FindRecord(const QStringList& names, const QStringList& values, int start) const {
  if (start < 0) start = 0;
  for (int i = start; i < Count(); ++i) {
    if (records_.At(i)->Matches(names, values)) return i;
  }
  return -1;
}
