#pragma once

// The small file-system steps that the settings writer and Open/Save As share.

#include <string>

#include "bytes.h"

namespace quelbrin {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now: a failed close can be a failed write (on network file systems).
  bool Close();

 private:
  int fd_;
};

// Writes every byte, through interruptions; on failure `error` holds the errno.
bool WriteAll(int fd, ByteView bytes, int& error);

// The folder part of a path: "." for a bare name, "/" for a file in the root.
std::string FolderOf(const std::string& path);

// Makes a rename in `path`'s folder durable. The new file is complete either way, so a
// failure here is not a failed write.
void SyncFolder(const std::string& path);

// A new, empty file beside `path` under a name no other file has: created exclusively, so
// that nothing planted there (a symlink least of all) is ever opened, with the mode a new
// file gets (0666 less the umask). Gives its name; on failure `error` holds the errno.
FileDescriptor CreateTemporaryBeside(const std::string& path, std::string& name, int& error);

}  // namespace quelbrin
