// File streams: the handle stream over our POSIX file stream, files opened by UTF-8 name and a
// file-mode word, files that replace their name only when committed, and the create/open
// failures with the system's error text.
#include <cerrno>
#include <memory>

#include "platform/file_overwrite.h"
#include "platform/file_replacement.h"
#include "platform/replacement_plan.h"
#include "platform/streams.h"

namespace calmora {

namespace {

// Maps a stream origin to the file stream's; a value outside the three origins clears valid, and
// the kCurrent returned then is only a placeholder that THandleStream::Seek never uses.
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

// Only the low two bits choose the access; the sharing bits just pass the range check. For example
// fmOpenRead | fmShareDenyWrite is 0x20, access 0, so the file opens for reading. fmCreate
// (0xFFFF) is above 79 and fails here, so OpenByMode has to test it first.
platform::FileHandle OpenExistingByMode(const std::string& fileName, uint16_t mode) {
  // Access 3 does not exist; above 79 (fmShareDenyNone | 0x0F) no sharing value is defined.
  if ((mode & 3) > 2 || mode > 79) {
    // errno is set by hand so that OpenFileStreamHandle reports this like any failed open, through
    // SystemErrorText.
    errno = EINVAL;
    return platform::kInvalidFileHandle;
  }
  static constexpr platform::FileAccess kAccessOf[] = {
      platform::FileAccess::Read, platform::FileAccess::Write, platform::FileAccess::kReadWrite};
  return platform::OpenExistingFile(fileName, kAccessOf[mode & 3]);
}

namespace {

// fmCreate must be tested before the range check in OpenExistingByMode, which would reject 0xFFFF
// with EINVAL.
platform::FileHandle OpenByMode(const std::string& fileName, uint16_t mode) {
  if (mode == fmCreate) return platform::CreateTruncatedFile(fileName);
  return OpenExistingByMode(fileName, mode);
}

// Builds, for example, Cannot open file "/full/path/a.avi". followed by the system's text; the
// name is expanded to a full path first.
std::string FailureMessage(const char* what, const std::string& fileName,
                           const std::string& reason) {
  return std::string(what) + " \"" + platform::ExpandFileName(fileName) + "\". " + reason;
}

}  // namespace

// ---- THandleStream ----

THandleStream::THandleStream(platform::FileHandle handle, bool ownsHandle)
    : file_(handle, ownsHandle) {}

THandleStream::~THandleStream() = default;

// A negative count from the file stream means an error and becomes 0, so ReadBuffer sees a short
// transfer and raises EReadError.
int32_t THandleStream::Read(void* buffer, int32_t count) {
  int64_t n = file_.Read(buffer, count);
  return n < 0 ? 0 : static_cast<int32_t>(n);
}

int32_t THandleStream::Write(const void* buffer, int32_t count) {
  int64_t n = file_.Write(buffer, count);
  return n < 0 ? 0 : static_cast<int32_t>(n);
}

// An unknown origin returns -1 without touching the file.
int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
  bool valid;
  platform::FileSeekFrom from = SeekFromOf(origin, valid);
  if (!valid) return -1;
  return file_.Seek(offset, from);
}

// The system text comes from errno as the failed SetSize left it.
void THandleStream::SetSize(int64_t newSize) {
  if (!file_.SetSize(newSize)) {
    throw EStreamError(platform::SystemErrorText(errno));
  }
  // The seek result is ignored; this only puts the position at the new end, as the class promises.
  file_.Seek(newSize, platform::FileSeekFrom::kBeginning);
}

// ---- Opening by name ----

platform::FileHandle OpenFileStreamHandle(const std::string& fileName, uint16_t mode) {
  platform::FileHandle handle = OpenByMode(fileName, mode);
  if (handle == platform::kInvalidFileHandle) {
    // errno is copied right after the failed open, before other calls can change it.
    int error = errno;
    const std::string reason = platform::SystemErrorText(error);
    // Only fmCreate reports a create failure; every other mode word, including ones rejected as
    // invalid, reports an open failure.
    if (mode == fmCreate)
      throw EFCreateError(FailureMessage("Cannot create file", fileName, reason));
    throw EFOpenError(FailureMessage("Cannot open file", fileName, reason));
  }
  return handle;
}

// ---- TReplacingFileStream ----

struct TReplacingFileStream::Opened {
  // Opened carries what the planning produced into the private constructor, so every failure is
  // thrown before THandleStream is built.
  platform::FileHandle Handle = platform::kInvalidFileHandle;
  bool OwnsHandle = true;
  std::unique_ptr<platform::FileReplacement> Replacement;
  std::unique_ptr<platform::FileOverwrite> Overwrite;

  explicit Opened(const std::string& fileName) {
    // A planning error is reported before any file is opened or made.
    const platform::ReplacementPlan plan = platform::PlanReplacement(fileName);
    const auto fail = [&](const std::string& reason) {
      throw EFCreateError(FailureMessage("Cannot create file", fileName, reason));
    };
    if (plan.Error != 0) fail(platform::SystemErrorText(plan.Error));
    std::string reason;
    switch (plan.Way) {
      case platform::ReplacementWay::kThrough:
        // Written through: the target itself is opened, no replacement or overwrite is kept, and
        // Commit then has nothing to do and returns true.
        Handle = platform::OpenPlannedTarget(plan);
        if (Handle == platform::kInvalidFileHandle) fail(platform::SystemErrorText(errno));
        return;
      case platform::ReplacementWay::kOverwrite:
        // The staging file stays the overwrite's: it copies from it on commit.
        Overwrite = std::make_unique<platform::FileOverwrite>();
        if (!Overwrite->Open(plan, reason)) fail(reason);
        Handle = Overwrite->StagingHandle();
        // The staging handle belongs to the overwrite, so the stream must not close it.
        OwnsHandle = false;
        return;
      case platform::ReplacementWay::kRename:
        Replacement = std::make_unique<platform::FileReplacement>();
        if (!Replacement->Create(plan, "", reason)) fail(reason);
        // If this open fails, the Replacement made just above is destroyed as the exception leaves
        // the constructor.
        Handle = platform::OpenExistingFile(Replacement->TemporaryPath(),
                                            platform::FileAccess::kReadWrite);
        if (Handle == platform::kInvalidFileHandle) fail(platform::SystemErrorText(errno));
        return;
    }
  }
};

// Opened is built first, as a temporary, so a failure throws before any base object exists.
TReplacingFileStream::TReplacingFileStream(const std::string& fileName)
    : TReplacingFileStream(Opened(fileName)) {}

// The replacement removes its file unless committed; the overwrite closes its own files.
TReplacingFileStream::TReplacingFileStream(Opened&& opened)
    : THandleStream(opened.Handle, opened.OwnsHandle),
      replacement_(std::move(opened.Replacement)),
      overwrite_(std::move(opened.Overwrite)) {}

TReplacingFileStream::~TReplacingFileStream() = default;

// The replacement is tried first, then the overwrite; with neither (a file written through) the
// commit succeeds at once. The failure reason is discarded; only the result is returned.
bool TReplacingFileStream::Commit() {
  std::string reason;
  if (replacement_ != nullptr) return replacement_->Commit(reason);
  return overwrite_ == nullptr || overwrite_->Commit(reason);
}

// fileName_ keeps the name as given, not the expanded full path used in the error messages.
TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : THandleStream(OpenFileStreamHandle(fileName, mode), true), fileName_(fileName) {}

}  // namespace calmora
