// TPVTmpStream: a scratch file that nobody else can have opened (it is created exclusively)
// and that goes away with the stream.
#include <filesystem>

#include "imaging/base/defs.h"
#include "imaging/base/file_names.h"
#include "imaging/codecs/jpeg2000/jpeg2000_codec.h"
#include "platform/temp_files.h"

namespace calmora {

namespace {

std::string NewTempFile() {
  const std::string folder = TempFolder.empty() ? platform::SystemTempFolder() : TempFolder;
  std::string name;
  if (!MakeTempFileName("pictavo", folder, name))
    throw EFCreateError("Cannot create file \"" + name + "\". No temporary file could be made");
  return name;
}

}  // namespace

TPVTmpStream::TPVTmpStream() : TFileStream(NewTempFile(), fmOpenReadWrite) {}

TPVTmpStream::~TPVTmpStream() {
  std::error_code error;
  std::filesystem::remove(GetFileName(), error);
}

}  // namespace calmora
