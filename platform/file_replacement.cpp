// FileReplacement over POSIX: the new file is made beside its target with O_EXCL under a name
// of its own, and rename(2) swaps it in, which readers of the target see as one step.
#include "platform/file_replacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace calmora::platform {

namespace {

// Names tried before giving up when every one is taken.
constexpr int kNameAttempts = 100;
// The target's own name is kept in the temporary one up to this many bytes, so that a long
// name still leaves room for the prefix and suffix within the system's limit.
constexpr size_t kKeptNameBytes = 200;

// Six letters or digits, different on every call.
std::string RandomSuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<uint64_t> counter{0};
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
    bits = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  bits ^= counter.fetch_add(0x9E3779B97F4A7C15u);
  std::string suffix;
  for (int i = 0; i < 6; ++i, bits /= sizeof kLetters - 1)
    suffix += kLetters[bits % (sizeof kLetters - 1)];
  return suffix;
}

// ".name.XXXXXX" in the target's folder: hidden, and beside the target, so that the rename
// never crosses file systems.
std::string TemporaryNameFor(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = target.substr(folder.size()).substr(0, kKeptNameBytes);
  return folder + "." + name + "." + RandomSuffix();
}

FileHandle OpenRetrying(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The file a symbolic link finally names, so that the link stays; the path itself when it is no
// link or when the link leads nowhere.
std::string FollowedLink(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  return resolved != nullptr ? std::string(resolved.get()) : path;
}

}  // namespace

FileReplacement::FileReplacement(const std::string& path) : target_(FollowedLink(path)) {
  if (path.empty()) {
    errno = ENOENT;
    return;
  }
  struct stat info {};
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return;  // a folder on the way that is missing or closed
  if (exists && S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return;
  }
  // A device or a pipe is written as it always was, through the name; so is a link that leads
  // nowhere, which an open follows to make the file it names.
  struct stat linkInfo {};
  const bool danglingLink = !exists && ::lstat(target_.c_str(), &linkInfo) == 0;
  const bool inPlace = (exists && !S_ISREG(info.st_mode)) || danglingLink;
  // Creating over it would have failed: the rename must not slip past its permissions.
  if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return;
  if (!inPlace) {
    keptMode_ = exists ? static_cast<int>(info.st_mode & 07777) : -1;
    // Until the permissions of the replaced file are given, only the owner may look inside;
    // a new name gets the usual permissions less the umask at once.
    const mode_t mode = exists ? 0600 : 0666;
    for (int attempt = 0; attempt < kNameAttempts && handle_ < 0; ++attempt) {
      temporary_ = TemporaryNameFor(target_);
      handle_ = OpenRetrying(temporary_, O_RDWR | O_CREAT | O_EXCL, mode);
      if (handle_ < 0 && errno != EEXIST) break;
    }
    if (handle_ >= 0) return;
    temporary_.clear();
    // A folder closed to new names around a file open to writing: the file can still be
    // saved as before, only no longer in one step.
    if (!exists || (errno != EACCES && errno != EPERM)) return;
  }
  handle_ = OpenRetrying(target_, O_RDWR | O_CREAT | O_TRUNC, 0666);
}

FileReplacement::~FileReplacement() {
  if (handle_ >= 0) ::close(handle_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

bool FileReplacement::Commit() {
  if (handle_ < 0) {
    errno = EBADF;
    return false;
  }
  if (committed_ || temporary_.empty()) return committed_ = true;
  if (keptMode_ >= 0 && ::fchmod(handle_, static_cast<mode_t>(keptMode_)) != 0) return false;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  return committed_ = true;
}

}  // namespace calmora::platform
