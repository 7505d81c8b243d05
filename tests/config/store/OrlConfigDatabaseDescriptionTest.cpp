/*
 * Exercises how the configuration turns its DATABASE branch into a database description and back.
 * FillDatabaseDescription starts from the built-in tables of a version and merges configured
 * tables, fields, indexes and length overrides over them. WriteDatabaseDescription stores a
 * description in one file write, and a throw partway through leaves the file untouched.
 * GetDatabaseDescription hands out a shared description built from the base configuration; it is
 * cached until it ages, the version changes, or the file is reopened or written. Further cases
 * cover the stored version, user tables and captions.
 */
#include "config/store/OrlConfig.h"

#include "tests/config/model/ModelTestSupport.h"
#include "tests/config/store/ConfigObjectTest.h"
#include "tests/config/store/DescriptionText.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::DescribeDescription;
using testsupport::Lines;

// Configured tables of every kind: one with default-key fields, a lower-case field child and user
// options; one with its own time stamp, user indexes and a default key; one with a unique user
// index of its own; a built-in table extended by a field.
const QByteArray kConfiguredTables =
    "<DATABASE><TABLES DefaultLenTextLang=\"80\">"
    "<ZUSATZ><Felder>"
    "<Z_VARI><Size>i30</Size><Bezeichnung VQSP=\"ML\"><EN>sVariant</EN><DE>sVariante</DE></Bezeichnung></Z_VARI>"
    "<Z_VER><Size>i5</Size><LaengenTyp>i6</LaengenTyp><CaseInsensitive>bTrue</CaseInsensitive></Z_VER>"
    "<Z_LOWER><Typ>i4</Typ></Z_LOWER><z_lower><Size>i7</Size></z_lower>"
    "<Z_PRICE><Typ>i6</Typ><Size>i12</Size><TypeConfiguration><PriceDecCount>i3</PriceDecCount></TypeConfiguration>"
    "</Z_PRICE>"
    "<Z_LIST><Typ>i11</Typ><Array>bTrue</Array><MehrSprachig>bFalse</MehrSprachig></Z_LIST>"
    "<Z_TEXT><MehrSprachig>bTrue</MehrSprachig></Z_TEXT><z_alone><Size>i7</Size></z_alone>"
    "</Felder><UserOptions><UseInFilter>bTrue</UseInFilter><AllwaysCopy>bFalse</AllwaysCopy></UserOptions></ZUSATZ>"
    "<INFO><Felder><I_VARI></I_VARI><I_LFDNR></I_LFDNR><T_STAMP><Size>i20</Size></T_STAMP></Felder>"
    "<UserIndexe><Named><Fields>lsI_LFDNR|sI_VARI</Fields></Named><NoFields><Unique>bTrue</Unique></NoFields>"
    "</UserIndexe></INFO>"
    "<SUCHIND><Felder><K_VARI></K_VARI><K_LFDNR></K_LFDNR></Felder>"
    "<UserIndexe><Key><Fields>lsK_LFDNR</Fields><Unique>bTrue</Unique></Key></UserIndexe></SUCHIND>"
    "<MAT><Felder><M_EXTRA><Size>i15</Size></M_EXTRA></Felder></MAT>"
    "</TABLES></DATABASE>";

// The lines of one table: the table, its fields, its indexes.
QStringList TableLines(const TOrlDataBaseDescription& description, const QString& table) {
  // A line without a leading space starts a new table, so the flag is reset there. Requiring a
  // space after the name keeps MAT from matching a longer table name that starts with it. Indented
  // field and index lines follow their table's line.
  const QStringList all = DescribeDescription(description);
  QStringList lines;
  bool inTable = false;
  for (const QString& line : all) {
    if (!line.startsWith(u' ')) inTable = line.startsWith(table + u' ');
    if (inTable) lines << line;
  }
  return lines;
}

class OrlConfigDatabaseDescriptionTest : public testsupport::ConfigObjectTest {
 protected:
  // Throws instead of returning null, so a failed lookup ends the test with the table and field
  // named rather than dereferencing null.
  const TOrlDataBaseField& field(const TOrlDataBaseDescription& description, const char* table, const char* name) {
    const TOrlDataBaseField* found = description.FindField(S(table), S(name));
    if (found == nullptr) throw std::runtime_error(std::string("no field ") + table + "." + name);
    return *found;
  }
  TOrlDataBaseDescription& fill() {
    // Uses the default version argument, so the stored version decides the built-in tables, 49
    // when none is stored.
    config_.FillDatabaseDescription(description_);
    return description_;
  }

