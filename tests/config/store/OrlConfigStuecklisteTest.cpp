/*
 * Tests how the configuration object reads and writes parts-list descriptions: levels, their
 * column lists, matrix options and product dialogs. The Describe helpers flatten a description
 * into text lines that cover every setting, so one assertion compares a whole read-back with what
 * was written. Tests open XML documents through the ConfigObjectTest fixture and read them with
 * ReadStuecklistenDescription or ReadStuecklistenFelder. They check the stored keys, one file
 * write per operation, the old column forms, and the cache that GetStuecklistenDescription keeps
 * for each read variant.
 */
#include "config/store/OrlConfig.h"

#include "tests/config/model/ModelTestSupport.h"
#include "tests/config/store/ConfigObjectTest.h"
#include "tests/config/store/DescriptionText.h"
#include "tests/support/ManualClockScope.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

using testsupport::DescribeTexts;
using testsupport::Lines;

// The key of a standalone column list, shared by the list tests.
const QString kList = QStringLiteral("INSTALL\\Liste");

// A column list with every setting, its matrix options and product dialog included.
QStringList DescribeColumns(const TStuecklistenFelder& list) {
  // The first line holds both key fields. With an empty 3D key it reads "key KATALOG.K_POS / ".
  QStringList lines{QStringLiteral("key %1 / %2").arg(list.KeyFeld, list.KeyFeld3D)};
  for (int i = 0; i < list.Count(); ++i) {
    const TStuecklistenFeld& c = *list.GetItem(i);
    // Each arg fills the lowest placeholder still open. std= joins StdBreite and StdText. flags=
    // is sixteen digits in the order Visible, InLinksAnzeigen, InFlyerAnzeigen,
    // InRelatedInfoAnzeigen, MussFeld, Editing, ColumnFilterEnabled, SearchDisjunctive,
    // Verwendungsfeld, InExport, NoManEdit, Accumulation, ExactSearch, OnlyTextIdAllowed,
    // MultiLingual, Array. So 1000010000000000 means only Visible and Editing are set.
    lines << QStringLiteral("%1 {%2} width=%3 std=%4%5 flags=%6%7%8%9%10%11%12%13%14%15%16%17%18%19%20%21 case=%22")
                 .arg(c.Name(), DescribeTexts(c.Text))
                 .arg(c.Breite)
                 .arg(int(c.StdBreite))
                 .arg(int(c.StdText))
                 .arg(int(c.Visible))
                 .arg(int(c.InLinksAnzeigen))
                 .arg(int(c.InFlyerAnzeigen))
                 .arg(int(c.InRelatedInfoAnzeigen))
                 .arg(int(c.MussFeld))
                 .arg(int(c.Editing))
                 .arg(int(c.ColumnFilterEnabled))
                 .arg(int(c.SearchDisjunctive))
                 .arg(int(c.Verwendungsfeld))
                 .arg(int(c.InExport))
                 .arg(int(c.NoManEdit))
                 .arg(int(c.Accumulation))
                 .arg(int(c.ExactSearch))
                 .arg(int(c.OnlyTextIdAllowed))
                 .arg(int(c.MultiLingual))
                 .arg(int(c.Array))
                 .arg(int(c.CharCase)) +
                 QStringLiteral(" texts=%1|%2|%3").arg(c.Sprache, c.URLParamName, c.ExportName);
  }
  const TStuecklistenFelderMatrixOptionen& m = list.Matrix;
  // A disabled matrix adds no lines, so its other settings never affect a comparison.
  if (m.Enabled()) {
    lines << QStringLiteral("matrix %1x%2 {%3} %4").arg(m.Width).arg(m.Height).arg(DescribeTexts(m.HeadingText), m.HeadingFields.join(u','));
    // The product dialog is described by the same function and indented, so its columns cannot be
    // mistaken for the list's own.
    for (const QString& line : DescribeColumns(*m.ProductDialog())) lines << QStringLiteral("  ") + line;
  }
  return lines;
}

