/*
 * Lists and deletes files and folders by walking each tree folder by folder through FolderWalk
 * handles, so every entry is reached by its name in its open parent. The searches append paths
 * built by pathOf and, in relative modes, strip the start folder's path from the front afterwards.
 * The exclusion search keeps its switches, key sets, output lists and running total in one
 * ExclusionSearch value that its recursive visit shares. The deletes either remove entries while
 * listing them (clearFolder, deleteMatching) or collect them first and delete afterwards
 * (DeleteFilesByMask), and most pump ProcessMessages after each entry.
 */
#include "foundation/system/_4FilesSearch.h"

#include "foundation/base/ApplicationServices.h"
#include "foundation/base/UnicodeHelper.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/FolderWalk.h"
#include "foundation/system/_4Files.h"

#include "platform/FileLayer.h"
#include "platform/LastError.h"
#include "platform/PathConvention.h"
#include "platform/SystemInfo.h"

#include <QSet>

#include <utility>

namespace {

// Takes prefix off the front of the entries from index `from` on that start with it.
void stripPrefix(QStringList& list, qsizetype from, const QString& prefix) {
  // Only entries from index `from` on are touched, so entries that were in the list before a
  // search keep their form; an entry that does not start with the prefix stays whole.
  for (qsizetype i = from; i < list.size(); ++i)
    if (list[i].startsWith(prefix)) list[i].remove(0, prefix.size());
}

// Maps modes 0 to 3 onto the two switches; any other number returns false and leaves both switches
// as the caller set them. For example, mode 1 gives recursive true and fullPaths false, and mode 2
// gives both false.
bool modeSwitches(int mode, bool& recursive, bool& fullPaths) {
  if (mode < kSearchFullRecursive || mode > kSearchFullFlat) return false;
  recursive = mode == kSearchFullRecursive || mode == kSearchRelativeRecursive;
  fullPaths = mode == kSearchFullRecursive || mode == kSearchFullFlat;
  return true;
}

// The exclusion lists of FindFilesExA hold upper-cased paths written with "\" and are compared
// as given; the paths found are upper-cased (unless the case is kept) and written with "\" too.
QString exclusionKey(QString path) { return path.replace(QLatin1Char('/'), QLatin1Char('\\')); }

// A null list gives an empty set, so nothing is excluded. Only the delimiters are normalised and
// letter case is kept, so a lower-case entry never equals an upper-cased key.
QSet<QString> exclusionSet(const QStringList* list) {
  QSet<QString> keys;
  if (list != nullptr)
    for (const QString& entry : *list) keys.insert(exclusionKey(entry));
  return keys;
}

// State of one exclusion search: the switches and key sets are set before visit, and the lists and
// total are added to while visit recurses.
struct ExclusionSearch {
  QString maskFolder;
  QString nameMask;
  bool recursive = false;
  bool upperCase = true;
  // Length of the key folder without trailing delimiters; path.mid(length + 1) also skips one
  // delimiter. For example, key folder "C:\PRG\" gives 6, and "C:\PRG\DATA\A.DBF" keys as
  // "DATA\A.DBF".
  qsizetype programFolderLength = 0;
  QSet<QString> excludedFiles;
  QSet<QString> excludedFolders;
  QStringList* upperList = nullptr;
  QStringList* foundList = nullptr;
  qint64 total = 0;

  QString keyOf(const QString& path) const { return exclusionKey(upperCase ? WideUpperCase(path) : path); }
  bool isExcludedFolder(const QString& path) const {
    // Trailing delimiters are stripped first, so "C:\X\" and "C:\X" give the same key.
    return excludedFolders.contains(keyOf(StripTrailingPathDelimiters(path)));
  }

