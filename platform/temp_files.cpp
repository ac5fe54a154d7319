// The system temporary folder, directory tests, exclusive creation of new files and unnamed
// temporary files (POSIX).
#include "platform/temp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace calmora::platform {

// $TMPDIR counts only when it is set, non-empty and names a directory; otherwise /tmp is used.
std::string SystemTempFolder() {
  std::string folder;
  if (const char* fromEnvironment = std::getenv("TMPDIR");
      fromEnvironment != nullptr && *fromEnvironment != '\0' && IsDirectory(fromEnvironment))
    folder = fromEnvironment;
  else
    folder = "/tmp";
  // folder is never empty here. With TMPDIR=/var/tmp the result is /var/tmp/, so callers can
  // append a file name directly.
  if (folder.back() != '/') folder += '/';
  return folder;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeDirectory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

TempFileCreation CreateFileExclusive(const std::string& path) {
  int fd;
  do {
    // Retried when a signal interrupts it; O_EXCL makes an existing name fail with EEXIST, which
    // becomes kNameTaken.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EEXIST ? TempFileCreation::kNameTaken : TempFileCreation::kFailed;
  // Only the new file's existence matters, so the descriptor is closed at once.
  close(fd);
  return TempFileCreation::kCreated;
}

int CreateUnnamedTempFile() {
  const std::string folder = SystemTempFolder();
  int fd;
  do {
    // O_TMPFILE opens a file without a name in that folder.
    fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  // File systems without unnamed files: a named one, unlinked at once.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
  const std::string pattern = folder + "calmora-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd = mkostemp(name.data(), O_CLOEXEC);
  // The name is removed at once, so the file vanishes on close just like an unnamed one.
  if (fd >= 0) unlink(name.data());
  return fd;
}

}  // namespace calmora::platform
