#pragma once
// What the catalogue's data model shares as constants: the 36 catalogue languages, the relations
// between the catalogue tables and the database version this program creates and expects.

#include <QString>

#include <array>
#include <string_view>

// One catalogue language. The caption is a "!!" text, translated when shown; the group is the
// character code 0 (German, British English), 1 (other West European), 2 (Central and East
// European) or 3 (others); the two LANGID bytes are upper-case hexadecimal digits (an empty high
// byte matches any sub-language); code page and right-to-left flag are decimal texts; only DE,
// EN and FR carry a locale.
struct TCatalogueLanguage {
  std::u16string_view Code;
  std::u16string_view Caption;
  char16_t Group;
  std::u16string_view LangIdHigh;
  std::u16string_view LangIdLow;
  std::u16string_view NativeName;
  std::u16string_view CodePage;
  std::u16string_view RightToLeft;
  std::u16string_view Locale;
};

// The columns of the table, as the nine texts of a row are numbered.
enum TCatalogueLanguageColumn {
  clcCode,
  clcCaption,
  clcGroup,
  clcLangIdHigh,
  clcLangIdLow,
  clcNativeName,
  clcCodePage,
  clcRightToLeft,
  clcLocale,
};
inline constexpr int CatalogueLanguageColumnCount = 9;
inline constexpr int CatalogueLanguageCount = 36;

// The catalogue languages. Lists of all languages are produced in this order. The code pages of
// PL, CS and HU are 1252 as the catalogue has always stored them; nothing reads that column.
inline constexpr std::array<TCatalogueLanguage, CatalogueLanguageCount> CatalogueLanguageTable = {{
    {u"DE", u"!!Deutsch", 0, u"", u"07", u"Deutsch", u"1252", u"0", u"de_DE"},
    {u"EN", u"!!Englisch", 0, u"08", u"09", u"English", u"1252", u"0", u"en_GB"},
    {u"FR", u"!!Französisch", 1, u"", u"0C", u"Fran\u00E7ais", u"1252", u"0", u"fr_FR"},
    {u"ES", u"!!Spanisch", 1, u"", u"0A", u"Espa\u00F1ol", u"1252", u"0", u""},
    {u"IT", u"!!Italienisch", 1, u"", u"10", u"Italiano", u"1252", u"0", u""},
    {u"PT", u"!!Portugiesisch", 1, u"", u"16", u"Portugu\u00EAs", u"1252", u"0", u""},
    {u"PB", u"!!Portugiesisch(BRA)", 1, u"", u"16", u"Portugu\u00EAs(BRA)", u"1252", u"0", u""},
    {u"NL", u"!!Niederländisch", 1, u"", u"13", u"Nederlands", u"1252", u"0", u""},
    {u"DA", u"!!Dänisch", 1, u"", u"06", u"Dansk", u"1252", u"0", u""},
    {u"FI", u"!!Finnisch", 1, u"", u"0B", u"Suomi", u"1252", u"0", u""},
    {u"NO", u"!!Norwegisch", 1, u"", u"14", u"Norsk", u"1252", u"0", u""},
    {u"SV", u"!!Schwedisch", 1, u"", u"1D", u"Svenska", u"1252", u"0", u""},
    {u"US", u"!!Englisch (USA)", 1, u"", u"09", u"English (USA)", u"1252", u"0", u""},
    {u"EL", u"!!Griechisch", 2, u"", u"08", u"Ellinika", u"1253", u"0", u""},
    {u"BG", u"!!Bulgarisch", 2, u"", u"02", u"Balgarski", u"1251", u"0", u""},
    {u"ET", u"!!Estnisch", 2, u"", u"25", u"Eesti", u"1257", u"0", u""},
    {u"HR", u"!!Kroatisch", 2, u"", u"1A", u"Hrvatski", u"1250", u"0", u""},
    {u"LV", u"!!Lettisch", 2, u"", u"26", u"Latvie\u0161u", u"1257", u"0", u""},
    {u"LT", u"!!Litauisch", 2, u"", u"27", u"Lietuviu", u"1257", u"0", u""},
    {u"PL", u"!!Polnisch", 2, u"", u"15", u"Polski", u"1252", u"0", u""},
    {u"RO", u"!!Rumänisch", 2, u"", u"18", u"Rom\u00E2na", u"1250", u"0", u""},
    {u"RU", u"!!Russisch", 2, u"", u"19", u"Russkij", u"1251", u"0", u""},
    {u"SK", u"!!Slowakisch", 2, u"", u"1B", u"Slovensk\u00FD", u"1250", u"0", u""},
    {u"SL", u"!!Slowenisch", 2, u"", u"24", u"Sloven\u0161\u010Dina", u"1250", u"0", u""},
    {u"CS", u"!!Tschechisch", 2, u"", u"05", u"\u010Cesk\u00FD", u"1252", u"0", u""},
    {u"TR", u"!!Türkisch", 2, u"", u"1F", u"T\u00FCrk\u00E7e", u"1254", u"0", u""},
    {u"HU", u"!!Ungarisch", 2, u"", u"0E", u"Magyar", u"1252", u"0", u""},
    {u"SR", u"!!Serbisch", 2, u"", u"1A", u"Srpski", u"1250", u"0", u""},
    {u"UK", u"!!Ukrainisch", 2, u"", u"22", u"Ukrajina", u"1251", u"0", u""},
    {u"AR", u"!!Arabisch", 3, u"", u"01", u"\u0386rab\u0129", u"1256", u"1", u""},
    {u"HE", u"!!Hebräisch", 3, u"", u"0D", u"\u05E2\u05D1\u05E8\u05D9\u05EA", u"1255", u"1", u""},
    {u"IW", u"!!Hebräisch (Alt)", 3, u"", u"0D", u"Iwrith", u"1255", u"1", u""},
    {u"JA", u"!!Japanisch", 3, u"", u"11", u"Nihongo", u"932", u"0", u""},
    {u"KO", u"!!Koreanisch", 3, u"", u"12", u"Choson-o", u"949", u"0", u""},
    {u"ZH", u"!!Chinesisch", 3, u"", u"04", u"Zhongwen", u"936", u"0", u""},
    {u"FA", u"!!Persisch/Iranisch", 3, u"", u"29", u"F\u00E2rsi", u"1256", u"1", u""},
}};

