/*
 * Tests AddSystemTables, which fills a TOrlDataBaseDescription with the built-in tables for a
 * version, and also tests IsUserDataTable. The markdown schema is parsed once into DocSchema:
 * tables, fields and indexes, each with a version condition. Both that reading and a built
 * description are then rendered into the same kind of text lines, so a comparison of line vectors
 * shows any difference readably. Further tests pin table counts, single hand-written rows,
 * versioned keys, length overrides, the moment the price-type callback fires, and which tables
 * hold user data.
 */
#include "config/model/OrlSystemTables.h"

#include "tests/config/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <cstdlib>
#include <limits>
#include <set>
#include <string>
#include <vector>

// The schema is checked against OrlSystemTablesSchema.md beside this file: the built-in tables as
// the catalogue database's documentation writes them, copied unchanged. The parser below reads
// that text on its own terms (numbered rows expanded, version notes evaluated), so the compiled
// rows are compared with an independent reading of the text, version by version.

namespace {

// ---------------------------------------------------------------------------------------------
// The documented schema

// A version note: from From (inclusive) below Below; the texts as written, for the boundaries.
struct DocCondition {
  // The defaults accept every version. A note sets only one bound, so "from 4.9" leaves below at
  // infinity.
  long double from = 0;
  long double below = std::numeric_limits<long double>::infinity();
  // For example, from 4.9 with no below note holds at 4.9 and at 7.0 but not at 4.8; "below 5.3"
  // excludes 5.3 itself.
  bool Holds(long double version) const { return version >= from && version < below; }
};

struct DocField {
  std::string name;
  DocCondition condition;
  // The four numbers are kept as plain ints and compared with the built field's enum values
  // through their decimal rendering in FieldLine.
  int dataType = 0;
  int length = 0;
  int lengthType = 0;
  int flags = 0;
  bool multiLingual = false;
  QString caption;
};

struct DocIndex {
  bool unique = false;
  QString fields;  // "A, B, C"
  DocCondition condition;
};

struct DocTable {
  std::string name;
  DocCondition condition;
  QString caption;
  int flags = 0;
  int dataTypes = 0;
  std::vector<DocField> fields;
  std::vector<DocIndex> indexes;
};

struct DocSchema {
  QStringList addressCaptions;
  std::vector<DocTable> tables;
  std::set<std::string> thresholds;  // every version a note names, as written
};

// strtold reads the leading number of the Latin-1 text and ignores the rest; text without a number
// gives 0. ExpectDocumentedSchema evaluates every condition at this value, never at the version
// handed to the build.
long double VersionFromText(const QString& text) {
  return std::strtold(text.toLatin1().constData(), nullptr);
}

// Applies one note ("from 4.9", "below 5.3") to the condition.
void ApplyNote(DocCondition& condition, const QString& kind, const QString& version,
               DocSchema& schema) {
  // Every note's version text is recorded, whatever it applies to, so the boundary test can probe
  // each one. The set compares texts, so repeats collapse.
  schema.thresholds.insert(version.toStdString());
  (kind == QLatin1String("from") ? condition.from : condition.below) = VersionFromText(version);
}

// Anchoring comes only from the ^ and $ written in each pattern. The expression is compiled afresh
// on every call.
QRegularExpressionMatch MatchWhole(const char* pattern, const QString& line) {
  return QRegularExpression(QString::fromUtf8(pattern)).match(line);
}

// Reads the schema file line by line. Table header and separator rows are skipped, and five kinds
// of line are recognised: the address caption list, a table heading, a field row, an index line,
// and anything else, which must not look like schema. Fields and indexes attach to the most
// recently read table, so document order matters. If the file cannot be opened, a failure is
// recorded and an empty schema is returned, and the count checks then fail as well.
DocSchema ReadDocumentedSchema() {
  DocSchema schema;
  QFile file(QStringLiteral(ORL_SYSTEM_TABLES_SCHEMA));
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << ORL_SYSTEM_TABLES_SCHEMA;
    return schema;
  }
  // Lines must end in a bare \n. A trailing \r would stop the $-anchored patterns from matching,
  // and the line would trip the catch-all check.
  const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  for (const QString& line : lines) {
    // These rows start with '|' and would otherwise fail the catch-all check at the end of the
    // loop.
    if (line.startsWith(QLatin1String("| field |")) || line.startsWith(QLatin1String("|---")))
      continue;
    // globalMatch collects each quoted caption in order. The numbered address fields later take
    // these by position.
    if (auto m = MatchWhole(R"re(^- `AddressFieldCaptions`, in order: (.*)\.$)re", line);
        m.hasMatch()) {
      auto captions = QRegularExpression(QStringLiteral("\"([^\"]*)\"")).globalMatch(m.captured(1));
      while (captions.hasNext()) schema.addressCaptions << captions.next().captured(1);
      continue;
    }
    // A table heading: bold name, an optional single note in parentheses, a quoted caption,
    // decimal flags, and a data-type set written in hex or decimal.
    if (auto m = MatchWhole(
            R"re(^\*\*(\w+)\*\*(?: \((from|below) ([\d.]+)\))?: caption "(.*)", flags (\d+), )re"
            R"re(data-type set (0x[0-9A-F]+|\d+)\.$)re",
            line);
        m.hasMatch()) {
      DocTable table;
      table.name = m.captured(1).toStdString();
      // A heading carries at most one note; a table without one holds at every version.
      if (m.hasCaptured(2)) ApplyNote(table.condition, m.captured(2), m.captured(3), schema);
      table.caption = m.captured(4);
      table.flags = m.captured(5).toInt();
      // Base 0 lets toInt read "0x..." as hex and plain digits as decimal.
      table.dataTypes = m.captured(6).toInt(nullptr, 0);
      schema.tables.push_back(table);
      continue;
    }
    // A field row has a name, an optional range end after " ... ", an optional note, four numeric
    // cells with an optional ML suffix on the flags cell, and the caption cell. A row seen before
    // any table heading is not taken and falls through to the catch-all check, which then fails.
    if (auto m = MatchWhole(R"re(^\| (\w+)(?: \.\.\. (\w+))?(?: \((from|below) ([\d.]+)\))? \| )re"
                            R"re((\d+) \| (\d+) \| (\d+) \| (\d+)( ML)? \| (.*) \|$)re",
                            line);
        m.hasMatch() && !schema.tables.empty()) {
      DocField field;
      if (m.hasCaptured(3)) ApplyNote(field.condition, m.captured(3), m.captured(4), schema);
      field.dataType = m.captured(5).toInt();
      field.length = m.captured(6).toInt();
      field.lengthType = m.captured(7).toInt();
      field.flags = m.captured(8).toInt();
      // The ML suffix, as in "21 ML", sets the multilingual mark and leaves the flags value as
      // written.
      field.multiLingual = m.hasCaptured(9);
      const QString captionCell = m.captured(10);
      std::vector<DocField>& fields = schema.tables.back().fields;
      // Without a range end the row is a single field, and its caption cell must be one quoted
      // string.
      if (!m.hasCaptured(2)) {
        auto caption = MatchWhole(R"re(^"(.*)"$)re", captionCell);
        EXPECT_TRUE(caption.hasMatch()) << line.toStdString();
        field.name = m.captured(1).toStdString();
        field.caption = caption.captured(1);
        fields.push_back(field);
        continue;
      }
      // "B_EMPF1 ... B_EMPF12": one field per number, captioned as the cell says.
      const auto first = MatchWhole(R"re(^(\w*?)(\d+)$)re", m.captured(1));
      const auto last = MatchWhole(R"re(^(\w*?)(\d+)$)re", m.captured(2));
      // The caption cell may take one of three forms: the address caption list taken in turn, a
      // text followed by each number, or one fixed text for every field.
      const auto address =
          MatchWhole(R"re(^`AddressFieldCaptions` 1 \.\.\. 12 in turn$)re", captionCell);
      const auto numbered =
          MatchWhole(R"re(^"(.*)" followed by the number (\d+) \.\.\. (\d+)$)re", captionCell);
      const auto fixed = MatchWhole(R"re(^"(.*)"$)re", captionCell);
      EXPECT_EQ(first.captured(1), last.captured(1)) << line.toStdString();
      // Expands the range inclusively, pushing one copy of the parsed cells per number with its
      // own name and caption; a reversed range adds nothing. If the prefixes differ, a failure is
      // reported and the first prefix is used.
      for (int n = first.captured(2).toInt(); n <= last.captured(2).toInt(); ++n) {
        field.name = (first.captured(1) + QString::number(n)).toStdString();
        if (address.hasMatch())
          field.caption = schema.addressCaptions.value(n - 1);
        else if (numbered.hasMatch())
          field.caption = numbered.captured(1) + QString::number(n);
        else if (fixed.hasMatch())
          field.caption = fixed.captured(1);
        else
          ADD_FAILURE() << "caption not understood: " << line.toStdString();
        fields.push_back(field);
      }
      continue;
    }
    // An index line such as "Indexes of PREISE: unique (A, B) [from 4.9]; (C)." must name the
    // table just read. Its items are split on "; ", and each item has an optional unique marker, a
    // field list kept as written, and bracketed notes split on ", ".
    if (auto m = MatchWhole(R"re(^Indexes of (\w+): (.*)\.$)re", line); m.hasMatch()) {
      EXPECT_EQ(m.captured(1).toStdString(), schema.tables.back().name);
      for (const QString& item : m.captured(2).split(QStringLiteral("; "))) {
        const auto index = MatchWhole(R"re(^(unique )?\(([^)]*)\)(?: \[(.*)\])?$)re", item);
        EXPECT_TRUE(index.hasMatch()) << item.toStdString();
        // The field list stays as text and is compared with the built names joined by ", ", so the
        // document must separate the names with exactly a comma and a space.
        DocIndex doc{index.hasCaptured(1), index.captured(2), {}};
        // Unlike tables and fields, an index may carry both a from and a below note.
        if (index.hasCaptured(3)) {
          for (const QString& note : index.captured(3).split(QStringLiteral(", "))) {
            const auto parts = MatchWhole(R"re(^(from|below) ([\d.]+)$)re", note);
            EXPECT_TRUE(parts.hasMatch()) << note.toStdString();
            ApplyNote(doc.condition, parts.captured(1), parts.captured(2), schema);
          }
        }
        schema.tables.back().indexes.push_back(doc);
      }
      continue;
    }
    // Nothing that looks like schema may slip past the parser.
    EXPECT_FALSE(line.startsWith(QLatin1Char('|')) || line.startsWith(QLatin1String("**")) ||
                 line.startsWith(QLatin1String("Indexes")) || line.startsWith(QLatin1String("- ")))
        << "line not understood: " << line.toStdString();
  }
  return schema;
}

