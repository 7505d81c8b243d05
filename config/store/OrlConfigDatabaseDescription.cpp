// The description of the catalogue database from the configuration: the built-in tables of the
// database version, merged with the tables, fields and indexes the configuration adds below
// DATABASE\TABLES and the adjustments it makes to the built-in ones; one shared copy of it for
// every caller; and the way back, a description stored into the configuration.

#include "config/store/OrlConfig.h"

#include "config/model/OrlConfigConst.h"
#include "config/model/OrlDbsTypes.h"
#include "config/model/OrlSystemTables.h"
#include "config/store/OrlConfigKeyIo.h"

namespace {

const QString kTables = QStringLiteral("DATABASE\\TABLES");
const QString kFelder = QStringLiteral("Felder");
const QString kUserIndexe = QStringLiteral("UserIndexe");
const QString kUserOptions = QStringLiteral("UserOptions");
const QString kTimeStamp = QStringLiteral("T_STAMP");
const QString kTimeStampCaption = QStringLiteral("!!Zeitstempel-Feld");

// A table the configuration adds: neither built in nor caption nor special data types.
constexpr std::uint8_t kConfiguredTableFlags = 6;
// The time stamp of a configured table: built in, length and data type fixed, carried mark.
constexpr std::uint8_t kTimeStampFlags = 15;
constexpr std::int32_t kTimeStampLength = 8;

// The primary keys configured tables of these names get when they have none; of each key, the
// fields the table has.
struct TDefaultKey {
  const char* Table;
  const char* Fields;
};
constexpr TDefaultKey DefaultKeyTable[] = {
    {"SUCHIND", "K_VARI,K_VER,K_LFDNR"},
    {"INFO", "I_VARI,I_VER,I_LFDNR"},
    {"ZUSATZ", "Z_VARI,Z_VER"},
    {"BAUGRUPPEN", "B_VARI_TOP,B_VER_TOP,B_VARI,B_VER,B_SESSION"},
    {"VOLLTEXT", "V_KEY"},
    {"S_CHAIN", "SC_VARI,SC_VER,SC_MATNR,SC_MVER,SC_ST_SOURCE,SC_ST_SOURCE_VER,SC_BACKFLAG,SC_ST_DEST,SC_ST_DEST_VER"},
    {"S_SET", "ST_ST_NR,ST_VER,ST_LFDNR"},
    {"S_ITEMS", "SI_ST_NR,SI_ST_VER,SI_LFDNR,SI_MATNR,SI_MVER,SI_ST_LFDNR,SI_MLFDNR"},
};

QString TableKey(const QString& table) { return ChildKey(kTables, table); }
QString FieldKey(const QString& table, const QString& field) {
  return ChildKey(ChildKey(TableKey(table), kFelder), field);
}

template <class Io, class Options>
void UserOptionKeys(Io& io, Options& options) {
  io.Bool("UseInUpdate", options.UseInUpdate, true);
  io.Bool("AllwaysCopy", options.AllwaysCopy, true);
  io.Bool("UseInFilter", options.UseInFilter, false);
}

void ReadConfiguredField(TOrlConfig& config, const TOrlDataBaseTable& table, TOrlDataBaseField& field) {
  const QString key = FieldKey(table.Name, field.Name());
  if ((field.Flags & ffFixedLength) == 0) {
    field.SetLength(config.ReadInteger(ChildKey(key, QStringLiteral("Size")), field.Length()));
    // A number outside the length types is not taken: the lengths are kept per length type.
    const int lengthType = config.ReadInteger(ChildKey(key, QStringLiteral("LaengenTyp")), field.LengthType);
    if (lengthType >= 0 && lengthType < OrlLengthTypeCount) field.LengthType = TOrlLengthType(lengthType);
  }
  const int dataType = config.ReadInteger(ChildKey(key, QStringLiteral("Typ")), field.DataType());
  if ((field.Flags & ffFixedDataType) == 0 && dataType >= 0 && dataType < OrlDataTypeCount)
    field.SetDataType(TOrlDataType(dataType));
  config.ReadTypeConfig(key, field);
  // The fields that join catalogue tables keep the settings of the built-in schema.
  if (!IsRelationField(table.Name, field.Name())) {
    field.MultiLingual = config.ReadBool(ChildKey(key, QStringLiteral("MehrSprachig")), field.MultiLingual);
    if (config.ReadBool(ChildKey(key, QStringLiteral("Array")), false)) field.Flags |= ffArray;
    if (config.ReadBool(ChildKey(key, QStringLiteral("CaseInsensitive")), false)) field.Flags |= ffCaseInsensitive;
  }
  config.ReadMultiSprache(ChildKey(key, QStringLiteral("Bezeichnung")), field.Captions);
}

// What the configuration holds of one table of the description.
void ReadConfiguredTable(TOrlConfig& config, TOrlDataBaseDescription& description, TOrlDataBaseTable& table) {
  const QString tableKey = TableKey(table.Name);
  QStringList children;
  config.GetChildNames(ChildKey(tableKey, kFelder), children);
  for (const QString& child : children) {
    // A field takes its name upper-cased; a child that names a field the table has, in any
    // case, adds no second field of that name.
    if (table.HasField(NormalizeFieldName(child))) continue;
    auto field = std::make_unique<TOrlDataBaseField>();
    field->SetName(child);
    table.AddField(std::move(field));
  }
  for (int i = 0; i < table.FieldCount(); ++i) ReadConfiguredField(config, table, *table.GetField(i));

  const QString indexesKey = ChildKey(tableKey, kUserIndexe);
  config.GetChildNames(indexesKey, children);
  for (const QString& child : children) {
    const QString indexKey = ChildKey(indexesKey, child);
    auto index = std::make_unique<TOrlDataBaseIndex>();
    config.ReadList(ChildKey(indexKey, QStringLiteral("Fields")), index->FieldNames);
    index->Unique = config.ReadBool(ChildKey(indexKey, QStringLiteral("Unique")), false);
    if (!index->FieldNames.isEmpty()) table.AddUserIndex(std::move(index));
  }

  if (!table.IsUserTable()) return;
  if (TOrlDataBaseField* stamp = table.FindField(kTimeStamp)) {
    stamp->Flags = kTimeStampFlags;
    // The stored time stamp of a configured table is the one added below: it keeps its caption.
    if (stamp->CaptionText.isEmpty() && stamp->Captions.Count() == 0) stamp->CaptionText = kTimeStampCaption;
  } else {
    description.AddField(table.Name, kTimeStamp, kTimeStampCaption, kTimeStampLength, dtString, kTimeStampFlags,
                         ltUserDefined, false);
  }
  TConfigKeyReader options(config, ChildKey(tableKey, kUserOptions));
  UserOptionKeys(options, table.UserOptions);
  if (table.UserOptions.UseInFilter) table.Flags |= tfUseInFilter;
}

void AddDefaultPrimaryKeys(TOrlDataBaseDescription& description) {
  for (const TDefaultKey& row : DefaultKeyTable) {
    const TOrlDataBaseTable* table = description.FindTable(QLatin1String(row.Table));
    if (table == nullptr || !table->IsUserTable() || table->GetPrimaryIndex() != nullptr) continue;
    QStringList fields;
    for (const QString& name : QString::fromLatin1(row.Fields).split(u','))
      if (table->HasField(name)) fields.append(name);
    if (!fields.isEmpty()) description.AddIndexList(table->Name, fields, true, true);
  }
}

void WriteConfiguredTable(TOrlConfig& config, const TOrlDataBaseTable& table) {
  const QString tableKey = TableKey(table.Name);
  config.DeleteChildren(ChildKey(tableKey, kFelder));
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TOrlDataBaseField& field = *table.GetField(i);
    const QString key = FieldKey(table.Name, field.Name());
    config.WriteInteger(ChildKey(key, QStringLiteral("Size")), field.Length());
    config.WriteInteger(ChildKey(key, QStringLiteral("LaengenTyp")), field.LengthType);
    config.WriteInteger(ChildKey(key, QStringLiteral("Typ")), field.DataType());
    config.WriteTypeConfig(key, field);
    // The built-in caption text is the schema's; only the configured captions are stored.
    config.WriteMultiSprache(ChildKey(key, QStringLiteral("Bezeichnung")), field.Captions);
    config.WriteBool(ChildKey(key, QStringLiteral("CaseInsensitive")), (field.Flags & ffCaseInsensitive) != 0);
    config.WriteBool(ChildKey(key, QStringLiteral("MehrSprachig")), field.MultiLingual);
    config.WriteBool(ChildKey(key, QStringLiteral("Array")), (field.Flags & ffArray) != 0);
  }

