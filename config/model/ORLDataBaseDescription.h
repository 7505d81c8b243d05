#pragma once
// The in-memory description of the catalogue database (tables, columns with data type, length,
// length type, flags, captions and type settings, system and user indexes, per-table user
// options, one length override per length type), and the parts-list layout (levels with their
// column lists) with the configuration's cache of built layouts.

#include "config/model/DataTypeConfig.h"
#include "config/model/OrlTypes.h"
#include "config/model/OwnedList.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Data types, length types and flags

// The data type of a column (configuration key Typ).
enum TOrlDataType : std::uint8_t {
  dtString = 0,
  dtMemo = 1,
  dtBlob = 2,
  dtBoolean = 3,
  dtInteger = 4,
  dtFloat = 5,
  dtPreis = 6,
  dtDatum = 7,
  dtAufzaehlung = 8,
  dtZusatzgrafik = 9,
  dtPath = 10,
  dtAufzaehlungsliste = 11,
  dtDatumMitUhrzeit = 12,
};
inline constexpr int OrlDataTypeCount = 13;

// The "!!" captions of the data types, indexed by TOrlDataType.
inline constexpr const char16_t* DataTypeNames[OrlDataTypeCount] = {
    u"!!String",           u"!!Memo",         u"!!Blob",  u"!!Boolean",
    u"!!Integer",          u"!!Float",        u"!!Preis", u"!!Datum",
    u"!!Aufzählung",       u"!!Zusatzgrafik", u"!!Path",  u"!!Aufzählungsliste",
    u"!!Datum mit Uhrzeit"};

// A set of data types: bit n stands for data type n.
using TOrlDataTypes = std::uint16_t;
constexpr TOrlDataTypes DataTypeBit(TOrlDataType type) { return TOrlDataTypes(1u << type); }
// {Integer, Preis, Datum, Aufzaehlung, Zusatzgrafik, Aufzaehlungsliste, Datum mit Uhrzeit}
inline constexpr TOrlDataTypes SpecialDataTypes =
    DataTypeBit(dtInteger) | DataTypeBit(dtPreis) | DataTypeBit(dtDatum) |
    DataTypeBit(dtAufzaehlung) | DataTypeBit(dtZusatzgrafik) | DataTypeBit(dtAufzaehlungsliste) |
    DataTypeBit(dtDatumMitUhrzeit);
static_assert(SpecialDataTypes == 0x1BD0);

// The length type of a column (configuration key LaengenTyp). All non-multilingual columns of one
// length type share one length; type 0 keeps each column's own length.
enum TOrlLengthType : std::uint8_t {
  ltUserDefined = 0,
  ltMatNr = 1,
  ltTextLang = 2,
  ltTextKurz = 3,
  ltIntegerLen = 4,
  ltFileNameLen = 5,
  ltVerLen = 6,
  ltSprkrzl = 7,
  ltLfdnr = 8,
  ltBoolLen = 9,
  ltGUID = 10,
  ltEDocuID = 11,
};
inline constexpr int OrlLengthTypeCount = 12;

// The names of the length overrides (integer attributes of DATABASE\TABLES) and the default
// lengths, indexed by TOrlLengthType.
inline constexpr const char* DefaultLengthNames[OrlLengthTypeCount] = {
    "DefaultLenUserDefined", "DefaultLenMatNr",       "DefaultLenTextLang", "DefaultLenTextKurz",
    "DefaultLenIntegerLen",  "DefaultLenFileNameLen", "DefaultLenVerLen",   "DefaultLenSprkrzl",
    "DefaultLenLfdnr",       "DefaultLenBoolLen",     "DefaultLenGUID",     "DefaultLenEDocuID"};
inline constexpr std::int32_t DefaultLengths[OrlLengthTypeCount] = {50, 24, 50, 10, 10, 50,
                                                                    5,  3,  5,  1,  38, 50};

// Field flags (a bit set).
inline constexpr std::uint8_t ffBuiltIn = 1;           // field of the built-in schema
inline constexpr std::uint8_t ffFixedLength = 2;       // Length and LengthType not configurable
inline constexpr std::uint8_t ffFixedDataType = 4;     // DataType not configurable
inline constexpr std::uint8_t ffBuiltInMark = 8;       // carried for the database layer
inline constexpr std::uint8_t ffNewFieldMark = 16;     // carried for the database layer
inline constexpr std::uint8_t ffCaseInsensitive = 32;  // compares without regard to case
inline constexpr std::uint8_t ffArray = 64;            // values live in the array-values table

