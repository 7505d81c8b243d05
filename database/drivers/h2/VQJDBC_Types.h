#pragma once
// Types the JDBC classes share with the database layer.

// The field types of the data-set classes, in their order. The JDBC result sets report their
// columns' types as these.
enum TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
};

// The result-set type and concurrency of java.sql.ResultSet that prepared statements use.
inline constexpr int kJdbcTypeForwardOnly = 1003;
inline constexpr int kJdbcTypeScrollInsensitive = 1004;
inline constexpr int kJdbcConcurReadOnly = 1007;
