// The parts-list description in the configuration: the levels below DATABASE\Stueckliste\Ebenen,
// each with its settings and its columns, and column lists with matrix options below any key.
// A level's columns come in two stored forms: numbered children Feld1, Feld2, ... (format
// version 1.1 of the file on), and, in older files, one child per column named by the column.

#include "config/store/OrlConfig.h"

#include "config/store/OrlConfigKeyIo.h"

namespace {

// Key of the levels: each level is a child named "K" followed by the level's name.
const QString kEbenen = QStringLiteral("DATABASE\\Stueckliste\\Ebenen");
// Holds the name of the standard level as a plain string value.
const QString kStdEbene = QStringLiteral("DATABASE\\Stueckliste\\StdEbene");
const QString kFelder = QStringLiteral("Felder");
const QString kSaveVersion = QStringLiteral("SaveVersion");
const QString kMatrix = QStringLiteral("Matrix");
const QString kEnabled = QStringLiteral("Enabled");
const QString kProductDialog = QStringLiteral("ProductDialog");
// Numbered columns are named Feld1, Feld2, ..., counting from 1; ReadStuecklistenLevel also uses
// this prefix to tell the two column forms apart.
const QString kNumberedPrefix = QStringLiteral("Feld");

// The form version of the columns this program writes. Before version 2 a column's Editing was
// not stored, and every column is editable.
constexpr int kWrittenSaveVersion = 2;
constexpr int kEditingStoredFrom = 2;
// Files below this format version keep a level's columns in the old form.
constexpr double kNumberedColumnsFileVersion = 1.1;

// A level named E lives at the child "KE" of kEbenen; ReadStuecklistenDescription drops the
// leading character again to get the name back.
QString LevelKey(const QString& levelName) { return ChildKey(kEbenen, u'K' + levelName); }
// Number 3 gives the child "Feld3" of the columns key.
QString NumberedColumnKey(const QString& columnsKey, int number) {
  return ChildKey(columnsKey, kNumberedPrefix + QString::number(number));
}

// Old: one child per column, named by the column and holding fewer keys. Numbered: children Feld1,
// Feld2, ... that carry every key, the name included.
enum class TColumnForm { Old, Numbered };

// The keys of a column, in the order they are written; the old form holds the first of them.
template <class Io, class Column>
void ColumnKeys(Io& io, Column& column, TColumnForm form) {
  // One template serves reading and writing, and Io decides the direction; the third argument of
  // each call is the value a missing key stands for.
  const bool numbered = form == TColumnForm::Numbered;
  if (numbered) {
    // On reading, the name goes in through SetName, because the writer gets it from the getter
    // Name() and cannot write into it.
    if constexpr (Io::Reads) {
      QString name;
      io.String("Name", name, QString());
      column.SetName(name);
    } else {
      io.String("Name", column.Name(), QString());
    }
  }
  io.Bool("StdBreite", column.StdBreite, true);
  io.Integer("Breite", column.Breite, 50);
  io.Bool("StdText", column.StdText, true);
  io.Bool("Visible", column.Visible, true);
  io.Bool("InLinksAnzeigen", column.InLinksAnzeigen, false);
  io.Bool("InFlyerAnzeigen", column.InFlyerAnzeigen, false);
  io.Bool("InRelatedInfoAnzeigen", column.InRelatedInfoAnzeigen, false);
  io.Bool("MussFeld", column.MussFeld, false);
  // Editing is read in every version; ReadColumn sets it back to true for columns stored before
  // kEditingStoredFrom.
  io.Bool("Editing", column.Editing, true);
  if (numbered) {
    io.Bool("ColumnFilterEnabled", column.ColumnFilterEnabled, false);
    io.Bool("SearchDisjunctive", column.SearchDisjunctive, false);
  }
  io.OptionalString("Sprache", column.Sprache);
  io.Text("Text", column.Text);
  // The old form ends here, so a column written in it loses every key below.
  if (!numbered) return;
  io.Bool("Verwendungsfeld", column.Verwendungsfeld, false);
  io.OptionalString("URLParamName", column.URLParamName);
  io.Bool("InExport", column.InExport, false);
  io.Bool("NoManEdit", column.NoManEdit, false);
  io.Bool("Accumulation", column.Accumulation, false);
  io.Integer("CharCase", column.CharCase, 0);
  io.OptionalString("ExportName", column.ExportName);
  io.Bool("ExactSearch", column.ExactSearch, false);
  io.Bool("OnlyTextIdAllowed", column.OnlyTextIdAllowed, false);
}

// The settings of a level besides its columns; a missing key keeps the level's value.
template <class Io, class Level>
void LevelKeys(Io& io, Level& level) {
  // Passing the level's own value as the default means a missing key leaves the level as it is
  // before the read.
  io.String("SortFeld", level.SortFeld, level.SortFeld);
  io.String("BlattIndexFeld", level.BlattIndexFeld, level.BlattIndexFeld);
  io.Text("Text", level.Text);
  io.Text("UeberschriftText", level.UeberschriftText);
  io.List("UeberschriftFelder", level.UeberschriftFelder);
  io.Text("UeberschriftText2", level.UeberschriftText2);
  io.List("UeberschriftFelder2", level.UeberschriftFelder2);
  io.Path("Icon", level.Icon, level.Icon);
  io.AttributeBool("Icon", QStringLiteral("Transparent"), level.IconTransparent, true);
  // LinkColor and LinkForm share the index, so LinkForm must have at least as many entries as
  // LinkColor; the keys are LinkColor0, LinkForm0, LinkColor1, and so on.
  for (std::size_t n = 0; n < level.LinkColor.size(); ++n) {
    io.Integer(QStringLiteral("LinkColor%1").arg(n), level.LinkColor[n], level.LinkColor[n]);
    io.Integer(QStringLiteral("LinkForm%1").arg(n), level.LinkForm[n], level.LinkForm[n]);
  }
}

// The key fields of a column list; without a stored KeyFeld the list is keyed by KATALOG.K_POS,
// and KeyFeld3D defaults to empty.
template <class Io, class List>
void KeyFieldKeys(Io& io, List& list) {
  io.String("KeyFeld", list.KeyFeld, QStringLiteral("KATALOG.K_POS"));
  io.String("KeyFeld3D", list.KeyFeld3D, QString());
}

// The matrix options but Enabled, which decides whether there are any.
template <class Io, class Matrix>
void MatrixKeys(Io& io, Matrix& matrix) {
  // Width and Height keep the matrix's current values when they are missing; the heading keys sit
  // one level deeper, below Heading.
  io.Integer("Width", matrix.Width, matrix.Width);
  io.Integer("Height", matrix.Height, matrix.Height);
  io.List("Heading\\Fields", matrix.HeadingFields);
  io.Text("Heading\\Text", matrix.HeadingText);
}

// The name is set before the keys are read: in the old form it is the child's name, and in the
// numbered form the stored Name key replaces it.
std::unique_ptr<TStuecklistenFeld> ReadColumn(TOrlConfig& config, const QString& key, TColumnForm form,
                                              int saveVersion, const QString& name = QString()) {
  auto column = std::make_unique<TStuecklistenFeld>();
  column->SetName(name);
  TConfigKeyReader reader(config, key);
  ColumnKeys(reader, *column, form);
  // Files written before SaveVersion 2 had no Editing key, and every one of their columns counts
  // as editable.
  if (saveVersion < kEditingStoredFrom) column->Editing = true;
  return column;
}

// The form is chosen by the first child of Felder. With no children, or a first child starting
// with "Feld", the level is read by ReadStuecklistenFelder, which also reads the key fields and
// the matrix and applies the database. Otherwise each child is an old-form column named by the
// child.
void ReadStuecklistenLevel(TOrlConfig& config, TEbenenDaten& level) {
  const QString key = LevelKey(level.Name);
  TConfigKeyReader reader(config, key);
  LevelKeys(reader, level);
  const QString columnsKey = ChildKey(key, kFelder);
  // A Felder key without SaveVersion counts as version 1.
  const int saveVersion = config.ReadAttributeInt(columnsKey, kSaveVersion, 1);
  QStringList children;
  config.GetChildNames(columnsKey, children);
  if (children.isEmpty() || children.first().startsWith(kNumberedPrefix)) {
    config.ReadStuecklistenFelder(key, level);
    return;
  }
  for (const QString& child : children)
    level.Add(ReadColumn(config, ChildKey(columnsKey, child), TColumnForm::Old, saveVersion, child));
  // The numbered path applies the database inside ReadStuecklistenFelder; the old path has to do
  // it here.
  config.ApplyDatabaseToColumns(level);
}

// The stored form depends on the file's format version: from 1.1 on the columns go out numbered,
// and below it in the old form with only the keys that form holds.
void WriteStuecklistenLevel(TOrlConfig& config, const TEbenenDaten& level) {
  const QString key = LevelKey(level.Name);
  TConfigKeyWriter writer(config, key);
  LevelKeys(writer, level);
  const QString columnsKey = ChildKey(key, kFelder);
  // SaveVersion is written before either path; WriteStuecklistenFelder writes it again for its own
  // Felder key.
  config.WriteAttributeInt(columnsKey, kSaveVersion, kWrittenSaveVersion);
  if (config.GetFileVersion() >= kNumberedColumnsFileVersion) {
    config.WriteStuecklistenFelder(key, level);
    return;
  }
  // Old children are removed first, so a column dropped from the level does not survive. The child
  // names are then set in the level's order before each column is written.
  config.DeleteChildren(columnsKey);
  QStringList names;
  for (int i = 0; i < level.Count(); ++i) names.append(level.GetItem(i)->Name());
  config.SetChildNames(columnsKey, names);
  for (int i = 0; i < level.Count(); ++i) {
    TConfigKeyWriter column(config, ChildKey(columnsKey, level.GetItem(i)->Name()));
    ColumnKeys(column, *level.GetItem(i), TColumnForm::Old);
  }
}

}  // namespace