// Table flags (a bit set); the values 2, 4 and 16 are carried for the database layer.
inline constexpr std::uint8_t tfBuiltIn = 1;      // table of the built-in schema
inline constexpr std::uint8_t tfUseInFilter = 8;  // used in filters

// ---------------------------------------------------------------------------------------------
// Database description

class TOrlDataBaseTable;

class TOrlDataBaseField {
 public:
  // String, length 50, flags 16, length type 0, not multilingual, text-format settings.
  TOrlDataBaseField();
  ~TOrlDataBaseField();
  TOrlDataBaseField(const TOrlDataBaseField&) = delete;
  TOrlDataBaseField& operator=(const TOrlDataBaseField&) = delete;

  // Copies every setting; the type settings only when the source's class matches.
  void Assign(const TOrlDataBaseField& source);

  const QString& Name() const { return name_; }
  // Stores the name with a..z upper-cased and makes it the alias as well.
  void SetName(const QString& name);
  // The alias as stored (no fallback).
  const QString& GetAlias() const { return alias_; }
  // Stores the alias trimmed of blanks and control characters at both ends.
  void SetAlias(const QString& alias);

  std::int32_t Length() const { return length_; }
  // Sets the length; a price column's digits before the separator follow it.
  void SetLength(std::int32_t length);
  TOrlDataType DataType() const { return dataType_; }
  // A new type replaces the type settings by defaults of the new type's class; the same type
  // keeps them.
  void SetDataType(TOrlDataType dataType);
  // The settings of the data type, always of the class that belongs to DataType.
  TTypeConfig& TypeConfig() const { return *typeConfig_; }

  // The caption in a language: the "!!" CaptionText when there is one (its key text until texts
  // are translated), else the configured caption of that language; the Name when both are empty.
  QString GetCaption(const QString& languageCode) const;
  // Fills target with the caption of every language code, in order.
  void GetCaptions(TOrlMultiSprache& target, const QStringList& languageCodes) const;
  bool IsInteger() const { return dataType_ == dtInteger; }

  // A "!!" caption to be translated; empty when Captions are used instead.
  QString CaptionText;
  std::uint8_t Flags = ffNewFieldMark;
  TOrlLengthType LengthType = ltUserDefined;
  // The column holds a text number into the language-texts table SPRACHE.
  bool MultiLingual = false;
  // The caption per language (configuration key Bezeichnung).
  TOrlMultiSprache Captions;

 private:
  QString name_;
  TOrlDataType dataType_ = dtString;
  std::int32_t length_ = 50;
  std::unique_ptr<TTypeConfig> typeConfig_;
  QString alias_;
};

class TOrlDataBaseIndex {
 public:
  void Assign(const TOrlDataBaseIndex& source);
  void SetFields(const QStringList& fieldNames) { FieldNames = fieldNames; }
  // True when the index is the object that table.GetPrimaryIndex() gives.
  static bool IsPrimaryIndex(const TOrlDataBaseIndex* index, const TOrlDataBaseTable& table);

  // The field names in key order.
  QStringList FieldNames;
  bool Unique = false;
  // Set on the default primary keys the configuration adds, clear on the built-in indexes;
  // only carried here.
  bool DefaultKey = false;
};

class TOrlDataBaseTableUserOptions {
 public:
  void Assign(const TOrlDataBaseTableUserOptions& source);

  bool UseInUpdate = true;
  bool AllwaysCopy = true;  // spelt as its configuration key
  bool UseInFilter = false;
};

class TOrlDataBaseTable {
 public:
  TOrlDataBaseTable() = default;
  TOrlDataBaseTable(const TOrlDataBaseTable&) = delete;
  TOrlDataBaseTable& operator=(const TOrlDataBaseTable&) = delete;

  // A deep copy; the copy's alias is never empty (the source's name stands in).
  void Assign(const TOrlDataBaseTable& source);

  // The table owns what is added.
  void AddField(std::unique_ptr<TOrlDataBaseField> field) { fields_.Add(std::move(field)); }
  void AddIndex(std::unique_ptr<TOrlDataBaseIndex> index) { indexes_.Add(std::move(index)); }
  void AddUserIndex(std::unique_ptr<TOrlDataBaseIndex> index) {
    userIndexes_.Add(std::move(index));
  }
  void ClearFields() { fields_.Clear(); }
  void ClearIndexes() { indexes_.Clear(); }
  void ClearUserIndexes() { userIndexes_.Clear(); }

  int FieldCount() const { return int(fields_.Count()); }
  TOrlDataBaseField* GetField(int index) const { return fields_.At(index); }
  // Exact, case-sensitive name comparison; nullptr when missing.
  TOrlDataBaseField* FindField(const QString& name) const;
  bool HasField(const QString& name) const { return FindField(name) != nullptr; }

