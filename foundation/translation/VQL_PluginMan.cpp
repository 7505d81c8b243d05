/*
 * Manages the language libraries: LoadPlugins collects the files that match the name mask, sorts
 * them and hands each to LoadPlugin, which loads a TVQLPlugin and keeps it only when its file
 * version equals the reference version. Each plugin reads its texts and its custom translations.
 * The custom entries become usable once they are bound to numbers through the German-text map,
 * which GetTextId builds at its first call under mapLock_ and LoadPlugin consults for libraries
 * added later. GetText answers by code and falls back to the English library when the language has
 * no text.
 */
#include "foundation/translation/VQL_PluginMan.h"

#include "foundation/base/DialogService.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4StringLists.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/_4Files.h"
#include "foundation/system/_4process.h"
#include "foundation/translation/LanguageLibraryFile.h"
#include "platform/PathConvention.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>

namespace {

const QString kEnglish = QStringLiteral("EN");

QString upperCode(const QString& code) { return WideUpperCase(code); }

// A library name without folder lies in the program folder; names are matched without regard to
// case, as on the system the libraries come from.
QString resolveInFolder(const QString& folder, const QString& fileName) {
  const bool hasFolder = std::any_of(fileName.cbegin(), fileName.cend(), platform::isPathDelimiter);
  return platform::resolvePathCase(hasFolder ? fileName : QDir(folder).filePath(fileName));
}

void showLoadError(const QString& text) {
  DialogRequest request;
  request.type = mtError;
  request.text = text;
  DialogService().ShowMessage(request);
}

}  // namespace

// --- TVQLPlugin ---

TVQLPlugin::TVQLPlugin(const QString& programFolder)
    : programFolder_(programFolder.isEmpty() ? GetExeDir() : programFolder), customTrans_(programFolder_) {}

TVQLPlugin::~TVQLPlugin() { Unload(); }

QString TVQLPlugin::path() const { return resolveInFolder(programFolder_, fileName_); }

void TVQLPlugin::Load(const QString& fileName) {
  // Unload first, so texts of an earlier library do not mix with the new ones.
  Unload();
  fileTitle_ = WideExtractFileName(fileName);
  fileName_ = fileName;
  TLanguageLibraryData data;
  // A file that cannot be read as a library throws before any field is set; LastErrorText supplies
  // the cause.
  if (!ReadLanguageLibrary(path(), data))
    throw ELoadPluginError(QStringLiteral("Error loading Plug-In \"%1\", %2").arg(fileName, LastErrorText()));
  author_ = data.author;
  description_ = data.description;
  code_ = upperCode(data.code);
  languageName_ = data.fullName;
  languageId_ = data.languageId;
  maxEntry_ = data.maxEntry;
  texts_.reserve(data.texts.size());
  for (auto it = data.texts.cbegin(); it != data.texts.cend(); ++it) texts_.insert(it.key(), it.value());
  flagPng_ = data.flagPng;
  loaded_ = true;
  // The fields are already set and loaded_ is true when a header field is missing, yet the
  // exception still ends Load here, before the custom translations are read.
  if (!data.missingFields.isEmpty())
    throw ELoadPluginError(QStringLiteral("Error loading Plugin-Data \"%1\"").arg(fileName));

  customTrans_.Load(fileName);
  const QString version = GetFileVersion();
  // A custom file without "#Version" takes the library's version; one with another version, say
  // 2.0 against 2.1, loses its entries, so they are never bound.
  if (customTrans_.Version().isEmpty()) customTrans_.SetVersion(version);
  if (customTrans_.Version() != version) customTrans_.Clear();
}

void TVQLPlugin::Unload() {
  loaded_ = false;
  texts_.clear();
  flagPng_.clear();
  customTrans_.Clear();
}

void TVQLPlugin::GetText(int number, QString& text) const {
  if (customTrans_.LookupText(number, text)) return;
  // The design read texts into a buffer of 1000 characters.
  text = texts_.value(number).left(999);
  // A number without text, including one the library lacks, gives for example "FR?", the mark the
  // manager checks before falling back to English.
  if (text.isEmpty()) text = code_ + u'?';
}

QString TVQLPlugin::GetFileVersion() const { return GetFileVersionText(path()); }

// --- TVQLPluginManager ---