  TOrlDataBaseDescription description_;
};

TEST_F(OrlConfigDatabaseDescriptionTest, AnEmptyConfigurationGivesTheBuiltInTablesOfItsVersion) {
  struct Row {
    const char* name;
    QByteArray content;
    double version;  // given to FillDatabaseDescription
    int tables;
  };
  // A version of 0 means the stored one is used, and a nonzero version overrides it: a stored 4.0
  // given 5.9 yields 48 tables, not 25.
  const Row rows[] = {
      {"no version", "", 0, 49},
      {"version 5.9", "<DATABASE><Version>s5.9</Version></DATABASE>", 0, 48},
      {"version 4.9", "<DATABASE><Version>s4.9</Version></DATABASE>", 0, 43},
      {"version 4.0", "<DATABASE><Version>s4.0</Version></DATABASE>", 0, 25},
      {"version 3.0", "<DATABASE><Version>s3.0</Version></DATABASE>", 0, 23},
      {"a version given wins", "<DATABASE><Version>s4.0</Version></DATABASE>", 5.9, 48},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    open(row.content);
    config_.FillDatabaseDescription(description_, row.version);
    EXPECT_EQ(description_.TableCount(), row.tables);
  }
  open("");
  const TOrlDataBaseDescription& d = fill();
  // Built-in defaults: the time stamp is 8 long with flags 15, and M_TEXTNR matches the length of
  // SPRACHE's S_TEXTNR.
  EXPECT_EQ(field(d, "MAT", "T_STAMP").Length(), 8);
  EXPECT_EQ(field(d, "MAT", "T_STAMP").Flags, 15);
  EXPECT_EQ(field(d, "MAT", "M_TEXTNR").Length(), field(d, "SPRACHE", "S_TEXTNR").Length());
  EXPECT_EQ(field(d, "MAT", "M_BESTFLAG").Length(), 1);
}

TEST_F(OrlConfigDatabaseDescriptionTest, OnlyLengthOverridesAboveZeroCount) {
  struct Row {
    const char* name;
    const char* attribute;
    int matNr;  // K_VARI, and E_FELD, whose length is fixed
    int textLang;
  };
  // Matching-number fields default to 24 and long text to 50. An override of 0 or -5 is ignored,
  // 30 replaces 24 for K_VARI, E_FELD and M_TEXTNR alike, and DefaultLenTextLang changes only the
  // text length.
  const Row rows[] = {
      {"no override", "", 24, 50},
      {"zero", "DefaultLenMatNr=\"0\"", 24, 50},
      {"negative", "DefaultLenMatNr=\"-5\"", 24, 50},
      {"thirty", "DefaultLenMatNr=\"30\"", 30, 50},
      {"another length type", "DefaultLenTextLang=\"80\"", 24, 80},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    open("<DATABASE><TABLES " + QByteArray(row.attribute) + "></TABLES></DATABASE>");
    const TOrlDataBaseDescription& d = fill();
    EXPECT_EQ(field(d, "KATALOG", "K_VARI").Length(), row.matNr);
    EXPECT_EQ(field(d, "ENUMLINK", "E_FELD").Length(), row.matNr);
    EXPECT_EQ(field(d, "MAT", "M_TEXTNR").Length(), row.matNr);  // a text number
    EXPECT_EQ(field(d, "SPRACHE", "S_BENENN").Length(), row.textLang);
  }
}

