/*
 * Wraps an owned store and passes most reads and writes on to it, after an optional redirect into
 * a variant subtree. When a read variant or write variant is set, a key K becomes
 * "Variants\<variant>\K". Reads use that key only when the store reports Valid="true" there.
 * Writes to an unmarked variant key first mark it, inside one store batch. The remaining methods
 * keep caches that ResetCaches drops together with a fresh change stamp, validate language codes
 * against configured lists (held in the registry in Veldra mode), gather search-field names across
 * variants, and encode stored passwords.
 */
#include "config/store/OrlConfig.h"

#include "config/model/OrlConfigConst.h"
#include "config/model/OrlSearchTypes.h"
#include "config/store/OrlConfigPassword.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelperRegistry.h"
#include "foundation/base/_4string.h"
#include "foundation/system/OrlHelper.h"
#include "foundation/system/_4Files.h"
#include "foundation/translation/OrlTrans.h"
#include "platform/MonotonicClock.h"
#include "platform/RegistryStore.h"

#include <QtEndian>

#include <array>
#include <utility>

namespace {

// The attribute and value that mark a variant key as holding its own value. ApplyReadVariant,
// ApplyWriteVariant and PruneKey all test for exactly this pair.
const QString kValid = QStringLiteral("Valid");
const QString kTrue = QStringLiteral("true");
// The key whose children are the variants, one child per variant name. GetVariants lists them, and
// VariantKey builds the redirected keys below it.
const QString kVariants = QStringLiteral("Variants");
const QString kGerman = QStringLiteral("DE");
const QString kEnglish = QStringLiteral("EN");
// The database type assumed when DATABASE\TYP is missing. GetH2LocalDir only takes a stored
// directory while the type equals this text.
const QString kH2Database = QStringLiteral("H2Database");

// The search-field lists a variant's catalogue search uses, and those every search uses.
const std::array<QString, 2> kCatalogueSearchLists = {
    QStringLiteral("DATABASE\\Suchnachfelder"), QStringLiteral("DATABASE\\Suche\\CombinedSearch\\Catalog\\SearchFields")};
// Added for every variant that passes the WildCardStart check in GetSearchFieldNames, whatever its
// search strategy.
const std::array<QString, 4> kOtherSearchLists = {
    QStringLiteral("DATABASE\\SuchnachfelderDoku"),
    QStringLiteral("DATABASE\\Suche\\CombinedSearch\\Documentation\\SearchFields"),
    QStringLiteral("DATABASE\\SuchnachfelderSubst"),
    QStringLiteral("DATABASE\\Suche\\CombinedSearch\\Substitution\\SearchFields")};
// Upper bound on the Feld<n> index read per list. Reading normally stops earlier, at the first
// empty Name.
constexpr int kMaxSearchFields = 9999;

// Builds the redirected key by plain concatenation. Variant "A" with key "VIEWER\LANGUAGES" gives
// "Variants\A\VIEWER\LANGUAGES".
QString VariantKey(const QString& variant, const QString& key) {
  return kVariants + u'\\' + variant + u'\\' + key;
}

// Puts a text field back to what it held, also when the work in between fails.
class SavedText {
 public:
  // Holds a reference, so the field must outlive the guard. The copy taken here is moved back in
  // the destructor, on a normal return as well as during unwinding.
  explicit SavedText(QString& field) : field_(field), saved_(field) {}
  ~SavedText() { field_ = std::move(saved_); }
  SavedText(const SavedText&) = delete;
  SavedText& operator=(const SavedText&) = delete;

 private:
  QString& field_;
  QString saved_;
};

}  // namespace

// ---- Language identifiers ------------------------------------------------------------------

QString LanguageFromLangId(int langId, const QString& defaultCode) {
  // Formats the low 8 bits of a value as two upper-case hex digits. For langId 0x0407 this gives
  // primaryLanguage "07" and subLanguage "04", which are compared with the catalogue's text
  // columns.
  const auto hexByte = [](int value) { return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); };
  const QString subLanguage = hexByte(langId >> 8);
  const QString primaryLanguage = hexByte(langId);
  QString result;
  // Among rows with the same primary language, a row whose sub-language matches exactly always
  // wins, and the last such row is kept. A row with an empty sub-language is only taken while
  // nothing has been found yet. So for 0x0407, a row "07"/"04" overrides an earlier "07"/"" row.
  for (int row = 0; row < CatalogueLanguageCount; ++row) {
    if (CatalogueLanguageText(row, clcLangIdLow) != primaryLanguage) continue;
    const QString rowSubLanguage = CatalogueLanguageText(row, clcLangIdHigh);
    if (rowSubLanguage == subLanguage)
      result = CatalogueLanguageText(row, clcCode);
    else if (rowSubLanguage.isEmpty() && result.isEmpty())
      result = CatalogueLanguageText(row, clcCode);
  }
  // No row with the primary language, or only rows with other non-empty sub-languages, yields
  // defaultCode.
  return result.isEmpty() ? defaultCode : result;
}

