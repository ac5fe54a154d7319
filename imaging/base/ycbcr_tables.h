// The YCbCr to RGB contributions by 8-bit chroma value, computed once in single precision with
// halves rounded to even. Decoders of full-range YCbCr (JPEG 2000, DICOM) share them.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/base/pixel_types.h"

namespace calmora {

// Index = chroma value (centred on 128): red from Cr, blue from Cb, green from Cb and from Cr.
struct TYCbCrTables {
  std::array<int32_t, 256> CrToRed{};
  std::array<int32_t, 256> CbToBlue{};
  std::array<int32_t, 256> CrToGreen{};
  std::array<int32_t, 256> CbToGreen{};
};

// The tables, filled on first use.
const TYCbCrTables& YCbCrTables();

// One pixel through the tables, each channel clamped to 0..255.
TPVRGB YCbCrToRGB(const TYCbCrTables& Tables, int32_t Y, uint8_t Cb, uint8_t Cr);

}  // namespace calmora
