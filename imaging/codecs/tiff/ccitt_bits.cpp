// Bit access of the CCITT fax codec: the stream window in either fill order, run and mode
// code lookup, and the two row helpers that find colour changes and paint black.
#include <algorithm>
#include <cstring>

#include "imaging/base/row_bits.h"
#include "imaging/codecs/tiff/ccitt_codec.h"

namespace calmora {

// Five bytes, not four: a window at a position inside a byte needs bits of the fifth, or the
// 32-bit codes (EOL after 20 fill zeros) would only be seen on byte boundaries.
uint32_t ReadCCITTWindowNearEnd(const uint8_t* Data, int64_t DataLen, int64_t BitPos,
                                int32_t FillOrder) {
  if (Data == nullptr || DataLen <= 0 || BitPos < 0) return 0;
  const int64_t first = BitPos >> 3;
  if (first >= DataLen) return 0;
  const int shift = static_cast<int>(BitPos & 7);
  const int64_t available = DataLen - first;
  uint64_t bits = 0;
  for (int64_t i = 0; i < 5; ++i) {
    uint8_t byte = i < available ? Data[first + i] : 0;
    if (FillOrder == 2) ReverseByteBits(byte);
    bits = (bits << 8) | byte;
  }
  return static_cast<uint32_t>(bits >> (8 - shift));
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
  const uint8_t* table = CCITTRunCodeTable(Color);
  if (table == nullptr) return kCCITTNoCode;
  uint32_t window = ReadCCITTWindow(Data, DataLen, BitPos, FillOrder);
  // Every code but the fill before an EOL is found in the table, without walking the tree.
  const int32_t quick = table[window >> (32 - kCCITTRunTableBits)];
  if (quick != kCCITTRunTableLonger) return quick;
  const TCCITTTreeNode* node = CCITTDecodeTree(Color);
  for (int32_t step = 0; step < 32; ++step) {
    node = node->Child[window >> 31];
    if (node == nullptr) return kCCITTNoCode;
    if (node->Value != kCCITTNoCode) return node->Value;
    window <<= 1;
  }
  return kCCITTNoCode;
}

TCCITTShortModeTable::TCCITTShortModeTable() {
  for (int32_t i = 1; i < kCCITTModeCodeCount; ++i) {
    const int32_t length = kCCITTModeCodes[i].Length;
    if (length > 8) continue;
    const uint32_t first = kCCITTModeCodes[i].Code << (8 - length);
    for (uint32_t rest = 0; rest < (1u << (8 - length)); ++rest)
      Mode[first | rest] = static_cast<uint8_t>(i);
  }
}

int32_t SearchCCITTModeCode(uint32_t Window) {
  for (int32_t i = 0; i < kCCITTModeCodeCount; ++i)
    if (Window >> (32 - kCCITTModeCodes[i].Length) == kCCITTModeCodes[i].Code) return i;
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
  // Bits equal to Value become 1, and the first of them is found eight bytes at a time: runs
  // of a page are short, so a word per step beats a byte per step even without blank
  // stretches. The bits before Start are masked off the first word only.
  const uint64_t flip = Value != 0 ? 0 : ~uint64_t{0};
  const int64_t rowBytes = (int64_t{Width} + 7) >> 3;
  int64_t byte = Start >> 3;
  uint64_t mask = ~uint64_t{0} >> (Start & 7);
  for (; byte + 8 <= rowBytes; byte += 8, mask = ~uint64_t{0}) {
    uint64_t word;
    std::memcpy(&word, Row + byte, sizeof word);
    word = (__builtin_bswap64(word) ^ flip) & mask;
    if (word != 0) {
      const int64_t found = byte * 8 + __builtin_clzll(word);
      return found < Width ? static_cast<int32_t>(found) : Width;
    }
  }
  // The last few bytes, which a word load would read past.
  for (; byte < rowBytes; ++byte, mask = ~uint64_t{0}) {
    const uint32_t bits =
        static_cast<uint8_t>(Row[byte] ^ flip) & static_cast<uint32_t>(mask >> 56);
    if (bits != 0) {
      const int64_t found = byte * 8 + (__builtin_clz(bits) - 24);
      return found < Width ? static_cast<int32_t>(found) : Width;
    }
  }
  return Width;
}

}  // namespace calmora
