#pragma once
// A catalogue-sized folder tree for the copy benchmarks, and the timing of a copy of it against
// `cp -a` in the same run.
//
// The tree: thousands of small files (1 to 64 KiB) in nested folders, the way a catalogue's
// pictures and documents lie, and four large files (database and archive parts) for the rest.
// Both copiers run three times, taking turns (cp first, then the other first, then cp first),
// each into a new folder after the written data has reached the disk; on a machine shared with
// other work the best time of each counts. They run on the tree as the generator left it in
// memory (warm) and again with its files evicted from the page cache before each turn (cold), as
// a medium just put in is read from the disk.

#include "foundation/system/_4FilesSearch.h"
#include "foundation/system/_4Files.h"

#include "PageCache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace benchtree {


struct Tree {
  int files = 0;
  qint64 bytes = 0;
};

// What the generated files hold: random bytes that do not compress (an archive stores them), or
// lines of a parts list that deflate to about a third.
enum class Content { random, text };

inline quint64 next(quint64& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

// Fills the buffer with bytes no file system can store sparsely or compress away.
inline void fill(QByteArray& buffer, quint64& state) {
  auto* words = reinterpret_cast<quint64*>(buffer.data());
  for (qsizetype i = 0; i < buffer.size() / qsizetype(sizeof(quint64)); ++i) words[i] = next(state);
}

inline void fillText(QByteArray& buffer, quint64& state) {
  char* out = buffer.data();
  char* const end = out + buffer.size();
  char line[128];
  while (out < end) {
    const quint64 r = next(state);
    const int n = std::snprintf(line, sizeof line, "T%08u;Benennung des Teils %u;%u;ST;%u;Bemerkung %u\r\n",
                                unsigned(r % 100000000u), unsigned((r >> 8) % 1000000u), unsigned((r >> 20) % 100u),
                                unsigned((r >> 28) % 1000u), unsigned(r >> 40));
    const qsizetype take = qMin<qsizetype>(n, end - out);
    std::memcpy(out, line, size_t(take));
    out += take;
  }
}

inline bool writeFile(const QString& path, qint64 size, quint64& state, Content content = Content::random) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray buffer(qMin<qint64>(size, 4 << 20) + 8, '\0');
  for (qint64 left = size; left > 0;) {
    if (content == Content::text)
      fillText(buffer, state);
    else
      fill(buffer, state);
    const qint64 n = qMin<qint64>(left, buffer.size());
    if (file.write(buffer.constData(), n) != n) return false;
    left -= n;
  }
  return true;
}

inline Tree generate(const QString& source, qint64 totalBytes, Content content = Content::random) {
  Tree tree;
  quint64 state = 0x9E3779B97F4A7C15ull;
  // 5,000 small files in 40 folders of two levels.
  for (int folder = 0; folder < 40; ++folder) {
    const QString dir = source + QStringLiteral("/Bilder%1/Teil%2").arg(folder / 8).arg(folder % 8);
    QDir().mkpath(dir);
    for (int i = 0; i < 125; ++i) {
      const qint64 size = 1024 + qint64((state >> 11) % (63 * 1024));
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      if (!writeFile(dir + QStringLiteral("/bild%1.png").arg(i), size, state, content)) std::exit(2);
      ++tree.files;
      tree.bytes += size;
    }
  }
  QDir().mkpath(source + QStringLiteral("/DATA"));
  const qint64 large = qMax<qint64>(0, (totalBytes - tree.bytes) / 4);
  for (int i = 1; i <= 4; ++i) {
    if (!writeFile(source + QStringLiteral("/DATA/QXData.%1").arg(i, 3, 10, QLatin1Char('0')), large, state, content))
      std::exit(2);
    ++tree.files;
    tree.bytes += large;
  }
  return tree;
}

inline Tree measure(const QString& folder) {
  QStringList files;
  FindFilesByMode(files, folder, QString(), kSearchFullRecursive);
  Tree tree;
  for (const QString& file : files) {
    ++tree.files;
    tree.bytes += WideFileSize(file);
  }
  return tree;
}

// A medium read cold: its files are evicted from the page cache before each turn. Remembers the
// most that any eviction left cached, which the report shows beside the figures.
struct ColdMedium {
  QStringList paths;
  benchcache::Bytes worst;

