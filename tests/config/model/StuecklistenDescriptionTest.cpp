// The parts-list layout of the database description unit: columns, column lists with their
// matrix options, levels, the whole description and the cache of built descriptions.
#include "config/model/ORLDataBaseDescription.h"

#include "tests/config/model/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Returns a column the caller owns, ready to be moved into Add or Insert.
std::unique_ptr<TStuecklistenFeld> Column(const char* name) {
  auto column = std::make_unique<TStuecklistenFeld>();
  column->SetName(S(name));
  return column;
}

// Names are collected in list order, so comparisons also check order.
QStringList Names(const TStuecklistenFelder& columns) {
  QStringList names;
  for (int i = 0; i < columns.Count(); ++i) names.append(columns.GetItem(i)->Name());
  return names;
}

TEST(TStuecklistenFeld, NewColumnDefaultsAndDeepAssign) {
  const TStuecklistenFeld fresh;
  EXPECT_TRUE(fresh.StdBreite);
  EXPECT_EQ(fresh.Breite, 0);
  EXPECT_TRUE(fresh.StdText);
  EXPECT_TRUE(fresh.Visible);
  EXPECT_TRUE(fresh.Editing);
  EXPECT_FALSE(fresh.MussFeld);
  EXPECT_FALSE(fresh.MultiLingual);
  EXPECT_EQ(fresh.CharCase, 0);

  TStuecklistenFeld source;
  source.SetName(S("KATALOG.K_MATNR"));
  source.Text.SetText(S("DE"), S("Sachnummer"));
  source.CharCase = 1;
  source.Breite = 80;
  source.Visible = false;
  source.MultiLingual = true;
  source.Array = true;
  source.ExportName = S("partno");
  source.OnlyTextIdAllowed = true;
  TStuecklistenFeld copy;
  copy.Assign(source);
  // The source text changes after Assign; the copy keeping "Sachnummer" shows it holds its own
  // texts.
  source.Text.SetText(S("DE"), S("changed"));
  EXPECT_EQ(copy.Name(), S("KATALOG.K_MATNR"));
  EXPECT_EQ(copy.Text.GetText(S("DE")), S("Sachnummer"));
  EXPECT_EQ(copy.CharCase, 1);
  EXPECT_EQ(copy.Breite, 80);
  EXPECT_FALSE(copy.Visible);
  EXPECT_TRUE(copy.MultiLingual);
  EXPECT_TRUE(copy.Array);
  EXPECT_EQ(copy.ExportName, S("partno"));
  EXPECT_TRUE(copy.OnlyTextIdAllowed);
}

TEST(TStuecklistenFeld, TableAndFieldPartsSplitAtTheFirstDot) {
  const struct {
    const char* name;
    const char* table;
    const char* field;
  } cases[] = {{"KATALOG.K_MATNR", "KATALOG", "K_MATNR"},
               {"K_MATNR", "", ""},
               {"A.B.C", "A", "B.C"},
               {".X", "", "X"},
               {"[Bild].[x]", "[Bild]", "[x]"}};
  for (const auto& c : cases) {
    TStuecklistenFeld column;
    column.SetName(S(c.name));
    EXPECT_EQ(column.GetTablePart(), S(c.table)) << c.name;
    EXPECT_EQ(column.GetFieldPart(), S(c.field)) << c.name;
  }
}

