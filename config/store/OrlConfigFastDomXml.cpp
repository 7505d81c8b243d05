#include "config/store/OrlConfigFastDomXml.h"

#include "config/model/OrlConfigConst.h"
#include "config/store/ConfigFileLock.h"
#include "foundation/base/ApplicationContext.h"
#include "foundation/base/ApplicationServices.h"
#include "foundation/base/DialogService.h"
#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/VQTypes.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4string.h"
#include "foundation/system/VQServiceTypes.h"
#include "foundation/system/_4FileOpenWithTimeOut.h"
#include "foundation/system/_4Files.h"
#include "foundation/translation/OrlTrans.h"
#include "platform/FileLayer.h"
#include "platform/LastError.h"
#include "platform/MonotonicClock.h"

#include <cerrno>

namespace {

constexpr int kTries = 10;
constexpr qint64 kTryPauseMs = 300;
constexpr qint64 kReadLookIntervalMs = 1000;
constexpr int kMissingReadsToEnd = 5;
constexpr qint64 kBackupAboveBytes = 500;
// Far beyond any configuration file; a larger one is damage or a wrong name, and reading it
// whole, with the lock held, would stall every process of the machine that uses the files.
constexpr qint64 kMaxFileBytes = 256 * 1024 * 1024;

const QString kWriteCopyError =
    QStringLiteral("Error: TOrlConfigXMLFast.WriteXMLFile: Exception by myFileStream.CopyFrom( myMemoryStream ) ");

// Another open holds the file: the try is given up and the file waited for without the lock.
struct FileBusy {
  int mode;
};

// The system refuses this process the file (no rights, a read-only file system): no other
// process can let go of anything, so trying again only makes the caller wait.
class EAccessRefused : public Exception {
 public:
  using Exception::Exception;
};

// The failure of a read or a write: refused by the system, or one a later try may get past.
[[noreturn]] void throwFileFailure(const QString& message, const platform::Error& error) {
  if (error.kind == platform::ErrorKind::AccessDenied) throw EAccessRefused(message);
  throw Exception(message);
}

// Waits, without the lock, until the file another process holds can be opened; the wait dialog
// is offered unless the program runs as a service, where nobody could answer it.
void WaitForFile(const QString& fileName, int mode) { OpenFileWithTimeOut(fileName, mode, !IsServiceMode()); }

}  // namespace

void ShowConfigMessage(TMsgDlgType type, const QString& text, const QString& details) {
  DialogRequest request;
  request.type = type;
  request.caption = ApplicationServices().Title();
  request.text = text;
  request.details = details;
  DialogService().ShowMessage(request);
}

void InitializeOrlConfigFastDomXml() { ConfigFileLock(); }

TOrlConfigXMLFast::TOrlConfigXMLFast() = default;

TOrlConfigXMLFast::~TOrlConfigXMLFast() {
  if (cacheDepth_ == 0) return;
  try {
    cacheDepth_ = 1;
    EndCache();
  } catch (...) {
    // Nothing may leave a destructor; the batch's changes stay unwritten, as after any failed write.
  }
}

void TOrlConfigXMLFast::OpenFile(const QString& fileName) {
  fileName_ = fileName;
  connector_.Clear();
  errors_.clear();
  loaded_ = false;
  checked_ = false;
  cacheDepth_ = 0;
  missingCount_ = 0;
  identity_.reset();
  loadFailed_ = false;
  batchChanges_.clear();
  if (WideFileExists(fileName_)) ReadXMLFile();
}

void TOrlConfigXMLFast::Reload() { ReadXMLFile(); }

// ---- The file ------------------------------------------------------------------------------

void TOrlConfigXMLFast::CheckReload() {
  if (Caching()) return;
  const qint64 now = Context().Clock().nowMs();
  bool changed = false;
  if (!checked_ || now - lastCheckMs_ > kReadLookIntervalMs) {
    const std::optional<platform::FileIdentity> current = platform::fileIdentity(fileName_);
    changed = current && (loadFailed_ || current != identity_);
    lastCheckMs_ = now;
    checked_ = true;
  }
  if (changed || !loaded_ || (now - loadedMs_) / 1000 > maxAge_) ReadXMLFile();
}

