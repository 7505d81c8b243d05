/*
 * Builds two lookup tables and answers alias queries from them. One maps physical table names of
 * the catalogue database to display aliases, the other maps "TABLE.FIELD" keys to display aliases.
 * TMapStringString keeps its pairs in insertion order, plus a hash from each case-folded key to
 * the position of its first pair. Look-ups therefore ignore case, and the earliest pair for a key
 * wins. TMyMapTables and TMyMapFields only add their fixed pairs through Fill. MapTables and
 * MapFields each build one filled instance as a function-local static and hand out const
 * references. GetTableAlias and GetFieldAlias are the entry points, and they fall back to the name
 * they were given when no alias is stored.
 */
#include "config/model/OrlConfigConstDisplayAliases.h"

#include <initializer_list>
#include <utility>

namespace {

using AliasRows = std::initializer_list<std::pair<const char*, const char*>>;

// Every literal passed through here is plain ASCII, so Latin-1 decoding yields the same
// characters.
QString latin1(const char* text) { return QString::fromLatin1(text); }

// The suffixes of the first twelve fields of an address group of the order header.
constexpr const char* AddressFieldSuffixes[12] = {"Name", "NameLine2", "Contact", "Street",
                                                  "ZIP",  "City",      "Country", "Phone",
                                                  "Fax",  "Email",     "wwww",    "CustomerId"};

// Adds one pair per row under the key "table.FIELD" through TMyMapFields::AddField, in row order.
// A row whose folded key is already present is still appended but can never be found, because
// look-ups return the first pair.
void addFields(TMyMapFields& map, const char* table, AliasRows rows) {
  for (const auto& [field, alias] : rows) map.AddField(latin1(table), latin1(field), latin1(alias));
}

// prefix1 .. prefix20 of one address group of BEST_H: twelve named fields, then eight free ones.
void addAddressGroup(TMyMapFields& map, const char* prefix, const char* stem) {
  // Every address group belongs to the order header table, so the table name is fixed here rather
  // than passed in.
  const QString table = QStringLiteral("BEST_H");
  // n is both the numeric suffix of the column and, for 1..12, the 1-based slot in
  // AddressFieldSuffixes. Example with prefix "B_EMPF" and stem "Receiver": n = 1 gives B_EMPF1 ->
  // ReceiverName, n = 12 gives B_EMPF12 -> ReceiverCustomerId, and n = 13 gives B_EMPF13 ->
  // ReceiverField13.
  for (int n = 1; n <= 20; ++n) {
    const QString field = latin1(prefix) + QString::number(n);
    // n - 1 turns the 1-based column number into the 0-based array index, so n = 12 reads the last
    // entry and n never indexes past it.
    const QString suffix = n <= 12 ? latin1(AddressFieldSuffixes[n - 1])
                                   : QStringLiteral("Field") + QString::number(n);
    // Goes through AddField, so the stored key is "BEST_H." + field, the same form addFields
    // produces for the other BEST_H rows.
    map.AddField(table, field, latin1(stem) + suffix);
  }
}

}  // namespace

// Appends the pair even when its key already exists. Only the first pair of a case-folded key is
// indexed, so later duplicates still count in Count but are unreachable through Find and GetValue.
void TMapStringString::Add(const QString& key, const QString& value) {
  // Case folding, rather than upper- or lower-casing, is what makes "mat", "MAT" and "Mat" share
  // one hash entry.
  const QString folded = key.toCaseFolded();
  // keys_.size() before the append is the position the new pair is about to take. Example:
  // Add("MAT", "a") then Add("mat", "b") stores two pairs and maps "mat" to 0, so Find("Mat")
  // yields "a".
  if (!firstPosition_.contains(folded)) firstPosition_.insert(folded, int(keys_.size()));
  keys_.append(key);
  values_.append(value);
}

