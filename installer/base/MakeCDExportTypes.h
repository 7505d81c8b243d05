#pragma once
// The kinds of medium the authoring system exports a catalogue to, as the installation
// configuration records the last one ("VELDRA\Export\LastExportTyp"). The installer offers its
// modes and pages, and chooses the program it starts, by the kind.

#include <QString>

#include <array>

class TOrlConfig;

struct TMakeCDExportTypesDef {
  const char16_t* Name;         // as stored in the configuration
  const char16_t* MenuCaption;  // the authoring tool's menu text
  const char16_t* ExportKey;    // the authoring tool's settings for the kind
  const char16_t* LogFile;      // the authoring tool's log of the kind
  bool CanStartFromMedium;      // the catalogue may run directly from such a medium
  bool SecondFlag;              // kept for the authoring side; the installer does not read it
};

// Kind numbers: the index into MakeCDExportTypes.
enum : int {
  kExportCd = 0,
  kExportStick = 1,
  kExportIntranet = 2,
  kExportTablet = 3,
  kExportCdAndTablet = 4,
};

inline constexpr std::array<TMakeCDExportTypesDef, 5> MakeCDExportTypes = {{
    {u"CD", u"!!CD/DVD erstellen...", u"VELDRA\\Export\\CD", u"Log\\CreateCD.log", true, true},
    {u"STICK", u"!!USB-Stick erstellen...", u"VELDRA\\Export\\USBStick", u"Log\\CreateUsbStick.log", true, false},
    {u"INTRANET", u"!!Intranet Viewer erstellen...", u"VELDRA\\Export\\IntranetViewer", u"Log\\IntranetCd.log",
     true, true},
    {u"TABLET", u"!!Tablet Katalog Offline erstellen...", u"VELDRA\\Export\\Tablet", u"Log\\CreateTablet.log",
     true, false},
    {u"CDANDTABLET", u"!!Hybrid CD/DVD und Tablet Katalog Offline erstellen...", u"VELDRA\\Export\\CDAndTablet",
     u"Log\\CreateCDAndTablet.log", true, false},
}};

// The configuration key of the kind of the last export.
inline constexpr const char16_t* kLastExportTypKey = u"VELDRA\\Export\\LastExportTyp";

// The kind whose name equals the text exactly (letter case included); CD for any other text.
int ExportKindFromName(const QString& text);
// The kind named by the configuration's last export; CD when it names none.
int ReadLastExportKind(TOrlConfig& config);
// The name and the start-from-medium flag of a kind; a kind outside 0 to 4 raises Exception.
QString ExportKindName(int kind);
bool ExportKindCanStartFromMedium(int kind);
