// File streams: the handle stream over our POSIX file stream, files opened by UTF-8 name and a
// file-mode word, files that replace their name only when committed, and the create/open
// failures with the system's error text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/file_replacement.h"
#include "platform/streams.h"

namespace calmora {

namespace {

platform::FileSeekFrom SeekFromOf(TSeekOrigin origin, bool& valid) {
  valid = true;
  switch (origin) {
    case soBeginning:
      return platform::FileSeekFrom::kBeginning;
    case soCurrent:
      return platform::FileSeekFrom::kCurrent;
    case soEnd:
      return platform::FileSeekFrom::kEnd;
  }
  valid = false;
  return platform::FileSeekFrom::kCurrent;
}

}  // namespace

platform::FileHandle OpenExistingByMode(const std::string& fileName, uint16_t mode) {
  // Access 3 does not exist; above 79 (fmShareDenyNone | 0x0F) no sharing value is defined.
  if ((mode & 3) > 2 || mode > 79) {
    errno = EINVAL;
    return platform::kInvalidFileHandle;
  }
  static constexpr platform::FileAccess kAccessOf[] = {
      platform::FileAccess::Read, platform::FileAccess::Write, platform::FileAccess::kReadWrite};
  return platform::OpenExistingFile(fileName, kAccessOf[mode & 3]);
}

namespace {

platform::FileHandle OpenByMode(const std::string& fileName, uint16_t mode) {
  if (mode == fmCreate) return platform::CreateTruncatedFile(fileName);
  return OpenExistingByMode(fileName, mode);
}

std::string FailureMessage(const char* what, const std::string& fileName,
                           const std::string& reason) {
  return std::string(what) + " \"" + platform::ExpandFileName(fileName) + "\". " + reason;
}

}  // namespace

// ---- THandleStream ----

THandleStream::THandleStream(platform::FileHandle handle, bool ownsHandle)
    : file_(handle, ownsHandle) {}

THandleStream::~THandleStream() = default;

int32_t THandleStream::Read(void* buffer, int32_t count) {
  int64_t n = file_.Read(buffer, count);
  return n < 0 ? 0 : static_cast<int32_t>(n);
}

int32_t THandleStream::Write(const void* buffer, int32_t count) {
  int64_t n = file_.Write(buffer, count);
  return n < 0 ? 0 : static_cast<int32_t>(n);
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
  bool valid;
  platform::FileSeekFrom from = SeekFromOf(origin, valid);
  if (!valid) return -1;
  return file_.Seek(offset, from);
}

void THandleStream::SetSize(int64_t newSize) {
  if (!file_.SetSize(newSize)) {
    throw EStreamError(platform::SystemErrorText(errno));
  }
  file_.Seek(newSize, platform::FileSeekFrom::kBeginning);
}

// ---- Opening by name ----

platform::FileHandle OpenFileStreamHandle(const std::string& fileName, uint16_t mode) {
  platform::FileHandle handle = OpenByMode(fileName, mode);
  if (handle == platform::kInvalidFileHandle) {
    int error = errno;
    const std::string reason = platform::SystemErrorText(error);
    if (mode == fmCreate)
      throw EFCreateError(FailureMessage("Cannot create file", fileName, reason));
    throw EFOpenError(FailureMessage("Cannot open file", fileName, reason));
  }
  return handle;
}

// ---- TReplacingFileStream ----

namespace {

// How a name is replaced: Target is the file renamed over (a link's own file), or with InPlace
// the name written through. Error is why nothing can be written there, as creating the file
// would have failed; 0 when something can.
struct ReplacementPlan {
  std::string Target;
  bool InPlace = false;
  int Error = 0;
};

bool FolderTakesNewNames(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

ReplacementPlan PlanReplacement(const std::string& fileName) {
  ReplacementPlan plan{fileName};
  if (fileName.empty()) {
    plan.Error = ENOENT;
    return plan;
  }
  struct stat info {};
  if (::lstat(fileName.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(fileName.c_str(), nullptr), &std::free);
    // A link that leads nowhere: an open follows it and makes the file it names.
    plan.InPlace = resolved == nullptr;
    if (plan.InPlace) return plan;
    plan.Target = resolved.get();
  }
  if (::stat(plan.Target.c_str(), &info) != 0) {
    if (errno != ENOENT) plan.Error = errno;  // a folder on the way that is missing or closed
    return plan;
  }
  if (S_ISDIR(info.st_mode)) {
    plan.Error = EISDIR;
  } else if (::faccessat(AT_FDCWD, plan.Target.c_str(), W_OK, AT_EACCESS) != 0) {
    plan.Error = errno;  // the rename must not slip past the file's own permissions
  } else {
    // Renaming over a device or a pipe would not reach what is behind it; a file open to
    // writing in a folder closed to new names can still be saved, only not in one step.
    plan.InPlace = !S_ISREG(info.st_mode) || !FolderTakesNewNames(plan.Target);
  }
  return plan;
}

}  // namespace

struct TReplacingFileStream::Opened {
  platform::FileHandle Handle = platform::kInvalidFileHandle;
  std::unique_ptr<platform::FileReplacement> Replacement;

  explicit Opened(const std::string& fileName) {
    const ReplacementPlan plan = PlanReplacement(fileName);
    const auto fail = [&](const std::string& reason) {
      throw EFCreateError(FailureMessage("Cannot create file", fileName, reason));
    };
    if (plan.Error != 0) fail(platform::SystemErrorText(plan.Error));
    if (plan.InPlace) {
      Handle = platform::CreateTruncatedFile(plan.Target);
      if (Handle == platform::kInvalidFileHandle) fail(platform::SystemErrorText(errno));
      return;
    }
    Replacement = std::make_unique<platform::FileReplacement>();
    std::string reason;
    if (!Replacement->Create(plan.Target, "", reason)) fail(reason);
    Handle = platform::OpenExistingFile(Replacement->TemporaryPath(),
                                        platform::FileAccess::kReadWrite);
    if (Handle == platform::kInvalidFileHandle) fail(platform::SystemErrorText(errno));
  }
};

TReplacingFileStream::TReplacingFileStream(const std::string& fileName)
    : TReplacingFileStream(Opened(fileName)) {}

// The handle is the stream's; the replacement removes its file unless committed.
TReplacingFileStream::TReplacingFileStream(Opened&& opened)
    : THandleStream(opened.Handle, true), replacement_(std::move(opened.Replacement)) {}

TReplacingFileStream::~TReplacingFileStream() = default;

bool TReplacingFileStream::Commit() {
  std::string reason;
  return replacement_ == nullptr || replacement_->Commit(reason);
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(OpenFileStreamHandle(fileName, mode), true), fileName_(fileName) {}

}  // namespace calmora