TEST_F(OrlConfigDatabaseDescriptionTest, BuiltInFieldsTakeWhatTheirFlagsLeaveOpen) {
  open("<DATABASE><TABLES>"
       "<MAT><Felder><M_MATNR><Size>i40</Size><Typ>i1</Typ><Bezeichnung><EN>sPart</EN></Bezeichnung></M_MATNR>"
       "<M_BESTFLAG><Size>i5</Size><Typ>i0</Typ></M_BESTFLAG>"
       "<M_TEXTNR><MehrSprachig>bFalse</MehrSprachig><Array>bTrue</Array></M_TEXTNR>"
       "<M_STATUS><MehrSprachig>bTrue</MehrSprachig><Array>bTrue</Array><CaseInsensitive>bTrue</CaseInsensitive>"
       "</M_STATUS></Felder></MAT>"
       "<KATALOG><Felder><K_MENGEART><Typ>i99</Typ><LaengenTyp>i12</LaengenTyp></K_MENGEART></Felder></KATALOG>"
       "</TABLES></DATABASE>");
  const TOrlDataBaseDescription& d = fill();
  struct Row {
    const char* table;
    const char* field;
    int length;
    int dataType;
    int lengthType;
    int flags;
    bool multiLingual;
  };
  // Flags decide which configured settings a built-in field accepts. With flags 15, M_STATUS takes
  // MehrSprachig, Array and CaseInsensitive. With flags 21, M_TEXTNR keeps its flags and stays
  // multilingual despite MehrSprachig false. M_BESTFLAG ignores its Size 5 and Typ 0.
  const Row rows[] = {
      // The size is taken, and the longest matching number sets the length of all.
      {"MAT", "M_MATNR", 40, dtString, ltMatNr, 5, false},
      {"KATALOG", "K_VARI", 40, dtString, ltMatNr, 13, false},
      {"ENUMLINK", "E_FELD", 40, dtString, ltMatNr, 15, false},
      // Length and type fixed.
      {"MAT", "M_BESTFLAG", 1, dtBoolean, ltBoolLen, 15, false},
      // A field that joins two tables keeps its schema. Multilingual fields hold a text number of
      // the length it had before the common lengths were applied.
      {"MAT", "M_TEXTNR", 24, dtString, ltMatNr, 21, true},
      {"MAT", "M_STATUS", 24, dtString, ltBoolLen, 15 | ffArray | ffCaseInsensitive, true},
      // Numbers outside the data types and length types are not taken.
      {"KATALOG", "K_MENGEART", 10, dtString, ltTextKurz, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.table) + "." + row.field);
    const TOrlDataBaseField& f = field(d, row.table, row.field);
    EXPECT_EQ(f.Length(), row.length);
    EXPECT_EQ(f.DataType(), row.dataType);
    EXPECT_EQ(f.LengthType, row.lengthType);
    EXPECT_EQ(f.Flags, row.flags);
    EXPECT_EQ(f.MultiLingual, row.multiLingual);
  }
  // The configured Bezeichnung supplies the caption even for a built-in field.
  EXPECT_EQ(field(d, "MAT", "M_MATNR").Captions.GetText(QStringLiteral("EN")), QStringLiteral("Part"));
}