void TOrlConfigXMLFast::ReadXMLFile() {
  LoadOutcome outcome = LoadOutcome::Missing;
  WithTries([&] { outcome = LoadXMLFile(); });
  switch (outcome) {
    case LoadOutcome::Malformed: RaiseMalformed();
    case LoadOutcome::Loaded: missingCount_ = 0; break;
    case LoadOutcome::Missing:
      ++missingCount_;
      if (!loaded_) WriteNewFile();
      break;
  }
  loaded_ = true;
  loadedMs_ = Context().Clock().nowMs();
  // Read again in the middle of a batch, the copy takes the batch's changes once more: they are
  // still to be written at its end.
  for (const Change& change : batchChanges_) change(connector_);
  if (missingCount_ >= kMissingReadsToEnd) {
    missingCount_ = 0;
    ShowConfigMessage(mtError, TranslateWide(QStringLiteral("!!Katalogprojekt nicht lesbar! Anwendung wird beendet")));
    ApplicationServices().Terminate();
  }
}

TOrlConfigXMLFast::LoadOutcome TOrlConfigXMLFast::LoadXMLFile() {
  errors_.clear();
  // A writer killed half-way through rewriting the file in place: what the file held goes back
  // (logged); where this process may not write it, the read below still gets it.
  platform::finishInterruptedRewrite(fileName_);
  platform::File file = TryOpenFileInMode(fileName_, fomRead);
  if (!file.isOpen()) {
    const platform::Error error = platform::lastError();
    if (error.kind == platform::ErrorKind::NotFound) return LoadOutcome::Missing;
    if (error.kind == platform::ErrorKind::SharingViolation) throw FileBusy{fomRead};
    throwFileFailure(PlatformFailure(fileName_, error).Message(), error);
  }
  const std::optional<platform::FileIdentity> identity = platform::fileIdentity(file);
  // A device or a pipe may never end; neither is read, nor a file too large to be one of ours.
  // Both are refused as a damaged file is, so that nothing is written over them either.
  const auto refuse = [&](const QString& reason) {
    errors_ << QStringLiteral("\"%1\": %2").arg(fileName_, reason);
    loadFailed_ = true;
    return LoadOutcome::Malformed;
  };
  if (!identity) return refuse(QStringLiteral("not a regular file"));
  const QString tooLarge = QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes);
  if (identity->size > kMaxFileBytes) return refuse(tooLarge);
  const std::optional<QByteArray> bytes = platform::readSharedFile(file);
  if (!bytes) throw PlatformFailure(fileName_, platform::lastError());
  // The file may have grown while it was read.
  if (bytes->size() > kMaxFileBytes) return refuse(tooLarge);
  file.close();
  const qsizetype bom = bytes->startsWith("\xEF\xBB\xBF") ? 3 : 0;
  if (!connector_.Load(QByteArrayView(*bytes).sliced(bom), &errors_, fileName_)) {
    // The copy stays as it was; the file's state is not taken, so the next look loads it again.
    loadFailed_ = true;
    return LoadOutcome::Malformed;
  }
  identity_ = identity;
  loadFailed_ = false;
  return LoadOutcome::Loaded;
}

void TOrlConfigXMLFast::RaiseMalformed() const {
  const QString text = TranslateWide(QStringLiteral("!!Fehler in Datei:")) + u' ' + WideExtractFileName(fileName_);
  ShowConfigMessage(mtError, text, errors_.join(QStringLiteral("\r\n")));
  throw VQException(text);
}

void TOrlConfigXMLFast::WriteNewFile() { CommitChanges({}, false); }

void TOrlConfigXMLFast::WithTries(const std::function<void()>& attempt) {
  for (int n = 1;; ++n) {
    std::optional<int> busyMode;
    try {
      ConfigLockScope lock;
      attempt();
      return;
    } catch (const FileBusy& busy) {
      busyMode = busy.mode;
    } catch (const EAccessRefused&) {
      throw;
    } catch (const Exception&) {
      if (n >= kTries) throw;
      Context().Clock().sleepMs(kTryPauseMs);
      continue;
    }
    // Without the lock, so that the wait dialog stalls no other process.
    if (n >= kTries) throw Exception(fileName_ + QStringLiteral(": the file stays held by another process"));
    WaitForFile(fileName_, *busyMode);
  }
}

