/*
 * Sends every key operation to one open TOrlConfigXMLFast file, picked by FindFileForKey as the
 * enabled file whose key prefix is the longest start of the key. OpenFile drops all files and adds
 * the main file with an empty prefix; AddFile then adds files for narrower prefixes, so OpenFile
 * has to come first. Paths are stored relative to the base path or to the serving file's folder,
 * and are made absolute again on read. InBatch nests the batches of all files around one body. The
 * per-user file is built or refreshed from a source file through two short-lived file objects, and
 * the file serving "USER" is then read again.
 */
#include "config/store/OrlConfigNat.h"

#include "config/store/OrlConfigChecksum.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4string.h"
#include "foundation/system/VQSpecialFolders.h"
#include "foundation/system/_4Files.h"
#include "foundation/translation/OrlTrans.h"
#include "platform/PathConvention.h"

#include <algorithm>

namespace {

// Joined to the folder from GetUserDataDir by PreparedUserFileName.
const QString kUserFileName = QStringLiteral("UlxUser.cfg");

// The sections of the main file the per-user file takes over whenever it is refreshed.
const QStringList kUserFileSections = {
    QStringLiteral("USER\\DeleteLocal"),  QStringLiteral("USER\\Bestellung"),     QStringLiteral("USER\\BestellAdressen"),
    QStringLiteral("USER\\Update\\Download"), QStringLiteral("USER\\ShowItemsOnImage"), QStringLiteral("USER\\Preis"),
};

// Used by the setters this store does not support; each call throws, and the message names the
// operation.
[[noreturn]] void RaiseNotInExe(const QString& operation) {
  throw Exception(QStringLiteral("Funktion: ") + operation + QStringLiteral(" kann in Exe nicht verwendet werden"));
}

// A folder with its delimiter at the end, in the folder's own form ("\" for a path written the
// Windows way, "/" otherwise); a root keeps its one delimiter, an empty folder stays empty.
QString FolderWithDelimiter(const QString& folder) {
  // Stripping first means a folder with one or more trailing delimiters ends up with exactly one.
  // When stripping leaves nothing, the folder comes back as given, so "" stays "".
  const QString stripped = StripTrailingPathDelimiters(folder);
  return stripped.isEmpty() ? folder : IncludeTrailingBackslashW(stripped);
}

// Paths are compared without regard to case and to the form of their delimiters.
QString ComparablePath(const QString& path) { return WideUpperCase(path).replace(u'\\', u'/'); }

}  // namespace

TOrlConfigNat::TOrlConfigNat() = default;

// The files are owned by the unique_ptrs in files_ and are destroyed along with it.
TOrlConfigNat::~TOrlConfigNat() = default;

// ---- Files ---------------------------------------------------------------------------------

TOrlConfigXMLFast& TOrlConfigNat::FindFileForKey(const QString& key) {
  // Checked first, so every forwarded read or write throws when no file is open, rather than
  // falling back to a default.
  if (files_.empty())
    throw Exception(QStringLiteral("Programmfehler: Dem Konfigurationsobjekt wurde noch keine Konfigurationsdatei zugewiesen"));
  // Example: enabled prefixes "" and "USER". For key "USER\Preis" both match and "USER" wins
  // because it is longer; for "DATABASE\X" only "" matches. The match is a plain case-sensitive
  // start of the string. With two prefixes of equal length, the earlier file stays, because the
  // comparison is strict.
  TOrlConfigXMLFast* best = nullptr;
  for (const OpenConfigFile& entry : files_) {
    const QString& prefix = entry.file->KeyPrefix();
    if (entry.disabled || !key.startsWith(prefix)) continue;
    if (!best || prefix.size() > best->KeyPrefix().size()) best = entry.file.get();
  }
  // Reached when every file whose prefix matches is disabled, for example when the main file (""
  // prefix) is disabled and the key starts with no other prefix.
  if (!best)
    throw Exception(QStringLiteral("Programmfehler: Für den Schlüssel \"%1\" ist keine Konfigurationsdatei aktiv").arg(key));
  return *best;
}