  void evict() {
    benchcache::Bytes all;
    for (const QString& path : paths) {
      const benchcache::Bytes bytes = benchcache::evict(QFile::encodeName(path).toStdString());
      all.cached += bytes.cached;
      all.total += bytes.total;
    }
    if (all.total == 0) {
      std::fprintf(stderr, "the medium to evict is missing\n");
      std::exit(3);
    }
    if (all.cached >= worst.cached) worst = all;
  }
  void report() const {
    std::printf("  left in the page cache after an eviction: at most %.1f of %.1f MB\n", double(worst.cached) / 1e6,
                double(worst.total) / 1e6);
  }
};

// Runs one copy and gives its time in seconds; the written data reaches the disk before and
// after, outside the time (with syncInside also inside it, right after the copy, so that the time
// until the data is on the disk counts), and the copy is checked and removed afterwards. With
// cold, the medium is evicted from the page cache first, outside the time.
inline double timed(const std::function<bool()>& copy, const QString& target, const Tree& expected, const char* name,
                    bool syncInside = false, ColdMedium* cold = nullptr) {
  ::sync();
  if (cold) cold->evict();
  QElapsedTimer timer;
  timer.start();
  const bool ok = copy();
  if (syncInside) ::sync();
  const double seconds = double(timer.nsecsElapsed()) / 1e9;
  const Tree copied = measure(target);
  if (!ok || copied.files != expected.files || copied.bytes != expected.bytes) {
    std::fprintf(stderr, "%s failed: %d files, %lld bytes\n", name, copied.files, static_cast<long long>(copied.bytes));
    std::exit(3);
  }
  QDir(target).removeRecursively();
  ::sync();
  return seconds;
}

// Generates the tree below work/source and copies it with `cp -a`, `rsync -a` and the copier
// (source, target), three rounds each, taking turns (each round starts with the next contender),
// once as the copy returns and once with a sync inside each contender's timed part, on the tree
// warm and then cold; prints every time, the best of each, and the ratio of the copier's best to
// that of `cp -a`.
inline void compareWithCp(const QString& work, qint64 megabytes, const char* name,
                          const std::function<bool(const QString& source, const QString& target)>& copier) {
  const QString source = work + QStringLiteral("/source");
  const Tree tree = generate(source, megabytes * 1000 * 1000);
  std::printf("tree: %d files, %.1f MB\n", tree.files, double(tree.bytes) / 1e6);

  int round = 0;
  struct Contender {
    QByteArray label;
    std::function<bool(const QString& target)> copy;
  };
  // rsync copies the folder's content into the target when the source ends in "/", as cp -a
  // copies the folder as the new target.
  const QList<Contender> contenders = {
      {"cp -a", [&](const QString& target) { return QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), source, target}) == 0; }},
      {"rsync -a",
       [&](const QString& target) {
         return QProcess::execute(QStringLiteral("rsync"), {QStringLiteral("-a"), source + QLatin1Char('/'), target}) == 0;
       }},
      {name, [&](const QString& target) { return copier(source, target); }},
  };
  ColdMedium medium{{source}, {}};
  for (const bool cold : {false, true})
  for (const bool syncInside : {false, true}) {
    std::printf("%s, %s\n", cold ? "cold medium (evicted from the page cache before each turn)" : "warm medium (in memory)",
                syncInside ? "with a sync inside the timed part:" : "as the copy returns:");
    QList<QList<double>> times(contenders.size());
    for (int turn = 0; turn < 3; ++turn) {
      for (qsizetype k = 0; k < contenders.size(); ++k) {
        const qsizetype c = (k + turn) % contenders.size();
        const QString target = work + QStringLiteral("/copy%1").arg(++round);
        times[c] << timed([&] { return contenders[c].copy(target); }, target, tree, contenders[c].label.constData(), syncInside,
                          cold ? &medium : nullptr);
      }
    }
    QList<double> best;
    for (qsizetype c = 0; c < contenders.size(); ++c) {
      best << *std::min_element(times[c].cbegin(), times[c].cend());
      std::printf("  %-14s %.3f s, %.3f s, %.3f s (best %.3f s, %.0f MB/s)\n", (contenders[c].label + ':').constData(), times[c][0],
                  times[c][1], times[c][2], best[c], double(tree.bytes) / 1e6 / best[c]);
    }
    std::printf("  ratio %s / cp -a: %.2f, rsync -a / cp -a: %.2f (goal: at most 1.0)\n", name, best[2] / best[0], best[1] / best[0]);
    if (cold) medium.report();
  }
}

}  // namespace benchtree
