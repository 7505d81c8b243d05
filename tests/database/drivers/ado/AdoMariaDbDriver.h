#pragma once
// The ADO driver base run for real: a small MariaDB dialect over it, connected through the
// MariaDB ODBC driver (odbc-mariadb) to the tests' throw-away server on loopback. It adds only
// what the base leaves to a dialect -- the connection string, "limit" in place of "top", ";"
// between the statements of a batch, table creation, replacement and the index list -- so that
// everything else the tests see is the base's own.
//
// Settings below its section: "Host", "Port", "Database", plus the base's.

#include "config/model/ORLDataBaseDescription.h"
#include "config/store/OrlConfig.h"
#include "database/core/OrlDbsDrivers.h"
#include "database/core/OrlSqlStatement.h"
#include "database/drivers/ado/OrlDbsDataADO.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

inline constexpr char16_t kAdoMariaDbTypeName[] = u"ADOMariaDB";
// The name odbc-mariadb registers its Unicode driver under.
inline constexpr char16_t kMariaDbOdbcDriver[] = u"MariaDB Unicode";

class TAdoMariaDbDriver : public TOrlDbsDataBaseADO {
 public:
  static constexpr int kMultiStatements = 67108864;

  explicit TAdoMariaDbDriver(TAdoConnectionFactory factory = {}) : TOrlDbsDataBaseADO(std::move(factory)) {
    SetTypeName(QString::fromUtf16(kAdoMariaDbTypeName));
  }

  QString Host = QStringLiteral("127.0.0.1");
  int Port = 3306;
  QString DatabaseName;

  void LoadConfig() override {
    TOrlDbsDataBaseADO::LoadConfig();
    TOrlConfig* config = GetConfig();
    const QString key = GetConfigKey();
    Host = config->ReadString(key + QStringLiteral("\\Host"), Host);
    Port = config->ReadInteger(key + QStringLiteral("\\Port"), Port);
    DatabaseName = config->ReadString(key + QStringLiteral("\\Database"), DatabaseName);
  }

  void PrepareConnection(bool useNTSecurity) override {
    TOrlDbsDataBaseADO::PrepareConnection(useNTSecurity);
    QString text = QStringLiteral("Driver={") + QString::fromUtf16(kMariaDbOdbcDriver) + u'}';
    AppendOdbcAttribute(text, QStringLiteral("Server"), Host);
    AppendOdbcAttribute(text, QStringLiteral("Port"), QString::number(Port));
    AppendOdbcAttribute(text, QStringLiteral("Database"), DatabaseName);
    AppendOdbcAttribute(text, QStringLiteral("CHARSET"), QStringLiteral("utf8mb4"));
    // The driver's flag for batches of several statements in one command.
    AppendOdbcAttribute(text, QStringLiteral("OPTION"), QString::number(kMultiStatements));
    EffectiveConnectionString = text;
    SetConnectionString(text);
  }

  QString LimitSelect(const QString& sql, qint32 limit) override {
    return sql + QStringLiteral(" limit ") + QString::number(limit);
  }

  std::unique_ptr<TOrlSqlStatement> CreateSqlStatement() override {
    std::unique_ptr<TOrlSqlStatement> statement = GetSqlStatementClass(QStringLiteral("MySQLNative"))();
    statement->NamedParameters = false;
    return statement;
  }

  QString BatchText(const QStringList& statements) override { return statements.join(QStringLiteral(";\r\n")); }

  qint32 GetSizeLimit(quint8 kind) override { return kind == 0 ? 450 : kind == 1 ? 1000 : -1; }

  void CreateTable(const TOrlDataBaseTable& table, QStringList*, bool, QStringList*, const QString& prefix,
                   double) override {
    const QString name = GetPhysicalTableName(prefix + table.Name);
    ExecuteSql(QStringLiteral("drop table if exists ") + name);
    QStringList columns;
    for (int i = 0; i < table.FieldCount(); ++i) {
      const TOrlDataBaseField& field = *table.GetField(i);
      QString type;
      switch (field.DataType()) {
        case dtInteger: type = QStringLiteral("int"); break;
        case dtMemo: type = QStringLiteral("longtext"); break;
        case dtBlob: type = QStringLiteral("longblob"); break;
        case dtBoolean: type = QStringLiteral("varchar(1) not null default ''"); break;
        default: type = QStringLiteral("varchar(%1) not null default ''").arg(qMax(1, field.Length())); break;
      }
      columns << GetPhysicalFieldName(field.Name()) + u' ' + type;
    }
    QString primary;
    PrimaryKeyClause(table, primary);
    ExecuteSql(QStringLiteral("create table ") + name + QStringLiteral(" (") + columns.join(u',') + primary +
               QStringLiteral(") engine=InnoDB default charset=utf8mb4 collate utf8mb4_bin"));
    for (int i = 0; i < table.AllIndexCount(); ++i) ExecuteSql(BuildCreateIndexSql(table, i, prefix));
  }

  bool ReplaceTable(const QString& table, const QString& prefix) override {
    DropTable(table, QString());
    ExecuteSql(QStringLiteral("rename table ") + GetPhysicalTableName(prefix + table) + QStringLiteral(" to ") +
               GetPhysicalTableName(table));
    return true;
  }

  void DropTable(const QString& table, const QString& prefix) override {
    ExecuteSql(QStringLiteral("drop table if exists ") + GetPhysicalTableName(prefix + table));
  }

  bool GetIndexFields(const QString& table, QStringList& list) override {
    list.clear();
    const std::unique_ptr<IAdoRecordset> rows =
        OpenRecordset(QStringLiteral("show index from ") + GetPhysicalTableName(table));
    QMap<QString, QStringList> indexes;
    const int key = rows->FieldIndex(QStringLiteral("Key_name"));
    const int column = rows->FieldIndex(QStringLiteral("Column_name"));
    for (; !rows->Eof(); rows->MoveNext())
      indexes[rows->Value(key).toString()] << rows->Value(column).toString();
    for (const QStringList& fields : std::as_const(indexes)) list << fields.join(u',');
    return true;
  }
};

// Registers the dialect under its type name while it lives.
inline TDatabaseDriverType AdoMariaDbDriverType() {
  TDatabaseDriverType type;
  type.TypeName = QString::fromUtf16(kAdoMariaDbTypeName);
  type.Caption = QStringLiteral("!!ADO MariaDB");
  type.SizeLimits = {450, 1000};
  type.Create = [] { return std::make_unique<TAdoMariaDbDriver>(); };
  return type;
}

}  // namespace testsupport
