/*
 * Translates texts marked with "!!": the plugin manager turns the marked German text into a text
 * number, then into the current language's text, and the German text is used when there is none.
 * Properties of objects are translated by name, with aliases mapping design names to toolkit
 * properties. Each translated property gets a TUebersetzungsobject child that remembers its
 * number, so after a language change it can be translated again although it now holds a translated
 * text. The current language, the manager, the widget translator, the alias table and the language
 * table are shared by the whole process.
 */
#include "foundation/translation/_LanguageDLL.h"

#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4StringLists.h"
#include "foundation/base/_4string.h"
#include "foundation/translation/VQL_PluginMan.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

TTranslateTextProc TranslateText = CoreTranslateText;
TTranslatePropertyProc TranslateProperty = CoreTranslateProperty;

namespace {

const QString kMark = QStringLiteral("!!");

struct TextPropertyAlias {
  QString name;
  QByteArray className;
  QByteArray propertyName;
};

// The toolkit properties the design's text property names stand for. Only the classes listed get
// them, so that an edit's text is never taken for a caption. Process-wide because every form's
// translation reads it; layers that bring widget classes of their own add to it at start-up.
QList<TextPropertyAlias>& aliases() {
  // FindTextProperty searches this table from the end, so an alias appended by
  // RegisterTextPropertyAlias is tried before these.
  static QList<TextPropertyAlias> table{
      {QStringLiteral("Caption"), "QLabel", "text"},
      {QStringLiteral("Caption"), "QAbstractButton", "text"},
      {QStringLiteral("Caption"), "QGroupBox", "title"},
      {QStringLiteral("Caption"), "QAction", "text"},
      {QStringLiteral("Caption"), "QMenu", "title"},
      {QStringLiteral("Caption"), "QDialog", "windowTitle"},
      {QStringLiteral("Caption"), "QMainWindow", "windowTitle"},
      {QStringLiteral("Hint"), "QWidget", "toolTip"},
      {QStringLiteral("Hint"), "QAction", "toolTip"},
  };
  return table;
}

// The languages of the libraries the translation source loaded; one source serves the process.
TLanguageArray& languageTable() {
  static TLanguageArray table;
  return table;
}

// Null until SetWidgetTranslator runs; fonts and class texts are then left alone.
std::atomic<IWidgetTranslator*> widgetTranslator{nullptr};

// Takes off the first two characters; every caller first checks that the text starts with the
// mark.
QString withoutMark(const QString& text) { return text.mid(2); }

bool isNoTextMark(const QString& text, const QString& language) {
  // The manager builds these marks from the upper-cased code, so the language must be stored
  // upper-cased for them to match.
  return text == language + u'?' || text == language + QStringLiteral("??");
}

QString removeEveryMark(const QString& text) { return RemoveSubText(text, kMark); }

// The current language is read by texts translated on worker threads too.
QMutex languageLock;
QString currentLanguage = QStringLiteral("DE");

// Null until SetCorePluginManager runs; marked texts then only lose their marks.
std::atomic<TVQLPluginManager*> pluginManager{nullptr};

}  // namespace

QString CoreLanguage() {
  QMutexLocker lock(&languageLock);
  return currentLanguage;
}

void SetCoreLanguage(const QString& upperCaseCode) {
  QMutexLocker lock(&languageLock);
  currentLanguage = upperCaseCode;
}

TVQLPluginManager* CorePluginManager() { return pluginManager.load(); }

void SetCorePluginManager(TVQLPluginManager* manager) { pluginManager.store(manager); }

// The memory becomes a child of the component, so it is found among the component's children and
// is deleted with it.
TUebersetzungsobject::TUebersetzungsobject(QObject* component, const QString& propertyKey, int textNumber,
                                           const QString& markedText)
    : QObject(component), propertyKey_(propertyKey), textNumber_(textNumber), markedText_(markedText) {}