// Lists the standard level, then each level's header line, its link lines and its columns.
QStringList DescribeLevels(const TStuecklistenDescription& description) {
  QStringList lines{QStringLiteral("standard %1").arg(description.StdEbene)};
  for (int i = 0; i < description.LevelCount(); ++i) {
    const TEbenenDaten& l = *description.GetLevel(i);
    lines << QStringLiteral("level %1 {%2} sort=%3 sheet=%4 {%5} %6 {%7} %8 icon=%9 transparent=%10")
                 .arg(l.Name, DescribeTexts(l.Text), l.SortFeld, l.BlattIndexFeld, DescribeTexts(l.UeberschriftText),
                      l.UeberschriftFelder.join(u','), DescribeTexts(l.UeberschriftText2), l.UeberschriftFelder2.join(u','),
                      l.Icon)
                 .arg(int(l.IconTransparent));
    // One line per LinkColor entry, paired with the LinkForm entry of the same index.
    for (std::size_t n = 0; n < l.LinkColor.size(); ++n)
      lines << QStringLiteral("  link %1: %2 %3").arg(n).arg(l.LinkColor[n]).arg(int(l.LinkForm[n]));
    lines << DescribeColumns(l);
  }
  return lines;
}

// Builds a named column whose width and German text are easy to recognise, then applies the
// optional setter.
std::unique_ptr<TStuecklistenFeld> Column(const char* name, const std::function<void(TStuecklistenFeld&)>& set = {}) {
  auto column = std::make_unique<TStuecklistenFeld>();
  column->SetName(S(name));
  // Names of no database field: the read-back keeps what was stored.
  column->StdBreite = false;
  // 17 differs from the default width of 50 shown in the read tests, so a lost width shows in the
  // comparison.
  column->Breite = 17;
  column->Text.SetText(QStringLiteral("DE"), S(name) + QStringLiteral(" text"));
  if (set) set(*column);
  return column;
}

// Every column setting away from its default.
void SetEverything(TStuecklistenFeld& c) {
  c.StdText = false;
  c.Visible = false;
  c.InLinksAnzeigen = c.InFlyerAnzeigen = c.InRelatedInfoAnzeigen = c.MussFeld = true;
  c.Editing = false;
  c.ColumnFilterEnabled = c.SearchDisjunctive = c.Verwendungsfeld = c.InExport = c.NoManEdit = true;
  c.Accumulation = c.ExactSearch = c.OnlyTextIdAllowed = true;
  c.CharCase = 2;
  c.Sprache = QStringLiteral("EN");
  c.URLParamName = QStringLiteral("part");
  c.ExportName = QStringLiteral("Part");
}

// Adds helpers that list a key's direct children and read a column list fresh from the file.
class OrlConfigStuecklisteTest : public testsupport::ConfigObjectTest {
 protected:
  QStringList children(const QString& key) {
    QStringList names;
    config_.GetChildNames(key, names);
    return names;
  }
  QStringList readList(const QString& key) {
    TStuecklistenFelder list;
    config_.ReadStuecklistenFelder(key, list);
    return DescribeColumns(list);
  }
};

TEST_F(OrlConfigStuecklisteTest, LevelsAreNamedByTheirChildWithoutItsFirstCharacter) {
  // Stored values carry a leading type letter that the reads strip: sEins reads as Eins, i255 as
  // 255 and lsA|sB as the list A, B.
  const QString main = open(
      "<DATABASE><Stueckliste><StdEbene>sA</StdEbene><Ebenen>"
      "<K1><Text><DE>sEins</DE></Text><SortFeld>sKATALOG.K_POS</SortFeld><UeberschriftFelder>lsA|sB</UeberschriftFelder>"
      "<Icon Transparent=\"0\">sone.png</Icon><LinkColor0>i255</LinkColor0><LinkForm3>i2</LinkForm3></K1>"
      "<KA></KA><Ebene1><SortFeld>sunread</SortFeld></Ebene1></Ebenen></Stueckliste></DATABASE>");
  TStuecklistenDescription description;
  config_.ReadStuecklistenDescription(description);
  // The stored icon name is resolved against the folder of the main file.
  const QString icon = QDir(QFileInfo(main).path()).filePath(QStringLiteral("one.png"));
  // K1 becomes level 1, KA becomes level A, and Ebene1 becomes level bene1, with its SortFeld left
  // unread. LinkColor0 and LinkForm3 replace only their own entries, and every other entry keeps
  // the level default.
  EXPECT_EQ(Lines(DescribeLevels(description)),
            Lines({
                S("standard A"),
                S("level 1 {DE=Eins} sort=KATALOG.K_POS sheet= {} A,B {}  icon=") + icon + S(" transparent=0"),
                S("  link 0: 255 5"), S("  link 1: 8421631 5"), S("  link 2: 65280 5"), S("  link 3: 8421631 2"),
                S("key KATALOG.K_POS / "),
                S("level A {} sort= sheet= {}  {}  icon= transparent=1"),
                S("  link 0: 65535 5"), S("  link 1: 8421631 5"), S("  link 2: 65280 5"), S("  link 3: 8421631 5"),
                S("key KATALOG.K_POS / "),
                // Its settings would be below "Kbene1".
                S("level bene1 {} sort= sheet= {}  {}  icon= transparent=1"),
                S("  link 0: 65535 5"), S("  link 1: 8421631 5"), S("  link 2: 65280 5"), S("  link 3: 8421631 5"),
                S("key KATALOG.K_POS / "),
            }));
}