TEST_F(OrlConfigDatabaseDescriptionTest, ConfiguredTablesAndFieldsAreMergedOverTheBuiltInOnes) {
  open(kConfiguredTables);
  const TOrlDataBaseDescription& d = fill();
  // The 49 built-in tables plus the configured ZUSATZ, INFO and SUCHIND make 52; MAT is built in
  // and only gains a field.
  EXPECT_EQ(d.TableCount(), 52);
  // ZUSATZ gains a T_STAMP of length 8 and a unique default key. z_alone becomes Z_ALONE and, like
  // z_lower, does not keep its Size 7: both end at length 50.
  EXPECT_EQ(Lines(TableLines(d, QStringLiteral("ZUSATZ"))),
            Lines({
                S("ZUSATZ \"\" flags=14 types=0 options=101"),
                S("  Z_VARI \"\" {EN=Variant,DE=Variante} length=30 type=0 lengthType=0 flags=16 ml=0 settings=  {} []"),
                S("  Z_VER \"\" {} length=5 type=0 lengthType=6 flags=48 ml=0 settings=  {} []"),
                // A lower-case child adds no second field of a name, and reads its settings under the
                // upper-cased name.
                S("  Z_LOWER \"\" {} length=50 type=4 lengthType=0 flags=16 ml=0 settings=-"),
                S("  Z_PRICE \"\" {} length=12 type=6 lengthType=0 flags=16 ml=0 settings=1 DE 1 8 3 , 0 2 0 0"),
                S("  Z_LIST \"\" {} length=50 type=11 lengthType=0 flags=80 ml=0 settings=[] 0 0"),
                S("  Z_TEXT \"\" {} length=24 type=0 lengthType=0 flags=16 ml=1 settings=  {} []"),
                S("  Z_ALONE \"\" {} length=50 type=0 lengthType=0 flags=16 ml=0 settings=  {} []"),
                S("  T_STAMP \"!!Zeitstempel-Feld\" {} length=8 type=0 lengthType=0 flags=15 ml=0 settings=  {} []"),
                S("  I Z_VARI,Z_VER unique=1 default=1"),
            }));
  // INFO keeps its own T_STAMP size of 20. The named user index appears as a U line in its listed
  // field order, and the NoFields index adds no line.
  EXPECT_EQ(Lines(TableLines(d, QStringLiteral("INFO"))),
            Lines({
                S("INFO \"\" flags=6 types=0 options=110"),
                S("  I_VARI \"\" {} length=50 type=0 lengthType=0 flags=16 ml=0 settings=  {} []"),
                S("  I_LFDNR \"\" {} length=50 type=0 lengthType=0 flags=16 ml=0 settings=  {} []"),
                S("  T_STAMP \"!!Zeitstempel-Feld\" {} length=20 type=0 lengthType=0 flags=15 ml=0 settings=  {} []"),
                S("  I I_VARI,I_LFDNR unique=1 default=1"),
                S("  U I_LFDNR,I_VARI unique=0 default=0"),
            }));
  // A unique user index is the primary key: no default key.
  EXPECT_EQ(TableLines(d, QStringLiteral("SUCHIND")).filter(QStringLiteral(" I ")), QStringList());
  const TOrlDataBaseTable& mat = *d.FindTable(S("MAT"));
  EXPECT_EQ(mat.Flags, 31);
  // A field configured for a built-in table is appended after the built-in fields with its own
  // size.
  EXPECT_EQ(mat.GetField(mat.FieldCount() - 1)->Name(), S("M_EXTRA"));
  EXPECT_EQ(mat.GetField(mat.FieldCount() - 1)->Length(), 15);
}

TEST_F(OrlConfigDatabaseDescriptionTest, AWrittenDescriptionIsReadBackFromTheFileAsItWas) {
  open(kConfiguredTables);
  TOrlDataBaseDescription& written = fill();
  testsupport::FileWriteCounter counter = writeCounter();
  // The whole description goes out in a single file write.
  config_.WriteDatabaseDescription(written);
  EXPECT_EQ(counter.writes(), 1);

  // A separate reader opened on the same file shows what the file itself now holds.
  TOrlConfigExe reader;
  ASSERT_TRUE(reader.OpenFile(path_, true));
  TOrlDataBaseDescription read;
  reader.FillDatabaseDescription(read);
  EXPECT_EQ(Lines(DescribeDescription(read)), Lines(DescribeDescription(written)));

  const QString info = QStringLiteral("DATABASE\\TABLES\\INFO");
  QStringList names;
  reader.GetChildNames(info + QStringLiteral("\\UserIndexe"), names);
  // The one user index written is stored as Index0 rather than under its configured name.
  EXPECT_EQ(names, QStringList{QStringLiteral("Index0")});
  reader.GetChildNames(info + QStringLiteral("\\UserOptions"), names);
  // All user options are written, UseInUpdate included, though only two were configured.
  EXPECT_EQ(names, (QStringList{S("UseInUpdate"), S("AllwaysCopy"), S("UseInFilter")}));
  reader.GetChildNames(QStringLiteral("DATABASE\\TABLES\\MAT\\Felder\\M_MATNR"), names);
  // A built-in field that was not configured is still written with its full set of settings.
  EXPECT_EQ(names, (QStringList{S("Size"), S("LaengenTyp"), S("Typ"), S("Bezeichnung"), S("CaseInsensitive"),
                                S("MehrSprachig"), S("Array")}));
  // Attributes on the TABLES element survive the write.
  EXPECT_EQ(reader.ReadAttributeInt(QStringLiteral("DATABASE\\TABLES"), QStringLiteral("DefaultLenTextLang"), -1), 80);
}

