/*
 * Forms a thin layer over the core translation state: the current language, TranslateText, the
 * language table and the plugin-manager slot. It upper-cases language codes on the way in. It
 * switches the language for a single call through LanguageScope. After a new plugin manager is
 * stored, it loads the manager's plugins and rebuilds the language table from its language list.
 * The name and code lookups search that table in order and take the first match.
 */
#include "foundation/translation/OrlTrans.h"

#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4string.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "foundation/translation/_LanguageDLL.h"

namespace {

// Puts the previous language back when a translation into another language ends, also by an
// exception.
class LanguageScope {
 public:
  // An empty code leaves the scope inactive, so the translation uses the current language and
  // nothing is restored.
  explicit LanguageScope(const QString& code) : active_(!code.isEmpty()) {
    if (!active_) return;
    previous_ = GetLanguage();
    SetLanguage(code);
  }
  // Runs during stack unwinding as well, so a throwing TranslateText still gets the previous
  // language back; copying is deleted so the restore happens only once.
  ~LanguageScope() {
    if (active_) SetLanguage(previous_);
  }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;

 private:
  bool active_;
  QString previous_;
};

}  // namespace

QString GetLanguage() { return CoreLanguage(); }

void SetLanguage(const QString& code) { SetCoreLanguage(WideUpperCase(code)); }

void Translate(const QByteArray& text, const QString& languageCode, int flag, QString& result) {
  // The 8-bit text is widened from Windows-1252 first, then follows the same path as wide text.
  TranslateWide(Cp1252ToWide(text), languageCode, flag, result);
}

void TranslateWide(const QString& text, const QString& languageCode, int flag, QString& result) {
  LanguageScope scope(languageCode);
  TranslateText(text, flag, result);
}

QString TranslateWide(const QString& text) {
  QString result;
  TranslateWide(text, QString(), 0, result);
  return result;
}

void TranslateForm(QObject* component) { TranslateComponentTree(component); }

void SetPluginManager(TVQLPluginManager* manager) {
  // The manager is stored before its plugins load; nullptr clears it and leaves the language table
  // as it was.
  SetCorePluginManager(manager);
  if (manager == nullptr) return;
  manager->LoadPlugins();
  QStringList lines;
  manager->GetLanguageList(lines);
  LoadLanguageTable(lines);
}

TVQLPluginManager* GetPluginManager() { return CorePluginManager(); }

void LanguageNameFromCode(const QString& code, QString& name) {
  name.clear();
  // Only the code is upper-cased; names are compared exactly.
  const QString upper = WideUpperCase(code);
  for (const TLanguageEntry& entry : LanguageTable()) {
    if (entry.code == upper) {
      name = entry.name;
      return;
    }
  }
}

void LanguageCodeFromName(const QString& name, QString& code) {
  code.clear();
  for (const TLanguageEntry& entry : LanguageTable()) {
    if (entry.name == name) {
      code = entry.code;
      return;
    }
  }
}

void AddLanguageName(const QString& code, QStringList& list) {
  QString name;
  LanguageNameFromCode(code, name);
  // An unknown code yields an empty name, which is added once like any other name.
  if (!list.contains(name)) list.append(name);
}

// "DE" goes through SetLanguage, so it is stored upper-cased like every other code.
void InitializeOrlTrans() { SetLanguage(QStringLiteral("DE")); }