QString LanguageLocale(const QString& code) { return CatalogueLanguageText(CatalogueLanguageIndex(code), clcLocale); }

// ---- Cache ages ----------------------------------------------------------------------------

void TConfigCacheAge::Start() { builtMs_ = Context().Clock().nowMs(); }

// False until Start has set the optional start time. After that it is true once strictly more than
// MaxAgeMs milliseconds of the monotonic clock have passed.
bool TConfigCacheAge::Outlived() const {
  return builtMs_ && Context().Clock().nowMs() - *builtMs_ > MaxAgeMs;
}

// ---- Construction --------------------------------------------------------------------------

TOrlConfig::TOrlConfig(std::unique_ptr<TOrlConfigNat> store)
    : store_(std::move(store)), registryRoot_(QStringLiteral("SOFTWARE\\Korvane\\Veldra")) {}

TOrlConfig::~TOrlConfig() = default;

// ---- Variant redirects ---------------------------------------------------------------------

QString TOrlConfig::ApplyReadVariant(const QString& key) {
  // With no read variant, every read goes to the base key.
  if (readVariant_.isEmpty()) return key;
  const QString variantKey = VariantKey(readVariant_, key);
  // A variant only sees its own value where the store reports the mark. Any key the variant never
  // wrote falls back to the base configuration's value.
  return Store().PathHasAttributeValue(variantKey, kValid, kTrue) ? variantKey : key;
}

// write is called exactly once on every branch, with the key it must act on. Its result is
// ignored, and sealed in WriteSectionChecksum relies on that single call.
template <class Write>
void TOrlConfig::ApplyWriteVariant(const QString& key, const Write& write) {
  if (writeVariant_.isEmpty()) return write(key);
  const QString variantKey = VariantKey(writeVariant_, key);
  if (Store().PathHasAttributeValue(variantKey, kValid, kTrue)) return write(variantKey);
  // A mark without its value would hide the base value from the variant's readers.
  Store().InBatch([&] {
    MarkVariantKeyValid(variantKey);
    write(variantKey);
  });
}

// Writes through the store directly rather than through TOrlConfig::WriteAttribute. This keeps the
// mark from being redirected a second time.
void TOrlConfig::MarkVariantKeyValid(const QString& variantKey) { Store().WriteAttribute(variantKey, kValid, kTrue); }

// ---- Forwarded reads -----------------------------------------------------------------------

QString TOrlConfig::ReadPath(const QString& key, const QString& defaultPath) {
  // Each forwarded read resolves the key once through ApplyReadVariant and passes the other
  // arguments to the store unchanged.
  return Store().ReadPath(ApplyReadVariant(key), defaultPath);
}

void TOrlConfig::ReadPathList(const QString& key, QStringList& list) { Store().ReadPathList(ApplyReadVariant(key), list); }

bool TOrlConfig::ReadRaw(const QString& key, int& type, QString& text) {
  return Store().ReadRaw(ApplyReadVariant(key), type, text);
}

QString TOrlConfig::ReadString(const QString& key, const QString& defaultValue) {
  return Store().ReadString(ApplyReadVariant(key), defaultValue);
}

void TOrlConfig::ReadList(const QString& key, QStringList& list) { Store().ReadList(ApplyReadVariant(key), list); }

bool TOrlConfig::ReadBool(const QString& key, bool defaultValue) {
  return Store().ReadBool(ApplyReadVariant(key), defaultValue);
}

void TOrlConfig::GetChildNames(const QString& key, QStringList& names) {
  Store().GetChildNames(ApplyReadVariant(key), names);
}

void TOrlConfig::GetSubKeys(const QString& key, QStringList& keys) { Store().GetSubKeys(ApplyReadVariant(key), keys); }

int TOrlConfig::ReadInteger(const QString& key, int defaultValue) {
  return Store().ReadInteger(ApplyReadVariant(key), defaultValue);
}

double TOrlConfig::ReadFloat(const QString& key, double defaultValue) {
  return Store().ReadFloat(ApplyReadVariant(key), defaultValue);
}

void TOrlConfig::ReadFont(const QString& key, TFont& font, const TFont* defaultFont) {
  Store().ReadFont(ApplyReadVariant(key), font, defaultFont);
}

void TOrlConfig::ReadRect(const QString& key, TRect& rect) { Store().ReadRect(ApplyReadVariant(key), rect); }

void TOrlConfig::GetAttributes(const QString& key, QStringList& lines) {
  Store().GetAttributes(ApplyReadVariant(key), lines);
}

QString TOrlConfig::ReadAttribute(const QString& key, const QString& name) {
  return Store().ReadAttribute(ApplyReadVariant(key), name);
}

int TOrlConfig::ReadAttributeInt(const QString& key, const QString& name, int defaultValue) {
  return Store().ReadAttributeInt(ApplyReadVariant(key), name, defaultValue);
}

