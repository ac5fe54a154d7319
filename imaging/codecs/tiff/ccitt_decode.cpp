// The CCITT fax row decoders: Modified Huffman (byte-aligned or in a continuing bit stream)
// and two-dimensional coding against a reference row (Group 3 with EOLs and Group 4). Rows come
// out with white as 1 bits.
#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/codecs/tiff/ccitt_codec.h"

namespace calmora {

namespace {

// Data lengths beyond this are taken as this: no strip is that long, and bit positions stay
// far from overflowing.
constexpr int64_t kMaxDataBytes = int64_t{1} << 56;

int64_t DataBits(const uint8_t* Data, int64_t DataLen) {
  if (Data == nullptr || DataLen <= 0) return 0;
  return std::min(DataLen, kMaxDataBytes) * 8;
}

// Callers advance through a strip by the answer, so it never lies past the data (a position
// past the end reads as a 32-bit EOL and would step beyond it) nor before where it started.
int64_t Settle(int64_t Pos, int64_t BitPos, int64_t Bits) {
  return std::min(Pos, std::max(BitPos, Bits));
}

bool IsMakeup(int32_t Index) {
  return Index >= kCCITTFirstMakeupIndex && Index < kCCITTEOLIndex;
}

int32_t Other(int32_t Color) { return Color == kCCITTWhite ? kCCITTBlack : kCCITTWhite; }

size_t RowBytes(int32_t Width) { return (static_cast<size_t>(Width) + 7) / 8; }

// Paints From .. To - 1 black, the row's edges clamping both. A run within one byte, the
// usual one of text, is painted here without the general case's masks.
inline void PaintBlack(uint8_t* Row, int64_t From, int64_t To, int32_t Width) {
  From = std::max<int64_t>(From, 0);
  To = std::min<int64_t>(To, Width);
  if (To <= From) return;
  if ((From >> 3) == ((To - 1) >> 3)) {
    const uint32_t bits = (0xFFu >> (From & 7)) & (0xFFu << (7 - ((To - 1) & 7)));
    Row[From >> 3] &= static_cast<uint8_t>(~bits);
    return;
  }
  ClearRowBits(Row, static_cast<int32_t>(From), static_cast<int32_t>(To - From), Width);
}

// The runs of one colour in horizontal mode: makeup codes and their terminating code.
// Answers false when the bits form no code (Pos is then where the lookup failed); Sum is
// negative when an EOL or a code without pixels came instead of a run. Below FastWindows a
// code is looked up here, from one load, so only the fill before an EOL and the data's last
// bytes take the general lookup.
inline bool ReadHorizontalRun(const uint8_t* Data, int64_t DataLen, int64_t& Pos,
                              int32_t FillOrder, int32_t Color, int64_t& Sum,
                              uint64_t FastWindows, const uint8_t* Table) {
  const TCCITTCode* codes = Color == kCCITTWhite ? kCCITTWhiteRunCodes : kCCITTBlackRunCodes;
  Sum = 0;
  for (;;) {
    int32_t index = kCCITTRunTableLonger;
    if (static_cast<uint64_t>(Pos) < FastWindows)
      index = Table[LoadCCITTWindow(Data + (Pos >> 3), Pos & 7, FillOrder) >>
                    (32 - kCCITTRunTableBits)];
    if (index == kCCITTRunTableLonger)
      index = DecodeCCITTRunCode(Data, DataLen, Pos, FillOrder, Color);
    if (index == kCCITTNoCode) return false;
    Pos += codes[index].Length;
    if (codes[index].Run < 0) {
      Sum = -1;
      return true;
    }
    Sum += codes[index].Run;
    if (!IsMakeup(index)) return true;
  }
}

// Skips fill zeros up to and over the 1 that ends them (or to the end of the data).
int64_t SkipFillZeros(const uint8_t* Data, int64_t DataLen, int64_t Pos, int32_t FillOrder,
                      int64_t Bits) {
  while (Pos < Bits) {
    const uint32_t window = ReadCCITTWindow(Data, DataLen, Pos, FillOrder);
    if (window != 0) return std::min(Pos + __builtin_clz(window) + 1, Bits);
    Pos += 32;
  }
  return Bits;
}

// The reference row's colour changes in order, so the b1 and b2 of each two-dimensional code
// are found by stepping through a list instead of scanning the row's bits again from a0. A
// change at p means pixel p differs from pixel p - 1 (left of the row is white); change k turns
// the row black when k is even. Rows with more changes than the list holds (only very wide
// ones) are scanned as before.
class TReferenceChanges {
 public:
  void Build(const uint8_t* Ref, int32_t Width) {
    ref_ = Ref;
    width_ = Width;
    index_ = 0;
    after_ = 0;
    lastA0_ = -4;  // before any a0
    listed_ = Width <= kMaxListedWidth;
    if (!listed_) return;
    // A row like the last one listed, as most rows of a page are (blank ones, and text rows
    // repeating the one above), has its list already.
    const size_t rowBytes = RowBytes(Width);
    if (Width == listedWidth_ && std::memcmp(listedRow_.data(), Ref, rowBytes) == 0) return;
    listedRow_.assign(Ref, Ref + rowBytes);
    listedWidth_ = Width;
    // At most one change a pixel, and the ends that b1 and b2 may step onto.
    if (changes_.size() < static_cast<size_t>(Width) + 3) changes_.resize(size_t(Width) + 3);
    int32_t* out = changes_.data();
    uint64_t previous = 1;
    for (size_t byte = 0; byte < rowBytes; byte += 8) {
      uint64_t word = 0;
      if (byte + 8 <= rowBytes) {
        std::memcpy(&word, Ref + byte, sizeof word);
        word = __builtin_bswap64(word);
      } else {
        for (size_t i = byte; i < rowBytes; ++i) word |= uint64_t{Ref[i]} << (56 - 8 * (i - byte));
      }
      uint64_t changed = word ^ ((word >> 1) | (previous << 63));
      previous = word & 1;
      const int32_t base = static_cast<int32_t>(byte * 8);
      while (changed != 0) {
        const int32_t bit = __builtin_clzll(changed);
        if (base + bit >= Width) break;  // the bits after the last pixel
        *out++ = base + bit;
        changed &= ~((uint64_t{1} << 63) >> bit);
      }
    }
    out[0] = out[1] = out[2] = Width;
  }