  void visit(const WalkFolderPtr& folder) {
    // The mask's folder part is opened below each visited folder; when it is missing, this folder
    // contributes no files, but recursion below still goes on.
    const WalkFolderPtr searched = openRelative(folder, maskFolder);
    // The exclusion is tested on the visited folder, not on the mask sub-folder searched inside
    // it.
    if (searched && !isExcludedFolder(folder->path)) {
      for (const platform::DirectoryEntry& entry : entriesOf(searched->handle, nameMask, faAnyFile)) {
        if ((entry.attributes & faDirectory) != 0 || entry.name.trimmed().isEmpty() || !isListable(*searched, entry) ||
            skipsSpecialFile(*searched, entry))
          continue;
        const QString path = pathOf(*searched, entry);
        // Excluded files are keyed by their path relative to the key folder, upper-cased when
        // upperCase is set.
        if (excludedFiles.contains(keyOf(path.mid(programFolderLength + 1)))) continue;
        // With upperCase false, this list gets the path as found.
        if (upperList != nullptr) upperList->append(upperCase ? WideUpperCase(path) : path);
        if (foundList != nullptr) foundList->append(path);
        total += entry.size;
      }
    }
    if (!recursive) return;
    // Sub-folders are listed separately with "*.*", so descent does not depend on the name mask.
    // Only real folders are entered, never links, and an excluded folder is pruned together with
    // everything below it.
    for (const platform::DirectoryEntry& entry : entriesOf(folder->handle, QStringLiteral("*.*"), faDirectory)) {
      if (!isRealFolder(entry) || !isListable(*folder, entry) || isExcludedFolder(pathOf(*folder, entry))) continue;
      if (const WalkFolderPtr sub = openSubFolder(folder, entry.nativeName)) visit(sub);
    }
  }
};

// A missing excluded-files list gives -1 before anything else; a bad mode or an unopenable folder
// gives 0. An empty folder name means the current folder.
qint64 findFilesWithExclusions(const QString& folder, const QString& mask, int mode, QStringList* upperList,
                               const QStringList* excludedFiles, const QStringList* excludedFolders,
                               QStringList* foundList, bool upperCase, const QString& keyFolder) {
  if (excludedFiles == nullptr) return -1;
  bool fullPaths = true;
  ExclusionSearch search;
  if (!modeSwitches(mode, search.recursive, fullPaths)) return 0;
  const WalkFolderPtr start = openWalk(folder.isEmpty() ? WideGetCurrentDir() : folder);
  if (!start) return 0;
  splitMask(mask, search.maskFolder, search.nameMask);
  search.upperCase = upperCase;
  search.programFolderLength = StripTrailingPathDelimiters(keyFolder).size();
  search.excludedFiles = exclusionSet(excludedFiles);
  search.excludedFolders = exclusionSet(excludedFolders);
  search.upperList = upperList;
  search.foundList = foundList;
  // The list sizes are taken now so that relative stripping touches only the entries this search
  // adds.
  const qsizetype upperFrom = upperList ? upperList->size() : 0;
  const qsizetype foundFrom = foundList ? foundList->size() : 0;
  search.visit(start);
  if (!fullPaths) {
    // The prefix is upper-cased the same way as the entries, so it matches them.
    if (upperList) stripPrefix(*upperList, upperFrom, upperCase ? WideUpperCase(start->path) : start->path);
    if (foundList) stripPrefix(*foundList, foundFrom, start->path);
  }
  return search.total;
}

// Appends a folder's direct sub-folders first, then recurses into each in turn. Links are listed
// but not entered, and pumping runs after each entry when asked.
void collectFolders(const WalkFolderPtr& folder, bool recursive, bool processMessages, QStringList& list) {
  QList<QByteArray> found;
  for (const platform::DirectoryEntry& entry : entriesOf(folder->handle, QStringLiteral("*.*"), faDirectory)) {
    if ((entry.attributes & faDirectory) != 0 && isListable(*folder, entry)) {
      list.append(pathOf(*folder, entry));
      // A linked folder is listed, but what it points to is no part of the tree.
      if (isRealFolder(entry)) found.append(entry.nativeName);
    }
    if (processMessages) ProcessMessages();
  }
  if (!recursive) return;
  for (const QByteArray& name : found)
    if (const WalkFolderPtr sub = openSubFolder(folder, name)) collectFolders(sub, recursive, processMessages, list);
}

// The error text of the last failure, added to the list when there is one.
void noteError(QStringList* errors) {
  const QString text = LastErrorTextShort();
  if (errors != nullptr && !text.isEmpty()) errors->append(text);
}

// Whether the folder's entry is still there after a failed removal, which stays the last error.
bool isStillThere(const platform::OpenFolder& folder, const QByteArray& name) {
  // The removal's error is saved and restored around entryStatus, so noteError reports the removal
  // failure, not the status check.
  const platform::Error error = platform::lastError();
  const bool there = folder.entryStatus(name, false).has_value();
  platform::setLastError(error);
  return there;
}

// Deletes what an open folder holds, as DeleteFolderTree describes.
void clearFolder(const platform::OpenFolder& folder, bool keepFiles, QStringList* errors) {
  // Real folders are emptied first and then removed; a removal failure counts only while the entry
  // is still there. A non-folder entry, links included, is deleted by name unless keepFiles, and
  // with keepFiles a non-empty folder fails to go and its error is noted.
  for (const platform::DirectoryEntry& entry : entriesOf(folder, QStringLiteral("*.*"), faAnyFile)) {
    if (isRealFolder(entry)) {
      {
        // The inner block ends sub's life before removeFolder runs on the same entry.
        const platform::OpenFolder sub = folder.subFolder(entry.nativeName);
        if (sub.isOpen()) clearFolder(sub, keepFiles, errors);
      }
      if (!folder.removeFolder(entry.nativeName) && isStillThere(folder, entry.nativeName)) noteError(errors);
    } else if (!keepFiles && !folder.deleteFile(entry.nativeName)) {
      noteError(errors);
    }
    ProcessMessages();
  }
}

// Returns 2 when the mask's folder part is missing or nothing matched, 1 when the search cannot
// start, else 0. Recursion into matching real folders ignores their results and removes no folder.
// Entries that carry the folder attribute but are not real folders are neither entered nor
// deleted.
int deleteMatching(const WalkFolderPtr& folder, const QString& maskFolder, const QString& nameMask) {
  const WalkFolderPtr searched = openRelative(folder, maskFolder);
  if (!searched) return 2;
  platform::DirectorySearch search(searched->handle, nameMask, faAnyFile);
  if (!search.isValid()) return 1;
  bool matched = false;
  while (const auto entry = search.next()) {
    if (entry->name == QLatin1String(".") || entry->name == QLatin1String("..")) continue;
    matched = true;
    if (isRealFolder(*entry)) {
      // The same mask folder part is passed on, so inside the sub-folder it is opened again below
      // it.
      if (const WalkFolderPtr sub = openSubFolder(searched, entry->nativeName)) deleteMatching(sub, maskFolder, nameMask);
    } else if ((entry->attributes & faDirectory) == 0) {
      searched->handle.deleteFile(entry->nativeName);
    }
    ProcessMessages();
  }
  return matched ? 0 : 2;
}

}  // namespace