TEST(IsBracketedName, NeedsAnOpeningAndAClosingBracket) {
  // Only the first and last characters count: a leading blank fails, "[]" passes although it is
  // empty, and a lone "[" fails because it cannot be both ends.
  const std::pair<const char*, bool> cases[] = {{"[", false},  {"[x", false},   {"x]", false},
                                                {"]", false},  {"", false},     {"[]", true},
                                                {"[a]", true}, {"[a.b]", true}, {" [a]", false}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(IsBracketedName(S(text)), expected) << text;
}

TEST(TStuecklistenFelderMatrixOptionen, TheProductDialogExistsExactlyWhileEnabled) {
  TStuecklistenFelderMatrixOptionen matrix;
  EXPECT_FALSE(matrix.Enabled());
  EXPECT_EQ(matrix.Width, 3);
  EXPECT_EQ(matrix.Height, 15);
  EXPECT_EQ(matrix.ProductDialog(), nullptr);

  matrix.SetEnabled(true);
  TStuecklistenFelder* dialog = matrix.ProductDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->Add(Column("MAT.M_MATNR"));
  // Enabling again keeps the same dialog and its column; disabling drops it, and the pointer
  // becomes null.
  matrix.SetEnabled(true);
  EXPECT_EQ(matrix.ProductDialog(), dialog);
  EXPECT_EQ(matrix.ProductDialog()->Count(), 1);
  matrix.SetEnabled(false);
  EXPECT_EQ(matrix.ProductDialog(), nullptr);

  matrix.SetEnabled(true);
  matrix.Width = 5;
  matrix.HeadingText.SetText(S("DE"), S("Kopf"));
  matrix.HeadingFields = {S("MAT.M_VER")};
  // Reset disables the matrix, drops the dialog and restores the defaults, including emptied
  // heading text and fields.
  matrix.Reset();
  EXPECT_FALSE(matrix.Enabled());
  EXPECT_EQ(matrix.ProductDialog(), nullptr);
  EXPECT_EQ(matrix.Width, 3);
  EXPECT_EQ(matrix.HeadingText.Count(), 0);
  EXPECT_TRUE(matrix.HeadingFields.isEmpty());
}

TEST(TStuecklistenFelderMatrixOptionen, AssignFromAnEnabledSourceCreatesAndFillsTheProductDialog) {
  TStuecklistenFelderMatrixOptionen source;
  source.SetEnabled(true);
  source.Width = 4;
  source.Height = 20;
  source.HeadingFields = {S("A.B")};
  source.ProductDialog()->Add(Column("MAT.M_MATNR"));
  source.ProductDialog()->Add(Column("MAT.M_VER"));

  TStuecklistenFelderMatrixOptionen target;
  target.Assign(source);
  ASSERT_TRUE(target.Enabled());
  ASSERT_NE(target.ProductDialog(), nullptr);
  // The target gets a dialog list of its own, filled with copies of the source's columns.
  EXPECT_NE(target.ProductDialog(), source.ProductDialog());
  EXPECT_EQ(Names(*target.ProductDialog()), QStringList({S("MAT.M_MATNR"), S("MAT.M_VER")}));
  EXPECT_EQ(target.Width, 4);
  EXPECT_EQ(target.Height, 20);
  EXPECT_EQ(target.HeadingFields, QStringList({S("A.B")}));

  // Assigning a default object disables the target and drops its dialog.
  target.Assign(TStuecklistenFelderMatrixOptionen());
  EXPECT_FALSE(target.Enabled());
  EXPECT_EQ(target.ProductDialog(), nullptr);
}

TEST(TStuecklistenFelder, RemoveByNameRemovesEveryExactMatch) {
  TStuecklistenFelder columns;
  columns.Add(Column("A.B"));
  columns.Add(Column("C.D"));
  columns.Add(Column("A.B"));
  columns.Insert(1, Column("a.b"));
  EXPECT_EQ(Names(columns), QStringList({S("A.B"), S("a.b"), S("C.D"), S("A.B")}));
  // RemoveByName removes both exact "A.B" entries and leaves "a.b"; "c.d" then removes nothing.
  columns.RemoveByName(S("A.B"));
  EXPECT_EQ(Names(columns), QStringList({S("a.b"), S("C.D")}));
  columns.RemoveByName(S("c.d"));
  EXPECT_EQ(columns.Count(), 2);
  columns.Delete(0);
  EXPECT_EQ(Names(columns), QStringList({S("C.D")}));
  // With one column left, Delete(1) and Insert(3) are both outside the list and throw.
  EXPECT_THROW(columns.Delete(1), EListError);
  EXPECT_THROW(columns.Insert(3, Column("X.Y")), EListError);
}

TEST(TStuecklistenFelder, ClearAndAssignReplaceColumnsMatrixAndKeys) {
  TStuecklistenFelder source;
  source.Add(Column("KATALOG.K_POS"));
  source.Matrix.SetEnabled(true);
  source.KeyFeld = S("KATALOG.K_POS");
  source.KeyFeld3D = S("KATALOG.K_BMK");

  TStuecklistenFelder copy;
  copy.Add(Column("OLD.X"));
  // Assign replaces the old column and copies the matrix and both key fields.
  copy.Assign(&source);
  EXPECT_EQ(Names(copy), QStringList({S("KATALOG.K_POS")}));
  // The copied column is a separate object, not the source's.
  EXPECT_NE(copy.GetItem(0), source.GetItem(0));
  EXPECT_TRUE(copy.Matrix.Enabled());
  EXPECT_EQ(copy.KeyFeld, S("KATALOG.K_POS"));
  EXPECT_EQ(copy.KeyFeld3D, S("KATALOG.K_BMK"));

  copy.Assign(&copy);  // into itself: nothing lost
  EXPECT_EQ(copy.Count(), 1);

  // Assign(nullptr) empties the columns, disables the matrix and clears both key fields.
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 0);
  EXPECT_FALSE(copy.Matrix.Enabled());
  EXPECT_EQ(copy.KeyFeld, QString());
  EXPECT_EQ(copy.KeyFeld3D, QString());
}