bool TOrlConfig::ReadAttributeBool(const QString& key, const QString& name, bool defaultValue) {
  return Store().ReadAttributeBool(ApplyReadVariant(key), name, defaultValue);
}

double TOrlConfig::ReadAttributeFloat(const QString& key, const QString& name, double defaultValue) {
  return Store().ReadAttributeFloat(ApplyReadVariant(key), name, defaultValue);
}

bool TOrlConfig::KeyExists(const QString& key) { return Store().KeyExists(ApplyReadVariant(key)); }

// ---- Forwarded writes ----------------------------------------------------------------------

void TOrlConfig::WritePath(const QString& key, const QString& path) {
  // Each forwarded write wraps the store call in a lambda that captures its arguments by
  // reference. The lambda runs before ApplyWriteVariant returns, so the references stay valid.
  // Deletes and clears also take this route, so through an unmarked variant key they mark it
  // first.
  ApplyWriteVariant(key, [&](const QString& target) { Store().WritePath(target, path); });
}

void TOrlConfig::WritePathList(const QString& key, const QStringList& list) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().WritePathList(target, list); });
}

void TOrlConfig::WriteString(const QString& key, const QString& value) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().WriteString(target, value); });
}

void TOrlConfig::WriteBool(const QString& key, bool value) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().WriteBool(target, value); });
}

void TOrlConfig::WriteList(const QString& key, const QStringList& list) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().WriteList(target, list); });
}

void TOrlConfig::SetChildNames(const QString& key, const QStringList& names) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().SetChildNames(target, names); });
}

void TOrlConfig::DeleteChildren(const QString& key) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().DeleteChildren(target); });
}

void TOrlConfig::DeleteKey(const QString& key) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().DeleteKey(target); });
}

void TOrlConfig::DeleteAttribute(const QString& key, const QString& name) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().DeleteAttribute(target, name); });
}

void TOrlConfig::ClearValue(const QString& key) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().ClearValue(target); });
}

void TOrlConfig::WriteInteger(const QString& key, int value) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().WriteInteger(target, value); });
}

void TOrlConfig::WriteFloat(const QString& key, double value) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().WriteFloat(target, value); });
}

void TOrlConfig::WriteFont(const QString& key, const TFont& font) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().WriteFont(target, font); });
}

void TOrlConfig::WriteRect(const QString& key, const TRect& rect) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().WriteRect(target, rect); });
}

void TOrlConfig::WriteAttribute(const QString& key, const QString& name, const QString& value) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().WriteAttribute(target, name, value); });
}

void TOrlConfig::WriteAttributeInt(const QString& key, const QString& name, int value) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().WriteAttributeInt(target, name, value); });
}

void TOrlConfig::WriteAttributeBool(const QString& key, const QString& name, bool value) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().WriteAttributeBool(target, name, value); });
}

void TOrlConfig::WriteAttributeFloat(const QString& key, const QString& name, double value) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().WriteAttributeFloat(target, name, value); });
}

void TOrlConfig::WriteRaw(const QString& key, int type, const QString& text) {
  ApplyWriteVariant(key, [&](const QString& target) { Store().WriteRaw(target, type, text); });
}

bool TOrlConfig::WriteSectionChecksum(const QString& sectionKey, const QString& checksumKey) {
  bool sealed = false;
  // The section key and the checksum key are redirected independently, and each may get its own
  // mark. The inner store call sees both resolved keys, and its result reaches the caller through
  // sealed.
  ApplyWriteVariant(sectionKey, [&](const QString& section) {
    ApplyWriteVariant(checksumKey,
                      [&](const QString& checksum) { sealed = Store().WriteSectionChecksum(section, checksum); });
  });
  return sealed;
}

// ---- Forwarded without a redirect ----------------------------------------------------------