void FindFilesInFolderW(QStringList& list, const QString& folder, const QString& mask, bool processMessages,
                        bool recursive, bool fullPaths) {
  const WalkFolderPtr start =
      walkFiles(folder, mask, {recursive, processMessages, true},
                [&](const WalkFolderPtr& in, const platform::DirectoryEntry& file) { list.append(pathOf(*in, file)); });
  // Stripping starts at index 0, so entries that were in the list before are stripped too.
  if (start && !fullPaths) stripPrefix(list, 0, start->path);
}

void FindFilesAndSizesW(QStringList& list, QList<qint64>& sizes, const QString& folder, const QString& mask) {
  walkFiles(folder, mask, {true, false, true}, [&](const WalkFolderPtr& in, const platform::DirectoryEntry& file) {
    list.append(pathOf(*in, file));
    sizes.append(file.size);
  });
}

void FindFilesByMode(QStringList& list, const QString& folder, const QString& mask, int mode) {
  bool recursive = false;
  bool fullPaths = false;
  // An invalid mode leaves the list unchanged.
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
  // An empty folder is refused before anything is opened, so it never means the current folder
  // here.
  if (folder.isEmpty() || !modeSwitches(mode, recursive, fullPaths)) return;
  const WalkFolderPtr start = openWalk(folder);
  if (!start) return;
  collectFolders(start, recursive, processMessages, list);
  if (!fullPaths) stripPrefix(list, 0, start->path);
}

