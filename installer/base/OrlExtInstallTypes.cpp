/*
 * Reads the external installers from the configuration into TOrlExtInstall entries held by a
 * TOrlExtInstList, and turns each entry's parameter rows into a command line. The list's Load
 * validates the installer count with checkedCount and then loads each entry, which checks and
 * reads its own parameter rows the same way. All entries are built in a local vector that replaces
 * the list only once every entry has loaded. Both command-line builders go through takingPart, so
 * the resolve and condition handlers must be set before either yields anything.
 */
#include "installer/base/OrlExtInstallTypes.h"

#include "config/store/OrlConfig.h"
#include "foundation/base/SysUtils.h"
#include "foundation/system/_4process.h"

#include <algorithm>
#include <limits>

namespace {

// n = 3 gives "INSTALL\ExtInstaller\Install3".
QString installerKey(int n) { return QStringLiteral("INSTALL\\ExtInstaller\\Install") + QString::number(n); }

// The Count attribute of a list key whose entries are named prefix + number, checked against the
// entries that are there: the count comes from a file of the medium, and everything made or run
// for the entries follows it. An entry may be missing below the highest one (it takes the
// defaults); a count beyond the highest entry, or below zero, is a malformed configuration.
int checkedCount(TOrlConfig& config, const QString& key, const QString& prefix) {
  // A missing Count reads as 0, which needs no entries and always passes the check below.
  const int count = config.ReadAttributeInt(key, QStringLiteral("Count"), 0);
  int present = 0;
  if (count > 0) {
    QStringList names;
    config.GetChildNames(key, names);
    for (const QString& name : names) {
      bool isNumber = false;
      // Names with another prefix, or with a rest that is not a number (such as an empty one), get
      // -1 and are skipped.
      const int n = name.startsWith(prefix, Qt::CaseInsensitive) ? name.mid(prefix.size()).toInt(&isNumber) : -1;
      // The upper bound keeps n + 1 from overflowing. For example, children Param0 and Param2 give
      // present = 3: Count 3 passes, with Param1 taking the defaults, but Count 4 throws.
      if (isNumber && n >= 0 && n < std::numeric_limits<int>::max()) present = std::max(present, n + 1);
    }
  }
  if (count < 0 || count > present)
    throw Exception(QStringLiteral("The installation configuration is malformed: %1 counts %2 entries, but %3 are there.")
                        .arg(key)
                        .arg(count)
                        .arg(present));
  return count;
}

// A text the resolver quoted as a whole (a path with a blank) without its quotes.
QString withoutEnclosingQuotes(const QString& text) {
  // The text must both start and end with a quote, so a lone quote character stays as it is. For
  // example, "C:\A B" in quotes comes back as C:\A B.
  if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"')) return text.mid(1, text.size() - 2);
  return text;
}

}  // namespace

// ---- One installer ------------------------------------------------------------------------------

TOrlExtInstall::TOrlExtInstall() = default;

bool TOrlExtInstall::Load(TOrlConfig& config, int n) {
  // AddParam appends, so clearing first keeps rows from an earlier Load from piling up.
  ClearParams();
  const QString key = installerKey(n);
  if (!config.KeyExists(key)) return false;
  const auto at = [&key](const char* name) { return key + u'\\' + QLatin1String(name); };
  config.ReadMultiSprache(at("InstName"), InstName);
  NeedIEVer = config.ReadString(at("NeedIEVer"), QStringLiteral("4.0"));
  NeedDotNetVer = config.ReadString(at("NeedDotNetVer"), QString());
  NeedJavaVer = config.ReadString(at("NeedJavaVer"), QString());
  NeedBSVer = config.ReadString(at("NeedBSVer"), QStringLiteral("Win98"));
  NeedAdmin = config.ReadBool(at("NeedAdmin"), false);
  NeedReboot = config.ReadBool(at("NeedReboot"), false);
  CopyInstToTemp = config.ReadBool(at("CopyInstToTemp"), false);
  // When the value is missing it becomes true, not the member's initial false.
  NoSkip = config.ReadBool(at("NoSkip"), true);
  // The same value is read twice: here made absolute for messages, and on the next line kept as
  // written.
  InstallExePath = config.ReadPath(at("InstallExe"), QString());
  InstallExe = config.ReadString(at("InstallExe"), QString());
  const QString params = at("Params");
  // A bad row count throws out of this Load and out of the list's Load that called it.
  const int rows = checkedCount(config, params, QStringLiteral("Param"));
  for (int m = 0; m < rows; ++m) {
    const QString row = params + QStringLiteral("\\Param") + QString::number(m);
    const auto attribute = [&](const char* name) { return config.ReadAttribute(row, QLatin1String(name)); };
    const QString value = attribute("Value");
    // A row with an empty Value is dropped, so later indices shift down: Param0, an empty Param1
    // and Param2 give two rows, with index 1 holding Param2.
    if (!value.isEmpty()) AddParam(value, attribute("Variable"), attribute("PostValue"), attribute("Condition"));
  }
  return true;
}

