#pragma once
// The fill of the install parameters (inst_CLASSES.h) from the installation configuration, the
// medium's folder and the system.
//
// The fill runs in two kinds of pass: the first load, once while the main window is made, and a
// reload whenever the window translates itself again, which happens on every page change. The
// reload takes the configuration's parameters afresh and leaves alone the parameters of the first
// load only: those the user chooses on the pages or by command-line switches (the destination,
// the mode, the languages, the personal folder ...).
//
// Everything is written into the current store. The installer's folder is the store's.

#include <QString>
#include <QStringList>

class TOrlConfig;

void FillInstallParameters(TOrlConfig& config, int exportKind, bool reload);

// EXPORTTYPEALIAS from the configuration's last export kind: the kind's name, with the kind number
// as the flag. Returns the kind.
int SetExportTypeAlias(TOrlConfig& config);

// The user-interface language: the configured install language, as PickAvailableLanguage sees it.
void DetermineUiLanguage(TOrlConfig& config);
// The code, unless the configuration asks to follow the system's language ("INSTALL\SYNCBS"):
// then the user's language when the installer offers it, else the configured fallback language
// ("INSTALL\INSTFALLBACKLANG", "EN") when the installer offers that, else the user's language.
QString PickAvailableLanguage(TOrlConfig& config, const QString& code);
// The language code of the user's language; "EN" when the language table has none.
QString DefaultLanguageFromLocale();
// The tablet kind offers no CD and no network mode.
void RestrictInstallModes(QStringList& modes, int exportKind);

void BuildNoCopyList(TOrlConfig& config);
void BuildNoUpdateList();
void BuildSrcDirProgList();
void BuildSrcDirDataList();
// The folders below folder + sub (or below folder for an empty sub), at any depth, each written
// as sub + "\" + its relative path (in the medium's form, with "\"), followed by the entries of
// extra; text becomes them joined with "|" unless there are none.
void CollectSubFolders(const QString& folder, const QString& sub, QStringList& list, QString& text,
                       const QStringList* extra);
// The "|" list without the entries that contain the text (letter case ignored); the list as it was
// when nothing would be left.
QString RemoveEntriesContaining(const QString& text, const QString& listText);
// UNINSTALLHASH: the MD5 of INSTDIR's Windows-1252 bytes in upper-case hexadecimal.
void SetUninstallHash();