  // System indexes (from the built-in schema) and indexes configured by the user.
  int IndexCount() const { return int(indexes_.Count()); }
  TOrlDataBaseIndex* GetIndex(int index) const { return indexes_.At(index); }
  int UserIndexCount() const { return int(userIndexes_.Count()); }
  TOrlDataBaseIndex* GetUserIndex(int index) const { return userIndexes_.At(index); }
  int AllIndexCount() const { return IndexCount() + UserIndexCount(); }
  // A position over the system indexes first, then the user indexes.
  TOrlDataBaseIndex* GetAnyIndex(int index) const;
  // The first unique index, system indexes first; nullptr when none.
  TOrlDataBaseIndex* GetPrimaryIndex() const;
  // Empties the list, then gives it the field names of the primary index, when there is one.
  void GetPrimaryKeyFields(QStringList& fieldNames) const;

  bool IsUserTable() const { return (Flags & tfBuiltIn) == 0; }
  // The Caption translated into the current language, or the Name when there is none.
  QString GetCaption() const;
  // The alias, or the Name when there is none.
  QString GetAlias() const { return alias_.isEmpty() ? Name : alias_; }
  // Stores the alias trimmed of blanks and control characters at both ends.
  void SetAlias(const QString& alias);
  bool HasMultiLingualField() const;
  bool HasArrayField() const;

  // The "!!" caption of the table.
  QString Caption;
  // The physical table name as given (not upper-cased).
  QString Name;
  std::uint8_t Flags = 0;
  TOrlDataBaseTableUserOptions UserOptions;
  // Given when the table is added; only carried here.
  TOrlDataTypes DataTypes = 0;

 private:
  OwnedList<TOrlDataBaseField> fields_;
  OwnedList<TOrlDataBaseIndex> indexes_;
  OwnedList<TOrlDataBaseIndex> userIndexes_;
  QString alias_;
};

class TOrlDataBaseDescription {
 public:
  TOrlDataBaseDescription();
  TOrlDataBaseDescription(const TOrlDataBaseDescription&) = delete;
  TOrlDataBaseDescription& operator=(const TOrlDataBaseDescription&) = delete;

  // Frees all tables and sets every override to -1.
  void Clear();
  // A deep copy of the overrides and of every table.
  void Assign(const TOrlDataBaseDescription& source);

  // Appends a table with its display alias; flag 8 also sets the user option UseInFilter.
  // A second table of a name is not refused; look-ups find the first.
  TOrlDataBaseTable* AddTable(const QString& name, const QString& caption, std::uint8_t flags,
                              TOrlDataTypes dataTypes);
  void AddTableObject(std::unique_ptr<TOrlDataBaseTable> table) { tables_.Add(std::move(table)); }
  // Appends a field to the table. The length is set while the field still has the text
  // settings, so a price field keeps its price defaults until its length is set again.
  // Raises "Table muß erstellt werden, noch nicht da" when the table is missing.
  TOrlDataBaseField* AddField(const QString& tableName, const QString& fieldName,
                              const QString& captionText, std::int32_t length,
                              TOrlDataType dataType, std::uint8_t flags, TOrlLengthType lengthType,
                              bool multiLingual);
  // Appends a system index over a copy of the names; raises as AddField when the table is missing.
  void AddIndexList(const QString& tableName, const QStringList& fieldNames, bool unique,
                    bool defaultKey = false);
  void AddIndex(const QString& tableName, const QStringList& fieldNames, bool unique,
                bool defaultKey = false) {
    AddIndexList(tableName, fieldNames, unique, defaultKey);
  }
  void DeleteTable(int index) { tables_.Delete(index); }

  // Table names compare exactly and case-sensitively.
  int IndexOfTable(const QString& name) const;
  TOrlDataBaseTable* FindTable(const QString& name) const;
  bool TableExists(const QString& name) const { return IndexOfTable(name) >= 0; }
  int TableCount() const { return int(tables_.Count()); }
  TOrlDataBaseTable* GetTable(int index) const { return tables_.At(index); }

  // The field of the first table of exactly that name; the field name is upper-cased (a..z).
  TOrlDataBaseField* FindField(const QString& tableName, const QString& fieldName) const;
  // A path TABLE.FIELD split at its first "."; nullptr without a ".".
  TOrlDataBaseField* FindFieldByPath(const QString& path) const;
  bool HasBlobField(const QString& tableName) const;
  // The fields of data types Memo, Zusatzgrafik and Aufzaehlungsliste; 0 for an unknown table.
  int CountLongTextFields(const QString& tableName) const;
  bool IsIntegerField(const QString& tableName, const QString& fieldName) const;
  void GetPrimaryKeyFields(const QString& tableName, QStringList& fieldNames) const;