void TOrlConfig::Clear() { Store().Clear(); }
// The calls from here to UseLocalPath pass keys as given, with no variant redirect.
void TOrlConfig::Reload() { Store().Reload(); }
void TOrlConfig::BeginCache() { Store().BeginCache(); }
void TOrlConfig::EndCache() { Store().EndCache(); }
QString TOrlConfig::GetChangeStamp() { return Store().GetChangeStamp(); }
void TOrlConfig::SetChangeStamp(const QString& stamp) { Store().SetChangeStamp(stamp); }
QString TOrlConfig::GetSharedChangeStamp() { return Store().GetSharedChangeStamp(); }
void TOrlConfig::SetDllCallBackFunction(const void* callback) { Store().SetDllCallBackFunction(callback); }
void TOrlConfig::SetDllUTF8Mode(bool utf8) { Store().SetDllUTF8Mode(utf8); }
void TOrlConfig::SetBasePath(const QString& path) { Store().SetBasePath(path); }
QString TOrlConfig::GetBasePath() { return Store().GetBasePath(); }
void TOrlConfig::SetVersion(double version) { Store().SetVersion(version); }
double TOrlConfig::GetVersion() { return Store().GetVersion(); }
void TOrlConfig::SetProgVersion(const QString& key, const QString& version) { Store().SetProgVersion(key, version); }
QString TOrlConfig::GetFileNameForKey(const QString& key) { return Store().GetFileNameForKey(key); }
bool TOrlConfig::AddFile(const QString& keyPrefix, const QString& fileName, bool raiseErrors) {
  return Store().AddFile(keyPrefix, fileName, raiseErrors);
}
void TOrlConfig::CloseFiles() { Store().CloseFiles(); }
bool TOrlConfig::SetFileDisabled(const QString& keyPrefix, bool disabled) {
  return Store().SetFileDisabled(keyPrefix, disabled);
}
// Checks the key as given, unlike the internal check in ApplyReadVariant, which uses the variant
// key.
bool TOrlConfig::PathHasAttributeValue(const QString& key, const QString& name, const QString& value) {
  return Store().PathHasAttributeValue(key, name, value);
}
bool TOrlConfig::HasFile() { return Store().HasFile(); }
bool TOrlConfig::IsReadOnly(bool tell) { return Store().IsReadOnly(tell); }
bool TOrlConfig::KeyEquals(IOrlConfigNat& other, const QString& key) { return Store().KeyEquals(other, key); }
QString TOrlConfig::CreateUserFile(const QString& projectFileName) { return Store().CreateUserFile(projectFileName); }
bool TOrlConfig::UserFileCreated() { return Store().UserFileCreated(); }
QString TOrlConfig::UpdateUserFile() { return Store().UpdateUserFile(); }
QString TOrlConfig::GetUserDataDir() { return Store().GetUserDataDir(); }
QString TOrlConfig::GetPersonalDataDir() { return Store().GetPersonalDataDir(); }
bool TOrlConfig::MergeUserFile(const QString& projectFileName) { return Store().MergeUserFile(projectFileName); }
QString TOrlConfig::GetSectionChecksum(const QString& sectionKey, int form) {
  return Store().GetSectionChecksum(sectionKey, form);
}
// Unlike WriteSectionChecksum, both keys are passed on without a variant redirect.
bool TOrlConfig::CheckSectionChecksum(const QString& sectionKey, const QString& checksumKey) {
  return Store().CheckSectionChecksum(sectionKey, checksumKey);
}
QString TOrlConfig::MakeAbsolutePath(const QString& key, const QString& path) { return Store().MakeAbsolutePath(key, path); }
QString TOrlConfig::MakeRelativePath(const QString& key, const QString& path) { return Store().MakeRelativePath(key, path); }
QString TOrlConfig::GetFileName() { return Store().GetFileName(); }
void TOrlConfig::SetVeldraMode(bool on) { Store().SetVeldraMode(on); }
bool TOrlConfig::GetVeldraMode() { return Store().GetVeldraMode(); }
int TOrlConfig::GetPluginSecurityCount() { return Store().GetPluginSecurityCount(); }
void TOrlConfig::GetPluginSecurityList(QStringList* list) { Store().GetPluginSecurityList(list); }
void TOrlConfig::CollectMultiSpracheTexts(QStringList& lines, const QStringList* languages) {
  Store().CollectMultiSpracheTexts(lines, languages);
}
bool TOrlConfig::UseLocalPath() { return Store().UseLocalPath(); }

// ---- Operations with more than forwarding --------------------------------------------------

bool TOrlConfig::OpenFile(const QString& fileName, bool raiseErrors) {
  // Whatever the store answers, nothing derived from the file before stays.
  const auto dropCaches = [this] {
    // Clearing the H2 directory makes the next GetH2LocalDir take a new stored directory.
    // NotifyChanged also issues a new change stamp.
    h2LocalDirCache_.clear();
    NotifyChanged();
  };
  bool opened = false;
  // Caches are dropped on both paths. The catch rethrows the store's own exception after dropping
  // them, so callers still see the original failure.
  try {
    opened = Store().OpenFile(fileName, raiseErrors);
  } catch (...) {
    dropCaches();
    throw;
  }
  dropCaches();
  return opened;
}

void TOrlConfig::NotifyChanged() { ResetCaches(); }

void TOrlConfig::CopyKeyFrom(IOrlConfigNat& other, const QString& key) {
  // The key is not redirected, and the whole copy runs as one store batch.
  Store().InBatch([&] { Store().CopyKeyFrom(other, key); });
}

void TOrlConfig::ResetCaches() {
  // A fresh GUID text becomes the store's change stamp. CheckChangeStamp later compares that stamp
  // with the shared one.
  Store().SetChangeStamp(NewGuidText());
  cachedDescription_.reset();
  descriptionAge_.Clear();
  partsListCache_.Clear();
  partsListAge_.Clear();
  // Zero is below the threshold of 1 in GetDatabaseVersion, so the next call reads
  // DATABASE\Version again.
  cachedDatabaseVersion_ = 0;
}