void TOrlConfigXMLFast::CommitChanges(const std::vector<Change>& changes, bool applied) {
  bool mustWrite = applied;
  bool backedUp = false;
  bool malformed = false;
  WithTries([&] {
    std::optional<platform::FileIdentity> before = platform::fileIdentity(fileName_);
    bool fresh = !applied;  // the changes still have to reach the copy
    if (!before || loadFailed_ || before != identity_) {
      // Another process wrote the file since this copy was read or written, or the name no
      // longer names a regular file: gone, or something the load refuses to take.
      const LoadOutcome outcome = LoadXMLFile();
      if (outcome == LoadOutcome::Malformed) {
        malformed = true;
        return;
      }
      if (outcome == LoadOutcome::Missing)
        before.reset();
      else
        fresh = true;
    }
    const bool newFile = !before && !loaded_;
    if (!newFile && IsReadOnly()) return;
    if (newFile) {
      connector_.Clear();
      connector_.Root().SetAttribute(u"Version", u"1.1");
    }
    if (fresh) {
      mustWrite = newFile;
      for (const Change& change : changes) mustWrite = change(connector_) || mustWrite;
      applied = true;
    }
    if (!mustWrite) return;
    if (!backedUp) {
      MakeBackup();
      backedUp = true;
    }
    WriteXMLFile(before);
  });
  // The lock is free again: the dialog may show.
  if (malformed) RaiseMalformed();
}

void TOrlConfigXMLFast::WriteXMLFile(const std::optional<platform::FileIdentity>& before) {
  const QByteArray bytes = connector_.SaveToBytes();
  if (bytes.isEmpty())
    throw Exception(QStringLiteral("Error: TOrlConfigXMLFast.WriteXMLFile: MemoryStream.Size from VQKConnector is 0"));
  platform::File held = TryOpenFileInMode(fileName_, fomReadWrite);
  if (!held.isOpen()) {
    const platform::Error error = platform::lastError();
    if (error.kind == platform::ErrorKind::SharingViolation) throw FileBusy{fomReadWrite};
    // The file's folder does not exist: told by the file's name, as a waiting open tells it.
    if (error.kind == platform::ErrorKind::NotFound) throw VQException(fileName_);
    throwFileFailure(PlatformFailure(kWriteCopyError + fileName_, error).Message(), error);
  }
  const bool written = platform::rewriteSharedFile(held, fileName_, bytes);
  const platform::Error error = platform::lastError();
  held.close();
  if (written) platform::advanceModificationTime(fileName_, before ? before->modifiedNs : 0);
  // Also after a failed write: what is on disk now is this object's own doing, not another
  // process's change to be read back.
  identity_ = platform::fileIdentity(fileName_);
  if (!written) throwFileFailure(kWriteCopyError + error.description(), error);
  if (!identity_ || identity_->size != bytes.size())
    throw Exception(kWriteCopyError + QStringLiteral("the file holds %1 of %2 bytes")
                                          .arg(identity_ ? identity_->size : 0)
                                          .arg(bytes.size()));
  loaded_ = true;
  loadedMs_ = Context().Clock().nowMs();
}

void TOrlConfigXMLFast::MakeBackup() const {
  if (WideUpperCase(WideExtractFileExt(fileName_)) != QLatin1String(".VQK")) return;
  if (WideFileSize(fileName_) <= kBackupAboveBytes) return;
  platform::copyFile(fileName_, WideChangeFileExt(fileName_, QStringLiteral(".~vqk")), false);  // best effort
}

bool TOrlConfigXMLFast::IsReadOnly() const { return IsWriteProtected(fileName_, true); }

void TOrlConfigXMLFast::ApplyChange(const Change& change) {
  if (Caching()) {
    if (change(connector_)) batchChanges_.push_back(change);
    return;
  }
  // A write-protected file is found under the lock, where the file is also read again when
  // another process changed it.
  CommitChanges({change}, false);
}

void TOrlConfigXMLFast::ApplyRemoval(const std::function<void(TVQKConnector&)>& removal) {
  ApplyChange([removal](TVQKConnector& connector) {
    removal(connector);
    return true;
  });
}

// ---- Batches -------------------------------------------------------------------------------

void TOrlConfigXMLFast::BeginCache() {
  if (cacheDepth_ == 0) {
    ReadXMLFile();
    batchChanges_.clear();
  }
  ++cacheDepth_;
}

void TOrlConfigXMLFast::EndCache() {
  if (cacheDepth_ == 0) return;
  if (--cacheDepth_ > 0) return;
  std::vector<Change> changes;
  changes.swap(batchChanges_);
  if (!changes.empty()) CommitChanges(changes, true);
}

void TOrlConfigXMLFast::AbandonBatch() {
  if (cacheDepth_ > 1) {
    --cacheDepth_;
    return;
  }
  // The outermost batch failed half-way: its changes are not written, and the copy that holds
  // them is read again at the next access.
  cacheDepth_ = 0;
  batchChanges_.clear();
  loaded_ = false;
}

// ---- Values --------------------------------------------------------------------------------