// Takes one hash look-up instead of a scan of keys_. The stored position indexes values_ directly,
// because Add appends to keys_ and values_ together and keeps them the same length.
int TMapStringString::Find(const QString& key, QString& value) const {
  const auto it = firstPosition_.constFind(key.toCaseFolded());
  // On a miss, value keeps whatever it held before, so callers must test the returned position
  // rather than the string.
  if (it == firstPosition_.cend()) return -1;
  value = values_.at(it.value());
  return it.value();
}

QString TMapStringString::GetValue(const QString& key) const {
  QString value;
  // An empty stored value is treated like a missing pair, so a non-empty key always yields a
  // non-empty result.
  if (Find(key, value) < 0 || value.isEmpty()) return key;
  return value;
}

// Adds the table pairs in array order. Under the first-wins rule of Add, an earlier row would
// shadow a later one with the same case-folded name.
void TMyMapTables::Fill() {
  // Each row is physical name -> alias. A row whose alias equals its name, like WEBPOOL, returns
  // the same text GetValue would give for an unlisted name.
  static constexpr std::pair<const char*, const char*> kTables[] = {
      {"POOLENTRY", "TableDrawingVariants"},
      {"POOL", "TableDrawings"},
      {"LINKS", "TableHotspots"},
      {"IMAGES", "TableModuleDrawings"},
      {"MAT", "TableMaterial"},
      {"SPRACHE", "TableLanguageTexts"},
      {"KATALOG", "TableModuleStruct"},
      {"DOKU", "TableDocuments"},
      {"KAPITEL", "TableDocumentStruct"},
      {"DOKULINK", "TableDocuOnParts"},
      {"NOTIZ", "TableNotes"},
      {"BEST_H", "TableOrderHeader"},
      {"BESTELL", "TableOrder"},
      {"SBDETAIL", "TableShopBasketDetail"},
      {"SBADR", "TableShopBasketAddresses"},
      {"PREISE", "TablePrices"},
      {"HISTORY", "TableHistory"},
      {"S_CHAIN", "TableSubstitutionChain"},
      {"S_SET", "TableSubstitutionSet"},
      {"S_ITEMS", "TableSubstitutionItems"},
      {"STRUKT", "TableStructStartDialog"},
      {"ICONS", "TableIcon"},
      {"USERGROUP", "TableUserGroup"},
      {"GROUPENTRY", "TableGroupEntries"},
      {"GROUPFUNC", "TableGroupFunctions"},
      {"WEBPOOL", "WEBPOOL"},
      {"KEYVALUE", "TableKeyValues"},
      {"CUSTPROP", "TableCustomProperties"},
      {"TREEID", "TableTreeKeyId"},
      {"TREEMOD", "TableTreeModules"},
      {"ENUM", "TableEnumerations"},
      {"ENUMLINK", "TableEnumToFieldLink"},
      {"ESTRUCT", "SchematicStruct"},
      {"ESCHEMAENTRY", "SchematicEntries"},
      {"ESCHEMAHEAD", "SchematicHead"},
      {"ETRANS", "SchematicTranslation"},
      {"ETREE", "SchematicTree"},
      {"ESHEET", "SchematicSheets"},
      {"EHOTSPOT", "SchematicHotspots"},
      {"EITEMS", "SchematicItems"},
      {"EITEMDATA", "SchematicItemData"},
      {"ELINKS", "SchematicLinks"},
      {"ECONNECTIONS", "SchematicConnections"},
      {"EMECHLINK", "SchematicMechanicLink"},
      {"EPARTLINK", "SchematicPartLinks"},
      {"EPARTS", "SchematicParts"},
      {"EPARTDATA", "SchematicPartData"},
  };
  // Names are not case-normalised here; Add folds them, so GetTableAlias("mat") still finds
  // "TableMaterial".
  for (const auto& [table, alias] : kTables) Add(latin1(table), latin1(alias));
}

// The whole "table.field" string is folded as one key, so both parts match without regard to case.
// Example: AddField("KATALOG", "K_VARI", "ParentModule") stores the key "KATALOG.K_VARI".
void TMyMapFields::AddField(const QString& table, const QString& field, const QString& alias) {
  Add(table + QLatin1Char('.') + field, alias);
}

