/*
 * Builds the catalogue's built-in schema for one version and answers which built-in tables hold
 * the user's own data. Every table, field and index is written as constant rows of UTF-16 views,
 * each with a version range, and becomes QString only when it is handed to the
 * TOrlDataBaseDescription. AddSystemTables walks SystemTables in order and skips any table whose
 * range excludes the version. For each table it keeps, it adds the table, then its fields in range
 * (expanding numbered rows into one field per number), then its indexes in range, and after PREISE
 * it lets the caller force the price column's type. NormalizeLengths runs once at the end, and
 * IsUserDataTable checks a name against a second list that has its own ranges.
 */
#include "config/model/OrlSystemTables.h"

#include <cstdint>
#include <limits>
#include <span>

namespace {

// ---------------------------------------------------------------------------------------------
// How the schema is written down

// The versions a table, field or index exists for: from From (inclusive) to Below (exclusive).
struct TVersionRange {
  // The lowest version that has the item. Its default 0 makes a row without a condition reach
  // every version from 0 up.
  long double From = 0;
  // Defaults to infinity, so an open range has no end: infinity minus the tolerance stays
  // infinity, and every finite version lies below it.
  long double Below = std::numeric_limits<long double>::infinity();
};
// The default condition of field and index rows, the range from 0 with no upper end.
constexpr TVersionRange Always{};
// From(4.9L) yields {4.9, infinity}: the item exists from 4.9 on, as SBDETAIL and SBADR do.
constexpr TVersionRange From(long double version) { return {version}; }
// Below(6.0L) yields {0, 6.0}, so 6.0 itself is outside. Paired with From of the same version, it
// splits the versions into two halves with neither gap nor overlap, as SPRACHE's two S_FELD rows
// do.
constexpr TVersionRange Below(long double version) { return {0, version}; }
// Between(5.1L, 5.7L) keeps the item from 5.1 up to but not including 5.7, the span of S_CHAIN's
// older unique key.
constexpr TVersionRange Between(long double from, long double below) { return {from, below}; }

// Versions are short decimals. One that has been through a double lies a hair below its value
// (6.1 as a double is 6.0999...), and must still reach the schema of its version.
constexpr long double VersionTolerance = 1e-9L;

// The tolerance comes off both bounds, so a version within 1e-9 below a bound counts as that bound
// on both sides. A 5.7 lying a hair low therefore fails Below 5.7 of S_CHAIN's older unique key
// and meets From 5.7 of its newer one, and exactly one of the two is added. For Always, every
// version from 0 up holds.
bool Holds(const TVersionRange& range, long double version) {
  return version >= range.From - VersionTolerance && version < range.Below - VersionTolerance;
}

// A field row's flags hold the field-flag byte; ML above it marks a multilingual field, whose
// value is a text number into SPRACHE.
constexpr std::uint16_t ML = 0x100;

// How the fields of a numbered row are captioned: all with the row's caption, with the address
// captions in turn, or with the row's caption followed by the field's number.
enum TNumberedCaption { ncRowCaption, ncAddressFieldCaptions, ncCaptionAndNumber };

// A row that stands for the fields <Name>First ... <Name>Last; Last 0 means a single field.
struct TNumbering {
  // The first number appended to the row's name. B_EMPF with First 13 gives B_EMPF13 as its first
  // field.
  int First = 0;
  // Inclusive. AddFieldRow tests only this member: at 0 the row becomes one field under its bare
  // name, whatever First says.
  int Last = 0;
  // Read only for numbered rows. NumberedCaption chooses each field's caption by it.
  TNumberedCaption Captions = ncRowCaption;
};

// One field, or one run of numbered fields, of a table. AddFieldRow turns it into AddField calls
// under the table's name.
struct TFieldRow {
  // The column name, or for a numbered row the stem that each number is appended to.
  std::u16string_view Name;
  // Passed to AddField unchanged. P_PREIS's dtPreis may be forced again afterwards through the
  // price callback.
  TOrlDataType DataType;
  // Passed to AddField unchanged. NormalizeLengths on the description runs only after every table
  // has been added.
  std::int32_t Length;
  // Passed to AddField unchanged.
  TOrlLengthType LengthType;
  // The low byte goes to AddField as the field flags and the ML bit as its multilingual switch. No
  // other bit is passed on, so 21 | ML hands over 21 and true.
  std::uint16_t Flags;
  // Left empty in rows captioned with address captions, because NumberedCaption does not read it
  // for them.
  std::u16string_view Caption;
  // Checked only for tables whose own condition already held, so a field's range needs to narrow
  // its table's range only where the field is newer.
  TVersionRange Condition = Always;
  // The default {} leaves Last at 0 and makes a single field.
  TNumbering Numbering = {};
};

// Named so that an index row reads as a word. The value reaches AddIndex as its last argument.
constexpr bool Unique = true;
constexpr bool NotUnique = false;

// An index over the fields of the list, written "A, B, C".
struct TIndexRow {
  // Handed to AddIndex as it stands, in the order the table lists its indexes.
  bool Unique;
  // Split at exactly ", " before AddIndex gets it, so "K_VARI, K_VER, K_LFDNR" becomes three
  // names. A list written with any other separator would arrive as a single name.
  std::u16string_view Fields;
  // An index outside the version is left out. PREISE and S_CHAIN use this to swap one unique key
  // for another at a version.
  TVersionRange Condition = Always;
};

// A table; its condition holds for its fields and indexes as well.
struct TTableRow {
  // Compared exactly, in UTF-16 units, with PriceTable to decide whether the price callback is
  // called after the table.
  std::u16string_view Name;
  std::u16string_view Caption;
  // Handed to AddTable unchanged.
  std::uint8_t Flags;
  // Every table row gives 0 or one of the four values tied to their sets by the static_asserts
  // below.
  TOrlDataTypes DataTypes;
  // When this range fails, none of the table's fields or indexes are looked at and the price
  // callback is skipped too.
  TVersionRange Condition;
  // A view over one of the constexpr arrays below. Its order is the order of the AddField calls,
  // so a versioned row placed before T_STAMP moves T_STAMP back one column in the versions that
  // have it.
  std::span<const TFieldRow> Fields;
  // Added after all of the table's fields, in array order.
  std::span<const TIndexRow> Indexes;
};

// The data-type sets the tables keep: every special type; integer, price and picture; integer,
// enumeration, picture and enumeration list; price alone.
static_assert(0x1BD0 == SpecialDataTypes);
// The table rows write these sets as bare hex numbers, so these asserts make any change to
// DataTypeBit or SpecialDataTypes fail to compile instead of silently altering the types a table
// keeps. 0x1BD0 is written by SPRACHE and HISTORY.
static_assert(0x250 ==
              (DataTypeBit(dtInteger) | DataTypeBit(dtPreis) | DataTypeBit(dtZusatzgrafik)));
// 0xB10 is written by PREISE alone, and 0x250 (asserted just above) by BEST_H alone.
static_assert(0xB10 == (DataTypeBit(dtInteger) | DataTypeBit(dtAufzaehlung) |
                        DataTypeBit(dtZusatzgrafik) | DataTypeBit(dtAufzaehlungsliste)));
// 0x40 is written by DOKU and KAPITEL.
static_assert(0x40 == DataTypeBit(dtPreis));

// ---------------------------------------------------------------------------------------------
// The schema: each table's fields in column order and its indexes in the order they are added
// (the first unique one is the primary key); the tables themselves, in their order, at the end.
// A field row reads: name, data type, length, length type, flags (with ML), caption, then the
// versions it exists for and its numbering where it has them.
constexpr TFieldRow MatFields[] = {
    {u"M_MATNR", dtString, 24, ltMatNr, 5, u"!!Materialnummer"},
    {u"M_VER", dtString, 5, ltVerLen, 13, u"!!Material Version"},
    {u"M_TEXTNR", dtString, 24, ltMatNr, 21 | ML, u"!!Benennung"},
    {u"M_BESTNR", dtString, 24, ltMatNr, 37, u"!!Bestellnummer"},
    {u"M_BESTFLAG", dtBoolean, 1, ltBoolLen, 15, u"!!Bestellbar"},
    {u"M_STATUS", dtString, 1, ltBoolLen, 15, u"!!Status"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
// MAT's unique key pairs M_MATNR with M_VER. Each of the other two indexes covers a single column.
constexpr TIndexRow MatIndexes[] = {
    {Unique, u"M_MATNR, M_VER"},
    {NotUnique, u"M_TEXTNR"},
    {NotUnique, u"M_BESTNR"},
};

// K_SEQNR joins at 4.6 and K_BMK at 6.1, both after T_STAMP, so the older columns keep their
// places in every version. A 4.5 schema gets 14 fields, 5.0 gets 15 and 6.1 gets all 16.
constexpr TFieldRow KatalogFields[] = {
    {u"K_VARI", dtString, 24, ltMatNr, 13, u"!!Baugruppe"},
    {u"K_VER", dtString, 5, ltVerLen, 13, u"!!Baugruppe Version"},
    {u"K_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer"},
    {u"K_SACH", dtString, 24, ltMatNr, 13, u"!!Sachnummer"},
    {u"K_SVER", dtString, 5, ltVerLen, 13, u"!!Sachnummer Version"},
    {u"K_ART", dtString, 1, ltBoolLen, 13, u"!!Art"},
    {u"K_POS", dtString, 24, ltMatNr, 5, u"!!Pos"},
    {u"K_EBENE", dtString, 24, ltMatNr, 13, u"!!Stücklistentyp"},
    {u"K_MATNR", dtString, 24, ltMatNr, 13, u"!!Material"},
    {u"K_MVER", dtString, 5, ltVerLen, 13, u"!!Material Version"},
    {u"K_MENGE", dtString, 10, ltIntegerLen, 5, u"!!Menge"},
    {u"K_MENGEART", dtString, 10, ltTextKurz, 1, u"!!Mengeneinheit"},
    {u"K_BESTFLAG", dtBoolean, 1, ltBoolLen, 15, u"!!Bestellbar"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
    {u"K_SEQNR", dtInteger, 10, ltIntegerLen, 15, u"!!Reihenfolgenummer", From(4.6L)},
    {u"K_BMK", dtString, 24, ltMatNr, 77, u"!!BMK Verlinkung", From(6.1L)},
};
// The unique key is K_VARI, K_VER, K_LFDNR. The third index starts with the key's first two
// columns and then adds the K_SACH pair.
constexpr TIndexRow KatalogIndexes[] = {
    {Unique, u"K_VARI, K_VER, K_LFDNR"},
    {NotUnique, u"K_SACH, K_SVER"},
    {NotUnique, u"K_VARI, K_VER, K_SACH, K_SVER"},
    {NotUnique, u"K_MATNR, K_MVER"},
};

// S_FELD appears twice, with complementary ranges: 40 wide from 6.0 and 20 wide below it. So each
// version gets exactly one S_FELD, always in the first column. At 5.4 the table reads S_FELD (20),
// S_SPRACH, S_TEXTNR, S_BENENN, S_TEXTID, T_STAMP.
constexpr TFieldRow SpracheFields[] = {
    {u"S_FELD", dtString, 40, ltUserDefined, 15, u"!!Datenbankfeld", From(6.0L)},
    {u"S_FELD", dtString, 20, ltUserDefined, 15, u"!!Datenbankfeld", Below(6.0L)},
    {u"S_SPRACH", dtString, 3, ltSprkrzl, 13, u"!!Sprachkürzel"},
    {u"S_TEXTNR", dtString, 24, ltMatNr, 13, u"!!Textnummer"},
    {u"S_BENENN", dtString, 50, ltTextLang, 45, u"!!Benennung"},
    {u"S_TEXTID", dtString, 50, ltUserDefined, 15, u"!!Text-ID", From(5.4L)},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
// The S_TEXTID index carries the same From(5.4L) as its column, so it is never added to a table
// that lacks that column.
constexpr TIndexRow SpracheIndexes[] = {
    {Unique, u"S_FELD, S_TEXTNR, S_SPRACH"},
    {NotUnique, u"S_TEXTNR, S_FELD, S_SPRACH"},
    {NotUnique, u"S_BENENN"},
    {NotUnique, u"S_TEXTID", From(5.4L)},
};

// IMAGES is the same in every version.
constexpr TFieldRow ImagesFields[] = {
    {u"I_TIFFNAME", dtString, 24, ltMatNr, 13, u"!!Baugruppe"},
    {u"I_VER", dtString, 5, ltVerLen, 13, u"!!Baugruppe Version"},
    {u"I_BLATT", dtString, 10, ltIntegerLen, 13, u"!!Blattnummer"},
    {u"I_IMAGES", dtString, 24, ltMatNr, 13, u"!!Zeichnungsnummer"},
    {u"I_PVER", dtString, 5, ltVerLen, 13, u"!!Zeichnungsversion"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
// The unique key is assembly, version and sheet. The second index leads with the drawing columns.
constexpr TIndexRow ImagesIndexes[] = {
    {Unique, u"I_TIFFNAME, I_VER, I_BLATT"},
    {NotUnique, u"I_IMAGES, I_PVER"},
};

// POOLENTRY has no versioned rows.
constexpr TFieldRow PoolentryFields[] = {
    {u"PE_IMAGES", dtString, 24, ltMatNr, 13, u"!!Zeichnungsnummer"},
    {u"PE_VER", dtString, 5, ltVerLen, 13, u"!!Zeichnungsversion"},
    {u"PE_BEM", dtString, 50, ltTextLang, 5, u"!!Bemerkung"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow PoolentryIndexes[] = {
    {Unique, u"PE_IMAGES, PE_VER"},
};

// P_DATA is the table's only blob column. It is part of no index.
constexpr TFieldRow PoolFields[] = {
    {u"P_IMAGES", dtString, 24, ltMatNr, 13, u"!!Zeichnungsnummer"},
    {u"P_VER", dtString, 5, ltVerLen, 13, u"!!Zeichnungsversion"},
    {u"P_SPRACH", dtString, 3, ltSprkrzl, 13, u"!!Sprache"},
    {u"P_USAGE", dtString, 5, ltLfdnr, 13, u"!!Verwendung"},
    {u"P_DATA", dtBlob, 10, ltUserDefined, 13, u"!!Zeichnungsdaten"},
    {u"P_IMGTYPE", dtString, 5, ltLfdnr, 13, u"!!Zeichnungstyp"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
// POOL has only the unique key: drawing, version, language and usage.
constexpr TIndexRow PoolIndexes[] = {
    {Unique, u"P_IMAGES, P_VER, P_SPRACH, P_USAGE"},
};

// L_EXTINFO is the only memo column. The four coordinate columns are integer-length strings.
constexpr TFieldRow LinksFields[] = {
    {u"L_IMAGES", dtString, 24, ltMatNr, 13, u"!!Zeichnungsnummer"},
    {u"L_VER", dtString, 5, ltVerLen, 13, u"!!Zeichnungsversion"},
    {u"L_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer"},
    {u"L_SPRACH", dtString, 3, ltSprkrzl, 13, u"!!Sprache"},
    {u"L_USAGE", dtString, 5, ltLfdnr, 13, u"!!Verwendung"},
    {u"L_KOORD_L", dtString, 10, ltIntegerLen, 13, u"!!Hotspot Position links"},
    {u"L_KOORD_O", dtString, 10, ltIntegerLen, 13, u"!!Hotspot Position oben"},
    {u"L_KOORD_R", dtString, 10, ltIntegerLen, 13, u"!!Hotspot Position rechts"},
    {u"L_KOORD_U", dtString, 10, ltIntegerLen, 13, u"!!Hotspot Position unten"},
    {u"L_ART", dtString, 1, ltBoolLen, 13, u"!!Typ"},
    {u"L_TEXT", dtString, 10, ltTextKurz, 13, u"!!Text"},
    {u"L_TEXTVER", dtString, 5, ltVerLen, 13, u"!!Textversion"},
    {u"L_EXTINFO", dtMemo, 10, ltUserDefined, 13, u"!!Zusatzinfos"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
// Both indexes start with L_IMAGES, L_VER. The second puts L_TEXT before language and usage.
constexpr TIndexRow LinksIndexes[] = {
    {Unique, u"L_IMAGES, L_VER, L_SPRACH, L_USAGE, L_LFDNR"},
    {NotUnique, u"L_IMAGES, L_VER, L_TEXT, L_SPRACH, L_USAGE"},
};

// D_NOFULTXT joins at 4.1 and sits before T_STAMP, so T_STAMP is the sixth column before 4.1 and
// the seventh from then on.
constexpr TFieldRow DokuFields[] = {
    {u"D_SPRACH", dtString, 3, ltSprkrzl, 13, u"!!Dokumentensprache"},
    {u"D_NR", dtString, 24, ltMatNr, 13, u"!!Dokumentennummer"},
    {u"D_VER", dtString, 5, ltVerLen, 13, u"!!Dokumentenversion"},
    {u"D_TITEL", dtString, 50, ltTextLang, 45, u"!!Titel"},
    {u"D_FILE", dtString, 50, ltFileNameLen, 9, u"!!Datei"},
    {u"D_NOFULTXT", dtBoolean, 1, ltBoolLen, 13, u"!!Kennung für keine Volltextindizierung",
     From(4.1L)},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow DokuIndexes[] = {
    {Unique, u"D_SPRACH, D_NR, D_VER"},
};

// K_SEQNR joins at 4.6 and, unlike in KATALOG, sits before T_STAMP. T_STAMP is the 16th field
// before 4.6 and the 17th from 4.6 on.
constexpr TFieldRow KapitelFields[] = {
    {u"K_SPRACH", dtString, 3, ltSprkrzl, 13, u"!!Sprache Kapitelverweis"},
    {u"K_KNOTEN", dtString, 24, ltMatNr, 13, u"!!Kapitelverweis"},
    {u"K_KNVER", dtString, 5, ltVerLen, 13, u"!!Kapitelversionsverweis"},
    {u"K_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer"},
    {u"K_TEXT", dtString, 50, ltTextLang, 45, u"!!Titel"},
    {u"K_NR", dtString, 24, ltMatNr, 13, u"!!Dokumentennummer"},
    {u"K_NRVER", dtString, 5, ltVerLen, 13, u"!!Dokumentenversion"},
    {u"K_DSPRACH", dtString, 3, ltSprkrzl, 13, u"!!Dokumentensprache"},
    {u"K_KAP", dtBoolean, 1, ltBoolLen, 13, u"!!Kapitelflag"},
    {u"K_SEITE", dtString, 10, ltIntegerLen, 13, u"!!Seitennummer"},
    {u"K_VKNOTEN", dtString, 24, ltMatNr, 13, u"!!Kapitel"},
    {u"K_VKNVER", dtString, 5, ltVerLen, 13, u"!!Kapitelversion"},
    {u"K_VSPRACH", dtString, 3, ltSprkrzl, 13, u"!!Sprache Kapitel"},
    {u"K_FETT", dtBoolean, 1, ltBoolLen, 13, u"!!Fett"},
    {u"K_EXTVIEW", dtBoolean, 1, ltBoolLen, 15, u"!!Externe Anzeige"},
    {u"K_SEQNR", dtInteger, 10, ltIntegerLen, 15, u"!!Reihenfolgenummer", From(4.6L)},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
// The unique key is language, node, node version and sequence number. The other two indexes cover
// the document and the chapter references.
constexpr TIndexRow KapitelIndexes[] = {
    {Unique, u"K_SPRACH, K_KNOTEN, K_KNVER, K_LFDNR"},
    {NotUnique, u"K_DSPRACH, K_NR, K_NRVER"},
    {NotUnique, u"K_VSPRACH, K_VKNOTEN, K_VKNVER"},
};

// D_SEQNR joins at 4.6, before T_STAMP: 19 fields before 4.6, 20 from then on.
constexpr TFieldRow DokulinkFields[] = {
    {u"D_KVARI", dtString, 24, ltMatNr, 13, u"!!Baugruppe"},
    {u"D_KVER", dtString, 5, ltVerLen, 13, u"!!Baugruppe Version"},
    {u"D_MATNR", dtString, 24, ltMatNr, 13, u"!!Materialnummer"},
    {u"D_MVER", dtString, 5, ltVerLen, 13, u"!!Materialversion"},
    {u"D_SPRACH", dtString, 3, ltSprkrzl, 13, u"!!Sprache Kapitelverweis"},
    {u"D_KNOTEN", dtString, 24, ltMatNr, 13, u"!!Kapitelverweis"},
    {u"D_KNVER", dtString, 5, ltVerLen, 13, u"!!Kapitelversionsverweis"},
    {u"D_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer"},
    {u"D_TEXT", dtString, 50, ltTextLang, 45, u"!!Titel"},
    {u"D_NR", dtString, 24, ltMatNr, 13, u"!!Dokumentennummer"},
    {u"D_VER", dtString, 5, ltVerLen, 13, u"!!Dokumentenversion"},
    {u"D_DSPRACH", dtString, 3, ltSprkrzl, 13, u"!!Dokumentensprache"},
    {u"D_SEITE", dtString, 10, ltIntegerLen, 13, u"!!Seitennummer"},
    {u"D_VKNOTEN", dtString, 24, ltMatNr, 13, u"!!Kapitel"},
    {u"D_VKNVER", dtString, 5, ltVerLen, 13, u"!!Kapitelversion"},
    {u"D_VSPRACH", dtString, 3, ltSprkrzl, 13, u"!!Sprache Kapitel"},
    {u"D_KAP", dtString, 1, ltBoolLen, 13, u"!!Kapitelflag"},
    {u"D_EXTVIEW", dtBoolean, 1, ltBoolLen, 15, u"!!Externe Anzeige"},
    {u"D_SEQNR", dtInteger, 10, ltIntegerLen, 15, u"!!Reihenfolgenummer", From(4.6L)},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
// The unique key spans eight columns. The second index swaps the chapter-reference columns for the
// referenced-chapter ones.
constexpr TIndexRow DokulinkIndexes[] = {
    {Unique, u"D_KVARI, D_KVER, D_MATNR, D_MVER, D_SPRACH, D_KNOTEN, D_KNVER, D_LFDNR"},
    {NotUnique, u"D_KVARI, D_KVER, D_MATNR, D_MVER, D_VSPRACH, D_VKNOTEN, D_VKNVER"},
    {NotUnique, u"D_MATNR, D_MVER"},
};

// N_TEXT is a memo carrying the same flags 45 as N_TITEL. N_ATTACH is the table's only blob.
constexpr TFieldRow NotizFields[] = {
    {u"N_SPRACH", dtString, 3, ltSprkrzl, 13, u"!!Sprache"},
    {u"N_TYP", dtString, 1, ltBoolLen, 13, u"!!Notiztyp"},
    {u"N_STATUS", dtString, 1, ltBoolLen, 13, u"!!Status Notiz (rückgemeldet)"},
    {u"N_KVARI", dtString, 24, ltMatNr, 13, u"!!Referenz-Nummer"},
    {u"N_KVER", dtString, 10, ltTextKurz, 13, u"!!Referenz-Version"},
    {u"N_DVER", dtString, 5, ltVerLen, 13, u"!!Dokumentenversion"},
    {u"N_KLFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer Katalog"},
    {u"N_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer Notiz"},
    {u"N_TITEL", dtString, 50, ltTextLang, 45, u"!!Notiztitel"},
    {u"N_TEXT", dtMemo, 10, ltUserDefined, 45, u"!!Notiztext"},
    {u"N_CATEGORY", dtString, 50, ltTextLang, 13, u"!!Kategorie"},
    {u"N_ATTACH", dtBlob, 10, ltUserDefined, 13, u"!!Anhang an Notiz"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
// The second index is the unique key without N_SPRACH.
constexpr TIndexRow NotizIndexes[] = {
    {Unique, u"N_SPRACH, N_TYP, N_KVARI, N_KVER, N_DVER, N_KLFDNR, N_LFDNR"},
    {NotUnique, u"N_TYP, N_KVARI, N_KVER, N_DVER, N_KLFDNR, N_LFDNR"},
};

// Each of the four address groups takes two numbered rows. Numbers 1..12 are captioned from
// AddressFieldCaptions, and 13..20 all get the row's caption, so the fields run B_EMPF1..B_EMPF20,
// then B_ABS1..B_ABS20, and so on. That gives 80 address fields, 89 fields in all before 4.9 and
// 93 with the four address-id columns.
constexpr TFieldRow BestHFields[] = {
    {u"B_SATZID", dtString, 5, ltLfdnr, 13, u"!!Bestellungsnummer"},
    {u"B_USER", dtString, 50, ltFileNameLen, 13, u"!!Aktueller Username"},
    {u"B_BDATUM", dtString, 50, ltTextLang, 13, u"!!Bestelldatum"},
    {u"B_EMPF", dtString, 50, ltTextLang, 13, {}, Always, {1, 12, ncAddressFieldCaptions}},
    {u"B_EMPF", dtString, 50, ltTextLang, 13, u"!!Zusatzfeld", Always, {13, 20}},
    {u"B_ABS", dtString, 50, ltTextLang, 13, {}, Always, {1, 12, ncAddressFieldCaptions}},
    {u"B_ABS", dtString, 50, ltTextLang, 13, u"!!Zusatzfeld", Always, {13, 20}},
    {u"B_RECH", dtString, 50, ltTextLang, 13, {}, Always, {1, 12, ncAddressFieldCaptions}},
    {u"B_RECH", dtString, 50, ltTextLang, 13, u"!!Zusatzfeld", Always, {13, 20}},
    {u"B_LIEF", dtString, 50, ltTextLang, 13, {}, Always, {1, 12, ncAddressFieldCaptions}},
    {u"B_LIEF", dtString, 50, ltTextLang, 13, u"!!Zusatzfeld", Always, {13, 20}},
    {u"B_DATUM", dtString, 50, ltTextLang, 13, u"!!Lieferdatum"},
    {u"B_BETREFF", dtString, 50, ltTextLang, 13, u"!!Betreff"},
    {u"B_ART", dtString, 50, ltTextLang, 13, u"!!Bestellart"},
    {u"B_VERSAND", dtString, 50, ltTextLang, 13, u"!!Versand"},
    {u"B_BEMERK", dtString, 50, ltTextLang, 13, u"!!Bemerkung"},
    {u"B_EMPFADRID", dtString, 5, ltLfdnr, 13, u"!!Empfängeradresse", From(4.9L)},
    {u"B_RECHADRID", dtString, 5, ltLfdnr, 13, u"!!Rechnungsadresse", From(4.9L)},
    {u"B_ABSADRID", dtString, 5, ltLfdnr, 13, u"!!Absenderadresse", From(4.9L)},
    {u"B_LIEFADRID", dtString, 5, ltLfdnr, 13, u"!!Lieferadresse", From(4.9L)},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
// The unique key is user and record id.
constexpr TIndexRow BestHIndexes[] = {
    {Unique, u"B_USER, B_SATZID"},
};

// B_FELD1..B_FELD20 exist only below 5.3, captioned "!!Bestellung Spalte1" through "!!Bestellung
// Spalte20". Eleven columns join at 4.9, two at 5.2 and B_PATH at 5.3, so the table has 27 fields
// at 4.8, 40 at 5.2 and 21 at 5.3.
constexpr TFieldRow BestellFields[] = {
    {u"B_SATZID", dtString, 5, ltLfdnr, 13, u"!!Bestellungsnummer"},
    {u"B_USER", dtString, 50, ltFileNameLen, 13, u"!!Aktueller Username"},
    {u"B_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer Warenkorbeintrag"},
    {u"B_KVARI", dtString, 24, ltMatNr, 13, u"!!Baugruppennummer"},
    {u"B_KVER", dtString, 5, ltVerLen, 13, u"!!Baugruppennummer-Version"},
    {u"B_KLFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
    {u"B_FELD", dtString, 50, ltTextLang, 13, u"!!Bestellung Spalte",
     Below(5.3L), {1, 20, ncCaptionAndNumber}},
    {u"B_SCHEMA", dtString, 24, ltMatNr, 13, u"!!Schaltplannummer", From(4.9L)},
    {u"B_SCHEMAVER", dtString, 5, ltVerLen, 13, u"!!Schaltplannummerversion", From(4.9L)},
    {u"B_ITEMTYPE", dtString, 1, ltBoolLen, 13, u"!!Typ", From(4.9L)},
    {u"B_ITEMID", dtString, 24, ltMatNr, 13, u"!!ID Element", From(4.9L)},
    {u"B_PARTNO", dtString, 24, ltMatNr, 13, u"!!Artikelnummer", From(4.9L)},
    {u"B_PARTVER", dtString, 5, ltVerLen, 13, u"!!Artikelnummerversion", From(4.9L)},
    {u"B_QUANTITY", dtString, 10, ltIntegerLen, 13, u"!!Menge", From(4.9L)},
    {u"B_PRICE", dtPreis, 24, ltMatNr, 13, u"!!Preis", From(4.9L)},
    {u"B_WKZ", dtString, 10, ltTextKurz, 13, u"!!Währungskürzel", From(4.9L)},
    {u"B_ADDDATA", dtMemo, 10, ltUserDefined, 13, u"!!Zusatzdaten", From(4.9L)},
    {u"B_TYP", dtString, 5, ltVerLen, 13, u"!!Bestelltyp", From(4.9L)},
    {u"B_MANPART", dtString, 1, ltBoolLen, 13, u"!!Manueller Eintrag", From(5.2L)},
    {u"B_UPDATEDFROMPLUGIN", dtString, 1, ltBoolLen, 13, u"!!Vom Plug-in geänderter Eintrag",
     From(5.2L)},
    {u"B_PATH", dtMemo, 10, ltUserDefined, 13, u"!!Pfad", From(5.3L)},
};
// The unique key is user, record id and sequence number.
constexpr TIndexRow BestellIndexes[] = {
    {Unique, u"B_USER, B_SATZID, B_LFDNR"},
};

// The whole table starts at 4.9, so its fields need no ranges of their own.
constexpr TFieldRow SbdetailFields[] = {
    {u"B_SATZID", dtString, 5, ltLfdnr, 13, u"!!Bestellungsnummer"},
    {u"B_USER", dtString, 50, ltFileNameLen, 13, u"!!Aktueller Username"},
    {u"B_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer"},
    {u"B_KEY", dtString, 50, ltUserDefined, 13, u"!!Schlüssel"},
    {u"B_VALUE", dtString, 50, ltUserDefined, 13, u"!!Wert"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow SbdetailIndexes[] = {
    {Unique, u"B_USER, B_SATZID, B_LFDNR, B_KEY"},
};

// A_ID is the only GUID column and the table's whole key.
constexpr TFieldRow SbadrFields[] = {
    {u"A_ID", dtString, 38, ltGUID, 13, u"!!Kundennummer"},
    {u"A_NAME", dtString, 50, ltTextLang, 13, u"!!Name"},
    {u"A_NAME2", dtString, 50, ltTextLang, 13, u"!!Name Zeile 2"},
    {u"A_CONTACT", dtString, 50, ltTextLang, 13, u"!!Kontakt"},
    {u"A_STREET", dtString, 50, ltTextLang, 13, u"!!Straße"},
    {u"A_ZIP", dtString, 10, ltUserDefined, 13, u"!!Postleitzahl"},
    {u"A_CITY", dtString, 50, ltTextLang, 13, u"!!Ort"},
    {u"A_COUNTRY", dtString, 50, ltTextLang, 13, u"!!Land"},
    {u"A_PHONE", dtString, 50, ltTextLang, 13, u"!!Telefon"},
    {u"A_FAX", dtString, 50, ltTextLang, 13, u"!!Fax"},
    {u"A_EMAIL", dtString, 50, ltTextLang, 13, u"!!E-Mail"},
    {u"A_URL", dtString, 50, ltTextLang, 13, u"!!Homepage"},
    {u"A_ADRESSID", dtString, 50, ltTextLang, 13, u"!!Adressen-ID"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow SbadrIndexes[] = {
    {Unique, u"A_ID"},
};

// P_EORDERNO joins at 4.9. After this table's fields and indexes, AddSystemTables hands P_PREIS to
// the callback.
constexpr TFieldRow PreiseFields[] = {
    {u"P_MATNR", dtString, 24, ltMatNr, 13, u"!!Materialnummer"},
    {u"P_MVER", dtString, 5, ltVerLen, 13, u"!!Materialversion"},
    {u"P_WKZ", dtString, 10, ltTextKurz, 13, u"!!Währungskürzel"},
    {u"P_PREIS", dtPreis, 24, ltMatNr, 13, u"!!Preis"},
    {u"P_IDKEY", dtString, 10, ltUserDefined, 15, u"!!Länderkürzel"},
    {u"P_EORDERNO", dtString, 50, ltEDocuID, 13, u"!!Bestellnummer Schaltplan", From(4.9L)},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
// Two unique keys with complementary ranges. Below 4.9 the key leaves out P_EORDERNO, which the
// table lacks then; from 4.9 the key includes it. Each version gets exactly one.
constexpr TIndexRow PreiseIndexes[] = {
    {Unique, u"P_MATNR, P_MVER, P_WKZ, P_IDKEY", Below(4.9L)},
    {Unique, u"P_MATNR, P_MVER, P_WKZ, P_IDKEY, P_EORDERNO", From(4.9L)},
};

// Old and new material, each with its version, plus three flags and a type. No row is versioned.
constexpr TFieldRow HistoryFields[] = {
    {u"H_MATNR_A", dtString, 24, ltMatNr, 13, u"!!Materialnummer alt"},
    {u"H_MVER_A", dtString, 5, ltVerLen, 13, u"!!Materialversion alt"},
    {u"H_MATNR_N", dtString, 24, ltMatNr, 13, u"!!Materialnummer neu"},
    {u"H_MVER_N", dtString, 5, ltVerLen, 13, u"!!Materialversion neu"},
    {u"H_BESTFLAG", dtBoolean, 1, ltBoolLen, 15, u"!!Bestellung möglich"},
    {u"H_MENGE", dtString, 10, ltIntegerLen, 13, u"!!Bestellmenge History"},
    {u"H_BACKFLAG", dtBoolean, 1, ltBoolLen, 15, u"!!Ältere Teile anzeigen"},
    {u"H_TYPE", dtString, 1, ltBoolLen, 13, u"!!Typ"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
// The unique key is the old and new pairs. The second index covers the new pair alone.
constexpr TIndexRow HistoryIndexes[] = {
    {Unique, u"H_MATNR_A, H_MVER_A, H_MATNR_N, H_MVER_N"},
    {NotUnique, u"H_MATNR_N, H_MVER_N"},
};

// WP_TYPE is 30 wide, and it is the last column of the unique key.
constexpr TFieldRow WebpoolFields[] = {
    {u"WP_IMAGES", dtString, 24, ltMatNr, 13, u"!!Zeichnungsnummer"},
    {u"WP_VER", dtString, 5, ltVerLen, 13, u"!!Zeichnungsversion"},
    {u"WP_SPRACH", dtString, 3, ltSprkrzl, 13, u"!!Sprache"},
    {u"WP_USAGE", dtString, 5, ltLfdnr, 13, u"!!Verwendung"},
    {u"WP_TYPE", dtString, 30, ltUserDefined, 13, u"!!Zeichnungstyp"},
    {u"WP_DATAWEB", dtBlob, 10, ltUserDefined, 13, u"!!Zeichnungsdaten"},
    {u"WP_WEBINFO", dtString, 50, ltUserDefined, 13, u"!!Bemerkung"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow WebpoolIndexes[] = {
    {Unique, u"WP_IMAGES, WP_VER, WP_SPRACH, WP_USAGE, WP_TYPE"},
};

// The whole table starts at 5.9, the same version UserDataTables gives it.
constexpr TFieldRow UsersettingsFields[] = {
    {u"US_USERID", dtString, 38, ltUserDefined, 13, u"!!Userkennung"},
    {u"US_SETTINGS", dtBlob, 10, ltUserDefined, 13, u"!!Einstellungen"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow UsersettingsIndexes[] = {
    {Unique, u"US_USERID"},
};

// TREEID and TREEMOD are the only tables here without a T_STAMP column. T_ID is an integer of
// length 4.
constexpr TFieldRow TreeidFields[] = {
    {u"T_ID", dtInteger, 4, ltUserDefined, 13, u"!!Interne ID"},
    {u"T_VARI", dtString, 24, ltMatNr, 13, u"!!Baugruppe"},
    {u"T_VER", dtString, 5, ltVerLen, 13, u"!!Baugruppe Version"},
};
constexpr TIndexRow TreeidIndexes[] = {
    {Unique, u"T_ID"},
    {NotUnique, u"T_VARI, T_VER"},
};

// Two integer columns. The unique key is the pair, and the second index is T_CHILD alone.
constexpr TFieldRow TreemodFields[] = {
    {u"T_PARENT", dtInteger, 4, ltUserDefined, 13, u"!!Übergeordnete ID"},
    {u"T_CHILD", dtInteger, 4, ltUserDefined, 13, u"!!Interne ID"},
};
constexpr TIndexRow TreemodIndexes[] = {
    {Unique, u"T_PARENT, T_CHILD"},
    {NotUnique, u"T_CHILD"},
};

// The table starts at 5.1. SC_LFDNR joins at 5.7 and sits third, so from 5.7 every column after it
// moves back one.
constexpr TFieldRow SChainFields[] = {
    {u"SC_VARI", dtString, 24, ltMatNr, 13, u"!!Baugruppe"},
    {u"SC_VER", dtString, 5, ltVerLen, 13, u"!!Baugruppe Version"},
    {u"SC_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Baugruppe Laufende Nummer", From(5.7L)},
    {u"SC_MATNR", dtString, 24, ltMatNr, 13, u"!!Materialnummer"},
    {u"SC_MVER", dtString, 5, ltVerLen, 13, u"!!Materialversion"},
    {u"SC_ST_SOURCE", dtString, 24, ltMatNr, 13, u"!!Source Set"},
    {u"SC_ST_SOURCE_VER", dtString, 5, ltVerLen, 13, u"!!Source Set Ver"},
    {u"SC_BACKFLAG", dtBoolean, 1, ltBoolLen, 15, u"!!Ersetzungsrichtung"},
    {u"SC_ST_DEST", dtString, 24, ltMatNr, 13, u"!!Ziel Set"},
    {u"SC_ST_DEST_VER", dtString, 5, ltVerLen, 13, u"!!Ziel Set Ver"},
    {u"SC_ST_DEST_SORT", dtString, 10, ltIntegerLen, 13, u"!!Sortierung"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
// Below 5.7 the unique key lacks SC_LFDNR; from 5.7 it includes it. The lower bound 5.1 equals the
// table's, so the old key covers every earlier version the table has. Each key's text is two
// literals joined at compile time, and the first piece ends in ", ", so the split still finds
// every name.
constexpr TIndexRow SChainIndexes[] = {
    {Unique,
     u"SC_VARI, SC_VER, SC_MATNR, SC_MVER, SC_ST_SOURCE, SC_ST_SOURCE_VER, "
     u"SC_BACKFLAG, SC_ST_DEST, SC_ST_DEST_VER",
     Between(5.1L, 5.7L)},
    {Unique,
     u"SC_VARI, SC_VER, SC_LFDNR, SC_MATNR, SC_MVER, SC_ST_SOURCE, "
     u"SC_ST_SOURCE_VER, SC_BACKFLAG, SC_ST_DEST, SC_ST_DEST_VER",
     From(5.7L)},
    {NotUnique, u"SC_ST_DEST, SC_ST_DEST_VER"},
};

constexpr TFieldRow SSetFields[] = {
    {u"ST_ST_NR", dtString, 24, ltMatNr, 13, u"!!Set Nummer"},
    {u"ST_VER", dtString, 5, ltVerLen, 13, u"!!Set Version"},
    {u"ST_BESTFLAG", dtBoolean, 1, ltBoolLen, 15, u"!!Bestellbar"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow SSetIndexes[] = {
    {Unique, u"ST_ST_NR, ST_VER"},
};

// SI_SEQNR joins at 5.7, before T_STAMP.
constexpr TFieldRow SItemsFields[] = {
    {u"SI_ST_NR", dtString, 24, ltMatNr, 13, u"!!Set Nummer"},
    {u"SI_ST_VER", dtString, 5, ltVerLen, 13, u"!!Set Version"},
    {u"SI_LFDNR", dtString, 10, ltIntegerLen, 13, u"!!Set Laufende Nummer"},
    {u"SI_MATNR", dtString, 24, ltMatNr, 13, u"!!Materialnummer"},
    {u"SI_MVER", dtString, 5, ltVerLen, 13, u"!!Materialversion"},
    {u"SI_MENGE", dtString, 10, ltIntegerLen, 5, u"!!Menge"},
    {u"SI_MENGEART", dtString, 10, ltTextKurz, 5, u"!!Mengeneinheit"},
    {u"SI_SEQNR", dtInteger, 10, ltIntegerLen, 15, u"!!Reihenfolgenummer", From(5.7L)},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow SItemsIndexes[] = {
    {Unique, u"SI_ST_NR, SI_ST_VER, SI_LFDNR"},
    {NotUnique, u"SI_MATNR, SI_MVER"},
};

constexpr TFieldRow StruktFields[] = {
    {u"S_KNOTEN", dtString, 24, ltMatNr, 13, u"!!Strukturknoten"},
    {u"S_VER", dtString, 5, ltVerLen, 13, u"!!Strukturknoten Version"},
    {u"S_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Strukturknoten lfd. Nummer"},
    {u"S_VKNOTEN", dtString, 24, ltMatNr, 13, u"!!Verweisknoten"},
    {u"S_VVER", dtString, 5, ltVerLen, 13, u"!!Verweisknoten Version"},
    {u"S_TEXT", dtString, 24, ltMatNr, 21 | ML, u"!!Struktur Knotenname"},
    {u"S_TYP", dtString, 1, ltBoolLen, 13, u"!!Struktur Knotentyp"},
    {u"S_ICON", dtZusatzgrafik, 24, ltMatNr, 13, u"!!Stuktureinstieg Grafikname"},
    {u"S_KVARI", dtString, 24, ltMatNr, 13, u"!!Baugruppe"},
    {u"S_KVER", dtString, 5, ltVerLen, 13, u"!!Baugruppe Version"},
    {u"S_SEQNR", dtInteger, 10, ltIntegerLen, 15, u"!!Reihenfolgenummer", From(4.6L)},
    {u"S_KLFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer Kapitel", From(4.8L)},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
// The unique key is node, version and sequence number. The other indexes cover the referenced node
// and the assembly.
constexpr TIndexRow StruktIndexes[] = {
    {Unique, u"S_KNOTEN, S_VER, S_LFDNR"},
    {NotUnique, u"S_VKNOTEN, S_VVER"},
    {NotUnique, u"S_KVARI, S_KVER"},
};

// I_HINT joins at 3.9 as a multilingual field, and I_DATAPRT at 4.4. From 4.4 the table has three
// blob columns.
constexpr TFieldRow IconsFields[] = {
    {u"I_ICON", dtString, 50, ltFileNameLen, 13, u"!!Zusatzgrafik Name"},
    {u"I_DATA", dtBlob, 10, ltUserDefined, 13, u"!!Zusatzgrafik"},
    {u"I_INETDATA", dtBlob, 10, ltUserDefined, 13, u"!!Zusatzgrafik (IQX)"},
    {u"I_HINT", dtString, 24, ltMatNr, 21 | ML, u"!!Zusatzgrafik Hinweis", From(3.9L)},
    {u"I_DATAPRT", dtBlob, 10, ltUserDefined, 13, u"!!Zusatzgrafik für Druck", From(4.4L)},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow IconsIndexes[] = {
    {Unique, u"I_ICON"},
};

// The table starts at 4.0. E_TEXT is its only multilingual field.
constexpr TFieldRow EnumFields[] = {
    {u"E_NAME", dtString, 24, ltMatNr, 13, u"!!Aufzählung Name"},
    {u"E_TOKEN", dtString, 10, ltTextKurz, 13, u"!!Aufzählung Wert"},
    {u"E_TEXT", dtString, 24, ltMatNr, 21 | ML, u"!!Aufzählung Text"},
    {u"E_ICONDATA", dtBlob, 10, ltUserDefined, 15, u"!!Aufzählung Grafik"},
    {u"E_SHOWICON", dtString, 10, ltTextKurz, 15, u"!!Aufzählung Darstellung"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow EnumIndexes[] = {
    {Unique, u"E_NAME, E_TOKEN"},
};

// E_DEFAULT joins at 4.1, one step after the table's own 4.0.
constexpr TFieldRow EnumlinkFields[] = {
    {u"E_FELD", dtString, 24, ltMatNr, 15, u"!!Aufzählung Verweis"},
    {u"E_VALUE", dtString, 24, ltMatNr, 15, u"!!Aufzählung Name"},
    {u"E_DEFAULT", dtString, 10, ltTextKurz, 15, u"!!Default", From(4.1L)},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow EnumlinkIndexes[] = {
    {Unique, u"E_FELD"},
};

// U_INACTIVE joins at 5.8 and sits after T_STAMP, so the older columns keep their places.
constexpr TFieldRow UsergroupFields[] = {
    {u"U_UGID", dtString, 38, ltGUID, 13, u"!!Benutzer-/Gruppen-ID"},
    {u"U_TYPE", dtString, 1, ltBoolLen, 13, u"!!Typ des Eintrags"},
    {u"U_NAME", dtString, 50, ltTextLang, 13, u"!!Name"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
    {u"U_INACTIVE", dtBoolean, 1, ltBoolLen, 15, u"!!Inaktiv", From(5.8L)},
};
// The unique key is U_UGID. U_TYPE has an index of its own.
constexpr TIndexRow UsergroupIndexes[] = {
    {Unique, u"U_UGID"},
    {NotUnique, u"U_TYPE"},
};

constexpr TFieldRow GroupentryFields[] = {
    {u"G_GID", dtString, 38, ltGUID, 13, u"!!Gruppen-ID"},
    {u"G_UID", dtString, 38, ltGUID, 13, u"!!Benutzer-ID"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow GroupentryIndexes[] = {
    {Unique, u"G_GID, G_UID"},
};

constexpr TFieldRow GroupfuncFields[] = {
    {u"F_UGID", dtString, 38, ltGUID, 13, u"!!Gruppen-ID"},
    {u"F_FID", dtString, 38, ltGUID, 13, u"!!Funktions-ID"},
    {u"F_ALLOW", dtString, 1, ltBoolLen, 13, u"!!Erlaubt"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow GroupfuncIndexes[] = {
    {Unique, u"F_UGID, F_FID"},
};

constexpr TFieldRow KeyvalueFields[] = {
    {u"KV_KEY", dtString, 50, ltUserDefined, 13, u"!!Schlüssel"},
    {u"KV_VALUE", dtString, 50, ltUserDefined, 13, u"!!Wert"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow KeyvalueIndexes[] = {
    {Unique, u"KV_KEY"},
};

// C_TEXT is a memo with flags 45, and C_DATA is a blob. Neither is part of the seven-column unique
// key.
constexpr TFieldRow CustpropFields[] = {
    {u"C_KVARI", dtString, 24, ltMatNr, 13, u"!!Baugruppe"},
    {u"C_KVER", dtString, 5, ltVerLen, 13, u"!!Baugruppe Version"},
    {u"C_KLFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer"},
    {u"C_MATNR", dtString, 24, ltMatNr, 13, u"!!Materialnummer"},
    {u"C_MVER", dtString, 5, ltVerLen, 13, u"!!Materialversion"},
    {u"C_KEY", dtString, 5, ltVerLen, 13, u"!!Schlüssel"},
    {u"C_SPRACH", dtString, 3, ltSprkrzl, 13, u"!!Sprache"},
    {u"C_TEXT", dtMemo, 10, ltUserDefined, 45, u"!!Text"},
    {u"C_DATATYPE", dtString, 5, ltLfdnr, 13, u"!!Datentyp"},
    {u"C_DATA", dtBlob, 10, ltUserDefined, 13, u"!!(Binär-)Daten"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow CustpropIndexes[] = {
    {Unique, u"C_KVARI, C_KVER, C_KLFDNR, C_MATNR, C_MVER, C_KEY, C_SPRACH"},
};

// The table starts at 4.8, with the other tables named E.... ES_TITLE is its only multilingual
// field. ESHEET reuses the ES_ prefix, but each row is added under its own table's name.
constexpr TFieldRow EstructFields[] = {
    {u"ES_KEY", dtString, 24, ltMatNr, 13, u"!!Strukturknoten"},
    {u"ES_KEYVER", dtString, 5, ltVerLen, 13, u"!!Strukturknotenversion"},
    {u"ES_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer"},
    {u"ES_KEYDEST", dtString, 24, ltMatNr, 13, u"!!Strukturknoten Verweis"},
    {u"ES_KEYDESTVER", dtString, 5, ltVerLen, 13, u"!!Strukturknotenversion Verweis"},
    {u"ES_DESTSCHEMAENTRY", dtString, 50, ltEDocuID, 13, u"!!Verweis Schaltplan"},
    {u"ES_DESTSCHEMAENTRYVER", dtString, 5, ltVerLen, 13, u"!!Verweis Schaltplanversion"},
    {u"ES_TITLE", dtString, 24, ltMatNr, 21 | ML, u"!!Titel"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow EstructIndexes[] = {
    {Unique, u"ES_KEY, ES_KEYVER, ES_LFDNR"},
};

// EH_ names also appear in ESCHEMAHEAD and EHOTSPOT. AddField always receives them with the table
// name of their own array.
constexpr TFieldRow EschemaentryFields[] = {
    {u"EH_SCHEMAENTRY", dtString, 50, ltEDocuID, 13, u"!!Schaltplannummer"},
    {u"EH_SCHEMAENTRYVER", dtString, 5, ltVerLen, 13, u"!!Schaltplannummerversion"},
    {u"EH_LANG", dtString, 3, ltSprkrzl, 13, u"!!Sprache"},
    {u"EH_SCHEMA", dtString, 50, ltEDocuID, 13, u"!!Verweis einzelner Plan"},
    {u"EH_SCHEMAVER", dtString, 5, ltVerLen, 13, u"!!Verweis einzelner Planversion"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow EschemaentryIndexes[] = {
    {Unique, u"EH_SCHEMAENTRY, EH_SCHEMAENTRYVER, EH_LANG"},
};

// EH_DATAVER and EH_LANGS join at 5.6, before T_STAMP.
constexpr TFieldRow EschemaheadFields[] = {
    {u"EH_SCHEMA", dtString, 50, ltEDocuID, 13, u"!!Schaltplannummer"},
    {u"EH_SCHEMAVER", dtString, 5, ltVerLen, 13, u"!!Schaltplannummerversion"},
    {u"EH_TITLE", dtString, 50, ltTextLang, 13, u"!!Titel"},
    {u"EH_DATAVER", dtString, 3, ltUserDefined, 15, u"!!Datenversion", From(5.6L)},
    {u"EH_LANGS", dtString, 50, ltUserDefined, 15, u"!!Sprachen", From(5.6L)},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow EschemaheadIndexes[] = {
    {Unique, u"EH_SCHEMA, EH_SCHEMAVER"},
};

constexpr TFieldRow EtreeFields[] = {
    {u"ET_SCHEMA", dtString, 50, ltEDocuID, 13, u"!!Schaltplannummer"},
    {u"ET_SCHEMAVER", dtString, 5, ltVerLen, 13, u"!!Schaltplannummerversion"},
    {u"ET_KEY", dtString, 50, ltEDocuID, 13, u"!!Kapitelnummer"},
    {u"ET_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer"},
    {u"ET_DESTKEY", dtString, 50, ltEDocuID, 13, u"!!Kapitelnummer Verweis"},
    {u"ET_DESTSHEET", dtString, 50, ltEDocuID, 13, u"!!Schaltplanblatt Verweis"},
    {u"ET_TITLE", dtString, 50, ltTextLang, 13, u"!!Titel"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow EtreeIndexes[] = {
    {Unique, u"ET_SCHEMA, ET_SCHEMAVER, ET_KEY, ET_LFDNR"},
};

constexpr TFieldRow EsheetFields[] = {
    {u"ES_SCHEMA", dtString, 50, ltEDocuID, 13, u"!!Schaltplannummer"},
    {u"ES_SCHEMAVER", dtString, 5, ltVerLen, 13, u"!!Schaltplannummerversion"},
    {u"ES_SHEET", dtString, 50, ltEDocuID, 13, u"!!Schaltplanblatt"},
    {u"ES_TITLE", dtString, 50, ltTextLang, 13, u"!!Titel"},
    {u"ES_TYPE", dtString, 10, ltTextKurz, 13, u"!!Typ"},
    {u"ES_NAME", dtString, 50, ltTextLang, 13, u"!!Bezeichnung"},
    {u"ES_DATA", dtBlob, 10, ltUserDefined, 13, u"!!Grafikdaten"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow EsheetIndexes[] = {
    {Unique, u"ES_SCHEMA, ES_SCHEMAVER, ES_SHEET"},
};

// Six columns join at 5.5, all before T_STAMP. A 5.4 schema gets 12 fields and 5.5 gets 18.
constexpr TFieldRow EhotspotFields[] = {
    {u"EH_SCHEMA", dtString, 50, ltEDocuID, 13, u"!!Schaltplannummer"},
    {u"EH_SCHEMAVER", dtString, 5, ltVerLen, 13, u"!!Schaltplannummerversion"},
    {u"EH_SHEET", dtString, 50, ltEDocuID, 13, u"!!Schaltplanblatt"},
    {u"EH_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer"},
    {u"EH_LEFT", dtString, 10, ltIntegerLen, 13, u"!!Position links"},
    {u"EH_TOP", dtString, 10, ltIntegerLen, 13, u"!!Position oben"},
    {u"EH_RIGHT", dtString, 10, ltIntegerLen, 13, u"!!Position rechts"},
    {u"EH_BOTTOM", dtString, 10, ltIntegerLen, 13, u"!!Position unten"},
    {u"EH_ID", dtString, 50, ltEDocuID, 13, u"!!ID Hotspot"},
    {u"EH_ITEMTYPE", dtString, 1, ltBoolLen, 13, u"!!Typ"},
    {u"EH_ITEMID", dtString, 50, ltEDocuID, 13, u"!!ID Element"},
    {u"EH_LINKTYPE", dtString, 1, ltBoolLen, 13, u"!!Linktyp", From(5.5L)},
    {u"EH_DESTSHEET", dtString, 50, ltEDocuID, 13, u"!!Ziel: Blatt", From(5.5L)},
    {u"EH_DESTZOOM", dtString, 10, ltIntegerLen, 13, u"!!Ziel: Zoomfaktor", From(5.5L)},
    {u"EH_DESTTOP", dtString, 10, ltIntegerLen, 13, u"!!Ziel: Oben", From(5.5L)},
    {u"EH_DESTLEFT", dtString, 10, ltIntegerLen, 13, u"!!Ziel: Links", From(5.5L)},
    {u"EH_DESCRIPTION", dtString, 10, ltTextKurz, 5, u"!!Hotspotbeschreibung", From(5.5L)},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow EhotspotIndexes[] = {
    {Unique, u"EH_SCHEMA, EH_SCHEMAVER, EH_SHEET, EH_LFDNR"},
};

constexpr TFieldRow EitemsFields[] = {
    {u"EI_SCHEMA", dtString, 50, ltEDocuID, 13, u"!!Schaltplannummer"},
    {u"EI_SCHEMAVER", dtString, 5, ltVerLen, 13, u"!!Schaltplannummerversion"},
    {u"EI_ITEMTYPE", dtString, 1, ltBoolLen, 13, u"!!Typ"},
    {u"EI_ITEMID", dtString, 50, ltEDocuID, 13, u"!!ID Element"},
    {u"EI_SORT", dtString, 50, ltEDocuID, 13, u"!!Sortierfeld"},
    {u"EI_PARENTTYPE", dtString, 1, ltBoolLen, 13, u"!!Typ Elternelement"},
    {u"EI_PARENTID", dtString, 50, ltEDocuID, 13, u"!!ID Elternelement"},
    {u"EI_MAINSHEET", dtString, 50, ltEDocuID, 13, u"!!Blatt des Haupteinbauortes"},
    {u"EI_MAINID", dtString, 50, ltEDocuID, 13, u"!!Hotspot-ID des Haupteinbauortes"},
    {u"EI_NAME", dtString, 10, ltTextKurz, 5, u"!!Name"},
    {u"EI_NODECAPTION", dtString, 10, ltTextKurz, 13, u"!!Name im Baum"},
    {u"EI_DESCRIPTION", dtString, 50, ltTextLang, 5, u"!!Beschreibung"},
    {u"EI_ISSUBITEM", dtBoolean, 1, ltBoolLen, 15, u"!!Kennzeichen Unterelement"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
// The third index, led by EI_NAME, is added from 6.1 only. The first two exist from the table's
// start at 4.8.
constexpr TIndexRow EitemsIndexes[] = {
    {Unique, u"EI_SCHEMA, EI_SCHEMAVER, EI_ITEMTYPE, EI_ITEMID"},
    {NotUnique, u"EI_SCHEMA, EI_SCHEMAVER, EI_PARENTTYPE, EI_PARENTID"},
    {NotUnique, u"EI_NAME, EI_SCHEMA, EI_SCHEMAVER", From(6.1L)},
};

constexpr TFieldRow EitemdataFields[] = {
    {u"ED_SCHEMA", dtString, 50, ltEDocuID, 13, u"!!Schaltplannummer"},
    {u"ED_SCHEMAVER", dtString, 5, ltVerLen, 13, u"!!Schaltplannummerversion"},
    {u"ED_ITEMTYPE", dtString, 1, ltBoolLen, 13, u"!!Typ"},
    {u"ED_ITEMID", dtString, 50, ltEDocuID, 13, u"!!ID Element"},
    {u"ED_KEY", dtString, 10, ltTextKurz, 13, u"!!Schlüssel"},
    {u"ED_VALUE", dtString, 50, ltTextLang, 13, u"!!Wert"},
    {u"ED_SORT", dtString, 5, ltLfdnr, 13, u"!!Sortierfeld"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow EitemdataIndexes[] = {
    {Unique, u"ED_SCHEMA, ED_SCHEMAVER, ED_ITEMTYPE, ED_ITEMID, ED_KEY"},
};

constexpr TFieldRow ElinksFields[] = {
    {u"EL_SCHEMA", dtString, 50, ltEDocuID, 13, u"!!Schaltplannummer"},
    {u"EL_SCHEMAVER", dtString, 5, ltVerLen, 13, u"!!Schaltplannummerversion"},
    {u"EL_ITEMTYPE", dtString, 1, ltBoolLen, 13, u"!!Typ"},
    {u"EL_ITEMID", dtString, 50, ltEDocuID, 13, u"!!ID Element"},
    {u"EL_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer"},
    {u"EL_DESTSHEET", dtString, 50, ltEDocuID, 13, u"!!Blatt Ziel"},
    {u"EL_DESTID", dtString, 50, ltEDocuID, 13, u"!!Hotspot Ziel"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow ElinksIndexes[] = {
    {Unique, u"EL_SCHEMA, EL_SCHEMAVER, EL_ITEMTYPE, EL_ITEMID, EL_LFDNR"},
};

constexpr TFieldRow EconnectionsFields[] = {
    {u"EC_SCHEMA", dtString, 50, ltEDocuID, 13, u"!!Schaltplannummer"},
    {u"EC_SCHEMAVER", dtString, 5, ltVerLen, 13, u"!!Schaltplannummerversion"},
    {u"EC_ITEMTYPE", dtString, 1, ltBoolLen, 13, u"!!Typ Quelle"},
    {u"EC_ITEMID", dtString, 50, ltEDocuID, 13, u"!!ID Element Quelle"},
    {u"EC_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer"},
    {u"EC_DESTTYPE", dtString, 50, ltEDocuID, 13, u"!!Typ Ziel"},
    {u"EC_DESTITEM", dtString, 50, ltEDocuID, 13, u"!!ID Element Ziel"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow EconnectionsIndexes[] = {
    {Unique, u"EC_SCHEMA, EC_SCHEMAVER, EC_ITEMTYPE, EC_ITEMID, EC_LFDNR"},
};

constexpr TFieldRow EpartlinkFields[] = {
    {u"EP_SCHEMA", dtString, 50, ltEDocuID, 13, u"!!Schaltplannummer"},
    {u"EP_SCHEMAVER", dtString, 5, ltVerLen, 13, u"!!Schaltplannummerversion"},
    {u"EP_ITEMTYPE", dtString, 1, ltBoolLen, 13, u"!!Typ"},
    {u"EP_ITEMID", dtString, 50, ltEDocuID, 13, u"!!ID Element"},
    {u"EP_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer"},
    {u"EP_PARTNO", dtString, 50, ltEDocuID, 13, u"!!Artikelnummer"},
    {u"EP_PARTVER", dtString, 5, ltVerLen, 13, u"!!Artikelnummerversion"},
    {u"EP_QUANT", dtString, 10, ltIntegerLen, 5, u"!!Menge"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow EpartlinkIndexes[] = {
    {Unique, u"EP_SCHEMA, EP_SCHEMAVER, EP_ITEMTYPE, EP_ITEMID, EP_LFDNR"},
    {NotUnique, u"EP_SCHEMA, EP_SCHEMAVER, EP_PARTNO, EP_PARTVER"},
};

constexpr TFieldRow EpartsFields[] = {
    {u"EP_SCHEMA", dtString, 50, ltEDocuID, 13, u"!!Schaltplannummer"},
    {u"EP_SCHEMAVER", dtString, 5, ltVerLen, 13, u"!!Schaltplannummerversion"},
    {u"EP_PARTNO", dtString, 50, ltEDocuID, 13, u"!!Artikelnummer"},
    {u"EP_PARTVER", dtString, 5, ltVerLen, 13, u"!!Artikelnummerversion"},
    {u"EP_VISIBLEPARTNO", dtString, 50, ltEDocuID, 37, u"!!Angezeigte Artikelnummer"},
    {u"EP_DESCRIPTION", dtString, 50, ltTextLang, 5, u"!!Bezeichnung"},
    {u"EP_LINKPARTNO", dtString, 24, ltMatNr, 13, u"!!Verweis mechanische Teilenummer"},
    {u"EP_LINKPARTNOVER", dtString, 5, ltVerLen, 13, u"!!Verweis mechanische Teilenummerversion"},
    {u"EP_ORDERNO", dtString, 24, ltMatNr, 5, u"!!Bestellnummer"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow EpartsIndexes[] = {
    {Unique, u"EP_SCHEMA, EP_SCHEMAVER, EP_PARTNO, EP_PARTVER"},
    {NotUnique, u"EP_SCHEMA, EP_SCHEMAVER, EP_LINKPARTNO, EP_LINKPARTNOVER"},
    {NotUnique, u"EP_LINKPARTNO, EP_LINKPARTNOVER"},
};

constexpr TFieldRow EpartdataFields[] = {
    {u"ED_SCHEMA", dtString, 50, ltEDocuID, 13, u"!!Schaltplannummer"},
    {u"ED_SCHEMAVER", dtString, 5, ltVerLen, 13, u"!!Schaltplannummerversion"},
    {u"ED_PARTNO", dtString, 50, ltEDocuID, 13, u"!!Artikelnummer"},
    {u"ED_PARTVER", dtString, 5, ltVerLen, 13, u"!!Artikelnummerversion"},
    {u"ED_KEY", dtString, 10, ltTextKurz, 13, u"!!Schlüssel"},
    {u"ED_VALUE", dtString, 50, ltTextLang, 13, u"!!Wert"},
    {u"ED_SORT", dtString, 5, ltLfdnr, 13, u"!!Sortierfeld"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow EpartdataIndexes[] = {
    {Unique, u"ED_SCHEMA, ED_SCHEMAVER, ED_PARTNO, ED_PARTVER, ED_KEY"},
};

constexpr TFieldRow EmechlinkFields[] = {
    {u"EM_SCHEMA", dtString, 50, ltEDocuID, 13, u"!!Schaltplannummer"},
    {u"EM_SCHEMAVER", dtString, 5, ltVerLen, 13, u"!!Schaltplannummerversion"},
    {u"EM_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer"},
    {u"EM_KVARI", dtString, 24, ltMatNr, 13, u"!!Baugruppe"},
    {u"EM_KVER", dtString, 5, ltVerLen, 13, u"!!Baugruppe Version"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow EmechlinkIndexes[] = {
    {Unique, u"EM_SCHEMA, EM_SCHEMAVER, EM_LFDNR"},
};

// The table starts at 5.6 and so is absent from the 4.8 schema that the other E... tables already
// join.
constexpr TFieldRow EtransFields[] = {
    {u"ET_SCHEMA", dtString, 50, ltEDocuID, 13, u"!!Schaltplannummer"},
    {u"ET_SCHEMAVER", dtString, 5, ltVerLen, 13, u"!!Schaltplannummerversion"},
    {u"ET_TEXTID", dtString, 50, ltUserDefined, 15, u"!!Text-ID"},
    {u"ET_LANG", dtString, 3, ltSprkrzl, 13, u"!!Sprachkürzel"},
    {u"ET_TEXT", dtString, 50, ltTextLang, 13, u"!!Text"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
// The ET_TEXT, ET_LANG index is added from 6.1. The unique key exists from 5.6.
constexpr TIndexRow EtransIndexes[] = {
    {Unique, u"ET_SCHEMA, ET_SCHEMAVER, ET_TEXTID, ET_LANG"},
    {NotUnique, u"ET_TEXT, ET_LANG", From(6.1L)},
};

// The table starts at 6.1. VQA_FELD has the 40 width that SPRACHE's S_FELD gets from 6.0.
constexpr TFieldRow VqarrayFields[] = {
    {u"VQA_FELD", dtString, 40, ltUserDefined, 15, u"!!Datenbankfeld"},
    {u"VQA_ARRAYID", dtString, 24, ltMatNr, 13, u"!!Arrayid"},
    {u"VQA_LFDNR", dtString, 5, ltLfdnr, 13, u"!!Laufende Nummer"},
    {u"VQA_TOKEN", dtString, 10, ltTextKurz, 13, u"!!Array Wert"},
    {u"T_STAMP", dtString, 8, ltUserDefined, 15, u"!!Zeitstempel-Feld"},
};
constexpr TIndexRow VqarrayIndexes[] = {
    {Unique, u"VQA_FELD, VQA_ARRAYID, VQA_LFDNR"},
    {NotUnique, u"VQA_TOKEN"},
};

// The tables in the order they are added.
constexpr TTableRow SystemTables[] = {
    {u"MAT", u"!!Materialstamm", 31, 0, Always, MatFields, MatIndexes},
    {u"KATALOG", u"!!Stücklistendaten", 31, 0, Always, KatalogFields, KatalogIndexes},
    {u"SPRACHE", u"!!Fremdsprachentexte", 5, 0x1BD0, Always, SpracheFields, SpracheIndexes},
    {u"IMAGES", u"!!Zeichnungsreferenz", 15, 0, Always, ImagesFields, ImagesIndexes},
    {u"POOLENTRY", u"!!Zeichnungsnummer", 5, 0, Always, PoolentryFields, PoolentryIndexes},
    {u"POOL", u"!!Zeichnungspool", 7, 0, Always, PoolFields, PoolIndexes},
    {u"LINKS", u"!!Hotspotdaten", 5, 0, Always, LinksFields, LinksIndexes},
    {u"DOKU", u"!!Dokumentenpool", 15, 0x40, Always, DokuFields, DokuIndexes},
    {u"KAPITEL", u"!!Kapitelhierarchie", 15, 0x40, Always, KapitelFields, KapitelIndexes},
    {u"DOKULINK", u"!!Dokumentenverlinkung", 15, 0, Always, DokulinkFields, DokulinkIndexes},
    {u"NOTIZ", u"!!Notizen", 5, 0, Always, NotizFields, NotizIndexes},
    {u"BEST_H", u"!!Bestellangaben", 7, 0x250, Always, BestHFields, BestHIndexes},
    {u"BESTELL", u"!!Bestellpositionen", 7, 0, Always, BestellFields, BestellIndexes},
    {u"SBDETAIL", u"!!Warenkorb Detaildaten", 5, 0, From(4.9L), SbdetailFields, SbdetailIndexes},
    {u"SBADR", u"!!Warenkorb Adressen", 1, 0, From(4.9L), SbadrFields, SbadrIndexes},
    {u"PREISE", u"!!Preisdaten", 15, 0xB10, Always, PreiseFields, PreiseIndexes},
    {u"HISTORY", u"!!Bauteilhistorie", 7, 0x1BD0, Always, HistoryFields, HistoryIndexes},
    {u"WEBPOOL", u"!!interne IQX-Tabelle WEBPOOL", 5, 0, Always, WebpoolFields, WebpoolIndexes},
    {u"USERSETTINGS", u"!!Katalog Online Usersettings", 5, 0, From(5.9L),
     UsersettingsFields, UsersettingsIndexes},
    {u"TREEID", u"!!Baugruppen-ID", 5, 0, From(4.3L), TreeidFields, TreeidIndexes},
    {u"TREEMOD", u"!!Baugruppen-Suchindex", 5, 0, From(4.3L), TreemodFields, TreemodIndexes},
    {u"S_CHAIN", u"!!Substitution", 7, 0, From(5.1L), SChainFields, SChainIndexes},
    {u"S_SET", u"!!Substitutions Set", 7, 0, From(5.1L), SSetFields, SSetIndexes},
    {u"S_ITEMS", u"!!Substitutions Items", 7, 0, From(5.1L), SItemsFields, SItemsIndexes},
    {u"STRUKT", u"!!Katalogstruktur", 15, 0, Always, StruktFields, StruktIndexes},
    {u"ICONS", u"!!Zusatzgrafiken", 5, 0, Always, IconsFields, IconsIndexes},
    {u"ENUM", u"!!Aufzählung", 5, 0, From(4.0L), EnumFields, EnumIndexes},
    {u"ENUMLINK", u"!!Aufzählungslinks", 5, 0, From(4.0L), EnumlinkFields, EnumlinkIndexes},
    {u"USERGROUP", u"!!Benutzer/Gruppen", 1, 0, Always, UsergroupFields, UsergroupIndexes},
    {u"GROUPENTRY", u"!!Gruppeneinträge", 1, 0, Always, GroupentryFields, GroupentryIndexes},
    {u"GROUPFUNC", u"!!Funktionsfreigaben", 1, 0, Always, GroupfuncFields, GroupfuncIndexes},
    {u"KEYVALUE", u"!!Key-Value", 1, 0, Always, KeyvalueFields, KeyvalueIndexes},
    {u"CUSTPROP", u"!!Eigenschaften", 5, 0, Always, CustpropFields, CustpropIndexes},
    {u"ESTRUCT", u"!!Schaltpläne Struktur", 15, 0, From(4.8L), EstructFields, EstructIndexes},
    {u"ESCHEMAENTRY", u"!!Schaltpläne Pläne", 5, 0, From(4.8L),
     EschemaentryFields, EschemaentryIndexes},
    {u"ESCHEMAHEAD", u"!!Schaltpläne einzelner Plan", 5, 0, From(4.8L),
     EschemaheadFields, EschemaheadIndexes},
    {u"ETREE", u"!!Schaltpläne Planstruktur", 5, 0, From(4.8L), EtreeFields, EtreeIndexes},
    {u"ESHEET", u"!!Schaltpläne Seite", 5, 0, From(4.8L), EsheetFields, EsheetIndexes},
    {u"EHOTSPOT", u"!!Schaltpläne Hotspots", 5, 0, From(4.8L), EhotspotFields, EhotspotIndexes},
    {u"EITEMS", u"!!Schaltpläne Elemente", 5, 0, From(4.8L), EitemsFields, EitemsIndexes},
    {u"EITEMDATA", u"!!Schaltpläne Elementeeigenschaften", 5, 0, From(4.8L),
     EitemdataFields, EitemdataIndexes},
    {u"ELINKS", u"!!Schaltpläne Verlinkung", 5, 0, From(4.8L), ElinksFields, ElinksIndexes},
    {u"ECONNECTIONS", u"!!Schaltpläne Verbindungen", 5, 0, From(4.8L),
     EconnectionsFields, EconnectionsIndexes},
    {u"EPARTLINK", u"!!Schaltpläne Artikel Verweis", 5, 0, From(4.8L),
     EpartlinkFields, EpartlinkIndexes},
    {u"EPARTS", u"!!Schaltpläne Artikel", 5, 0, From(4.8L), EpartsFields, EpartsIndexes},
    {u"EPARTDATA", u"!!Schaltpläne Artikeleigenschaften", 5, 0, From(4.8L),
     EpartdataFields, EpartdataIndexes},
    {u"EMECHLINK", u"!!Schaltpläne Verlinkung zum Teilekatalog", 5, 0, From(4.8L),
     EmechlinkFields, EmechlinkIndexes},
    {u"ETRANS", u"!!Schaltpläne Übersetzungen", 5, 0, From(5.6L), EtransFields, EtransIndexes},
    {u"VQARRAY", u"!!Arraywerte", 5, 0, From(6.1L), VqarrayFields, VqarrayIndexes},
};


// The table whose price column the configuration must hold as a price.
constexpr std::u16string_view PriceTable = u"PREISE";
// Passed to the callback together with dtPreis, the type P_PREIS already has in PREISE's rows.
constexpr std::u16string_view PriceField = u"P_PREIS";

// A table name with the versions in which it counts as user data. The ranges repeat those of the
// same tables in SystemTables.
struct TUserTableRow {
  // Matched exactly, case included, by IsUserDataTable.
  std::u16string_view Name;
  // Always when the table exists in every version. SBDETAIL, SBADR and USERSETTINGS take their
  // tables' starting versions.
  TVersionRange Condition = Always;
};

// The built-in tables that hold the user's own data.
constexpr TUserTableRow UserDataTables[] = {
    {u"BESTELL"},
    {u"NOTIZ"},
    {u"BEST_H"},
    {u"PREISE"},
    {u"SBDETAIL", From(4.9L)},
    {u"SBADR", From(4.9L)},
    {u"USERSETTINGS", From(5.9L)},
};

// ---------------------------------------------------------------------------------------------

QString FromView(std::u16string_view text) {
  // Takes the length from the view instead of looking for a terminator, so the view need not end
  // in a zero.
  return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// Gives the caption of field `number` of a numbered row. With address captions, B_EMPF3 takes
// entry 2 of AddressFieldCaptions; with caption and number, B_FELD7 becomes "!!Bestellung
// Spalte7"; otherwise every number takes the row's own caption.
QString NumberedCaption(const TFieldRow& row, int number) {
  switch (row.Numbering.Captions) {
    case ncAddressFieldCaptions:
      // Numbering starts at 1, so number 1 takes entry 0.
      return FromView(AddressFieldCaptions.at(std::size_t(number - 1)));
    case ncCaptionAndNumber:
      return FromView(row.Caption) + QString::number(number);
    // The row caption serves both this case and any value outside the three cases, since the
    // switch has no default.
    case ncRowCaption:
      break;
  }
  return FromView(row.Caption);
}

// Adds one field row to the named table, as one field or as First..Last numbered fields. The low
// flag byte and the ML bit go to AddField separately for every field.
void AddFieldRow(TOrlDataBaseDescription& description, const QString& tableName,
                 const TFieldRow& row) {
  // Holds everything the fields of one row share, so the single and the numbered paths differ only
  // in name and caption.
  const auto add = [&](const QString& name, const QString& caption) {
    description.AddField(tableName, name, caption, row.Length, row.DataType,
                         std::uint8_t(row.Flags & 0xFF), row.LengthType, (row.Flags & ML) != 0);
  };
  // Last 0 means an unnumbered row, so the bare name and the row caption are used.
  if (row.Numbering.Last == 0) {
    add(FromView(row.Name), FromView(row.Caption));
    return;
  }
  // Inclusive at both ends: {13, 20} adds eight fields, B_EMPF13..B_EMPF20, in rising order.
  for (int number = row.Numbering.First; number <= row.Numbering.Last; ++number)
    add(FromView(row.Name) + QString::number(number), NumberedCaption(row, number));
}

}  // namespace

// Fills the description with the schema of `version`, table by table in SystemTables order. Each
// table's AddTable comes before its fields, its fields before its indexes, and all of a table's
// calls before the next table's. At 4.8 this adds 41 of the 49 tables, and at 6.1 all of them.
void AddSystemTables(TOrlDataBaseDescription& description, long double version,
                     const TForceConfiguredFieldType& forceConfiguredFieldType) {
  for (const TTableRow& table : SystemTables) {
    // A table outside the version contributes nothing: no fields, no indexes, no price callback.
    if (!Holds(table.Condition, version)) continue;
    // Converted once per table and reused by every AddField and AddIndex call for it.
    const QString tableName = FromView(table.Name);
    description.AddTable(tableName, FromView(table.Caption), table.Flags, table.DataTypes);
    for (const TFieldRow& field : table.Fields) {
      // Each field row is checked on its own. A row out of range is skipped, and the columns after
      // it close up.
      if (Holds(field.Condition, version)) AddFieldRow(description, tableName, field);
    }
    for (const TIndexRow& index : table.Indexes) {
      // The split turns the field list into the name list that AddIndex takes, as explained for
      // TIndexRow.
      if (Holds(index.Condition, version))
        description.AddIndex(tableName, FromView(index.Fields).split(QStringLiteral(", ")),
                             index.Unique);
    }
    // Runs only for PREISE, only after its fields and indexes exist, and only when the caller set
    // a callback.
    if (table.Name == PriceTable && forceConfiguredFieldType)
      forceConfiguredFieldType(tableName, FromView(PriceField), dtPreis);
  }
  // Called once, after the last table, so it sees every table of this version.
  description.NormalizeLengths();
}

// True only when the name matches a UserDataTables entry exactly, case included, and the version
// lies in that entry's range. ("SBADR", 4.8) gives false, ("PREISE", 5.0) true and ("preise", 5.0)
// false.
bool IsUserDataTable(const QString& tableName, long double version) {
  // The first entry with the name decides, and no name appears twice in the list.
  for (const TUserTableRow& table : UserDataTables) {
    // Compared in place: the writes of the database drivers ask this for every row.
    if (QStringView(tableName) == QStringView(table.Name.data(), qsizetype(table.Name.size())))
      return Holds(table.Condition, version);
  }
  // A name that is not listed, including one of a table that is built in but holds no user data,
  // gives false.
  return false;
}