bool TOrlConfigNat::OpenFile(const QString& fileName, bool raiseErrors) {
  // Checked before anything is closed, so a rejected name leaves the open files as they were.
  if (fileName.contains(u'?')) throw Exception(TranslateWide(QStringLiteral("!!Ungültiger Dateiname übergeben")));
  // Also drops files added through AddFile, which therefore have to be added after OpenFile.
  CloseFiles();
  mainFileName_.clear();
  // With an empty name the store ends up with no file and no main file name.
  if (fileName.isEmpty()) return false;
  const bool opened = AddFile(QString(), fileName, raiseErrors);
  // The main file name is recorded only after the file has actually opened.
  if (opened) mainFileName_ = fileName;
  return opened;
}

// The file is opened before it is added, so a file that fails to open is never placed in files_.
bool TOrlConfigNat::AddFile(const QString& keyPrefix, const QString& fileName, bool raiseErrors) {
  auto file = std::make_unique<TOrlConfigXMLFast>();
  try {
    file->OpenFile(fileName);
  } catch (const std::exception&) {
    // Only std::exception failures are caught. Without raiseErrors the failure becomes a false
    // return, and the store is left unchanged.
    if (raiseErrors) throw;
    return false;
  }
  file->SetKeyPrefix(keyPrefix);
  // Added enabled. An existing file with the same prefix is kept and, because it comes earlier, it
  // still wins the lookup.
  files_.push_back({std::move(file), false});
  return true;
}

void TOrlConfigNat::CloseFiles() { files_.clear(); }

void TOrlConfigNat::Clear() { CloseFiles(); }

// Sets the flag on every file whose prefix matches exactly. Returns false when no file has that
// prefix.
bool TOrlConfigNat::SetFileDisabled(const QString& keyPrefix, bool disabled) {
  bool found = false;
  for (OpenConfigFile& entry : files_) {
    if (entry.file->KeyPrefix() != keyPrefix) continue;
    entry.disabled = disabled;
    found = true;
  }
  return found;
}

bool TOrlConfigNat::HasFile() { return !files_.empty(); }

QString TOrlConfigNat::GetFileName() { return mainFileName_; }

QString TOrlConfigNat::GetFileNameForKey(const QString& key) { return FindFileForKey(key).FileName(); }

// The empty key matches only an empty prefix, so this reloads the first enabled file with prefix
// "", normally the main file.
void TOrlConfigNat::Reload() { FindFileForKey(QString()).Reload(); }

void TOrlConfigNat::ReloadKeyFile(const QString& key) { FindFileForKey(key).ReadXMLFile(); }

void TOrlConfigNat::BeginCache() {
  // Reaches disabled files too; only the key lookup takes notice of the flag.
  for (OpenConfigFile& entry : files_) entry.file->BeginCache();
}

void TOrlConfigNat::EndCache() {
  for (OpenConfigFile& entry : files_) entry.file->EndCache();
}

// Throws the body's exception again once the files have been reset.
void TOrlConfigNat::InBatch(const std::function<void()>& body) {
  try {
    InFileBatches(0, body);
  } catch (...) {
    // A file object forgets the changes of a failed batch only when it next reads a value; its
    // structure queries (the variant redirect among them) would see them until then.
    for (OpenConfigFile& entry : files_) {
      try {
        // Each file is read again so that its in-memory tree matches the file on disk. Errors are
        // swallowed so that the original exception is the one that propagates.
        entry.file->ReadXMLFile();
      } catch (...) {
        // The next access reads the file again and reports what is wrong with it.
      }
    }
    throw;
  }
}

