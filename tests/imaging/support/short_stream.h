// A memory stream that takes bytes only below a position, for tests of writers that must end
// a save cut short by a full disk with their abort flag, never a crash or a success.
#pragma once

#include <algorithm>
#include <cstdint>

#include "imaging/base/streams/streams.h"

namespace calmora::test {

class ShortStream : public TMemoryStream {
 public:
  explicit ShortStream(int64_t limit) : limit_(limit) {}
  int32_t Write(const void* buffer, int32_t count) override {
    const int64_t room = std::max<int64_t>(0, limit_ - GetPosition());
    return TMemoryStream::Write(buffer, static_cast<int32_t>(std::min<int64_t>(room, count)));
  }

 private:
  int64_t limit_;
};

}  // namespace calmora::test
