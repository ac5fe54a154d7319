// The stream classes every codec and the I/O component read and write through: the toolkit's
// TStream with its memory and handle streams (from the platform, under their own names), the
// library's own discarding, read-only memory, buffered and wide-name file streams, and the
// small string writers and readers.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/base/defs.h"
#include "platform/streams.h"

namespace calmora {

// A read-only stream over the caller's block, read in place: never copied, never freed.
// Writing writes nothing and returns 0, so writers that test the count see the failure.
class TPVMemStream : public TMemoryStream {
 public:
  TPVMemStream(const void* memory, int64_t size);
  ~TPVMemStream() override;

  void SetSize(int64_t newSize) override;
  int32_t Write(const void* buffer, int32_t count) override;

 protected:
  void SetCapacity(int64_t newCapacity) override;
};

// Read and write access, no sharing, always created (truncated when it exists).
platform::FileHandle CreateFileWide(const std::u16string& fileName);
// mode is a file-mode word: (mode and 3) > 2 or mode > 79 gives kInvalidFileHandle without
// touching the file system. The file must exist. Sharing bits are accepted but not enforced:
// POSIX has no share modes.
platform::FileHandle OpenFileWide(const std::u16string& fileName, uint16_t mode);

// A file stream opened by a wide (UTF-16) name; mode fmCreate creates the file, any other
// mode opens it with OpenFileWide. Owns its handle. Fails as TFileStream does.
class TPVWideFileStream : public THandleStream {
 public:
  TPVWideFileStream(const std::u16string& fileName, uint16_t mode);
};

// ---- The library's own streams ----

// Stores nothing and counts: used to measure how many bytes a writer produces.
class TNulStream : public TStream {
 public:
  TNulStream() = default;

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  // soEnd: Position becomes Size - offset.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;

 private:
  int64_t Position = 0;
  int64_t Size = 0;  // the highest position reached
};

// A read-ahead buffer over another stream, for byte-at-a-time parsing: one-byte reads come
// from the buffer, the source is read in whole buffers, and seeking to the current position
// does not refill. With relative true the source's position at creation is position 0.
// It never reads past the source's size at creation. Writing raises
// Exception "TPVBufferedReadStream cannot write!".
class TPVBufferedReadStream : public TStream {
 public:
  TPVBufferedReadStream(TStream* source, int32_t bufferSize, bool relative);
  ~TPVBufferedReadStream() override;
  TPVBufferedReadStream(const TPVBufferedReadStream&) = delete;
  TPVBufferedReadStream& operator=(const TPVBufferedReadStream&) = delete;

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  // soEnd: the target is SourceSize - offset. Returns the position relative to Base.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // SourceSize - Base, what seeking to the end and back reports, without refilling twice.
  int64_t GetSize() override;

  // A new buffer of n bytes (at least 1), filled at the current position.
  void SetBufferSize(int32_t n);
  // Positions the source at Position and reads a whole buffer.
  void FillBuffer();

 private:
  TStream* Source;         // not owned
  int32_t BufferSize = 0;
  uint8_t* Buffer = nullptr;
  int64_t Position = 0;    // absolute source position of the next byte delivered
  int32_t BufferPos = 0;   // index of that byte in Buffer
  int64_t SourceSize = 0;  // the source's size at creation
  int64_t Base = 0;        // source position that counts as position 0
};

// ---- Strings and text lines ----
// Texts are 8-bit characters. The writers return true when every byte was written.

// The count as a 4-byte little-endian int32, then the characters (no terminator).
bool WriteStringToStream(TStream* stream, const std::string& text);
// Reads what WriteStringToStream wrote. A count that is negative or larger than what is left
// in the stream, or a short read, gives false, an empty text and the stream back where it was.
bool ReadStringFromStream(TStream* stream, std::string& text);

bool WriteText(TStream* stream, const std::string& text);
bool WriteTextLineLF(TStream* stream, const std::string& text);    // then byte 10
bool WriteTextLineCRLF(TStream* stream, const std::string& text);  // then bytes 13, 10

// Writes count bytes; sets failed when the stream wrote fewer, and never clears it, so one flag
// collects every short write of a whole save. Codec writers pass *Progress.Aborting.
void SafeStreamWrite(TStream* stream, bool& failed, const void* buffer, int32_t count);

}  // namespace calmora
