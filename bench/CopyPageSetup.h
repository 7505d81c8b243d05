#pragma once
// The install parameters of a full installation from a generated medium into a folder, with no
// exclusion lists, as the copy benchmarks run their copy pages (no window, as the unattended
// installation runs them).

#include "installer/base/inst_CLASSES.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

namespace benchtree {

inline void setCopyPageParameters(const QString& target) {
  SetInstallParam(QStringLiteral("INSTDIR"), target, QStringLiteral("vFalse"));
  SetInstallParam(QStringLiteral("SELECTMODE"), QStringLiteral("VOLL"), QStringLiteral("0"));
  SetInstallParam(QStringLiteral("INSTSPRACHE"), QStringLiteral("de"), QString());
  SetInstallParam(QStringLiteral("INSTERROR"), QString(), QStringLiteral("0"));
  for (const char* name : {"NOCOPYLIST", "NOCOPYDIRLIST", "NOUPDATELIST"}) SetInstallParam(QLatin1String(name), {}, {});
}

// Whether the copy page's run into target went through: an uninstall log written and no error
// flagged. The log is removed, so that the copied tree can be compared file for file.
inline bool copyPageSucceeded(const QString& target) {
  const QString log = target + QStringLiteral("/Uninstall.log");
  const bool logged = QFileInfo(log).size() > 0;
  QFile::remove(log);
  return logged && GetInstErrorFlag() == QLatin1String("0");
}

}  // namespace benchtree