// Clears the list first, so columns and matrix settings never pile up over an earlier read; the
// matrix's product dialog is a column list of its own, read by the same method one level deeper.
void TOrlConfig::ReadStuecklistenFelder(const QString& key, TStuecklistenFelder& list) {
  list.Clear();
  TConfigKeyReader reader(*this, key);
  KeyFieldKeys(reader, list);
  const QString columnsKey = ChildKey(key, kFelder);
  const int saveVersion = ReadAttributeInt(columnsKey, kSaveVersion, 1);
  QStringList children;
  GetChildNames(columnsKey, children);
  // The columns are addressed by their number, whatever the children are named.
  for (int number = 1; number <= children.size(); ++number)
    list.Add(ReadColumn(*this, NumberedColumnKey(columnsKey, number), TColumnForm::Numbered, saveVersion));
  const QString matrixKey = ChildKey(key, kMatrix);
  // Matrix\Enabled is stored as the value of a child key; missing, it reads as false and no other
  // matrix key is read.
  list.Matrix.SetEnabled(ReadBool(ChildKey(matrixKey, kEnabled), false));
  if (list.Matrix.Enabled()) {
    TConfigKeyReader matrix(*this, matrixKey);
    MatrixKeys(matrix, list.Matrix);
    ReadStuecklistenFelder(ChildKey(matrixKey, kProductDialog), *list.Matrix.ProductDialog());
  }
  // Runs after the product dialog's read, which has already applied the database to that list's
  // columns.
  ApplyDatabaseToColumns(list);
}