TEST(TEbenenDaten, NewLevelDefaults) {
  const TEbenenDaten level;
  EXPECT_EQ(level.LinkColor[0], 0x0000FFFFu);  // yellow: red 255, green 255, blue 0
  EXPECT_EQ(level.LinkColor[1], 0x008080FFu);  // light red: 255, 128, 128
  EXPECT_EQ(level.LinkColor[2], 0x0000FF00u);  // green
  EXPECT_EQ(level.LinkColor[3], 0x008080FFu);
  for (const std::uint8_t form : level.LinkForm) EXPECT_EQ(form, 5);
  EXPECT_FALSE(level.IconTransparent);
  EXPECT_FALSE(level.Matrix.Enabled());
  EXPECT_EQ(level.Matrix.Width, 3);
  EXPECT_EQ(level.Matrix.Height, 15);
  // A level is itself a column list, and it starts empty with no key field.
  EXPECT_EQ(level.Count(), 0);
  EXPECT_EQ(level.KeyFeld, QString());
}

// Moves every copyable setting away from its default, so any setting that Assign misses shows up
// as a failure.
std::unique_ptr<TEbenenDaten> Level(const char* name) {
  auto level = std::make_unique<TEbenenDaten>();
  level->Name = S(name);
  level->Text.SetText(S("DE"), S("Ebene ") + S(name));
  level->SortFeld = S("KATALOG.K_SEQNR");
  level->BlattIndexFeld = S("IMAGES.I_BLATT");
  level->LinkColor[2] = 0x00123456;
  level->LinkForm[3] = 1;
  level->UeberschriftText.SetText(S("EN"), S("Heading"));
  level->UeberschriftFelder = {S("MAT.M_MATNR")};
  level->UeberschriftText2.SetText(S("EN"), S("Second"));
  level->UeberschriftFelder2 = {S("MAT.M_VER")};
  level->Icon = S("level.png");
  level->IconTransparent = true;
  level->ReservedFlag = true;
  level->Add(Column("KATALOG.K_POS"));
  level->KeyFeld = S("KATALOG.K_POS");
  return level;
}