void TOrlConfig::CheckChangeStamp() {
  // A differing shared stamp drops every cache and sets a new local stamp.
  if (Store().GetChangeStamp() != Store().GetSharedChangeStamp()) ResetCaches();
}

// ---- Variants ------------------------------------------------------------------------------

QStringList TOrlConfig::GetVariants() {
  QStringList names;
  // Goes through the read redirect like any other read of the Variants key.
  GetChildNames(kVariants, names);
  return names;
}

void TOrlConfig::AddVariant(const QString& name) {
  QStringList names = GetVariants();
  // A name already listed changes nothing. A new name is appended after the existing ones, and the
  // whole list is written back through SetChildNames.
  if (names.contains(name)) return;
  names.append(name);
  SetChildNames(kVariants, names);
}

void TOrlConfig::DeleteVariant(const QString& name) { DeleteKey(ChildKey(kVariants, name)); }

void TOrlConfig::PruneVariantKeys(const QString& key) {
  // Pruning runs with both variants cleared, so PruneKey sees raw keys, and every deletion goes
  // into one store batch.
  InBaseConfiguration([&] { Store().InBatch([&] { PruneKey(key); }); });
}

void TOrlConfig::InBaseConfiguration(const std::function<void()>& body) {
  // Both guards restore the variants when body returns or throws. Body always runs with empty
  // variants.
  SavedText savedRead(readVariant_);
  SavedText savedWrite(writeVariant_);
  readVariant_.clear();
  writeVariant_.clear();
  body();
}

void TOrlConfig::PruneKey(const QString& key) {
  // A marked key is kept with its whole subtree. Otherwise children are pruned first, and the list
  // is read again because the recursion may have deleted some. The key itself goes only when no
  // child remains. Example: unmarked X with a marked child Y keeps both. Unmarked X with only
  // unmarked, childless children loses them and then itself, even if those keys held text.
  if (ReadAttribute(key, kValid) == kTrue) return;
  QStringList children;
  GetChildNames(key, children);
  for (const QString& child : children) PruneKey(ChildKey(key, child));
  GetChildNames(key, children);
  if (children.isEmpty()) DeleteKey(key);
}

// ---- Settings of the object itself ---------------------------------------------------------

QString TOrlConfig::MakeAbsolutePath(const QString& path) {
  // Absolute paths come back unchanged. Otherwise the folder is taken from the base path, or from
  // the configuration's file name when no base path is set. It is stripped of trailing delimiters
  // and given one backslash before path is appended.
  if (IsAbsolutePath(path)) return path;
  const QString basePath = GetBasePath();
  const QString folder = StripTrailingPathDelimiters(
      WideExtractFilePath(basePath.isEmpty() ? GetFileName() : basePath, QStringLiteral("\\")));
  return IncludeTrailingBackslashW(folder) + path;
}

QString TOrlConfig::GetDatabaseType() { return ReadString(QStringLiteral("DATABASE\\TYP"), kH2Database); }

QString TOrlConfig::GetH2LocalDir(const QString& storedDir) {
  // The stored directory is only taken while the database type is H2Database. In Veldra mode it
  // replaces the cache on every call. Otherwise only the first call after the cache was emptied
  // sets it, and later calls return the cached text even when storedDir differs.
  if ((IsVeldraMode() || h2LocalDirCache_.isEmpty()) && GetDatabaseType() == kH2Database) h2LocalDirCache_ = storedDir;
  return h2LocalDirCache_;
}

double TOrlConfig::GetDatabaseVersion() {
  // Any cached value of 1 or more is reused. A missing value gives 6.1. A stored value below 1 is
  // read again on every call.
  if (cachedDatabaseVersion_ < 1) cachedDatabaseVersion_ = ReadFloat(QStringLiteral("DATABASE\\Version"), 6.1);
  return cachedDatabaseVersion_;
}

void TOrlConfig::SetDatabaseVersion(double version) {
  // The value is rounded through its text form, so the cache holds what a later ReadFloat of the
  // written text gives.
  cachedDatabaseVersion_ = RoundDatabaseVersion(version);
  WriteFloat(QStringLiteral("DATABASE\\Version"), cachedDatabaseVersion_);
}

// Rounds by formatting with a dot and parsing that text back.
double TOrlConfig::RoundDatabaseVersion(double version) { return DotTextToFloat(FloatToWideStrDot(version)); }

bool TOrlConfig::ShowLanguageFlags() { return ReadBool(QStringLiteral("Global\\ShowLangFlags"), true); }

bool TOrlConfig::UnicodeLogFile() { return RegistryFlag(QStringLiteral("UnicodeLogFile")); }

bool TOrlConfig::TimeStampLogFile() { return RegistryFlag(QStringLiteral("TimeStampLogFile")); }

