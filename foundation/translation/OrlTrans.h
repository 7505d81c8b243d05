#pragma once
// The program-wide face of translation: the current language, the translation of single texts and
// whole forms, the language-library manager the texts come from, and the language names.
//
// Language codes are upper-cased wherever they enter ("en" and "EN" are the same language), because
// the libraries report their codes in upper case and the "no text" marks are built from them.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class TVQLPluginManager;

// The current language; "DE" from the start of the program.
QString GetLanguage();
// Makes the code, upper-cased, the current language.
void SetLanguage(const QString& code);

// Translate with an 8-bit text in the system code page (Windows-1252).
void Translate(const QByteArray& text, const QString& languageCode, int flag, QString& result);
// Translates a text through the TranslateText hook; a non-empty language code is the current
// language for this call only (restored also when the translation throws). The flag has no effect.
void TranslateWide(const QString& text, const QString& languageCode, int flag, QString& result);
// Convenience form of TranslateWide into the current language.
QString TranslateWide(const QString& text);

// Translates a form or any component and everything it owns.
void TranslateForm(QObject* component);

// Makes the manager the source of the texts (not owned; nullptr removes it), loads its libraries
// and rebuilds the language table from them.
void SetPluginManager(TVQLPluginManager* manager);
// The manager in force, nullptr when none.
TVQLPluginManager* GetPluginManager();

// The name of the language with that code in the language table; empty when none.
void LanguageNameFromCode(const QString& code, QString& name);
// The code of the language with exactly that name; empty when none.
void LanguageCodeFromName(const QString& name, QString& code);
// Adds the name of the language to the list unless the list already holds it.
void AddLanguageName(const QString& code, QStringList& list);

// Start-up step of this unit: the current language becomes "DE".
void InitializeOrlTrans();
