// Files opened by UTF-16 name and a file-mode word, over the toolkit's file streams.
#include "imaging/base/streams/streams.h"

namespace calmora {

platform::FileHandle CreateFileWide(const std::u16string& fileName) {
  return platform::CreateTruncatedFile(platform::Utf16ToUtf8(fileName));
}

platform::FileHandle OpenFileWide(const std::u16string& fileName, uint16_t mode) {
  return OpenExistingByMode(platform::Utf16ToUtf8(fileName), mode);
}

TPVWideFileStream::TPVWideFileStream(const std::u16string& fileName, uint16_t mode)
    : THandleStream(OpenFileStreamHandle(platform::Utf16ToUtf8(fileName), mode), true) {}

}  // namespace calmora
