// FileOverwrite: staged contents copied over a file in place, after its new length is secured.
#include "platform/file_overwrite.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/replacement_plan.h"
#include "platform/temp_files.h"

namespace calmora::platform {

namespace {

// False for a length past the process's file-size limit. Asked before the file is touched:
// growing it past the limit raises SIGXFSZ, which ends a program that does not ignore it, and
// a copy would stop there with the old bytes already overwritten.
bool WithinFileSizeLimit(off_t length) {
  rlimit limit {};
  return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
         static_cast<rlim_t>(length) <= limit.rlim_cur;
}

// Allocates every block of the first `length` bytes (holes of a sparse file included), so
// that writing them cannot run out of space; 0 or the reason it was refused.
int SecureRoom(FileHandle file, off_t length) {
  int refused;
  do {
    refused = ::posix_fallocate(file, 0, length);
  } while (refused == EINTR);
  return refused;
}

// Copies `length` bytes from the start of one file to the start of the other.
bool CopyBytes(FileHandle from, FileHandle to, int64_t length) {
  FileStream source(from, false), destination(to, false);
  source.Seek(0, FileSeekFrom::kBeginning);
  destination.Seek(0, FileSeekFrom::kBeginning);
  std::vector<char> buffer(1 << 16);
  for (int64_t done = 0; done < length;) {
    const int64_t chunk = std::min<int64_t>(length - done, static_cast<int64_t>(buffer.size()));
    if (source.Read(buffer.data(), chunk) != chunk) return false;
    if (destination.Write(buffer.data(), chunk) != chunk) return false;
    done += chunk;
  }
  return true;
}

}  // namespace

FileOverwrite::~FileOverwrite() {
  CloseFileHandle(staging_);
  CloseFileHandle(target_);
  if (!stagingPath_.empty()) ::unlink(stagingPath_.c_str());
}

bool FileOverwrite::OpenTarget(const ReplacementPlan& plan, std::string& error) {
  // Read access too: posix_fallocate reads the file where the file system cannot allocate.
  // Never O_CREAT: where the system protects files in sticky folders, it refuses an open that
  // may create a file of another user there, even one that exists.
  target_ = OpenPlannedTarget(plan);
  if (target_ == kInvalidFileHandle) error = SystemErrorText(errno);
  return target_ != kInvalidFileHandle;
}

bool FileOverwrite::Open(const ReplacementPlan& plan, std::string& error) {
  if (!OpenTarget(plan, error)) return false;
  staging_ = CreateUnnamedTempFile();
  if (staging_ == kInvalidFileHandle) error = SystemErrorText(errno);
  return staging_ != kInvalidFileHandle;
}

bool FileOverwrite::OpenNamed(const ReplacementPlan& plan, const std::string& suffix,
                              std::string& error) {
  if (!OpenTarget(plan, error)) return false;
  const std::string pattern = SystemTempFolder() + "calmora-XXXXXX" + suffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) {
    error = SystemErrorText(errno);
    return false;
  }
  staging_ = fd;
  stagingPath_.assign(name.data());
  return true;
}

bool FileOverwrite::Commit(std::string& error) {
  // A transfer that stopped short without an error of its own counts as an input/output error.
  const auto fail = [&error](int reason) {
    error = SystemErrorText(reason != 0 ? reason : EIO);
    return false;
  };
  if (!stagingPath_.empty()) {
    // The writer had only the name: whatever stands under it now is what it wrote.
    CloseFileHandle(staging_);
    staging_ = OpenExistingFile(stagingPath_, FileAccess::Read);
    if (staging_ == kInvalidFileHandle) return fail(errno);
  }
  struct stat staged {}, earlier {};
  if (staging_ == kInvalidFileHandle || ::fstat(staging_, &staged) != 0 ||
      ::fstat(target_, &earlier) != 0)
    return fail(staging_ == kInvalidFileHandle ? EBADF : errno);
  const off_t length = staged.st_size;
  if (!WithinFileSizeLimit(length)) return fail(EFBIG);
  if (length > 0) {
    if (const int refused = SecureRoom(target_, length); refused != 0) {
      // An allocation that failed part way may have grown the file.
      struct stat now {};
      if (::fstat(target_, &now) == 0 && now.st_size != earlier.st_size)
        static_cast<void>(::ftruncate(target_, earlier.st_size));
      return fail(refused);
    }
  }
  errno = 0;
  if (!CopyBytes(staging_, target_, length) || ::ftruncate(target_, length) != 0)
    return fail(errno);
  return true;
}

}  // namespace calmora::platform