qint64 FindFilesExA(const QString& folder, const QString& mask, int mode, QStringList* upperList,
                    const QStringList* excludedFiles, const QStringList* excludedFolders, QStringList* foundList) {
  // Keys are relative to the program's folder, and the found paths are upper-cased.
  return findFilesWithExclusions(folder, mask, mode, upperList, excludedFiles, excludedFolders, foundList, true, GetExeDir());
}

qint64 FindFilesExIn(const QString& keyFolder, const QString& folder, const QString& mask, int mode, QStringList* upperList,
                     const QStringList* excludedFiles, const QStringList* excludedFolders, QStringList* foundList) {
  return findFilesWithExclusions(folder, mask, mode, upperList, excludedFiles, excludedFolders, foundList, true, keyFolder);
}

QString FindFirstMatchA(const QString& folder, const QString& mask) {
  const QStringList none;
  QStringList found;
  // Letter case is kept, both exclusion lists are empty, and only the found list is filled.
  findFilesWithExclusions(folder, mask, kSearchFullFlat, nullptr, &none, &none, &found, false, GetExeDir());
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
  // For a link, only the link itself goes, and only when removeFolder is set and keepFiles is not;
  // otherwise nothing is done and the result is 0.
  if (platform::isSymbolicLink(dir)) {
    // The folder named is a link: what it points to lies outside the tree; only the link goes.
    if (removeFolder && !keepFiles && !WideDeleteFile(dir)) {
      noteError(errors);
      return 1;
    }
    return 0;
  }
  // Whatever a list or a configuration says: the system's own tree, or a user's whole home, is no
  // folder this system ever deletes.
  if (platform::isProtectedFolder(dir.isEmpty() ? QStringLiteral("/") : platform::toFileSystemPath(dir))) {
    qCWarning(lcFileWalk).noquote() << "Folder tree not deleted:" << folder << "is the root, a top folder of the system or a home";
    if (errors != nullptr) errors->append(folder + QStringLiteral(": a top folder of the system or a home folder is never deleted"));
    return 1;
  }
  {
    // The block closes the top handle before WideRemoveDir tries the folder.
    const platform::OpenFolder top = platform::OpenFolder::open(IncludeTrailingBackslashW(folder));
    if (top.isOpen()) clearFolder(top, keepFiles, errors);
  }
  if (!removeFolder || WideRemoveDir(dir)) return 0;
  // When the removal failed but the folder is gone anyway, the result is 0; otherwise the
  // removal's error is restored and noted.
  const platform::Error error = platform::lastError();
  if (!WideDirectoryExists(dir)) return 0;
  platform::setLastError(error);
  noteError(errors);
  return 1;
}

bool DeleteFilesByMask(const QString& folder, const QString& mask, bool removeFolders, bool recursive) {
  // An empty name would mean the current folder, and a link a tree elsewhere: neither is the
  // folder the caller meant to clean.
  if (folder.isEmpty() || platform::isSymbolicLink(folder)) return true;
  // Every file, also one no path could name: each is deleted by its name in its own folder.
  QList<std::pair<WalkFolderPtr, QByteArray>> files;
  // Entries are collected first and deleted afterwards, so no folder is changed while the walk is
  // still listing it.
  walkFiles(folder, mask, {recursive, true, false, true}, [&](const WalkFolderPtr& in, const platform::DirectoryEntry& file) {
    files.append({in, file.nativeName});
  });
  for (const auto& [in, name] : files) {
    in->handle.deleteFile(name);
    if (!removeFolders) continue;
    // A folder is tried after each of its files and fails while it still holds entries, so it goes
    // only after its last file. Files at the top level try the folder itself.
    if (in->parent)
      in->parent->handle.removeFolder(in->name);
    else
      WideRemoveDir(folder);
  }
  if (removeFolders) WideRemoveDir(folder);
  return true;
}

int DeleteFilesInFolderA(const QString& folder, const QString& mask) {
  // A link gives 1 and deletes nothing.
  if (platform::isSymbolicLink(folder)) return 1;
  const WalkFolderPtr start = openWalk(folder);
  if (!start) return 1;
  QString maskFolder;
  QString nameMask;
  splitMask(mask, maskFolder, nameMask);
  return deleteMatching(start, maskFolder, nameMask);
}
