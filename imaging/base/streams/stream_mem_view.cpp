// TPVMemStream: the read-only view of a caller's block, over the toolkit's memory stream.
#include "imaging/base/streams/streams.h"

namespace calmora {

// ---- TPVMemStream ----

TPVMemStream::TPVMemStream(const void* memory, int64_t size) {
  // Never written through: Write and SetSize are disabled below.
  SetPointer(const_cast<void*>(memory), size < 0 ? 0 : size);
}

TPVMemStream::~TPVMemStream() {
  // The block is the caller's: keep the owning base from freeing it.
  memory_ = nullptr;
}

void TPVMemStream::SetSize(int64_t) {}

int32_t TPVMemStream::Write(const void*, int32_t) { return 0; }

void TPVMemStream::SetCapacity(int64_t) {}

}  // namespace calmora
