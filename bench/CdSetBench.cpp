// The CD-set copy page's unpacking of a catalogue-sized set of three discs (no window, as the
// unattended installation runs it) against Info-ZIP's unzip, in the same run. unzip cannot read a
// spanned set: its user joins the volumes into one archive first (zip -s 0), so that join is timed
// too, and reported apart and together with the unzip. Two sets are made by zip -s from generated
// trees: one of random data (every entry stored) and one of text (every entry deflated). Each is
// unpacked warm (the discs in memory, as the generator left them) and cold (the discs' files
// evicted from the page cache before each turn, as discs just put in), as each returns and with a
// sync inside each timed part. The page's time includes what it does beyond inflating: the disc
// marker checks, a temporary file renamed into place per file, the CRC-32 check, the progress bars
// and the uninstall log (removed inside the timed part once it is checked). Run through
// bench/cd_set_bench.sh; or directly: cd_set_bench <empty work folder> [megabytes, default 1000].

#include "CopyPageSetup.h"
#include "GeneratedTree.h"
#include "installer/base/inst_CLASSES.h"
#include "installer/pages/inst_CdSatzCopyFileDlg.h"

#include "foundation/base/ApplicationContext.h"

#include <QApplication>
#include <QFileInfo>
#include <QtEndian>

#include <utility>

namespace {

bool run(const QString& program, const QStringList& arguments, const QString& folder = {}) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.start(program, arguments);
  return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A set of three discs, CD1 to CD3 below its folder, and the same volumes under zip's own names
// (hard links) in its split folder, from which the unzip peer joins them.
struct CdSet {
  QString folder;
  QString label;
  benchtree::Tree tree;
  qint64 archiveBytes = 0;
};

bool makeSet(CdSet& set, qint64 megabytes, benchtree::Content content) {
  const QString source = set.folder + QStringLiteral("/source");
  set.tree = benchtree::generate(source, megabytes * 1000 * 1000, content);
  // Three volumes, each on a disc of its own beside the others: two fifths of the archive each.
  const QString split = set.folder + QStringLiteral("/split");
  QDir().mkpath(split);
  const QString whole = set.folder + QStringLiteral("/whole.zip");
  if (!run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-1"), QStringLiteral("-r"), whole, QStringLiteral(".")}, source))
    return false;
  const qint64 volumeKb = QFileInfo(whole).size() * 2 / 5 / 1024 + 64;
  QFile::remove(whole);
  if (!run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-1"), QStringLiteral("-r"), QStringLiteral("-s"),
                                   QString::number(volumeKb) + QLatin1Char('k'), split + QStringLiteral("/set.zip"), QStringLiteral(".")},
           source))
    return false;
  const QStringList volumes = {split + QStringLiteral("/set.z01"), split + QStringLiteral("/set.z02"), split + QStringLiteral("/set.zip")};
  // The directory's copy on the first disc: the directory records and the end record, from the
  // archive's end (the directory may begin on the volume before the last).
  QByteArray tail;
  for (const QString& volume : volumes) {
    QFile file(volume);
    if (!file.open(QIODevice::ReadOnly)) return false;
    set.archiveBytes += file.size();
    const qint64 keep = std::min<qint64>(file.size(), 64 << 20);
    file.seek(file.size() - keep);
    tail = tail.right(64 << 20) + file.read(keep);
  }
  const quint32 directorySize = qFromLittleEndian<quint32>(tail.constData() + tail.size() - 22 + 12);
  for (int n = 1; n <= 3; ++n) {
    const QString disc = set.folder + QStringLiteral("/CD%1").arg(n);
    QDir().mkpath(disc);
    const QString onDisc = disc + QStringLiteral("/ZMB.00%1").arg(n);
    if (::link(QFile::encodeName(volumes[n - 1]).constData(), QFile::encodeName(onDisc).constData()) != 0) {
      std::fprintf(stderr, "the archive did not come out in three volumes\n");
      return false;
    }
    if (n == 1) {
      QFile copy(disc + QStringLiteral("/ZMB.ZFC"));
      if (!copy.open(QIODevice::WriteOnly)) return false;
      copy.write(tail.right(qsizetype(directorySize) + 22));
    }
    QFile marker(disc + QStringLiteral("/CdInfo.txt"));
    if (!marker.open(QIODevice::WriteOnly)) return false;
    marker.write("CD" + QByteArray::number(n) + "\r\n");
  }
  QDir(source).removeRecursively();
  return true;
}

double best(const QList<double>& times) { return *std::min_element(times.cbegin(), times.cend()); }

