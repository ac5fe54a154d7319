// DecodeDICOMRLESegment: one segment of the DICOM RLE syntax (a PackBits variant). The output
// is bounded by the caller's count whatever the data say.
#include <algorithm>
#include <cstring>

#include "imaging/codecs/dicom/dicom_codec.h"

namespace calmora {

int64_t DecodeDICOMRLESegment(const uint8_t* Data, int64_t Size, uint8_t* Output, int64_t Count) {
  int64_t in = 0;
  int64_t out = 0;
  while (out < Count && in < Size) {
    const auto control = static_cast<int8_t>(Data[in++]);
    if (control >= 0) {
      // A literal run of control + 1 bytes, as many as both sides still hold.
      const int64_t run = std::min({int64_t{control} + 1, Size - in, Count - out});
      std::memcpy(Output + out, Data + in, static_cast<size_t>(run));
      in += control + 1;
      out += run;
    } else if (control != -128) {
      if (in >= Size) break;
      const int64_t run = std::min(int64_t{1} - control, Count - out);
      std::memset(Output + out, Data[in++], static_cast<size_t>(run));
      out += run;
    }
  }
  return out;
}

}  // namespace calmora