QString TOrlConfigXMLFast::ReadText(const QString& key, const QString& defaultText) {
  CheckReload();
  return TrimBlanksAndControls(connector_.GetText(key, defaultText)).toString();
}

void TOrlConfigXMLFast::WriteText(const QString& key, const QString& text) {
  ApplyChange([key, text](TVQKConnector& connector) { return connector.SetText(key, text); });
}

QString TOrlConfigXMLFast::ReadString(const QString& key, const QString& defaultValue) {
  CheckReload();
  return connector_.ReadString(key, defaultValue);
}

int TOrlConfigXMLFast::ReadInteger(const QString& key, int defaultValue) {
  CheckReload();
  return connector_.ReadInteger(key, defaultValue);
}

bool TOrlConfigXMLFast::ReadBool(const QString& key, bool defaultValue) {
  CheckReload();
  return connector_.ReadBool(key, defaultValue);
}

void TOrlConfigXMLFast::ReadList(const QString& key, QStringList& list, QString& status) {
  CheckReload();
  list.clear();
  if (connector_.ReadList(key, list)) status = QStringLiteral("OK");
}

void TOrlConfigXMLFast::WriteString(const QString& key, const QString& value) {
  ApplyChange([key, value](TVQKConnector& connector) { return connector.WriteString(key, value); });
}

void TOrlConfigXMLFast::WriteInteger(const QString& key, int value) {
  ApplyChange([key, value](TVQKConnector& connector) { return connector.WriteInteger(key, value); });
}

void TOrlConfigXMLFast::WriteBool(const QString& key, bool value) {
  ApplyChange([key, value](TVQKConnector& connector) { return connector.WriteBool(key, value); });
}

void TOrlConfigXMLFast::WriteList(const QString& key, const QStringList& list) {
  ApplyChange([key, list](TVQKConnector& connector) { return connector.WriteList(key, list); });
}

bool TOrlConfigXMLFast::ReadRawData(const QString& key, int& type, QString& text) {
  CheckReload();
  TVQKValueType valueType = TVQKValueType::String;
  const bool known = connector_.ReadRawValue(key, valueType, text);
  if (known) type = int(valueType);
  return known;
}

void TOrlConfigXMLFast::WriteRawData(const QString& key, int type, const QString& text) {
  if (type < rdtString || type > rdtList) throw Exception(QStringLiteral("Unbekannter Typ in TOrlConfigXMLFast.WriteRawData"));
  ApplyChange([key, type, text](TVQKConnector& connector) {
    return connector.WriteRawValue(key, TVQKValueType(type), text);
  });
}

// ---- Attributes ----------------------------------------------------------------------------

QString TOrlConfigXMLFast::ReadAttribute(const QString& key, const QString& name) {
  CheckReload();
  QString value;
  connector_.GetAttribute(key, name, value);
  return value;
}

void TOrlConfigXMLFast::WriteAttribute(const QString& key, const QString& name, const QString& value) {
  ApplyChange([key, name, value](TVQKConnector& connector) { return connector.SetAttribute(key, name, value); });
}

int TOrlConfigXMLFast::ReadAttributeInt(const QString& key, const QString& name, int defaultValue) {
  CheckReload();
  return connector_.ReadAttributeInt(key, name, defaultValue);
}

bool TOrlConfigXMLFast::ReadAttributeBool(const QString& key, const QString& name, bool defaultValue) {
  CheckReload();
  return connector_.ReadAttributeBool(key, name, defaultValue);
}

// ---- Structure -----------------------------------------------------------------------------

void TOrlConfigXMLFast::GetAttributes(const QString& key, QStringList& lines) const {
  lines.clear();
  if (const TVQKNodeElement* element = connector_.FindNode(key))
    for (int i = 0; i < element->AttributeCount(); ++i)
      lines << ToQString(element->AttributeName(i)) + u'|' + ToQString(element->AttributeValue(i));
}

void TOrlConfigXMLFast::GetChildNames(const QString& key, QStringList& names) const {
  names = connector_.GetChildNames(key);
}

void TOrlConfigXMLFast::Walk(const TVQKNodeElement& element, const QString& path,
                             const std::function<void(const QString&)>& visit) const {
  for (const TVQKNodeElement* child = element.FirstChild(); child; child = child->NextSibling()) {
    const QString childPath = ChildKey(path, ToQString(child->Name()));
    visit(childPath);
    Walk(*child, childPath, visit);
  }
}

