#pragma once
// The install log of one run: the uninstall log's lists ("Files", "Error"/"Errortext",
// "Warning"/"Warningtext", ...) in the installation folder, written by the copy, the steps around
// it, the H2 service, the pages after it and the main window's messages. One object is opened per
// run and handed to each of them; it is the only writer of the lists, so that every list it
// writes holds its values whole with a Count equal to them, and parallel lists stay parallel.
//
// The file is made or read at the first write or read, not when the object is opened: a run that
// ends before it records anything leaves no log behind (an installation folder with a log counts
// as an earlier installation). Every batch reads the file as it is then, so that what another
// writer (the after-copy step's values, an earlier installation) left in it is kept.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

class TOrlConfigXML;

// Lists by name with their values, in the order they are written.
using TInstallLogLists = QList<std::pair<QString, QStringList>>;

class TInstallLog {
 public:
  // The name of the document element when this object makes the file: the pages and the main
  // window make a "ULog", the copy pages the configuration's default root. The readers accept
  // either; only the element of a file the object itself makes depends on it.
  enum class TNewFileRoot { ULog, ConfigurationRoot };
  // Which values an append adds: all of them, or only those the list does not hold yet (a file
  // recorded twice is removed once).
  enum class TAppend { All, OnlyNew };

  TInstallLog();
  ~TInstallLog();
  TInstallLog(const TInstallLog&) = delete;
  TInstallLog& operator=(const TInstallLog&) = delete;

  // Names the log's file. The same file named again keeps the open log; another one is taken
  // in its place (the log of a run from the medium lies in a temporary folder).
  void Open(const QString& fileName, TNewFileRoot root = TNewFileRoot::ULog);
  bool IsOpen() const { return !fileName_.isEmpty(); }
  const QString& FileName() const { return fileName_; }
  // Whether the file is there: the messages of a run are written only into a log its
  // installation has already.
  bool FileExists() const;

  // Replaces the lists completely, in one batch: the file is whole after every call. Raises
  // what the file raises; an unopened log does nothing.
  void WriteLists(const TInstallLogLists& lists);
  // As WriteLists, for the copy that owns the installation: a log that refuses the write because
  // it cannot be read is told to refused, deleted and written afresh; a second refusal raises.
  // Any other failure raises with the log as it was; a log that cannot be deleted is left as it
  // is.
  void WriteListsStartingAfresh(const TInstallLogLists& lists, const std::function<void(const std::exception&)>& refused);
  // Appends values to lists in one batch, after what the lists hold (also an older log's
  // numbered items).
  void AppendToLists(const TInstallLogLists& lists, TAppend append = TAppend::All);
  // Appends item and text of each row to a pair of lists ("Error" and "Errortext"), which stay
  // parallel. No rows: nothing is written.
  void AppendRows(const QString& itemsName, const QString& textsName, const QList<std::pair<QString, QString>>& rows);
  // A list as the file holds it now; empty for an unopened log.
  QStringList ReadList(const QString& name);

 private:
  TOrlConfigXML& config();

  QString fileName_;
  TNewFileRoot root_ = TNewFileRoot::ULog;
  std::unique_ptr<TOrlConfigXML> config_;
};

// A text as the log writes it into a list: "|", "#" and every character the file would not keep
// (a control character, a non-character, a lone surrogate) as "#" and four hexadecimal digits.
// A name read from a medium is printed in this form, so that whatever it holds reaches a terminal
// as plain characters and reads as its entry in the log.
QString LogEscaped(const QString& text);