bool TOrlConfig::RegistryFlag(const QString& name) {
  namespace registry = platform::registry;
  registry::Value value;
  // A missing value or failed read counts as off.
  if (!registry::readValue(HKEY_CURRENT_USER, registryRoot_, name, value).ok()) return false;
  // A DWORD is on when it has at least four bytes and their little-endian value is not zero.
  if (value.type == registry::ValueType::DWord)
    return value.data.size() >= 4 && qFromLittleEndian<quint32>(value.data.constData()) != 0;
  const std::optional<QString> digits = value.stringText();
  // A string value is on only when it is integer text other than zero. "1" or "12" is on; "0", ""
  // or "ja" is off.
  return digits && IsIntegerText(*digits) && digits->toInt() != 0;
}

void TOrlConfig::ReadDateFormats(TDateTypeConfig* config) {
  // Throws before anything is read when no configuration object is given.
  if (!config) throw Exception(QStringLiteral("!!Date configuration not assigned"));
  config->DateUseOsSettings = ReadBool(QStringLiteral("VIEWER\\DateUseOsSettings"), true);
  // The default masks are translated into each viewer language first, and stored per-language
  // texts then override them.
  ReadMultiSprache(QStringLiteral("VIEWER\\DateMultiSprachMask"), config->DateMultiSprachMask,
                   QStringLiteral("dd\".\"MM\".\"yyyy"));
  ReadMultiSprache(QStringLiteral("VIEWER\\DateMultiSprachTimeMask"), config->DateMultiSprachTimeMask,
                   QStringLiteral("HH\":\"mm\":\"ss"));
}

void TOrlConfig::TranslateToViewerLanguages(TOrlMultiSprache& text, const QString& source) {
  // One entry is made per configured viewer language, never for all languages, and any earlier
  // content is dropped first.
  text.Clear();
  for (const QString& code : GetViewerLanguages(false)) {
    QString translated;
    TranslateWide(source, code, 0, translated);
    text.SetText(code, translated);
  }
}

void TOrlConfig::SetDokuPdfPath(const QString& path) { WritePath(QStringLiteral("DATABASE\\Doku\\PDFPath"), path); }

// ---- Languages -----------------------------------------------------------------------------

namespace {

// A configured language list never comes back empty.
QStringList LanguageList(TOrlConfig& config, const QString& key) {
  QStringList list;
  config.ReadList(key, list);
  // An empty or missing list becomes ["DE"], so callers can use first() safely.
  if (list.isEmpty()) list.append(kGerman);
  return list;
}

// The authoring system offers every language unless it is told to keep to the configured ones.
QStringList OfferedLanguages(TOrlConfig& config, const QString& key, bool allLanguages) {
  // All catalogue languages are offered only when requested, in Veldra mode, and while
  // ConfiguredLanguagesOnly is false. Every other case uses the configured list.
  if (allLanguages && config.IsVeldraMode() && !config.ConfiguredLanguagesOnly()) return TOrlConfig::GetAllLanguages();
  return LanguageList(config, key);
}

}  // namespace

QStringList TOrlConfig::GetViewerLanguages(bool allLanguages) {
  return OfferedLanguages(*this, QStringLiteral("VIEWER\\LANGUAGES"), allLanguages);
}

QStringList TOrlConfig::GetInstallLanguages(bool allLanguages) {
  return OfferedLanguages(*this, QStringLiteral("INSTALL\\AVAILLANG"), allLanguages);
}

QStringList TOrlConfig::GetDatabaseLanguages() { return LanguageList(*this, QStringLiteral("DATABASE\\LANGUAGES")); }

QStringList TOrlConfig::GetDokuLanguages() { return LanguageList(*this, QStringLiteral("DATABASE\\Doku\\LANGUAGES")); }

QStringList TOrlConfig::GetAllLanguages() { return CatalogueLanguageCodes(); }

QString TOrlConfig::ValidateLanguage(TLanguageKind kind, const QString& code) {
  QStringList list;
  // Kinds not listed leave the list empty, which yields "DE".
  switch (kind) {
    case lkViewerAll: list = GetViewerLanguages(true); break;
    case lkViewer: list = GetViewerLanguages(false); break;
    case lkDatabase: list = GetDatabaseLanguages(); break;
    case lkDoku: list = GetDokuLanguages(); break;
    case lkInstallAll: list = GetInstallLanguages(true); break;
  }
  if (list.isEmpty()) return kGerman;
  // A code in the list is kept. Otherwise EN is returned when listed, else the first entry. With
  // [FR, EN] and code IT the result is EN. With [FR, IT] and code ES it is FR.
  if (list.contains(code)) return code;
  return list.contains(kEnglish) ? kEnglish : list.first();
}

