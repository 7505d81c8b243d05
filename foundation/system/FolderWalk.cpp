/*
 * Walks folder trees by open folder handles. walkFiles opens the start folder and splits the mask
 * into a folder part and a name mask. FileWalk::visit then searches the mask's folder below each
 * visited folder and hands every acceptable file to the visitor. Each folder's files are visited
 * before its sub-folders, which are visited depth first. Sub-folders are found in the same search
 * when the mask matches every name, and in a second search otherwise. Each WalkFolder keeps its
 * parent alive through a shared pointer. Its path and nameable flag are built from the parent's,
 * so a name that cannot stand in a path marks the whole subtree below it.
 */
#include "foundation/system/FolderWalk.h"

#include "foundation/base/ApplicationServices.h"
#include "foundation/base/_4UniFiles.h"
#include "foundation/system/_4Files.h"

#include "platform/PathConvention.h"

#include <QFile>

Q_LOGGING_CATEGORY(lcFileWalk, "korvane.files")

namespace {

bool isDotName(const QString& name) { return name == QLatin1String(".") || name == QLatin1String(".."); }

// visitFile is a reference to walkFiles' parameter, which outlives the walk.
struct FileWalk {
  QString maskFolder;
  QString nameMask;
  FileWalkOptions options;
  const FileVisitor& visitFile;

  // Whether the mask matches every name: one pass over a folder then finds its files and its
  // sub-folders.
  bool matchesEveryName() const {
    // For example, the mask "*.txt" or "sub\*" is not every name, so sub-folders need the second
    // search.
    return maskFolder.isEmpty() && (nameMask == QLatin1String("*") || nameMask == QLatin1String("*.*"));
  }
  bool descendsInto(const WalkFolder& folder, const platform::DirectoryEntry& entry) const {
    return isRealFolder(entry) && (!options.listing || isListable(folder, entry));
  }

  void visit(const WalkFolderPtr& folder) {
    const bool everyName = matchesEveryName();
    // An empty maskFolder has no parts, so openRelative returns folder itself.
    const WalkFolderPtr searched = openRelative(folder, maskFolder);
    QList<QByteArray> subFolders;
    if (searched) {
      for (const platform::DirectoryEntry& entry : entriesOf(searched->handle, nameMask, faAnyFile)) {
        if ((entry.attributes & faDirectory) == 0) {
          if (!entry.name.trimmed().isEmpty() && (!options.listing || isListable(*searched, entry)) &&
              (options.specialFiles || !skipsSpecialFile(*searched, entry)))
            visitFile(searched, entry);
        } else if (everyName && descendsInto(*folder, entry)) {
          // The raw bytes are kept so that the sub-folder is opened by its real name, even one
          // that does not decode as text.
          subFolders << entry.nativeName;
        }
        if (options.processMessages) ProcessMessages();
      }
    }
    if (!options.recursive) return;
    if (!everyName) {
      // Folders found by the name mask are dropped; the second search lists every real sub-folder,
      // whether or not the mask matches it.
      subFolders.clear();
      for (const platform::DirectoryEntry& entry : entriesOf(folder->handle, QStringLiteral("*.*"), faDirectory))
        if (descendsInto(*folder, entry)) subFolders << entry.nativeName;
    }
    // The sub-folders are collected before any is entered, so a folder's own files are all visited
    // first. A sub-folder that cannot be opened is skipped silently.
    for (const QByteArray& name : subFolders)
      if (const WalkFolderPtr sub = openSubFolder(folder, name)) visit(sub);
  }
};

}  // namespace

WalkFolderPtr openWalk(const QString& folder) {
  platform::OpenFolder handle = platform::OpenFolder::open(folder);
  if (!handle.isOpen()) return nullptr;
  auto start = std::make_shared<WalkFolder>();
  start->handle = std::move(handle);
  start->delimiter = platform::delimiterFor(folder);
  // Any trailing delimiters are replaced by exactly one; for example, "/srv/data//" with delimiter
  // "/" gives "/srv/data/".
  start->path = StripTrailingPathDelimiters(folder) + start->delimiter;
  return start;
}

