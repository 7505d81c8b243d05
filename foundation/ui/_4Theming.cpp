/*
 * Keeps the process's table of system colours: it is filled with starting colours on first use,
 * replaced from a colour map on request, and turned into the application palette.
 * InitializeTheming resets the table and then loads the map; when the map is found, it is read
 * over the current colours and set as the palette of a widgets application. SysColor, ColorToRGB
 * and ThemePalette all read this same table.
 */
#include "foundation/ui/_4Theming.h"

#include "foundation/system/VQBigIni.h"
#include "foundation/system/_4Files.h"
#include "platform/PathConvention.h"

#include <QApplication>

#include <algorithm>
#include <array>

namespace {

struct ColorDefinition {
  const char* key;
  std::uint32_t value;  // the starting colour, or for a row with a default the colour-map default
  bool hasDefault;      // a colour map without the key gives the value rather than the current colour
};

// Windows' standard colours of the indexes it defines. 31 to 38 are the system's own: Windows
// answers 0 for them, and most have a default for the colour map.
constexpr std::array<ColorDefinition, kSysColorCount> kDefinitions{{
    {"COLOR_SCROLLBAR", 0xC8C8C8, false},
    {"COLOR_BACKGROUND", 0x000000, false},
    {"COLOR_ACTIVECAPTION", 0xD1B499, false},
    {"COLOR_INACTIVECAPTION", 0xDBCDBF, false},
    {"COLOR_MENU", 0xF0F0F0, false},
    {"COLOR_WINDOW", 0xFFFFFF, false},
    {"COLOR_WINDOWFRAME", 0x646464, false},
    {"COLOR_MENUTEXT", 0x000000, false},
    {"COLOR_WINDOWTEXT", 0x000000, false},
    {"COLOR_CAPTIONTEXT", 0x000000, false},
    {"COLOR_ACTIVEBORDER", 0xB4B4B4, false},
    {"COLOR_INACTIVEBORDER", 0xFCF7F4, false},
    {"COLOR_APPWORKSPACE", 0xABABAB, false},
    {"COLOR_HIGHLIGHT", 0xFF9933, false},
    {"COLOR_HIGHLIGHTTEXT", 0xFFFFFF, false},
    {"COLOR_BTNFACE", 0xF0F0F0, false},
    {"COLOR_BTNSHADOW", 0xA0A0A0, false},
    {"COLOR_GRAYTEXT", 0x6D6D6D, false},
    {"COLOR_BTNTEXT", 0x000000, false},
    {"COLOR_INACTIVECAPTIONTEXT", 0x544E43, false},
    {"COLOR_BTNHIGHLIGHT", 0xFFFFFF, false},
    {"COLOR_3DDKSHADOW", 0x696969, false},
    {"COLOR_3DLIGHT", 0xE3E3E3, false},
    {"COLOR_INFOTEXT", 0x000000, false},
    {"COLOR_INFOBK", 0xE1FFFF, false},
    {"-NOT USED-", 0x000000, false},
    {"COLOR_HOTLIGHT", 0xCC6600, false},
    {"COLOR_GRADIENTACTIVECAPTION", 0xEAD1B9, false},
    {"COLOR_GRADIENTINACTIVECAPTION", 0xF2E4D7, false},
    {"COLOR_MENUHILIGHT", 0xFF9933, false},
    {"COLOR_MENUBAR", 0xF0F0F0, false},
    {"COLOR_THEMEMAIN", 0x713800, true},
    {"COLOR_THEMEMAINTEXT", 0xFFFFFF, true},
    {"COLOR_HIGHLIGHT2", 0x74E7F9, true},
    {"COLOR_HIGHLIGHT2TEXT", 0x000000, false},
    {"COLOR_EDITCTRLHIGHLIGHT", 0x0000FF, true},
    {"COLOR_ERRORINDICATION", 0x0000FF, true},
    {"COLOR_HOTLIGHT2", 0x74E7F9, true},
    {"COLOR_HOTLIGHT2TEXT", 0x0000FF, true},
}};

const QString kColorMapSection = QStringLiteral("Colormap");

// The colour table of the process; written at start-up, read by painting afterwards.
struct ThemeState {
  std::array<std::uint32_t, kSysColorCount> colors{};
  bool loaded = false;
};

// Rows with a colour-map default start at 0; their value serves only as the fallback in
// LoadColorMap.
std::uint32_t startingColor(int index) {
  const ColorDefinition& d = kDefinitions[size_t(index)];
  return d.hasDefault ? 0 : d.value;
}

ThemeState& theme() {
  // The table is filled on the first call, so SysColor works before InitializeTheming runs; loaded
  // stays false.
  static ThemeState s = [] {
    ThemeState initial;
    for (int i = 0; i < kSysColorCount; ++i) initial.colors[size_t(i)] = startingColor(i);
    return initial;
  }();
  return s;
}

}  // namespace

const QStringList& ColorMapKeys() {
  // The list is built once in table order, so key i belongs to index i.
  static const QStringList keys = [] {
    QStringList list;
    for (const ColorDefinition& d : kDefinitions) list << QString::fromLatin1(d.key);
    return list;
  }();
  return keys;
}