// Example with two files: files_[0].InBatch runs files_[1].InBatch, which runs body. Each batch
// closes in reverse order as the recursion unwinds, and disabled files take part as well.
void TOrlConfigNat::InFileBatches(std::size_t index, const std::function<void()>& body) {
  if (index >= files_.size()) {
    body();
    return;
  }
  files_[index].file->InBatch([&] { InFileBatches(index + 1, body); });
}

bool TOrlConfigNat::IsReadOnly(bool tell) {
  // With no file open this returns false instead of throwing as FindFileForKey would.
  if (files_.empty()) return false;
  // Only the main file's flag counts, even when added files are read-only.
  const bool readOnly = FindFileForKey(QString()).IsReadOnly();
  if (readOnly && tell)
    ShowConfigMessage(mtWarning, TranslateWide(QStringLiteral("!!Die Projekt-Konfigurationsdatei ist scheibgeschützt!")) +
                                     QStringLiteral("\r\n") +
                                     TranslateWide(QStringLiteral("!!Es sind keine Änderungen möglich.")));
  return readOnly;
}

// ---- The store's own state -----------------------------------------------------------------

void TOrlConfigNat::NotifyChanged() {}

QString TOrlConfigNat::GetChangeStamp() { return changeStamp_; }

void TOrlConfigNat::SetChangeStamp(const QString& stamp) { changeStamp_ = stamp; }

// Holds the same value as the local stamp; this store keeps no separate shared stamp.
QString TOrlConfigNat::GetSharedChangeStamp() { return changeStamp_; }

void TOrlConfigNat::SetDllCallBackFunction(const void*) { RaiseNotInExe(QStringLiteral("SetDllCallBackFunction")); }

void TOrlConfigNat::SetDllUTF8Mode(bool) { RaiseNotInExe(QStringLiteral("SetDllUTF8Mode")); }

// When set, it replaces the serving file's folder in MakeAbsolutePath and MakeRelativePath.
void TOrlConfigNat::SetBasePath(const QString& path) { basePath_ = path; }

QString TOrlConfigNat::GetBasePath() { return basePath_; }

void TOrlConfigNat::SetVeldraMode(bool on) { veldraMode_ = on; }

bool TOrlConfigNat::GetVeldraMode() { return veldraMode_; }

// Goes through the file lookup, so it throws when no file is open.
bool TOrlConfigNat::UseLocalPath() { return ReadBool(QStringLiteral("INSTALL\\USELOCALPATH"), false); }

// ---- Values forwarded to the serving file --------------------------------------------------

bool TOrlConfigNat::ReadRaw(const QString& key, int& type, QString& text) {
  // The full key is passed on, including the prefix that chose the file.
  return FindFileForKey(key).ReadRawData(key, type, text);
}

void TOrlConfigNat::WriteRaw(const QString& key, int type, const QString& text) {
  FindFileForKey(key).WriteRawData(key, type, text);
}

QString TOrlConfigNat::ReadString(const QString& key, const QString& defaultValue) {
  return FindFileForKey(key).ReadString(key, defaultValue);
}

void TOrlConfigNat::WriteString(const QString& key, const QString& value) { FindFileForKey(key).WriteString(key, value); }

void TOrlConfigNat::ReadList(const QString& key, QStringList& list) {
  QString status;
  // The status the file reports is discarded.
  FindFileForKey(key).ReadList(key, list, status);
}

void TOrlConfigNat::WriteList(const QString& key, const QStringList& list) { FindFileForKey(key).WriteList(key, list); }

bool TOrlConfigNat::ReadBool(const QString& key, bool defaultValue) { return FindFileForKey(key).ReadBool(key, defaultValue); }

void TOrlConfigNat::WriteBool(const QString& key, bool value) { FindFileForKey(key).WriteBool(key, value); }

int TOrlConfigNat::ReadInteger(const QString& key, int defaultValue) {
  return FindFileForKey(key).ReadInteger(key, defaultValue);
}

void TOrlConfigNat::WriteInteger(const QString& key, int value) { FindFileForKey(key).WriteInteger(key, value); }

