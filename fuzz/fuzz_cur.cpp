// libFuzzer target of the cursor reader (and of the icon writer on what it decodes); see
// fuzz_ico_shared.h for what each input goes through.
// Fuzz budget in CI: 10 s
#include "fuzz/fuzz_ico_shared.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  calmora::fuzz::FuzzIconReader(calmora::ReadCURStream, true, data, size);
  return 0;
}
