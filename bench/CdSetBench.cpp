// The CD-set copy page's unpacking of a catalogue-sized set of three discs (no window, as the
// unattended installation runs it) against Info-ZIP's unzip of the same archive joined into one
// file (zip -s 0), in the same run. The set is made by zip -s from a generated tree; the page's
// time includes what it does beyond inflating: the disc marker checks, a temporary file renamed
// into place per file, the CRC-32 check, the progress bars and the uninstall log (removed inside
// the timed part once it is checked). Run through bench/cd_set_bench.sh; or directly:
// cd_set_bench <empty work folder> [megabytes, default 1000].

#include "CopyPageSetup.h"
#include "GeneratedTree.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/steps/inst_CdSatzCopyFileDlg.h"

#include "foundation/base/ApplicationContext.h"

#include <QApplication>
#include <QFileInfo>
#include <QtEndian>

namespace {

bool run(const QString& program, const QStringList& arguments, const QString& folder = {}) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(program, arguments);
  return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ApplicationContext context;
  if (argc < 2) {
    std::fprintf(stderr, "usage: cd_set_bench <empty work folder> [megabytes]\n");
    return 2;
  }
  const QString work = QString::fromLocal8Bit(argv[1]);
  const qint64 megabytes = argc > 2 ? std::atoll(argv[2]) : 1000;
  const QString source = work + QStringLiteral("/source");
  const benchtree::Tree tree = benchtree::generate(source, megabytes * 1000 * 1000);
  std::printf("tree: %d files, %.1f MB\n", tree.files, double(tree.bytes) / 1e6);

  // Three volumes, each on a disc of its own beside the others, and the archive joined.
  const qint64 volumeKb = tree.bytes * 2 / 5 / 1024 + 64;
  const QString split = work + QStringLiteral("/split");
  QDir().mkpath(split);
  if (!run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-1"), QStringLiteral("-r"), QStringLiteral("-s"),
                                   QString::number(volumeKb) + QLatin1Char('k'), split + QStringLiteral("/set.zip"), QStringLiteral(".")},
           source) ||
      !run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("0"), split + QStringLiteral("/set.zip"),
                                   QStringLiteral("--out"), work + QStringLiteral("/joined.zip")})) {
    std::fprintf(stderr, "zip failed (bash scripts/install-deps.sh installs it)\n");
    return 3;
  }
  const QStringList volumes = {split + QStringLiteral("/set.z01"), split + QStringLiteral("/set.z02"), split + QStringLiteral("/set.zip")};
  // The directory's copy on the first disc: the directory records and the end record, from the
  // archive's end (the directory may begin on the volume before the last).
  {
    QByteArray tail;
    for (const QString& volume : volumes) {
      QFile file(volume);
      if (!file.open(QIODevice::ReadOnly)) return 3;
      const qint64 keep = std::min<qint64>(file.size(), 64 << 20);
      file.seek(file.size() - keep);
      tail = tail.right(64 << 20) + file.read(keep);
    }
    const quint32 directorySize = qFromLittleEndian<quint32>(tail.constData() + tail.size() - 22 + 12);
    QFile copy(work + QStringLiteral("/ZMB.ZFC"));
    if (!copy.open(QIODevice::WriteOnly)) return 3;
    copy.write(tail.right(qsizetype(directorySize) + 22));
  }
  for (int n = 1; n <= 3; ++n) {
    const QString disc = work + QStringLiteral("/CD%1").arg(n);
    QDir().mkpath(disc);
    if (!QFile::rename(volumes[n - 1], disc + QStringLiteral("/ZMB.00%1").arg(n))) {
      std::fprintf(stderr, "the archive did not come out in three volumes\n");
      return 3;
    }
    if (n == 1) QFile::rename(work + QStringLiteral("/ZMB.ZFC"), disc + QStringLiteral("/ZMB.ZFC"));
    QFile marker(disc + QStringLiteral("/CdInfo.txt"));
    marker.open(QIODevice::WriteOnly);
    marker.write("CD" + QByteArray::number(n) + "\r\n");
  }
  QDir(source).removeRecursively();

  const auto page = [&](const QString& target) {
    TInstCfgList parameters(work + QStringLiteral("/CD1"));
    TInstCfgListScope scope(parameters);
    benchtree::setCopyPageParameters(target);
    TCDCopyFileDLg cdSet(nullptr);
    cdSet.MountRoots = [] { return QStringList(); };
    cdSet.StartCdSetCopy(1);
    return benchtree::copyPageSucceeded(target);
  };
  const auto unzip = [&](const QString& target) {
    return run(QStringLiteral("unzip"), {QStringLiteral("-q"), work + QStringLiteral("/joined.zip"), QStringLiteral("-d"), target});
  };
  QList<double> pageTimes;
  QList<double> unzipTimes;
  int round = 0;
  const auto time = [&](const std::function<bool(const QString&)>& unpack, const char* name) {
    const QString target = work + QStringLiteral("/out%1").arg(++round);
    return benchtree::timed([&] { return unpack(target); }, target, tree, name);
  };
  for (int turn = 0; turn < 3; ++turn) {
    if (turn % 2 == 0) {
      unzipTimes << time(unzip, "unzip");
      pageTimes << time(page, "CD-set page");
    } else {
      pageTimes << time(page, "CD-set page");
      unzipTimes << time(unzip, "unzip");
    }
  }
  const double unzipBest = *std::min_element(unzipTimes.cbegin(), unzipTimes.cend());
  const double pageBest = *std::min_element(pageTimes.cbegin(), pageTimes.cend());
  const auto report = [&](const char* label, const QList<double>& times, double best) {
    std::printf("%-14s %.3f s, %.3f s, %.3f s (best %.3f s, %.0f MB/s)\n", label, times[0], times[1], times[2], best,
                double(tree.bytes) / 1e6 / best);
  };
  report("unzip:", unzipTimes, unzipBest);
  report("CD-set page:", pageTimes, pageBest);
  std::printf("ratio CD-set page / unzip: %.2f\n", pageBest / unzipBest);
  return 0;
}
