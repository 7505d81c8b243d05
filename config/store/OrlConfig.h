#pragma once
// The configuration object every subsystem holds and calls. It answers every operation of the
// native store by forwarding it, after redirecting the key to the read or the write variant, and
// adds the settings derived from the configuration: languages and captions, search fields,
// stored passwords, the database type and version, and the caches of derived data.
//
// Variants are alternative values inside the same file: the value of key K for variant V lives
// at "Variants\V\K", and counts only when that element or one above it on the path carries
// "Valid" = "true". A read with a read variant set takes the variant's value where the variant
// holds the key, the base value elsewhere; a write with a write variant set marks the key valid
// for the variant (once) and never touches the base value.
//
// TOrlConfig cannot be created itself; TOrlConfigExe (OrlConfigExe.h) is the configuration
// object of the program.

#include "config/model/DataTypeConfig.h"
#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlTypes.h"
#include "config/store/OrlConfigIntf.h"
#include "config/store/OrlConfigNat.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

// The lists a chosen language is checked against (TOrlConfig::ValidateLanguage).
enum TLanguageKind {
  lkViewerAll = 0,   // the viewer languages; all catalogue languages in authoring mode
  lkViewer = 1,      // the viewer languages of the configuration
  lkDatabase = 2,    // the languages of the database texts
  lkDoku = 3,        // the languages of the documents
  lkInstallAll = 4,  // the installation languages; all catalogue languages in authoring mode
};

// The catalogue language of a Windows language identifier: among the rows whose primary
// language (low byte) matches, the last one whose sub-language (high byte) matches too, else the
// first one without a sub-language, else the default.
QString LanguageFromLangId(int langId, const QString& defaultCode);
// The locale text of the language ("de_DE"); empty when the code is unknown or has none.
QString LanguageLocale(const QString& code);

// The age of a cache of derived data, on the monotonic clock: such a cache is built again once it
// is older than 9 minutes 59 seconds, whatever the wall clock does meanwhile.
class TConfigCacheAge {
 public:
  static constexpr qint64 MaxAgeMs = 599000;

  // The cache was built now.
  void Start();
  void Clear() { builtMs_.reset(); }
  bool Started() const { return builtMs_.has_value(); }
  // Started, and longer ago than MaxAgeMs.
  bool Outlived() const;

 private:
  std::optional<qint64> builtMs_;
};

// The shared descriptions the configuration hands out. A caller reads them through the reference
// and keeps it while it uses them; the configuration may meanwhile build newer ones for later
// callers. A caller that changes a description takes its own copy (Assign...DescriptionTo).
using TSharedDataBaseDescription = std::shared_ptr<const TOrlDataBaseDescription>;
using TSharedStuecklistenDescription = std::shared_ptr<const TStuecklistenDescription>;

class TOrlConfig : public IOrlConfigNat {
 public:
  ~TOrlConfig() override;
  TOrlConfig(const TOrlConfig&) = delete;
  TOrlConfig& operator=(const TOrlConfig&) = delete;

