// FileReplacement: temporary file beside the target, renamed over it when whole, or staged and
// copied into it in place.
#include "platform/file_replacement.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/file_overwrite.h"
#include "platform/replacement_plan.h"

namespace calmora::platform {

namespace {

// The process's file-creation mask, read without changing it: umask() can only be asked
// by setting it, which would race with any other thread creating a file.
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

std::string ErrorReason(int error) { return std::strerror(error); }

}  // namespace

FileReplacement::FileReplacement() = default;

FileReplacement::~FileReplacement() {
  if (!temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
}

const std::string& FileReplacement::TemporaryPath() const {
  return overwrite_ != nullptr ? overwrite_->StagingPath() : temporaryPath_;
}

bool FileReplacement::Create(const std::string& fileName, const std::string& suffix,
                             std::string& error) {
  return Create(PlanReplacement(fileName), suffix, error);
}

bool FileReplacement::Create(const ReplacementPlan& plan, const std::string& suffix,
                             std::string& error) {
  if (plan.Error != 0) {
    error = ErrorReason(plan.Error);
    return false;
  }
  if (plan.Way == ReplacementWay::kOverwrite) {
    auto overwrite = std::make_unique<FileOverwrite>();
    if (!overwrite->OpenNamed(plan, suffix, error)) return false;
    overwrite_ = std::move(overwrite);
    target_ = plan.Target;
    return true;
  }
  // A device or a pipe under the name is replaced like a file: the contents are for a file.
  const std::string& target = plan.Target;
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  // Short, so that a name the target's folder still takes fits as a temporary name too.
  std::string pattern = folder + ".calmora-XXXXXX" + suffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) {
    error = ErrorReason(errno);
    return false;
  }
  // mkstemps makes the file private; the result is to look like any file written there. The
  // plan's target is no link: one put there since lends it no mode.
  mode_t mode = 0666 & ~CurrentUmask();
  struct stat earlier {};
  if (::lstat(target.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode))
    mode = earlier.st_mode & 07777;
  const bool modeSet = ::fchmod(fd, mode) == 0;
  const int modeError = errno;
  ::close(fd);
  temporaryPath_.assign(name.data());
  target_ = target;
  if (!modeSet) {
    error = ErrorReason(modeError);
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    return false;
  }
  return true;
}

bool FileReplacement::Commit(std::string& error) {
  if (overwrite_ != nullptr) {
    const bool committed = overwrite_->Commit(error);
    overwrite_.reset();  // closes the target and removes the staged file
    return committed;
  }
  if (temporaryPath_.empty()) {
    error = ErrorReason(ENOENT);
    return false;
  }
  if (::rename(temporaryPath_.c_str(), target_.c_str()) != 0) {
    error = ErrorReason(errno);
    ::unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    return false;
  }
  temporaryPath_.clear();
  return true;
}

}  // namespace calmora::platform
