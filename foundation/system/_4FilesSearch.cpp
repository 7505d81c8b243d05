#include "foundation/system/_4FilesSearch.h"

#include "foundation/base/ApplicationServices.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/_4Files.h"

#include "platform/FileLayer.h"
#include "platform/LastError.h"
#include "platform/PathConvention.h"

#include <QSet>

#include <cerrno>

namespace {

bool isDotName(const QString& name) { return name == QLatin1String(".") || name == QLatin1String(".."); }

// A folder of the tree to descend into: a folder that is no link to one.
bool isRealFolder(const TSearchRecW& rec) { return (rec.Attr & faDirectory) != 0 && (rec.Attr & faSymLink) == 0; }

// The folder a search starts in, with its delimiter: the current folder when none is given.
QString startFolderOf(const QString& folder) {
  return IncludeTrailingBackslashW(folder.isEmpty() ? WideGetCurrentDir() : folder);
}

// Calls visit for each entry of the search pattern, in the search's order.
template <class Visit>
void forEachEntry(const QString& pattern, int attributes, Visit visit) {
  TSearchRecW rec;
  for (int found = WideFindFirst(pattern, attributes, rec); found == 0; found = WideFindNext(rec)) visit(rec);
  WideFindClose(rec);
}

// The names of the real sub-folders of a folder (given with its delimiter), in search order.
QStringList subFoldersOf(const QString& folder) {
  QStringList names;
  forEachEntry(folder + QStringLiteral("*.*"), faDirectory, [&](const TSearchRecW& rec) {
    if (isRealFolder(rec) && !isDotName(rec.Name)) names << rec.Name;
  });
  return names;
}

// Takes prefix off the front of the entries from index `from` on that start with it.
void stripPrefix(QStringList& list, qsizetype from, const QString& prefix) {
  for (qsizetype i = from; i < list.size(); ++i)
    if (list[i].startsWith(prefix)) list[i].remove(0, prefix.size());
}

bool modeSwitches(int mode, bool& recursive, bool& fullPaths) {
  if (mode < kSearchFullRecursive || mode > kSearchFullFlat) return false;
  recursive = mode == kSearchFullRecursive || mode == kSearchRelativeRecursive;
  fullPaths = mode == kSearchFullRecursive || mode == kSearchFullFlat;
  return true;
}

struct FileSearch {
  QString mask;
  QString maskFolder;  // the mask's folder part with the search's delimiter, or empty
  QChar delimiter;
  bool processMessages = false;
  bool recursive = false;
  QStringList* list = nullptr;
  QList<qint64>* sizes = nullptr;  // the size of each file listed, when asked for

  // Whether the mask matches every name: one pass over a folder then finds its files and its
  // sub-folders.
  bool matchesEveryName() const {
    return maskFolder.isEmpty() && (mask == QLatin1String("*") || mask == QLatin1String("*.*"));
  }

  void visit(const QString& folder) {
    const QString base = StripTrailingPathDelimiters(folder) + delimiter + maskFolder;
    const bool everyName = matchesEveryName();
    QStringList subFolders;
    forEachEntry(folder + mask, faAnyFile, [&](const TSearchRecW& rec) {
      if ((rec.Attr & faDirectory) == 0) {
        // A blank name cannot be a file of the tree; it must not end the whole search either.
        if (!rec.Name.trimmed().isEmpty()) {
          list->append(base + rec.Name);
          if (sizes != nullptr) sizes->append(rec.Size);
        }
      } else if (everyName && isRealFolder(rec) && !isDotName(rec.Name)) {
        subFolders << rec.Name;
      }
      if (processMessages) ProcessMessages();
    });
    if (!recursive) return;
    if (!everyName) subFolders = subFoldersOf(folder);
    for (const QString& name : subFolders) visit(folder + name + delimiter);
  }
};

// Prepares a search of FindFilesInFolderW; false when the start folder does not exist.
bool prepareFileSearch(FileSearch& search, QString& start, const QString& folder, const QString& mask) {
  start = startFolderOf(folder);
  if (!WideDirectoryExists(start)) return false;
  search.mask = mask.isEmpty() ? QStringLiteral("*.*") : mask;
  search.delimiter = platform::delimiterFor(start);
  const QString maskFolder = StripTrailingPathDelimiters(WideExtractFilePath(search.mask, QStringLiteral("\\")));
  if (!maskFolder.isEmpty() && (search.mask.contains(QLatin1Char('*')) || search.mask.contains(QLatin1Char('?')))) {
    search.maskFolder = maskFolder + search.delimiter;
    search.maskFolder.replace(QLatin1Char('\\'), search.delimiter).replace(QLatin1Char('/'), search.delimiter);
  }
  return true;
}

// The exclusion lists of FindFilesExA compare upper-cased (unless the case is kept) and
// without regard to the delimiter: entries of a configuration are written with "\".
QString exclusionKey(const QString& path, bool upperCase) {
  QString key = upperCase ? WideUpperCase(path) : path;
  key.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return key;
}

QSet<QString> exclusionSet(const QStringList* list, bool upperCase) {
  QSet<QString> keys;
  if (list != nullptr)
    for (const QString& entry : *list) keys.insert(exclusionKey(entry, upperCase));
  return keys;
}

struct ExclusionSearch {
  QString mask;
  QChar delimiter;
  bool recursive = false;
  bool upperCase = true;
  qsizetype programFolderLength = 0;
  QSet<QString> excludedFiles;
  QSet<QString> excludedFolders;
  QStringList* upperList = nullptr;
  QStringList* foundList = nullptr;
  qint64 total = 0;