  // ---- The store's operations: reads go to the read variant, writes to the write variant ----
  void Clear() override;
  void Reload() override;
  void BeginCache() override;
  void EndCache() override;
  // Drops the caches of derived data (ResetCaches).
  void NotifyChanged() override;
  QString GetChangeStamp() override;
  void SetChangeStamp(const QString& stamp) override;
  QString GetSharedChangeStamp() override;
  void SetDllCallBackFunction(const void* callback) override;
  void SetDllUTF8Mode(bool utf8) override;
  void SetBasePath(const QString& path) override;
  QString GetBasePath() override;
  QString ReadPath(const QString& key, const QString& defaultPath) override;
  void ReadPathList(const QString& key, QStringList& list) override;
  void WritePath(const QString& key, const QString& path) override;
  void WritePathList(const QString& key, const QStringList& list) override;
  bool ReadRaw(const QString& key, int& type, QString& text) override;
  QString ReadString(const QString& key, const QString& defaultValue) override;
  void ReadList(const QString& key, QStringList& list) override;
  void WriteString(const QString& key, const QString& value) override;
  void WriteBool(const QString& key, bool value) override;
  bool ReadBool(const QString& key, bool defaultValue) override;
  void WriteList(const QString& key, const QStringList& list) override;
  void SetChildNames(const QString& key, const QStringList& names) override;
  void DeleteChildren(const QString& key) override;
  void DeleteKey(const QString& key) override;
  void DeleteAttribute(const QString& key, const QString& name) override;
  void ClearValue(const QString& key) override;
  void GetChildNames(const QString& key, QStringList& names) override;
  void GetSubKeys(const QString& key, QStringList& keys) override;
  int ReadInteger(const QString& key, int defaultValue) override;
  void WriteInteger(const QString& key, int value) override;
  double ReadFloat(const QString& key, double defaultValue) override;
  void WriteFloat(const QString& key, double value) override;
  void WriteFont(const QString& key, const TFont& font) override;
  void ReadFont(const QString& key, TFont& font, const TFont* defaultFont) override;
  void WriteRect(const QString& key, const TRect& rect) override;
  void ReadRect(const QString& key, TRect& rect) override;
  void SetVersion(double version) override;
  double GetVersion() override;
  void GetAttributes(const QString& key, QStringList& lines) override;
  QString ReadAttribute(const QString& key, const QString& name) override;
  void WriteAttribute(const QString& key, const QString& name, const QString& value) override;
  int ReadAttributeInt(const QString& key, const QString& name, int defaultValue) override;
  void WriteAttributeInt(const QString& key, const QString& name, int value) override;
  bool ReadAttributeBool(const QString& key, const QString& name, bool defaultValue) override;
  void WriteAttributeBool(const QString& key, const QString& name, bool value) override;
  double ReadAttributeFloat(const QString& key, const QString& name, double defaultValue) override;
  void WriteAttributeFloat(const QString& key, const QString& name, double value) override;
  void SetProgVersion(const QString& key, const QString& version) override;
  QString GetFileNameForKey(const QString& key) override;
  bool AddFile(const QString& keyPrefix, const QString& fileName, bool raiseErrors) override;
  void CloseFiles() override;
  bool SetFileDisabled(const QString& keyPrefix, bool disabled) override;
  bool PathHasAttributeValue(const QString& key, const QString& name, const QString& value) override;
  bool HasFile() override;
  bool IsReadOnly(bool tell) override;
  // The other configuration's tree of the key, read through its own operations (and so its own
  // read variant), replaces this one's children in one write; the key is not redirected. When
  // the copy fails, nothing of it is written.
  void CopyKeyFrom(IOrlConfigNat& other, const QString& key) override;
  bool KeyEquals(IOrlConfigNat& other, const QString& key) override;
  QString CreateUserFile(const QString& projectFileName) override;
  bool UserFileCreated() override;
  QString UpdateUserFile() override;
  QString GetUserDataDir() override;
  QString GetPersonalDataDir() override;
  bool MergeUserFile(const QString& projectFileName) override;
  bool KeyExists(const QString& key) override;
  QString GetSectionChecksum(const QString& sectionKey, int form) override;
  bool CheckSectionChecksum(const QString& sectionKey, const QString& checksumKey) override;
  QString MakeAbsolutePath(const QString& key, const QString& path) override;
  QString MakeRelativePath(const QString& key, const QString& path) override;
  // Opens the file through the store, then drops every cache of this object, whatever the
  // store answered.
  bool OpenFile(const QString& fileName, bool raiseErrors) override;
  QString GetFileName() override;
  // Both keys go to the write variant.
  bool WriteSectionChecksum(const QString& sectionKey, const QString& checksumKey) override;
  void SetVeldraMode(bool on) override;
  bool GetVeldraMode() override;
  int GetPluginSecurityCount() override;
  void GetPluginSecurityList(QStringList* list) override;
  void CollectMultiSpracheTexts(QStringList& lines, const QStringList* languages) override;
  void WriteRaw(const QString& key, int type, const QString& text) override;
  bool UseLocalPath() override;