void CoreTranslateText(const QString& text, int, QString& result) {
  result = text;
  if (!text.startsWith(kMark)) return;
  TVQLPluginManager* manager = CorePluginManager();
  if (manager == nullptr) {
    result = withoutMark(text);
    return;
  }
  // For "!!Datei" the number of "Datei" is sought; an unknown key gives -1 and the result becomes
  // "Datei".
  const int number = manager->GetTextId(QStringLiteral("DE"), withoutMark(text));
  if (number < 1) {
    result = withoutMark(text);
    return;
  }
  const QString language = CoreLanguage();
  manager->GetText(language, number, result);
  // When the language has no text, the German key is shown rather than a mark such as "FR?".
  if (isNoTextMark(result, language)) result = withoutMark(text);
}

void CoreTranslateProperty(QObject* component, const QString& text, const QString& propertyKey, QString& result) {
  result = text;
  TVQLPluginManager* manager = CorePluginManager();
  if (manager == nullptr) {
    result = removeEveryMark(text);
    return;
  }
  const QString language = CoreLanguage();
  bool found = false;
  QList<int> rememberedNumbers;
  if (component != nullptr) {
    // The children are copied, so deleting a memory does not disturb the loop.
    const QObjectList children = component->children();
    for (QObject* child : children) {
      auto* memory = qobject_cast<TUebersetzungsobject*>(child);
      // Each memory holds the number once set for one property key; only memories of this key
      // count.
      if (memory == nullptr || memory->PropertyKey() != propertyKey) continue;
      // A marked text other than the remembered one was set by the code after the translation:
      // the remembered number no longer stands for the property.
      if (text.startsWith(kMark) && text != memory->MarkedText()) {
        // Deleting a QObject also removes it from its parent's children.
        delete memory;
        continue;
      }
      // An unmarked text is the earlier translation, so the remembered number is the only way back
      // to the key after a language change.
      rememberedNumbers << memory->TextNumber();
      QString translated;
      manager->GetText(language, memory->TextNumber(), translated);
      if (!isNoTextMark(translated, language)) {
        result = translated;
        found = true;
      } else {
        QString german;
        manager->GetText(QStringLiteral("DE"), memory->TextNumber(), german);
        // The language lacks the text, so the German text is used, and found stays false so that a
        // marked text is still looked up below.
        result = removeEveryMark(german);
        found = false;
      }
    }
  }
  // An unmarked text is settled by a memory or kept as it is; only a marked text without a
  // translation goes on.
  if (found || !text.startsWith(kMark)) return;
  const int number = manager->GetTextId(QStringLiteral("DE"), withoutMark(text));
  if (number < 1) {
    result = withoutMark(text);
    return;
  }
  // A text the property already remembers is not remembered again: a text missing in the
  // language would otherwise add a memory on every translation.
  if (component != nullptr && !rememberedNumbers.contains(number))
    new TUebersetzungsobject(component, propertyKey, number, text);
  manager->GetText(language, number, result);
  if (isNoTextMark(result, language)) result = withoutMark(text);
}

IWidgetTranslator* SetWidgetTranslator(IWidgetTranslator* translator) { return widgetTranslator.exchange(translator); }

QMetaProperty FindPublishedProperty(const QObject* object, const QString& name) {
  if (object == nullptr || name.isEmpty()) return {};
  const QMetaObject* meta = object->metaObject();
  // Derived classes come last in the meta object's list; a property they redeclare wins.
  for (int i = meta->propertyCount() - 1; i >= 0; --i) {
    const QMetaProperty property = meta->property(i);
    // Names match without regard to case, so "caption" finds a property named "Caption".
    if (QString::compare(QLatin1String(property.name()), name, Qt::CaseInsensitive) == 0) return property;
  }
  return {};
}

QMetaProperty FindTextProperty(const QObject* object, const QString& name) {
  QMetaProperty property = FindPublishedProperty(object, name);
  // A property with the given name wins over any alias.
  if (property.isValid() || object == nullptr) return property;
  const QList<TextPropertyAlias>& table = aliases();
  for (auto it = table.crbegin(); it != table.crend(); ++it) {
    if (QString::compare(it->name, name, Qt::CaseInsensitive) != 0) continue;
    // For example, "Caption" on a QPushButton skips the QLabel entry and takes QAbstractButton's
    // "text"; on a QLineEdit no entry fits, and nothing is found.
    if (!object->inherits(it->className.constData())) continue;
    property = FindPublishedProperty(object, QString::fromLatin1(it->propertyName));
    if (property.isValid()) return property;
  }
  return {};
}

