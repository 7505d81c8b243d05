#pragma once
// A screen of the pixels per inch and the colour depth a test chooses, as the application
// context's screen while the object lives; the test may change both on the way.

#include "foundation/base/ApplicationContext.h"

namespace testsupport {

class FixedScreen final : public IScreenMetrics {
 public:
  FixedScreen() = default;
  FixedScreen(const FixedScreen&) = delete;
  FixedScreen& operator=(const FixedScreen&) = delete;

  int PixelsPerInch() const override { return pixelsPerInch; }
  int ColorDepth() const override { return colorDepth; }

  int pixelsPerInch = 96;
  int colorDepth = 32;

 private:
  ContextOverride scope_{{.screen = this}};
};

}  // namespace testsupport
