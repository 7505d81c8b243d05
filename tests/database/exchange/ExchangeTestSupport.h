#pragma once
// A fixture for the exchange tests: a project over the in-memory driver with a few tables,
// its database created and open, an export folder, and quick ways to fill and read tables.

#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfigExe.h"
#include "database/core/OrlDbsExe.h"

#include "tests/config/store/ConfigObjectTest.h"
#include "tests/database/core/DbsTestSupport.h"
#include "tests/database/drivers/memory/MemoryDatabaseTest.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <functional>

namespace testsupport {

// ART: a text key, an integer and a text. PIC: an integer key and a BLOB. KEYVALUE comes with
// every database.
inline const QByteArray kExchangeTables =
    "<TABLES>"
    "<ART><Felder><A_NR><Size>i12</Size></A_NR><A_MENGE><Typ>i4</Typ></A_MENGE><A_TEXT><Size>i200</Size></A_TEXT>"
    "</Felder><UserIndexe><Key><Fields>lsA_NR</Fields><Unique>bTrue</Unique></Key></UserIndexe></ART>"
    "<PIC><Felder><P_ID><Typ>i4</Typ></P_ID><P_DATA><Typ>i2</Typ></P_DATA></Felder>"
    "<UserIndexe><Key><Fields>lsP_ID</Fields><Unique>bTrue</Unique></Key></UserIndexe></PIC>"
    "</TABLES>";

// Runs the body on the database of a project file, created first when asked.
inline void WithProjectDatabase(const QString& project, bool create, const std::function<void(TOrlDbsExe&)>& body) {
  TOrlConfigExe config;
  ASSERT_TRUE(config.OpenFile(project, true));
  TOrlDbsExe database;
  database.SetConfig(&config);
  if (create) {
    ASSERT_TRUE(database.CreateDatabase(true, nullptr, 0, nullptr, QString()));
  }
  database.SetActive(true);
  ASSERT_TRUE(database.GetActive());
  body(database);
  database.SetActive(false);
}

class ExchangeTest : public ConfigObjectTest {
 protected:
  void SetUp() override {
    ConfigObjectTest::SetUp();
    createDatabase(kExchangeTables);
    folder_ = makeDir(QStringLiteral("export"));
  }
  void TearDown() override {
    dbs_.SetActive(false);
    ConfigObjectTest::TearDown();
  }
  // The DATABASE section of the project: the in-memory driver unless a fixture says otherwise.
  virtual QByteArray databaseSection(const QByteArray& tables) { return MemoryDatabaseConfig({}, tables); }
  void createDatabase(const QByteArray& tables) {
    open(databaseSection(tables));
    dbs_.SetConfig(&config_);
    ASSERT_TRUE(dbs_.CreateDatabase(true, nullptr, 0, nullptr, QString()));
    dbs_.SetActive(true);
  }
  static std::unique_ptr<TOrlRecord> makeRow(const QStringList& names, const QStringList& values) {
    auto row = std::make_unique<TOrlRecord>();
    for (qsizetype i = 0; i < names.size(); ++i) row->SetValue(names.at(i), values.at(i));
    return row;
  }
  void insert(const QString& table, const QStringList& names, const QStringList& values) {
    dbs_.InsertRecord(table, *makeRow(names, values), nullptr, QString());
  }
  // ART rows "K00000".. with A_MENGE = the number and a text.
  void fillArt(int count, int first = 0) {
    TOrlRecords rows;
    for (int i = first; i < first + count; ++i) {
      rows.Add(makeRow({"A_NR", "A_MENGE", "A_TEXT"},
                       {QStringLiteral("K%1").arg(i, 5, 10, QChar(u'0')), QString::number(i),
                        QStringLiteral("Text %1").arg(i)}));
      if (rows.Count() == 1000) {
        dbs_.InsertRecords(QStringLiteral("ART"), rows, nullptr, QString());
        rows.Clear();
      }
    }
    if (rows.Count() > 0) dbs_.InsertRecords(QStringLiteral("ART"), rows, nullptr, QString());
  }
  void writeBlob(const QString& table, const QString& keyName, const QString& key, const QString& field,
                 const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    dbs_.WriteBlobFromStream(table, {keyName}, {key}, field, buffer, nullptr, QString());
  }
  QByteArray readBlob(const QString& table, const QString& keyName, const QString& key, const QString& field) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    if (!dbs_.ReadBlobToStream(table, {keyName}, {key}, field, buffer, 0)) return "<none>";
    return buffer.readAll();
  }
  // Every row of the table as "NAME=value;..." lines over the given fields, sorted.
  QStringList rowsOf(const QString& table, const QStringList& fields) {
    TOrlRecords records;
    dbs_.ReadAllRecords(records, table);
    QStringList lines;
    for (int i = 0; i < records.Count(); ++i) {
      QStringList parts;
      for (const QString& field : fields) {
        const TOrlField* value = records.GetRecord(i)->FieldByName(field);
        parts << field + u'=' + (value != nullptr ? value->Value() : QStringLiteral("<missing>"));
      }
      lines << parts.join(u';');
    }
    lines.sort();
    return lines;
  }
  QString exportPath(const QString& name) const { return folder_ + u'/' + name; }
  QStringList exportedFiles() const {
    QStringList files;
    QDirIterator it(folder_, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next().mid(folder_.size() + 1);
    files.sort();
    return files;
  }

  TMemoryDatabaseServer server_;
  TOrlDbsExe dbs_;
  QString folder_;
};

}  // namespace testsupport
