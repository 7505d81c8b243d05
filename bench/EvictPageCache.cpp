// Evicts the files below the folders (or the files) given from the page cache, for a benchmark
// script's round on a cold medium, and prints how many bytes of them are still cached afterwards
// and how many there are: "<cached> <total>". Sync first: only data on the disk can be dropped.
//   evict_page_cache <folder or file>...

#include "PageCache.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: evict_page_cache <folder or file>...\n");
    return 2;
  }
  benchcache::Bytes all;
  for (int i = 1; i < argc; ++i) {
    const benchcache::Bytes bytes = benchcache::evict(argv[i]);
    all.cached += bytes.cached;
    all.total += bytes.total;
  }
  if (all.total == 0) {
    std::fprintf(stderr, "evict_page_cache: no file to evict\n");
    return 1;
  }
  std::printf("%lld %lld\n", static_cast<long long>(all.cached), static_cast<long long>(all.total));
  return 0;
}