void benchSet(CdSet& set) {
  const auto page = [&](const QString& target) {
    TInstCfgList parameters(set.folder + QStringLiteral("/CD1"));
    TInstCfgListScope scope(parameters);
    benchtree::setCopyPageParameters(target);
    TCDCopyFileDLg cdSet(nullptr);
    cdSet.MountRoots = [] { return QStringList(); };
    cdSet.StartCdSetCopy(1);
    return benchtree::copyPageSucceeded(target);
  };
  const QString joined = set.folder + QStringLiteral("/joined.zip");
  const auto join = [&] {
    return run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("0"), set.folder + QStringLiteral("/split/set.zip"),
                                       QStringLiteral("--out"), joined});
  };
  const auto unzip = [&](const QString& target) {
    return run(QStringLiteral("unzip"), {QStringLiteral("-q"), joined, QStringLiteral("-d"), target});
  };
  // The discs (the split folder's volumes are the same files).
  benchtree::ColdMedium discs{{set.folder + QStringLiteral("/CD1"), set.folder + QStringLiteral("/CD2"), set.folder + QStringLiteral("/CD3")}, {}};
  int round = 0;
  for (const bool cold : {false, true})
  for (const bool syncInside : {false, true}) {
    std::printf("%s, %s, %s\n", set.label.toUtf8().constData(), cold ? "cold discs (evicted before each turn)" : "warm discs",
                syncInside ? "with a sync inside each timed part:" : "as each returns:");
    benchtree::ColdMedium* evict = cold ? &discs : nullptr;
    QList<double> pageTimes;
    QList<double> joinTimes;
    QList<double> unzipTimes;
    QList<double> peerTimes;
    const auto timePage = [&] {
      const QString target = set.folder + QStringLiteral("/out%1").arg(++round);
      pageTimes << benchtree::timed([&] { return page(target); }, target, set.tree, "CD-set page", syncInside, evict);
    };
    // The join's archive is read by the unzip right after it, from memory, as it would be.
    const auto timePeer = [&] {
      ::sync();
      if (evict) evict->evict();
      QElapsedTimer timer;
      timer.start();
      const bool joinedOk = join();
      if (syncInside) ::sync();
      joinTimes << double(timer.nsecsElapsed()) / 1e9;
      if (!joinedOk || !QFileInfo(joined).isFile()) {
        std::fprintf(stderr, "zip -s 0 failed\n");
        std::exit(3);
      }
      const QString target = set.folder + QStringLiteral("/out%1").arg(++round);
      unzipTimes << benchtree::timed([&] { return unzip(target); }, target, set.tree, "unzip", syncInside);
      QFile::remove(joined);
      peerTimes << joinTimes.last() + unzipTimes.last();
    };
    for (int turn = 0; turn < 3; ++turn) {
      if (turn % 2 == 0) {
        timePeer();
        timePage();
      } else {
        timePage();
        timePeer();
      }
    }
    // The join moves the archive's bytes, the others unpack the files' bytes.
    const auto report = [&](const char* label, const QList<double>& times, qint64 bytes) {
      std::printf("  %-22s %.3f s, %.3f s, %.3f s (best %.3f s, %.0f MB/s)\n", label, times[0], times[1], times[2], best(times),
                  double(bytes) / 1e6 / best(times));
    };
    report("join (zip -s 0):", joinTimes, set.archiveBytes);
    report("unzip:", unzipTimes, set.tree.bytes);
    report("join and unzip:", peerTimes, set.tree.bytes);
    report("CD-set page:", pageTimes, set.tree.bytes);
    std::printf("  ratio CD-set page / unzip: %.2f, / join and unzip: %.2f\n", best(pageTimes) / best(unzipTimes),
                best(pageTimes) / best(peerTimes));
    if (cold) discs.report();
  }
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
  for (const auto& [name, content] : {std::pair{"stored", benchtree::Content::random}, std::pair{"deflated", benchtree::Content::text}}) {
    CdSet set{work + QLatin1Char('/') + QLatin1String(name), {}, {}, 0};
    if (!makeSet(set, megabytes, content)) {
      std::fprintf(stderr, "zip failed (bash scripts/install-deps.sh installs it)\n");
      return 3;
    }
    set.label = QStringLiteral("%1 set (%2), %3 files, %4 MB in a %5 MB archive")
                    .arg(QLatin1String(name),
                         content == benchtree::Content::text ? QStringLiteral("text, every entry deflated")
                                                             : QStringLiteral("random data, every entry stored"))
                    .arg(set.tree.files)
                    .arg(double(set.tree.bytes) / 1e6, 0, 'f', 1)
                    .arg(double(set.archiveBytes) / 1e6, 0, 'f', 1);
    benchSet(set);
    QDir(set.folder).removeRecursively();
  }
  return 0;
}