int TOrlExtInstall::AddParam(const QString& value, const QString& variable, const QString& postValue,
                             const QString& condition) {
  Params.append({value, variable, postValue, condition});
  return ParamCount() - 1;
}

bool TOrlExtInstall::GetParam(int index, QString& value, QString& variable, QString& postValue,
                              QString& condition) const {
  if (index < 0 || index >= ParamCount()) return false;
  const TParam& row = Params[index];
  value = row.Value;
  variable = row.Variable;
  postValue = row.PostValue;
  condition = row.Condition;
  return true;
}

// ---- The list -----------------------------------------------------------------------------------

void TOrlExtInstList::Load(TOrlConfig& config) {
  Clear();
  // A malformed entry leaves the list empty, never half read.
  std::vector<std::unique_ptr<TOrlExtInstall>> entries;
  const int count = checkedCount(config, QStringLiteral("INSTALL\\ExtInstaller"), QStringLiteral("Install"));
  for (int n = 0; n < count; ++n) {
    auto entry = std::make_unique<TOrlExtInstall>();
    // The result is ignored, so an Install<n> key missing below the count still gets an entry, and
    // entry index stays equal to n.
    entry->Load(config, n);
    entries.push_back(std::move(entry));
  }
  entries_ = std::move(entries);
}

int TOrlExtInstList::Add(std::unique_ptr<TOrlExtInstall> entry) {
  entries_.push_back(std::move(entry));
  return Count() - 1;
}

TOrlExtInstall* TOrlExtInstList::Get(int index) const {
  return index >= 0 && index < Count() ? entries_[std::size_t(index)].get() : nullptr;
}

bool TOrlExtInstList::CheckCondition(const QString& condition) const {
  return onCheckCondition_ ? onCheckCondition_(condition) : false;
}

QString TOrlExtInstList::ResolveVariable(const QString& variable) const {
  return onResolveVariable_ ? onResolveVariable_(variable) : QString();
}

QList<std::pair<QString, QString>> TOrlExtInstList::takingPart(const TOrlExtInstall& entry) const {
  QList<std::pair<QString, QString>> rows;
  // Without either handler no row comes out, so both builders return empty.
  if (!onResolveVariable_ || !onCheckCondition_) return rows;
  for (const TOrlExtInstall::TParam& row : entry.Params)
    if (row.Condition.isEmpty() || CheckCondition(row.Condition)) rows.append({row.Value, ResolveVariable(row.Variable)});
  return rows;
}

QString TOrlExtInstList::BuildCommandLine(const TOrlExtInstall& entry) const {
  QString line;
  // Value "/D=" with the resolved text "C:\A B" in quotes adds the blank, then /D= and the quoted
  // path.
  for (const auto& [value, resolved] : takingPart(entry)) line += u' ' + value + resolved;
  return line;
}

QStringList TOrlExtInstList::BuildArguments(const TOrlExtInstall& entry) const {
  QStringList arguments;
  // The same row becomes the single argument /D=C:\A B, without its quotes.
  for (const auto& [value, resolved] : takingPart(entry)) arguments << value + withoutEnclosingQuotes(resolved);
  return arguments;
}

// ---- .NET Framework versions --------------------------------------------------------------------

void ListDotNetVersions(QStringList& list) { list.clear(); }

QString HighestDotNetVersion() {
  QStringList versions;
  ListDotNetVersions(versions);
  QString highest;
  // Since ListDotNetVersions leaves the list empty, the loop never runs and the result is empty.
  for (const QString& version : versions)
    if (CompareVersions(version, highest) > 0) highest = version;
  return highest;
}

QString KeepVersionParts(const QString& text, int count) {
  QString rest = text;
  QString result;
  const auto append = [&result](const QString& part) {
    if (!result.isEmpty()) result += u'.';
    result += part;
  };
  // ("2.0.50727", 2): "2" is taken and the rest is "0.50727", then "0" with count at 0, so the
  // rest is dropped, giving "2.0". A count of 0 gives an empty text.
  for (qsizetype dot = rest.indexOf(u'.'); dot >= 0 && count > 0; dot = rest.indexOf(u'.'), --count) {
    append(rest.left(dot));
    rest.remove(0, dot + 1);
  }
  if (count > 0) append(rest);
  return result;
}
