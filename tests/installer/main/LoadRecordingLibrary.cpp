// A library that tells when it was loaded or started: a stand-in for something another user put
// where the installer finds programs and libraries by their place. Its constructor appends a line
// to the file ORL_LOAD_RECORD names (nothing when the variable is not set).

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void recordTheLoad() {
  const char* record = std::getenv("ORL_LOAD_RECORD");
  if (record == nullptr) return;
  if (std::FILE* file = std::fopen(record, "a")) {
    std::fputs("loaded\n", file);
    std::fclose(file);
  }
}

}  // namespace
