// Runs the copy over a medium into an installation folder, as the unattended installation does,
// for the tests that kill a copy halfway. Usage: orl_copy_run_helper <medium> <folder>
// [stop-at-kilobytes]. With a stop figure it prints "copying" once the file being copied has
// that many kilobytes written, and then waits on its standard input, which the test never
// writes to: the test kills it there.

#include "foundation/base/ApplicationContext.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/steps/inst_CopyRun.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

namespace {

// The file bar of the run: once the file being copied has the stop figure's kilobytes written,
// it says so and waits.
class StoppingBar final : public IProgressControl {
 public:
  explicit StoppingBar(int stopAt) : stopAt_(stopAt) {}
  int Min() const override { return 0; }
  void SetMin(int) override {}
  int Max() const override { return max_; }
  void SetMax(int value) override { max_ = value; }
  int Position() const override { return position_; }
  void SetPosition(int value) override {
    position_ = value;
    if (stopAt_ < 0 || value < stopAt_) return;
    std::printf("copying\n");
    std::fflush(stdout);
    char byte = 0;
    while (::read(0, &byte, 1) > 0) {
    }
  }
  int Tag() const override { return 0; }
  void SetVisible(bool) override {}
  void Repaint() override {}

 private:
  int stopAt_;
  int max_ = 0;
  int position_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  QCoreApplication application(argc, argv);
  ApplicationContext context;
  TInstCfgList parameters(QString::fromLocal8Bit(argv[1]));
  TInstCfgListScope scope(parameters);
  SetInstallParam(QStringLiteral("INSTDIR"), QString::fromLocal8Bit(argv[2]), QStringLiteral("vFalse"));
  SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("VOLL"), QStringLiteral("0"));
  SetInstallParam(QStringLiteral("INSTSPRACHE"), QStringLiteral("de"), QString());
  SetInstallParam(QStringLiteral("INSTERROR"), QString(), QStringLiteral("0"));
  for (const char* name : {"NOCOPYLIST", "NOCOPYDIRLIST", "NOUPDATELIST"}) SetInstallParam(QLatin1String(name), {}, {});
  StoppingBar fileBar(argc > 3 ? QByteArray(argv[3]).toInt() : -1);
  TCopyRun run;
  run.InstallFolder = GetInstDir();
  run.Progress.FileBar = &fileBar;
  run.Run();
  return GetInstErrorFlag() == QLatin1String("0") ? 0 : 1;
}