  // b1: the first change after A0 (-3 .. Width - 1) to the colour other than Value's (1 white,
  // 0 black), or Width; so the first pixel of the other colour after the first pixel of Value's
  // colour from A0 on.
  int32_t B1(int64_t A0, int32_t Value) {
    if (!listed_) {
      const int32_t t = FindRowChange(ref_, static_cast<int32_t>(A0), width_, Value);
      b1_ = FindRowChange(ref_, t, width_, 1 - Value);
      return b1_;
    }
    const int32_t* changes = changes_.data();
    // a0 moves right but for a vertical code to the left: only then can the first change
    // after it lie before the last one found.
    size_t first = after_;
    if (A0 < lastA0_)
      while (first > 0 && changes[first - 1] > A0) --first;
    while (changes[first] <= A0) ++first;
    after_ = first;
    lastA0_ = A0;
    // The change after that one where it turns the row to the wrong colour.
    index_ = first + ((first & 1) ^ static_cast<size_t>(1 - Value));
    return changes[index_];
  }

  // A listed row's changes from b1's on, for a run of V0 codes (null when the row is scanned):
  // after a V0 code at b1, below Width, the next b1, of the other colour, is the next change.
  const int32_t* ChangesFromB1() const {
    return listed_ ? changes_.data() + index_ : nullptr;
  }
  // Takes the b1 as Steps changes further on than ChangesFromB1 answered, found so, with a0
  // at the change before it.
  void SteppedOver(size_t Steps) {
    if (Steps == 0) return;
    index_ += Steps;
    after_ = index_;
    lastA0_ = changes_[index_ - 1];
  }

  // b2: the change after the b1 last found, or Width.
  int32_t B2(int32_t Value) const {
    if (!listed_) return FindRowChange(ref_, b1_, width_, Value);
    return changes_[index_ + 1];
  }

 private:
  // Four bytes a pixel are kept for rows up to this wide (a page at 1200 dpi is 10,200 pixels),
  // and the list stays with the thread.
  static constexpr int32_t kMaxListedWidth = 1 << 15;

