// libFuzzer target of the CCITT row decoders: any strip decodes row after row without a
// sanitizer report, every answer lies between where the row started and the end of the data,
// and the rows that come out, coded again by our Group 4 encoder, decode to themselves.
// Input: byte 0 picks the coding (bits 0-1: byte-aligned Modified Huffman, Group 3
// one-dimensional, Group 3 two-dimensional, Group 4) and the fill order (bit 2); bytes 1-2 the
// width (little-endian, taken modulo 3000, plus 1); the rest is the strip.
// Fuzz budget in CI: 20 s
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/ccitt_codec.h"

namespace {

using namespace calmora;

constexpr int32_t kMaxRows = 64;

// The rows (1 = white) coded as a Group 4 strip and decoded again must come back unchanged.
void CheckRecoding(const std::vector<std::vector<uint8_t>>& rows, int32_t width) {
  TMemoryStream stream;
  bool abort = false;
  uint8_t pendingByte = 0;
  int32_t pendingBits = 0;
  std::vector<uint8_t> encoderRef;
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  std::vector<uint8_t> black(rowBytes);
  for (const std::vector<uint8_t>& row : rows) {
    for (size_t i = 0; i < rowBytes; ++i) black[i] = static_cast<uint8_t>(~row[i]);
    EncodeCCITTRowG4(black.data(), width, &stream, pendingByte, pendingBits, encoderRef, abort, 1);
  }
  EncodeCCITTRowG4(nullptr, 0, &stream, pendingByte, pendingBits, encoderRef, abort, 1);
  if (abort || pendingBits != 0) std::abort();

  const auto* data = static_cast<const uint8_t*>(stream.GetMemory());
  std::vector<uint8_t> ref(rowBytes, 0xFF), again(rowBytes);
  int64_t pos = 0;
  for (const std::vector<uint8_t>& row : rows) {
    pos = DecodeCCITTRow2D(again.data(), data, stream.GetSize(), width, ref.data(), pos, 1, false);
    for (int32_t x = 0; x < width; ++x) {
      const int bit = 7 - (x & 7);
      if (((row[x >> 3] >> bit) & 1) != ((again[x >> 3] >> bit) & 1)) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BuildCCITTDecodeTrees();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 3) return 0;
  const int32_t coding = input[0] & 3;
  const int32_t fill = (input[0] & 4) != 0 ? 2 : 1;
  const int32_t width = 1 + (input[1] | (input[2] << 8)) % 3000;
  // A copy of exactly the strip's size, so a read past it is a report.
  const std::vector<uint8_t> strip(input + 3, input + size);
  const int64_t length = static_cast<int64_t>(strip.size());
  const int64_t bits = length * 8;
  const uint8_t* data = strip.empty() ? nullptr : strip.data();

  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  std::vector<uint8_t> ref(rowBytes, 0xFF);
  std::vector<std::vector<uint8_t>> rows;
  int64_t pos = 0;
  for (int32_t y = 0; y < kMaxRows; ++y) {
    std::vector<uint8_t> row(rowBytes);
    if (coding == 0) {
      const int64_t used = DecodeCCITTRowRLE(row.data(), data + pos, length - pos, width, fill);
      if (used < 0 || used > length - pos) std::abort();
      pos += used;
    } else {
      const int64_t before = pos;
      if (coding == 1)
        pos = DecodeCCITTRow1D(row.data(), data, length, width, pos, fill);
      else
        pos = DecodeCCITTRow2D(row.data(), data, length, width, ref.data(), pos, fill,
                               coding == 2);
      if (pos < before || pos > (before > bits ? before : bits)) std::abort();
      if (coding != 1 && std::memcmp(row.data(), ref.data(), rowBytes) != 0) std::abort();
    }
    rows.push_back(std::move(row));
    if (pos >= (coding == 0 ? length : bits)) break;
  }
  CheckRecoding(rows, width);
  return 0;
}