  bool HasConfigFile() { return HasFile(); }
  bool IsVeldraMode() { return GetVeldraMode(); }
  double GetFileVersion() { return GetVersion(); }

  // ---- Variants ----
  // Empty: no redirect.
  const QString& ReadVariant() const { return readVariant_; }
  void SetReadVariant(const QString& variant) { readVariant_ = variant; }
  const QString& WriteVariant() const { return writeVariant_; }
  void SetWriteVariant(const QString& variant) { writeVariant_ = variant; }
  // The children of "Variants".
  QStringList GetVariants();
  // Appends the name to the children of "Variants" unless it is there (same case).
  void AddVariant(const QString& name);
  void DeleteVariant(const QString& name);
  // Deletes every key below and including the key that neither carries "Valid" = "true" nor
  // keeps a child that does; works on the stored keys themselves, whatever variants are set.
  void PruneVariantKeys(const QString& key);

  // ---- Caches ----
  // A new change stamp in the store; the cached description, parts-list descriptions and
  // database version are dropped.
  void ResetCaches();
  // ResetCaches when the store's change stamp and its shared one differ.
  void CheckChangeStamp();

  // ---- Settings of the object itself ----
  // A relative path (the empty one included) joined to the folder of the base path, else of the
  // main file; an absolute path unchanged.
  QString MakeAbsolutePath(const QString& path);
  // DATABASE\TYP, default "H2Database".
  QString GetDatabaseType();
  // The local folder of the H2 database: the folder its settings hold (storedDir, as the H2
  // driver reads them), taken while the database type is H2 (every time in authoring mode, else
  // once until the next OpenFile); what was taken last otherwise.
  QString GetH2LocalDir(const QString& storedDir);
  // DATABASE\Version, default 6.1; kept until the next OpenFile or ResetCaches. A stored value
  // below 1 counts as not read and is read again every time.
  double GetDatabaseVersion();
  // Rounded to 15 significant digits, kept and written.
  void SetDatabaseVersion(double version);
  bool ShowLanguageFlags();
  // The user's registry flags below RegistryRoot (a DWORD or decimal digits, non-zero is true);
  // missing or unreadable is false.
  bool UnicodeLogFile();
  bool TimeStampLogFile();
  // The user's registry key of this program's flags and language.
  const QString& RegistryRoot() const { return registryRoot_; }
  // The viewer's date settings into the configuration of a date type. A null configuration
  // raises Exception "!!Date configuration not assigned".
  void ReadDateFormats(TDateTypeConfig* config);
  // The text emptied, then the source translated into each configured viewer language.
  void TranslateToViewerLanguages(TOrlMultiSprache& text, const QString& source);
  // SetDokuPdfPath: DATABASE\Doku\PDFPath as a path.
  void SetDokuPdfPath(const QString& path);

  // ---- Languages ----
  // Each list holds at least one code ("DE" when the configuration has none). With allLanguages,
  // in authoring mode and unless ConfiguredLanguagesOnly, all catalogue languages.
  QStringList GetViewerLanguages(bool allLanguages);
  QStringList GetInstallLanguages(bool allLanguages);
  QStringList GetDatabaseLanguages();
  QStringList GetDokuLanguages();
  // The 36 catalogue languages in table order.
  static QStringList GetAllLanguages();
  void SetConfiguredLanguagesOnly(bool on) { configuredLanguagesOnly_ = on; }
  bool ConfiguredLanguagesOnly() const { return configuredLanguagesOnly_; }
  // The code when its kind's list holds it (exact comparison); else "EN" when the list holds
  // that, else the list's first code.
  QString ValidateLanguage(TLanguageKind kind, const QString& code);
  // The chosen viewer language (from the registry in authoring mode), which also becomes the
  // current text language.
  virtual QString GetViewerLanguage();
  // Stores the validated code (in the registry in authoring mode; registry failures are
  // ignored) and makes it the current text language.
  void SetViewerLanguage(const QString& code);
  QString GetDatabaseLanguage();
  void SetDatabaseLanguage(const QString& code);
  QString GetDokuLanguage();
  void SetDokuLanguage(const QString& code);
  QString GetInstallLanguage();
  QString GetInstallViewerLanguage();

