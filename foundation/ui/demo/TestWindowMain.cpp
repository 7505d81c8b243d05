// The test window: shows a small translated form in a language of the installer's language
// libraries.
//
//   testwindow [-LANGUAGE:<code>] [-PNG:<file>]
//
// -LANGUAGE: chooses the language ("EN", "fr", ...; German without it). -PNG: draws the window
// into a PNG file instead of showing it, without a display.

#include "foundation/base/_4string.h"
#include "foundation/system/_4Files.h"
#include "foundation/translation/OrlTrans.h"
#include "foundation/translation/VQL_PluginMan.h"
#include "foundation/ui/demo/TestWindow.h"
#include "foundation/ui/VQForms.h"
#include "foundation/ui/_4forms.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const QString pngFile = CmdLineSwitchValue(QStringLiteral("PNG:"), arguments);
  // A picture needs no screen.
  if (!pngFile.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!UseOffscreenPlatformWithoutDisplay() && pngFile.isEmpty()) {
    std::fprintf(stderr, "No display to show the test window on; save it as a picture with -PNG:<file>.\n");
    return 2;
  }
  QApplication application(argc, argv);
  InitializeTestWindowUnits();

  // The installer's language libraries, next to the program.
  TVQLPluginManager manager;
  manager.SetFileName(QStringLiteral("install_"));
  SetPluginManager(&manager);
  const QString language = CmdLineSwitchValue(QStringLiteral("LANGUAGE:"), arguments);
  if (!language.isEmpty()) SetLanguage(language);
  if (!manager.HasLanguage(GetLanguage()))
    std::fprintf(stderr, "No language library for \"%s\" in %s; showing the texts that are there.\n",
                 qPrintable(GetLanguage()), qPrintable(GetExeDir()));

  TTestWindowForm form;
  if (pngFile.isEmpty()) {
    CenterFormOnWorkArea(&form);
    form.ShowModal();
    return EXIT_SUCCESS;
  }
  form.show();
  QApplication::processEvents();
  if (!form.Render().save(pngFile, "PNG")) {
    std::fprintf(stderr, "Cannot write %s\n", qPrintable(pngFile));
    return EXIT_FAILURE;
  }
  std::printf("%s\n", qPrintable(pngFile));
  return EXIT_SUCCESS;
}