double TOrlConfigNat::ReadFloat(const QString& key, double defaultValue) {
  // The default is turned into dot text so that a missing key reads back as that default; an empty
  // stored text also gives the default. Example: default 1.5 is passed as "1.5".
  const QString text = ReadString(key, FloatToWideStrDot(defaultValue));
  return text.isEmpty() ? defaultValue : DotTextToFloat(text);
}

// Written with a dot as the decimal separator, which matches the parsing in ReadFloat.
void TOrlConfigNat::WriteFloat(const QString& key, double value) { WriteString(key, FloatToWideStrDot(value)); }

void TOrlConfigNat::SetChildNames(const QString& key, const QStringList& names) {
  FindFileForKey(key).SetChildNames(key, names);
}

// Deleting the children means setting an empty list of child names.
void TOrlConfigNat::DeleteChildren(const QString& key) { SetChildNames(key, {}); }

void TOrlConfigNat::DeleteKey(const QString& key) { FindFileForKey(key).DeleteKey(key); }

void TOrlConfigNat::DeleteAttribute(const QString& key, const QString& name) {
  FindFileForKey(key).DeleteAttribute(key, name);
}

void TOrlConfigNat::ClearValue(const QString& key) { FindFileForKey(key).ClearValue(key); }

void TOrlConfigNat::GetChildNames(const QString& key, QStringList& names) { FindFileForKey(key).GetChildNames(key, names); }

void TOrlConfigNat::GetSubKeys(const QString& key, QStringList& keys) { FindFileForKey(key).GetSubKeys(key, &keys); }

bool TOrlConfigNat::KeyExists(const QString& key) { return FindFileForKey(key).KeyExists(key); }

bool TOrlConfigNat::PathHasAttributeValue(const QString& key, const QString& name, const QString& value) {
  return FindFileForKey(key).PathHasAttributeValue(key, name, value);
}

void TOrlConfigNat::GetAttributes(const QString& key, QStringList& lines) { FindFileForKey(key).GetAttributes(key, lines); }

QString TOrlConfigNat::ReadAttribute(const QString& key, const QString& name) {
  return FindFileForKey(key).ReadAttribute(key, name);
}

void TOrlConfigNat::WriteAttribute(const QString& key, const QString& name, const QString& value) {
  FindFileForKey(key).WriteAttribute(key, name, value);
}

int TOrlConfigNat::ReadAttributeInt(const QString& key, const QString& name, int defaultValue) {
  return FindFileForKey(key).ReadAttributeInt(key, name, defaultValue);
}

void TOrlConfigNat::WriteAttributeInt(const QString& key, const QString& name, int value) {
  // Stored as decimal text through the general attribute write.
  WriteAttribute(key, name, QString::number(value));
}

bool TOrlConfigNat::ReadAttributeBool(const QString& key, const QString& name, bool defaultValue) {
  return FindFileForKey(key).ReadAttributeBool(key, name, defaultValue);
}

void TOrlConfigNat::WriteAttributeBool(const QString& key, const QString& name, bool value) {
  WriteAttribute(key, name, BoolToWideStr(value));
}

double TOrlConfigNat::ReadAttributeFloat(const QString& key, const QString& name, double defaultValue) {
  const QString text = ReadAttribute(key, name);
  // An empty or missing attribute gives the default.
  return text.isEmpty() ? defaultValue : DotTextToFloat(text);
}

void TOrlConfigNat::WriteAttributeFloat(const QString& key, const QString& name, double value) {
  WriteAttribute(key, name, FloatToWideStrDot(value));
}

// The version lives in the main file only.
void TOrlConfigNat::SetVersion(double version) { FindFileForKey(QString()).SetVersion(version); }

double TOrlConfigNat::GetVersion() { return FindFileForKey(QString()).GetVersion(); }

void TOrlConfigNat::SetProgVersion(const QString& key, const QString& version) {
  // The key only chooses the file; the version applies to that whole file.
  FindFileForKey(key).SetProgVersion(version);
}