// Builds the same composite key that AddField stores. On a miss it falls back to the bare field
// name, not the composite key the inherited single-argument GetValue would return. Declaring this
// overload also hides that inherited one for calls made through a TMyMapFields.
QString TMyMapFields::GetValue(const QString& table, const QString& field) const {
  QString value;
  if (Find(table + QLatin1Char('.') + field, value) < 0 || value.isEmpty()) return field;
  return value;
}

// Keys carry their table, so T_STAMP gets one pair per table that lists it. A table named in
// TMyMapTables::Fill but given no rows here, such as HISTORY, has no field aliases, and
// GetFieldAlias returns its column names unchanged.
void TMyMapFields::Fill() {
  addFields(*this, "MAT",
            {{"M_MATNR", "Material"},
             {"M_VER", "MaterialVersion"},
             {"M_TEXTNR", "MaterialDenomination"},
             {"M_BESTNR", "MaterialOrderNumber"},
             {"M_BESTFLAG", "OrderIsAllowedFlag"},
             {"M_STATUS", "MaterialState"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "KATALOG",
            {{"K_VARI", "ParentModule"},
             {"K_VER", "ParentModuleVersion"},
             {"K_LFDNR", "PlaceInParent"},
             {"K_SACH", "ChildModule"},
             {"K_SVER", "ChildModuleVersion"},
             {"K_MATNR", "ChildMaterialKey"},
             {"K_MVER", "ChildMaterialKeyVersion"},
             {"K_POS", "ItemNumber"},
             {"K_EBENE", "PartListType"},
             {"K_SEQNR", "SequenceNrInParent"},
             {"K_MENGE", "Quantity"},
             {"K_MENGEART", "QuantityUnit"},
             {"K_ART", "IsModuleFlag"},
             {"K_BESTFLAG", "OrderIsAllowedFlag"},
             {"T_STAMP", "TimeStamp"},
             {"K_BMK", "ReferenceDesignator"}});
  addFields(*this, "SPRACHE",
            {{"S_FELD", "DatabaseField"},
             {"S_SPRACH", "LanguageAbbreviation"},
             {"S_TEXTNR", "TextId"},
             {"S_BENENN", "Text"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "IMAGES",
            {{"I_TIFFNAME", "Module"},
             {"I_VER", "ModuleVersion"},
             {"I_BLATT", "SheetNumber"},
             {"I_IMAGES", "Drawing"},
             {"I_PVER", "DrawingVersion"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "POOLENTRY",
            {{"PE_IMAGES", "Drawing"},
             {"PE_VER", "DrawingVersion"},
             {"PE_BEM", "DrawingRemark"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "POOL",
            {{"P_IMAGES", "Drawing"},
             {"P_VER", "DrawingVersion"},
             {"P_SPRACH", "LanguageAbbreviation"},
             {"P_USAGE", "DrawingUsage"},
             {"P_DATA", "DrawingData"},
             {"P_IMGTYPE", "DrawingType"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "LINKS",
            {{"L_IMAGES", "Drawing"},
             {"L_VER", "DrawingVersion"},
             {"L_SPRACH", "LanguageAbbreviation"},
             {"L_USAGE", "DrawingUsage"},
             {"L_LFDNR", "HotspotNumber"},
             {"L_KOORD_L", "LeftHotspotPosition"},
             {"L_KOORD_O", "TopHotspotPosition"},
             {"L_KOORD_R", "RightHotspotPosition"},
             {"L_KOORD_U", "BottomHotspotPosition"},
             {"L_ART", "HotspotType"},
             {"L_TEXT", "HotspotText"},
             {"L_TEXTVER", "HotspotTextVersion"},
             {"L_EXTINFO", "AdditonalInfo"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "DOKU",
            {{"D_SPRACH", "LanguageAbbreviation"},
             {"D_NR", "Document"},
             {"D_VER", "DocumentVersion"},
             {"D_TITEL", "DocumentTitle"},
             {"D_FILE", "DocumentFile"},
             {"D_NOFULTXT", "NoFullTextSearchFlag"},
             {"T_STAMP", "TimeStamp"}});
  // KAPITEL reuses column names of KATALOG (K_LFDNR, K_SEQNR). Because keys include the table,
  // KAPITEL.K_LFDNR and KATALOG.K_LFDNR are distinct pairs that merely share the alias
  // "PlaceInParent".
  addFields(*this, "KAPITEL",
            {{"K_SPRACH", "LanguageAbbreviation"},
             {"K_KNOTEN", "Node"},
             {"K_KNVER", "NodeVersion"},
             {"K_LFDNR", "PlaceInParent"},
             {"K_VSPRACH", "ParentLanguageAbbreviation"},
             {"K_VKNOTEN", "ParentNode"},
             {"K_VKNVER", "ParentNodeVersion"},
             {"K_TEXT", "NodeText"},
             {"K_KAP", "Chapter"},
             {"K_SEQNR", "SequenceNrInParent"},
             {"K_DSPRACH", "DocumentLanguage"},
             {"K_NR", "Document"},
             {"K_NRVER", "DocumentVersion"},
             {"K_SEITE", "DocumentPage"},
             {"K_FETT", "ShowBoldFlag"},
             {"K_EXTVIEW", "ExternalViewFlag"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "DOKULINK",
            {{"D_KVARI", "Module"},
             {"D_KVER", "ModuleVersion"},
             {"D_MATNR", "Material"},
             {"D_MVER", "MaterialVersion"},
             {"D_SPRACH", "LanguageAbbreviation"},
             {"D_KNOTEN", "Node"},
             {"D_KNVER", "NodeVersion"},
             {"D_LFDNR", "PlaceInParent"},
             {"D_SEQNR", "SequenceNrInParent"},
             {"D_VSPRACH", "ParentLanguageAbbreviation"},
             {"D_VKNOTEN", "ParentNode"},
             {"D_VKNVER", "ParentNodeVersion"},
             {"D_DSPRACH", "DocumentLanguage"},
             {"D_NR", "Document"},
             {"D_VER", "DocumentVersion"},
             {"D_SEITE", "DocumentPage"},
             {"D_TEXT", "NodeText"},
             {"D_KAP", "Chapter"},
             {"D_EXTVIEW", "ExternalViewFlag"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "NOTIZ",
            {{"N_SPRACH", "LanguageAbbreviation"},
             {"N_TYP", "NoteType"},
             {"N_STATUS", "NoteState"},
             {"N_KVARI", "Module"},
             {"N_KVER", "ModuleVersion"},
             {"N_DVER", "NoteVersion"},
             {"N_KLFDNR", "PlaceInModule"},
             {"N_LFDNR", "NoteNumber"},
             {"N_TITEL", "NoteTitle"},
             {"N_TEXT", "NoteText"},
             {"N_CATEGORY", "NoteCategory"},
             {"N_ATTACH", "NoteAttachment"},
             {"T_STAMP", "TimeStamp"}});
  // The order header is added in three steps that share BEST_H: the three key columns, then four
  // address groups of twenty columns each, then the remaining columns. The steps only decide list
  // positions, since no key repeats across them.
  addFields(*this, "BEST_H",
            {{"B_SATZID", "OrderId"}, {"B_USER", "UserName"}, {"B_BDATUM", "OrderDate"}});
  // Example: this call adds B_EMPF1 -> ReceiverName through B_EMPF20 -> ReceiverField20; the next
  // three do the same for the other stems.
  addAddressGroup(*this, "B_EMPF", "Receiver");
  addAddressGroup(*this, "B_ABS", "Sender");
  addAddressGroup(*this, "B_RECH", "BillAddr");
  addAddressGroup(*this, "B_LIEF", "ShipAddr");
  addFields(*this, "BEST_H",
            {{"B_DATUM", "Date"},
             {"B_BETREFF", "Subject"},
             {"B_ART", "OrderType"},
             {"B_VERSAND", "ShippingMethod"},
             {"B_BEMERK", "Remark"},
             {"B_EMPFADRID", "ReceiverAddressId"},
             {"B_RECHADRID", "BillAddrAddressId"},
             {"B_ABSADRID", "SenderAddressId"},
             {"B_LIEFADRID", "ShipAddrAddressId"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "BESTELL",
            {{"B_SATZID", "OrderId"},
             {"B_USER", "UserName"},
             {"B_KVARI", "Module"},
             {"B_KVER", "ModuleVersion"},
             {"B_KLFDNR", "PlaceInModule"},
             {"T_STAMP", "TimeStamp"}});
  // Adds the order-position free fields B_FELD1 -> OrderPosField1 up to B_FELD20 ->
  // OrderPosField20, between the two row lists of BESTELL.
  for (int n = 1; n <= 20; ++n) {
    AddField(QStringLiteral("BESTELL"), QStringLiteral("B_FELD") + QString::number(n),
             QStringLiteral("OrderPosField") + QString::number(n));
  }
  addFields(*this, "BESTELL",
            {{"B_SCHEMA", "Schematic"},
             {"B_SCHEMAVER", "SchematicVersion"},
             {"B_ITEMTYPE", "ItemType"},
             {"B_ITEMID", "ItemId"},
             {"B_PARTNO", "PartNumber"},
             {"B_PARTVER", "PartVersion"},
             {"B_QUANTITY", "Quantity"},
             {"B_PRICE", "Price"},
             {"B_WKZ", "Currency"},
             {"B_ADDDATA", "AdditionalData"},
             {"B_TYP", "OrderPositionType"}});
  // B_KEY and B_VALUE map to their own names, so GetFieldAlias returns the column name for them,
  // just as for an unlisted column.
  addFields(*this, "SBDETAIL",
            {{"B_SATZID", "OrderId"},
             {"B_USER", "UserName"},
             {"B_LFDNR", "DetailNumber"},
             {"B_KEY", "B_KEY"},
             {"B_VALUE", "B_VALUE"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "SBADR",
            {{"A_ID", "AddressId"},
             {"A_NAME", "Name"},
             {"A_NAME2", "NameLine2"},
             {"A_CONTACT", "Contact"},
             {"A_STREET", "Street"},
             {"A_ZIP", "ZIP"},
             {"A_CITY", "City"},
             {"A_STATE", "State"},
             {"A_COUNTRY", "Country"},
             {"A_PHONE", "Phone"},
             {"A_FAX", "Fax"},
             {"A_EMAIL", "Email"},
             {"A_URL", "www"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "PREISE",
            {{"P_MATNR", "Material"},
             {"P_MVER", "MaterialVersion"},
             {"P_WKZ", "Currency"},
             {"P_PREIS", "Price"},
             {"P_IDKEY", "PriceKey"},
             {"P_EORDERNO", "EOrderNumber"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "TREEID",
            {{"T_ID", "TreeId"}, {"T_VARI", "Module"}, {"T_VER", "ModuleVersion"}});
  addFields(*this, "TREEMOD", {{"T_PARENT", "ParentTreeId"}, {"T_CHILD", "ChildTreeId"}});
  addFields(*this, "S_CHAIN",
            {{"SC_VARI", "Module"},
             {"SC_VER", "ModuleVersion"},
             {"SC_LFDNR", "PlaceInModule"},
             {"SC_MATNR", "Material"},
             {"SC_MVER", "MaterialVersion"},
             {"SC_ST_SOURCE", "SourceSet"},
             {"SC_ST_SOURCE_VER", "SourceSetVersion"},
             {"SC_BACKFLAG", "BackwardCompatibleFlag"},
             {"SC_ST_DEST", "DestinationSet"},
             {"SC_ST_DEST_VER", "DestinationSetVersion"},
             {"SC_ST_DEST_SORT", "DestinationSortOrder"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "S_SET",
            {{"ST_ST_NR", "SubstitutionSet"},
             {"ST_VER", "SubstitutionSetVersion"},
             {"ST_BESTFLAG", "OrderIsAllowedFlag"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "S_ITEMS",
            {{"SI_ST_NR", "SubstitutionSet"},
             {"SI_ST_VER", "SubstitutionSetVersion"},
             {"SI_LFDNR", "PlaceInSet"},
             {"SI_MATNR", "Material"},
             {"SI_MVER", "MaterialVersion"},
             {"SI_MENGE", "Quantity"},
             {"SI_MENGEART", "QuantityUnit"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "STRUKT",
            {{"S_KNOTEN", "Node"},
             {"S_VER", "NodeVersion"},
             {"S_LFDNR", "PlaceInParent"},
             {"S_VKNOTEN", "ParentNode"},
             {"S_VVER", "ParentNodeVersion"},
             {"S_TEXT", "NodeText"},
             {"S_TYP", "NodeType"},
             {"S_ICON", "NodeIcon"},
             {"S_KVARI", "Module"},
             {"S_KVER", "ModuleVersion"},
             {"S_KLFDNR", "PlaceInModule"},
             {"S_SEQNR", "SequenceNrInParent"}});
  addFields(*this, "ICONS",
            {{"I_ICON", "IconName"},
             {"I_DATA", "GraphicData"},
             {"I_INETDATA", "GraphicDataIQX"},
             {"I_HINT", "IconHint"},
             {"I_DATAPRT", "GraphicDataPrint"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "ENUM",
            {{"E_NAME", "EnumName"},
             {"E_TOKEN", "EnumToken"},
             {"E_TEXT", "EnumText"},
             {"E_ICONDATA", "GraficData"},
             {"E_SHOWICON", "ShowGraficFlag"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "ENUMLINK",
            {{"E_FELD", "DatabaseField"},
             {"E_VALUE", "EnumName"},
             {"E_DEFAULT", "DefaultValue"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "USERGROUP",
            {{"U_UGID", "UserGroupId"},
             {"U_TYPE", "UserGroupType"},
             {"U_NAME", "UserGroupName"},
             {"U_INACTIVE", "InactiveFlag"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "GROUPENTRY",
            {{"G_GID", "GroupId"}, {"G_UID", "UserId"}, {"T_STAMP", "TimeStamp"}});
  addFields(*this, "GROUPFUNC",
            {{"F_UGID", "UserGroupId"},
             {"F_FID", "FunctionId"},
             {"F_ALLOW", "FunctionAllowedFlag"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "KEYVALUE",
            {{"KV_KEY", "Key"}, {"KV_VALUE", "Value"}, {"T_STAMP", "TimeStamp"}});
  addFields(*this, "CUSTPROP",
            {{"C_KVARI", "Module"},
             {"C_KVER", "ModuleVersion"},
             {"C_KLFDNR", "PlaceInModule"},
             {"C_MATNR", "Material"},
             {"C_MVER", "MaterialVersion"},
             {"C_KEY", "PropertyKey"},
             {"C_SPRACH", "LanguageAbbreviation"},
             {"C_TEXT", "PropertyText"},
             {"C_DATATYPE", "PropertyDataType"},
             {"C_DATA", "PropertyData"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "ESTRUCT",
            {{"ES_KEY", "StructKey"},
             {"ES_KEYVER", "StructKeyVersion"},
             {"ES_LFDNR", "PlaceInParent"},
             {"ES_KEYDEST", "DestinationKey"},
             {"ES_KEYDESTVER", "DestinationKeyVersion"},
             {"ES_DESTSCHEMAENTRY", "DestinationSchemaEntry"},
             {"ES_DESTSCHEMAENTRYVER", "DestinationSchemaEntryVersion"},
             {"ES_TITLE", "Title"},
             {"T_STAMP", "TimeStamp"}});
  // ESCHEMAENTRY, ESCHEMAHEAD and EHOTSPOT all use EH_ columns. The table part of each key keeps,
  // for example, ESCHEMAENTRY.EH_SCHEMA and ESCHEMAHEAD.EH_SCHEMA apart, though both map to
  // "Schematic".
  addFields(*this, "ESCHEMAENTRY",
            {{"EH_SCHEMAENTRY", "SchemaEntry"},
             {"EH_SCHEMAENTRYVER", "SchemaEntryVersion"},
             {"EH_LANG", "LanguageAbbreviation"},
             {"EH_SCHEMA", "Schematic"},
             {"EH_SCHEMAVER", "SchematicVersion"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "ESCHEMAHEAD",
            {{"EH_SCHEMA", "Schematic"},
             {"EH_SCHEMAVER", "SchematicVersion"},
             {"EH_TITLE", "Title"},
             {"EH_DATAVER", "DataVersion"},
             {"EH_LANGS", "Languages"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "ETREE",
            {{"ET_SCHEMA", "Schematic"},
             {"ET_SCHEMAVER", "SchematicVersion"},
             {"ET_KEY", "TreeKey"},
             {"ET_LFDNR", "PlaceInParent"},
             {"ET_DESTKEY", "DestinationKey"},
             {"ET_DESTSHEET", "DestinationSheet"},
             {"ET_TITLE", "Title"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "ESHEET",
            {{"ES_SCHEMA", "Schematic"},
             {"ES_SCHEMAVER", "SchematicVersion"},
             {"ES_SHEET", "Sheet"},
             {"ES_TITLE", "Title"},
             {"ES_TYPE", "SheetType"},
             {"ES_NAME", "SheetName"},
             {"ES_DATA", "SheetData"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "EHOTSPOT",
            {{"EH_SCHEMA", "Schematic"},
             {"EH_SCHEMAVER", "SchematicVersion"},
             {"EH_SHEET", "Sheet"},
             {"EH_LFDNR", "HotspotNumber"},
             {"EH_LEFT", "LeftHotspotPosition"},
             {"EH_TOP", "TopHotspotPosition"},
             {"EH_RIGHT", "RightHotspotPosition"},
             {"EH_BOTTOM", "BottomHotspotPosition"},
             {"EH_ID", "HotspotId"},
             {"EH_ITEMTYPE", "ItemType"},
             {"EH_ITEMID", "ItemId"},
             {"EH_LINKTYPE", "LinkType"},
             {"EH_DESTSHEET", "DestinationSheet"},
             {"EH_DESTZOOM", "DestinationZoom"},
             {"EH_DESTTOP", "DestinationTop"},
             {"EH_DESTLEFT", "DestinationLeft"},
             {"EH_DESCRIPTION", "Description"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "EITEMS",
            {{"EI_SCHEMA", "Schematic"},
             {"EI_SCHEMAVER", "SchematicVersion"},
             {"EI_ITEMTYPE", "ItemType"},
             {"EI_ITEMID", "ItemId"},
             {"EI_SORT", "SortOrder"},
             {"EI_PARENTTYPE", "ParentItemType"},
             {"EI_PARENTID", "ParentItemId"},
             {"EI_MAINSHEET", "MainSheet"},
             {"EI_MAINID", "MainId"},
             {"EI_NAME", "ItemName"},
             {"EI_NODECAPTION", "NodeCaption"},
             {"EI_DESCRIPTION", "Description"},
             {"EI_ISSUBITEM", "IsSubItemFlag"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "EITEMDATA",
            {{"ED_SCHEMA", "Schematic"},
             {"ED_SCHEMAVER", "SchematicVersion"},
             {"ED_ITEMTYPE", "ItemType"},
             {"ED_ITEMID", "ItemId"},
             {"ED_KEY", "DataKey"},
             {"ED_VALUE", "DataValue"},
             {"ED_SORT", "SortOrder"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "ELINKS",
            {{"EL_SCHEMA", "Schematic"},
             {"EL_SCHEMAVER", "SchematicVersion"},
             {"EL_ITEMTYPE", "ItemType"},
             {"EL_ITEMID", "ItemId"},
             {"EL_LFDNR", "LinkNumber"},
             {"EL_DESTSHEET", "DestinationSheet"},
             {"EL_DESTID", "DestinationId"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "ECONNECTIONS",
            {{"EC_SCHEMA", "Schematic"},
             {"EC_SCHEMAVER", "SchematicVersion"},
             {"EC_ITEMTYPE", "ItemType"},
             {"EC_ITEMID", "ItemId"},
             {"EC_LFDNR", "ConnectionNumber"},
             {"EC_DESTTYPE", "DestinationItemType"},
             {"EC_DESTITEM", "DestinationItemId"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "EPARTLINK",
            {{"EP_SCHEMA", "Schematic"},
             {"EP_SCHEMAVER", "SchematicVersion"},
             {"EP_ITEMTYPE", "ItemType"},
             {"EP_ITEMID", "ItemId"},
             {"EP_LFDNR", "PartLinkNumber"},
             {"EP_PARTNO", "PartNumber"},
             {"EP_PARTVER", "PartVersion"},
             {"EP_QUANT", "Quantity"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "EPARTS",
            {{"EP_SCHEMA", "Schematic"},
             {"EP_SCHEMAVER", "SchematicVersion"},
             {"EP_PARTNO", "PartNumber"},
             {"EP_PARTVER", "PartVersion"},
             {"EP_VISIBLEPARTNO", "VisiblePartNumber"},
             {"EP_DESCRIPTION", "Description"},
             {"EP_LINKPARTNO", "LinkedPartNumber"},
             {"EP_LINKPARTNOVER", "LinkedPartVersion"},
             {"EP_ORDERNO", "OrderNumber"},
             {"T_STAMP", "TimeStamp"}});
  // EPARTDATA repeats the ED_ columns of EITEMDATA (ED_SCHEMA, ED_KEY, ED_VALUE, ED_SORT); they
  // stay separate pairs because the table names differ.
  addFields(*this, "EPARTDATA",
            {{"ED_SCHEMA", "Schematic"},
             {"ED_SCHEMAVER", "SchematicVersion"},
             {"ED_PARTNO", "PartNumber"},
             {"ED_PARTVER", "PartVersion"},
             {"ED_KEY", "DataKey"},
             {"ED_VALUE", "DataValue"},
             {"ED_SORT", "SortOrder"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "EMECHLINK",
            {{"EM_SCHEMA", "Schematic"},
             {"EM_SCHEMAVER", "SchematicVersion"},
             {"EM_LFDNR", "LinkNumber"},
             {"EM_KVARI", "Module"},
             {"EM_KVER", "ModuleVersion"},
             {"T_STAMP", "TimeStamp"}});
  addFields(*this, "ETRANS",
            {{"ET_SCHEMA", "Schematic"},
             {"ET_SCHEMAVER", "SchematicVersion"},
             {"ET_TEXTID", "TextId"},
             {"ET_LANG", "LanguageAbbreviation"},
             {"ET_TEXT", "Text"},
             {"T_STAMP", "TimeStamp"}});
}

// Built on first use (thread-safe), so no start-up step is needed and no caller sees a half-filled
// map.
const TMyMapTables& MapTables() {
  // TMapStringString forbids copying and Fill is not const. The map is therefore filled in place
  // by this derived constructor before the static is seen as const, rather than built elsewhere
  // and copied in.
  struct Filled : TMyMapTables {
    Filled() { Fill(); }
  };
  static const Filled map;
  return map;
}

// Follows the same pattern as MapTables with its own static, so each map is built independently on
// its own first use.
const TMyMapFields& MapFields() {
  struct Filled : TMyMapFields {
    Filled() { Fill(); }
  };
  static const Filled map;
  return map;
}

// Example: GetTableAlias("katalog") gives "TableModuleStruct", and GetTableAlias("UNKNOWN") gives
// "UNKNOWN".
QString GetTableAlias(const QString& tableName) { return MapTables().GetValue(tableName); }

// Example: GetFieldAlias("katalog", "k_vari") looks up "katalog.k_vari", which folds to the same
// key as "KATALOG.K_VARI" and yields "ParentModule". GetFieldAlias("HISTORY", "X") yields "X".
QString GetFieldAlias(const QString& tableName, const QString& fieldName) {
  return MapFields().GetValue(tableName, fieldName);
}