  // The common length of a length type: its override when above 0, else the longest
  // non-multilingual field of that type without a fixed length, else the default.
  // A length type outside 0..11 raises the list index error.
  std::int32_t GetTypeLength(TOrlLengthType lengthType) const;
  // Stores the override and applies it.
  void SetTypeLength(TOrlLengthType lengthType, std::int32_t length);
  // Sets the length of every non-multilingual field of the type (fixed-length ones included).
  void ApplyTypeLength(TOrlLengthType lengthType, std::int32_t length);
  // Booleans get length type 9 and length 1, multilingual fields the text-number length; then
  // every length type from 1 to 11 gets its common length.
  void NormalizeLengths();
  // The length of SPRACHE.S_BENENN, else that of length type 2.
  std::int32_t GetTextLength() const;
  // The length of SPRACHE.S_TEXTNR, else that of length type 1.
  std::int32_t GetTextIdLength() const;

  // One length per length type; -1 means none.
  std::array<std::int32_t, OrlLengthTypeCount> LengthOverrides;

 private:
  OwnedList<TOrlDataBaseTable> tables_;
};

// The shared description the configuration hands out: a caller keeps the reference while it
// uses the description, the configuration may meanwhile build a new one for later callers.
class TRefOrlDataBaseDescription {
 public:
  TOrlDataBaseDescription* GetDescription() { return &description_; }

 private:
  TOrlDataBaseDescription description_;
};
using IRefOrlDataBaseDescription = std::shared_ptr<TRefOrlDataBaseDescription>;

// ---------------------------------------------------------------------------------------------
// Parts-list description

// True for a name, or a table or field part of one, in square brackets: such a column names no
// database column.
bool IsBracketedName(const QString& name);

// One column of a parts-list level.
class TStuecklistenFeld {
 public:
  TStuecklistenFeld() = default;
  virtual ~TStuecklistenFeld() = default;
  TStuecklistenFeld(const TStuecklistenFeld&) = delete;
  TStuecklistenFeld& operator=(const TStuecklistenFeld&) = delete;

  // Name of the form TABLE.FIELD.
  const QString& Name() const { return name_; }
  virtual void SetName(const QString& name) { name_ = name; }
  // Copies every setting, through SetName for the name.
  void Assign(const TStuecklistenFeld& source);
  // The parts of the name before and after its first "."; both empty without a ".".
  QString GetTablePart() const;
  QString GetFieldPart() const;

  TOrlMultiSprache Text;         // heading per language
  std::uint8_t CharCase = 0;     // input case: 0 mixed, 1 upper, 2 lower
  QString Sprache;               // language setting
  bool StdBreite = true;         // use the standard width
  std::int32_t Breite = 0;       // width
  bool StdText = true;           // use the standard heading
  bool Verwendungsfeld = false;  // usage field
  bool Visible = true;
  bool InLinksAnzeigen = false;  // show in links
  bool InFlyerAnzeigen = false;  // show in the flyer
  bool InRelatedInfoAnzeigen = false;
  bool MussFeld = false;  // mandatory
  bool Editing = true;
  bool ColumnFilterEnabled = false;
  bool SearchDisjunctive = false;
  // Taken from the database description when a list is read, not stored with the column.
  bool MultiLingual = false;
  QString URLParamName;
  bool InExport = false;
  bool NoManEdit = false;
  bool Accumulation = false;
  QString ExportName;
  bool ExactSearch = false;
  bool OnlyTextIdAllowed = false;
  // Taken from the database description like MultiLingual.
  bool Array = false;

 private:
  QString name_;
};

class TStuecklistenFelder;

// The matrix view of a column list. The product dialog's column list exists exactly while the
// matrix is enabled.
class TStuecklistenFelderMatrixOptionen {
 public:
  TStuecklistenFelderMatrixOptionen();
  ~TStuecklistenFelderMatrixOptionen();
  TStuecklistenFelderMatrixOptionen(const TStuecklistenFelderMatrixOptionen&) = delete;
  TStuecklistenFelderMatrixOptionen& operator=(const TStuecklistenFelderMatrixOptionen&) = delete;

  bool Enabled() const { return enabled_; }
  // False frees the product dialog's list; true makes an empty one when there is none.
  void SetEnabled(bool enabled);
  // Disabled, 3 by 15, no heading.
  void Reset();
  void Assign(const TStuecklistenFelderMatrixOptionen& source);
  TStuecklistenFelder* ProductDialog() const { return productDialog_.get(); }