WalkFolderPtr openSubFolder(const WalkFolderPtr& folder, const QByteArray& name) {
  platform::OpenFolder handle = folder->handle.subFolder(name);
  if (!handle.isOpen()) return nullptr;
  auto sub = std::make_shared<WalkFolder>();
  sub->handle = std::move(handle);
  sub->parent = folder;
  sub->name = name;
  sub->delimiter = folder->delimiter;
  sub->path = folder->path + QFile::decodeName(name) + folder->delimiter;
  // Once one name on the way down cannot stand in a path, every folder below is unnameable.
  sub->nameable = folder->nameable && isNameable(name);
  return sub;
}

WalkFolderPtr openRelative(const WalkFolderPtr& folder, const QString& relative) {
  if (IsAbsolutePath(relative)) return nullptr;
  WalkFolderPtr current = folder;
  // Empty parts from doubled or trailing delimiters are skipped, so "sub//deeper/" opens two
  // steps.
  for (const QString& part : platform::toFileSystemPath(relative).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    // An upward step is refused instead of being followed, so a walk never leaves the folder it
    // was given.
    if (part == QLatin1String("..")) return nullptr;
    current = openSubFolder(current, QFile::encodeName(part));
    if (!current) return nullptr;
  }
  return current;
}

QList<platform::DirectoryEntry> entriesOf(const platform::OpenFolder& folder, const QString& mask, int attributes) {
  QList<platform::DirectoryEntry> entries;
  platform::DirectorySearch search(folder, mask, attributes);
  while (auto entry = search.next())
    if (!isDotName(entry->name)) entries.append(std::move(*entry));
  return entries;
}

bool isRealFolder(const platform::DirectoryEntry& entry) {
  return (entry.attributes & faDirectory) != 0 && (entry.attributes & faSymLink) == 0;
}

bool isNameable(const QByteArray& name) {
  // A name passes only if decoding and re-encoding gives the same bytes and it holds no backslash.
  // Bytes that are not valid text fail the round trip.
  return !name.contains('\\') && QFile::encodeName(QFile::decodeName(name)) == name;
}

QString pathOf(const WalkFolder& folder, const platform::DirectoryEntry& entry) { return folder.path + entry.name; }

bool isListable(const WalkFolder& folder, const platform::DirectoryEntry& entry) {
  if (!folder.nameable) return false;
  if (isNameable(entry.nativeName)) return true;
  // Only the entry is logged; an entry below an unnameable folder returned false earlier, without
  // a log line.
  qCWarning(lcFileWalk).noquote() << pathOf(folder, entry)
                                  << "is left out of the list: its name cannot stand in a path of the system";
  return false;
}

bool isSpecialFile(const platform::DirectoryEntry& entry) {
  return (entry.attributes & faDirectory) == 0 && (entry.attributes & faSysFile) != 0;
}

bool skipsSpecialFile(const WalkFolder& folder, const platform::DirectoryEntry& entry) {
  if (!isSpecialFile(entry)) return false;
  qCWarning(lcFileWalk).noquote() << pathOf(folder, entry)
                                  << "is skipped: a pipe, a device, a socket or a link to none of these is no file to read";
  return true;
}

void splitMask(const QString& mask, QString& folderPart, QString& nameMask) {
  const QString full = mask.isEmpty() ? QStringLiteral("*.*") : mask;
  // For example, "sub\*.txt" gives the folder part "sub\" and the name mask "*.txt". An empty mask
  // gives an empty folder part and "*.*".
  folderPart = WideExtractFilePath(full, QStringLiteral("\\"));
  nameMask = full.mid(folderPart.size());
}

WalkFolderPtr walkFiles(const QString& folder, const QString& mask, const FileWalkOptions& options,
                        const FileVisitor& visit) {
  // A start folder that cannot be opened returns null before anything is visited.
  const WalkFolderPtr start = openWalk(folder.isEmpty() ? WideGetCurrentDir() : folder);
  if (!start) return nullptr;
  // The mask fields start empty and are filled by splitMask before the walk begins.
  FileWalk walk{QString(), QString(), options, visit};
  splitMask(mask, walk.maskFolder, walk.nameMask);
  walk.visit(start);
  return start;
}
