#include "installer/base/inst_InstallLog.h"

#include "config/store/FastVQKReader.h"
#include "config/store/OrlConfigDomXml.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/base/_4XML.h"
#include "foundation/system/_4Files.h"
#include "installer/base/inst_UninstallLog.h"

namespace {

QString ListKey(const QString& name) { return QStringLiteral("\\") + name; }

// The lists of a log that stores its items numbered: the top elements that carry a count.
QStringList OlderLogListNames(TOrlConfigXML& log) {
  QStringList names;
  const pugi::xml_document* document = log.Document();
  if (document == nullptr) return names;
  for (const pugi::xml_node element : document->document_element().children())
    if (element.type() == pugi::node_element && !element.attribute("Count").empty())
      names << QString::fromUtf8(element.name());
  return names;
}

// Whether the log's file could not keep the character as it is: a control character (the file
// drops most of them, and a NUL would end the value there and cut the list), one of the two
// non-characters, or a lone surrogate.
bool LostInTheFile(const QString& text, qsizetype at) {
  const char16_t c = text.at(at).unicode();
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF) return true;
  if (QChar::isHighSurrogate(c)) return at + 1 >= text.size() || !text.at(at + 1).isLowSurrogate();
  if (QChar::isLowSurrogate(c)) return at == 0 || !text.at(at - 1).isHighSurrogate();
  return false;
}

// The value with every character the file would not keep, and every one outside [first, last),
// as "#" and four hexadecimal digits, which the list reader turns back into the character.
QString EscapeLost(const QString& value, qsizetype first, qsizetype last) {
  QString kept;
  kept.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (i < first || i >= last || LostInTheFile(value, i))
      kept += u'#' + QStringLiteral("%1").arg(value.at(i).unicode(), 4, 16, QLatin1Char('0')).toUpper();
    else
      kept += value.at(i);
  }
  return kept;
}

// A list value as the log keeps it, so that it reads back item for item: besides the list's own
// escapes of "|" and "#", every character the file would not keep, and the blanks at the value's
// ends (the reader trims them), are escaped.
QString LogListValue(const QStringList& items, bool typed) {
  const QString value = typed ? u'l' + JoinListItems(items, true) : JoinListItems(items, false);
  qsizetype first = 0;
  while (first < value.size() && value.at(first) == u' ') ++first;
  qsizetype last = value.size();
  while (last > first && value.at(last - 1) == u' ') --last;
  return EscapeLost(value, first, last);
}

// One list in the current form, replacing whatever the log held under its name. Every writer of
// the log's lists comes here: the count is that of the items, and the value holds them all.
void WriteListItems(TOrlConfigXML& log, const QString& name, const QStringList& items) {
  log.DeleteKey(ListKey(name));
  log.WriteAttribute(ListKey(name), QStringLiteral("Count"), QString::number(items.size()));
  log.WriteText(ListKey(name) + QStringLiteral("\\Values"), LogListValue(items, !log.Untyped()));
}


// Replaces one list, in a batch. The version mark tells the reader how every list of the log is
// stored: a log of the earlier system, with numbered items, has all its lists carried into the
// current form with it, or they could not be read any more.
void writeList(TOrlConfigXML& log, const QString& name, const QStringList& list) {
  QList<std::pair<QString, QStringList>> olderLists;
  if (log.ReadAttributeInt(QString(), QStringLiteral("ULogVersion"), -1) < 2)
    for (const QString& other : OlderLogListNames(log))
      if (other.compare(name, Qt::CaseInsensitive) != 0) {
        QStringList items;
        ReadUninstallLogList(&log, other, items);
        olderLists.append({other, items});
      }
  log.WriteAttribute(QString(), QStringLiteral("ULogVersion"), QStringLiteral("2"));
  for (const auto& [other, items] : std::as_const(olderLists)) WriteListItems(log, other, items);
  WriteListItems(log, name, list);
}

