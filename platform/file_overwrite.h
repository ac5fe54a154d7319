// FileOverwrite: new contents for an existing file that cannot be replaced by a rename, because
// its folder takes no new names. They wait in an unnamed temporary file, and the file itself
// changes only on Commit, once the room for all of them is secured.
#pragma once

#include <string>

#include "platform/file_stream.h"

namespace calmora::platform {

class FileOverwrite {
 public:
  FileOverwrite() = default;
  ~FileOverwrite();  // closes both files; the target is left as it was unless committed
  FileOverwrite(const FileOverwrite&) = delete;
  FileOverwrite& operator=(const FileOverwrite&) = delete;

  // Opens `target` for writing without changing it, and an empty staging file beside none
  // (in the system temporary folder). False, with the reason in `error`, when either fails.
  bool Open(const std::string& target, std::string& error);

  // Where the new contents are written, read and sought; it stays ours.
  FileHandle StagingHandle() const { return staging_; }

  // Puts the staged bytes into the target and cuts it to their length. When the file-size
  // limit or the file system cannot take that length, false, with the reason in `error`,
  // and the target keeps every byte.
  bool Commit(std::string& error);

 private:
  FileHandle target_ = kInvalidFileHandle;
  FileHandle staging_ = kInvalidFileHandle;
};

}  // namespace calmora::platform