void TOrlConfigNat::CollectMultiSpracheTexts(QStringList& lines, const QStringList* languages) {
  // Texts are collected from the main file only.
  FindFileForKey(QString()).CollectMultiSpracheTexts(lines, languages);
}

// ---- Paths ---------------------------------------------------------------------------------

QString TOrlConfigNat::PathFolder(const QString& key) {
  // The folder of the file that serves the key, with a trailing delimiter.
  return FolderWithDelimiter(WideExtractFilePath(GetFileNameForKey(key), QStringLiteral("\\")));
}

QString TOrlConfigNat::MakeAbsolutePath(const QString& key, const QString& path) {
  // Empty and absolute paths pass through unchanged.
  if (path.isEmpty() || IsAbsolutePath(path)) return path;
  // A base path names its folder with a trailing delimiter.
  const QString folder = basePath_.isEmpty() ? PathFolder(key)
                                             : FolderWithDelimiter(WideExtractFilePath(basePath_, QStringLiteral("\\")));
  return folder + path;
}

QString TOrlConfigNat::MakeRelativePath(const QString& key, const QString& path) {
  // Here the whole base path is taken as the folder, with a delimiter added.
  const QString prefix = basePath_.isEmpty() ? PathFolder(key) : FolderWithDelimiter(basePath_);
  // The comparison ignores case and delimiter form, so prefix "C:\Proj\" and path
  // "c:/proj/img/a.png" match and give "img/a.png". A path outside the folder is stored as it is.
  if (prefix.isEmpty() || !ComparablePath(path).startsWith(ComparablePath(prefix))) return path;
  return path.mid(prefix.size());
}

QString TOrlConfigNat::ReadPath(const QString& key, const QString& defaultPath) {
  const QString path = ReadString(key, defaultPath);
  // Empty values skip the conversion, so an empty default stays empty.
  return path.isEmpty() ? path : MakeAbsolutePath(key, path);
}

void TOrlConfigNat::ReadPathList(const QString& key, QStringList& list) {
  ReadList(key, list);
  // Each item is converted separately; empty items stay empty.
  for (QString& item : list) item = MakeAbsolutePath(key, item);
}

// The reverse of ReadPath: the path is stored relative when it lies below the folder.
void TOrlConfigNat::WritePath(const QString& key, const QString& path) { WriteString(key, MakeRelativePath(key, path)); }

void TOrlConfigNat::WritePathList(const QString& key, const QStringList& list) {
  QStringList relative;
  for (const QString& item : list) relative << MakeRelativePath(key, item);
  WriteList(key, relative);
}

// ---- Fonts and rectangles ------------------------------------------------------------------

void TOrlConfigNat::ReadFont(const QString& key, TFont& font, const TFont* defaultFont) {
  // A supplied default font is copied whole; otherwise fixed defaults are set and the style is
  // left as it was.
  if (defaultFont) {
    font = *defaultFont;
  } else {
    // The style stays what the font had.
    font.Charset = DEFAULT_CHARSET;
    font.Color = clBlack;
    font.Name = QStringLiteral("Arial");
    font.Pitch = fpDefault;
    font.Size = 8;
  }
  const QString fontKey = ChildKey(key, QStringLiteral("TFont"));
  // Each value is read with the font's current value as its default, so missing keys keep the
  // defaults set above.
  font.Charset = ReadInteger(ChildKey(fontKey, QStringLiteral("CharSet")), font.Charset);
  // A colour text that is neither a name nor a number raises the conversion error.
  font.Color = StringToColor(ReadString(ChildKey(fontKey, QStringLiteral("Color")), ColorToString(font.Color)));
  font.Name = ReadString(ChildKey(fontKey, QStringLiteral("Name")), font.Name);
  font.Pitch = ReadInteger(ChildKey(fontKey, QStringLiteral("Pitch")), font.Pitch);
  font.Size = ReadInteger(ChildKey(fontKey, QStringLiteral("Size")), font.Size);
  // Bits outside the four style flags are dropped from the stored value.
  font.Style = ReadInteger(ChildKey(fontKey, QStringLiteral("Style")), font.Style) &
               (fsBold | fsItalic | fsUnderline | fsStrikeOut);
}