// Runs the writes as one batch: the file is read once before them and written once after them.
template <typename Writes>
void inBatch(TOrlConfigXML& log, Writes writes) {
  log.BeginCaching();
  try {
    writes();
  } catch (...) {
    log.EndCaching();
    throw;
  }
  log.EndCaching();
}

QString rootNameOf(TInstallLog::TNewFileRoot root) {
  return root == TInstallLog::TNewFileRoot::ULog ? QStringLiteral("ULog") : QString::fromUtf16(SVQKRootName);
}

// Whether the file holds a document the log's reader takes; a missing file holds an empty one.
bool readableLog(const QString& fileName) {
  TOrlConfigXML probe;
  probe.SetShowErrors(false);
  try {
    probe.OpenFile(fileName);
  } catch (const EParserException&) {
    return false;
  }
  return !probe.LoadFailed();
}

}  // namespace

TInstallLog::TInstallLog() = default;
TInstallLog::~TInstallLog() = default;

void TInstallLog::Open(const QString& fileName, TNewFileRoot root) {
  root_ = root;
  if (fileName == fileName_) {
    if (config_) config_->SetRootName(rootNameOf(root));
    return;
  }
  fileName_ = fileName;
  config_.reset();
}

bool TInstallLog::FileExists() const { return IsOpen() && WideFileExists(fileName_); }

TOrlConfigXML& TInstallLog::config() {
  if (!config_) {
    auto log = std::make_unique<TOrlConfigXML>();
    log->SetRootName(rootNameOf(root_));
    log->OpenFile(fileName_);
    config_ = std::move(log);
  }
  return *config_;
}

void TInstallLog::WriteLists(const TInstallLogLists& lists) {
  if (!IsOpen()) return;
  TOrlConfigXML& log = config();
  inBatch(log, [&] {
    for (const auto& [name, list] : lists) writeList(log, name, list);
  });
}

void TInstallLog::WriteListsStartingAfresh(const TInstallLogLists& lists,
                                           const std::function<void(const std::exception&)>& refused) {
  if (!IsOpen()) return;
  try {
    WriteLists(lists);
    return;
  } catch (const std::exception& e) {
    // Only a file that holds no log this program can read is replaced: a write that failed for
    // any other reason (a full disk, the lock not had) leaves the earlier installations' records.
    if (readableLog(fileName_)) throw;
    if (refused) refused(e);
  }
  // The refused file goes; the next write makes the log anew.
  config_.reset();
  if (!WideDeleteFile(fileName_)) return;
  WriteLists(lists);
}

void TInstallLog::AppendToLists(const TInstallLogLists& lists, TAppend append) {
  if (!IsOpen()) return;
  TOrlConfigXML& log = config();
  inBatch(log, [&] {
    // Every list is read before the first write: a write turns an older log into the current
    // form, after which the older lists' numbered values would not be read any more.
    TInstallLogLists merged;
    for (const auto& [name, values] : lists) {
      QStringList list;
      ReadUninstallLogList(&log, name, list);
      for (const QString& value : values)
        if (append == TAppend::All || !list.contains(value)) list << value;
      merged.append({name, list});
    }
    for (const auto& [name, list] : std::as_const(merged)) writeList(log, name, list);
  });
}

void TInstallLog::AppendRows(const QString& itemsName, const QString& textsName, const QList<std::pair<QString, QString>>& rows) {
  if (rows.isEmpty()) return;
  QStringList items;
  QStringList texts;
  for (const auto& [item, text] : rows) {
    items << item;
    texts << text;
  }
  AppendToLists({{itemsName, items}, {textsName, texts}});
}

QStringList TInstallLog::ReadList(const QString& name) {
  QStringList list;
  if (IsOpen()) ReadUninstallLogList(&config(), name, list);
  return list;
}

QString LogEscaped(const QString& text) {
  const QString value = EscapeHashPipe(text);
  return EscapeLost(value, 0, value.size());
}
