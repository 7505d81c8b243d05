#pragma once
// One configuration file, held in memory and kept in step with the file on disk, which other
// processes -- the installer, the catalogue program, its companions -- change at the same time.
//
// Reads look at the file at most once a second and read it again when it changed (or when the
// copy is older than MaxAge seconds). A change outside a batch is written at once; a batch
// (BeginCache ... EndCache) writes once at its end.
//
// Every load and every write holds the machine-wide configuration lock (one for all
// configuration files of the machine). Under it a write first compares the file with the state
// it was last read or written in -- device, inode, size and modification time in nanoseconds
// -- and, when another process changed it meanwhile, reads it again and applies its own changes
// to what it read, so no process overwrites what another wrote. A batch keeps its changes for
// that purpose until its end. The lock is never held while a dialog is shown.
//
// A file is written whole: a completed temporary file is renamed over it (in place where the
// owner could not be kept), so a writer that dies half-way leaves the old or the new content.
// A file that is not well-formed is never written over: every change raises the load's error
// until the file loads again.

#include "config/store/FastVQKReader.h"
#include "config/store/OrlConfigIntf.h"
#include "foundation/base/DialogService.h"

#include "platform/SharedFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <vector>

// Raw value types of ReadRawData and WriteRawData ("s", "i", "b" and "l"): the configuration's
// raw value types under the names this class's callers use.
inline constexpr int rdtString = cvtString;
inline constexpr int rdtInteger = cvtInteger;
inline constexpr int rdtBoolean = cvtBoolean;
inline constexpr int rdtList = cvtList;

class TOrlConfigXMLFast {
 public:
  TOrlConfigXMLFast();
  // Closes a batch still open, writing its changes; errors of that write are swallowed.
  virtual ~TOrlConfigXMLFast();
  TOrlConfigXMLFast(const TOrlConfigXMLFast&) = delete;
  TOrlConfigXMLFast& operator=(const TOrlConfigXMLFast&) = delete;

  // Binds the object to a file (forgetting the copy's age and an open batch) and reads the file
  // when it exists. A file that does not exist is created by the first read.
  void OpenFile(const QString& fileName);
  // Reads the file again (ReadXMLFile).
  void Reload();

  const QString& FileName() const { return fileName_; }
  // The key prefix the native store routes to this file; this class does not use it.
  const QString& KeyPrefix() const { return keyPrefix_; }
  void SetKeyPrefix(const QString& prefix) { keyPrefix_ = prefix; }
  // Seconds after which a read takes the file again even when it looks unchanged; 599.
  int MaxAge() const { return maxAge_; }
  void SetMaxAge(int seconds) { maxAge_ = seconds; }
  bool Caching() const { return cacheDepth_ > 0; }
  int CacheDepth() const { return cacheDepth_; }
  // A batch holds changes still to be written.
  bool Dirty() const { return !batchChanges_.empty(); }
  // Reads in a row that found the file missing.
  int MissingCount() const { return missingCount_; }
  // The parser's lines of the last load that failed.
  const QStringList& Errors() const { return errors_; }

  // ---- Values by key path ----
  // The element's text (the default only when the key names no element), trimmed of every
  // character up to U+0020 at both ends.
  QString ReadText(const QString& key, const QString& defaultText);
  void WriteText(const QString& key, const QString& text);
  QString ReadString(const QString& key, const QString& defaultValue);
  int ReadInteger(const QString& key, int defaultValue);
  bool ReadBool(const QString& key, bool defaultValue);
  // Clears the list and, when the key holds a list, fills it and sets status to "OK" (otherwise
  // status stays as it was).
  void ReadList(const QString& key, QStringList& list, QString& status);
  void WriteString(const QString& key, const QString& value);
  void WriteInteger(const QString& key, int value);
  void WriteBool(const QString& key, bool value);
  void WriteList(const QString& key, const QStringList& list);
  // The value's type (rdtString ... rdtList) and the text after its type letter; false for an
  // empty or missing value and for an unknown letter (the text is set all the same).
  bool ReadRawData(const QString& key, int& type, QString& text);
  // Raises Exception "Unbekannter Typ in TOrlConfigXMLFast.WriteRawData" for another type.
  void WriteRawData(const QString& key, int type, const QString& text);