std::uint32_t SysColor(int index) {
  if (index < 0 || index >= kSysColorCount) return 0;
  return theme().colors[size_t(index)];
}

void SnapshotSysColors() {
  ThemeState& s = theme();
  // This also clears loaded, so ColorMapLoaded is false until the next map loads.
  for (int i = 0; i < kSysColorCount; ++i) s.colors[size_t(i)] = startingColor(i);
  s.loaded = false;
}

bool ColorMapLoaded() { return theme().loaded; }

namespace {

// A name without a folder lies next to the program.
QString themeFilePath(const QString& fileName) {
  // Delimiters are looked for from the second character on; std::min keeps an empty name from
  // starting past its end. "VQTheme.ini" thus becomes the program's folder plus "/VQTheme.ini".
  const bool hasFolder = std::any_of(fileName.cbegin() + std::min<qsizetype>(1, fileName.size()), fileName.cend(),
                                     platform::isPathDelimiter);
  return platform::resolvePathCase(hasFolder ? fileName : GetExeDir() + u'/' + fileName);
}

}  // namespace

bool LoadColorMap(const QString& fileName) {
  const QString path = themeFilePath(fileName);
  if (!WideFileExists(path)) return false;
  TBiggerIniFile ini(path);
  ThemeState& s = theme();
  for (int i = 0; i < kSysColorCount; ++i) {
    const ColorDefinition& d = kDefinitions[size_t(i)];
    // Rows without a default fall back to their current colour, so keys missing from the map leave
    // those colours as SnapshotSysColors or an earlier map set them.
    const int fallback = int(d.hasDefault ? d.value : s.colors[size_t(i)]);
    s.colors[size_t(i)] = std::uint32_t(ini.ReadInteger(kColorMapSection, QString::fromLatin1(d.key), fallback));
  }
  // This is set for any existing file, even one without a Colormap section.
  s.loaded = true;
  return true;
}

void LoadVisualStyle(const QString&) {
  // The colour map is read whether or not a visual style exists; it replaces the hooks on the
  // system colours by the application palette.
  if (!LoadColorMap(QStringLiteral("VQTheme.ini"))) return;
  // The palette is set only when a map was read and the application is a QApplication, not a plain
  // core or GUI application.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) QApplication::setPalette(ThemePalette());
}

void InitializeTheming() {
  // Resetting first makes rows missing from the map take the starting colours rather than those
  // left by an earlier load.
  SnapshotSysColors();
  LoadVisualStyle(QStringLiteral("VQTheme.msstyles"));
}

QColor ColorFromBgr(std::uint32_t bgr) {
  // 0xFF9933 gives red 0x33, green 0x99 and blue 0xFF; the top byte is ignored.
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// A negative colour's low byte is the index: low byte 0x0F reads SysColor(15), the button face,
// and a low byte past 38 gives 0.
TColor ColorToRGB(TColor color) { return color < 0 ? TColor(SysColor(color & 0xFF)) : color; }

QPalette ThemePalette() {
  const auto c = [](int index) { return ColorFromBgr(SysColor(index)); };
  // The palette starts from a default palette, so roles not set below keep its colours.
  QPalette palette;
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // Only the disabled group differs: its three text roles use the grey text colour.
    const bool disabled = group == QPalette::Disabled;
    palette.setColor(group, QPalette::Window, c(COLOR_BTNFACE));
    palette.setColor(group, QPalette::Button, c(COLOR_BTNFACE));
    palette.setColor(group, QPalette::Base, c(COLOR_WINDOW));
    palette.setColor(group, QPalette::AlternateBase, c(COLOR_3DLIGHT));
    palette.setColor(group, QPalette::WindowText, c(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    palette.setColor(group, QPalette::Text, c(disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    palette.setColor(group, QPalette::ButtonText, c(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    palette.setColor(group, QPalette::PlaceholderText, c(COLOR_GRAYTEXT));
    palette.setColor(group, QPalette::Highlight, c(COLOR_HIGHLIGHT));
    palette.setColor(group, QPalette::HighlightedText, c(COLOR_HIGHLIGHTTEXT));
    palette.setColor(group, QPalette::ToolTipBase, c(COLOR_INFOBK));
    palette.setColor(group, QPalette::ToolTipText, c(COLOR_INFOTEXT));
    palette.setColor(group, QPalette::Light, c(COLOR_BTNHIGHLIGHT));
    palette.setColor(group, QPalette::Midlight, c(COLOR_3DLIGHT));
    // Mid and Dark share the button shadow, and Link and LinkVisited share the hot-light colour.
    palette.setColor(group, QPalette::Mid, c(COLOR_BTNSHADOW));
    palette.setColor(group, QPalette::Dark, c(COLOR_BTNSHADOW));
    palette.setColor(group, QPalette::Shadow, c(COLOR_3DDKSHADOW));
    palette.setColor(group, QPalette::Link, c(COLOR_HOTLIGHT));
    palette.setColor(group, QPalette::LinkVisited, c(COLOR_HOTLIGHT));
  }
  return palette;
}
