/*
 * Builds and queries the in-memory description of the database (tables with fields, indexes and
 * user indexes) and of the parts-list columns. Tables are added first; fields and indexes are then
 * attached by table name, and naming an unknown table throws. Each field owns a type-settings
 * object chosen by its data type, which is replaced whenever the type changes; setting a field's
 * name resets its alias. Column lengths are grouped by length type: an override above 0 in
 * LengthOverrides wins, otherwise the longest matching field or a default length applies. Assign
 * methods copy into new objects and return early on self-assignment.
 */
#include "config/model/ORLDataBaseDescription.h"

#include "config/model/OrlConfigConstDisplayAliases.h"
#include "config/model/OrlDbsTypes.h"
#include "foundation/base/_4string.h"
#include "foundation/system/OrlHelper.h"
#include "foundation/translation/OrlTrans.h"

#include <algorithm>

namespace {

// The settings object that belongs to a data type; types without settings, and numbers outside
// the table, get the plain base class.
std::unique_ptr<TTypeConfig> NewTypeConfig(TOrlDataType dataType) {
  switch (dataType) {
    // The field constructor also asks for the dtString settings, so a new field starts with the
    // formatted-text settings.
    case dtString:
      return std::make_unique<TFormatStringTypeConfig>();
    case dtBoolean:
      return std::make_unique<TBooleanTypeConfig>();
    case dtPreis:
      return std::make_unique<TPriceTypeConfig>();
    // Date and date-with-time columns share one settings class.
    case dtDatum:
    case dtDatumMitUhrzeit:
      return std::make_unique<TDateTypeConfig>();
    case dtAufzaehlung:
      return std::make_unique<TEnumTypeConfig>();
    case dtZusatzgrafik:
      return std::make_unique<TPictureTypeConfig>();
    case dtAufzaehlungsliste:
      return std::make_unique<TSoEnumTypeConfig>();
    default:
      return std::make_unique<TTypeConfig>();
  }
}

// Used by AddField and AddIndexList when the table name was not added through AddTable; being
// noreturn lets callers go on without a null check.
[[noreturn]] void RaiseTableMissing() {
  throw Exception(QStringLiteral("Table muß erstellt werden, noch nicht da"));
}

// Turns a length type into a position in LengthOverrides and DefaultLengths, raising the list
// index error for values at or above OrlLengthTypeCount.
std::size_t LengthTypeIndex(TOrlLengthType lengthType) {
  if (lengthType >= OrlLengthTypeCount) RaiseListIndexError(lengthType);
  return lengthType;
}

// The text before and after the first "." of a name; both empty without a ".".
std::pair<QString, QString> SplitAtFirstDot(const QString& text) {
  std::pair<QString, QString> parts;
  // For example "A.B.C" gives "A" and "B.C".
  SplitAtCharW(parts.first, parts.second, text, QLatin1Char('.'));
  return parts;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TOrlDataBaseField

TOrlDataBaseField::TOrlDataBaseField() : typeConfig_(NewTypeConfig(dtString)) {}

TOrlDataBaseField::~TOrlDataBaseField() = default;

void TOrlDataBaseField::Assign(const TOrlDataBaseField& source) {
  if (&source == this) return;
  SetName(source.name_);
  SetLength(source.length_);
  Flags = source.Flags;
  // The type is set before the settings are copied because a type change replaces the settings
  // object; copying first would lose the copied settings.
  SetDataType(source.dataType_);
  typeConfig_->Assign(*source.typeConfig_);
  LengthType = source.LengthType;
  MultiLingual = source.MultiLingual;
  Captions.Assign(&source.Captions);
  CaptionText = source.CaptionText;
  // The alias comes last because SetName above overwrote it with the name.
  SetAlias(source.alias_);
}

void TOrlDataBaseField::SetName(const QString& name) {
  // The alias is reset to the normalized name, so a different alias needs SetAlias afterwards, as
  // AddField does.
  name_ = NormalizeFieldName(name);
  alias_ = name_;
}

void TOrlDataBaseField::SetAlias(const QString& alias) { alias_ = TrimBlanksAndControls(alias).toString(); }

void TOrlDataBaseField::SetLength(std::int32_t length) {
  length_ = length;
  // Only a price column derives a value, and only when its type is already dtPreis at the time of
  // the call.
  if (dataType_ != dtPreis) return;
  if (auto* price = dynamic_cast<TPriceTypeConfig*>(typeConfig_.get())) {
    // What remains for the digits before the separator after the decimals and the separator.
    price->PricePreDecCount = length - price->PriceDecCount - 1;
  }
}

void TOrlDataBaseField::SetDataType(TOrlDataType dataType) {
  // An unchanged type keeps the current settings; any change discards them for a fresh default
  // object.
  if (dataType == dataType_) return;
  dataType_ = dataType;
  typeConfig_ = NewTypeConfig(dataType);
}

QString TOrlDataBaseField::GetCaption(const QString& languageCode) const {
  QString caption;
  // An explicit CaptionText is translated into the language; otherwise the multilingual captions
  // are used. If either gives an empty text, the field name is shown instead.
  if (CaptionText.isEmpty())
    caption = Captions.GetText(languageCode);
  else
    TranslateWide(CaptionText, languageCode, 0, caption);
  return caption.isEmpty() ? name_ : caption;
}

void TOrlDataBaseField::GetCaptions(TOrlMultiSprache& target,
                                    const QStringList& languageCodes) const {
  // The target is emptied first, so it holds only the requested codes, each resolved through
  // GetCaption.
  target.Clear();
  for (const QString& code : languageCodes) target.SetText(code, GetCaption(code));
}

// ---------------------------------------------------------------------------------------------
// TOrlDataBaseIndex, TOrlDataBaseTableUserOptions

void TOrlDataBaseIndex::Assign(const TOrlDataBaseIndex& source) {
  FieldNames = source.FieldNames;
  Unique = source.Unique;
  DefaultKey = source.DefaultKey;
}

bool TOrlDataBaseIndex::IsPrimaryIndex(const TOrlDataBaseIndex* index,
                                       const TOrlDataBaseTable& table) {
  // The comparison is by object identity, not by field list, so an equal but separate index is not
  // primary; nullptr never is.
  return index != nullptr && table.GetPrimaryIndex() == index;
}

void TOrlDataBaseTableUserOptions::Assign(const TOrlDataBaseTableUserOptions& source) {
  UseInUpdate = source.UseInUpdate;
  AllwaysCopy = source.AllwaysCopy;
  UseInFilter = source.UseInFilter;
}

// ---------------------------------------------------------------------------------------------
// TOrlDataBaseTable

void TOrlDataBaseTable::Assign(const TOrlDataBaseTable& source) {
  if (&source == this) return;
  // The existing fields and indexes are discarded before the source's are appended. The
  // self-assignment check above prevents discarding the source itself.
  ClearFields();
  ClearIndexes();
  ClearUserIndexes();
  Name = source.Name;
  Caption = source.Caption;
  Flags = source.Flags;
  DataTypes = source.DataTypes;
  // The alias is taken from the source as it stands, not looked up again.
  SetAlias(source.GetAlias());
  UserOptions.Assign(source.UserOptions);
  fields_.AddCopiesOf(source.fields_);
  indexes_.AddCopiesOf(source.indexes_);
  userIndexes_.AddCopiesOf(source.userIndexes_);
}

TOrlDataBaseField* TOrlDataBaseTable::FindField(const QString& name) const {
  for (const auto& field : fields_) {
    // Names are compared as stored and the first match wins. Stored names are normalized by
    // SetName, so callers should normalize too, as the description's FindField does.
    if (field->Name() == name) return field.get();
  }
  return nullptr;
}

TOrlDataBaseIndex* TOrlDataBaseTable::GetAnyIndex(int index) const {
  // Indexes and user indexes form one range. With 2 indexes and 1 user index, position 2 gives
  // user index 0 and position 3 raises the list index error.
  if (index >= 0 && index < IndexCount()) return GetIndex(index);
  if (index >= IndexCount() && index < AllIndexCount()) return GetUserIndex(index - IndexCount());
  RaiseListIndexError(index);
}

TOrlDataBaseIndex* TOrlDataBaseTable::GetPrimaryIndex() const {
  // The first unique entry in that combined range is primary, so a unique regular index wins over
  // a unique user index; with none, the result is nullptr.
  for (int i = 0; i < AllIndexCount(); ++i) {
    if (GetAnyIndex(i)->Unique) return GetAnyIndex(i);
  }
  return nullptr;
}

void TOrlDataBaseTable::GetPrimaryKeyFields(QStringList& fieldNames) const {
  fieldNames.clear();
  // Without a primary index, the list stays empty.
  if (const TOrlDataBaseIndex* primary = GetPrimaryIndex()) fieldNames = primary->FieldNames;
}

QString TOrlDataBaseTable::GetCaption() const {
  // Without a caption, the table name is shown untranslated.
  return Caption.isEmpty() ? Name : TranslateWide(Caption);
}

void TOrlDataBaseTable::SetAlias(const QString& alias) { alias_ = TrimBlanksAndControls(alias).toString(); }

bool TOrlDataBaseTable::HasMultiLingualField() const {
  return std::any_of(fields_.begin(), fields_.end(),
                     [](const auto& field) { return field->MultiLingual; });
}

bool TOrlDataBaseTable::HasArrayField() const {
  // Tests the ffArray bit of each field's flags.
  return std::any_of(fields_.begin(), fields_.end(),
                     [](const auto& field) { return (field->Flags & ffArray) != 0; });
}

// ---------------------------------------------------------------------------------------------
// TOrlDataBaseDescription

TOrlDataBaseDescription::TOrlDataBaseDescription() { LengthOverrides.fill(-1); }

void TOrlDataBaseDescription::Clear() {
  // A value of -1 means no override; GetTypeLength only honours values above 0.
  LengthOverrides.fill(-1);
  tables_.Clear();
}

void TOrlDataBaseDescription::Assign(const TOrlDataBaseDescription& source) {
  if (&source == this) return;
  Clear();
  // The overrides are copied as a whole array, after Clear has reset them.
  LengthOverrides = source.LengthOverrides;
  tables_.AddCopiesOf(source.tables_);
}

TOrlDataBaseTable* TOrlDataBaseDescription::AddTable(const QString& name, const QString& caption,
                                                     std::uint8_t flags, TOrlDataTypes dataTypes) {
  auto table = std::make_unique<TOrlDataBaseTable>();
  table->Name = name;
  table->Caption = caption;
  table->Flags = flags;
  table->DataTypes = dataTypes;
  // The alias is looked up by the table name here, whereas Assign copies it unchanged.
  table->SetAlias(GetTableAlias(name));
  // Only a set flag switches the filter option on; otherwise the option keeps its default.
  if ((flags & tfUseInFilter) != 0) table->UserOptions.UseInFilter = true;
  return tables_.At(tables_.Add(std::move(table)));
}

TOrlDataBaseField* TOrlDataBaseDescription::AddField(const QString& tableName,
                                                     const QString& fieldName,
                                                     const QString& captionText,
                                                     std::int32_t length, TOrlDataType dataType,
                                                     std::uint8_t flags, TOrlLengthType lengthType,
                                                     bool multiLingual) {
  TOrlDataBaseTable* table = FindTable(tableName);
  if (table == nullptr) RaiseTableMissing();
  auto field = std::make_unique<TOrlDataBaseField>();
  field->SetName(fieldName);
  field->CaptionText = captionText;
  field->SetLength(length);
  field->SetDataType(dataType);
  field->Flags = flags;
  field->LengthType = lengthType;
  field->MultiLingual = multiLingual;
  // The alias is set after SetName, which would otherwise overwrite it.
  field->SetAlias(GetFieldAlias(tableName, fieldName));
  // The pointer is kept before ownership moves to the table, which keeps the field alive for the
  // caller.
  TOrlDataBaseField* added = field.get();
  table->AddField(std::move(field));
  return added;
}

void TOrlDataBaseDescription::AddIndexList(const QString& tableName, const QStringList& fieldNames,
                                           bool unique, bool defaultKey) {
  TOrlDataBaseTable* table = FindTable(tableName);
  if (table == nullptr) RaiseTableMissing();
  auto index = std::make_unique<TOrlDataBaseIndex>();
  index->SetFields(fieldNames);
  index->Unique = unique;
  index->DefaultKey = defaultKey;
  table->AddIndex(std::move(index));
}

int TOrlDataBaseDescription::IndexOfTable(const QString& name) const {
  // Linear search for an exact, case-sensitive match; the first match wins, and -1 means the table
  // is not there.
  for (int i = 0; i < TableCount(); ++i) {
    if (tables_.At(i)->Name == name) return i;
  }
  return -1;
}

TOrlDataBaseTable* TOrlDataBaseDescription::FindTable(const QString& name) const {
  const int index = IndexOfTable(name);
  return index < 0 ? nullptr : tables_.At(index);
}

TOrlDataBaseField* TOrlDataBaseDescription::FindField(const QString& tableName,
                                                      const QString& fieldName) const {
  const TOrlDataBaseTable* table = FindTable(tableName);
  // The field name is normalized here because stored names were normalized by SetName.
  return table == nullptr ? nullptr : table->FindField(NormalizeFieldName(fieldName));
}

TOrlDataBaseField* TOrlDataBaseDescription::FindFieldByPath(const QString& path) const {
  // For example "T.F" looks up field F of table T; a path without a dot gives two empty names.
  const auto [tableName, fieldName] = SplitAtFirstDot(path);
  return FindField(tableName, fieldName);
}

bool TOrlDataBaseDescription::HasBlobField(const QString& tableName) const {
  const TOrlDataBaseTable* table = FindTable(tableName);
  // An unknown table counts as having no blob.
  if (table == nullptr) return false;
  for (int i = 0; i < table->FieldCount(); ++i) {
    if (table->GetField(i)->DataType() == dtBlob) return true;
  }
  return false;
}

int TOrlDataBaseDescription::CountLongTextFields(const QString& tableName) const {
  const TOrlDataBaseTable* table = FindTable(tableName);
  if (table == nullptr) return 0;
  int count = 0;
  for (int i = 0; i < table->FieldCount(); ++i) {
    const TOrlDataType type = table->GetField(i)->DataType();
    // Memo, picture and set-of-values columns count as long text; an unknown table gives 0.
    if (type == dtMemo || type == dtZusatzgrafik || type == dtAufzaehlungsliste) ++count;
  }
  return count;
}

bool TOrlDataBaseDescription::IsIntegerField(const QString& tableName,
                                             const QString& fieldName) const {
  const TOrlDataBaseField* field = FindField(tableName, fieldName);
  return field != nullptr && field->IsInteger();
}

void TOrlDataBaseDescription::GetPrimaryKeyFields(const QString& tableName,
                                                  QStringList& fieldNames) const {
  fieldNames.clear();
  if (const TOrlDataBaseTable* table = FindTable(tableName)) table->GetPrimaryKeyFields(fieldNames);
}

std::int32_t TOrlDataBaseDescription::GetTypeLength(TOrlLengthType lengthType) const {
  const std::size_t t = LengthTypeIndex(lengthType);
  // An override above 0 wins. Otherwise the longest field of the type that is neither multilingual
  // nor fixed-length decides: fields of length 20 and 35 give 35, and with none above 0
  // DefaultLengths applies.
  if (LengthOverrides[t] > 0) return LengthOverrides[t];
  std::int32_t longest = 0;
  for (const auto& table : tables_) {
    for (int i = 0; i < table->FieldCount(); ++i) {
      const TOrlDataBaseField& field = *table->GetField(i);
      if (field.LengthType == lengthType && !field.MultiLingual &&
          (field.Flags & ffFixedLength) == 0) {
        longest = std::max(longest, field.Length());
      }
    }
  }
  return longest > 0 ? longest : DefaultLengths[t];
}

void TOrlDataBaseDescription::SetTypeLength(TOrlLengthType lengthType, std::int32_t length) {
  // The override is stored and then pushed to the fields. A value of 0 or below is still applied
  // to the fields, but GetTypeLength ignores it afterwards.
  LengthOverrides[LengthTypeIndex(lengthType)] = length;
  ApplyTypeLength(lengthType, length);
}

void TOrlDataBaseDescription::ApplyTypeLength(TOrlLengthType lengthType, std::int32_t length) {
  for (const auto& table : tables_) {
    for (int i = 0; i < table->FieldCount(); ++i) {
      TOrlDataBaseField& field = *table->GetField(i);
      // Unlike the search in GetTypeLength, fixed-length fields are changed here too; only
      // multilingual fields are skipped.
      if (field.LengthType == lengthType && !field.MultiLingual) field.SetLength(length);
    }
  }
}

void TOrlDataBaseDescription::NormalizeLengths() {
  for (const auto& table : tables_) {
    for (int i = 0; i < table->FieldCount(); ++i) {
      TOrlDataBaseField& field = *table->GetField(i);
      // Boolean columns are moved to the Boolean length type with length 1, whatever they had
      // before.
      if (field.DataType() == dtBoolean) {
        field.LengthType = ltBoolLen;
        field.SetLength(1);
      }
      // A multilingual column holds a text number; the number's length is taken as it is now.
      if (field.MultiLingual) field.SetLength(GetTextIdLength());
    }
  }
  // Each length type from ltMatNr onwards is then set to what GetTypeLength reports for it at that
  // point, so its non-multilingual fields end with the same length.
  for (int t = ltMatNr; t < OrlLengthTypeCount; ++t) {
    const auto lengthType = TOrlLengthType(t);
    ApplyTypeLength(lengthType, GetTypeLength(lengthType));
  }
}

std::int32_t TOrlDataBaseDescription::GetTextLength() const {
  // When the language table's text column exists, its length decides; otherwise the language-text
  // length type does.
  const TOrlDataBaseField* field = FindField(QStringLiteral("SPRACHE"), QStringLiteral("S_BENENN"));
  return field != nullptr ? field->Length() : GetTypeLength(ltTextLang);
}

std::int32_t TOrlDataBaseDescription::GetTextIdLength() const {
  // When the language table's text-number column exists, its length decides; otherwise the ltMatNr
  // length does.
  const TOrlDataBaseField* field = FindField(QStringLiteral("SPRACHE"), QStringLiteral("S_TEXTNR"));
  return field != nullptr ? field->Length() : GetTypeLength(ltMatNr);
}

// ---------------------------------------------------------------------------------------------
// Parts-list description

bool IsBracketedName(const QString& name) {
  // At least two characters are needed, so "[" alone does not count but "[]" does.
  return name.size() > 1 && name.front() == QLatin1Char('[') && name.back() == QLatin1Char(']');
}

void TStuecklistenFeld::Assign(const TStuecklistenFeld& source) {
  if (&source == this) return;
  SetName(source.name_);
  Text.Assign(&source.Text);
  CharCase = source.CharCase;
  Sprache = source.Sprache;
  StdBreite = source.StdBreite;
  Breite = source.Breite;
  StdText = source.StdText;
  Verwendungsfeld = source.Verwendungsfeld;
  Visible = source.Visible;
  InLinksAnzeigen = source.InLinksAnzeigen;
  InFlyerAnzeigen = source.InFlyerAnzeigen;
  InRelatedInfoAnzeigen = source.InRelatedInfoAnzeigen;
  MussFeld = source.MussFeld;
  Editing = source.Editing;
  ColumnFilterEnabled = source.ColumnFilterEnabled;
  SearchDisjunctive = source.SearchDisjunctive;
  MultiLingual = source.MultiLingual;
  URLParamName = source.URLParamName;
  InExport = source.InExport;
  NoManEdit = source.NoManEdit;
  Accumulation = source.Accumulation;
  ExportName = source.ExportName;
  ExactSearch = source.ExactSearch;
  OnlyTextIdAllowed = source.OnlyTextIdAllowed;
  Array = source.Array;
}

// The name takes the form table.field; without a dot both parts are empty.
QString TStuecklistenFeld::GetTablePart() const { return SplitAtFirstDot(name_).first; }

QString TStuecklistenFeld::GetFieldPart() const { return SplitAtFirstDot(name_).second; }

TStuecklistenFelderMatrixOptionen::TStuecklistenFelderMatrixOptionen() = default;

TStuecklistenFelderMatrixOptionen::~TStuecklistenFelderMatrixOptionen() = default;

void TStuecklistenFelderMatrixOptionen::SetEnabled(bool enabled) {
  enabled_ = enabled;
  // The product-dialog columns exist only while the options are enabled. Disabling destroys them;
  // enabling creates an empty set once and keeps an existing one.
  if (!enabled) {
    productDialog_.reset();
  } else if (!productDialog_) {
    productDialog_ = std::make_unique<TStuecklistenFelder>();
  }
}

void TStuecklistenFelderMatrixOptionen::Reset() {
  SetEnabled(false);
  Width = 3;
  Height = 15;
  HeadingText.Clear();
  HeadingFields.clear();
}

void TStuecklistenFelderMatrixOptionen::Assign(const TStuecklistenFelderMatrixOptionen& source) {
  if (&source == this) return;
  SetEnabled(source.enabled_);
  Width = source.Width;
  Height = source.Height;
  HeadingText.Assign(&source.HeadingText);
  HeadingFields = source.HeadingFields;
  // The columns are copied only when both sides have a product dialog, so a disabled source leaves
  // this object without one.
  if (productDialog_ && source.productDialog_) productDialog_->Assign(source.productDialog_.get());
}

void TStuecklistenFelder::Add(std::unique_ptr<TStuecklistenFeld> column) {
  columns_.Add(std::move(column));
}

void TStuecklistenFelder::Insert(int index, std::unique_ptr<TStuecklistenFeld> column) {
  columns_.Insert(index, std::move(column));
}

void TStuecklistenFelder::RemoveByName(const QString& name) {
  // Removes every column with that name, not just the first.
  columns_.DeleteIf([&](const TStuecklistenFeld& column) { return column.Name() == name; });
}

void TStuecklistenFelder::Delete(int index) { columns_.Delete(index); }

void TStuecklistenFelder::Clear() {
  columns_.Clear();
  // Clearing the columns also returns the matrix options to their defaults.
  Matrix.Reset();
  KeyFeld.clear();
  KeyFeld3D.clear();
}

void TStuecklistenFelder::Assign(const TStuecklistenFelder* source) {
  // A nullptr source just clears. Each column is copied into a new object, so the two sets share
  // none.
  if (source == this) return;
  Clear();
  if (source == nullptr) return;
  for (const auto& column : source->columns_) {
    auto copy = std::make_unique<TStuecklistenFeld>();
    copy->Assign(*column);
    Add(std::move(copy));
  }
  Matrix.Assign(source->Matrix);
  KeyFeld = source->KeyFeld;
  KeyFeld3D = source->KeyFeld3D;
}

void TEbenenDaten::Assign(const TEbenenDaten& source) {
  if (&source == this) return;
  // The column part, matrix and keys are copied through the base first, then the level's own
  // members.
  TStuecklistenFelder::Assign(&source);
  Name = source.Name;
  Text.Assign(&source.Text);
  SortFeld = source.SortFeld;
  BlattIndexFeld = source.BlattIndexFeld;
  LinkColor = source.LinkColor;
  LinkForm = source.LinkForm;
  UeberschriftText.Assign(&source.UeberschriftText);
  UeberschriftFelder = source.UeberschriftFelder;
  UeberschriftText2.Assign(&source.UeberschriftText2);
  UeberschriftFelder2 = source.UeberschriftFelder2;
  Icon = source.Icon;
  IconTransparent = source.IconTransparent;
  ReservedFlag = source.ReservedFlag;
}

void TStuecklistenDescription::Assign(const TStuecklistenDescription& source) {
  if (&source == this) return;
  Clear();
  levels_.AddCopiesOf(source.levels_);
  // The standard level is copied after the levels it refers to.
  StdEbene = source.StdEbene;
}

void TStuecklistenDescriptionCache::Put(const QString& name,
                                        IRefStuecklistenDescription reference) {
  // Names and references are parallel lists. A known name has its reference replaced in place; a
  // new name is appended to both lists.
  const int index = IndexOf(name);
  if (index < 0) {
    names_.append(name);
    references_.push_back(std::move(reference));
  } else {
    references_[std::size_t(index)] = std::move(reference);
  }
}

IRefStuecklistenDescription TStuecklistenDescriptionCache::Get(const QString& name) const {
  const int index = IndexOf(name);
  // A name not in the cache gives nullptr.
  return index < 0 ? nullptr : references_[std::size_t(index)];
}

void TStuecklistenDescriptionCache::Clear() {
  // Both lists are emptied together to keep their positions paired.
  names_.clear();
  references_.clear();
}