void TOrlConfigXMLFast::GetSubKeys(const QString& key, QStringList* keys) const {
  if (!keys) return;
  keys->clear();
  if (const TVQKNodeElement* element = connector_.FindNode(key))
    Walk(*element, QString(), [keys](const QString& path) { keys->append(path); });
}

bool TOrlConfigXMLFast::KeyExists(const QString& key) const { return connector_.KeyExists(key); }

bool TOrlConfigXMLFast::PathHasAttributeValue(const QString& key, const QString& name, const QString& value) const {
  return connector_.PathHasAttributeValue(key, name, value);
}

void TOrlConfigXMLFast::DeleteKey(const QString& key) {
  ApplyRemoval([key](TVQKConnector& connector) { connector.DeleteNode(key); });
}

void TOrlConfigXMLFast::DeleteAttribute(const QString& key, const QString& name) {
  ApplyRemoval([key, name](TVQKConnector& connector) { connector.RemoveAttribute(key, name); });
}

void TOrlConfigXMLFast::ClearValue(const QString& key) {
  ApplyRemoval([key](TVQKConnector& connector) { connector.ClearText(key); });
}

void TOrlConfigXMLFast::SetChildNames(const QString& key, const QStringList& names) {
  InBatch([&] {
    QStringList existing;
    GetChildNames(key, existing);
    for (const QString& name : names)
      if (!existing.contains(name)) WriteText(ChildKey(key, name), QString());
    for (const QString& name : existing)
      if (!names.contains(name)) DeleteKey(ChildKey(key, name));
  });
}

void TOrlConfigXMLFast::ReplaceSection(TOrlConfigXMLFast& other, const QString& key) {
  InBatch([&] {
    SetChildNames(key, {});
    CopyKeyTree(other, *this, key);
  });
}

void TOrlConfigXMLFast::SetVersion(double version) { WriteAttribute(QString(), QStringLiteral("Version"), FloatToWideStrDot(version)); }

double TOrlConfigXMLFast::GetVersion() {
  QString text = ReadAttribute(QString(), QStringLiteral("Version"));
  if (text.isEmpty()) text = QStringLiteral("1.0");
  return DotTextToFloat(text);
}

void TOrlConfigXMLFast::SetProgVersion(const QString& version) {
  WriteAttribute(QString(), QStringLiteral("ProgVersion"), version);
}

// ---- Rectangles ----------------------------------------------------------------------------

int TOrlConfigXMLFast::GetRectHighIndex(const QString& key) {
  CheckReload();
  return connector_.GetRectHighIndex(key);
}

void TOrlConfigXMLFast::ReadRects(const QString& key, std::vector<TVQKRect>& rects) {
  const int highIndex = GetRectHighIndex(key);
  if (highIndex < 0 || qsizetype(rects.size()) - 1 < highIndex) return;
  const std::vector<TVQKRect> stored = connector_.ReadRects(key);
  std::copy(stored.begin(), stored.end(), rects.begin());
}

void TOrlConfigXMLFast::WriteRects(const QString& key, const std::vector<TVQKRect>& rects, int highIndex) {
  const qsizetype count = std::clamp<qsizetype>(qsizetype(highIndex) + 1, 0, qsizetype(rects.size()));
  const std::vector<TVQKRect> written(rects.begin(), rects.begin() + count);
  // The old rectangles go first, so the file is written even when nothing changed.
  ApplyRemoval([key, written](TVQKConnector& connector) { connector.WriteRects(key, written); });
}

// ---- Multilingual texts --------------------------------------------------------------------

void TOrlConfigXMLFast::CollectMultiSpracheTexts(QStringList& lines, const QStringList* languages) {
  lines.clear();
  const QStringList codes = languages ? *languages : CatalogueLanguageCodes();
  InBatch([&] { CollectFrom(QString(), lines, codes); });
}

void TOrlConfigXMLFast::CollectFrom(const QString& key, QStringList& lines, const QStringList& languages) {
  if (ReadAttribute(key, QStringLiteral("VQSP")) != QLatin1String("ML")) {
    QStringList names;
    GetChildNames(key, names);
    for (const QString& name : names) CollectFrom(ChildKey(key, name), lines, languages);
    return;
  }
  QString guid = ReadAttribute(key, QStringLiteral("GUID"));
  if (guid.isEmpty()) {
    guid = NewGuidText();
    WriteAttribute(key, QStringLiteral("GUID"), guid);
  }
  for (const QString& code : languages)
    lines << key + u':' + guid + u'\t' + code + u'\t' + ReadString(ChildKey(key, code), QString());
}