  const QString indexesKey = ChildKey(tableKey, kUserIndexe);
  config.DeleteChildren(indexesKey);
  for (int n = 0; n < table.UserIndexCount(); ++n) {
    const TOrlDataBaseIndex& index = *table.GetUserIndex(n);
    const QString indexKey = ChildKey(indexesKey, QStringLiteral("Index%1").arg(n));
    config.WriteList(ChildKey(indexKey, QStringLiteral("Fields")), index.FieldNames);
    config.WriteBool(ChildKey(indexKey, QStringLiteral("Unique")), index.Unique);
  }

  if (!table.IsUserTable()) return;
  const QString optionsKey = ChildKey(tableKey, kUserOptions);
  config.DeleteChildren(optionsKey);
  TConfigKeyWriter options(config, optionsKey);
  UserOptionKeys(options, table.UserOptions);
}

}  // namespace

void TOrlConfig::AddSystemTables(TOrlDataBaseDescription& description, double version) {
  ::AddSystemTables(description, version, [this](const QString& table, const QString& field, TOrlDataType dataType) {
    // The price column's type is part of the schema, the same for every variant: it is held in
    // the base configuration, whatever variant is being read or written.
    const QString key = ChildKey(FieldKey(table, field), QStringLiteral("Typ"));
    if (Store().ReadInteger(key, 0) != dataType) Store().WriteInteger(key, dataType);
  });
}