TEST_F(OrlConfigStuecklisteTest, TheFirstChildTellsTheStoredFormOfALevelsColumns) {
  struct Row {
    const char* name;
    QByteArray columns;  // the content of the level's Felder
    QStringList expected;
  };
  // What a column with nothing stored reads back as, after its name: width 50, both std flags set,
  // and only Visible and Editing on.
  const QString defaults = S(" {} width=50 std=11 flags=1000010000000000 case=0 texts=||");
  // Children named by column are the old form. A first child named Feld1 switches to the numbered
  // form, where only the child count matters and columns are read as Feld1 to FeldN. So the child
  // named Other is read as a missing Feld2 and gives a nameless column. Without SaveVersion 2, a
  // stored Editing is ignored. In the old form the level's KeyFeld stays empty.
  const Row rows[] = {
      {"old form", "<Felder SaveVersion=\"2\"><EXTRA.K><StdBreite>bFalse</StdBreite><Breite>i33</Breite>"
                   "<Editing>bFalse</Editing><Verwendungsfeld>bTrue</Verwendungsfeld></EXTRA.K>"
                   "<EXTRA.B></EXTRA.B></Felder><KeyFeld>sunread</KeyFeld>",
       {S("key  / "), S("EXTRA.K {} width=33 std=01 flags=1000000000000000 case=0 texts=||"),
        S("EXTRA.B") + defaults}},
      {"old form before Editing was stored", "<Felder><EXTRA.A><Editing>bFalse</Editing></EXTRA.A></Felder>",
       {S("key  / "), S("EXTRA.A") + defaults}},
      {"a first child of another case", "<Felder><feld1></feld1></Felder>", {S("key  / "), S("feld1") + defaults}},
      {"numbered: children count by number", "<Felder SaveVersion=\"2\"><Feld1><Name>sEXTRA.A</Name>"
                                             "<Editing>bFalse</Editing></Feld1><Other><Name>sEXTRA.B</Name></Other>"
                                             "</Felder>",
       {S("key KATALOG.K_POS / "), S("EXTRA.A {} width=50 std=11 flags=1000000000000000 case=0 texts=||"),
        defaults}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row's content becomes the column list of a single level K1.
    open("<DATABASE><Stueckliste><Ebenen><K1>" + row.columns + "</K1></Ebenen></Stueckliste></DATABASE>");
    TStuecklistenDescription description;
    config_.ReadStuecklistenDescription(description);
    ASSERT_EQ(description.LevelCount(), 1);
    EXPECT_EQ(Lines(DescribeColumns(*description.GetLevel(0))), Lines(row.expected));
  }
}

TEST_F(OrlConfigStuecklisteTest, ColumnsTakeWidthCaptionsAndFlagsFromTheFieldsTheyName) {
  // Z_CAP has size 12, is an array, and has captions in three languages, of which only the two
  // viewer languages are kept.
  open("<VIEWER><LANGUAGES>lsDE|sEN</LANGUAGES></VIEWER><DATABASE><TABLES DefaultLenTextLang=\"80\">"
       "<ZUSATZ><Felder><Z_CAP><Size>i12</Size><Array>bTrue</Array>"
       "<Bezeichnung><DE>sFarbe</DE><EN>sColour</EN><FR>sCouleur</FR></Bezeichnung></Z_CAP></Felder></ZUSATZ></TABLES>"
       "</DATABASE><INSTALL><Liste><Felder>"
       "<Feld1><Name>sMAT.M_TEXTNR</Name><Breite>i5</Breite><StdText>bFalse</StdText></Feld1>"
       "<Feld2><Name>sZUSATZ.Z_CAP</Name><Text><DE>sstored</DE></Text></Feld2>"
       "<Feld3><Name>sZUSATZ.Z_CAP</Name><StdBreite>bFalse</StdBreite><Breite>i7</Breite></Feld3>"
       "<Feld4><Name>sNONE.X</Name><Breite>i9</Breite><Text><DE>sstored</DE></Text></Feld4>"
       "</Felder></Liste></INSTALL>");
  const QStringList lines = readList(kList);
  ASSERT_EQ(lines.size(), 5);
  // A multilingual field's column is as wide as the texts.
  EXPECT_TRUE(lines[1].startsWith(S("MAT.M_TEXTNR {} width=80 std=10 ")));
  // Position fifteen, MultiLingual, is set for this column although nothing stored it.
  EXPECT_TRUE(lines[1].contains(S("1000010000000010 case")));
  // The caption stored in Feld2 is replaced by the field's own captions, and the width comes from
  // the field's size.
  EXPECT_TRUE(lines[2].startsWith(S("ZUSATZ.Z_CAP {DE=Farbe,EN=Colour} width=12 std=11 ")));
  // Position sixteen, Array, comes from the field definition.
  EXPECT_TRUE(lines[2].contains(S("1000010000000001 case")));
  // With StdBreite false, the stored width 7 is kept while the captions still come from the field.
  EXPECT_TRUE(lines[3].startsWith(S("ZUSATZ.Z_CAP {DE=Farbe,EN=Colour} width=7 std=01 ")));
  // A column that names no known field keeps the width and text it stored.
  EXPECT_TRUE(lines[4].startsWith(S("NONE.X {DE=stored} width=9 std=11 ")));
}

TEST_F(OrlConfigStuecklisteTest, AColumnListComesBackWithItsMatrixAndProductDialog) {
  // The stale Matrix\Old key and the third Felder child must not survive the write.
  open("<INSTALL><Liste><Matrix><Old>sx</Old></Matrix><Felder><Feld1></Feld1><Feld2></Feld2><Feld3></Feld3></Felder>"
       "</Liste></INSTALL>");
  TStuecklistenFelder list;
  list.KeyFeld = QStringLiteral("KATALOG.K_VARI");
  list.KeyFeld3D = QStringLiteral("KATALOG.K_3D");
  list.Add(Column("EXTRA.A", SetEverything));
  list.Add(Column("EXTRA.B"));
  list.Matrix.SetEnabled(true);
  list.Matrix.Width = 4;
  list.Matrix.Height = 20;
  list.Matrix.HeadingFields = QStringList{QStringLiteral("EXTRA.A"), QStringLiteral("EXTRA.B")};
  list.Matrix.HeadingText.SetText(QStringLiteral("EN"), QStringLiteral("Heading"));
  list.Matrix.ProductDialog()->Add(Column("EXTRA.C"));
  testsupport::FileWriteCounter counter = writeCounter();
  config_.WriteStuecklistenFelder(kList, list);
  // Columns, matrix and product dialog are all saved in a single file write.
  EXPECT_EQ(counter.writes(), 1);
  EXPECT_EQ(Lines(readList(kList)), Lines(DescribeColumns(list)));
  // Only two children remain, so the write replaced the old column list instead of merging with
  // it.
  EXPECT_EQ(children(kList + QStringLiteral("\\Felder")), (QStringList{S("Feld1"), S("Feld2")}));
  EXPECT_EQ(config_.ReadAttributeInt(kList + QStringLiteral("\\Felder"), QStringLiteral("SaveVersion"), 0), 2);
  EXPECT_EQ(children(kList + QStringLiteral("\\Matrix\\ProductDialog\\Felder")), QStringList{S("Feld1")});
  // Keys left empty are not stored.
  EXPECT_FALSE(config_.KeyExists(kList + QStringLiteral("\\Felder\\Feld2\\Sprache")));

  // Disabling the matrix removes its whole key. The read-back still matches because
  // DescribeColumns skips a disabled matrix.
  list.Matrix.SetEnabled(false);
  config_.WriteStuecklistenFelder(kList, list);
  EXPECT_FALSE(config_.KeyExists(kList + QStringLiteral("\\Matrix")));
  EXPECT_EQ(Lines(readList(kList)), Lines(DescribeColumns(list)));
}

TEST_F(OrlConfigStuecklisteTest, ADescriptionComesBackFromAFileOfTheCurrentFormat) {
  const QString main = open("");
  TStuecklistenDescription written;
  written.StdEbene = QStringLiteral("B");
  auto level = std::make_unique<TEbenenDaten>();
  level->Name = QStringLiteral("A");
  level->Text.SetText(QStringLiteral("DE"), QStringLiteral("Baugruppe"));
  level->SortFeld = QStringLiteral("KATALOG.K_POS");
  level->BlattIndexFeld = QStringLiteral("KATALOG.K_LFDNR");
  level->UeberschriftText.SetText(QStringLiteral("EN"), QStringLiteral("Head"));
  level->UeberschriftFelder = QStringList{QStringLiteral("KATALOG.K_VARI")};
  level->UeberschriftText2.SetText(QStringLiteral("EN"), QStringLiteral("Head 2"));
  level->UeberschriftFelder2 = QStringList{QStringLiteral("KATALOG.K_VER"), QStringLiteral("KATALOG.K_SACH")};
  // An icon inside the main file's folder, to show it is stored relative and read back absolute.
  level->Icon = QDir(QFileInfo(main).path()).filePath(QStringLiteral("icons/a.png"));
  level->IconTransparent = false;
  level->LinkColor = {1, 0x00FFFFFF, 3, 4};
  level->LinkForm = {0, 1, 2, 3};
  level->KeyFeld = QStringLiteral("KATALOG.K_VARI");
  level->Add(Column("EXTRA.A", SetEverything));
  level->Matrix.SetEnabled(true);
  level->Matrix.ProductDialog()->Add(Column("EXTRA.B"));
  written.AddLevel(std::move(level));
  auto second = std::make_unique<TEbenenDaten>();
  second->Name = QStringLiteral("B");
  // A second level with only a name shows that default settings round-trip too.
  written.AddLevel(std::move(second));

  testsupport::FileWriteCounter counter = writeCounter();
  config_.WriteStuecklistenDescription(written);
  EXPECT_EQ(counter.writes(), 1);
  // Each level is stored as "K" followed by its name, which the read strips again.
  EXPECT_EQ(children(QStringLiteral("DATABASE\\Stueckliste\\Ebenen")), (QStringList{S("KA"), S("KB")}));
  EXPECT_EQ(config_.ReadString(QStringLiteral("DATABASE\\Stueckliste\\Ebenen\\KA\\Icon"), QString()),
            QStringLiteral("icons/a.png"));  // relative to the file

  // A separate object reads the file, so the comparison rests on what was written to disk.
  TOrlConfigExe reader;
  ASSERT_TRUE(reader.OpenFile(path_, true));
  TStuecklistenDescription read;
  reader.ReadStuecklistenDescription(read);
  EXPECT_EQ(Lines(DescribeLevels(read)), Lines(DescribeLevels(written)));
}

TEST_F(OrlConfigStuecklisteTest, AFileOfFormatOneZeroKeepsTheOldFormOfTheColumns) {
  // A document marked as format 1.0, which keeps columns in the old form.
  openDocument("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVANE Version=\"1.0\"></KORVANE>");
  TStuecklistenDescription written;
  auto level = std::make_unique<TEbenenDaten>();
  level->Name = QStringLiteral("1");
  level->KeyFeld = QStringLiteral("KATALOG.K_VARI");
  level->Add(Column("EXTRA.A", [](TStuecklistenFeld& c) {
    c.Visible = false;
    c.Editing = false;
    c.Sprache = QStringLiteral("EN");
  }));
  level->Add(Column("EXTRA.B"));
  level->Matrix.SetEnabled(true);
  written.AddLevel(std::move(level));
  config_.WriteStuecklistenDescription(written);
  const QString columns = QStringLiteral("DATABASE\\Stueckliste\\Ebenen\\K1\\Felder");
  // In the old form each child is named after its column.
  EXPECT_EQ(children(columns), (QStringList{S("EXTRA.A"), S("EXTRA.B")}));
  // The old form stores these eleven keys, from StdBreite to Text. None of the later settings,
  // such as ColumnFilterEnabled, appear.
  EXPECT_EQ(children(columns + QStringLiteral("\\EXTRA.A")),
            (QStringList{S("StdBreite"), S("Breite"), S("StdText"), S("Visible"), S("InLinksAnzeigen"),
                         S("InFlyerAnzeigen"), S("InRelatedInfoAnzeigen"), S("MussFeld"), S("Editing"), S("Sprache"),
                         S("Text")}));

  TStuecklistenDescription read;
  config_.ReadStuecklistenDescription(read);
  // The old form keeps neither the level's KeyFeld nor its matrix, so the written side drops them
  // before the comparison.
  written.GetLevel(0)->KeyFeld.clear();
  written.GetLevel(0)->Matrix.SetEnabled(false);
  EXPECT_EQ(Lines(DescribeLevels(read)), Lines(DescribeLevels(written)));
}

TEST_F(OrlConfigStuecklisteTest, EachReadVariantHasItsDescriptionUntilTheCacheAges) {
  testsupport::ManualClockScope clock;
  // Base and variant each hold one level. The variant's Stueckliste carries the Valid mark, so
  // reads under variant V take it.
  open("<DATABASE><Stueckliste><Ebenen><KBase></KBase></Ebenen></Stueckliste></DATABASE>"
       "<Variants><V><DATABASE><Stueckliste Valid=\"true\"><Ebenen><KVariant></KVariant></Ebenen></Stueckliste>"
       "</DATABASE></V></Variants>");
  const auto levelName = [](const TSharedStuecklistenDescription& d) { return d->GetLevel(0)->Name; };
  // Each read variant gets its own cache entry. Equal shared pointers below mean the entry was
  // served again, not rebuilt.
  TSharedStuecklistenDescription base = config_.GetStuecklistenDescription();
  config_.SetReadVariant(QStringLiteral("V"));
  TSharedStuecklistenDescription variant = config_.GetStuecklistenDescription();
  EXPECT_EQ(levelName(base), S("Base"));
  EXPECT_EQ(levelName(variant), S("Variant"));
  // At exactly MaxAgeMs both entries are still served.
  clock.clock().advance(TConfigCacheAge::MaxAgeMs);
  EXPECT_EQ(config_.GetStuecklistenDescription(), variant);
  config_.SetReadVariant(QString());
  EXPECT_EQ(config_.GetStuecklistenDescription(), base);

  clock.clock().advance(1);  // the first entry's age counts for both
  TSharedStuecklistenDescription rebuilt = config_.GetStuecklistenDescription();
  // One millisecond later the base entry is rebuilt as a new object.
  EXPECT_NE(rebuilt, base);
  EXPECT_EQ(levelName(base), S("Base"));  // still whole for whoever holds it
  config_.SetReadVariant(QStringLiteral("V"));
  // The variant entry was rebuilt too, since it shares the first entry's age.
  EXPECT_NE(config_.GetStuecklistenDescription(), variant);
  config_.SetReadVariant(QString());
  EXPECT_EQ(config_.GetStuecklistenDescription(), rebuilt);

  // Changing the database version drops the cached description.
  config_.SetDatabaseVersion(5.9);
  EXPECT_NE(config_.GetStuecklistenDescription(), rebuilt);
  TStuecklistenDescription copy;
  config_.AssignStuecklistenDescriptionTo(copy);
  copy.GetLevel(0)->Name = QStringLiteral("Written");
  // The next get reflects a written description at once.
  config_.WriteStuecklistenDescription(copy);
  EXPECT_EQ(levelName(config_.GetStuecklistenDescription()), S("Written"));
}

}  // namespace