// A configuration whose type settings fail for one field.
class FailingTypeConfig : public TOrlConfigExe {
 public:
  // Throws for I_LFDNR only, so the write fails partway through the description.
  void WriteTypeConfig(const QString& fieldKey, const TOrlDataBaseField& field) override {
    if (field.Name() == QLatin1String("I_LFDNR")) throw Exception(QStringLiteral("write failed"));
    TOrlConfigExe::WriteTypeConfig(fieldKey, field);
  }
};

TEST_F(OrlConfigDatabaseDescriptionTest, AWriteThatFailsHalfWayLeavesTheStoredDescriptionAsItWas) {
  open(kConfiguredTables);
  FailingTypeConfig failing;
  ASSERT_TRUE(failing.OpenFile(path_, true));
  failing.FillDatabaseDescription(description_);
  const QByteArray before = contentOf(path_);
  // The file is compared byte for byte, so nothing of the failed write may reach it.
  ExpectExceptionMessage([&] { failing.WriteDatabaseDescription(description_); }, QStringLiteral("write failed"));
  EXPECT_EQ(contentOf(path_), before);
  TOrlDataBaseDescription again;
  failing.FillDatabaseDescription(again);
  // Filling again after the failure gives the same description as before it.
  EXPECT_EQ(Lines(DescribeDescription(again)), Lines(DescribeDescription(description_)));
}

TEST_F(OrlConfigDatabaseDescriptionTest, ThePriceTypeIsForcedOnceIntoTheBaseConfiguration) {
  const QString type = QStringLiteral("DATABASE\\TABLES\\PREISE\\Felder\\P_PREIS\\Typ");
  open("<DATABASE><TABLES><PREISE><Felder><P_PREIS><Typ>i0</Typ></P_PREIS></Felder></PREISE></TABLES></DATABASE>");
  // Reading and writing both point at variant V while the description is filled.
  config_.SetReadVariant(QStringLiteral("V"));
  config_.SetWriteVariant(QStringLiteral("V"));
  testsupport::FileWriteCounter counter = writeCounter();
  config_.FillDatabaseDescription(description_);
  // The stored price type 0 is replaced once, costing one write; later fills and the shared
  // description write nothing more.
  EXPECT_EQ(counter.writes(), 1);
  config_.GetDatabaseDescription();
  config_.FillDatabaseDescription(description_);
  EXPECT_EQ(counter.writes(), 1);
  // The variants set before the forced write are in place again afterwards.
  EXPECT_EQ(config_.ReadVariant(), QStringLiteral("V"));
  EXPECT_EQ(config_.WriteVariant(), QStringLiteral("V"));
  config_.SetReadVariant(QString());
  // Read from the base configuration, the price type is now dtPreis, and no Variants branch was
  // created, so the forced write went to the base rather than to variant V.
  EXPECT_EQ(config_.ReadInteger(type, 0), int(dtPreis));
  EXPECT_FALSE(config_.KeyExists(QStringLiteral("Variants")));
}

TEST_F(OrlConfigDatabaseDescriptionTest, TheSharedDescriptionIsTheBaseConfigurationsWhateverVariantIsRead) {
  open("<Variants><V><DATABASE><TABLES Valid=\"true\"><ZUSATZ></ZUSATZ></TABLES></DATABASE></V></Variants>");
  config_.SetReadVariant(QStringLiteral("V"));
  // The shared description comes from the base configuration, which lacks ZUSATZ, while a fill
  // through config_ reads variant V and finds it.
  EXPECT_FALSE(config_.GetDatabaseDescription()->TableExists(S("ZUSATZ")));
  EXPECT_TRUE(fill().TableExists(S("ZUSATZ")));
}

