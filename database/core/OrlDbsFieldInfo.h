#pragma once
// What the statement renderer asks a driver about a column. Every driver implements it; the
// renderer of a dialect that depends on a column's collation asks through it.

#include <QString>
#include <QtGlobal>

class IOrlDbsFieldInfo {
 public:
  virtual ~IOrlDbsFieldInfo() = default;
  // The data type, length and case flag (non-zero: the column compares without regard to case)
  // of table.field, reading the table's structure when it is not known yet; false, with the
  // outputs untouched, when the column is not known. The Unicode flag tells whether the table
  // stores UTF-16 text.
  virtual bool GetFieldInfo(const QString& table, const QString& field, quint8& dataType, qint32& length,
                            quint8& caseFlag, bool unicode) = 0;
};
