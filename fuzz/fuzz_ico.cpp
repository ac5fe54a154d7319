// libFuzzer target of the icon reader (and of the writer on what it decodes); see
// fuzz_ico_shared.h for what each input goes through.
// Fuzz budget in CI: 15 s
#include "fuzz/fuzz_ico_shared.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  calmora::fuzz::FuzzIconReader(calmora::ReadICOStream, false, data, size);
  return 0;
}