  std::int32_t Width = 3;
  std::int32_t Height = 15;
  TOrlMultiSprache HeadingText;
  QStringList HeadingFields;

 private:
  bool enabled_ = false;
  std::unique_ptr<TStuecklistenFelder> productDialog_;
};

// A column list in display order, with its matrix options and key fields.
class TStuecklistenFelder {
 public:
  TStuecklistenFelder() = default;
  virtual ~TStuecklistenFelder() = default;
  TStuecklistenFelder(const TStuecklistenFelder&) = delete;
  TStuecklistenFelder& operator=(const TStuecklistenFelder&) = delete;

  // The list owns what is added.
  virtual void Add(std::unique_ptr<TStuecklistenFeld> column);
  virtual void Insert(int index, std::unique_ptr<TStuecklistenFeld> column);
  // Frees every column of exactly that name (case-sensitive), keeping the order of the rest.
  virtual void RemoveByName(const QString& name);
  virtual void Delete(int index);

  // Frees all columns, resets the matrix options and empties the key fields.
  void Clear();
  // Clear, then (with a source) copies of its columns through Add, its matrix and key fields.
  void Assign(const TStuecklistenFelder* source);
  int Count() const { return int(columns_.Count()); }
  TStuecklistenFeld* GetItem(int index) const { return columns_.At(index); }

  TStuecklistenFelderMatrixOptionen Matrix;
  QString KeyFeld;  // the configuration's default is "KATALOG.K_POS"
  QString KeyFeld3D;

 private:
  OwnedList<TStuecklistenFeld> columns_;
};

// One level of the parts list: its column list plus the level's settings.
class TEbenenDaten : public TStuecklistenFelder {
 public:
  // Copies the column list and every setting of the level.
  void Assign(const TEbenenDaten& source);

  // Link colours as 32-bit colour values, red in the low byte, then green, then blue.
  static constexpr std::uint32_t Yellow = 0x0000FFFF;
  static constexpr std::uint32_t LightRed = 0x008080FF;
  static constexpr std::uint32_t Green = 0x0000FF00;

  QString Name;  // configuration key DATABASE\Stueckliste\Ebenen\K<Name>
  TOrlMultiSprache Text;
  QString SortFeld;
  QString BlattIndexFeld;  // sheet-index field
  std::array<std::uint32_t, 4> LinkColor = {Yellow, LightRed, Green, LightRed};
  std::array<std::uint8_t, 4> LinkForm = {5, 5, 5, 5};
  TOrlMultiSprache UeberschriftText;  // first heading
  QStringList UeberschriftFelder;
  TOrlMultiSprache UeberschriftText2;  // second heading
  QStringList UeberschriftFelder2;
  QString Icon;
  bool IconTransparent = false;  // the configuration's default is true
  bool ReservedFlag = false;     // copied with the level, read by nothing
};

class TStuecklistenDescription {
 public:
  TStuecklistenDescription() = default;
  TStuecklistenDescription(const TStuecklistenDescription&) = delete;
  TStuecklistenDescription& operator=(const TStuecklistenDescription&) = delete;

  void AddLevel(std::unique_ptr<TEbenenDaten> level) { levels_.Add(std::move(level)); }
  // Frees all levels; StdEbene stays.
  void Clear() { levels_.Clear(); }
  // A deep copy of every level, then StdEbene.
  void Assign(const TStuecklistenDescription& source);
  int LevelCount() const { return int(levels_.Count()); }
  TEbenenDaten* GetLevel(int index) const { return levels_.At(index); }

  // The name of the standard level.
  QString StdEbene;

 private:
  OwnedList<TEbenenDaten> levels_;
};

class TRefStuecklistenDescription {
 public:
  TStuecklistenDescription* GetDescription() { return &description_; }

 private:
  TStuecklistenDescription description_;
};
using IRefStuecklistenDescription = std::shared_ptr<TRefStuecklistenDescription>;

// Built parts-list descriptions by name (the configuration's read variant). A caller that holds
// a reference keeps its description alive after the cache has dropped it.
class TStuecklistenDescriptionCache {
 public:
  // Stores the reference under the name, replacing (and releasing) one stored there.
  void Put(const QString& name, IRefStuecklistenDescription reference);
  // The reference stored under exactly that name; nullptr when none.
  IRefStuecklistenDescription Get(const QString& name) const;
  // Exact, case-sensitive; -1 when missing.
  int IndexOf(const QString& name) const { return int(names_.indexOf(name)); }
  int Count() const { return int(names_.size()); }
  // Releases every reference.
  void Clear();

 private:
  QStringList names_;
  std::vector<IRefStuecklistenDescription> references_;
};
