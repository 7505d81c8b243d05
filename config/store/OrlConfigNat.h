#pragma once
// The native configuration store: the configuration over one or more open files. It decides which
// file serves a key (the one with the longest key prefix the key starts with; the main file,
// added with an empty prefix, serves every other key), stores paths relative to the
// configuration, and creates and refreshes the per-user file "UlxUser.cfg" in the user's
// personal data folder.

#include "config/store/OrlConfigFastDomXml.h"
#include "config/store/OrlConfigIntf.h"

#include <functional>
#include <memory>
#include <vector>

class TOrlConfigNat final : public IOrlConfigNat {
 public:
  TOrlConfigNat();
  ~TOrlConfigNat() override;
  TOrlConfigNat(const TOrlConfigNat&) = delete;
  TOrlConfigNat& operator=(const TOrlConfigNat&) = delete;

  void Clear() override;
  void Reload() override;
  void BeginCache() override;
  void EndCache() override;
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
  bool OpenFile(const QString& fileName, bool raiseErrors) override;
  QString GetFileName() override;
  bool WriteSectionChecksum(const QString& sectionKey, const QString& checksumKey) override;
  void SetVeldraMode(bool on) override;
  bool GetVeldraMode() override;
  int GetPluginSecurityCount() override;
  void GetPluginSecurityList(QStringList* list) override;
  void CollectMultiSpracheTexts(QStringList& lines, const QStringList* languages) override;
  void WriteRaw(const QString& key, int type, const QString& text) override;
  bool UseLocalPath() override;

  // The file that serves the key. Raises when no file is open ("Programmfehler: ...") and when
  // every file that could serve it is disabled.
  TOrlConfigXMLFast& FindFileForKey(const QString& key);
  // Runs body inside one batch of every open file, so that its changes reach the files in one
  // write each. When body fails, the batch is closed without writing: values that belong
  // together never reach a file half changed.
  void InBatch(const std::function<void()>& body);
  // The SNR filter settings of the source's filters copied into the target.
  static void CopySnrFilters(TOrlConfigXMLFast& source, TOrlConfigXMLFast& target);

 private:
  struct OpenConfigFile {
    std::unique_ptr<TOrlConfigXMLFast> file;
    bool disabled = false;  // a disabled file serves no key
  };

  // The batches of the files from the index on, body innermost.
  void InFileBatches(std::size_t index, const std::function<void()>& body);
  // The open file that serves the key is read again.
  void ReloadKeyFile(const QString& key);
  // The folder of the per-user file, created when missing, and the file's name in it.
  QString PreparedUserFileName();
  // The folder paths of the key are taken relative to: the base path's, else its file's.
  QString PathFolder(const QString& key);
  // Runs body(source file, per-user file) in one batch of the per-user file.
  static void InUserFileBatch(const QString& userFileName, const QString& sourceFileName,
                              const std::function<void(TOrlConfigXMLFast&, TOrlConfigXMLFast&)>& body);

  std::vector<OpenConfigFile> files_;
  QString mainFileName_;
  bool veldraMode_ = false;
  QString basePath_;
  bool userFileCreated_ = false;
  QString changeStamp_;
};
