#pragma once
// Control rectangles stored in the installation configuration, with which a medium places the
// start screen's controls; and the browser setting of the installer's start-up.

#include <QString>

class TOrlConfig;
class TVQForm;

// Left, top, right and bottom; all -1 when no rectangle is stored.
struct TControlRect {
  int Left = -1;
  int Top = -1;
  int Right = -1;
  int Bottom = -1;
  bool operator==(const TControlRect&) const = default;
};

// The rectangle of the key's "Left", "Top", "Width" and "Height" attributes (a missing one counts
// as 0); all -1 when the key does not exist. With a form, the rectangle is scaled to the screen and
// moved inside the form's client area -- left or up as far as needed, so that a rectangle larger
// than the form gets a negative left or top.
TControlRect ReadControlRect(TOrlConfig& config, const QString& key, const TVQForm* form);

// The installer's own pages are drawn by the widget toolkit, not by an embedded browser, so there
// is no browser setting that would have to allow scripts in locally loaded pages: the start-up
// step does nothing.
void SetBrowserFeatureForProgram();