bool TOrlConfig::IsUserTable(const QString& tableName, double version) {
  return IsUserDataTable(tableName, version == 0 ? GetDatabaseVersion() : version);
}

void TOrlConfig::FillDatabaseDescription(TOrlDataBaseDescription& description, double version) {
  // One batch: the description comes from one state of the file, and the one write of the
  // built-in tables happens at its end.
  Store().InBatch([&] {
    description.Clear();
    for (int t = 0; t < OrlLengthTypeCount; ++t) {
      const int length = ReadAttributeInt(kTables, QLatin1String(DefaultLengthNames[t]), -1);
      if (length > 0) description.SetTypeLength(TOrlLengthType(t), length);
    }
    const double rounded = RoundDatabaseVersion(version);
    AddSystemTables(description, rounded != 0 ? rounded : GetDatabaseVersion());
    // A child that names a built-in table extends it below.
    QStringList names;
    GetChildNames(kTables, names);
    for (const QString& name : names)
      if (!description.TableExists(name)) description.AddTable(name, QString(), kConfiguredTableFlags, 0);
    for (int i = 0; i < description.TableCount(); ++i) ReadConfiguredTable(*this, description, *description.GetTable(i));
    AddDefaultPrimaryKeys(description);
    description.NormalizeLengths();
  });
}

TSharedDataBaseDescription TOrlConfig::GetDatabaseDescription() {
  CheckChangeStamp();
  if (cachedDescription_ && GetDatabaseVersion() == descriptionVersion_ && !descriptionAge_.Outlived())
    return cachedDescription_;
  // The one shared copy serves every caller, whatever variant each of them reads: it is built
  // from the base configuration. Until it is complete, the one before stays the cached one.
  auto built = std::make_shared<TOrlDataBaseDescription>();
  double version = 0;
  InBaseConfiguration([&] {
    version = GetDatabaseVersion();
    FillDatabaseDescription(*built, version);
  });
  cachedDescription_ = std::move(built);
  descriptionAge_.Start();
  descriptionVersion_ = version;
  return cachedDescription_;
}

void TOrlConfig::AssignDatabaseDescriptionTo(TOrlDataBaseDescription& description) {
  description.Assign(*GetDatabaseDescription());
}

void TOrlConfig::WriteDatabaseDescription(TOrlDataBaseDescription& description) {
  // One write: a failure half-way leaves the stored description as it was.
  Store().InBatch([&] {
    NotifyChanged();
    description.NormalizeLengths();
    for (int t = 0; t < OrlLengthTypeCount; ++t)
      WriteAttributeInt(kTables, QLatin1String(DefaultLengthNames[t]), description.GetTypeLength(TOrlLengthType(t)));
    DeleteChildren(kTables);
    for (int i = 0; i < description.TableCount(); ++i) WriteConfiguredTable(*this, *description.GetTable(i));
  });
}
