// A file written under a temporary name in its target's folder and renamed over the target only
// once it is complete, so that a write that fails leaves the file of that name as it was.
#pragma once

#include <string>

#include "platform/file_stream.h"

namespace calmora::platform {

class FileReplacement {
 public:
  // Opens, empty and for reading and writing, the file that is to replace path. A symbolic link
  // is followed to the file it names. Something other than a regular file (a device, a pipe) is
  // written in place, as replacing it would not reach the reader behind it. The handle is
  // kInvalidFileHandle, errno set, where creating or truncating path would fail: a missing or
  // unwritable folder, a folder of that name, a file that may not be written.
  explicit FileReplacement(const std::string& path);
  // Closes the handle and, unless committed, removes the new file.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  FileHandle Handle() const { return handle_; }

  // Gives the new file the permissions of the file it replaces (a new name keeps those it was
  // made with, the usual ones less the umask) and renames it over the target. False, errno
  // set, when that fails; the target is then as it was. The handle stays open.
  bool Commit();

 private:
  std::string target_;     // the file replaced: path, or the file its link names
  std::string temporary_;  // the new file's name; empty when writing in place
  FileHandle handle_ = kInvalidFileHandle;
  int keptMode_ = -1;  // the replaced file's permission bits; -1 for a new name
  bool committed_ = false;
};

}  // namespace calmora::platform