void TOrlConfigNat::WriteFont(const QString& key, const TFont& font) {
  const QString fontKey = ChildKey(key, QStringLiteral("TFont"));
  // A batch of the file that serves the TFont key, so the six values reach that file in one write.
  FindFileForKey(fontKey).InBatch([&] {
    WriteInteger(ChildKey(fontKey, QStringLiteral("CharSet")), font.Charset);
    WriteString(ChildKey(fontKey, QStringLiteral("Color")), ColorToString(font.Color));
    WriteString(ChildKey(fontKey, QStringLiteral("Name")), font.Name);
    WriteInteger(ChildKey(fontKey, QStringLiteral("Pitch")), font.Pitch);
    WriteInteger(ChildKey(fontKey, QStringLiteral("Size")), font.Size);
    // Written without the mask that ReadFont applies.
    WriteInteger(ChildKey(fontKey, QStringLiteral("Style")), font.Style);
  });
}

void TOrlConfigNat::ReadRect(const QString& key, TRect& rect) {
  TOrlConfigXMLFast& file = FindFileForKey(key);
  // A damaged count must not make a reader build millions of rectangles for the first one.
  const int highIndex = std::min(file.GetRectHighIndex(key), 65535);
  // A negative index means there is nothing to read, and the rectangle is left as passed.
  if (highIndex < 0) return;
  // Every slot starts as the incoming rectangle, which serves as the default. Example: high index
  // 2 gives three slots, and only the first is handed back.
  std::vector<TRect> rects(size_t(highIndex) + 1, rect);
  file.ReadRects(key, rects);
  rect = rects.front();
}

// A list holding only this one rectangle is written.
void TOrlConfigNat::WriteRect(const QString& key, const TRect& rect) { FindFileForKey(key).WriteRects(key, {rect}, 0); }

// ---- Key trees -----------------------------------------------------------------------------

bool ReadRawOf(IOrlConfigNat& config, const QString& key, int& type, QString& text) {
  // Forwards to the interface's raw read of the given store.
  return config.ReadRaw(key, type, text);
}

// Forwards to the interface's raw write of the given store.
void WriteRawOf(IOrlConfigNat& config, const QString& key, int type, const QString& text) {
  config.WriteRaw(key, type, text);
}

void TOrlConfigNat::CopyKeyFrom(IOrlConfigNat& other, const QString& key) {
  // The children are deleted first so that afterwards the key holds only what is copied from the
  // other store.
  DeleteChildren(key);
  IOrlConfigNat& self = *this;
  CopyKeyTree(other, self, key);
}

bool TOrlConfigNat::KeyEquals(IOrlConfigNat& other, const QString& key) {
  // Both reads share type, so the second read gets whatever the first left in it; only the texts
  // are compared.
  int type = cvtString;
  QString theirs;
  QString ours;
  other.ReadRaw(key, type, theirs);
  ReadRaw(key, type, ours);
  // Checked in order: value text, attribute lines, then child names. The lists compare in order as
  // well, so the same children in a different order count as unequal.
  if (theirs != ours) return false;
  QStringList theirLines;
  QStringList ourLines;
  other.GetAttributes(key, theirLines);
  GetAttributes(key, ourLines);
  if (theirLines != ourLines) return false;
  QStringList theirNames;
  QStringList ourNames;
  other.GetChildNames(key, theirNames);
  GetChildNames(key, ourNames);
  if (theirNames != ourNames) return false;
  // Recurses into each child; a key with no children is equal once the checks above pass.
  return std::all_of(ourNames.cbegin(), ourNames.cend(),
                     [&](const QString& name) { return KeyEquals(other, ChildKey(key, name)); });
}

