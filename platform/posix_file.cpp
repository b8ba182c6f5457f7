#include "platform/posix_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <thread>
#include <utility>

namespace quelbrin {

namespace {

constexpr char kNameDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kTemporaryPrefix = ".quelbrin-";
constexpr std::size_t kNameRandomLength = 16;
constexpr std::string_view kTemporarySuffix = ".tmp";

std::string TemporaryNameIn(const std::string& folder) {
  static std::random_device random;
  std::string name = folder + "/";
  name += kTemporaryPrefix;
  for (std::size_t i = 0; i < kNameRandomLength; ++i) name += kNameDigits[random() % 36];
  name += kTemporarySuffix;
  return name;
}

// Temporary files that a killed writer left in `folder`. A live writer holds the lock on
// its file from before the file has a name until after the rename, so a file whose lock
// can be taken has no writer any more. Nothing else is ever removed.
void RemoveLeftoverTemporaryFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsTemporaryName(name)) continue;
    struct stat info {};
    // Only our own regular files; never through a link.
    if (::fstatat(::dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
      continue;
    }
    const FileDescriptor fd(::openat(::dirfd(dir), name.c_str(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (fd.get() < 0 || ::fstat(fd.get(), &opened) != 0 || opened.st_ino != info.st_ino ||
        opened.st_dev != info.st_dev || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      continue;
    }
    ::unlinkat(::dirfd(dir), name.c_str(), 0);
  }
  ::closedir(dir);
}

}  // namespace

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool FileDescriptor::Close() {
  const int fd = std::exchange(fd_, -1);
  return ::close(fd) == 0;
}

bool WriteAll(int fd, ByteView bytes, int& error) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolder(const std::string& path) {
  const FileDescriptor fd(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(n));
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  return path;  // a loop: the write fails on it like the system's own calls would
}

bool IsTemporaryName(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kNameRandomLength + kTemporarySuffix.size() ||
      !name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) {
    return false;
  }
  const std::string_view random = name.substr(kTemporaryPrefix.size(), kNameRandomLength);
  return random.find_first_not_of(std::string_view(kNameDigits, 36)) == std::string_view::npos;
}

ReplacementFile::ReplacementFile(std::string path, int& error) : path_(std::move(path)) {
  const std::string folder = FolderOf(path_);
  RemoveLeftoverTemporaryFiles(folder);
  fd_ = FileDescriptor(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (fd_.get() < 0) {
    // No unnamed files here (not every file system has them): a named one.
    for (int attempt = 0; attempt < 100; ++attempt) {
      name_ = TemporaryNameIn(folder);
      fd_ = FileDescriptor(
          ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (fd_.get() >= 0 || errno != EEXIST) break;
    }
    if (fd_.get() < 0) {
      error = errno;
      name_.clear();
      return;
    }
  }
  // Held on a second descriptor, so that closing the written one (to hear of a failed
  // write) still keeps the file locked against cleanup until it is renamed.
  if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0)
    lock_ = FileDescriptor(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
}

ReplacementFile::~ReplacementFile() {
  if (!name_.empty()) ::unlink(name_.c_str());
}

bool ReplacementFile::PutInPlace(int& error) {
  auto fail = [&] {
    error = errno;
    if (!name_.empty()) ::unlink(name_.c_str());
    name_.clear();
    fd_ = FileDescriptor();
    lock_ = FileDescriptor();
    return false;
  };
  if (::fsync(fd_.get()) != 0) return fail();
  if (name_.empty()) {
    // Through /proc, as linking the descriptor itself needs a privilege.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    const auto link = [&](const std::string& name) {
      return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
             ::linkat(fd_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
    };
    // A new file goes straight to its name: nothing is there to replace, and no
    // temporary name is ever seen.
    if (link(path_)) {
      if (!fd_.Close()) return fail();
      lock_ = FileDescriptor();
      SyncFolder(path_);
      return true;
    }
    if (errno != EEXIST) return fail();
    // The name comes only now, just before the rename.
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = TemporaryNameIn(FolderOf(path_));
      if (link(name)) {
        name_ = std::move(name);
        break;
      }
      if (errno != EEXIST) return fail();
    }
    if (name_.empty()) return fail();
  }
  if (!fd_.Close()) return fail();
  if (::rename(name_.c_str(), path_.c_str()) != 0) return fail();
  name_.clear();
  lock_ = FileDescriptor();
  SyncFolder(path_);
  return true;
}

FileLock::FileLock(const std::string& path, std::chrono::milliseconds wait) {
  const std::string name = path + ".lock";
  fd_ = FileDescriptor(::open(
      name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600));
  if (fd_.get() < 0) return;
  // One made by an earlier version for everyone to read; another user's stays as it is.
  struct stat info {};
  if (::fstat(fd_.get(), &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 0077) != 0)
    ::fchmod(fd_.get(), 0600);
  const auto giveUp = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      fd_ = FileDescriptor();  // no lock to be had here: as if there were no lock file
      return;
    }
    if (std::chrono::steady_clock::now() > giveUp) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace quelbrin
