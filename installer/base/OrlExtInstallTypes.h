#pragma once
// The external installers a medium names in its installation configuration (runtime components,
// viewers, drivers), offered after the catalogue is installed or before it runs from the medium.
//
// Each installer lives under "INSTALL\ExtInstaller\Install<n>" with its requirements, its program
// (relative to the medium) and its parameter rows. A row is a fixed value, a variable whose value
// the running installer supplies, and a condition that decides whether the row takes part. The
// list turns the rows into a command line twice: as text, for the install log and the user, and
// as an argument vector (one argument per row) for the start, which never passes through a shell.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "config/model/OrlTypes.h"

class TOrlConfig;

class TOrlExtInstall {
 public:
  // One parameter row. PostValue is read and kept, but no command line uses it.
  struct TParam {
    QString Value;
    QString Variable;
    QString PostValue;
    QString Condition;
  };

  TOrlExtInstall();
  TOrlExtInstall(const TOrlExtInstall&) = delete;
  TOrlExtInstall& operator=(const TOrlExtInstall&) = delete;

  // Reads installer n of the configuration, the defaults for missing values; false, leaving the
  // entry empty (no rows, every text empty, every flag false), when it has no key there. A
  // parameter Count below zero or beyond the highest numbered row there raises Exception.
  bool Load(TOrlConfig& config, int n);
  // Appends a row; its index.
  int AddParam(const QString& value, const QString& variable, const QString& postValue, const QString& condition);
  void ClearParams() { Params.clear(); }
  int ParamCount() const { return int(Params.size()); }
  // False for an index outside the rows.
  bool GetParam(int index, QString& value, QString& variable, QString& postValue, QString& condition) const;
  const QString& GetInstallExe() const { return InstallExe; }

  QList<TParam> Params;
  bool NeedAdmin = false;
  QString NeedIEVer;
  QString NeedJavaVer;
  QString NeedDotNetVer;
  QString NeedBSVer;
  // "InstallExe" read as a path (made absolute against the configuration's folder); only
  // messages use it.
  QString InstallExePath;
  // "InstallExe" as written: relative to the medium.
  QString InstallExe;
  TOrlMultiSprache InstName;
  bool NoSkip = false;
  bool NeedReboot = false;
  bool CopyInstToTemp = false;
};

class TOrlExtInstList {
 public:
  using TResolveVariableEvent = std::function<QString(const QString& variable)>;
  using TCheckConditionEvent = std::function<bool(const QString& condition)>;

  TOrlExtInstList() = default;
  TOrlExtInstList(const TOrlExtInstList&) = delete;
  TOrlExtInstList& operator=(const TOrlExtInstList&) = delete;

  // Empties the list and reads every installer the configuration counts, also one whose key is
  // missing (it stays with its defaults). A Count (of the installers or of an installer's
  // parameter rows) below zero or beyond the highest numbered entry there raises Exception: the
  // configuration is malformed, and the list stays empty.
  void Load(TOrlConfig& config);
  // Takes the entry over; its index.
  int Add(std::unique_ptr<TOrlExtInstall> entry);
  void Clear() { entries_.clear(); }
  int Count() const { return int(entries_.size()); }
  // nullptr outside 0 to Count() - 1.
  TOrlExtInstall* Get(int index) const;

  void SetOnResolveVariable(TResolveVariableEvent handler) { onResolveVariable_ = std::move(handler); }
  void SetOnCheckCondition(TCheckConditionEvent handler) { onCheckCondition_ = std::move(handler); }
  // The events' answers; false and empty while unassigned.
  bool CheckCondition(const QString& condition) const;
  QString ResolveVariable(const QString& variable) const;

  // The command line as text: " " + Value + the resolved Variable for every row whose Condition
  // is empty or met; empty unless both events are assigned.
  QString BuildCommandLine(const TOrlExtInstall& entry) const;
  // The same rows as an argument vector, one argument per row. A resolved variable that the
  // resolver put into double quotes for the text (a path with a blank) is one argument already
  // and loses those quotes.
  QStringList BuildArguments(const TOrlExtInstall& entry) const;

 private:
  // Value and resolved Variable of every row that takes part.
  QList<std::pair<QString, QString>> takingPart(const TOrlExtInstall& entry) const;

  std::vector<std::unique_ptr<TOrlExtInstall>> entries_;
  TResolveVariableEvent onResolveVariable_;
  TCheckConditionEvent onCheckCondition_;
};

// The installed .NET Framework versions as "major.minor". There is no .NET Framework on this
// system: the list is emptied and stays empty.
void ListDotNetVersions(QStringList& list);
// The highest of ListDotNetVersions (CompareVersions); empty when there is none.
QString HighestDotNetVersion();
// The first count dot-separated parts of a version text: ("2.0.50727", 2) gives "2.0", ("4", 2)
// gives "4".
QString KeepVersionParts(const QString& text, int count);
