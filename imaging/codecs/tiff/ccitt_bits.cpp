// Bit access of the CCITT fax codec: the stream window in either fill order, run and mode
// code lookup, and the two row helpers that find colour changes and paint black.
#include <algorithm>
#include <cstring>

#include "imaging/base/row_bits.h"
#include "imaging/codecs/tiff/ccitt_codec.h"

namespace calmora {

// Five bytes, not four: a window at a position inside a byte needs bits of the fifth, or the
// 32-bit codes (EOL after 20 fill zeros) would only be seen on byte boundaries.
uint32_t ReadCCITTWindow(const uint8_t* Data, int64_t DataLen, int64_t BitPos,
                         int32_t FillOrder) {
  if (Data == nullptr || DataLen <= 0 || BitPos < 0) return 0;
  const int64_t first = BitPos >> 3;
  if (first >= DataLen) return 0;
  uint64_t bits = 0;
  for (int64_t i = first; i < first + 5; ++i) {
    uint8_t byte = i < DataLen ? Data[i] : 0;
    if (FillOrder == 2) ReverseByteBits(byte);
    bits = (bits << 8) | byte;
  }
  return static_cast<uint32_t>(bits >> (8 - (BitPos & 7)));
}

uint32_t ReadCCITTBits(const uint8_t* Data, int64_t DataLen, int64_t BitPos, int32_t Count,
                       int32_t FillOrder) {
  if (Count <= 0) return 0;
  const uint32_t window = ReadCCITTWindow(Data, DataLen, BitPos, FillOrder);
  return Count >= 32 ? window : window >> (32 - Count);
}

int32_t DecodeCCITTRunCode(const uint8_t* Data, int64_t DataLen, int64_t BitPos,
                           int32_t FillOrder, int32_t Color) {
  if (Data == nullptr || BitPos < 0 || (BitPos >> 3) >= DataLen) return kCCITTLongestEOLIndex;
  const TCCITTTreeNode* node = CCITTDecodeTree(Color);
  if (node == nullptr) return kCCITTNoCode;
  uint32_t window = ReadCCITTWindow(Data, DataLen, BitPos, FillOrder);
  for (int32_t step = 0; step < 32; ++step) {
    node = node->Child[window >> 31];
    if (node == nullptr) return kCCITTNoCode;
    if (node->Value != kCCITTNoCode) return node->Value;
    window <<= 1;
  }
  return kCCITTNoCode;
}

int32_t DecodeCCITTModeCode(const uint8_t* Data, int64_t DataLen, int64_t BitPos,
                            int32_t FillOrder) {
  const uint32_t window = ReadCCITTWindow(Data, DataLen, BitPos, FillOrder);
  for (int32_t i = 0; i < kCCITTModeCodeCount; ++i)
    if (window >> (32 - kCCITTModeCodes[i].Length) == kCCITTModeCodes[i].Code) return i;
  return 0;
}

int32_t ScanUncompressedCode(const uint8_t* Data, int64_t DataLen, int64_t BitPos,
                             int32_t FillOrder) {
  const uint32_t top11 = ReadCCITTWindow(Data, DataLen, BitPos, FillOrder) >> 21;
  if (top11 == 0) return 0;
  return __builtin_clz(top11) - 21 + 1;
}

int32_t FindRowChange(const uint8_t* Row, int32_t Start, int32_t Width, int32_t Value) {
  if (Start >= Width) return Width;
  if (Start < 0) {
    if (Value != 0) return Start;  // left of the row everything is white
    Start = 0;
  }
  // Bits equal to Value become 1, so whole bytes of the other value are skipped at once.
  const uint8_t flip = Value != 0 ? 0x00 : 0xFF;
  int64_t x = Start;
  while (x < Width) {
    uint32_t bits = static_cast<uint8_t>(Row[x >> 3] ^ flip);
    bits &= 0xFFu >> (x & 7);
    if (bits != 0) {
      const int64_t found = (x & ~int64_t{7}) + (__builtin_clz(bits) - 24);
      return found < Width ? static_cast<int32_t>(found) : Width;
    }
    x = (x | 7) + 1;
  }
  return Width;
}

void ClearRowBits(uint8_t* Row, int32_t Start, int32_t Count, int32_t Width) {
  const int64_t from = std::max<int64_t>(Start, 0);
  const int64_t to = std::min<int64_t>(int64_t{Start} + Count, Width);
  if (to <= from) return;
  int64_t firstByte = from >> 3;
  const int64_t lastByte = (to - 1) >> 3;
  const uint8_t headMask = static_cast<uint8_t>(0xFFu >> (from & 7));  // bits from..end of byte
  const uint8_t tailMask = static_cast<uint8_t>(0xFFu << (7 - ((to - 1) & 7)));  // ..to-1
  if (firstByte == lastByte) {
    Row[firstByte] &= static_cast<uint8_t>(~(headMask & tailMask));
    return;
  }
  Row[firstByte] &= static_cast<uint8_t>(~headMask);
  ++firstByte;
  if (lastByte > firstByte) std::memset(Row + firstByte, 0, lastByte - firstByte);
  Row[lastByte] &= static_cast<uint8_t>(~tailMask);
}

}  // namespace calmora
