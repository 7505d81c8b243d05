/*
 * Maps the POSIX locale environment to a QLocale, and that locale to a Windows language
 * identifier. localeOfName strips the codeset and the modifier, and only "@latin" turns into a
 * Latin-script locale. userMessagesLocale takes the first non-empty variable. languageIdOf walks
 * kLanguageIds in order and returns the first row that matches.
 */
#include "platform/UserLocale.h"

#include <QByteArray>

namespace platform {

namespace {

// A row matches when its language is equal and its territory and script are equal or Any. Because
// the first match wins, each language's territory rows must come before its AnyTerritory row; an
// earlier AnyTerritory row would hide them.
struct LanguageId {
  QLocale::Language language;
  QLocale::Territory territory;  // AnyTerritory: the language's default identifier
  QLocale::Script script;        // AnyScript: whatever the script
  quint16 id;
};

// Windows language identifiers of the languages the catalogue offers and of the other
// territories of them; the first row of a language without a territory is its default.
constexpr LanguageId kLanguageIds[] = {
    {QLocale::German, QLocale::Switzerland, QLocale::AnyScript, 0x0807},
    {QLocale::German, QLocale::Austria, QLocale::AnyScript, 0x0C07},
    {QLocale::German, QLocale::Luxembourg, QLocale::AnyScript, 0x1007},
    {QLocale::German, QLocale::Liechtenstein, QLocale::AnyScript, 0x1407},
    {QLocale::German, QLocale::AnyTerritory, QLocale::AnyScript, 0x0407},
    {QLocale::English, QLocale::UnitedKingdom, QLocale::AnyScript, 0x0809},
    {QLocale::English, QLocale::Australia, QLocale::AnyScript, 0x0C09},
    {QLocale::English, QLocale::Canada, QLocale::AnyScript, 0x1009},
    {QLocale::English, QLocale::NewZealand, QLocale::AnyScript, 0x1409},
    {QLocale::English, QLocale::Ireland, QLocale::AnyScript, 0x1809},
    {QLocale::English, QLocale::SouthAfrica, QLocale::AnyScript, 0x1C09},
    {QLocale::English, QLocale::AnyTerritory, QLocale::AnyScript, 0x0409},
    {QLocale::French, QLocale::Belgium, QLocale::AnyScript, 0x080C},
    {QLocale::French, QLocale::Canada, QLocale::AnyScript, 0x0C0C},
    {QLocale::French, QLocale::Switzerland, QLocale::AnyScript, 0x100C},
    {QLocale::French, QLocale::Luxembourg, QLocale::AnyScript, 0x140C},
    {QLocale::French, QLocale::AnyTerritory, QLocale::AnyScript, 0x040C},
    {QLocale::Spanish, QLocale::Mexico, QLocale::AnyScript, 0x080A},
    {QLocale::Spanish, QLocale::AnyTerritory, QLocale::AnyScript, 0x0C0A},
    {QLocale::Italian, QLocale::Switzerland, QLocale::AnyScript, 0x0810},
    {QLocale::Italian, QLocale::AnyTerritory, QLocale::AnyScript, 0x0410},
    {QLocale::Portuguese, QLocale::Brazil, QLocale::AnyScript, 0x0416},
    {QLocale::Portuguese, QLocale::AnyTerritory, QLocale::AnyScript, 0x0816},
    {QLocale::Dutch, QLocale::Belgium, QLocale::AnyScript, 0x0813},
    {QLocale::Dutch, QLocale::AnyTerritory, QLocale::AnyScript, 0x0413},
    {QLocale::Danish, QLocale::AnyTerritory, QLocale::AnyScript, 0x0406},
    {QLocale::Finnish, QLocale::AnyTerritory, QLocale::AnyScript, 0x040B},
    {QLocale::NorwegianBokmal, QLocale::AnyTerritory, QLocale::AnyScript, 0x0414},
    {QLocale::NorwegianNynorsk, QLocale::AnyTerritory, QLocale::AnyScript, 0x0814},
    {QLocale::Swedish, QLocale::Finland, QLocale::AnyScript, 0x081D},
    {QLocale::Swedish, QLocale::AnyTerritory, QLocale::AnyScript, 0x041D},
    {QLocale::Greek, QLocale::AnyTerritory, QLocale::AnyScript, 0x0408},
    {QLocale::Bulgarian, QLocale::AnyTerritory, QLocale::AnyScript, 0x0402},
    {QLocale::Estonian, QLocale::AnyTerritory, QLocale::AnyScript, 0x0425},
    {QLocale::Croatian, QLocale::AnyTerritory, QLocale::AnyScript, 0x041A},
    {QLocale::Latvian, QLocale::AnyTerritory, QLocale::AnyScript, 0x0426},
    {QLocale::Lithuanian, QLocale::AnyTerritory, QLocale::AnyScript, 0x0427},
    {QLocale::Polish, QLocale::AnyTerritory, QLocale::AnyScript, 0x0415},
    {QLocale::Romanian, QLocale::AnyTerritory, QLocale::AnyScript, 0x0418},
    {QLocale::Russian, QLocale::AnyTerritory, QLocale::AnyScript, 0x0419},
    {QLocale::Slovak, QLocale::AnyTerritory, QLocale::AnyScript, 0x041B},
    {QLocale::Slovenian, QLocale::AnyTerritory, QLocale::AnyScript, 0x0424},
    {QLocale::Czech, QLocale::AnyTerritory, QLocale::AnyScript, 0x0405},
    {QLocale::Turkish, QLocale::AnyTerritory, QLocale::AnyScript, 0x041F},
    {QLocale::Hungarian, QLocale::AnyTerritory, QLocale::AnyScript, 0x040E},
    {QLocale::Serbian, QLocale::AnyTerritory, QLocale::LatinScript, 0x241A},
    {QLocale::Serbian, QLocale::AnyTerritory, QLocale::AnyScript, 0x281A},
    {QLocale::Ukrainian, QLocale::AnyTerritory, QLocale::AnyScript, 0x0422},
    {QLocale::Arabic, QLocale::Egypt, QLocale::AnyScript, 0x0C01},
    {QLocale::Arabic, QLocale::AnyTerritory, QLocale::AnyScript, 0x0401},
    {QLocale::Hebrew, QLocale::AnyTerritory, QLocale::AnyScript, 0x040D},
    {QLocale::Japanese, QLocale::AnyTerritory, QLocale::AnyScript, 0x0411},
    {QLocale::Korean, QLocale::AnyTerritory, QLocale::AnyScript, 0x0412},
    {QLocale::Chinese, QLocale::Taiwan, QLocale::AnyScript, 0x0404},
    {QLocale::Chinese, QLocale::HongKong, QLocale::AnyScript, 0x0C04},
    {QLocale::Chinese, QLocale::Singapore, QLocale::AnyScript, 0x1004},
    {QLocale::Chinese, QLocale::AnyTerritory, QLocale::AnyScript, 0x0804},
    {QLocale::Persian, QLocale::AnyTerritory, QLocale::AnyScript, 0x0429},
};

}  // namespace

QLocale localeOfName(const QString& name) {
  // language[_territory][.codeset][@modifier]
  const qsizetype at = name.indexOf(u'@');
  // For "sr_RS.UTF-8@latin" the modifier is "latin" and the base is "sr_RS". The codeset is cut
  // only after the modifier has been split off.
  const QString modifier = at < 0 ? QString() : name.mid(at + 1);
  QString base = at < 0 ? name : name.left(at);
  const qsizetype dot = base.indexOf(u'.');
  if (dot >= 0) base.truncate(dot);
  // Empty, "C" and "POSIX" all give QLocale::c(), which languageIdOf turns into 0x0409.
  if (base.isEmpty() || base == QLatin1String("C") || base == QLatin1String("POSIX")) return QLocale::c();
  // QLocale parses the remaining language_territory text, and any modifier other than "latin" is
  // ignored.
  const QLocale locale(base);
  // The Latin script is forced while the language and territory are kept, so "sr_RS@latin" can
  // match the Serbian LatinScript row.
  if (modifier.compare(QLatin1String("latin"), Qt::CaseInsensitive) == 0)
    return QLocale(locale.language(), QLocale::LatinScript, locale.territory());
  return locale;
}

QLocale userMessagesLocale() {
  // A variable that is set but empty is skipped like an unset one, so LANG applies when LC_ALL and
  // LC_MESSAGES hold nothing.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QByteArray value = qgetenv(variable);
    // The first non-empty variable decides even when its value names no known locale; later
    // variables are not consulted.
    if (!value.isEmpty()) return localeOfName(QString::fromLocal8Bit(value));
  }
  return QLocale::c();
}

quint16 languageIdOf(const QLocale& locale) {
  // Checked before the table because the C locale has no row of its own.
  if (locale.language() == QLocale::C) return 0x0409;
  for (const LanguageId& entry : kLanguageIds) {
    if (entry.language != locale.language()) continue;
    // For example, de_AT matches the Austria row (0x0C07). de_DE passes over the four German
    // territory rows and stops at the AnyTerritory row, 0x0407.
    if (entry.territory != QLocale::AnyTerritory && entry.territory != locale.territory()) continue;
    // Serbian in Latin script hits 0x241A first, and Serbian in any other script falls through to
    // 0x281A.
    if (entry.script != QLocale::AnyScript && entry.script != locale.script()) continue;
    return entry.id;
  }
  return 0;
}

// Reads the environment on every call; nothing is cached.
quint16 userLanguageId() { return languageIdOf(userMessagesLocale()); }

}  // namespace platform
