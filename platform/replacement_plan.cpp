// PlanReplacement: which file a save by name replaces, and by which way.
#include "platform/replacement_plan.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace calmora::platform {

namespace {

// The kernel's own bound on the links one name may pass through.
constexpr int kMostLinks = 40;

// The folder part of a path with its '/', or "" for a bare name.
std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool FolderTakesNewNames(const std::string& path) {
  const std::string folder = FolderPart(path);
  return ::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) ==
         0;
}

// Whether the process may rename over others' files in a sticky folder (CAP_FOWNER, which root
// has unless it gave it up). Asked of the kernel directly: the C library offers no call for it.
bool OverridesStickyFolders() {
  __user_cap_header_struct header {};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] {};
  if (::syscall(SYS_capget, &header, sets) != 0) return ::geteuid() == 0;
  return (sets[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}

// A sticky folder lets a name of its own be replaced only by the owner of the file there, the
// owner of the folder, or a process with the right above; the rename of any other would be
// refused (EPERM), while the file itself may still be open to writing.
bool StickyFolderRefusesRename(const std::string& path, const struct stat& file) {
  const std::string folder = FolderPart(path);
  struct stat info {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0 || (info.st_mode & S_ISVTX) == 0)
    return false;
  const uid_t user = ::geteuid();
  return user != file.st_uid && user != info.st_uid && !OverridesStickyFolders();
}

// The text of a symbolic link; false with errno set when it cannot be read.
bool LinkText(const std::string& link, std::string& text) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) < buffer.size()) {
      text.assign(buffer.data(), static_cast<size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Follows the links of the name's last part to the name they end in: an open would write the
// file of that name, and a rename over the link itself would turn the link into a file. A
// relative link text counts from the link's own folder. Folders on the way are left to the
// kernel, which reaches them the same way whichever call comes later.
std::string FinalName(const std::string& fileName, int& error) {
  std::string name = fileName;
  for (int links = 0; links < kMostLinks; ++links) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return name;
    std::string text;
    if (!LinkText(name, text)) {
      error = errno;
      return name;
    }
    name = !text.empty() && text.front() == '/' ? text : FolderPart(name) + text;
  }
  error = ELOOP;
  return name;
}

}  // namespace

ReplacementPlan PlanReplacement(const std::string& fileName) {
  ReplacementPlan plan;
  if (fileName.empty()) {
    plan.Error = ENOENT;
    return plan;
  }
  plan.Target = FinalName(fileName, plan.Error);
  struct stat info {};
  if (plan.Error != 0 || ::stat(plan.Target.c_str(), &info) != 0) {
    // No file there yet is fine: the new one is made beside it, or not at all where its folder
    // takes no new names. A folder on the way that is missing or closed is not.
    if (plan.Error == 0 && errno != ENOENT) plan.Error = errno;
    return plan;
  }
  if (S_ISDIR(info.st_mode)) {
    plan.Error = EISDIR;
  } else if (::faccessat(AT_FDCWD, plan.Target.c_str(), W_OK, AT_EACCESS) != 0) {
    plan.Error = errno;  // neither way may slip past the file's own permissions
  } else if (!S_ISREG(info.st_mode)) {
    plan.Way = ReplacementWay::kThrough;
  } else if (!FolderTakesNewNames(plan.Target) || StickyFolderRefusesRename(plan.Target, info)) {
    plan.Way = ReplacementWay::kOverwrite;
  }
  return plan;
}

}  // namespace calmora::platform
