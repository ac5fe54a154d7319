// PlanReplacement: which file a save by name replaces, and by which way.
#include "platform/replacement_plan.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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

// A link in a folder that is sticky and open to everyone's new names (as /tmp) may have been
// planted by another user, to lead a save to a file of the caller's: it is followed only when it
// is the caller's own or the folder owner's. The kernel applies this rule to the links it passes
// (fs.protected_symlinks) only where the machine turns it on, and never to a chain walked by
// hand, as here. `folder` is the link's folder, reached without links.
bool MayFollow(const std::string& folder, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return true;
  struct stat info {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0) return false;
  const bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == info.st_uid;
}

// The length of the leading '/'s of a path: the root folder of an absolute path.
size_t RootLength(const std::string& path) {
  return std::min(path.find_first_not_of('/'), path.size());
}

// Walks the name part by part, as the kernel resolves it, and follows each link on the way under
// the rule of MayFollow: links among the folders as well as in the last part, in the name and in
// the links' texts, since the kernel would pass those unguarded. The answer is the name a save
// writes: its folders hold no link and its last part is none, so an open writes that file and a
// rename onto it keeps every link. A relative link text counts from the link's own folder. Parts
// that are no link are kept as written; past a missing part the rest is kept as it stands, for
// the caller's stat to report.
std::string FinalName(const std::string& fileName, int& error) {
  std::string reached = fileName.substr(0, RootLength(fileName));  // walked, no link in it
  std::string rest = fileName.substr(reached.size());               // still to walk
  int links = 0;
  while (!rest.empty()) {
    const size_t partEnd = std::min(rest.find('/'), rest.size());
    const std::string name = reached + rest.substr(0, partEnd);
    struct stat info {};
    if (::lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      // The part with the '/'s after it.
      const size_t walked = std::min(rest.find_first_not_of('/', partEnd), rest.size());
      reached += rest.substr(0, walked);
      rest.erase(0, walked);
      continue;
    }
    if (++links > kMostLinks) {
      error = ELOOP;
    } else if (!MayFollow(reached, info)) {
      error = EACCES;
    } else if (std::string text; !LinkText(name, text)) {
      error = errno;
    } else if (text.empty()) {
      error = ENOENT;  // as the kernel answers for a link that names nothing
    } else {
      // The text takes the link's place; an absolute one starts again from the root.
      const size_t root = RootLength(text);
      if (root > 0) reached = text.substr(0, root);
      rest = text.substr(root) + rest.substr(partEnd);
      continue;
    }
    return reached + rest;
  }
  return reached;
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
  plan.Device = info.st_dev;
  plan.Inode = info.st_ino;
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

int OpenPlannedTarget(const ReplacementPlan& plan) {
  // Without O_NOFOLLOW a link planted under the name between plan and open would be followed.
  int file;
  do {
    file = ::open(plan.Target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  } while (file < 0 && errno == EINTR);
  if (file < 0) return -1;
  struct stat info {};
  const bool known = ::fstat(file, &info) == 0;
  if (!known || info.st_dev != plan.Device || info.st_ino != plan.Inode) {
    const int reason = known ? EAGAIN : errno;
    ::close(file);
    errno = reason;
    return -1;
  }
  return file;
}

}  // namespace calmora::platform