TVQLPluginManager::TVQLPluginManager(QObject* owner) : QObject(owner) {}

TVQLPluginManager::~TVQLPluginManager() = default;

void TVQLPluginManager::SetExtension(const QString& value) {
  if (value == extension_) return;
  // The check runs only for a changed value: "LNG" is accepted, while "" or "LANG" throws and the
  // old extension stays.
  if (value.isEmpty() || value.size() > 3) throw Exception(QStringLiteral("Extension must be between 1 and 3 characters"));
  extension_ = value;
}

TVQLPlugin* TVQLPluginManager::GetPlugin(int index) const {
  if (index < 0 || index >= Count()) throw Exception(QStringLiteral("Invalid index"));
  return plugins_[size_t(index)].get();
}

void TVQLPluginManager::DoBeforeLoading() {
  if (OnBeforeLoading) OnBeforeLoading(this);
}

void TVQLPluginManager::DoAfterLoading() {
  if (OnAfterLoading) OnAfterLoading(this);
}

void TVQLPluginManager::DoBeforeLoad(const QString& fileName, bool& allowLoad) {
  allowLoad = true;
  if (OnBeforeLoad) OnBeforeLoad(this, fileName, allowLoad);
}

void TVQLPluginManager::DoAfterLoad(const QString& fileName) {
  if (OnAfterLoad) OnAfterLoad(this, fileName);
}

QString TVQLPluginManager::libraryFolder() const { return folder_.isEmpty() ? GetExeDir() : folder_; }

void TVQLPluginManager::LoadPlugin(const QString& fileName) {
  auto plugin = std::make_unique<TVQLPlugin>(libraryFolder());
  plugin->Load(fileName);
  const QString version = plugin->GetFileVersion();
  // Without a German library, the first library loaded sets the reference. A later library with
  // another version returns here and is freed with its unique_ptr, without a message.
  if (referenceVersion_.isEmpty()) referenceVersion_ = version;
  if (version != referenceVersion_) return;
  {
    // A library loaded after the German-text map was built gets its custom translations bound
    // now; the map is built only once.
    QMutexLocker lock(&mapLock_);
    // With an empty map nothing is bound here; buildGermanMap binds every loaded library when it
    // runs.
    bindAgainstMap(*plugin);
  }
  plugins_.push_back(std::move(plugin));
}

void TVQLPluginManager::LoadPlugins() {
  DoBeforeLoading();
  const QString folder = libraryFolder();
  // With FileName "" and Extension "DLL" this is "lang_de.DLL"; its version replaces any reference
  // version set before.
  const QString german = resolveInFolder(folder, fileName_ + QStringLiteral("lang_de.") + extension_);
  if (QFileInfo(german).isFile()) referenceVersion_ = GetFileVersionText(german);

  const QString mask = fileName_ + QStringLiteral("lang_*.") + extension_;
  QStringList names;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::NoSort))
    if (platform::matchesFileMask(name, mask)) names << name;
  // "First loaded wins" between libraries of one code, so the order must not depend on the
  // file system.
  std::sort(names.begin(), names.end());
  for (const QString& name : names) {
    bool allowLoad = true;
    DoBeforeLoad(name, allowLoad);
    if (!allowLoad) continue;
    try {
      // Any exception ends only this library and skips its DoAfterLoad. ELoadPluginError, derived
      // from Exception, shows its own message; anything else shows a generic one.
      LoadPlugin(name);
      DoAfterLoad(name);
    } catch (const Exception& e) {
      showLoadError(e.Message());
    } catch (...) {
      showLoadError(QStringLiteral("Error loading Plug-in \"%1\"").arg(name));
    }
  }
  DoAfterLoading();
}

void TVQLPluginManager::Clear() { plugins_.clear(); }

TVQLPlugin* TVQLPluginManager::FindPlugin(const QString& code) const {
  // Both sides are upper-cased, so "fr" finds a library with code "FR"; the first one in load
  // order wins.
  const QString upper = upperCode(code);
  for (const auto& plugin : plugins_)
    if (upperCode(plugin->Code()) == upper) return plugin.get();
  return nullptr;
}

