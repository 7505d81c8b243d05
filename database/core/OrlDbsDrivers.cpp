/*
 * Keeps the process-wide table of database driver types, seeded with four rows that carry
 * captions, error texts and size limits but no factories. Start-up code fills in factories,
 * availability checks and settings dialogs by name through RegisterDatabaseDriver and
 * RegisterConfigDialog, which add a row for a name not in the table, and the lookup functions
 * answer from the same table. TDatabaseDriverRegistration swaps a whole row in for its lifetime,
 * and TDriverStartup runs start-up steps and hands their shut-down steps to the application
 * context.
 */
#include "database/core/OrlDbsDrivers.h"

#include "database/core/OrlDbsData.h"
#include "foundation/base/ApplicationContext.h"

#include <utility>
#include <vector>

namespace {

struct TKnownDriverType {
  const char16_t* typeName;
  const char16_t* caption;
  const char16_t* errorText;
  std::array<qint32, 2> sizeLimits;
};
constexpr TKnownDriverType KnownDriverTypes[] = {
    {u"H2Database", u"!!H2 Datenbank", u"!!h2.jar nicht gefunden oder JAVA SE 6 nicht verfügbar", {600, 2000}},
    {u"ADOMSSQL", u"!!Microsoft SQL-Server über ADO", u"!!Unbekannter Fehler", {450, 1000}},
    {u"OracleNative", u"!!Oracle SQL Direkt", u"!!Net8 Client nicht installiert", {749, 2000}},
    {u"MySQLNative", u"!!MySQL Direkt", u"!!Unbekannter Fehler", {1024, 450}},
};

std::vector<TDatabaseDriverType> makeKnownTypes() {
  std::vector<TDatabaseDriverType> types;
  for (const TKnownDriverType& known : KnownDriverTypes) {
    TDatabaseDriverType type;
    type.TypeName = QString::fromUtf16(known.typeName);
    type.Caption = QString::fromUtf16(known.caption);
    type.ErrorText = QString::fromUtf16(known.errorText);
    type.SizeLimits = known.sizeLimits;
    types.push_back(std::move(type));
  }
  return types;
}

// The one table of the process. It changes only while the program starts (each driver folder and
// the dialog library register themselves) and around a test; the user-interface thread, which
// runs every database operation, is the only one that reads it.
std::vector<TDatabaseDriverType>& driverTypes() {
  // The table is built on first use, so even the earliest registration finds the four seeded rows.
  static std::vector<TDatabaseDriverType> types = makeKnownTypes();
  return types;
}

TDatabaseDriverType* findType(const QString& typeName) {
  // Names compare exactly and the first matching row wins; the returned pointer points into the
  // vector and holds only until a later registration appends a row.
  for (TDatabaseDriverType& type : driverTypes())
    if (type.TypeName == typeName) return &type;
  return nullptr;
}

TDatabaseDriverType& typeToFill(const QString& typeName) {
  if (TDatabaseDriverType* type = findType(typeName)) return *type;
  TDatabaseDriverType added;
  added.TypeName = typeName;
  // A new row gets only its name: caption and error text stay empty and both size limits are -1.
  return driverTypes().emplace_back(std::move(added));
}

}  // namespace

const TDatabaseDriverType* FindDatabaseDriverType(const QString& typeName) { return findType(typeName); }

std::unique_ptr<TOrlDbsDataBase> CreateDatabaseDriver(const QString& typeName) {
  const TDatabaseDriverType* type = findType(typeName);
  // The seeded rows have no Create until their driver registers, so they yield nullptr.
  if (type == nullptr || !type->Create) return nullptr;
  return type->Create();
}

bool IsDatabaseDriverAvailable(const QString& typeName) {
  const TDatabaseDriverType* type = findType(typeName);
  if (type == nullptr || !type->Create) return false;
  // An empty availability check counts as available.
  return !type->IsAvailable || type->IsAvailable();
}

qint32 DatabaseDriverSizeLimit(const QString& typeName, quint8 kind) {
  const TDatabaseDriverType* type = findType(typeName);
  // Example: "MySQLNative" with kind 1 gives 450, while kind 2 or an unknown name gives -1.
  if (type == nullptr || kind >= type->SizeLimits.size()) return -1;
  return type->SizeLimits.at(kind);
}

void RegisterDatabaseDriver(const QString& typeName, TDatabaseDriverType::CreateDriver create,
                            std::function<bool()> isAvailable) {
  TDatabaseDriverType& type = typeToFill(typeName);
  // Only the factory and the check are replaced; the row's caption, error text, limits and dialog
  // stay, and passing no check clears an earlier one.
  type.Create = std::move(create);
  type.IsAvailable = std::move(isAvailable);
}

void RegisterConfigDialog(const QString& typeName, TDatabaseDriverType::CreateConfigDialog create) {
  typeToFill(typeName).CreateDialog = std::move(create);
}

TDatabaseDriverRegistration::TDatabaseDriverRegistration(TDatabaseDriverType type) : typeName_(type.TypeName) {
  if (TDatabaseDriverType* existing = findType(typeName_)) {
    // The former row is kept so the destructor can restore it; registrations of one name must end
    // in reverse order of creation, or the table is left holding an intermediate row.
    replaced_ = std::make_unique<TDatabaseDriverType>(std::move(*existing));
    *existing = std::move(type);
  } else {
    driverTypes().push_back(std::move(type));
  }
}

TDatabaseDriverRegistration::~TDatabaseDriverRegistration() {
  auto& types = driverTypes();
  for (auto it = types.begin(); it != types.end(); ++it) {
    if (it->TypeName != typeName_) continue;
    if (replaced_)
      *it = std::move(*replaced_);
    else
      types.erase(it);
    return;
  }
}

void TDriverStartup::Step(const char* name, const std::function<void()>& startUp, std::function<void()> shutDown) {
  const QString stepName = QString::fromLatin1(name);
  // startUp runs before the name is recorded, so a step that throws appears neither in Ran nor
  // among the shut-down steps.
  startUp();
  ran_ << stepName;
  // Without a context or without a shut-down step, only the name is recorded.
  if (context_ != nullptr && shutDown) context_->AtShutdown(stepName, std::move(shutDown));
}
