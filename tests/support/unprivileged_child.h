// A child process for what a user who is not root meets: root may add names to any folder and
// write any file, so a child of root becomes the user nobody first. Its exit code carries the
// result back; nothing it does reaches the test's own process.
#pragma once

#include <sys/resource.h>

#include <functional>

namespace calmora::test {

// The user and group such a child runs as when the tests run as root: nobody.
inline constexpr unsigned kUnprivilegedId = 65534;
// Exit codes of the child besides what its work returns (keep that below 100).
inline constexpr int kChildRaised = 125;     // the work let an exception out
inline constexpr int kChildNotDropped = 126;  // root's rights could not be given up

// Runs `work` in a forked child as that user (as the current one when that is not root) and
// answers its exit code, or -1 when the child did not exit by itself. The child is a copy of
// this process with one thread: keep the work short and plain.
int RunUnprivileged(const std::function<int()>& work);

// For such a child: caps the size its files may grow to, and ignores SIGXFSZ, so that a write
// past the cap fails with EFBIG, as on a full disk, instead of ending the process. False when
// the cap is refused.
bool CapFileSize(rlim_t bytes);

}  // namespace calmora::test
