#pragma once
// Many small files written into one folder and read whole, in as few system calls as the kernel
// allows: the folder is opened once and each file is created relative to it (create, write,
// close), and a file is read by its size (open, size, read, close). The exchange folder's BLOB
// files are such files.

#include <QByteArray>
#include <QString>

namespace platform {

// A folder opened for creating files in it; closed with its last copy.
class CreateFolder {
 public:
  // Opens the folder; isOpen is false when it does not exist or is no folder.
  explicit CreateFolder(const QString& path);
  ~CreateFolder();
  CreateFolder(const CreateFolder&) = delete;
  CreateFolder& operator=(const CreateFolder&) = delete;
  bool isOpen() const { return fd_ >= 0; }

  enum class Result { Written, NotCreated, NotWritten };
  // Creates the file `name` (never one that exists) and writes the bytes; never synced.
  Result createWith(const char* name, const char* data, qint64 count) const;

 private:
  int fd_ = -1;
};

// The whole content of a file: a regular file up to the size it had when opened, anything else
// to its end. False (and no bytes) when it cannot be read.
bool readWholeFile(const QString& path, QByteArray& content);

}  // namespace platform
