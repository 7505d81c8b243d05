#pragma once
// Theming: a delivery restyles the program through an optional colour map "VQTheme.ini" next to
// the program, section "Colormap", one key per system colour ("COLOR_WINDOW=0xFFFFFF" ...).
//
// The system colours live in one table of 39 entries (the Windows system-colour indexes, values
// 0x00BBGGRR), which all of the system's own painting asks through SysColor. It starts with fixed
// Windows-like colours; a colour map replaces them, and the application palette is then built
// from the table. The visual-style file "VQTheme.msstyles" of the design has no counterpart and is
// not read.

#include "foundation/base/Graphics.h"

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <cstdint>

inline constexpr int kSysColorCount = 39;

// Indexes of the table used by name.
enum TSysColorIndex : int {
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26,
  COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28,
  COLOR_MENUHILIGHT = 29,
  COLOR_MENUBAR = 30,
  COLOR_THEMEMAIN = 31,
  COLOR_THEMEMAINTEXT = 32,
  COLOR_HIGHLIGHT2 = 33,
  COLOR_HIGHLIGHT2TEXT = 34,
  COLOR_EDITCTRLHIGHLIGHT = 35,
  COLOR_ERRORINDICATION = 36,
  COLOR_HOTLIGHT2 = 37,
  COLOR_HOTLIGHT2TEXT = 38,
};

// The colour-map key of every index ("-NOT USED-" for 25).
const QStringList& ColorMapKeys();

// The table's colour of an index; indexes outside the table give 0.
std::uint32_t SysColor(int index);
// Fills the table with the starting colours.
void SnapshotSysColors();
// Reads the colour map: a name without folder is looked up in the program's folder. False and
// nothing changed when the file does not exist; else every index takes its key's value (decimal,
// or hexadecimal after "0x" or "$"), a missing or invalid value the row's default (indexes 31 to
// 33 and 35 to 38) or the colour it had.
bool LoadColorMap(const QString& fileName);
// The visual style has no counterpart and is not read; what stays is the colour map
// "VQTheme.ini" next to the program, which, when present, becomes the application palette.
void LoadVisualStyle(const QString& fileName);
// Whether a colour map was loaded.
bool ColorMapLoaded();

// A Windows colour value (0x00BBGGRR) as a colour.
QColor ColorFromBgr(std::uint32_t bgr);
// The RGB value of a colour: a system colour (negative) gives the table's colour of its index,
// any other colour itself.
TColor ColorToRGB(TColor color);
// The palette the table gives: window and button faces, text, highlight, tool tips, links.
QPalette ThemePalette();

// Start-up step of this unit: the starting colours, then the theme files next to the program.
void InitializeTheming();
