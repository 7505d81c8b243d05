/*
 * Answers system questions for code written against Windows. The version and browser tests return
 * fixed answers, while the computer name, administrator rights, Java version and reservable memory
 * come from the platform layer. The DLL search folder is a process-wide text guarded by a mutex.
 * CheckSystemRequirements builds on SystemRequirementsFailure and ends the process when that
 * returns a text.
 */
#include "foundation/system/_4System.h"

#include "foundation/base/DialogService.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/VQTypes.h"
#include "foundation/system/_4process.h"
#include "platform/JavaRuntime.h"
#include "platform/SystemInfo.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// The HTML engine the system draws with stands in for Internet Explorer 11.
const QString kIEVersion = QStringLiteral("11.0");

// Guards dllSearchDir, which SetDllSearchDir and GetDllSearchDir may reach from different threads.
QMutex dllSearchMutex;
QString dllSearchDir;

}  // namespace

// Fixed answers, so the checks that depend on them always pass.
bool IsWin2000OrLater() { return true; }
bool IsWinXPOrLater() { return true; }
bool IsWinVistaOrLater() { return true; }
bool IsWinNT() { return true; }

QString GetWindowsVersionName(int number) {
  static const std::array<const char*, 24> names = {
      "Windows 95",         "Windows 95 OSR2",        "Windows 98",     "Windows 98 SE",
      "Windows ME",         "Windows NT 3.%u",        "Windows NT 3.%u", "Windows NT 3.%u",
      "Windows NT 4.%u",    "Windows 2000",           "Windows XP",     "Windows Server 2003",
      "Windows Server 2003 R2", "Windows XP x64",     "Windows Vista",  "Windows Server 2008",
      "Windows 7",          "Windows Server 2008 R2", "Windows 8",      "Windows Server 2012",
      "Windows 8.1",        "Windows Server 2012 R2", "Windows 10",     "Windows Server 2016"};
  // Numbers outside 1 to 24 give an empty text before the array is indexed.
  if (number < 1 || number > 24) return {};
  const QString name = QString::fromLatin1(names[static_cast<size_t>(number - 1)]);
  // Numbers 6 to 9 fill in the minor version: 6 gives Windows NT 3.1, 7 gives 3.5, 8 gives 3.51
  // and 9 gives Windows NT 4.0.
  switch (number) {
    case 6: return WideFormat(name, {1u});
    case 7: return WideFormat(name, {5u});
    case 8: return WideFormat(name, {51u});
    case 9: return WideFormat(name, {0u});
    default: return name;
  }
}

// With the fixed text both forms are "11.0", since it has exactly four characters.
QString GetIEVersion(bool full) { return full ? kIEVersion : kIEVersion.left(4); }

bool IsIEVersionAtLeast(const QString& version) {
  const QString installed = GetIEVersion(true);
  if (installed.isEmpty()) return false;
  // Against "5.0" the first parts 11 and 5 compare as numbers, so the result is positive and the
  // test passes.
  return CompareVersions(installed, version) >= 0;
}

QString GetJavaVersion() { return platform::javaRuntimeVersion(platform::javaHome()); }

bool IsRunningAsAdmin() { return platform::isSuperUser(); }

int GetMaxReservableMB(int wantedMB) {
  constexpr quint64 kMegabyte = 1048576;
  constexpr quint64 kHeadroom = 67108864;  // 64 MB left for everything else
  // Clamped to 0..2047. Each probe asks for count pages plus the 64 MB headroom; for example 2047
  // MB with 4096-byte pages is 524032 pages.
  const int wanted = std::clamp(wantedMB, 0, 2047);
  const quint64 page = platform::pageSize();
  const quint64 pages = static_cast<quint64>(wanted) * kMegabyte / page;
  auto probe = [&](quint64 count) { return platform::canReserveAddressSpace(count * page + kHeadroom); };
  if (probe(pages)) return wanted;
  quint64 low = 0;
  quint64 high = pages;
  // Bisection keeps high as a count that failed and low as the best count known to pass; low
  // starts at 0 without a probe. It stops when the two are adjacent, and low is turned back into
  // whole megabytes, rounding down.
  while (high - low > 1) {
    const quint64 middle = low + (high - low) / 2;
    if (probe(middle))
      low = middle;
    else
      high = middle;
  }
  return static_cast<int>(low * page / kMegabyte);
}

bool ShutdownWindows(unsigned /*flags*/) {
  // Only leaves a trace and reports failure.
  DebugTrace(QStringLiteral("ShutdownWindows: the machine is never restarted by this program"));
  return false;
}

bool SetDllSearchDir(const QString& folder) {
  QMutexLocker lock(&dllSearchMutex);
  dllSearchDir = folder;
  return true;
}

QString GetDllSearchDir() {
  QMutexLocker lock(&dllSearchMutex);
  return dllSearchDir;
}

int LoadAvailableServerlist(quint32 /*serverTypes*/, QStringList* list) {
  if (list) list->clear();
  // The list is cleared so callers see an empty server list together with the code.
  return ERROR_NO_BROWSER_SERVERS_FOUND;
}

QString GetLocalComputerName() { return platform::computerName(); }

QString SystemRequirementsFailure() {
  if (!IsWin2000OrLater())
    return QStringLiteral("You need a newer Version of the Windows Operation System\r\nto run QUORVEX");
  if (!IsIEVersionAtLeast(QStringLiteral("5.0")))
    return QStringLiteral("You need a newer Version of Internet Explorer installed\r\nto this operating system to run QUORVEX");
  return {};
}

void CheckSystemRequirements() {
  const QString failure = SystemRequirementsFailure();
  if (failure.isEmpty()) return;
  DialogRequest request;
  request.type = mtError;
  request.caption = QStringLiteral("QUORVEX");
  request.text = failure;
  DialogService().ShowMessage(request);
  // Ends the process with exit code 0 once ShowMessage returns.
  std::exit(0);
}
