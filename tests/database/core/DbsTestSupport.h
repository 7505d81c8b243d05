#pragma once
// Helpers of the database tests: texts printed readably when an expectation fails, and a query
// handle with one row of typed values that tells whether it was freed.

#include "database/core/OrlDbsQuery.h"

#include <QStringList>
#include <QVariantList>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '{';
  for (qsizetype i = 0; i < list.size(); ++i) *out << (i > 0 ? ", \"" : "\"") << list.at(i).toStdString() << '"';
  *out << '}';
}

namespace testsupport {

class TestQuery final : public DbQuery {
 public:
  TestQuery(QStringList names = {}, QVariantList values = {}, std::shared_ptr<bool> freed = {})
      : names_(std::move(names)), values_(std::move(values)), freed_(std::move(freed)) {}
  ~TestQuery() override {
    if (freed_) *freed_ = true;
  }

  bool isActive() const override { return true; }
  int fieldCount() const override { return int(names_.size()); }
  int fieldIndex(const QString& name) const override {
    for (int i = 0; i < names_.size(); ++i)
      if (names_.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
  }
  QString fieldName(int index) const override { return names_.value(index); }
  bool isNull(int index) const override { return values_.value(index).isNull(); }
  QByteArray fieldBytes(int index) const override {
    const QVariant value = values_.value(index);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toLatin1();
  }
  QVariant fieldValue(int index) const override { return values_.value(index); }
  bool eof() const override { return done_; }
  void next() override { done_ = true; }
  int recordCount() const override { return 1; }
  QString tableName() const override { return QStringLiteral("test"); }

 private:
  QStringList names_;
  QVariantList values_;
  std::shared_ptr<bool> freed_;
  bool done_ = false;
};

// A handle that reports into the flag when it is freed.
inline std::unique_ptr<DbQuery> WatchedQuery(const std::shared_ptr<bool>& freed) {
  return std::make_unique<TestQuery>(QStringList{}, QVariantList{}, freed);
}

}  // namespace testsupport