QString TOrlConfig::RegistryViewerLanguage() {
  try {
    // A registry Exception gives an empty code, which ValidateLanguage then replaces by a listed
    // language.
    return ReadRegWideString(HKEY_CURRENT_USER, registryRoot_ + QStringLiteral("\\Sprache"), QStringLiteral("Akt.Sprache"),
                             QString());
  } catch (const Exception&) {
    return QString();
  }
}

QString TOrlConfig::GetViewerLanguage() {
  // Veldra mode reads the registry and validates against all offered languages. Otherwise it reads
  // USER\ViewerSprache against the configured viewer list. Either way, every call also passes the
  // result to SetLanguage.
  const QString code = IsVeldraMode()
                           ? ValidateLanguage(lkViewerAll, RegistryViewerLanguage())
                           : ValidateLanguage(lkViewer, ReadString(QStringLiteral("USER\\ViewerSprache"), kGerman));
  SetLanguage(code);
  return code;
}

void TOrlConfig::SetViewerLanguage(const QString& code) {
  QString validated;
  if (IsVeldraMode()) {
    validated = ValidateLanguage(lkViewerAll, code);
    const QString key = registryRoot_ + QStringLiteral("\\Sprache");
    try {
      // Registry failures are swallowed. The validated code is still applied below, but it is not
      // kept for the next run.
      RegSetDefaultValue(HKEY_CURRENT_USER, key, QString());
      WriteRegWideString(HKEY_CURRENT_USER, key, QStringLiteral("Akt.Sprache"), validated);
    } catch (const Exception&) {
      // The language still changes for this run.
    }
  } else {
    validated = ValidateLanguage(lkViewer, code);
    WriteString(QStringLiteral("USER\\ViewerSprache"), validated);
  }
  SetLanguage(validated);
}

QString TOrlConfig::GetDatabaseLanguage() {
  return ValidateLanguage(lkDatabase, ReadString(QStringLiteral("USER\\DataBaseSprache"), kGerman));
}

void TOrlConfig::SetDatabaseLanguage(const QString& code) {
  WriteString(QStringLiteral("USER\\DataBaseSprache"), ValidateLanguage(lkDatabase, code));
}

QString TOrlConfig::GetDokuLanguage() {
  return ValidateLanguage(lkDoku, ReadString(QStringLiteral("USER\\DokuSprache"), kGerman));
}

void TOrlConfig::SetDokuLanguage(const QString& code) {
  WriteString(QStringLiteral("USER\\DokuSprache"), ValidateLanguage(lkDoku, code));
}

QString TOrlConfig::GetInstallLanguage() {
  return ValidateLanguage(lkInstallAll, ReadString(QStringLiteral("INSTALL\\INSTSPRACHE"), kGerman));
}

QString TOrlConfig::GetInstallViewerLanguage() {
  // A missing INSTVIEWERSPRACHE falls back to the install language, which is then checked against
  // the viewer list.
  return ValidateLanguage(lkViewer, ReadString(QStringLiteral("INSTALL\\INSTVIEWERSPRACHE"), GetInstallLanguage()));
}

// ---- Multilingual values and captions ------------------------------------------------------

void TOrlConfig::ReadMultiSprache(const QString& key, TOrlMultiSprache& text, const QString& defaultText) {
  text.Clear();
  // The kind is FILE only for that exact attribute text. Any other or missing value means plain
  // texts.
  text.SetIsFile(ReadAttribute(key, QStringLiteral("VQSP")) == QLatin1String("FILE"));
  // The translated default fills every viewer language first, so a language without a stored child
  // keeps the default.
  if (!defaultText.isEmpty()) TranslateToViewerLanguages(text, defaultText);
  QStringList codes;
  GetChildNames(key, codes);
  for (const QString& code : codes) {
    const QString child = ChildKey(key, code);
    // Each child's name is taken as the language code. Its value is read as a path or as a string
    // according to the kind set above, through the read redirect.
    text.SetText(code, text.IsFile() ? ReadPath(child, QString()) : ReadString(child, QString()));
  }
  text.SetId(QString());
}

void TOrlConfig::WriteMultiSprache(const QString& key, const TOrlMultiSprache& text) {
  Store().InBatch([&] {
    // Children are deleted first, so languages missing from text disappear, all within one batch.
    DeleteChildren(key);
    WriteAttribute(key, QStringLiteral("VQSP"), text.IsFile() ? QStringLiteral("FILE") : QStringLiteral("ML"));
    for (int i = 0; i < text.Count(); ++i) {
      // Texts() and Languages() are indexed in parallel for positions 0 to Count()-1. Empty texts
      // get no child at all.
      const QString& value = text.Texts().at(i);
      if (value.isEmpty()) continue;
      const QString child = ChildKey(key, text.Languages().at(i));
      if (text.IsFile())
        WritePath(child, value);
      else
        WriteString(child, value);
    }
  });
}

