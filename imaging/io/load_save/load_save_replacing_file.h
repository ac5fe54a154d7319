// The one way the I/O component saves to a named file: into a new file that replaces the old one
// only when the save has succeeded.
#pragma once

#include <functional>
#include <string>

namespace calmora {

class TStream;

// Runs Write on a new file beside FileName, which takes FileName's place once Write returns
// with Aborting clear. A save that fails (Aborting set, an exception, a rename refused) leaves a
// file of that name exactly as it was and makes none where there was none; the rename's
// failure sets Aborting. A file that cannot be created raises EFCreateError before Write runs.
void SaveToReplacingFile(const std::u16string& FileName, bool& Aborting,
                         const std::function<void(TStream&)>& Write);

}  // namespace calmora
