// How a save by name reaches the disk: a new file renamed over the name, new contents copied
// into the existing file in place, or writing straight through the name (devices and pipes).
#pragma once

#include <sys/types.h>

#include <string>

namespace calmora::platform {

enum class ReplacementWay {
  kRename,     // a new file beside Target takes its name (Target may not exist yet)
  kOverwrite,  // Target is a file no rename may replace: staged, then copied in
  kThrough,    // Target is a device or a pipe: a rename would not reach what is behind it
};

// Target is the name a save finally writes: the name given, or the file its chain of symbolic
// links names, whether that file exists yet or not, so a link stays a link; no folder on its way
// is a link. A link that another user may have planted in a sticky folder open to all (as /tmp)
// is never followed, wherever it stands on the way: Error is then EACCES. The system refuses a
// rename onto an existing Target where its folder takes no new names, and where the folder is
// sticky and neither it nor the file belongs to the caller, who holds no right over others'
// files; a file there that the caller may write is rewritten in place. Error is why nothing can
// be written there, as creating the file would have failed; 0 when something can.
struct ReplacementPlan {
  std::string Target;
  ReplacementWay Way = ReplacementWay::kRename;
  int Error = 0;
  // The file found at Target, both 0 when there was none: a file opened in place later must be
  // this one, not one put under the name since.
  dev_t Device = 0;
  ino_t Inode = 0;
};

ReplacementPlan PlanReplacement(const std::string& fileName);

// Opens the plan's Target for reading and writing in place (kOverwrite, kThrough): never through
// a link put under its name, never making a file, and only while it is the file the plan found.
// -1 with errno set otherwise, EAGAIN when another file has taken the name since.
int OpenPlannedTarget(const ReplacementPlan& plan);

}  // namespace calmora::platform