  // ---- Attributes ----
  // Empty when the element or the attribute is missing.
  QString ReadAttribute(const QString& key, const QString& name);
  void WriteAttribute(const QString& key, const QString& name, const QString& value);
  int ReadAttributeInt(const QString& key, const QString& name, int defaultValue);
  // A non-empty value is true when its first character is one of 1 J T W X Y (either case).
  bool ReadAttributeBool(const QString& key, const QString& name, bool defaultValue);

  // ---- Structure of the copy in memory (the file is not looked at) ----
  // One line per attribute: name, "|", value, in attribute order.
  void GetAttributes(const QString& key, QStringList& lines) const;
  void GetChildNames(const QString& key, QStringList& names) const;
  // Every element below the key, parents before their children in document order, as paths
  // relative to the key ("INSTALL", "INSTALL\INSTDIR"). Nothing happens without a list.
  void GetSubKeys(const QString& key, QStringList* keys) const;
  bool KeyExists(const QString& key) const;
  // The root or an element along the key carries the attribute with exactly that value.
  bool PathHasAttributeValue(const QString& key, const QString& name, const QString& value) const;

  // ---- Removals (the file is written even when there was nothing to remove) ----
  void DeleteKey(const QString& key);
  void DeleteAttribute(const QString& key, const QString& name);
  void ClearValue(const QString& key);

  // In one batch: an empty element for each name that is no child yet, and each child whose
  // name is not in the list deleted.
  void SetChildNames(const QString& key, const QStringList& names);
  // In one batch: the key's children deleted, then the other file's subtree of the key copied
  // in, values with their types and attributes in order. The key's own value and attributes
  // stay unless the other file overwrites them.
  void ReplaceSection(TOrlConfigXMLFast& other, const QString& key);

  // The root's "Version" as a number ("1.0" when empty), and "ProgVersion".
  void SetVersion(double version);
  double GetVersion();
  void SetProgVersion(const QString& version);

  // ---- Rectangles: the key's child "Rect" holds "Count", the highest index ----
  // -1 when the count is missing or no integer.
  int GetRectHighIndex(const QString& key);
  // Takes the stored rectangles into rects only when rects reaches at least the stored highest
  // index; a coordinate that is missing or no integer reads 0.
  void ReadRects(const QString& key, std::vector<TVQKRect>& rects);
  // Replaces the stored rectangles by rects[0 .. highIndex].
  void WriteRects(const QString& key, const std::vector<TVQKRect>& rects, int highIndex);

  // One line "key:GUID<TAB>CODE<TAB>text" per language (the 36 catalogue languages without a
  // list) for every element whose "VQSP" is "ML"; an element without "GUID" gets a new one,
  // written when the batch this runs in closes.
  void CollectMultiSpracheTexts(QStringList& lines, const QStringList* languages);

  // Whether the file cannot be written (no write bit, a folder that takes no file); a file that
  // another process merely holds counts as writable.
  bool IsReadOnly() const;

  // Write batches; calls pair up. The outermost BeginCache reads the file; inside a batch no
  // reload runs and the file is written once, by the outermost EndCache, when anything changed.
  void BeginCache();
  void EndCache();
  // Runs body inside a batch. When it fails, the batch is closed without writing: a section half
  // copied must not replace a whole one in the file.
  template <class Body>
  void InBatch(const Body& body) {
    BeginCache();
    try {
      body();
    } catch (...) {
      AbandonBatch();
      throw;
    }
    EndCache();
  }

  // Reads the file again under the lock. A missing file counts (the fifth time in a row ends
  // the application); a missing file this object never read or wrote is created with the root
  // "KORVANE" and "Version" = "1.1". A file that is not well-formed, is no regular file or is
  // larger than 256 MB shows the parser's lines (or the reason) and raises VQException
  // "!!Fehler in Datei:" and the file's name. A file in a folder that does not exist raises
  // VQException with the file's name once it is to be written.
  void ReadXMLFile();

 private:
  using Change = std::function<bool(TVQKConnector&)>;
  enum class LoadOutcome { Loaded, Missing, Malformed };

