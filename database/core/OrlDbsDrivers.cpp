#include "database/core/OrlDbsDrivers.h"

#include "database/core/OrlDbsData.h"

#include <vector>

namespace {

std::vector<TDatabaseDriverType> makeKnownTypes() {
  std::vector<TDatabaseDriverType> types(4);
  types[0].TypeName = QStringLiteral("H2Database");
  types[0].Caption = QStringLiteral("!!H2 Datenbank");
  types[0].ErrorText = QStringLiteral("!!h2.jar nicht gefunden oder JAVA SE 6 nicht verfügbar");
  types[0].SizeLimits = {600, 2000};
  types[1].TypeName = QStringLiteral("ADOMSSQL");
  types[1].Caption = QStringLiteral("!!Microsoft SQL-Server über ADO");
  types[1].ErrorText = QStringLiteral("!!Unbekannter Fehler");
  types[1].SizeLimits = {450, 1000};
  types[2].TypeName = QStringLiteral("OracleNative");
  types[2].Caption = QStringLiteral("!!Oracle SQL Direkt");
  types[2].ErrorText = QStringLiteral("!!Net8 Client nicht installiert");
  types[2].SizeLimits = {749, 2000};
  types[3].TypeName = QStringLiteral("MySQLNative");
  types[3].Caption = QStringLiteral("!!MySQL Direkt");
  types[3].ErrorText = QStringLiteral("!!Unbekannter Fehler");
  types[3].SizeLimits = {1024, 450};
  return types;
}

// The one table of the process. It changes only while the program starts (each driver folder and
// the dialog library register themselves) and around a test; the user-interface thread, which
// runs every database operation, is the only one that reads it.
std::vector<TDatabaseDriverType>& driverTypes() {
  static std::vector<TDatabaseDriverType> types = makeKnownTypes();
  return types;
}

TDatabaseDriverType* findType(const QString& typeName) {
  for (TDatabaseDriverType& type : driverTypes())
    if (type.TypeName == typeName) return &type;
  return nullptr;
}

TDatabaseDriverType& typeToFill(const QString& typeName) {
  if (TDatabaseDriverType* type = findType(typeName)) return *type;
  TDatabaseDriverType added;
  added.TypeName = typeName;
  return driverTypes().emplace_back(std::move(added));
}

}  // namespace

const TDatabaseDriverType* FindDatabaseDriverType(const QString& typeName) { return findType(typeName); }

std::unique_ptr<TOrlDbsDataBase> CreateDatabaseDriver(const QString& typeName) {
  const TDatabaseDriverType* type = findType(typeName);
  if (type == nullptr || !type->Create) return nullptr;
  return type->Create();
}

bool IsDatabaseDriverAvailable(const QString& typeName) {
  const TDatabaseDriverType* type = findType(typeName);
  if (type == nullptr || !type->Create) return false;
  return !type->IsAvailable || type->IsAvailable();
}

qint32 DatabaseDriverSizeLimit(const QString& typeName, quint8 kind) {
  const TDatabaseDriverType* type = findType(typeName);
  if (type == nullptr || kind >= type->SizeLimits.size()) return -1;
  return type->SizeLimits.at(kind);
}

void RegisterDatabaseDriver(const QString& typeName, TDatabaseDriverType::CreateDriver create,
                            std::function<bool()> isAvailable) {
  TDatabaseDriverType& type = typeToFill(typeName);
  type.Create = std::move(create);
  type.IsAvailable = std::move(isAvailable);
}

void RegisterConfigDialog(const QString& typeName, TDatabaseDriverType::CreateConfigDialog create) {
  typeToFill(typeName).CreateDialog = std::move(create);
}

TDatabaseDriverRegistration::TDatabaseDriverRegistration(TDatabaseDriverType type) : typeName_(type.TypeName) {
  if (TDatabaseDriverType* existing = findType(typeName_)) {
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
