// FileReplacement: a file written under a temporary name beside the file it is to become,
// and put under that name by one rename only once it is whole. Whatever stood under the
// name stays as it was until then, and nothing is left behind when the writing fails.
#pragma once

#include <string>

namespace calmora::platform {

class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();  // removes the temporary file unless it was committed
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Creates an empty, hidden file of our own in the folder of `target`, whose name ends in
  // `suffix` (a writer that picks its format by the extension keeps picking it). It gets the
  // permissions of the file it will replace, or those of a new file when none stands there.
  // False, with the reason in `error`, when the folder cannot take it.
  bool Create(const std::string& target, const std::string& suffix, std::string& error);

  const std::string& TemporaryPath() const { return temporaryPath_; }
  const std::string& Target() const { return target_; }

  // Renames the temporary file over the target; false, with the reason in `error`, when
  // that fails (the temporary file is then removed and the target left as it was).
  bool Commit(std::string& error);

 private:
  std::string target_;
  std::string temporaryPath_;  // empty when there is nothing of ours to remove
};

}  // namespace calmora::platform