  // ---- Multilingual values and captions ----
  // The key's texts, one child per language ("VQSP" = "FILE": paths). With a default text,
  // every configured viewer language starts with its translation, and stored texts replace it.
  void ReadMultiSprache(const QString& key, TOrlMultiSprache& text, const QString& defaultText = QString());
  // Replaces the key's children by the non-empty texts, in one write.
  void WriteMultiSprache(const QString& key, const TOrlMultiSprache& text);
  // The field's caption in the language (empty: the viewer language); the field name as given
  // when the description lacks the field or it has no caption. Without a description, the
  // shared one (GetDatabaseDescription).
  QString GetFieldCaption(const QString& table, const QString& field, const TOrlDataBaseDescription& description,
                          const QString& language = QString());
  QString GetFieldCaption(const QString& table, const QString& field, const QString& language = QString());
  // The table's caption translated into the language (empty: the current one), its name when it
  // has no caption; empty when the description lacks the table. Without a description, the
  // shared one.
  QString GetTableCaption(const QString& table, const TOrlDataBaseDescription& description,
                          const QString& language = QString());
  QString GetTableCaption(const QString& table, const QString& language = QString());
  // The caption of "TABLE.FIELD"; withTable puts the table caption, from the same description
  // and in the same language, and "." in front. Without a description, the shared one.
  QString GetQualifiedFieldCaption(const QString& path, const TOrlDataBaseDescription& description,
                                   const QString& language, bool withTable);
  QString GetQualifiedFieldCaption(const QString& path, const QString& language, bool withTable);

  // ---- Database description (OrlConfigDatabaseDescription.cpp) ----
  // The built-in tables of the database version, lengths normalised. Makes sure on the way
  // that the base configuration holds the price column's data type.
  virtual void AddSystemTables(TOrlDataBaseDescription& description, double version);
  // True for a built-in table that holds the user's own data at the version (0: the configured
  // one): orders, notes, prices, cart details and addresses, user settings. Not the test of
  // TOrlDataBaseTable::IsUserTable, which tells a table the configuration adds from a built-in.
  bool IsUserTable(const QString& tableName, double version = 0);
  // The description of the base configuration, built once and shared. It is built again after
  // ResetCaches or OpenFile, when the database version changed, and once it is older than
  // TConfigCacheAge::MaxAgeMs. Read variants never reach it: it is the same for every caller.
  TSharedDataBaseDescription GetDatabaseDescription();
  // A deep copy of the shared description into the caller's own object.
  void AssignDatabaseDescriptionTo(TOrlDataBaseDescription& description);
  // Builds a description from scratch: the built-in tables of the version (0: the configured
  // one) merged with the tables, fields and indexes of DATABASE\TABLES, read through the read
  // variant.
  void FillDatabaseDescription(TOrlDataBaseDescription& description, double version = 0);
  // Replaces DATABASE\TABLES by the description, in one write, and drops the caches. The
  // description's lengths are normalised first (the caller's object changes).
  void WriteDatabaseDescription(TOrlDataBaseDescription& description);

  // ---- Data-type settings of a field (OrlConfigTypeConfig.cpp) ----
  // The field's settings from the child "TypeConfiguration" of its key
  // DATABASE\TABLES\<table>\Felder\<field>; date fields take the viewer's date settings.
  void ReadTypeConfig(const QString& fieldKey, TOrlDataBaseField& field);
  // Replaces the child "TypeConfiguration" of the field's key by the field's settings.
  virtual void WriteTypeConfig(const QString& fieldKey, const TOrlDataBaseField& field);