// The file is parsed once, on first use, and every test shares that reading; parse failures
// surface in whichever test calls this first.
const DocSchema& Documented() {
  static const DocSchema schema = ReadDocumentedSchema();
  return schema;
}

// ---------------------------------------------------------------------------------------------
// One rendering for both sides, so that a difference shows as a readable line.

std::string FieldLine(const std::string& name, int dataType, int length, int lengthType,
                      int flags, bool multiLingual, const QString& caption) {
  // Both sides render through this function, so a mismatch in any one value changes exactly one
  // line.
  return name + " type " + std::to_string(dataType) + " length " + std::to_string(length) +
         " lengthtype " + std::to_string(lengthType) + " flags " + std::to_string(flags) +
         (multiLingual ? " ML" : "") + " caption \"" + caption.toStdString() + "\"";
}

// The documented side always passes false for defaultKey, so any built index marked as the default
// key makes the comparison fail.
std::string IndexLine(bool unique, const QString& fields, bool defaultKey) {
  return std::string(unique ? "unique " : "") + "(" + fields.toStdString() + ")" +
         (defaultKey ? " default key" : "");
}

std::string TableLine(const std::string& name, const QString& caption, int flags,
                      int dataTypes) {
  return name + " caption \"" + caption.toStdString() + "\" flags " + std::to_string(flags) +
         " datatypes " + std::to_string(dataTypes);
}

