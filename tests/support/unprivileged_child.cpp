// RunUnprivileged and CapFileSize: a forked child that gives up root's rights for good.
#include "tests/support/unprivileged_child.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace calmora::test {

namespace {

// Groups first (only root may change them), then the user, real, effective and saved alike,
// so that nothing can take the rights back.
bool DropRoot() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 &&
         ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) == 0 &&
         ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) == 0;
}

}  // namespace

int RunUnprivileged(const std::function<int()>& work) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    int result = kChildNotDropped;
    if (DropRoot()) {
      try {
        result = work();
      } catch (...) {
        result = kChildRaised;
      }
    }
    ::_exit(result);  // no exit handlers or leak checks of the copied process
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool CapFileSize(rlim_t bytes) {
  rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  limit.rlim_cur = bytes;
  return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

}  // namespace calmora::test