void TVQLPluginManager::GetText(const QString& code, int number, QString& text) {
  const QString upper = upperCode(code);
  if (const TVQLPlugin* plugin = FindPlugin(upper)) plugin->GetText(number, text);
  else text = upper + QStringLiteral("??");
  if (text != upper + u'?' && text != upper + QStringLiteral("??")) return;
  if (const TVQLPlugin* english = FindPlugin(kEnglish)) {
    QString englishText;
    english->GetText(number, englishText);
    // English's own marks start with "EN?", so a text English also lacks keeps the language's
    // mark.
    if (!englishText.startsWith(QStringLiteral("EN?"))) text = englishText;
  }
}

int TVQLPluginManager::GetMaxEntry(const QString& code) {
  const TVQLPlugin* plugin = FindPlugin(code);
  return plugin != nullptr ? plugin->MaxEntry() : 0;
}

void TVQLPluginManager::buildGermanMap() {
  // The map is built once. Without a German library the count is 0, the map stays empty, and the
  // next lookup tries again.
  if (!germanMap_.isEmpty()) return;
  const int count = GetMaxEntry(QStringLiteral("DE"));
  // The German key texts lie offset_ numbers above their text numbers; with offset 4000 and 4500
  // German texts, the offset becomes 8000 before any key is read.
  if (count >= offset_) offset_ *= 2;
  for (int i = 1; i <= count; ++i) {
    QString key;
    // The key at offset_+i maps to text number i; for a repeated key the higher number is kept,
    // since insert replaces.
    GetTextRaw(QStringLiteral("DE"), offset_ + i, key);
    germanMap_.insert(key, i);
    BindCustomIds(key, i);
  }
}

void TVQLPluginManager::bindAgainstMap(TVQLPlugin& plugin) {
  if (germanMap_.isEmpty()) return;
  // Only keys found in the map are bound; a custom key with no German text stays unbound and is
  // never shown.
  for (const QString& key : plugin.CustomTrans().Keys()) {
    const auto it = germanMap_.constFind(key);
    if (it != germanMap_.cend()) plugin.CustomTrans().BindId(key, it.value());
  }
}

int TVQLPluginManager::GetTextId(const QString&, const QString& germanText) {
  QMutexLocker lock(&mapLock_);
  buildGermanMap();
  return germanMap_.value(germanText, -1);
}

bool TVQLPluginManager::HasLanguage(const QString& code) { return FindPlugin(code) != nullptr; }

void TVQLPluginManager::Delete(int index) {
  GetPlugin(index);  // raises for a bad index
  plugins_.erase(plugins_.begin() + index);
}

void TVQLPluginManager::GetLanguageCodes(QStringList& codes) {
  codes.clear();
  for (const auto& plugin : plugins_) codes << plugin->Code();
}

QString TVQLPluginManager::GetLanguageCodesText() {
  QStringList codes;
  GetLanguageCodes(codes);
  return JoinStrings(codes, QStringLiteral(","), false);
}

void TVQLPluginManager::GetLanguageList(QStringList& lines) {
  lines.clear();
  // Each line looks like "FR|<name>|1036|lang_fr.dll", the field order LoadLanguageTable reads
  // back.
  for (const auto& plugin : plugins_) {
    lines << QStringList{plugin->Code(), plugin->LanguageName(), QString::number(plugin->LanguageId()),
                         WideLowerCase(plugin->FileTitle())}
                 .join(u'|');
  }
}

void TVQLPluginManager::GetTextRaw(const QString& code, int number, QString& text) {
  if (const TVQLPlugin* plugin = FindPlugin(code)) plugin->GetText(number, text);
}

QByteArray TVQLPluginManager::GetBitmap(const QString& code) const {
  const TVQLPlugin* plugin = FindPlugin(code);
  return plugin != nullptr ? plugin->GetBitmap() : QByteArray();
}

void TVQLPluginManager::BindCustomIds(const QString& germanText, int number) {
  for (const auto& plugin : plugins_) plugin->CustomTrans().BindId(germanText, number);
}

void TVQLPluginManager::RemoveUnknownLanguages(QStringList& codes) const {
  QStringList unknown;
  for (const QString& code : codes)
    if (FindPlugin(code) == nullptr) unknown << code;
  // Unknown codes are collected first, so the list is not changed while it is walked; a code
  // listed twice is collected twice, and both copies are removed.
  for (const QString& code : unknown) codes.removeOne(code);
}
