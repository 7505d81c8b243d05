#pragma once
// The translation core: the two hooks every marked text ("!!" followed by the German key text) and
// every translated property goes through, the translation of a component and of everything it
// owns, and the table of the languages the language libraries offer.
//
// The core works on plain objects and their meta-object properties (QtCore only). What only the
// widget toolkit knows -- fonts, grid and tree headers, file-dialog types, the application title --
// comes from an IWidgetTranslator that the user-interface library installs at start-up.

#include <QList>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QStringList>

class TVQLPluginManager;

// The current language and the language-library manager the core translates with (OrlTrans is
// their public face: GetLanguage, SetLanguage, SetPluginManager). The language is kept as given.
QString CoreLanguage();
void SetCoreLanguage(const QString& upperCaseCode);
TVQLPluginManager* CorePluginManager();
void SetCorePluginManager(TVQLPluginManager* manager);

// The font family that component translation gives every control.
QString GetTranslateFontName();

// The hook that translates one text: "!!" texts become the text of the current language, other
// texts come back unchanged. The flag is accepted and has no effect.
using TTranslateTextProc = void (*)(const QString& text, int flag, QString& result);
// The hook that translates one text property of a component under a property key ("Caption",
// "Hint", "Cells2;0" ...); the component remembers the text number of a translated property.
using TTranslatePropertyProc = void (*)(QObject* component, const QString& text, const QString& propertyKey,
                                        QString& result);

// The hooks in force; InitializeLanguageDLL points them at the core's implementations.
extern TTranslateTextProc TranslateText;
extern TTranslatePropertyProc TranslateProperty;

// The core's implementations of the two hooks.
void CoreTranslateText(const QString& text, int flag, QString& result);
void CoreTranslateProperty(QObject* component, const QString& text, const QString& propertyKey, QString& result);

// The memory of one translated property: a child of the translated component, so it lives and
// dies with it. A property that later holds another marked text forgets it.
class TUebersetzungsobject final : public QObject {
  Q_OBJECT
 public:
  TUebersetzungsobject(QObject* component, const QString& propertyKey, int textNumber, const QString& markedText);
  const QString& PropertyKey() const { return propertyKey_; }
  int TextNumber() const { return textNumber_; }
  // The property's text with its "!!" as it was when it was first translated.
  const QString& MarkedText() const { return markedText_; }

 private:
  QString propertyKey_;
  int textNumber_;
  QString markedText_;
};

// The widget toolkit's part of component translation.
class IWidgetTranslator {
 public:
  virtual ~IWidgetTranslator() = default;
  // The user-interface font family.
  virtual QString UIFontName() const = 0;
  // Gives every font of a control that has a parent the family, except symbol fonts.
  virtual void TranslateFonts(QObject* component, const QString& family) = 0;
  // Translates the texts only the component's class knows (grid and tree headers, file types,
  // the application title); false when the class has none.
  virtual bool TranslateClassTexts(QObject* component) = 0;
};

// Installs the widget translator (nullptr removes it); returns the one it replaces.
IWidgetTranslator* SetWidgetTranslator(IWidgetTranslator* translator);

// The meta-object property of the object whose name equals the name without regard to case;
// an invalid property when there is none.
QMetaProperty FindPublishedProperty(const QObject* object, const QString& name);

// The property that carries a translatable text by its design name: the object's own property of
// that name (found without regard to case), else the toolkit property the name stands for on the
// object's class ("Caption" is the text of labels and buttons, the title of group boxes and the
// window title of dialogs; "Hint" is the tool tip).
QMetaProperty FindTextProperty(const QObject* object, const QString& name);

// Lets a design property name stand for a toolkit property on a class and its descendants.
// Later registrations are tried first.
void RegisterTextPropertyAlias(const QString& name, const char* className, const char* propertyName);

// Translates one string property of the component by its design name; nothing for a null
// component, a missing property, an empty text or a property that holds no text.
void TranslatePropertyByName(QObject* component, const QString& name);
// Translates the fonts and the text properties of one component.
void TranslateComponent(QObject* component);
// TranslateComponent on the component, then on everything it owns, depth first.
void TranslateComponentTree(QObject* component);

// The design's property names that TranslateComponent translates, in this order.
const QStringList& TranslatedPropertyNames();

// One language the loaded libraries offer.
struct TLanguageEntry {
  QString code;      // upper case
  QString name;      // as shown to users
  QString id;        // numeric language id as decimal text
  QString fileName;  // library file title, lower case
};
using TLanguageArray = QList<TLanguageEntry>;

// Rebuilds the language table from lines "code|name|id|file"; an empty list empties the table
// and gives false.
bool LoadLanguageTable(const QStringList& lines);
// The language table as last loaded.
const TLanguageArray& LanguageTable();

// The text from its third character on.
void StripTranslationMarker(const QString& text, QString& result);

// Start-up step of this unit: points the two hooks at the core.
void InitializeLanguageDLL();
