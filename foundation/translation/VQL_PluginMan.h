#pragma once
// The language-library manager: finds the language libraries in the program's folder, keeps one
// TVQLPlugin per library and answers the two questions of the translation core -- which text
// number belongs to a German key text, and what a number's text is in a language (with the
// English text as fallback).
//
// The libraries are data files named FileName + "lang_" + code + "." + Extension (format:
// README.md in this folder), matched without regard to case and loaded in name order. Codes are
// compared upper-cased.

#include "foundation/base/SysUtils.h"
#include "foundation/translation/VQCustomTrans.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Raised while loading one language library.
ORL_DECLARE_EXCEPTION(ELoadPluginError, Exception)

// One loaded language library.
class TVQLPlugin {
 public:
  // programFolder: where relative library names and the custom translations are found; empty
  // means the program's folder.
  explicit TVQLPlugin(const QString& programFolder = QString());
  ~TVQLPlugin();
  TVQLPlugin(const TVQLPlugin&) = delete;
  TVQLPlugin& operator=(const TVQLPlugin&) = delete;

  // Loads the library; a name without folder is looked up in the program folder. Raises
  // ELoadPluginError when the file is no readable library or lacks one of its header fields.
  void Load(const QString& fileName);
  // Drops the library's texts and its custom translations.
  void Unload();
  // The text of a number: a bound custom translation ("<empty>" is one blank), else the library's
  // text cut to 999 characters; no text gives the code followed by "?".
  void GetText(int number, QString& text) const;
  // The file version text of the library file; empty when it carries none.
  QString GetFileVersion() const;
  // The flag picture as PNG bytes; empty when the library has none.
  QByteArray GetBitmap() const { return flagPng_; }

  bool Loaded() const { return loaded_; }
  const QString& Author() const { return author_; }
  const QString& FileTitle() const { return fileTitle_; }
  const QString& FileName() const { return fileName_; }
  const QString& Description() const { return description_; }
  const QString& Code() const { return code_; }
  const QString& LanguageName() const { return languageName_; }
  int LanguageId() const { return languageId_; }
  int MaxEntry() const { return maxEntry_; }
  TVQCustomTrans& CustomTrans() { return customTrans_; }
  const TVQCustomTrans& CustomTrans() const { return customTrans_; }

 private:
  QString path() const;

  QString programFolder_;
  bool loaded_ = false;
  QString author_;
  QString fileTitle_;
  QString fileName_;
  QString description_;
  QString code_;
  QString languageName_;
  int languageId_ = 0;
  int maxEntry_ = 0;
  QHash<int, QString> texts_;
  QByteArray flagPng_;
  TVQCustomTrans customTrans_;
};

class TVQLPluginManager : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Extension READ GetExtension WRITE SetExtension)
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
  Q_PROPERTY(int Offset READ Offset WRITE SetOffset)
  Q_PROPERTY(QString Version READ Version CONSTANT)

 public:
  using TNotifyEvent = std::function<void(QObject* sender)>;
  using TVQLBeforeLoadEvent = std::function<void(QObject* sender, const QString& fileName, bool& allowLoad)>;
  using TVQLAfterLoadEvent = std::function<void(QObject* sender, const QString& fileName)>;

  explicit TVQLPluginManager(QObject* owner = nullptr);
  ~TVQLPluginManager() override;

  virtual QString GetExtension() const { return extension_; }
  // A changed extension must have 1 to 3 characters, else Exception "Extension must be between 1
  // and 3 characters" and the old value stays.
  virtual void SetExtension(const QString& value);
  // Raises Exception "Invalid index" for a bad index.
  virtual TVQLPlugin* GetPlugin(int index) const;
  virtual void DoBeforeLoading();
  virtual void DoAfterLoading();
  virtual void DoBeforeLoad(const QString& fileName, bool& allowLoad);
  virtual void DoAfterLoad(const QString& fileName);
  // Loads one library; one whose file version differs from the reference version is dropped
  // without a message.
  virtual void LoadPlugin(const QString& fileName);
  // Finds and loads every library of the folder in name order; a library that fails to load is
  // reported through the dialog service and the next one is loaded.
  virtual void LoadPlugins();
  // Frees every library; the German-text map and the reference version stay.
  virtual void Clear();
  // The text of a number in a language, the English text when the language has none; the code
  // followed by "?" (no text) or "??" (no library) when there is no text at all.
  virtual void GetText(const QString& code, int number, QString& text);
  // The text count of the language's library, 0 when none is loaded.
  virtual int GetMaxEntry(const QString& code);
  // The text number of a German key text, -1 when unknown. The code is not used.
  virtual int GetTextId(const QString& code, const QString& germanText);
  virtual bool HasLanguage(const QString& code);
  virtual void Delete(int index);
  // The codes of the loaded libraries in load order.
  virtual void GetLanguageCodes(QStringList& codes);
  // The codes joined with ",".
  virtual QString GetLanguageCodesText();
  // One line per library: code, language name, language id and lower-cased file title, joined
  // with "|".
  virtual void GetLanguageList(QStringList& lines);
  // The library's own text without fallback; text stays unchanged when no library has the code.
  virtual void GetTextRaw(const QString& code, int number, QString& text);

  int Count() const { return int(plugins_.size()); }
  // The first loaded library with the code (compared upper-cased); nullptr when none.
  TVQLPlugin* FindPlugin(const QString& code) const;
  // The flag picture of the language's library as PNG bytes; empty when none.
  QByteArray GetBitmap(const QString& code) const;
  // Binds the custom translation of the German key text to the number in every loaded library.
  void BindCustomIds(const QString& germanText, int number);
  // Removes every code that has no loaded library.
  void RemoveUnknownLanguages(QStringList& codes) const;

  QString FileName() const { return fileName_; }
  void SetFileName(const QString& value) { fileName_ = value; }
  int Offset() const { return offset_; }
  void SetOffset(int value) { offset_ = value; }
  // The component's own version, not a library version.
  QString Version() const { return QStringLiteral("1.0"); }
  // The folder the libraries are searched in; empty (the default) means the program's folder.
  QString Folder() const { return folder_; }
  void SetFolder(const QString& folder) { folder_ = folder; }
  // The file version every library must have; set by the German library, else by the first
  // library loaded.
  QString ReferenceVersion() const { return referenceVersion_; }

  TNotifyEvent OnBeforeLoading;
  TNotifyEvent OnAfterLoading;
  TVQLBeforeLoadEvent OnBeforeLoad;
  TVQLAfterLoadEvent OnAfterLoad;

 private:
  QString libraryFolder() const;
  // Builds the German-text map when it is empty; the caller holds mapLock_.
  void buildGermanMap();
  // Binds the custom translations of one library against the German-text map.
  void bindAgainstMap(TVQLPlugin& plugin);

  QString extension_ = QStringLiteral("DLL");
  QString fileName_;
  QString folder_;
  int offset_ = 4000;
  QString referenceVersion_;
  std::vector<std::unique_ptr<TVQLPlugin>> plugins_;
  // German key text to text number. Built at the first lookup; texts may be translated on a
  // worker thread, so building and reading it are serialised.
  QHash<QString, int> germanMap_;
  mutable QMutex mapLock_;
};