QString TOrlConfig::GetFieldCaption(const QString& table, const QString& field, const TOrlDataBaseDescription& description,
                                    const QString& language) {
  // An empty language means the current viewer language, and fetching it also calls SetLanguage.
  const QString code = language.isEmpty() ? GetViewerLanguage() : language;
  if (const TOrlDataBaseField* found = description.FindField(table, field)) {
    const QString caption = found->GetCaption(code);
    if (!caption.isEmpty()) return caption;
  }
  // The field name itself is returned when the field is unknown or has no caption in that
  // language.
  return field;
}

QString TOrlConfig::GetFieldCaption(const QString& table, const QString& field, const QString& language) {
  return GetFieldCaption(table, field, *GetDatabaseDescription(), language);
}

QString TOrlConfig::GetTableCaption(const QString& table, const TOrlDataBaseDescription& description,
                                    const QString& language) {
  const TOrlDataBaseTable* found = description.FindTable(table);
  // An unknown table gives an empty caption, a table without a caption gives its name, and any
  // other caption is translated.
  if (!found) return QString();
  if (found->Caption.isEmpty()) return found->Name;
  QString caption;
  TranslateWide(found->Caption, language, 0, caption);
  return caption;
}

QString TOrlConfig::GetTableCaption(const QString& table, const QString& language) {
  return GetTableCaption(table, *GetDatabaseDescription(), language);
}

QString TOrlConfig::GetQualifiedFieldCaption(const QString& path, const QString& language, bool withTable) {
  return GetQualifiedFieldCaption(path, *GetDatabaseDescription(), language, withTable);
}

QString TOrlConfig::GetQualifiedFieldCaption(const QString& path, const TOrlDataBaseDescription& description,
                                             const QString& language, bool withTable) {
  QString table;
  QString field;
  // "Artikel.Nummer" splits into table "Artikel" and field "Nummer".
  SplitAtCharW(table, field, path, u'.');
  // Table and field speak the same language, also when the caller leaves it to the viewer's.
  const QString code = language.isEmpty() ? GetViewerLanguage() : language;
  const QString fieldCaption = GetFieldCaption(table, field, description, code);
  if (!withTable) return fieldCaption;
  return GetTableCaption(table, description, code) + u'.' + fieldCaption;
}

// ---- Search --------------------------------------------------------------------------------

QStringList TOrlConfig::GetSearchFieldNames() {
  // The guard restores the caller's read variant on return, since readVariant_ is switched in the
  // loop below.
  SavedText savedRead(readVariant_);
  QStringList variants = GetVariants();
  // The empty name stands for no redirect, so the base configuration is checked last.
  variants.append(QString());  // the base configuration
  QStringList lists;
  const auto addList = [&lists](const QString& key) {
    if (!lists.contains(key)) lists.append(key);
  };
  for (const QString& variant : variants) {
    readVariant_ = variant;
    // A variant whose search options contain WildCardStart contributes no lists.
    if (GetSearchOptions(*this).Contains(TOrlSearchOption::WildCardStart)) continue;
    // Only the low byte of the strategy counts, with a default of 2. 0x0101 gives 1 and skips the
    // catalogue lists, while 2 or 0x0102 adds them.
    if ((ReadInteger(QStringLiteral("DATABASE\\Suche\\SucheStrategy"), 2) & 0xFF) != 1)
      for (const QString& key : kCatalogueSearchLists) addList(key);
    for (const QString& key : kOtherSearchLists) addList(key);
  }
  // The field names themselves are read from the base keys, whichever variants selected the lists.
  readVariant_.clear();
  QStringList names;
  for (const QString& list : lists) {
    // Reads Feld1, Feld2 and so on until the first empty Name. Names repeated within or across
    // lists are kept once, in first-seen order.
    for (int n = 1; n <= kMaxSearchFields; ++n) {
      const QString name = ReadString(list + QStringLiteral("\\Felder\\Feld%1\\Name").arg(n), QString());
      if (name.isEmpty()) break;
      if (!names.contains(name)) names.append(name);
    }
  }
  return names;
}

// ---- Stored passwords ----------------------------------------------------------------------

QString TOrlConfig::ReadDatabasePassword(const QString& key, const QString& defaultValue) {
  // The Version attribute, 0 when missing, selects how the stored text is decoded.
  const int form = ReadAttributeInt(key, QStringLiteral("Version"), 0);
  return DecodeStoredPassword(ReadString(key, defaultValue), form, defaultValue);
}

void TOrlConfig::WriteDatabasePassword(const QString& key, const QString& password, int version) {
  // Version -1 picks the form from the database version: below 4.2 gives form 0, so 4.1 gives 0
  // and 6.1 gives 1.
  const int form = version == -1 ? (GetDatabaseVersion() < 4.2 ? 0 : 1) : version;
  const QString stored = EncodeStoredPassword(password, form);
  // The encoded text and its Version attribute are written in one batch, so a reader never finds
  // one without the other.
  Store().InBatch([&] {
    WriteString(key, stored);
    WriteAttributeInt(key, QStringLiteral("Version"), form);
  });
}