// Keeps document order and filters fields and indexes by version. The table line is not filtered
// here, because the caller has already checked the table's own condition.
std::vector<std::string> Rendered(const DocTable& table, long double version) {
  std::vector<std::string> lines{TableLine(table.name, table.caption, table.flags,
                                           table.dataTypes)};
  for (const DocField& f : table.fields) {
    if (f.condition.Holds(version))
      lines.push_back(FieldLine(f.name, f.dataType, f.length, f.lengthType, f.flags,
                                f.multiLingual, f.caption));
  }
  for (const DocIndex& index : table.indexes) {
    if (index.condition.Holds(version))
      lines.push_back(IndexLine(index.unique, index.fields, false));
  }
  return lines;
}

// Renders every field and every index, through AllIndexCount and GetAnyIndex, in built order, so a
// difference in order also fails.
std::vector<std::string> Rendered(const TOrlDataBaseTable& table) {
  std::vector<std::string> lines{
      TableLine(table.Name.toStdString(), table.Caption, table.Flags, table.DataTypes)};
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TOrlDataBaseField& f = *table.GetField(i);
    lines.push_back(FieldLine(f.Name().toStdString(), f.DataType(), f.Length(), f.LengthType,
                              f.Flags, f.MultiLingual, f.CaptionText));
  }
  for (int i = 0; i < table.AllIndexCount(); ++i) {
    const TOrlDataBaseIndex& index = *table.GetAnyIndex(i);
    lines.push_back(IndexLine(index.Unique, index.FieldNames.join(QStringLiteral(", ")),
                              index.DefaultKey));
  }
  return lines;
}