// The text of one cell (the group as its one character); empty outside the table.
QString CatalogueLanguageText(int row, int column);
// The row of a language code after upper-casing it; CatalogueLanguageCount when it is unknown.
int CatalogueLanguageIndex(const QString& code);
// The 36 codes in table order.
QStringList CatalogueLanguageCodes();

// A relation between two catalogue tables: a master field and the detail field that refers to it.
struct TCatalogueRelation {
  std::string_view MasterTable;
  std::string_view MasterField;
  std::string_view DetailTable;
  std::string_view DetailField;
};

inline constexpr std::array<TCatalogueRelation, 59> CatalogueRelations = {{
    {"KATALOG", "K_VARI", "KATALOG", "K_SACH"},
    {"KATALOG", "K_VER", "KATALOG", "K_SVER"},
    {"KATALOG", "K_VARI", "TREEID", "T_VARI"},
    {"KATALOG", "K_VER", "TREEID", "T_VER"},
    {"KATALOG", "K_VARI", "NOTIZ", "N_KVARI"},
    {"KATALOG", "K_VARI", "BESTELL", "B_KVARI"},
    {"KATALOG", "K_VER", "BESTELL", "B_KVER"},
    {"KATALOG", "K_LFDNR", "BESTELL", "B_KLFDNR"},
    {"KATALOG", "K_VARI", "IMAGES", "I_TIFFNAME"},
    {"KATALOG", "K_VER", "IMAGES", "I_VER"},
    {"KATALOG", "K_MATNR", "MAT", "M_MATNR"},
    {"KATALOG", "K_MVER", "MAT", "M_VER"},
    {"KATALOG", "K_VARI", "CUSTPROP", "C_KVARI"},
    {"KATALOG", "K_VER", "CUSTPROP", "C_KVER"},
    {"KATALOG", "K_LFDNR", "CUSTPROP", "C_KLFDNR"},
    {"IMAGES", "I_IMAGES", "POOL", "P_IMAGES"},
    {"IMAGES", "I_PVER", "POOL", "P_VER"},
    {"IMAGES", "I_IMAGES", "POOLENTRY", "PE_IMAGES"},
    {"IMAGES", "I_PVER", "POOLENTRY", "PE_VER"},
    {"POOLENTRY", "PE_IMAGES", "POOL", "P_IMAGES"},
    {"POOLENTRY", "PE_VER", "POOL", "P_VER"},
    {"POOL", "P_IMAGES", "LINKS", "L_IMAGES"},
    {"POOL", "P_VER", "LINKS", "L_VER"},
    {"POOL", "P_IMAGES", "WEBPOOL", "WP_IMAGES"},
    {"POOL", "P_VER", "WEBPOOL", "WP_VER"},
    {"MAT", "M_TEXTNR", "SPRACHE", "S_TEXTNR"},
    {"MAT", "M_MATNR", "CUSTPROP", "C_MATNR"},
    {"MAT", "M_VER", "CUSTPROP", "C_MVER"},
    {"KAPITEL", "K_NR", "DOKU", "D_NR"},
    {"KAPITEL", "K_VER", "DOKU", "D_VER"},
    {"KAPITEL", "K_DSPRACH", "DOKU", "D_SPRACH"},
    {"KAPITEL", "K_KNOTEN", "KAPITEL", "K_VKNOTEN"},
    {"KAPITEL", "K_KNVER", "KAPITEL", "K_VKNVER"},
    {"KAPITEL", "K_SPRACH", "KAPITEL", "K_VSPRACH"},
    {"DOKULINK", "D_NR", "DOKU", "D_NR"},
    {"DOKULINK", "D_VER", "DOKU", "D_VER"},
    {"DOKULINK", "D_DSPRACH", "DOKU", "D_SPRACH"},
    {"DOKULINK", "D_KNOTEN", "DOKULINK", "D_VKNOTEN"},
    {"DOKULINK", "D_KNVER", "DOKULINK", "D_VKNVER"},
    {"DOKULINK", "D_SPRACH", "DOKULINK", "D_VSPRACH"},
    {"DOKULINK", "D_KVARI", "KATALOG", "K_VARI"},
    {"DOKULINK", "D_KVER", "KATALOG", "K_VER"},
    {"DOKULINK", "D_MATNR", "MAT", "M_MATNR"},
    {"DOKULINK", "D_MVER", "MAT", "M_VER"},
    {"ENUM", "E_TEXT", "SPRACHE", "S_TEXTNR"},
    {"ENUM", "E_NAME", "ENUMLINK", "E_VALUE"},
    {"S_CHAIN", "SC_VARI", "KATALOG", "K_VARI"},
    {"S_CHAIN", "SC_VER", "KATALOG", "K_VER"},
    {"S_CHAIN", "SC_LFDNR", "KATALOG", "K_LFDNR"},
    {"S_CHAIN", "SC_MATNR", "MAT", "M_MATNR"},
    {"S_CHAIN", "SC_MVER", "MAT", "M_VER"},
    {"S_CHAIN", "SC_ST_SOURCE", "S_SET", "ST_ST_NR"},
    {"S_CHAIN", "SC_ST_SOURCE", "S_ITEMS", "SI_ST_NR"},
    {"S_CHAIN", "SC_ST_SOURCE_VER", "S_SET", "ST_VER"},
    {"S_CHAIN", "SC_ST_SOURCE", "S_CHAIN", "SC_ST_DEST"},
    {"S_CHAIN", "SC_ST_SOURCE_VER", "S_CHAIN", "SC_ST_DEST_VER"},
    {"S_ITEMS", "SI_MATNR", "MAT", "M_MATNR"},
    {"S_ITEMS", "SI_MVER", "MAT", "M_VER"},
    {"KATALOG", "K_BMK", "VQARRAY", "VQA_ARRAYID"},
}};

// Whether (table, field) is the master or the detail pair of some relation; exact comparison.
bool IsRelationField(const QString& table, const QString& field);

// The catalogue database version this program creates and expects.
inline constexpr long double ProgramDatabaseVersion = 6.1L;
