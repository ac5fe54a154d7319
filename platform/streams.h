// The toolkit's stream classes: the abstract TStream, the memory streams over a block and a
// growable owned block, the handle and file streams, and the EStreamError family. They live in
// the project's root namespace so that the imaging library, which re-exports them from its own
// streams header, names them exactly as before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/exception.h"
#include "platform/file_stream.h"
#include "platform/object.h"

namespace calmora {

namespace platform {
class FileOverwrite;
class FileReplacement;
}

// ---- Errors ----

class EStreamError : public Exception {
 public:
  using Exception::Exception;
};
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// ---- File-mode words of the file streams ----
// Access in the low two bits, sharing in bits 4..6; fmCreate creates or truncates.
inline constexpr uint16_t fmCreate = 0xFFFF;
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareCompat = 0x0000;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;

// Any other value is accepted by Seek and means "stay where you are" (or fails, for files).
enum TSeekOrigin : int32_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// ---- The abstract stream ----
// Positions and sizes are 64-bit; one Read or Write moves at most 2 GB. For soEnd the usual
// rule is position = size + offset (offset zero or negative). TNulStream and
// TPVBufferedReadStream count the offset back from the end instead: size - offset.
class TStream : public platform::TObject {
 public:
  ~TStream() override;

  // Bytes actually transferred (0..count); a negative count transfers nothing.
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  // The new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  // Seeks to the end and back, unless a stream knows better.
  virtual int64_t GetSize();
  // Does nothing unless a stream can change its size.
  virtual void SetSize(int64_t newSize);

  int64_t GetPosition();
  void SetPosition(int64_t position);

  // Whole transfers: a short one raises EReadError "Stream read error" or EWriteError
  // "Stream write error". A count of 0 does nothing.
  void ReadBuffer(void* buffer, int32_t count);
  void WriteBuffer(const void* buffer, int32_t count);

  // Copies count bytes from the source's position; count 0 copies the whole source from its
  // start. Returns the bytes copied; short sources raise EReadError.
  int64_t CopyFrom(TStream* source, int64_t count);
};

// ---- Memory streams ----

// Reads and seeks over a block it does not allocate itself.
class TCustomMemoryStream : public TStream {
 public:
  int32_t Read(void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override { return size_; }

  void* GetMemory() const { return memory_; }
  // Writes the whole block to the stream (EWriteError on a short write).
  void SaveToStream(TStream* stream);
  // Writes the whole block to a new file (EFCreateError when it cannot be created).
  void SaveToFile(const std::string& fileName);

 protected:
  void SetPointer(void* memory, int64_t size);

  void* memory_ = nullptr;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

// A growable block the stream owns. Allocation failure raises EStreamError
// "Out of memory while expanding memory stream".
class TMemoryStream : public TCustomMemoryStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  TMemoryStream(const TMemoryStream&) = delete;
  TMemoryStream& operator=(const TMemoryStream&) = delete;

  int32_t Write(const void* buffer, int32_t count) override;
  // Keeps the position unless it lies beyond the new size (then it moves to the end).
  void SetSize(int64_t newSize) override;

  int64_t GetCapacity() const { return capacity_; }
  // Frees the block; size and position 0.
  void Clear();
  // Replaces the content with the whole of the stream, read from its start.
  void LoadFromStream(TStream* stream);
  void LoadFromFile(const std::string& fileName);

 protected:
  // Reallocates the block to newCapacity bytes (0 frees it).
  virtual void SetCapacity(int64_t newCapacity);

  int64_t capacity_ = 0;
};

// ---- File streams ----

// A stream over a file handle. It closes the handle only when it owns it.
class THandleStream : public TStream {
 public:
  explicit THandleStream(platform::FileHandle handle, bool ownsHandle = false);
  ~THandleStream() override;

  int32_t Read(void* buffer, int32_t count) override;    // an error reads 0 bytes
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;  // -1 when it fails
  // Cuts or extends the file and leaves the position at the new end; EStreamError on failure.
  void SetSize(int64_t newSize) override;

  platform::FileHandle GetHandle() const { return file_.Handle(); }

 protected:
  platform::FileStream file_;
};

// A file opened by a UTF-8 name and a file-mode word (fmCreate, or access | sharing).
// Failure raises EFCreateError "Cannot create file "%s". %s" or
// EFOpenError "Cannot open file "%s". %s" (full path, then the system's text).
class TFileStream : public THandleStream {
 public:
  TFileStream(const std::string& fileName, uint16_t mode);
  const std::string& GetFileName() const { return fileName_; }

 private:
  std::string fileName_;
};

// A new file that takes the place of the file of its name only on Commit: until then, and when
// the stream goes uncommitted or the commit fails, that file stays exactly as it was and none
// is made where there was none. A symbolic link stays, and the file it names (existing or not)
// is replaced, with its permissions. A file that no rename may replace (its folder takes no new
// names, or is sticky and neither it nor the file is the user's) is rewritten in place on
// Commit, only once its new length is secured, keeping its owner and mode. Devices and pipes
// are written through the name as before. Where creating the file would have failed,
// EFCreateError is raised as TFileStream with fmCreate raises it.
class TReplacingFileStream : public THandleStream {
 public:
  explicit TReplacingFileStream(const std::string& fileName);
  ~TReplacingFileStream() override;
  TReplacingFileStream(const TReplacingFileStream&) = delete;
  TReplacingFileStream& operator=(const TReplacingFileStream&) = delete;

  // Puts the written file in place; false when that fails, the old file then kept.
  bool Commit();

 private:
  struct Opened;
  explicit TReplacingFileStream(Opened&& opened);
  // At most one of them; neither for a device or a pipe, written through its name.
  std::unique_ptr<platform::FileReplacement> replacement_;
  std::unique_ptr<platform::FileOverwrite> overwrite_;
};

// Opens or creates the handle for a file-mode word, with the failure messages above.
platform::FileHandle OpenFileStreamHandle(const std::string& fileName, uint16_t mode);

// An existing file opened by a file-mode word, or kInvalidFileHandle with errno set (no
// exception). (mode and 3) > 2 or mode > 79 fails without touching the file system.
platform::FileHandle OpenExistingByMode(const std::string& fileName, uint16_t mode);

}  // namespace calmora
