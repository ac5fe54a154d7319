// FileReplacement: a file written under a temporary name, which becomes the file a save by name
// writes only once it is whole: renamed onto it from beside it, or, where the system would refuse
// that rename, copied into it in place. Whatever stood there stays as it was until then, and
// nothing is left behind when the writing fails.
#pragma once

#include <memory>
#include <string>

namespace calmora::platform {

class FileOverwrite;
struct ReplacementPlan;

class FileReplacement {
 public:
  FileReplacement();
  ~FileReplacement();  // removes the temporary file unless it was committed
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Plans the save of `fileName` (PlanReplacement: the file its chain of links names, so a link
  // stays a link) and creates an empty file of our own whose name ends in `suffix` (a writer
  // that picks its format by the extension keeps picking it): a hidden one beside the target,
  // with the permissions of the file it will replace or those of a new file when none stands
  // there; or, for a file to be rewritten in place, one in the system temporary folder, the
  // target opened for writing already. False, with the system's reason in `error`, when the
  // name cannot be written or the temporary file cannot be made.
  bool Create(const std::string& fileName, const std::string& suffix, std::string& error);
  // The same for a save its caller has planned already.
  bool Create(const ReplacementPlan& plan, const std::string& suffix, std::string& error);

  // Where the new contents are to be written.
  const std::string& TemporaryPath() const;
  // The file the contents are for.
  const std::string& Target() const { return target_; }

  // Puts the temporary file's contents in the target's place; false, with the reason in `error`,
  // when that fails (the target is then left as it was, and the temporary file removed).
  bool Commit(std::string& error);

 private:
  std::string target_;
  std::string temporaryPath_;  // beside the target; empty when there is nothing of ours there
  std::unique_ptr<FileOverwrite> overwrite_;  // set when the target is rewritten in place
};

}  // namespace calmora::platform