std::vector<std::string> TableNames(const TOrlDataBaseDescription& description) {
  std::vector<std::string> names;
  for (int i = 0; i < description.TableCount(); ++i)
    names.push_back(description.GetTable(i)->Name.toStdString());
  return names;
}

// Builds without a price-type callback; only the price-type test supplies one.
void Build(TOrlDataBaseDescription& description, long double version) {
  AddSystemTables(description, version, nullptr);
}

// Builds at version but evaluates the documented conditions at the value read from versionText.
// When version arrives as a double slightly below a boundary, the build must still give the schema
// of the boundary itself.
void ExpectDocumentedSchema(const QString& versionText, long double version) {
  SCOPED_TRACE("version " + versionText.toStdString() + " given as " +
               std::to_string(double(version)));
  const long double documentedVersion = VersionFromText(versionText);
  TOrlDataBaseDescription description;
  Build(description, version);

  std::vector<std::string> expectedNames;
  std::vector<const DocTable*> expectedTables;
  for (const DocTable& table : Documented().tables) {
    if (!table.condition.Holds(documentedVersion)) continue;
    expectedNames.push_back(table.name);
    expectedTables.push_back(&table);
  }
  // The test stops on a different table list, because the position-by-position comparison below
  // would otherwise misalign.
  ASSERT_EQ(TableNames(description), expectedNames);
  for (std::size_t i = 0; i < expectedTables.size(); ++i) {
    EXPECT_EQ(Rendered(*description.GetTable(int(i))),
              Rendered(*expectedTables[i], documentedVersion));
  }
}

// ---------------------------------------------------------------------------------------------

TEST(OrlSystemTablesTest, TheDocumentIsReadCompletely) {
  // Guards the parser: all tables, the address captions and the notes it must have understood.
  const DocSchema& schema = Documented();
  // These are the document's counts as written: 49 tables, 12 address captions, and 19 distinct
  // version texts named in notes.
  EXPECT_EQ(schema.tables.size(), 49u);
  EXPECT_EQ(schema.addressCaptions.size(), 12);
  EXPECT_EQ(schema.thresholds.size(), 19u);
  std::size_t fields = 0;
  for (const DocTable& table : schema.tables) {
    // Every table must have yielded at least one field and one index, which catches a heading
    // whose rows were all skipped.
    EXPECT_FALSE(table.fields.empty()) << table.name;
    EXPECT_FALSE(table.indexes.empty()) << table.name;
    fields += table.fields.size();
  }
  // Counted apart from this parser; BEST_H alone holds 80 numbered address fields.
  EXPECT_EQ(fields, 521u);
}

