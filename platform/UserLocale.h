#pragma once
// The user's language as Windows names it: a language identifier (LANGID) of the user's message
// locale. Windows asks the user profile; here the locale environment answers, in the POSIX
// order LC_ALL, LC_MESSAGES, LANG (the first that is set and not empty).

#include <QLocale>
#include <QString>
#include <QtGlobal>

namespace platform {

// The locale of a locale name of the environment ("de_DE.UTF-8", "sr_RS@latin", "C"); the
// C locale for an empty name, "C" and "POSIX".
QLocale localeOfName(const QString& name);
// The user's message locale from the environment.
QLocale userMessagesLocale();
// The LANGID of a locale: primary language in the low ten bits, sub-language above
// (0x0407 German, 0x0809 British English). The C locale gives 0x0409 (English, United States);
// a language Windows has no identifier for here gives 0 (neutral).
quint16 languageIdOf(const QLocale& locale);
// languageIdOf(userMessagesLocale()): what GetUserDefaultLangID gives on Windows.
quint16 userLanguageId();

}  // namespace platform