// ---- The per-user file ---------------------------------------------------------------------

QString TOrlConfigNat::GetPersonalDataDir() {
  return StripTrailingPathDelimiters(::GetPersonalDataDir(GetPersonalFolder(), UseLocalPath()));
}

QString TOrlConfigNat::GetUserDataDir() {
  const QString personal = GetPersonalDataDir();
  // With no installation folder configured, "Korvane" is used.
  QString rest = ReadString(QStringLiteral("INSTALL\\INSTDIR"), QStringLiteral("Korvane"));
  // The installation folder's path below its drive; a network folder loses its leading "\\".
  if (!ExtractFileDrive(rest).isEmpty()) rest = rest.mid(2);
  const QChar delimiter = platform::delimiterFor(personal);
  // A rest without a leading delimiter gets the personal folder's delimiter, for example "Korvane"
  // becomes "/Korvane" below "/home/u/data".
  if (!rest.isEmpty() && !platform::isPathDelimiter(rest.front())) rest.prepend(delimiter);
  // Below a Linux folder the path takes the Linux form.
  if (delimiter == u'/') rest.replace(u'\\', u'/');
  return StripTrailingPathDelimiters(personal + rest);
}

QString TOrlConfigNat::PreparedUserFileName() {
  const QString folder = GetUserDataDir();
  // Creating the folder here means every caller that only asks for the name also creates it.
  if (!WideDirectoryExists(folder)) WideForceDirectories(folder);
  return IncludeTrailingBackslashW(folder) + kUserFileName;
}

QString TOrlConfigNat::CreateUserFile(const QString& projectFileName) {
  const QString userFileName = PreparedUserFileName();
  // An existing per-user file is left untouched, and the flag records that nothing was created.
  if (WideFileExists(userFileName)) {
    userFileCreated_ = false;
    return userFileName;
  }
  InUserFileBatch(userFileName, projectFileName, [](TOrlConfigXMLFast& project, TOrlConfigXMLFast& user) {
    // The user file takes the project's whole USER section, minus USER\UserSettings.
    user.ReplaceSection(project, QStringLiteral("USER"));
    user.DeleteKey(QStringLiteral("USER\\UserSettings"));
  });
  userFileCreated_ = true;
  return userFileName;
}

bool TOrlConfigNat::UserFileCreated() { return userFileCreated_; }

void TOrlConfigNat::InUserFileBatch(const QString& userFileName, const QString& sourceFileName,
                                    const std::function<void(TOrlConfigXMLFast&, TOrlConfigXMLFast&)>& body) {
  // Both file objects are local and are closed on return; only the per-user file is written inside
  // a batch.
  TOrlConfigXMLFast source;
  source.OpenFile(sourceFileName);
  TOrlConfigXMLFast user;
  user.OpenFile(userFileName);
  user.InBatch([&] { body(source, user); });
}

QString TOrlConfigNat::UpdateUserFile() {
  const QString userFileName = PreparedUserFileName();
  if (WideFileExists(userFileName)) {
    // The source here is the main file, not a project file. The user file is updated only when it
    // already exists.
    InUserFileBatch(userFileName, mainFileName_, [](TOrlConfigXMLFast& mainFile, TOrlConfigXMLFast& user) {
      for (const QString& section : kUserFileSections) user.ReplaceSection(mainFile, section);
      CopySnrFilters(mainFile, user);
    });
  }
  // Runs even when no user file exists, so the file serving "USER" is always read again; with no
  // file open this throws.
  ReloadKeyFile(QStringLiteral("USER"));
  return userFileName;
}