// Writes everything in one batch, the product dialog's list included through the recursive call.
void TOrlConfig::WriteStuecklistenFelder(const QString& key, const TStuecklistenFelder& list) {
  Store().InBatch([&] {
    TConfigKeyWriter writer(*this, key);
    KeyFieldKeys(writer, list);
    const QString columnsKey = ChildKey(key, kFelder);
    WriteAttributeInt(columnsKey, kSaveVersion, kWrittenSaveVersion);
    // Deleting the children before naming Feld1..FeldN keeps columns beyond the new count from
    // reappearing on the next read.
    DeleteChildren(columnsKey);
    QStringList names;
    for (int number = 1; number <= list.Count(); ++number) names.append(kNumberedPrefix + QString::number(number));
    SetChildNames(columnsKey, names);
    for (int i = 0; i < list.Count(); ++i) {
      TConfigKeyWriter column(*this, NumberedColumnKey(columnsKey, i + 1));
      ColumnKeys(column, *list.GetItem(i), TColumnForm::Numbered);
    }
    const QString matrixKey = ChildKey(key, kMatrix);
    // A disabled matrix removes the whole Matrix key, so the next read finds Enabled missing and
    // reads it as false.
    if (!list.Matrix.Enabled()) {
      DeleteKey(matrixKey);
      return;
    }
    WriteBool(ChildKey(matrixKey, kEnabled), true);
    TConfigKeyWriter matrix(*this, matrixKey);
    MatrixKeys(matrix, list.Matrix);
    WriteStuecklistenFelder(ChildKey(matrixKey, kProductDialog), *list.Matrix.ProductDialog());
  });
}