  // Before a read: looks at the file at most once a second and reads it again when it changed,
  // when the copy is older than MaxAge seconds or was never read. Nothing inside a batch.
  void CheckReload();
  // Runs attempt under the configuration lock, up to ten times: after a failure it waits 300 ms,
  // after meeting the file held by another open it waits for the file without the lock. The
  // last failure passes on. A read or write the system refuses (no rights, a read-only file
  // system) passes on at once: no other process holds what would let it through.
  void WithTries(const std::function<void()>& attempt);
  // Applies the change to the copy and writes the file (inside a batch: keeps it for the end).
  // A change that reports no difference writes nothing.
  void ApplyChange(const Change& change);
  // A removal writes the file even when there was nothing to remove.
  void ApplyRemoval(const std::function<void(TVQKConnector&)>& removal);
  // Brings the copy in step with the file under the lock and writes it with the changes. With
  // applied the copy holds them already (a batch); they are applied again to a copy read anew.
  void CommitChanges(const std::vector<Change>& changes, bool applied);
  // The new file: the tree emptied, "Version" = "1.1", written.
  void WriteNewFile();
  // Reads and parses the file; the caller holds the lock.
  LoadOutcome LoadXMLFile();
  // Writes the copy over the file; the caller holds the lock.
  void WriteXMLFile(const std::optional<platform::FileIdentity>& before);
  void MakeBackup() const;
  // Closes one level of the batch; the outermost level without writing, its changes forgotten.
  void AbandonBatch();
  // Shows the parser's lines and raises the load's VQException; the lock is not held.
  [[noreturn]] void RaiseMalformed() const;
  void Walk(const TVQKNodeElement& element, const QString& path, const std::function<void(const QString&)>& visit) const;
  void CollectFrom(const QString& key, QStringList& lines, const QStringList& languages);

  TVQKConnector connector_;
  QString fileName_;
  QString keyPrefix_;
  QStringList errors_;
  int maxAge_ = 599;
  int cacheDepth_ = 0;
  int missingCount_ = 0;
  // When the copy was read or written, and when the file was last looked at (monotonic ms).
  bool loaded_ = false;
  qint64 loadedMs_ = 0;
  bool checked_ = false;
  qint64 lastCheckMs_ = 0;
  // The file as it was when it was last read or written by this object.
  std::optional<platform::FileIdentity> identity_;
  // The last load found the file not well-formed: nothing may be written until it loads.
  bool loadFailed_ = false;
  // The changes of the open batch, to be applied again when the file changed meanwhile.
  std::vector<Change> batchChanges_;
};

// The raw value of a key in a file object, for the copy of key trees below.
inline bool ReadRawOf(TOrlConfigXMLFast& config, const QString& key, int& type, QString& text) {
  return config.ReadRawData(key, type, text);
}
inline void WriteRawOf(TOrlConfigXMLFast& config, const QString& key, int type, const QString& text) {
  config.WriteRawData(key, type, text);
}

// Copies the source's tree of one key into the target's tree of another, reading and writing
// through their own operations (file objects or whole configurations): the typed value, the
// attributes in order, then each child the same way. What the target holds and the source lacks
// stays.
template <class Source, class Target>
void CopyKeyTree(Source& source, const QString& from, Target& target, const QString& to) {
  int type = rdtString;
  QString text;
  if (ReadRawOf(source, from, type, text)) WriteRawOf(target, to, type, text);
  QStringList lines;
  source.GetAttributes(from, lines);
  for (const QString& line : lines) {
    const qsizetype bar = line.indexOf(u'|');
    target.WriteAttribute(to, bar < 0 ? line : line.left(bar), bar < 0 ? QString() : line.mid(bar + 1));
  }
  QStringList names;
  source.GetChildNames(from, names);
  for (const QString& name : names) CopyKeyTree(source, ChildKey(from, name), target, ChildKey(to, name));
}

// The same key's tree from the source into the target.
template <class Source, class Target>
void CopyKeyTree(Source& source, Target& target, const QString& key) {
  CopyKeyTree(source, key, target, key);
}

// A message of the configuration files to the user, through the dialog service.
void ShowConfigMessage(TMsgDlgType type, const QString& text, const QString& details = QString());

// Start-up step of this unit: makes the machine-wide configuration lock ready.
void InitializeOrlConfigFastDomXml();
