#pragma once

// The small file-system steps that the settings writer and Open/Save As share.

#include <chrono>
#include <string>
#include <string_view>

#include "engine/bytes.h"

namespace quelbrin {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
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

// The file a path names: a symlink is followed to its target, also to one that does not
// exist yet, so that writing keeps the link and changes (or creates) the file it points to.
std::string FollowLinks(std::string path);

// The name form of our temporary files: ".quelbrin-XXXXXXXXXXXXXXXX.tmp", sixteen of 0-9
// and a-z in place of the Xs. No other name is ever removed as a leftover.
bool IsTemporaryName(std::string_view name);

// A new file that takes the place of the file at `path` once it is whole. Where the file
// system allows, it has no name while it is written, so that a writer killed on the way
// leaves nothing behind, and where nothing is at `path` yet it is linked straight to it;
// elsewhere it is created exclusively under a temporary name (so that nothing planted
// there, a symlink least of all, is ever opened). The writer holds a lock (flock) on the
// file until the rename; the temporary files in the folder whose lock can be taken were
// left by killed writers and are removed first. The mode is that of a new file (0666 less
// the umask).
class ReplacementFile {
 public:
  // Check fd(): below 0 when no file could be made, with the errno in `error`.
  ReplacementFile(std::string path, int& error);
  // Discards the file unless it was put in place.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  int fd() const { return fd_.get(); }
  // Syncs the file, gives it its temporary name if it has none, and renames it over the
  // path. On failure `error` holds the errno, and the file is discarded.
  bool PutInPlace(int& error);

 private:
  std::string path_;
  std::string name_;  // empty while the file has no name
  FileDescriptor fd_;
  FileDescriptor lock_;  // the same open file, locked until the rename
};

// An advisory lock (flock) on "<path>.lock", held from construction until destruction, so
// that read-modify-replace cycles of the file at `path` by several processes take turns.
// The lock file is the user's alone (0600). Where the lock file cannot be made, the work
// goes on without it: the lock only orders writers that all take it. Where it is made but
// another holds the lock for longer than `wait`, Busy() says so.
class FileLock {
 public:
  FileLock(const std::string& path, std::chrono::milliseconds wait);
  bool Held() const { return held_; }
  bool Busy() const { return fd_.get() >= 0 && !held_; }

 private:
  FileDescriptor fd_;
  bool held_ = false;
};

}  // namespace quelbrin
