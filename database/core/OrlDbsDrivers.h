#pragma once
// The driver factory's table: every database type the system knows, with its caption, the text
// that tells why it cannot be used, its two size limits, and -- once the driver is built into the
// program -- how to make a driver and whether it can run here, and how to make its settings
// dialog.
//
// The four types of the system stand in the table from the start, without drivers: each driver
// folder fills in its own row when the program's start-up registers it, and the database layer's
// dialog library adds the settings dialogs. Tests register further types (the in-memory driver)
// for as long as a registration object lives.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>

class ApplicationContext;
class TOrlDbsDataBase;

// The settings the driver dialogs share, by their numeric id; Booleans travel as "1" and "0".
enum TConfigureSettingId : quint8 {
  csServer = 3,               // SQL Server: the data source
  csPort = 4,                 // MySQL: not a number reads as 3306
  csDatabase = 5,             // SQL Server: the initial catalog
  csTableSpace = 6,           // Oracle
  csAlias = 7,                // Oracle
  csTransactionSupport = 8,   // MySQL
  csMaxTransactionRows = 9,   // not a number reads as 0
  csNetworkLibrary = 10,      // SQL Server
  csWindowsAuthentication = 11,
  csSnapshotIsolation = 12,   // SQL Server
  csOracleClobs = 13,
  csDeleteInsertUpdates = 14,  // Oracle: delete and insert instead of update
  csNativeClient = 15,         // SQL Server
  csVarCharMax = 16,           // SQL Server: nvarchar(max)/varbinary(max) instead of ntext/image
};

// The settings dialog of a driver, as the database layer and its callers reach it; the forms
// themselves (TConfigureForm) live in the dialog library.
class IConfigureDialog {
 public:
  virtual ~IConfigureDialog() = default;
  // Shows the dialog modally; its modal result.
  virtual int ShowModal() = 0;
  // Settings by their numeric id (3 server, 5 database, ...), Booleans as "1" and "0"; an id the
  // dialog does not know gives the text unchanged and is ignored when set.
  virtual void GetValueById(quint8 id, QString& value) = 0;
  virtual void SetValueById(quint8 id, const QString& value) = 0;
  // Copies the controls into the driver, saves its settings and reconnects it when it was
  // connected.
  virtual void ApplySettings() = 0;
  // Fills the controls from the driver's settings.
  virtual void LoadSettings() = 0;
  virtual void HostNotify(qint32 first, qint32 second) = 0;
};

struct TDatabaseDriverType {
  using CreateDriver = std::function<std::unique_ptr<TOrlDbsDataBase>()>;
  using CreateConfigDialog = std::function<std::unique_ptr<IConfigureDialog>(TOrlDbsDataBase& driver)>;

  QString TypeName;
  // "!!" texts, translated where they are shown.
  QString Caption;
  QString ErrorText;
  // Size limit kinds 0 and 1: kind 1 is the most statement parameters one multi-row insert may
  // carry.
  std::array<qint32, 2> SizeLimits = {-1, -1};
  // Empty while the driver is not built into the program: the type then selects no driver.
  CreateDriver Create;
  // Whether the driver can run here (its client library, its runtime); empty: it can.
  std::function<bool()> IsAvailable;
  // Empty: the driver has no settings dialog.
  CreateConfigDialog CreateDialog;
};

// The row of the type (exact, case-sensitive); nullptr for a name the table does not know.
const TDatabaseDriverType* FindDatabaseDriverType(const QString& typeName);
// A driver of the type; nullptr when the type is unknown or its driver is not built in.
std::unique_ptr<TOrlDbsDataBase> CreateDatabaseDriver(const QString& typeName);
// The type has a driver in the program and the driver can run here.
bool IsDatabaseDriverAvailable(const QString& typeName);
// The limit of the kind (0 or 1) of the type; -1 for another kind or an unknown type.
qint32 DatabaseDriverSizeLimit(const QString& typeName, quint8 kind);

// Start-up steps of the driver folders and the dialog library: they fill in a row of the table.
// A name the table does not know yet is added.
void RegisterDatabaseDriver(const QString& typeName, TDatabaseDriverType::CreateDriver create,
                            std::function<bool()> isAvailable = {});
void RegisterConfigDialog(const QString& typeName, TDatabaseDriverType::CreateConfigDialog create);

// A driver folder's start-up, as its one registration function runs it: each step runs at once,
// in the order the folder gives (a unit after the units it uses); its shut-down step, when it has
// one, goes to the program's context, which runs it when it ends. Without a context (a test or a
// benchmark that starts a driver by itself) the shut-down steps are left out.
class TDriverStartup {
 public:
  explicit TDriverStartup(ApplicationContext* context) : context_(context) {}
  void Step(const char* name, const std::function<void()>& startUp, std::function<void()> shutDown = {});
  // The names of the steps that ran, in their order.
  const QStringList& Ran() const { return ran_; }

 private:
  ApplicationContext* context_;
  QStringList ran_;
};

// Puts a whole row into the table while it lives (replacing a row of the same name), and the
// table's former row back when it goes. For tests and their drivers.
class TDatabaseDriverRegistration {
 public:
  explicit TDatabaseDriverRegistration(TDatabaseDriverType type);
  ~TDatabaseDriverRegistration();
  TDatabaseDriverRegistration(const TDatabaseDriverRegistration&) = delete;
  TDatabaseDriverRegistration& operator=(const TDatabaseDriverRegistration&) = delete;

 private:
  QString typeName_;
  std::unique_ptr<TDatabaseDriverType> replaced_;
};
