// Copying a catalogue-sized folder tree with TVQPathCopy, against `cp -a` on the same tree in the
// same run. Run through bench/path_copy_bench.sh, which gives it a temporary folder and removes it
// afterwards; or directly: path_copy_bench <empty work folder> [megabytes, default 1100].
// The tree and the turns: GeneratedTree.h.

#include "GeneratedTree.h"
#include "foundation/system/_4FilesCopy.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: path_copy_bench <empty work folder> [megabytes]\n");
    return 2;
  }
  benchtree::compareWithCp(QString::fromLocal8Bit(argv[1]), argc > 2 ? std::atoll(argv[2]) : 1100, "TVQPathCopy",
                           [](const QString& source, const QString& target) { return CopyFolderTree(source, target); });
  return 0;
}
