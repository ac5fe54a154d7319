// TGAReadBuffer's refills and block reads: the stream is read through the byte reader, never
// past its end; reads of a buffer's worth or more bypass the buffer.
#include <algorithm>
#include <cstring>

#include "imaging/codecs/tga/tga_codec.h"
#include "imaging/base/streams/byte_reader.h"

namespace calmora {

bool TGAReadBuffer::Refill() {
  TPVByteReader reader(stream_);
  const auto count = static_cast<int32_t>(std::min<int64_t>(kSize, reader.Left()));
  index_ = 0;
  count_ = 0;
  if (count <= 0 || !reader.Read(data_.data(), count)) {
    exhausted_ = true;
    return false;
  }
  count_ = static_cast<uint16_t>(count);
  return true;
}

void TGAReadBuffer::Read(uint8_t* target, int32_t count) {
  // A read of a buffer's worth or more gains nothing from the buffer: what is buffered goes
  // first, the rest comes straight from the stream, so a raw row is copied once.
  if (count >= kSize) {
    const int32_t buffered = std::min<int32_t>(count, count_ - index_);
    std::memcpy(target, data_.data() + index_, static_cast<size_t>(buffered));
    index_ = static_cast<uint16_t>(index_ + buffered);
    target += buffered;
    count -= buffered;
    TPVByteReader reader(stream_);
    const auto direct = static_cast<int32_t>(std::min<int64_t>(count, reader.Left()));
    if (direct > 0 && reader.Read(target, direct)) {
      target += direct;
      count -= direct;
    }
    // Past the end, as when a refill finds nothing: zeros, and the buffer is exhausted.
    if (count > 0) {
      std::memset(target, 0, static_cast<size_t>(count));
      exhausted_ = true;
    }
    return;
  }
  while (count > 0) {
    if (index_ >= count_ && !Refill()) {
      std::memset(target, 0, static_cast<size_t>(count));
      return;
    }
    const int32_t take = std::min<int32_t>(count, count_ - index_);
    std::memcpy(target, data_.data() + index_, static_cast<size_t>(take));
    index_ = static_cast<uint16_t>(index_ + take);
    target += take;
    count -= take;
  }
}

}  // namespace calmora