// Only columns whose name is the path of a described field are touched; the rest keep their stored
// width and text.
void TOrlConfig::ApplyDatabaseToColumns(TStuecklistenFelder& list) {
  const TSharedDataBaseDescription description = GetDatabaseDescription();
  const QStringList languages = GetViewerLanguages(false);
  for (int i = 0; i < list.Count(); ++i) {
    TStuecklistenFeld& column = *list.GetItem(i);
    const TOrlDataBaseField* field = description->FindFieldByPath(column.Name());
    if (field == nullptr) continue;
    // Example: with StdBreite set, a multilingual field takes the description's text length and
    // any other field its own length; with StdBreite clear the stored Breite stays.
    if (column.StdBreite) column.Breite = field->MultiLingual ? description->GetTextLength() : field->Length();
    // The captions come in every viewer language that GetViewerLanguages(false) gives.
    if (column.StdText) field->GetCaptions(column.Text, languages);
    column.MultiLingual = field->MultiLingual;
    // MultiLingual and Array always come from the database description, whatever was stored.
    column.Array = (field->Flags & ffArray) != 0;
  }
}

void TOrlConfig::ReadStuecklistenDescription(TStuecklistenDescription& description) {
  // The description is cleared first, so levels that are no longer stored do not remain.
  description.Clear();
  QStringList children;
  GetChildNames(kEbenen, children);
  description.StdEbene = ReadString(kStdEbene, QString());
  // A level's child is named "K" and the level's name.
  for (const QString& child : children) {
    auto level = std::make_unique<TEbenenDaten>();
    level->Name = child.mid(1);
    description.AddLevel(std::move(level));
  }
  // Every level is created with its name before any level is read.
  for (int i = 0; i < description.LevelCount(); ++i) ReadStuecklistenLevel(*this, *description.GetLevel(i));
}

void TOrlConfig::WriteStuecklistenDescription(const TStuecklistenDescription& description) {
  // One write: a failure half-way leaves the stored levels as they were.
  Store().InBatch([&] {
    NotifyChanged();
    DeleteChildren(kEbenen);
    QStringList names;
    for (int i = 0; i < description.LevelCount(); ++i) names.append(u'K' + description.GetLevel(i)->Name);
    SetChildNames(kEbenen, names);
    WriteString(kStdEbene, description.StdEbene);
    for (int i = 0; i < description.LevelCount(); ++i) WriteStuecklistenLevel(*this, *description.GetLevel(i));
  });
}

// Builds the description once for each readVariant_ and hands out shared copies of that one
// object. The whole cache is dropped when the database version has changed since the first entry
// or when partsListAge_ has run out.
TSharedStuecklistenDescription TOrlConfig::GetStuecklistenDescription() {
  CheckChangeStamp();
  if (GetDatabaseVersion() != partsListVersion_ || partsListAge_.Outlived()) {
    partsListCache_.Clear();
    partsListAge_.Clear();
  }
  // The result is built from the cache entry and its description, so the description handed out
  // comes with the entry that holds it.
  const auto shared = [](const IRefStuecklistenDescription& reference) {
    return TSharedStuecklistenDescription(reference, reference->GetDescription());
  };
  if (IRefStuecklistenDescription found = partsListCache_.Get(readVariant_)) return shared(found);
  auto built = std::make_shared<TRefStuecklistenDescription>();
  // A miss reads the description from the configuration into a new entry; the entry is shared and
  // not copied.
  ReadStuecklistenDescription(*built->GetDescription());
  // The whole cache ages with its first entry.
  if (partsListCache_.Count() == 0) {
    partsListAge_.Start();
    partsListVersion_ = GetDatabaseVersion();
  }
  partsListCache_.Put(readVariant_, built);
  return shared(built);
}

void TOrlConfig::AssignStuecklistenDescriptionTo(TStuecklistenDescription& description) {
  // Copies the cached description into the caller's object, so later changes to the copy never
  // reach the cache.
  description.Assign(*GetStuecklistenDescription());
}