  // ---- Parts-list description (OrlConfigStueckliste.cpp) ----
  // The parts list of the current read variant, built once per variant and shared; the cache is
  // emptied by ResetCaches, a change of the database version and the age of its first entry.
  TSharedStuecklistenDescription GetStuecklistenDescription();
  void AssignStuecklistenDescriptionTo(TStuecklistenDescription& description);
  // The levels below DATABASE\Stueckliste, each with its columns in the form they are stored in.
  void ReadStuecklistenDescription(TStuecklistenDescription& description);
  // Stores the levels in one write and drops the caches; the columns in the old form when the
  // file's format version is below 1.1.
  void WriteStuecklistenDescription(const TStuecklistenDescription& description);
  // One column list below the key, columns numbered Feld1, Feld2, ..., with its matrix options.
  void ReadStuecklistenFelder(const QString& key, TStuecklistenFelder& list);
  void WriteStuecklistenFelder(const QString& key, const TStuecklistenFelder& list);
  // Widths, captions and the multilingual and array flags of the columns from the fields of the
  // shared database description that they name.
  void ApplyDatabaseToColumns(TStuecklistenFelder& list);

  // ---- Search ----
  // The distinct column names of the search-field lists that some variant, or the base
  // configuration, can search without a leading wildcard; the lists themselves are read from
  // the base configuration.
  QStringList GetSearchFieldNames();

  // ---- Stored passwords ----
  // The password at the key in the form its attribute "Version" names (none: form 0); another
  // version raises Exception "Unknown Version-ID for Encryption".
  QString ReadDatabasePassword(const QString& key, const QString& defaultValue = QString());
  // Stores the password in form 0 or 1; -1 takes form 1 from database version 4.2 on. The value
  // and its "Version" reach the file in one write, or, when anything fails, neither does.
  void WriteDatabasePassword(const QString& key, const QString& password, int version);

 protected:
  // The object forwards to the store it is given and owns.
  explicit TOrlConfig(std::unique_ptr<TOrlConfigNat> store);
  TOrlConfigNat& Store() { return *store_; }

 private:
  // The key a read uses: the read variant's when it holds the key.
  QString ApplyReadVariant(const QString& key);
  // Runs write with the key the write goes to. The first write of a key for a variant marks it
  // valid, in the same file write as the value.
  template <class Write>
  void ApplyWriteVariant(const QString& key, const Write& write);
  void MarkVariantKeyValid(const QString& variantKey);
  bool RegistryFlag(const QString& name);
  // The viewer language in the registry (authoring mode); empty when it cannot be read.
  QString RegistryViewerLanguage();
  void PruneKey(const QString& key);
  // Runs body with neither a read nor a write variant; both are put back afterwards, also when
  // body fails.
  void InBaseConfiguration(const std::function<void()>& body);
  // SetDatabaseVersion and FillDatabaseDescription keep a version to 15 significant digits.
  static double RoundDatabaseVersion(double version);

  std::unique_ptr<TOrlConfigNat> store_;
  bool configuredLanguagesOnly_ = false;
  QString readVariant_;
  QString writeVariant_;
  QString registryRoot_;
  QString h2LocalDirCache_;
  // DATABASE\Version as read; 0 until read.
  double cachedDatabaseVersion_ = 0;
  // The shared database description, when built, with its age and the version it was built for.
  TSharedDataBaseDescription cachedDescription_;
  TConfigCacheAge descriptionAge_;
  double descriptionVersion_ = 0;
  // The parts-list descriptions by read variant, with the age of the first entry and the
  // database version of that moment.
  TStuecklistenDescriptionCache partsListCache_;
  TConfigCacheAge partsListAge_;
  double partsListVersion_ = 0;
};