  void visit(const QString& folder) {
    if (!excludedFolders.contains(exclusionKey(StripTrailingPathDelimiters(folder), upperCase))) {
      const QString relativeFolder = folder.mid(programFolderLength + 1);
      forEachEntry(folder + mask, faAnyFile, [&](const TSearchRecW& rec) {
        if ((rec.Attr & faDirectory) != 0 || rec.Name.trimmed().isEmpty()) return;
        if (excludedFiles.contains(exclusionKey(relativeFolder + rec.Name, upperCase))) return;
        const QString path = folder + rec.Name;
        if (upperList != nullptr) upperList->append(upperCase ? WideUpperCase(path) : path);
        if (foundList != nullptr) foundList->append(path);
        total += rec.Size;
      });
    }
    if (!recursive) return;
    for (const QString& name : subFoldersOf(folder)) {
      const QString sub = folder + name;
      if (!excludedFolders.contains(exclusionKey(sub, upperCase))) visit(sub + delimiter);
    }
  }
};

qint64 findFilesWithExclusions(const QString& folder, const QString& mask, int mode, QStringList* upperList,
                               const QStringList* excludedFiles, const QStringList* excludedFolders,
                               QStringList* foundList, bool upperCase) {
  if (excludedFiles == nullptr) return -1;
  const QString start = startFolderOf(folder);
  bool fullPaths = true;
  ExclusionSearch search;
  if (!WideDirectoryExists(start) || !modeSwitches(mode, search.recursive, fullPaths)) return 0;
  search.mask = mask.isEmpty() ? QStringLiteral("*.*") : mask;
  search.delimiter = platform::delimiterFor(start);
  search.upperCase = upperCase;
  search.programFolderLength = GetExeDir().size();
  search.excludedFiles = exclusionSet(excludedFiles, upperCase);
  search.excludedFolders = exclusionSet(excludedFolders, upperCase);
  search.upperList = upperList;
  search.foundList = foundList;
  const qsizetype upperFrom = upperList ? upperList->size() : 0;
  const qsizetype foundFrom = foundList ? foundList->size() : 0;
  search.visit(start);
  if (!fullPaths) {
    if (upperList) stripPrefix(*upperList, upperFrom, upperCase ? WideUpperCase(start) : start);
    if (foundList) stripPrefix(*foundList, foundFrom, start);
  }
  return search.total;
}

void collectFolders(const QString& folder, QChar delimiter, bool recursive, bool processMessages, QStringList& list) {
  QStringList found;
  forEachEntry(folder + QStringLiteral("*.*"), faDirectory, [&](const TSearchRecW& rec) {
    if ((rec.Attr & faDirectory) != 0 && !isDotName(rec.Name)) {
      list.append(folder + rec.Name);
      // A linked folder is listed, but what it points to is no part of the tree.
      if (isRealFolder(rec)) found.append(rec.Name);
    }
    if (processMessages) ProcessMessages();
  });
  if (!recursive) return;
  for (const QString& name : found) collectFolders(folder + name + delimiter, delimiter, recursive, processMessages, list);
}

// The error text of the last failure, added to the list when there is one.
void noteError(QStringList* errors) {
  const QString text = LastErrorTextShort();
  if (errors != nullptr && !text.isEmpty()) errors->append(text);
}

int deleteMatching(const QString& folder, const QString& mask) {
  if (platform::isSymbolicLink(folder) || !WideDirectoryExists(folder)) return 1;
  const QString dir = IncludeTrailingBackslashW(folder);
  TSearchRecW rec;
  int found = WideFindFirst(dir + mask, faAnyFile, rec);
  if (found != 0 && found != ENOENT) return 1;  // the folder cannot be listed
  bool matched = false;
  for (; found == 0; found = WideFindNext(rec)) {
    if (isDotName(rec.Name)) continue;
    matched = true;
    const QString path = dir + rec.Name;
    if (isRealFolder(rec))
      deleteMatching(path, mask);
    else if ((rec.Attr & faDirectory) == 0)
      WideDeleteFile(path);
    ProcessMessages();
  }
  WideFindClose(rec);
  return matched ? 0 : 2;
}

}  // namespace

