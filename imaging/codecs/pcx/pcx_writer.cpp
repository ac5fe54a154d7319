// WritePCXStream: a bitmap as one PCX image of 1, 4, 8 or 24 bits, raw or RLE. The caller's
// bitmap is never changed: conversions work on private copies.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/codecs/pcx/pcx_codec.h"
#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap_internal.h"
#include "imaging/core/dpi_globals.h"
#include "imaging/proc/colors/indexed_rows.h"
#include "imaging/proc/colors/one_bit_rows.h"

namespace calmora {

namespace {

constexpr int32_t kHeaderBytes = 128;

// Each value is clamped to 0..65535 before it is split low byte first, so a DPI of 70000 is
// written as 65535 and a negative value as 0.
void PutLE16(uint8_t* at, int32_t value) {
  const auto v = static_cast<uint16_t>(std::clamp(value, 0, 65535));
  at[0] = static_cast<uint8_t>(v & 0xFF);
  at[1] = static_cast<uint8_t>(v >> 8);
}

// The source as pv24RGB: itself, or a private converted copy held in copy.
const TPVBitmap* AsRGB(TPVBitmap& source, std::unique_ptr<TPVBitmap>& copy) {
  if (source.GetPixelFormat() == pv24RGB) return &source;
  copy = std::make_unique<TPVBitmap>();
  if (!copy->Assign(&source) || !copy->SetPixelFormat(pv24RGB)) return nullptr;
  return copy.get();
}

void WriteBody(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
               TPVProgressRecord& Progress) {
  bool& aborting = *Progress.Aborting;
  const int32_t width = Bitmap.GetWidth();
  const int32_t height = Bitmap.GetHeight();
  // The header stores width - 1 and height - 1 in 16 bits, so 65536 is the largest size that fits:
  // 65536 - 1 = 65535.
  if (width <= 0 || height <= 0 || width > 65536 || height > 65536) {
    aborting = true;
    return;
  }
  // One bit per sample gives depth 1 whatever the sample count. Otherwise the depth is bits times
  // samples: 8 x 1 = 8, 4 x 1 = 4, 8 x 3 = 24.
  int32_t depth = Params.BitsPerSample == 1 ? 1 : Params.BitsPerSample * Params.SamplesPerPixel;
  // Anything else (8 x 4 after an RGBA load, 16-bit samples) is written as true colour.
  if (depth != 1 && depth != 4 && depth != 8) depth = 24;

  std::unique_ptr<TPVBitmap> copy;
  const TPVBitmap* work = nullptr;
  std::array<TPVRGB, 256> palette{};
  std::unique_ptr<TPVIndexedRows> entries;
  if (depth == 1) {
    // The one-bit rows and their two colours (its own, or black and white) by the choice.
    TPVOneBitRows rows = OneBitRows(Bitmap);
    palette[0] = rows.Colors[0];
    palette[1] = rows.Colors[1];
    // The converted bitmap, if one was made, moves into copy so that work still points at a live
    // bitmap after rows goes out of scope.
    copy = std::move(rows.Made);
    work = rows.Bits;
  } else {
    work = AsRGB(Bitmap, copy);
    if (work && (depth == 4 || depth == 8)) {
      // Pixels become indexes into a palette of 16 or 256 entries, and that palette goes into the
      // header or the trailer.
      entries = std::make_unique<TPVIndexedRows>(*work, depth == 4 ? 16 : 256);
      palette = entries->Palette();
    }
  }
  if (!work) {
    aborting = true;
    return;
  }

  // Each plane line is padded to an even byte count. Width 10 at 1 bit gives 2 bytes; width 5 at 4
  // bits gives 3, padded to 4; width 7 at 8 bits gives 8.
  int32_t bytesPerLine = depth == 1 ? (width + 7) / 8 : depth == 4 ? (width + 1) / 2 : width;
  bytesPerLine += bytesPerLine & 1;
  const int32_t planes = depth == 24 ? 3 : 1;
  const bool compressed = Params.PCX_Compression != 0;

  uint8_t header[kHeaderBytes] = {};
  header[0] = 10;
  header[1] = static_cast<uint8_t>(Params.PCX_Version);
  header[2] = compressed ? 1 : 0;
  header[3] = depth == 1 ? 1 : depth == 4 ? 4 : 8;
  PutLE16(header + 8, width - 1);
  PutLE16(header + 10, height - 1);
  PutLE16(header + 12, Params.DpiX);
  PutLE16(header + 14, Params.DpiY);
  if (depth == 1 || depth == 4) {
    for (int32_t i = 0; i < 16; ++i) {
      header[16 + 3 * i] = palette[i].r;
      header[17 + 3 * i] = palette[i].g;
      header[18 + 3 * i] = palette[i].b;
    }
  }
  header[65] = static_cast<uint8_t>(planes);
  PutLE16(header + 66, bytesPerLine);
  // Palette info: 1 for the paletted depths, 0 for true colour.
  PutLE16(header + 68, depth == 24 ? 0 : 1);
  SafeStreamWrite(Stream, aborting, header, kHeaderBytes);

  std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine) * planes);
  std::vector<uint8_t> indexes(entries ? static_cast<size_t>(width) : 0);
  std::vector<uint8_t> packed;
  // Reserving once lets clear() keep the capacity, so each row's encoding reuses the same storage.
  packed.reserve(line.size() * 2 + 2);
  Progress.Step = 100.0 / height;
  Progress.Value = 0;
  TPVDataAccessScope access(const_cast<TPVBitmap&>(*work), pvdRead);
  for (int32_t y = 0; y < height && !aborting; ++y) {
    if (Progress.OnProgress) {
      Progress.OnProgress(Progress.Sender, static_cast<int32_t>(std::trunc(y * Progress.Step)));
    }
    // Zeroing is needed because 4-bit pixels are ORed into the line, and the padding bytes must go
    // out as zero.
    std::fill(line.begin(), line.end(), 0);
    const uint8_t* row = work->GetScanline(y);
    switch (depth) {
      case 1: std::memcpy(line.data(), row, static_cast<size_t>((width + 7) / 8)); break;
      case 4:
        entries->Row(y, indexes.data());
        // An even x fills the high nibble, an odd x the low one: x = 0 and x = 1 share line[0].
        for (int32_t x = 0; x < width; ++x)
          line[x / 2] |= static_cast<uint8_t>((x & 1) ? indexes[x] : indexes[x] << 4);
        break;
      case 8: entries->Row(y, line.data()); break;
      // The pv24RGB row holds blue, green, red in that order. It is split into red, green and blue
      // planes, each bytesPerLine bytes apart.
      default:
        for (int32_t x = 0; x < width; ++x) {
          line[x] = row[3 * x + 2];
          line[bytesPerLine + x] = row[3 * x + 1];
          line[2 * bytesPerLine + x] = row[3 * x];
        }
        break;
    }
    // Each plane is encoded by its own EncodePCXLine call, so no run spans two planes.
    for (int32_t plane = 0; plane < planes; ++plane) {
      const uint8_t* planeLine = line.data() + static_cast<size_t>(plane) * bytesPerLine;
      if (compressed) {
        packed.clear();
        EncodePCXLine(planeLine, bytesPerLine, packed);
        SafeStreamWrite(Stream, aborting, packed.data(), static_cast<int32_t>(packed.size()));
      } else {
        SafeStreamWrite(Stream, aborting, planeLine, bytesPerLine);
      }
    }
    Progress.Value = y + 1;
  }
  // The 256-colour palette follows the pixels only when every row was written: the marker 0x0C,
  // then 256 RGB triples, 769 bytes in all.
  if (depth == 8 && !aborting) {
    uint8_t trailer[769];
    trailer[0] = 0x0C;
    for (int32_t i = 0; i < 256; ++i) {
      trailer[1 + 3 * i] = palette[i].r;
      trailer[2 + 3 * i] = palette[i].g;
      trailer[3 + 3 * i] = palette[i].b;
    }
    SafeStreamWrite(Stream, aborting, trailer, static_cast<int32_t>(sizeof trailer));
  }
}

}  // namespace

void WritePCXStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                    TPVProgressRecord& Progress) {
  RunInReaderBoundary(Progress, [&] { WriteBody(Stream, Bitmap, Params, Progress); });
}

void WritePCXForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, const TPVMask* /*Mask*/) {
  // The mask is not used; only the bitmap's pixels are written.
  WritePCXStream(&Stream, Bitmap, Params, Progress);
}

}  // namespace calmora