TEST(OrlSystemTablesTest, AddressFieldCaptionsAreTheDocumentedOnes) {
  QStringList captions;
  // Each UTF-16 view is converted with its explicit size, so the views need not be
  // null-terminated.
  for (std::u16string_view caption : AddressFieldCaptions)
    captions << QString::fromUtf16(caption.data(), qsizetype(caption.size()));
  EXPECT_EQ(captions, Documented().addressCaptions);
}

TEST(OrlSystemTablesTest, EveryVersionBoundaryGivesTheDocumentedSchema) {
  // Just below and at every version a note names, and around the whole range. At a boundary the
  // version also comes as a double, a hair below its value, as a version read through one does.
  QStringList versions = {QStringLiteral("0"), QStringLiteral("3.0"), QStringLiteral("7.0")};
  // For the threshold "4.9" the list gains "4.89" (the value 0.01 below, with two decimals) and
  // then "4.9" itself.
  for (const std::string& threshold : Documented().thresholds) {
    const QString text = QString::fromStdString(threshold);
    versions << QString::number(double(VersionFromText(text)) - 0.01, 'f', 2) << text;
  }
  for (const QString& text : versions) {
    ExpectDocumentedSchema(text, VersionFromText(text));
    ExpectDocumentedSchema(text, static_cast<long double>(text.toDouble()));
  }
}

TEST(OrlSystemTablesTest, TableCountsPerVersion) {
  const struct {
    const char* version;
    int tables;
  } rows[] = {{"6.1", 49}, {"5.9", 48}, {"4.9", 43}, {"4.0", 25}, {"3.0", 23}};
  for (const auto& row : rows) {
    TOrlDataBaseDescription description;
    Build(description, VersionFromText(S(row.version)));
    EXPECT_EQ(description.TableCount(), row.tables) << row.version;
  }

  TOrlDataBaseDescription description;
  Build(description, 4.0L);
  // Order is checked too, since TableNames keeps the description's order.
  const std::vector<std::string> tablesAt4 = {
      "MAT",     "KATALOG", "SPRACHE", "IMAGES",   "POOLENTRY", "POOL",      "LINKS",
      "DOKU",    "KAPITEL", "DOKULINK", "NOTIZ",   "BEST_H",    "BESTELL",   "PREISE",
      "HISTORY", "WEBPOOL", "STRUKT",  "ICONS",    "ENUM",      "ENUMLINK",  "USERGROUP",
      "GROUPENTRY", "GROUPFUNC", "KEYVALUE", "CUSTPROP"};
  EXPECT_EQ(TableNames(description), tablesAt4);
}

// Single rows written out by hand, for what the rows' shorthand (numbered fields, ML, flag
// values) must expand to.
struct RowCase {
  const char* name;
  long double version;
  const char* table;
  int position;  // of the field in its table
  const char* field;
  TOrlDataType dataType;
  int length;
  TOrlLengthType lengthType;
  int flags;
  bool multiLingual;
  const char* caption;
};

// gtest uses this overload to print the row's name in failure output instead of the struct's
// bytes.
void PrintTo(const RowCase& row, std::ostream* out) { *out << row.name; }

class OrlSystemTablesRowTest : public testing::TestWithParam<RowCase> {};

// The position is checked to be in range before the field is dereferenced; then every setting of
// that one field is compared.
TEST_P(OrlSystemTablesRowTest, FieldIsAtItsPositionWithItsSettings) {
  const RowCase& row = GetParam();
  TOrlDataBaseDescription description;
  Build(description, row.version);
  const TOrlDataBaseTable* table = description.FindTable(S(row.table));
  ASSERT_NE(table, nullptr);
  ASSERT_LT(row.position, table->FieldCount());
  const TOrlDataBaseField& field = *table->GetField(row.position);
  EXPECT_EQ(field.Name(), S(row.field));
  EXPECT_EQ(field.DataType(), row.dataType);
  EXPECT_EQ(field.Length(), row.length);
  EXPECT_EQ(field.LengthType, row.lengthType);
  EXPECT_EQ(field.Flags, row.flags);
  EXPECT_EQ(field.MultiLingual, row.multiLingual);
  EXPECT_EQ(field.CaptionText, S(row.caption));
}