bool TOrlConfigNat::MergeUserFile(const QString& projectFileName) {
  const QString userFileName = PreparedUserFileName();
  bool copied = false;
  if (WideFileExists(userFileName)) {
    InUserFileBatch(userFileName, projectFileName, [&copied](TOrlConfigXMLFast& project, TOrlConfigXMLFast& user) {
      QStringList projectKeys;
      QStringList userKeys;
      project.GetSubKeys(QStringLiteral("USER"), &projectKeys);
      user.GetSubKeys(QStringLiteral("USER"), &userKeys);
      // Only USER subkeys that the user file lacks are copied, so settings already in it are kept.
      for (const QString& subKey : projectKeys) {
        if (userKeys.contains(subKey)) continue;
        user.ReplaceSection(project, QStringLiteral("USER\\") + subKey);
        copied = true;
      }
      // The filters are copied whatever subkeys were merged, but they do not change the returned
      // flag.
      CopySnrFilters(project, user);
    });
  }
  ReloadKeyFile(QStringLiteral("USER"));
  return copied;
}

void TOrlConfigNat::CopySnrFilters(TOrlConfigXMLFast& source, TOrlConfigXMLFast& target) {
  // The filter count comes from the source's DATABASE\SNRFilter attribute; a count of 2 copies
  // Filter0 and Filter1 under USER\SNRFilter.
  const int count = source.ReadAttributeInt(QStringLiteral("DATABASE\\SNRFilter"), QStringLiteral("Count"), 0);
  for (int n = 0; n < count; ++n) {
    const QString filter = QStringLiteral("USER\\SNRFilter\\Filter") + QString::number(n) + u'\\';
    const bool hidden = source.ReadBool(filter + QStringLiteral("FilterHidden"), false);
    target.WriteBool(filter + QStringLiteral("FilterHidden"), hidden);
    QStringList values;
    QString status;
    // The active flag and the values are copied only for hidden filters; the hidden flag itself is
    // copied for every filter.
    if (hidden) {
      target.WriteBool(filter + QStringLiteral("FilterAktiv"), source.ReadBool(filter + QStringLiteral("FilterAktiv"), false));
      source.ReadList(filter + QStringLiteral("FilterValue"), values, status);
      target.WriteList(filter + QStringLiteral("FilterValue"), values);
    }
    // The pre-values and lookup lists are copied for every filter.
    for (const QString& name : {QStringLiteral("FilterPreValues"), QStringLiteral("FilterLookupValues")}) {
      source.ReadList(filter + name, values, status);
      target.WriteList(filter + name, values);
    }
  }
}

// ---- Section checksums, computed over this store's own operations ---------------------------

QString TOrlConfigNat::GetSectionChecksum(const QString& sectionKey, int form) {
  // Computed through this store's own interface, so each read goes through the key-to-file lookup.
  return ComputeSectionChecksum(*this, sectionKey, form);
}

bool TOrlConfigNat::CheckSectionChecksum(const QString& sectionKey, const QString& checksumKey) {
  return ::CheckSectionChecksum(*this, sectionKey, checksumKey);
}

bool TOrlConfigNat::WriteSectionChecksum(const QString& sectionKey, const QString& checksumKey) {
  return ::WriteSectionChecksum(*this, sectionKey, checksumKey);
}

// ---- Plug-in security ----------------------------------------------------------------------

int TOrlConfigNat::GetPluginSecurityCount() {
  const QString count = ReadAttribute(QStringLiteral("Security\\Plugin"), QStringLiteral("Count"));
  // A missing, empty or non-integer count gives 0.
  return !count.isEmpty() && IsIntegerText(count) ? count.toInt() : 0;
}

void TOrlConfigNat::GetPluginSecurityList(QStringList* list) {
  // A null list is ignored.
  if (!list) return;
  const int count = GetPluginSecurityCount();
  // Plugins are numbered from 1 and appended to whatever the list already holds; a missing name
  // appends an empty string.
  for (int n = 1; n <= count; ++n)
    list->append(ReadString(QStringLiteral("Security\\Plugin\\Plug%1\\PluginName").arg(n), QString()));
}
