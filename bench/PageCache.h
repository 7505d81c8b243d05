#pragma once
// A medium read cold: its files' data evicted from the page cache before a copy, so that the copy
// reads them from the disk as from a medium just put in, not from the memory the generator left
// them in. posix_fadvise(POSIX_FADV_DONTNEED) drops only pages that are clean, so the data must
// have reached the disk first (sync); it needs no root. Folder entries and inodes stay cached
// (only root's drop_caches evicts those), so a cold copy still finds its folders in memory.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace benchcache {

struct Bytes {
  std::int64_t cached = 0;  // of the files' data still in the page cache
  std::int64_t total = 0;
};

// The regular files below path (path itself when it is one); links are not followed.
inline std::vector<std::filesystem::path> regularFiles(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code error;
  if (fs::is_regular_file(fs::symlink_status(path, error))) return {path};
  for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file() && !it->is_symlink()) files.push_back(it->path());
  return files;
}

// How much of the file's data is in the page cache (mincore over a mapping of the file).
inline Bytes cachedBytes(int descriptor, std::int64_t size) {
  Bytes bytes{0, size};
  if (size <= 0) return bytes;
  void* map = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, descriptor, 0);
  if (map == MAP_FAILED) return bytes;
  const long page = ::sysconf(_SC_PAGESIZE);
  std::vector<unsigned char> resident(size_t((size + page - 1) / page));
  if (::mincore(map, size_t(size), resident.data()) == 0)
    for (size_t i = 0; i < resident.size(); ++i)
      if (resident[i] & 1) bytes.cached += std::min<std::int64_t>(page, size - std::int64_t(i) * page);
  ::munmap(map, size_t(size));
  return bytes;
}

// Asks the kernel to drop the cached data of every regular file below path (or of path itself),
// and gives how much of it is still cached afterwards.
inline Bytes evict(const std::filesystem::path& path) {
  Bytes all;
  for (const auto& file : regularFiles(path)) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) continue;
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    const off_t size = ::lseek(descriptor, 0, SEEK_END);
    const Bytes bytes = cachedBytes(descriptor, size);
    ::close(descriptor);
    all.cached += bytes.cached;
    all.total += bytes.total;
  }
  return all;
}

}  // namespace benchcache
