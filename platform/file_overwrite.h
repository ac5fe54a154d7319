// FileOverwrite: new contents for an existing file that cannot be replaced by a rename (its
// folder takes no new names, or is sticky and not the caller's). They wait in a temporary file,
// and the file itself changes only on Commit, once the room for all of them is secured.
#pragma once

#include <string>

#include "platform/file_stream.h"

namespace calmora::platform {

struct ReplacementPlan;

class FileOverwrite {
 public:
  FileOverwrite() = default;
  // Closes both files and removes a named staging file; the target is left as it was unless
  // committed.
  ~FileOverwrite();
  FileOverwrite(const FileOverwrite&) = delete;
  FileOverwrite& operator=(const FileOverwrite&) = delete;

  // Opens the plan's target for writing without changing it (OpenPlannedTarget: the file the
  // plan found, not a link or another file put under its name since), and an empty staging file
  // beside none (in the system temporary folder). False, with the reason in `error`, when either
  // fails.
  bool Open(const ReplacementPlan& plan, std::string& error);
  // The same with a staging file that has a name, ending in `suffix`, for a writer that opens
  // its file by name (and may pick its format by the extension).
  bool OpenNamed(const ReplacementPlan& plan, const std::string& suffix, std::string& error);

  // Where the new contents are written, read and sought; it stays ours.
  FileHandle StagingHandle() const { return staging_; }
  // The staging file's name; empty when it has none.
  const std::string& StagingPath() const { return stagingPath_; }

  // Puts the staged bytes into the target and cuts it to their length. When the file-size
  // limit or the file system cannot take that length, false, with the reason in `error`,
  // and the target keeps every byte. A named staging file is read as its name finds it then.
  bool Commit(std::string& error);

 private:
  bool OpenTarget(const ReplacementPlan& plan, std::string& error);

  FileHandle target_ = kInvalidFileHandle;
  FileHandle staging_ = kInvalidFileHandle;
  std::string stagingPath_;
};

}  // namespace calmora::platform
