/*
 * Maps colours to and from their names by a linear search of one fixed table of 52 value-name
 * pairs. A colour without a name is written as "$" and eight hexadecimal digits, which
 * StringToColor reads back through StrToInt's "$" prefix, so the text of ColorToString converts
 * back to the same value.
 */
#include "foundation/base/Graphics.h"

#include "foundation/base/SysUtils.h"
#include "foundation/base/UnicodeHelper.h"

#include <array>
#include <utility>

namespace {

// One pair of the table; name points to a string literal with static lifetime.
struct ColorName {
  TColor color;
  const char* name;
};

// The class library's colour names, in its order (a value with two names gives the first).
constexpr std::array<ColorName, 52> kColorNames{{
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
}};

}  // namespace

// The first entry with the value wins, so a value listed twice takes the name of its earlier
// entry.
bool ColorToIdent(TColor color, QString& ident) {
  for (const ColorName& entry : kColorNames) {
    if (entry.color == color) {
      ident = QString::fromLatin1(entry.name);
      return true;
    }
  }
  return false;
}

bool IdentToColor(const QString& ident, TColor& color) {
  for (const ColorName& entry : kColorNames) {
    // Each table name is converted from Latin-1 on every step; e.g. "CLBTNFACE" gives clBtnFace.
    if (WideCompareText(ident, QString::fromLatin1(entry.name)) == 0) {
      color = entry.color;
      return true;
    }
  }
  return false;
}

QString ColorToString(TColor color) {
  QString ident;
  if (ColorToIdent(color, ident)) return ident;
  // IntToHex(int) casts to unsigned first, so an unnamed system colour such as clSystemColor | 25
  // gives "$FF000019".
  return QLatin1Char('$') + IntToHex(color, 8);
}

TColor StringToColor(const QString& text) {
  TColor color = 0;
  if (IdentToColor(text, color)) return color;
  // StrToInt reads decimal or "$"/"0x" hexadecimal and wraps "$FF000019" back to the negative
  // value; any other text throws EConvertError.
  return StrToInt(text);
}
