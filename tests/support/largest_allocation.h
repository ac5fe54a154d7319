// The largest heap block asked for while a piece of code runs, seen through the address
// sanitizer's allocation hooks; in builds without the sanitizer nothing is seen (Available
// answers false and the tests that need it say so).
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define CALMORA_SEES_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CALMORA_SEES_ALLOCATIONS 1
#endif
#endif

#ifdef CALMORA_SEES_ALLOCATIONS
// Called by the sanitizer's runtime on every allocation and free (declared here: not every
// compiler ships the header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void*, size_t), void (*free_hook)(const volatile void*));
#endif

namespace calmora::test {

class LargestAllocation {
 public:
  // Whether allocations can be seen in this build.
  static bool Available() {
#ifdef CALMORA_SEES_ALLOCATIONS
    // Hooks cannot be removed: they are installed once for the whole run.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(Note, Ignore) != 0;
    return installed;
#else
    return false;
#endif
  }
  // Watches from now until Stop, which answers the largest block asked for (on any thread).
  static void Start() {
    Largest() = 0;
    Watching() = true;
  }
  static size_t Stop() {
    Watching() = false;
    return Largest().load();
  }

 private:
  static std::atomic<bool>& Watching() {
    static std::atomic<bool> watching{false};
    return watching;
  }
  static std::atomic<size_t>& Largest() {
    static std::atomic<size_t> largest{0};
    return largest;
  }
  static void Note(const volatile void*, size_t size) {
    if (!Watching().load(std::memory_order_relaxed)) return;
    size_t seen = Largest().load(std::memory_order_relaxed);
    while (size > seen && !Largest().compare_exchange_weak(seen, size)) {
    }
  }
  static void Ignore(const volatile void*) {}
};

}  // namespace calmora::test
