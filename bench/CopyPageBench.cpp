// The copy page's run (no window, as the unattended installation runs it) over a catalogue-sized
// medium, against `cp -a` and `rsync -a` of the same medium in the same run. The page's time includes what
// it does beyond copying: the file-compare rule, putting each file in place whole, the progress
// bars and the uninstall log (removed inside the timed part once it is checked, so the copied tree
// can be compared file for file). Run through bench/copy_page_bench.sh; or directly:
// copy_page_bench <empty work folder> [megabytes, default 1100] [copy threads, default the page's
// own]. For a profiler, one run of the page alone over a given folder:
// copy_page_bench --once <source folder> <new target folder> [copy threads].

#include "CopyPageSetup.h"
#include "GeneratedTree.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/pages/inst_VQCopyFileDLG.h"

#include "foundation/base/ApplicationContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstring>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ApplicationContext context;
  const bool once = argc > 1 && std::strcmp(argv[1], "--once") == 0;
  if (argc < 2 || (once && argc < 4)) {
    std::fprintf(stderr,
                 "usage: copy_page_bench <empty work folder> [megabytes] [copy threads]\n"
                 "       copy_page_bench --once <source folder> <new target folder> [copy threads]\n");
    return 2;
  }
  const int threads = argc > (once ? 4 : 3) ? std::atoi(argv[once ? 4 : 3]) : -1;
  auto copyPage = [threads](const QString& source, const QString& target) {
    TInstCfgList parameters(source);
    TInstCfgListScope scope(parameters);
    benchtree::setCopyPageParameters(target);
    TCopyFileDLg page(nullptr);
    if (threads >= 0) page.CopyThreads = threads;
    page.StartCopy(1);
    return benchtree::copyPageSucceeded(target);
  };
  if (once) {
    QElapsedTimer timer;
    timer.start();
    const bool ok = copyPage(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::printf("copy page: %.3f s%s\n", double(timer.nsecsElapsed()) / 1e9, ok ? "" : " (failed)");
    return ok ? 0 : 3;
  }
  benchtree::compareWithCp(QString::fromLocal8Bit(argv[1]), argc > 2 ? std::atoll(argv[2]) : 1100, "copy page", copyPage);
  return 0;
}