TEST_F(OrlConfigDatabaseDescriptionTest, TheSharedDescriptionIsKeptUntilItAgesOrTheConfigurationChanges) {
  testsupport::ManualClockScope clock;
  open("");
  TSharedDataBaseDescription first = config_.GetDatabaseDescription();
  // At exactly MaxAgeMs the cached description is still handed out; one millisecond more makes it
  // stale.
  clock.clock().advance(TConfigCacheAge::MaxAgeMs);
  EXPECT_EQ(config_.GetDatabaseDescription(), first);
  config_.SetDatabaseVersion(6.1);  // the same version
  EXPECT_EQ(config_.GetDatabaseDescription(), first);
  clock.clock().advance(1);
  TSharedDataBaseDescription aged = config_.GetDatabaseDescription();
  EXPECT_NE(aged, first);
  EXPECT_EQ(first->TableCount(), 49);  // still whole for whoever holds it

  // A different version builds a new shared description, with 48 tables at 5.9.
  config_.SetDatabaseVersion(5.9);
  TSharedDataBaseDescription older = config_.GetDatabaseDescription();
  EXPECT_EQ(older->TableCount(), 48);
  // Reopening the file drops the cached description even though nothing changed.
  ASSERT_TRUE(config_.OpenFile(path_, true));
  EXPECT_NE(config_.GetDatabaseDescription(), older);
  TSharedDataBaseDescription beforeWrite = config_.GetDatabaseDescription();
  TOrlDataBaseDescription copy;
  config_.AssignDatabaseDescriptionTo(copy);
  EXPECT_EQ(Lines(DescribeDescription(copy)), Lines(DescribeDescription(*beforeWrite)));
  copy.AddTable(S("NEU"), QString(), 6, 0);
  // Writing replaces the shared description, while holders of the old one keep it without NEU.
  config_.WriteDatabaseDescription(copy);
  EXPECT_TRUE(config_.GetDatabaseDescription()->TableExists(S("NEU")));
  EXPECT_FALSE(beforeWrite->TableExists(S("NEU")));
}

TEST_F(OrlConfigDatabaseDescriptionTest, AVersionBelowOneIsReadAgainEveryTime) {
  struct Row {
    const char* name;
    const char* stored;
    const char* written;
    double expected;
  };
  const Row rows[] = {
      {"a version is kept", "4.1", "5.9", 4.1},
      {"below one counts as not read", "0.5", "0.7", 0.7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    open("<DATABASE><Version>s" + QByteArray(row.stored) + "</Version></DATABASE>");
    // The stored version is read here and kept for later calls.
    EXPECT_EQ(config_.GetDatabaseVersion(), QByteArray(row.stored).toDouble());
    config_.WriteString(QStringLiteral("DATABASE\\Version"), QString::fromLatin1(row.written));
    // After a new value is stored, 4.1 stays as read, while 0.5 counts as not read and gives way
    // to the newly written 0.7.
    EXPECT_EQ(config_.GetDatabaseVersion(), row.expected);
  }
}

TEST_F(OrlConfigDatabaseDescriptionTest, UserDataTablesAtTheGivenOrTheConfiguredVersion) {
  open("<DATABASE><Version>s4.8</Version></DATABASE>");
  struct Row {
    const char* table;
    double version;
    bool expected;
  };
  const Row rows[] = {
      {"SBADR", 0, false}, {"SBADR", 4.9, true}, {"BESTELL", 0, true}, {"bestell", 0, false}, {"MAT", 6.1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.table) + " at " + std::to_string(row.version));
    EXPECT_EQ(config_.IsUserTable(S(row.table), row.version), row.expected);
  }
}

TEST_F(OrlConfigDatabaseDescriptionTest, CaptionsWithoutADescriptionComeFromTheSharedOne) {
  open(kConfiguredTables);
  // Captions come from the shared description although config_ filled none. A field or table
  // without a caption gives its name, and an unknown table gives an empty string. A qualified
  // caption keeps the table name and uses the field's caption in the given language.
  EXPECT_EQ(config_.GetFieldCaption(S("ZUSATZ"), S("Z_VARI"), S("EN")), S("Variant"));
  EXPECT_EQ(config_.GetFieldCaption(S("ZUSATZ"), S("Z_VER"), S("EN")), S("Z_VER"));
  EXPECT_EQ(config_.GetTableCaption(S("ZUSATZ")), S("ZUSATZ"));
  EXPECT_EQ(config_.GetTableCaption(S("NONE")), QString());
  EXPECT_EQ(config_.GetQualifiedFieldCaption(S("ZUSATZ.Z_VARI"), S("DE"), true), S("ZUSATZ.Variante"));
}

}  // namespace