void FindFilesInFolderW(QStringList& list, const QString& folder, const QString& mask, bool processMessages,
                        bool recursive, bool fullPaths) {
  FileSearch search;
  QString start;
  if (!prepareFileSearch(search, start, folder, mask)) return;
  search.processMessages = processMessages;
  search.recursive = recursive;
  search.list = &list;
  search.visit(start);
  if (!fullPaths) stripPrefix(list, 0, start);
}

void FindFilesAndSizesW(QStringList& list, QList<qint64>& sizes, const QString& folder, const QString& mask) {
  FileSearch search;
  QString start;
  if (!prepareFileSearch(search, start, folder, mask)) return;
  search.recursive = true;
  search.list = &list;
  search.sizes = &sizes;
  search.visit(start);
}

void FindFilesByMode(QStringList& list, const QString& folder, const QString& mask, int mode) {
  bool recursive = false;
  bool fullPaths = false;
  if (modeSwitches(mode, recursive, fullPaths)) FindFilesInFolderW(list, folder, mask, false, recursive, fullPaths);
}

void FindFilesW(QStringList& list, const QString& folder, const QString& mask) {
  list.clear();
  FindFilesByMode(list, folder, mask, kSearchFullFlat);
}

void FindFilesToStrings(QStringList* list, const QString& folder, const QString& mask) {
  if (list != nullptr) FindFilesByMode(*list, folder, mask, kSearchFullFlat);
}

void FindFolders(const QString& folder, int mode, QStringList& list, bool processMessages) {
  list.clear();
  bool recursive = false;
  bool fullPaths = false;
  if (folder.isEmpty() || !WideDirectoryExists(folder) || !modeSwitches(mode, recursive, fullPaths)) return;
  const QString start = IncludeTrailingBackslashW(folder);
  collectFolders(start, platform::delimiterFor(start), recursive, processMessages, list);
  if (!fullPaths) stripPrefix(list, 0, start);
}

qint64 FindFilesExA(const QString& folder, const QString& mask, int mode, QStringList* upperList,
                    const QStringList* excludedFiles, const QStringList* excludedFolders, QStringList* foundList) {
  return findFilesWithExclusions(folder, mask, mode, upperList, excludedFiles, excludedFolders, foundList, true);
}

QString FindFirstMatchA(const QString& folder, const QString& mask) {
  const QStringList none;
  QStringList found;
  findFilesWithExclusions(folder, mask, kSearchFullFlat, nullptr, &none, &none, &found, false);
  return found.isEmpty() ? QString() : found.first();
}

QString FindFirstMatchUpperA(const QString& folder, const QString& mask, int mode) {
  const QStringList none;
  QStringList upper;
  FindFilesExA(folder, mask, mode, &upper, &none, &none, nullptr);
  return upper.isEmpty() ? QString() : upper.first();
}

int DeleteFolderTree(const QString& folder, bool removeFolder, bool keepFiles, QStringList* errors) {
  if (folder.isEmpty()) return 0;
  const QString dir = StripTrailingPathDelimiters(folder);
  if (platform::isSymbolicLink(dir)) {
    // The folder named is a link: what it points to lies outside the tree; only the link goes.
    if (removeFolder && !keepFiles && !WideDeleteFile(dir)) {
      noteError(errors);
      return 1;
    }
    return 0;
  }
  const QString prefix = IncludeTrailingBackslashW(folder);
  forEachEntry(prefix + QStringLiteral("*.*"), faAnyFile, [&](const TSearchRecW& rec) {
    if (isDotName(rec.Name)) return;
    const QString path = prefix + rec.Name;
    if (isRealFolder(rec)) {
      DeleteFolderTree(path, true, keepFiles, errors);
    } else {
      if (!keepFiles && !WideDeleteFile(path)) noteError(errors);
    }
    ProcessMessages();
  });
  if (!removeFolder || WideRemoveDir(dir)) return 0;
  const int error = platform::lastError();
  if (!WideDirectoryExists(dir)) return 0;
  platform::setLastError(error);
  noteError(errors);
  return 1;
}

bool DeleteFilesByMask(const QString& folder, const QString& mask, bool removeFolders, bool recursive) {
  // An empty name would mean the current folder, and a link a tree elsewhere: neither is the
  // folder the caller meant to clean.
  if (folder.isEmpty() || platform::isSymbolicLink(folder)) return true;
  QStringList files;
  FindFilesInFolderW(files, folder, mask, true, recursive, true);
  for (const QString& file : files) {
    WideDeleteFile(file);
    if (removeFolders) WideRemoveDir(WideExtractFileDir(file));
  }
  if (removeFolders) WideRemoveDir(folder);
  return true;
}

int DeleteFilesInFolderA(const QString& folder, const QString& mask) { return deleteMatching(folder, mask); }