TEST(TStuecklistenDescription, AssignCopiesEveryLevelDeeplyAndTheStandardLevel) {
  TStuecklistenDescription source;
  source.AddLevel(Level("1"));
  source.AddLevel(Level("2"));
  source.StdEbene = S("2");

  TStuecklistenDescription copy;
  copy.AddLevel(Level("old"));
  copy.StdEbene = S("old");
  copy.Assign(source);
  // Changing the source's text and column name after Assign, with the copy keeping the old values,
  // shows that levels and their columns are copied rather than shared.
  source.GetLevel(0)->Text.SetText(S("DE"), S("changed"));
  source.GetLevel(0)->GetItem(0)->SetName(S("changed"));

  ASSERT_EQ(copy.LevelCount(), 2);
  EXPECT_EQ(copy.StdEbene, S("2"));
  const TEbenenDaten& level = *copy.GetLevel(0);
  EXPECT_EQ(level.Name, S("1"));
  EXPECT_EQ(level.Text.GetText(S("DE")), S("Ebene 1"));
  EXPECT_EQ(level.SortFeld, S("KATALOG.K_SEQNR"));
  EXPECT_EQ(level.BlattIndexFeld, S("IMAGES.I_BLATT"));
  EXPECT_EQ(level.LinkColor[2], 0x00123456u);
  EXPECT_EQ(level.LinkForm[3], 1);
  EXPECT_EQ(level.UeberschriftText.GetText(S("EN")), S("Heading"));
  EXPECT_EQ(level.UeberschriftFelder, QStringList({S("MAT.M_MATNR")}));
  EXPECT_EQ(level.UeberschriftText2.GetText(S("EN")), S("Second"));
  EXPECT_EQ(level.UeberschriftFelder2, QStringList({S("MAT.M_VER")}));
  EXPECT_EQ(level.Icon, S("level.png"));
  EXPECT_TRUE(level.IconTransparent);
  EXPECT_TRUE(level.ReservedFlag);
  EXPECT_EQ(Names(level), QStringList({S("KATALOG.K_POS")}));
  EXPECT_EQ(level.KeyFeld, S("KATALOG.K_POS"));

  copy.Clear();
  EXPECT_EQ(copy.LevelCount(), 0);
  EXPECT_EQ(copy.StdEbene, S("2"));  // Clear keeps the standard level
  // After Clear, GetLevel(0) refuses the position and throws.
  EXPECT_THROW(copy.GetLevel(0), EListError);
}

TEST(TStuecklistenDescriptionCache, PutReplacesUnderAnExactName) {
  TStuecklistenDescriptionCache cache;
  auto first = std::make_shared<TRefStuecklistenDescription>();
  // The weak pointer lets the test see whether the cache released the first description once it
  // was replaced.
  const std::weak_ptr<TRefStuecklistenDescription> firstWatch = first;
  cache.Put(S("Variant"), std::move(first));
  auto second = std::make_shared<TRefStuecklistenDescription>();
  second->GetDescription()->StdEbene = S("second");
  cache.Put(S("Variant"), second);

  EXPECT_EQ(cache.Count(), 1);
  EXPECT_TRUE(firstWatch.expired());  // the replaced reference was released
  EXPECT_EQ(cache.Get(S("Variant")), second);
  // Lookups are case-sensitive, so "variant" and "VARIANT" find nothing.
  EXPECT_EQ(cache.Get(S("variant")), nullptr);
  EXPECT_EQ(cache.IndexOf(S("VARIANT")), -1);

  cache.Put(QString(), std::make_shared<TRefStuecklistenDescription>());  // the base configuration
  EXPECT_EQ(cache.Count(), 2);
  // The empty name is an ordinary key and is appended after "Variant" at index 1.
  EXPECT_EQ(cache.IndexOf(QString()), 1);

  // This reference is taken before Clear, and the check at the end shows it outlives the cache
  // entry.
  const IRefStuecklistenDescription held = cache.Get(S("Variant"));
  cache.Clear();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.Get(S("Variant")), nullptr);
  EXPECT_EQ(held->GetDescription()->StdEbene, S("second"));  // a holder keeps its description
}

}  // namespace
