/*
 * Reads a control's stored rectangle from the configuration and, given a form, scales it and fits
 * it into the form's client area.
 */
#include "installer/pages/inst_ControlRect.h"

#include "config/store/OrlConfig.h"
#include "foundation/ui/VQForms.h"

#include <QRect>

#include <algorithm>

TControlRect ReadControlRect(TOrlConfig& config, const QString& key, const TVQForm* form) {
  if (!config.KeyExists(key)) return {};
  int left = std::max(0, config.ReadAttributeInt(key, QStringLiteral("Left"), -1));
  int top = std::max(0, config.ReadAttributeInt(key, QStringLiteral("Top"), -1));
  int width = std::max(0, config.ReadAttributeInt(key, QStringLiteral("Width"), -1));
  int height = std::max(0, config.ReadAttributeInt(key, QStringLiteral("Height"), -1));
  if (form != nullptr) {
    left = form->ScaleValue(left);
    top = form->ScaleValue(top);
    width = form->ScaleValue(width);
    height = form->ScaleValue(height);
    const QRect client = form->contentsRect();
    // The clamp works on the scaled values: a client width of 400 with a width of 300 and a left
    // of 150 gives 450 > 400, so left becomes 100 and right 400.
    if (client.width() < width + left) left = client.width() - width;
    if (client.height() < height + top) top = client.height() - height;
  }
  return {left, top, left + width, top + height};
}

void SetBrowserFeatureForProgram() {}
