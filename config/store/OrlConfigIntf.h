#pragma once
// The operations on the configuration of a running program: typed values, attributes and
// structure by key path, paths relative to the configuration, fonts and rectangles, copies and
// comparisons of key trees and the per-user file. The native store (TOrlConfigNat) implements
// them over its open files; the configuration object implements them by forwarding to its store.

#include "config/store/FastVQKReader.h"
#include "foundation/base/Graphics.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The pass phrase and the prefix of the older stored form of passwords (83 and 24 Windows-1252
// bytes; the pass phrase holds two pairs of adjacent blanks). They also key and seed the section
// checksums. Kept as bytes: they must not pass through any text conversion.
inline constexpr std::array<std::uint8_t, 83> ConfigCipherPassphrase = {
    0x71, 0x61, 0x37, 0x31, 0x36, 0x35, 0x30, 0x6D, 0x76, 0x62, 0x50, 0x4C, 0x45, 0x28, 0x5D, 0x7B, 0xB9,
    0xB9, 0x38, 0x72, 0x74, 0x5A, 0x57, 0x48, 0x70, 0x64, 0x61, 0x62, 0x39, 0x30, 0x37, 0x36, 0x66, 0x72,
    0x7A, 0x75, 0x69, 0x21, 0x23, 0x33, 0x32, 0x35, 0x6B, 0x63, 0x79, 0x78, 0x64, 0x6C, 0x6D, 0x20, 0x20,
    0x72, 0x35, 0x38, 0x20, 0x66, 0x77, 0x31, 0x32, 0x39, 0x78, 0x79, 0x7A, 0x20, 0x20, 0x70, 0xA4, 0x5C,
    0x2B, 0x2F, 0x3D, 0xA4, 0x51, 0x57, 0x45, 0x5A, 0x54, 0x52, 0x4B, 0x4A, 0xDC, 0x50, 0x4F};
inline constexpr std::array<std::uint8_t, 24> ConfigCipherPrefix = {
    0x6B, 0x6D, 0x38, 0x31, 0x37, 0x71, 0x7A, 0x34, 0x72, 0x74, 0x23, 0x2B,
    0x35, 0x36, 0x31, 0x70, 0x78, 0xDC, 0xC4, 0x6C, 0x75, 0x62, 0x37, 0x38};

// The bytes of such a constant.
template <std::size_t N>
QByteArray ConstantBytes(const std::array<std::uint8_t, N>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(N));
}

// The key of a child: the name below the key, the name alone below the root (the empty key).
inline QString ChildKey(const QString& key, const QString& name) { return key.isEmpty() ? name : key + u'\\' + name; }

// A rectangle as the configuration stores it.
using TRect = TVQKRect;

// Raw value types of ReadRaw and WriteRaw, by their type letters "s", "i", "b" and "l".
inline constexpr int cvtString = 0;
inline constexpr int cvtInteger = 1;
inline constexpr int cvtBoolean = 2;
inline constexpr int cvtList = 3;

class IOrlConfigNat;
// The raw value of a key in a configuration, for the copy of key trees (CopyKeyTree).
bool ReadRawOf(IOrlConfigNat& config, const QString& key, int& type, QString& text);
void WriteRawOf(IOrlConfigNat& config, const QString& key, int type, const QString& text);

class IOrlConfigNat {
 public:
  virtual ~IOrlConfigNat() = default;

