// The rows the TIFF writer codes: one row of the work bitmap laid out as the file stores it
// (packed grey or palette indices, RGB with or without alpha and predictor differences, ink
// amounts for CMYK, CIE Lab, 16-bit words little-endian).
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/codecs/tiff/tiff_writer.h"
#include "imaging/core/bitmap/bitmap.h"

namespace calmora {

class TTIFFRowMaker {
 public:
  TTIFFRowMaker(TPVBitmap& Bitmap, const TTIFFWriteContext& Context);
  // Bytes of one stored row: ceil(width x bits x samples / 8).
  int32_t Length() const { return length_; }
  // Row Y as stored; valid until the next call.
  const uint8_t* Row(int32_t Y);

 private:
  void PackSamples(const uint8_t* values, int32_t count);

  TPVBitmap& bitmap_;
  const TTIFFWriteContext& context_;
  int32_t width_;
  int32_t samples_;
  int32_t length_;
  std::vector<uint8_t> row_;
  std::vector<uint8_t> indexes_;
};

}  // namespace calmora
