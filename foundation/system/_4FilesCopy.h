#pragma once
// Copying folder trees of the _4Files unit, and joining numbered part files.

#include "foundation/base/ProgressControl.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// Copies every file below one folder to the same place below another, file by file as
// CopyFileWithProgress does, in the order FindFilesInFolderW lists them.
//
// Both trees are worked on folder by folder, each file by its name in its folder (FolderWalk.h):
// a name is copied as it is, "\" included, to the same name below the target, and never lands
// anywhere else. A link in the target (a folder or a file) is never written through: a folder
// linked there fails its files, a linked file is replaced by the copy. A link in the source is
// copied as its file only where that file lies in the source tree; a link leading out of it is
// left alone and logged, so that no file from elsewhere -- another user's private file -- ends up
// where others can read it.
class TVQPathCopy {
 public:
  // Called once before the copy with the position 0 and the maximum, when no bar is set.
  using TProgressEvent = std::function<void(TVQPathCopy& sender, int position, int maximum)>;
  // Called when the copy of one file fails, with the failure's message, the number 2 and the
  // value 1.
  using TErrorEvent = std::function<void(TVQPathCopy& sender, const QString& message, int number, int value)>;

  TVQPathCopy() = default;
  virtual ~TVQPathCopy() = default;
  TVQPathCopy(const TVQPathCopy&) = delete;
  TVQPathCopy& operator=(const TVQPathCopy&) = delete;

  // Copies the tree below source to target. The bar (when set) is shown during the copy with
  // the bytes done, and hidden afterwards; while the application is minimised, its title shows
  // the title prefix and the percentage done, and gets its own title back at the end. A file
  // that fails is reported to OnError and the copy goes on with the next one. False when a name
  // is empty, when a file failed, or when Abort was set (the copy stops after the current file).
  bool Execute(const QString& source, const QString& target);

  // A copy of the tree without the excluded paths (relative to the source) and with a bar.
  static bool CopyFolderTreeEx(const QString& source, const QString& target, IProgressControl* bar,
                               const QStringList& excluded);
  static bool CopyFolderTreeWithBar(const QString& source, const QString& target, IProgressControl* bar);

  const QString& TitlePrefix() const { return titlePrefix_; }
  void SetTitlePrefix(const QString& prefix) { titlePrefix_ = prefix; }
  IProgressControl* ProgressBar() const { return progressBar_; }
  void SetProgressBar(IProgressControl* bar) { progressBar_ = bar; }
  void SetOnProgress(TProgressEvent handler) { onProgress_ = std::move(handler); }
  void SetOnError(TErrorEvent handler) { onError_ = std::move(handler); }
  // Set by an event handler or a handler of a pumped event: the copy stops after the current
  // file. Execute clears it when it starts.
  bool Abort() const { return abort_; }
  void SetAbort(bool abort) { abort_ = abort; }
  // Copy a file only when the target is missing or older than the source.
  bool OnlyNewer() const { return onlyNewer_; }
  void SetOnlyNewer(bool onlyNewer) { onlyNewer_ = onlyNewer; }
  // Paths relative to the source folder that are not copied: a file, or a folder with
  // everything below it. Compared by letter case, with "\" and "/" the same.
  QStringList& Exclusions() { return exclusions_; }

 private:
  QString titlePrefix_;
  IProgressControl* progressBar_ = nullptr;
  TProgressEvent onProgress_;
  TErrorEvent onError_;
  bool abort_ = false;
  bool onlyNewer_ = false;
  QStringList exclusions_;
};

// TVQPathCopy::CopyFolderTreeWithBar without a bar.
bool CopyFolderTree(const QString& source, const QString& target);

// Every file below the source folder (full paths, recursive, as FindFilesInFolderW lists them)
// into sourceList, and for each the same path below the target folder into targetList (both
// lists are added to); the total of their sizes.
qint64 ListFolderTree(const QString& source, const QString& target, QStringList& sourceList, QStringList& targetList);

// Joins the parts of a split file: the first part ("x.001") and then "x.002", "x.003", ... as
// long as the next one exists, each appended to the target (created anew) and deleted after.
// The bar, when given, counts the parts. Always true; raises the file stream's errors when the
// target cannot be created or a part cannot be read.
bool JoinSplitFiles(const QString& firstPart, const QString& target, IProgressControl* bar);
