// SaveToReplacingFile over the toolkit's replacing file stream.
#include "imaging/io/load_save/load_save_replacing_file.h"

#include "imaging/base/streams/streams.h"

namespace calmora {

void SaveToReplacingFile(const std::u16string& FileName, bool& Aborting,
                         const std::function<void(TStream&)>& Write) {
  TReplacingFileStream file(platform::Utf16ToUtf8(FileName));
  Write(file);
  if (!Aborting && !file.Commit()) Aborting = true;
}

}  // namespace calmora