// B_EMPF1 at position 3 and B_EMPF12 at 14 show the numbered address block taking the captions in
// turn. B_EMPF20 at 22 has its own caption, and B_ABS1 at 23 starts a second block, again
// captioned "!!Name". The name generator turns each row's name into the test name, so the names
// must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Rows, OrlSystemTablesRowTest,
    testing::Values(
        RowCase{"MultilingualText", 6.1L, "MAT", 2, "M_TEXTNR", dtString, 24, ltMatNr, 21, true,
                "!!Benennung"},
        RowCase{"ArrayFlag", 6.1L, "KATALOG", 15, "K_BMK", dtString, 24, ltMatNr, 77, false,
                "!!BMK Verlinkung"},
        RowCase{"FirstAddressField", 6.1L, "BEST_H", 3, "B_EMPF1", dtString, 50, ltTextLang, 13,
                false, "!!Name"},
        RowCase{"LastAddressCaption", 6.1L, "BEST_H", 14, "B_EMPF12", dtString, 50, ltTextLang,
                13, false, "!!Kundennummer"},
        RowCase{"ExtraAddressField", 6.1L, "BEST_H", 22, "B_EMPF20", dtString, 50, ltTextLang, 13,
                false, "!!Zusatzfeld"},
        RowCase{"SecondAddressBlock", 6.1L, "BEST_H", 23, "B_ABS1", dtString, 50, ltTextLang, 13,
                false, "!!Name"},
        RowCase{"NumberedOrderColumn", 5.2L, "BESTELL", 26, "B_FELD20", dtString, 50, ltTextLang,
                13, false, "!!Bestellung Spalte20"},
        RowCase{"PriceColumn", 6.1L, "PREISE", 3, "P_PREIS", dtPreis, 24, ltMatNr, 13, false,
                "!!Preis"},
        RowCase{"LanguageFieldFrom6", 6.0L, "SPRACHE", 0, "S_FELD", dtString, 40, ltUserDefined,
                15, false, "!!Datenbankfeld"},
        RowCase{"LanguageFieldBelow6", 5.9L, "SPRACHE", 0, "S_FELD", dtString, 20, ltUserDefined,
                15, false, "!!Datenbankfeld"},
        RowCase{"ChainRunningNumberThird", 5.7L, "S_CHAIN", 2, "SC_LFDNR", dtString, 5, ltLfdnr,
                13, false, "!!Baugruppe Laufende Nummer"},
        RowCase{"InactiveAfterTimeStamp", 5.8L, "USERGROUP", 4, "U_INACTIVE", dtBoolean, 1,
                ltBoolLen, 15, false, "!!Inaktiv"}),
    [](const testing::TestParamInfo<RowCase>& row) { return std::string(row.param.name); });

