// The one way the I/O component saves to a named file: into a new file that replaces the old one
// only when the save has succeeded.
#pragma once

#include <functional>
#include <string>

namespace calmora {

class TStream;

// Runs Write on a new file that takes FileName's place once Write returns with Aborting clear:
// a file beside it renamed over it, or, where its folder takes no new names, bytes kept apart
// and copied into it once the room for them is secured. Through a symbolic link the file the
// link names is the one replaced. A save that fails (Aborting set, an exception, the commit
// refused) leaves a file of that name exactly as it was and makes none where there was none;
// a refused commit sets Aborting. A file that cannot be created raises EFCreateError before
// Write runs.
void SaveToReplacingFile(const std::u16string& FileName, bool& Aborting,
                         const std::function<void(TStream&)>& Write);

}  // namespace calmora