  virtual void Clear() = 0;
  virtual void Reload() = 0;
  virtual void BeginCache() = 0;
  virtual void EndCache() = 0;
  virtual void NotifyChanged() = 0;
  virtual QString GetChangeStamp() = 0;
  virtual void SetChangeStamp(const QString& stamp) = 0;
  virtual QString GetSharedChangeStamp() = 0;
  // Callbacks of a library build; a program cannot take them.
  virtual void SetDllCallBackFunction(const void* callback) = 0;
  virtual void SetDllUTF8Mode(bool utf8) = 0;
  virtual void SetBasePath(const QString& path) = 0;
  virtual QString GetBasePath() = 0;
  // The string value made absolute (MakeAbsolutePath); an empty value stays empty.
  virtual QString ReadPath(const QString& key, const QString& defaultPath) = 0;
  virtual void ReadPathList(const QString& key, QStringList& list) = 0;
  // The path stored relative to the configuration when it lies below it (MakeRelativePath).
  virtual void WritePath(const QString& key, const QString& path) = 0;
  virtual void WritePathList(const QString& key, const QStringList& list) = 0;
  // The value's type (cvtString ... cvtList) and the text after its type letter.
  virtual bool ReadRaw(const QString& key, int& type, QString& text) = 0;
  virtual QString ReadString(const QString& key, const QString& defaultValue) = 0;
  virtual void ReadList(const QString& key, QStringList& list) = 0;
  virtual void WriteString(const QString& key, const QString& value) = 0;
  virtual void WriteBool(const QString& key, bool value) = 0;
  virtual bool ReadBool(const QString& key, bool defaultValue) = 0;
  virtual void WriteList(const QString& key, const QStringList& list) = 0;
  virtual void SetChildNames(const QString& key, const QStringList& names) = 0;
  virtual void DeleteChildren(const QString& key) = 0;
  virtual void DeleteKey(const QString& key) = 0;
  virtual void DeleteAttribute(const QString& key, const QString& name) = 0;
  virtual void ClearValue(const QString& key) = 0;
  virtual void GetChildNames(const QString& key, QStringList& names) = 0;
  // Every element below the key, parents first, as paths relative to it.
  virtual void GetSubKeys(const QString& key, QStringList& keys) = 0;
  virtual int ReadInteger(const QString& key, int defaultValue) = 0;
  virtual void WriteInteger(const QString& key, int value) = 0;
  virtual double ReadFloat(const QString& key, double defaultValue) = 0;
  virtual void WriteFloat(const QString& key, double value) = 0;
  // The font's values below the key's child "TFont".
  virtual void WriteFont(const QString& key, const TFont& font) = 0;
  // The font takes the default font (or Arial 8, black, default charset and pitch), then every
  // value stored below the key's child "TFont".
  virtual void ReadFont(const QString& key, TFont& font, const TFont* defaultFont) = 0;
  virtual void WriteRect(const QString& key, const TRect& rect) = 0;
  // The first stored rectangle; the rectangle stays as it is when none is stored.
  virtual void ReadRect(const QString& key, TRect& rect) = 0;
  virtual void SetVersion(double version) = 0;
  virtual double GetVersion() = 0;
  // One line per attribute: name, "|", value.
  virtual void GetAttributes(const QString& key, QStringList& lines) = 0;
  virtual QString ReadAttribute(const QString& key, const QString& name) = 0;
  virtual void WriteAttribute(const QString& key, const QString& name, const QString& value) = 0;
  virtual int ReadAttributeInt(const QString& key, const QString& name, int defaultValue) = 0;
  virtual void WriteAttributeInt(const QString& key, const QString& name, int value) = 0;
  virtual bool ReadAttributeBool(const QString& key, const QString& name, bool defaultValue) = 0;
  virtual void WriteAttributeBool(const QString& key, const QString& name, bool value) = 0;
  virtual double ReadAttributeFloat(const QString& key, const QString& name, double defaultValue) = 0;
  virtual void WriteAttributeFloat(const QString& key, const QString& name, double value) = 0;
  virtual void SetProgVersion(const QString& key, const QString& version) = 0;
  // The file that serves the key.
  virtual QString GetFileNameForKey(const QString& key) = 0;
  virtual bool AddFile(const QString& keyPrefix, const QString& fileName, bool raiseErrors) = 0;
  virtual void CloseFiles() = 0;
  virtual bool SetFileDisabled(const QString& keyPrefix, bool disabled) = 0;
  virtual bool PathHasAttributeValue(const QString& key, const QString& name, const QString& value) = 0;
  virtual bool HasFile() = 0;
  // With tell, a write-protected configuration is also reported to the user.
  virtual bool IsReadOnly(bool tell) = 0;
  // The key's children replaced by the other configuration's, read through its own operations.
  virtual void CopyKeyFrom(IOrlConfigNat& other, const QString& key) = 0;
  // Values, attributes and children of the key equal in both configurations, all the way down.
  virtual bool KeyEquals(IOrlConfigNat& other, const QString& key) = 0;
  // Creates the per-user file from the project file's "USER" section unless it exists; its name.
  virtual QString CreateUserFile(const QString& projectFileName) = 0;
  virtual bool UserFileCreated() = 0;
  // Refreshes the per-user file's shared sections from the main file; its name.
  virtual QString UpdateUserFile() = 0;
  virtual QString GetUserDataDir() = 0;
  virtual QString GetPersonalDataDir() = 0;
  // Copies the project file's "USER" sub-keys the per-user file lacks; true when any was copied.
  virtual bool MergeUserFile(const QString& projectFileName) = 0;
  virtual bool KeyExists(const QString& key) = 0;
  // The keyed checksum of everything below the section, in form 0 or 1 (OrlConfigChecksum.h).
  virtual QString GetSectionChecksum(const QString& sectionKey, int form) = 0;
  // The section's stored form-1 checksum matches what it holds now.
  virtual bool CheckSectionChecksum(const QString& sectionKey, const QString& checksumKey) = 0;
  virtual QString MakeAbsolutePath(const QString& key, const QString& path) = 0;
  virtual QString MakeRelativePath(const QString& key, const QString& path) = 0;
  // Closes every file and opens the main file; false (or the error, with raiseErrors) when it
  // cannot be read.
  virtual bool OpenFile(const QString& fileName, bool raiseErrors) = 0;
  virtual QString GetFileName() = 0;
  // Seals the section: form 0 at checksumKey (its child "Pruefsumme"), form 1 in its attribute
  // "PruefsummeINET"; the result of the check that follows.
  virtual bool WriteSectionChecksum(const QString& sectionKey, const QString& checksumKey) = 0;
  virtual void SetVeldraMode(bool on) = 0;
  virtual bool GetVeldraMode() = 0;
  virtual int GetPluginSecurityCount() = 0;
  virtual void GetPluginSecurityList(QStringList* list) = 0;
  virtual void CollectMultiSpracheTexts(QStringList& lines, const QStringList* languages) = 0;
  virtual void WriteRaw(const QString& key, int type, const QString& text) = 0;
  virtual bool UseLocalPath() = 0;
};
