/*
 * Looks up export kinds in MakeCDExportTypes. A name that matches no kind falls back to CD, but a
 * kind number outside the table makes kindAt throw.
 */
#include "installer/base/MakeCDExportTypes.h"

#include "config/store/OrlConfig.h"
#include "foundation/base/SysUtils.h"

namespace {

const TMakeCDExportTypesDef& kindAt(int kind) {
  if (kind < 0 || kind >= int(MakeCDExportTypes.size()))
    throw Exception(QStringLiteral("Unknown export kind %1").arg(kind));
  return MakeCDExportTypes[std::size_t(kind)];
}

}  // namespace

int ExportKindFromName(const QString& text) {
  // The comparison is exact, so "cd" gets kExportCd only through the fallback.
  for (std::size_t kind = 0; kind < MakeCDExportTypes.size(); ++kind)
    if (text == QStringView(MakeCDExportTypes[kind].Name)) return int(kind);
  return kExportCd;
}

int ReadLastExportKind(TOrlConfig& config) {
  return ExportKindFromName(config.ReadString(QString::fromUtf16(kLastExportTypKey), QString()));
}

QString ExportKindName(int kind) { return QString::fromUtf16(kindAt(kind).Name); }

bool ExportKindCanStartFromMedium(int kind) { return kindAt(kind).CanStartFromMedium; }
