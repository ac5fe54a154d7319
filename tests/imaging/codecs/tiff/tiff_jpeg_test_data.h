// JPEG data for the TIFF reader tests: a colour picture as the library's own JPEG writer codes
// it, to be stored as a JPEG strip or tile.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "tests/imaging/codecs/tiff/tiff_test_files.h"

namespace calmora::test {

// A Width x Rows colour picture (blue Shade, green across, red down) coded at quality 95.
inline std::string JPEGStrip(int32_t rows, uint8_t shade, int32_t width = 16) {
  TPVBitmap bitmap;
  EXPECT_TRUE(bitmap.Allocate(width, rows, pv24RGB));
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < width; ++x)
      bitmap.SetPixel24(x, y, TPVRGB{shade, static_cast<uint8_t>(x * 15), static_cast<uint8_t>(y * 30)});
  TMemoryStream stream;
  TIOParamsVals params(nullptr);
  params.JPEG_Quality = 95;
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  WriteJPEGStream(&stream, bitmap, params, progress);
  EXPECT_FALSE(aborting);
  return std::string(static_cast<const char*>(stream.GetMemory()), size_t(stream.GetSize()));
}

}  // namespace calmora::test
