#pragma once
// The layer every SQL driver shares, between the driver base and the concrete drivers: the SQL
// texts they all write -- key conditions with named parameters, ORDER BY and field lists, the
// primary-key clause and the CREATE INDEX statements of a table description, the SELECT of a key
// range that the block-wise readers page with, the INSERT, UPDATE and DELETE statements that write
// rows -- and the keyed reads and deletes of the driver base mapped onto two operations each
// driver implements.
//
// Names of tables and fields always pass through the driver's physical names before they reach
// SQL. Values never do: they are bound to the parameters the texts name.

#include "database/core/OrlDbsData.h"

class TOrlDbsDataBaseSQL : public TOrlDbsDataBase {
 public:
  // ":" + name + number + " " (the marker ends with a blank).
  virtual QString GetParamPlaceholder(const QString& name, int number);
  // "create [unique ]index " + N + number + " on " + N + " (" + fields + ")", N being the physical
  // name of prefix + table; the number counts the system indexes first, then the user indexes.
  virtual QString BuildCreateIndexSql(const TOrlDataBaseTable& table, int indexNumber, const QString& prefix);
  // " where (f0 op :Param0" + like escape + ") and (f1 ...)", the value i bound to "Param" + i;
  // " " without key fields.
  virtual QString BuildKeyWhereClause(const QStringList& keyFields, const QString& op);
  // Deletes the rows whose key matches: mode 0 "=", 1 "like".
  virtual void DeleteRecords(const QString& table, const QStringList& keyFields, quint8 mode,
                             const QStringList& values);
  // The rows whose key matches, ordered, at most rowLimit (0: all); likeMode compares with "like".
  virtual DbQuery* SelectRecords(const QString& table, const QStringList& keyFields, const QStringList& values,
                                 const QStringList& orderFields, qint32 rowLimit, bool likeMode);

  void DeleteByKey(const QString& table, const QStringList& keyNames, const QStringList& keyValues) override;
  void DeleteByKeyLike(const QString& table, const QStringList& keyNames, const QStringList& keyValues) override;
  DbQuery* CreateAbfrage(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                         const QStringList& orderNames) override;
  DbQuery* CreateAbfrageLike(const QString& table, const QStringList& keyNames, const QStringList& keyValues,
                             qint32 rowLimit) override;
  DbQuery* CreateAbfrageAll(const QString& table, const QStringList& orderNames, qint32 rowLimit) override;

  // " order by f0, f1"; " " without fields.
  QString OrderByToSql(const QStringList& orderFields);
  // The physical names joined by "," without blanks; empty for no names.
  QString FieldListToSql(const QStringList& fieldNames);

  // The statements that write rows. N is the physical name of the table (the caller puts a copy's
  // prefix in front of the table); the columns come as the driver writes them in SQL, the values
  // as its markers ("?", ":name") or literals.
  // "insert into N (c0,c1) values (v0,v1)".
  QString BuildInsertSql(const QString& table, const QStringList& columns, const QStringList& values);
  // "insert into N (c0,c1) values": the head of an insert of several rows, their value lists follow.
  QString BuildInsertHeadSql(const QString& table, const QStringList& columns);
  // "update N set c0 = v0,c1 = v1" + where (a BuildKeyWhereClause); the columns and values pair up.
  QString BuildUpdateSql(const QString& table, const QStringList& columns, const QStringList& values,
                         const QString& where);
  // "delete from N" + where (a BuildKeyWhereClause).
  QString BuildDeleteSql(const QString& table, const QString& where);
  // ", primary key(" + fields + ")" of the table's first unique index (system indexes first);
  // without one the clause is left as the caller gave it.
  void PrimaryKeyClause(const TOrlDataBaseTable& table, QString& clause);
  // The SELECT of every row whose key lies lexicographically between the from values and the to
  // values, both included; an empty list is no bound, and without any bound there is no
  // condition. The value i of each list is bound to fromName + i and toName + i.
  QString BuildRangeSelectSql(const QString& table, const QStringList& keyFields, const QStringList& fromValues,
                              const QStringList& toValues, const QStringList& orderFields, const QString& fromName,
                              const QString& toName);
};
