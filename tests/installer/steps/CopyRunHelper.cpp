// Runs the copy page over a medium into an installation folder, as the unattended installation
// does, for the tests that kill a copy halfway. Usage: orl_copy_run_helper <medium> <folder>
// [stop-at-kilobytes]. With a stop figure it prints "copying" once the file being copied has
// that many kilobytes written, and then waits on its standard input, which the test never
// writes to: the test kills it there.

#include "foundation/base/ApplicationContext.h"
#include "foundation/ui/VQProgress.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/steps/inst_VQCopyFileDLG.h"

#include <QApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ApplicationContext context;
  TInstCfgList parameters(QString::fromLocal8Bit(argv[1]));
  TInstCfgListScope scope(parameters);
  SetInstallParam(QStringLiteral("INSTDIR"), QString::fromLocal8Bit(argv[2]), QStringLiteral("vFalse"));
  SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("VOLL"), QStringLiteral("0"));
  SetInstallParam(QStringLiteral("INSTSPRACHE"), QStringLiteral("de"), QString());
  SetInstallParam(QStringLiteral("INSTERROR"), QString(), QStringLiteral("0"));
  for (const char* name : {"NOCOPYLIST", "NOCOPYDIRLIST", "NOUPDATELIST"}) SetInstallParam(QLatin1String(name), {}, {});
  TCopyFileDLg page(nullptr);
  const int stopAt = argc > 3 ? QByteArray(argv[3]).toInt() : -1;
  QObject::connect(page.Bar1, &QProgressBar::valueChanged, &page, [stopAt](int kilobytes) {
    if (stopAt < 0 || kilobytes < stopAt) return;
    std::printf("copying\n");
    std::fflush(stdout);
    char byte = 0;
    while (::read(0, &byte, 1) > 0) {
    }
  });
  page.StartCopy(1);
  return GetInstErrorFlag() == QLatin1String("0") ? 0 : 1;
}