void RegisterTextPropertyAlias(const QString& name, const char* className, const char* propertyName) {
  aliases().append({name, QByteArray(className), QByteArray(propertyName)});
}

void TranslatePropertyByName(QObject* component, const QString& name) {
  const QMetaProperty property = FindTextProperty(component, name);
  // Read-only properties are skipped, because the translation could not be written back.
  if (!property.isValid() || !property.isWritable()) return;
  const QVariant value = property.read(component);
  QString text;
  bool narrow = false;
  // Only text properties are translated; a QByteArray goes through Cp1252ToWide and is written
  // back through WideToCp1252.
  switch (value.metaType().id()) {
    case QMetaType::QString: text = value.toString(); break;
    case QMetaType::QByteArray:
      text = Cp1252ToWide(value.toByteArray());
      narrow = true;
      break;
    default: return;
  }
  if (text.isEmpty()) return;
  QString translated;
  TranslateProperty(component, text, name, translated);
  // An untranslated property is never written.
  if (translated == text) return;
  if (narrow) property.write(component, WideToCp1252(translated));
  else property.write(component, translated);
}

const QStringList& TranslatedPropertyNames() {
  static const QStringList names{
      QStringLiteral("Caption"),    QStringLiteral("SubCaption"), QStringLiteral("Hint"),
      QStringLiteral("BtnCaption"), QStringLiteral("DisplayLabel"), QStringLiteral("DialogText"),
      QStringLiteral("Filter"),     QStringLiteral("DialogTitle"), QStringLiteral("Prompt"),
      QStringLiteral("ButtonHint"), QStringLiteral("AltButtonHint")};
  return names;
}

void TranslateComponent(QObject* component) {
  if (component == nullptr) return;
  IWidgetTranslator* translator = widgetTranslator.load();
  // Fonts come first, then the listed properties, then the translator's class-specific texts.
  if (translator != nullptr) translator->TranslateFonts(component, GetTranslateFontName());
  for (const QString& name : TranslatedPropertyNames()) TranslatePropertyByName(component, name);
  if (translator != nullptr) translator->TranslateClassTexts(component);
}

void TranslateComponentTree(QObject* component) {
  if (component == nullptr) return;
  TranslateComponent(component);
  // The child list is read after the component is translated, so it includes memories created just
  // now; the cast skips them.
  const QObjectList owned = component->children();
  for (QObject* child : owned)
    if (qobject_cast<TUebersetzungsobject*>(child) == nullptr) TranslateComponentTree(child);
}

bool LoadLanguageTable(const QStringList& lines) {
  if (lines.isEmpty()) {
    languageTable().clear();
    return false;
  }
  TLanguageArray table;
  table.reserve(lines.size());
  // Lines take the form GetLanguageList writes, split on "|"; a field missing at the end becomes
  // empty.
  for (const QString& line : lines) {
    QStringList parts;
    SplitQuoted(parts, line, QStringLiteral("|"));
    TLanguageEntry entry;
    entry.code = WideUpperCase(parts.value(0));
    entry.name = parts.value(1);
    entry.id = parts.value(2);
    entry.fileName = parts.value(3);
    table.append(entry);
  }
  // The shared table is replaced as a whole, only after every line is parsed.
  languageTable() = table;
  return true;
}

const TLanguageArray& LanguageTable() { return languageTable(); }

// Drops the first two characters; the caller must pass a marked text.
void StripTranslationMarker(const QString& text, QString& result) { result = text.mid(2); }

QString GetTranslateFontName() {
  IWidgetTranslator* translator = widgetTranslator.load();
  return translator != nullptr ? translator->UIFontName() : QString();
}

void InitializeLanguageDLL() {
  // Puts the core functions back into both pointers, whatever was set before.
  TranslateText = CoreTranslateText;
  TranslateProperty = CoreTranslateProperty;
}
