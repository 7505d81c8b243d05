// A program for the process tests: reports who it runs as, where, with which arguments, and
// then ends with the exit code it was given.
//
// Usage: orl_process_probe <report file> <exit code> [arguments ...]
// The report has one line per fact: "uid=", "gid=", "cwd=", "home=", "config=" (XDG_CONFIG_HOME),
// then "arg=" per argument.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::FILE* report = std::fopen(argv[1], "w");
  if (!report) return 3;
  char folder[4096] = {};
  const char* cwd = getcwd(folder, sizeof folder - 1) ? folder : "";
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::fprintf(report, "uid=%u\ngid=%u\ncwd=%s\nhome=%s\nconfig=%s\n", static_cast<unsigned>(geteuid()),
               static_cast<unsigned>(getegid()), cwd, home ? home : "", config ? config : "");
  for (int i = 3; i < argc; ++i) std::fprintf(report, "arg=%s\n", argv[i]);
  std::fclose(report);
  return std::atoi(argv[2]);
}