TEST(OrlSystemTablesTest, VersionedColumnsAndKeys) {
  // A table missing from the build yields an empty list instead of a null dereference.
  const auto fieldNames = [](const TOrlDataBaseDescription& description, const char* table) {
    QStringList names;
    const TOrlDataBaseTable* found = description.FindTable(S(table));
    for (int i = 0; found != nullptr && i < found->FieldCount(); ++i)
      names << found->GetField(i)->Name();
    return names;
  };
  const auto primaryKey = [](const TOrlDataBaseDescription& description, const char* table) {
    QStringList names;
    description.GetPrimaryKeyFields(S(table), names);
    return names;
  };
  // Each pair of builds straddles one boundary: 5.2 and 5.3, 4.8 and 4.9, 5.6 and 5.7.
  TOrlDataBaseDescription at52, at53, at48, at49, at56, at57;
  Build(at52, 5.2L);
  Build(at53, 5.3L);
  Build(at48, 4.8L);
  Build(at49, 4.9L);
  Build(at56, 5.6L);
  Build(at57, 5.7L);

  // BESTELL: the twenty order columns below 5.3, the path from 5.3, never both.
  EXPECT_TRUE(fieldNames(at52, "BESTELL").contains(S("B_FELD1")));
  EXPECT_FALSE(fieldNames(at52, "BESTELL").contains(S("B_PATH")));
  EXPECT_FALSE(fieldNames(at53, "BESTELL").contains(S("B_FELD1")));
  EXPECT_EQ(fieldNames(at53, "BESTELL").last(), S("B_PATH"));

  // PREISE: the schematic order number joins the key at 4.9.
  EXPECT_EQ(primaryKey(at48, "PREISE").join(QLatin1Char(',')), S("P_MATNR,P_MVER,P_WKZ,P_IDKEY"));
  EXPECT_EQ(primaryKey(at49, "PREISE").join(QLatin1Char(',')),
            S("P_MATNR,P_MVER,P_WKZ,P_IDKEY,P_EORDERNO"));

  // S_CHAIN: the running number is the third column and in the key from 5.7.
  EXPECT_FALSE(fieldNames(at56, "S_CHAIN").contains(S("SC_LFDNR")));
  // At 5.7, SC_LFDNR enters the key in third place, so the key grows from nine fields to ten.
  EXPECT_EQ(primaryKey(at56, "S_CHAIN").size(), 9);
  EXPECT_EQ(primaryKey(at57, "S_CHAIN").size(), 10);
  EXPECT_EQ(primaryKey(at57, "S_CHAIN").at(2), S("SC_LFDNR"));
  EXPECT_EQ(at57.FindTable(S("S_CHAIN"))->IndexCount(), 2);
}

TEST(OrlSystemTablesTest, WhatHoldsForEveryTable) {
  TOrlDataBaseDescription description;
  Build(description, 6.1L);
  // Only these tables may lack T_STAMP. The equality below fails both when another table lacks the
  // field and when one of these has it.
  const std::set<QString> withoutTimeStamp = {S("TREEID"), S("TREEMOD")};
  for (int i = 0; i < description.TableCount(); ++i) {
    const TOrlDataBaseTable& table = *description.GetTable(i);
    SCOPED_TRACE(table.Name.toStdString());
    EXPECT_FALSE(table.IsUserTable());  // none is a configured table
    EXPECT_EQ(table.HasField(S("T_STAMP")), !withoutTimeStamp.contains(table.Name));
    EXPECT_EQ(table.UserIndexCount(), 0);
    EXPECT_NE(table.GetPrimaryIndex(), nullptr);
  }
}

TEST(OrlSystemTablesTest, LengthsAreNormalisedAfterTheTablesAreAdded) {
  // An override on the description reaches every built-in field of its length type, fixed or
  // not; multilingual fields keep the text-number length.
  TOrlDataBaseDescription description;
  // The override is in place before any table is added, so the lengths must be applied once the
  // tables exist.
  description.LengthOverrides[ltTextKurz] = 12;
  Build(description, 6.1L);
  // The reference length is read from the same build rather than fixed, so multilingual fields are
  // checked against whatever S_TEXTNR gets.
  const int textIdLength = description.FindField(S("SPRACHE"), S("S_TEXTNR"))->Length();
  int shortTexts = 0;
  for (int i = 0; i < description.TableCount(); ++i) {
    const TOrlDataBaseTable& table = *description.GetTable(i);
    for (int j = 0; j < table.FieldCount(); ++j) {
      const TOrlDataBaseField& field = *table.GetField(j);
      SCOPED_TRACE(table.Name.toStdString() + "." + field.Name().toStdString());
      if (field.LengthType == ltTextKurz) {
        EXPECT_EQ(field.Length(), 12);
        ++shortTexts;
      }
      if (field.MultiLingual) {
        EXPECT_EQ(field.Length(), textIdLength);
      }
      if (field.DataType() == dtBoolean) {
        EXPECT_EQ(field.Length(), 1);
        EXPECT_EQ(field.LengthType, ltBoolLen);
      }
    }
  }
  // Sixteen ltTextKurz fields are expected at 6.1, which keeps the override check from passing
  // with no fields at all.
  EXPECT_EQ(shortTexts, 16);
}