  std::vector<int32_t> changes_;
  std::vector<uint8_t> listedRow_;  // the row the list was made of, listedWidth_ pixels wide
  int32_t listedWidth_ = 0;
  const uint8_t* ref_ = nullptr;
  int32_t width_ = 0;
  int32_t b1_ = 0;
  size_t index_ = 0;  // b1's
  size_t after_ = 0;  // the first change after the last a0; every one before it lies at or before
  int64_t lastA0_ = -4;
  bool listed_ = false;
};

}  // namespace

int64_t DecodeCCITTRow1D(uint8_t* Row, const uint8_t* Data, int64_t DataLen, int32_t Width,
                         int64_t BitPos, int32_t FillOrder) {
  if (Row == nullptr || Width <= 0) return BitPos;
  std::memset(Row, 0xFF, RowBytes(Width));
  const int64_t bits = DataBits(Data, DataLen);
  if (!CCITTDecodeTreesBuilt()) return std::max(BitPos, bits);

  int64_t pos = BitPos;
  int64_t rowStart = BitPos;  // where a leading EOL is still skipped
  int64_t x = 0;
  int32_t color = kCCITTWhite;
  bool makeupPending = false;
  while (x < Width || makeupPending) {
    const int32_t index = DecodeCCITTRunCode(Data, DataLen, pos, FillOrder, color);
    if (index == kCCITTNoCode) {
      if (rowStart == pos) ++rowStart;
      ++pos;
      continue;
    }
    const TCCITTCode& code = CCITTRunCodes(color)[index];
    if (code.Run == kCCITTRunEOL) {
      // An EOL before any code opens the row; past the end of the data it ends the row too,
      // or a row after the last one would skip "EOLs" forever.
      if (pos == rowStart && pos < bits) {
        pos += code.Length;
        rowStart = pos;
        continue;
      }
      if (color == kCCITTBlack) PaintBlack(Row, x, Width, Width);
      pos += code.Length;
      break;
    }
    if (code.Run > 0) {
      if (color == kCCITTBlack) PaintBlack(Row, x, x + code.Run, Width);
      x += code.Run;
    }
    pos += code.Length;
    makeupPending = IsMakeup(index);
    if (index < kCCITTFirstMakeupIndex) color = Other(color);
  }
  return Settle(pos, BitPos, bits);
}

int64_t DecodeCCITTRowRLE(uint8_t* Row, const uint8_t* Data, int64_t DataLen, int32_t Width,
                          int32_t FillOrder) {
  if (Row == nullptr || Width <= 0) return 0;
  return (DecodeCCITTRow1D(Row, Data, DataLen, Width, 0, FillOrder) + 7) / 8;
}

int64_t DecodeCCITTRow2D(uint8_t* Row, const uint8_t* Data, int64_t DataLen, int32_t Width,
                         uint8_t* RefRow, int64_t BitPos, int32_t FillOrder,
                         bool FillBitsBeforeEOL) {
  if (Row == nullptr || Width <= 0) return BitPos;
  const size_t rowBytes = RowBytes(Width);
  std::memset(Row, 0xFF, rowBytes);
  // Without a reference row the row above counts as white.
  std::vector<uint8_t> whiteRow;
  uint8_t* ref = RefRow;
  if (ref == nullptr) {
    whiteRow.assign(rowBytes, 0xFF);
    ref = whiteRow.data();
  }
  const int64_t bits = DataBits(Data, DataLen);
  if (!CCITTDecodeTreesBuilt()) {
    std::memcpy(ref, Row, rowBytes);
    return std::max(BitPos, bits);
  }

  // Kept by the thread, so a row's list costs no allocation once the first has grown it.
  thread_local TReferenceChanges threadChanges;
  TReferenceChanges& changes = threadChanges;
  changes.Build(ref, Width);
  // Below this a code's window is one load: eight bytes are left from its first bit's on
  // (and a position before the data, which is read as zeros, lies far above it).
  const uint64_t fastWindows = bits >= 64 ? static_cast<uint64_t>(bits) - 56 : 0;
  // The run tables exist: the trees are built.
  const uint8_t* whiteTable = CCITTRunCodeTable(kCCITTWhite);
  const uint8_t* blackTable = CCITTRunCodeTable(kCCITTBlack);
  int64_t pos = BitPos;
  int64_t a0 = -1;  // before the row; a vertical code on bad data can move it back to -3
  int32_t color = kCCITTWhite;
  bool decodedAny = false;
  while (a0 < Width && pos < bits) {
    const int64_t modeStart = pos;
    const uint32_t window = static_cast<uint64_t>(pos) < fastWindows
                                ? LoadCCITTWindow(Data + (pos >> 3), pos & 7, FillOrder)
                                : ReadCCITTWindow(Data, DataLen, pos, FillOrder);
    if (window >> 31 != 0) {
      // V0 codes, a 1 bit each: a row like the one above is mostly these, so the window's
      // leading ones are decoded together without a mode lookup each. They all lie within
      // the data, as the window reads zeros past its end.
      int32_t ones = ~window == 0 ? 32 : __builtin_clz(~window);
      int32_t b1 = changes.B1(static_cast<int32_t>(a0), color == kCCITTWhite ? 1 : 0);
      const int32_t* next = changes.ChangesFromB1();
      size_t steps = 0;
      for (;;) {
        if (color == kCCITTBlack) PaintBlack(Row, a0, b1, Width);
        a0 = b1;
        color = Other(color);
        ++pos;
        if (--ones == 0 || a0 >= Width) break;
        if (next != nullptr) {
          b1 = next[++steps];
        } else {
          b1 = changes.B1(b1, color == kCCITTWhite ? 1 : 0);
        }
      }
      changes.SteppedOver(steps);
      decodedAny = true;
      continue;
    }
    int32_t mode = CCITTModeCodeOf(window);
    pos += kCCITTModeCodes[mode].Length;
    if (mode == 0 && FillBitsBeforeEOL) {
      pos = SkipFillZeros(Data, DataLen, pos, FillOrder, bits);
      mode = kCCITTModeEOL;
    }
    const int32_t value = color == kCCITTWhite ? 1 : 0;  // the colour's bit in decoded rows
    // a0 fits in int32: it stays within -3 .. Width + 3.
    const int32_t from = static_cast<int32_t>(a0);
    if (mode == kCCITTModePass) {
      changes.B1(from, value);
      const int32_t b2 = changes.B2(value);
      if (color == kCCITTBlack) PaintBlack(Row, a0, b2, Width);
      a0 = b2;
      decodedAny = true;
    } else if (mode == kCCITTModeHorizontal) {
      int64_t first = 0;
      int64_t second = 0;
      int64_t failedAt = pos;
      const bool white = color == kCCITTWhite;
      if (!ReadHorizontalRun(Data, DataLen, failedAt, FillOrder, color, first, fastWindows,
                             white ? whiteTable : blackTable) ||
          !ReadHorizontalRun(Data, DataLen, failedAt, FillOrder, Other(color), second,
                             fastWindows, white ? blackTable : whiteTable)) {
        // No code where a run must be: give up the mode and step one bit past the bad spot.
        pos = failedAt + 1;
        continue;
      }
      pos = failedAt;
      if (first < 0 || second < 0) continue;
      int64_t x = std::max<int64_t>(a0, 0);
      first = std::min<int64_t>(first, Width - x);
      if (color == kCCITTBlack) PaintBlack(Row, x, x + first, Width);
      x += first;
      second = std::min<int64_t>(second, Width - x);
      if (color == kCCITTWhite) PaintBlack(Row, x, x + second, Width);
      a0 = x + second;
      decodedAny = true;
    } else if (mode >= 3 && mode <= 9) {
      const int32_t b1 = changes.B1(from, value);
      const int64_t a1 = int64_t{b1} + kCCITTModeCodes[mode].Run;
      if (color == kCCITTBlack) PaintBlack(Row, a0, a1, Width);
      a0 = a1;
      color = Other(color);
      decodedAny = true;
    } else if (mode == 10 || mode == 11) {
      decodedAny = true;
      while (pos < bits && a0 < Width) {
        const int32_t g = ScanUncompressedCode(Data, DataLen, pos, FillOrder);
        if (g == 0) break;
        pos += g;
        const int64_t x = std::max<int64_t>(a0, 0);
        if (g <= 5) {  // g - 1 white pixels and a black one
          PaintBlack(Row, x + g - 1, x + g, Width);
          a0 = x + g;
        } else if (g == 6) {  // five white pixels
          a0 = x + 5;
        } else {  // exit: g - 7 white pixels, then the colour of the next run
          a0 = x + g - 7;
          color = ReadCCITTBits(Data, DataLen, pos, 1, FillOrder) != 0 ? kCCITTBlack : kCCITTWhite;
          ++pos;
          break;
        }
      }
    } else if (mode == kCCITTModeEOL) {
      if (!decodedAny) {
        const uint32_t tag = ReadCCITTBits(Data, DataLen, pos, 1, FillOrder);
        ++pos;
        if (tag != 0) {  // a one-dimensional row follows
          pos = DecodeCCITTRow1D(Row, Data, DataLen, Width, pos, FillOrder);
          break;
        }
        continue;
      }
      // The EOL of the next row: this one ends here, and the EOL is left for the next call.
      if (color == kCCITTBlack) PaintBlack(Row, a0, Width, Width);
      pos = modeStart;
      break;
    }
    // Mode 0 without fill: twelve zeros or no mode code at all; its 12 bits are skipped.
  }
  std::memcpy(ref, Row, rowBytes);
  return Settle(pos, BitPos, bits);
}

}  // namespace calmora
