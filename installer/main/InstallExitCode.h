#pragma once
// The installer's exit codes: what whoever started an unattended installation learns of its
// outcome. With several mode numbers the process ends with the worst code of its runs; an
// interactive run that ends normally ends with Installed.

#include <algorithm>

enum class TInstallExitCode : int {
  // The installation succeeded.
  Installed = 0,
  // The volume check refused it (not enough free space, or a CD set's archive that cannot be
  // read): nothing was installed.
  Refused = 1,
  // It ran, but something failed: INSTERROR is set (a file not copied, an entry refused, an
  // external installer failed or was refused), or the installation folder cannot be made or
  // written (nothing installed, no entries made).
  Failed = 2,
  // It could not start (no configuration, an unreadable or malformed one, a refused installation
  // folder, another installer running, no display for a wizard), or an exception ended it.
  CouldNotRun = 3,
};

constexpr int ExitCodeValue(TInstallExitCode code) { return static_cast<int>(code); }

// The worse of an exit code reached so far and a run's outcome.
constexpr int WorseExitCode(int sofar, TInstallExitCode outcome) { return std::max(sofar, ExitCodeValue(outcome)); }
