#pragma once
// What the H2 driver's source files share and nothing outside this folder includes: the query
// object, and the tick the poll object counts idle time in.

#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"

#include "config/model/OrlDbsTypes.h"
#include "database/drivers/h2/VQJDBC.h"
#include "database/drivers/h2/VQJavaRowBlocks.h"
#include "foundation/base/ApplicationContext.h"
#include "platform/MonotonicClock.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace h2driver {

inline quint32 nowTick() { return quint32(Context().Clock().nowMs()); }

}  // namespace h2driver

// ---- The query object -------------------------------------------------------------------------

// A prepared statement and its result, or -- once the connection had to close -- the rows that
// were left, copied into memory.
class TJDBCSimpleAbfrageObj final : public DbQuery {
 public:
  explicit TJDBCSimpleAbfrageObj(TOrlDbsDataBaseH2& owner) : owner_(owner) {}
  ~TJDBCSimpleAbfrageObj() override { owner_.UnregisterQuery(this); }

  bool IsOffline() const { return Statement == nullptr; }
  void ExecuteQuery() {
    ResultSet.reset();
    ResultSet = Streamed ? Statement->ExecuteLazyQuery(owner_.GetConnection()) : Statement->ExecuteQuery();
    if (RowBlocksEnabled()) ResultSet->UseRowBlocks();
    // A streamed result cannot go back to a row for a BLOB left out of its block.
    if (Streamed) ResultSet->ReadBlobsInBlocks();
  }
  void CloseResult() {
    ResultSet.reset();
    Records.reset();
  }
  void MakeOffline() {
    if (IsOffline()) return;
    RecordIndex = 0;
    Records = std::make_unique<TOrlRecords>();
    if (ResultSet && WholeTable) {
      // The rest of a whole table would be held in memory: the reader reads it again in ranges.
      CutShort = true;
      RecordCountCopy = 0;
      FieldNames = ResultSet->GetFieldNames();
    } else if (ResultSet) {
      while (!ResultSet->IsEof()) {
        auto record = std::make_unique<TOrlRecord>();
        ReadRow(*record);
        Records->Add(std::move(record));
        ResultSet->Next();
      }
      // A streamed result cannot count backwards; what is left is what it holds now.
      RecordCountCopy = Streamed ? int(Records->Count()) : ResultSet->GetRecordCount();
      FieldNames.clear();
      const int count = ResultSet->GetFieldCount();
      for (int i = 0; i < count; ++i) FieldNames << ResultSet->GetFieldName(i);
    }
    ResultSet.reset();
    Statement.reset();
  }
  void ReadRow(TOrlRecord& record) {
    const QStringList& names = ResultSet->GetFieldNames();
    const bool refill = record.HoldsReadFields(
        int(names.size()), [&](const QString& name, int i) { return name == NormalizeFieldName(names.at(i)); });
    if (!refill) record.Clear();
    for (int i = 0; i < names.size(); ++i) {
      const QString value = ResultSet->GetFieldType(i) == ftBlob ? QStringLiteral("(BLOB)")
                                                                 : owner_.DecodeValue(ResultSet->GetString(i));
      if (refill)
        record.GetField(i)->SetValue(value);
      else
        record.SetValue(names.at(i), value);
    }
    record.SetModified(false);
  }
  void ReadRecord(TOrlRecord& record) {
    if (!IsOffline()) return ReadRow(record);
    if (RecordIndex < Records->Count()) record.Assign(*Records->GetRecord(RecordIndex));
  }
  QString GetValue(int index) {
    if (!IsOffline()) return ResultSet->GetString(index);
    if (RecordIndex >= Records->Count() || index < 0 || index >= Records->GetRecord(RecordIndex)->FieldCount()) return {};
    return Records->GetRecord(RecordIndex)->GetField(index)->Value();
  }
  QString GetValueByName(const QString& name) {
    if (!IsOffline()) return ResultSet->GetStringByName(name);
    if (RecordIndex >= Records->Count()) return {};
    return Records->GetRecord(RecordIndex)->FieldByName(name, true)->Value();
  }

  // DbQuery
  bool isActive() const override { return true; }
  int fieldCount() const override { return IsOffline() ? int(FieldNames.size()) : ResultSet->GetFieldCount(); }
  int fieldIndex(const QString& name) const override {
    const QStringList names = IsOffline() ? FieldNames : ResultSet->GetFieldNames();
    for (int i = 0; i < names.size(); ++i)
      if (QString::compare(names.at(i), name, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }
  QString fieldName(int index) const override {
    return IsOffline() ? FieldNames.value(index) : ResultSet->GetFieldName(index);
  }
  bool isNull(int) const override { return false; }
  QByteArray fieldBytes(int index) const override { return const_cast<TJDBCSimpleAbfrageObj*>(this)->GetValue(index).toUtf8(); }
  QVariant fieldValue(int index) const override { return const_cast<TJDBCSimpleAbfrageObj*>(this)->GetValue(index); }
  bool eof() const override { return IsOffline() ? RecordIndex >= Records->Count() : ResultSet->IsEof(); }
  void next() override {
    if (IsOffline())
      ++RecordIndex;
    else
      ResultSet->Next();
  }
  int recordCount() const override { return IsOffline() ? RecordCountCopy : ResultSet->GetRecordCount(); }
  QString tableName() const override { return TableName; }
  bool valueView(int index, DbValueView& value) const override {
    // The values of a row block in place; the rows before the first block go as records.
    if (IsOffline() || owner_.PersistStringType() == pstUTF8String) return false;
    TRowBlockTag tag = rbSkipped;
    const char* data = nullptr;
    qint32 count = 0;
    if (!ResultSet->BlockValue(index, tag, data, count)) return false;
    value = DbValueView{};
    switch (tag) {
      case rbNull: value.kind = DbValueView::Null; break;
      case rbInt:
        value.kind = DbValueView::Int;
        value.number = count;
        break;
      case rbText:
      case rbLatin1:
        // What ReadRow makes of it: a BLOB column reads as a marker, a lone blank as empty where
        // the driver stores empty texts so.
        if (ResultSet->GetFieldType(index) == ftBlob) break;
        value.kind = tag == rbLatin1 ? DbValueView::Latin1 : DbValueView::Utf16;
        value.data = data;
        value.count = count;
        if (owner_.BlankForEmpty && count == 1) {
          char16_t unit = 0;
          if (tag == rbLatin1)
            unit = char16_t(quint8(*data));
          else
            std::memcpy(&unit, data, sizeof unit);
          if (unit == u' ') value.count = 0;
        }
        break;
      case rbBytes:
        value.kind = DbValueView::Bytes;
        value.data = data;
        value.count = count;
        break;
      default: break;
    }
    return true;
  }
  bool cutShort() const override { return CutShort; }
  void readBlobsWithRows() override {
    if (!IsOffline()) ResultSet->ReadBlobsInBlocks();
  }

  std::unique_ptr<TJDBCPreparedStatement> Statement;
  QString TableName;
  // From CreateAbfrageRangeStream: forward only, never cached.
  bool Streamed = false;
  // From CreateAbfrageTableOrderStream: the whole table streamed; cut short when the connection
  // closes.
  bool WholeTable = false;
  bool CutShort = false;
  std::unique_ptr<TJDBCResultSet> ResultSet;
  std::unique_ptr<TOrlRecords> Records;
  int RecordIndex = 0;
  QStringList FieldNames;
  int RecordCountCopy = 0;

 private:
  TOrlDbsDataBaseH2& owner_;
};