TEST(OrlSystemTablesTest, ThePriceTypeIsForcedRightAfterThePriceTable) {
  for (long double version : {3.0L, 4.9L, 6.1L}) {
    SCOPED_TRACE(std::to_string(double(version)));
    TOrlDataBaseDescription description;
    struct Call {
      QString table, field;
      TOrlDataType type;
      QString lastTable;
      int lastTableIndexes;
    };
    std::vector<Call> calls;
    // The callback reads the description while it is being built, recording which table was added
    // last and how many indexes it had at that moment.
    AddSystemTables(description, version,
                    [&](const QString& table, const QString& field, TOrlDataType type) {
                      const TOrlDataBaseTable& last =
                          *description.GetTable(description.TableCount() - 1);
                      calls.push_back({table, field, type, last.Name, last.IndexCount()});
                    });
    // The callback fires exactly once at each version tried.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].table, S("PREISE"));
    EXPECT_EQ(calls[0].field, S("P_PREIS"));
    EXPECT_EQ(calls[0].type, dtPreis);
    // PREISE is complete and nothing after it is there yet.
    EXPECT_EQ(calls[0].lastTable, S("PREISE"));
    EXPECT_EQ(calls[0].lastTableIndexes, 1);
    // HISTORY follows PREISE directly in the finished description.
    EXPECT_EQ(description.GetTable(description.IndexOfTable(S("PREISE")) + 1)->Name,
              S("HISTORY"));
  }
}

struct UserTableCase {
  const char* name;
  const char* table;
  long double version;
  bool userData;
};

void PrintTo(const UserTableCase& row, std::ostream* out) { *out << row.name; }

class OrlSystemTablesUserTableTest : public testing::TestWithParam<UserTableCase> {};

TEST_P(OrlSystemTablesUserTableTest, IsUserDataTable) {
  const UserTableCase& row = GetParam();
  EXPECT_EQ(IsUserDataTable(S(row.table), row.version), row.userData);
}

// Names match exactly: case and trailing blanks matter. SBADR and SBDETAIL count as user data only
// from 4.9, and USERSETTINGS only from 5.9, which also holds when 5.9 comes as a double.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrlSystemTablesUserTableTest,
    testing::Values(UserTableCase{"OrdersAtAnyVersion", "BESTELL", 3.0L, true},
                    UserTableCase{"OrderHeads", "BEST_H", 3.0L, true},
                    UserTableCase{"Notes", "NOTIZ", 6.1L, true},
                    UserTableCase{"Prices", "PREISE", 6.1L, true},
                    UserTableCase{"NamesCompareExactly", "bestell", 6.1L, false},
                    UserTableCase{"NoBlanksAround", "PREISE ", 6.1L, false},
                    UserTableCase{"AddressesBelow49", "SBADR", 4.8L, false},
                    UserTableCase{"AddressesFrom49", "SBADR", 4.9L, true},
                    UserTableCase{"CartDetailsBelow49", "SBDETAIL", 4.8L, false},
                    UserTableCase{"CartDetailsFrom49", "SBDETAIL", 4.9L, true},
                    UserTableCase{"SettingsBelow59", "USERSETTINGS", 5.8L, false},
                    UserTableCase{"SettingsFrom59", "USERSETTINGS", 5.9L, true},
                    UserTableCase{"SettingsFrom59AsDouble", "USERSETTINGS", 5.9, true},
                    UserTableCase{"CatalogueData", "MAT", 6.1L, false},
                    UserTableCase{"UnknownTable", "KUNDEN", 6.1L, false}),
    [](const testing::TestParamInfo<UserTableCase>& row) {
      return std::string(row.param.name);
    });

}  // namespace
