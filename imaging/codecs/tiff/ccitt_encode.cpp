// The CCITT fax row encoders: byte-aligned Modified Huffman, Modified Huffman in a continuing
// bit stream, Group 3 with EOLs and tag bits, and Group 4. Input rows have black as 1 bits.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "imaging/base/row_bits.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/ccitt_codec.h"

namespace calmora {

// Bytes the position enters are set, not combined, so the work buffer needs no clearing: only
// its first byte, holding the pending bits, is combined with.
void PutCCITTBits(uint8_t* Buffer, int64_t& BitPos, int32_t Count, int32_t FillOrder,
                  uint32_t Value) {
  while (Count > 0) {
    const int32_t offset = static_cast<int32_t>(BitPos & 7);
    const int32_t take = std::min(8 - offset, Count);
    uint8_t bits = static_cast<uint8_t>(((Value >> (Count - take)) & ((1u << take) - 1))
                                        << (8 - offset - take));
    if (FillOrder == 2) ReverseByteBits(bits);
    uint8_t& byte = Buffer[BitPos >> 3];
    byte = offset == 0 ? bits : static_cast<uint8_t>(byte | bits);
    BitPos += take;
    Count -= take;
  }
}

namespace {

void PutCode(uint8_t* Buffer, int64_t& BitPos, const TCCITTCode& Code, int32_t FillOrder) {
  PutCCITTBits(Buffer, BitPos, Code.Length, FillOrder, Code.Code);
}

constexpr TCCITTCode kEOL{12, 0x001, kCCITTRunEOL};
constexpr int32_t kLongestMakeup = 2560;

int32_t Other(int32_t Color) { return Color == kCCITTWhite ? kCCITTBlack : kCCITTWhite; }

// The bit a colour has in input rows.
int32_t InputBit(int32_t Color) { return Color == kCCITTBlack ? 1 : 0; }

int32_t PixelAt(const uint8_t* Row, int32_t X, int32_t Width) {
  return X < Width ? (Row[X >> 3] >> (7 - (X & 7))) & 1 : 0;
}

// The next pixel from Start on whose colour differs from the pixel at Start (a pixel at or
// past the width counts as white).
int32_t NextChange(const uint8_t* Row, int32_t Start, int32_t Width) {
  if (Start >= Width) return Width;
  return FindRowChange(Row, Start, Width, 1 - PixelAt(Row, Start, Width));
}

// One row's codes: every step codes at least one pixel but the first, each with at most
// 3 + 2 x 12 bits plus 13 per 64 pixels of makeup, so 4 bytes a pixel cover them with the EOL,
// tag and pending bits.
class TCCITTWork {
 public:
  TCCITTWork(int32_t Width, uint8_t PendingByte, int32_t PendingBits, int32_t FillOrder)
      : Bytes(new uint8_t[static_cast<size_t>(std::max(Width, 0)) * 4 + 32]) {
    const int32_t bits = PendingBits & 7;
    const uint8_t keep = static_cast<uint8_t>(FillOrder == 2 ? (1u << bits) - 1
                                                             : 0xFFu << (8 - bits));
    Bytes[0] = static_cast<uint8_t>(PendingByte & keep);
    Pos = bits;
  }

  // Writes the whole bytes; a last partial byte becomes the pending state.
  void Flush(TStream* Stream, bool& AbortFlag, uint8_t& PendingByte, int32_t& PendingBits) {
    Write(Stream, AbortFlag, Pos >> 3);
    PendingBits = static_cast<int32_t>(Pos & 7);
    PendingByte = PendingBits != 0 ? Bytes[Pos >> 3] : 0;
  }

  // Writes everything, a last partial byte padded with zero bits.
  void FlushPadded(TStream* Stream, bool& AbortFlag) { Write(Stream, AbortFlag, (Pos + 7) >> 3); }

  std::unique_ptr<uint8_t[]> Bytes;
  int64_t Pos = 0;

 private:
  void Write(TStream* Stream, bool& AbortFlag, int64_t Count) {
    if (Count <= 0) return;
    if (Stream == nullptr) {
      AbortFlag = true;
      return;
    }
    constexpr int64_t kChunk = int64_t{1} << 30;
    for (int64_t done = 0; done < Count; done += kChunk)
      SafeStreamWrite(Stream, AbortFlag, Bytes.get() + done,
                      static_cast<int32_t>(std::min(kChunk, Count - done)));
  }
};

size_t RefRowBytes(int32_t Width) { return (static_cast<size_t>(Width) + 31) / 32 * 4; }

// The encoder's copy of the row, sized for the width; an empty or short one is widened with
// white.
void KeepAsReference(std::vector<uint8_t>& RefRow, const uint8_t* Row, int32_t Width) {
  if (RefRow.size() < RefRowBytes(Width)) RefRow.resize(RefRowBytes(Width), 0);
  std::memcpy(RefRow.data(), Row, (static_cast<size_t>(Width) + 7) / 8);
}

void ReleaseReference(std::vector<uint8_t>& RefRow) { std::vector<uint8_t>().swap(RefRow); }

}  // namespace

void PutCCITTRun(uint8_t* Buffer, int64_t& BitPos, int32_t Run, int32_t Color,
                 int32_t FillOrder) {
  const TCCITTCode* codes = CCITTRunCodes(Color);
  Run = std::max(Run, 0);
  while (Run >= 64) {
    const int32_t makeup = std::min(Run, kLongestMakeup) / 64;  // in units of 64
    PutCode(Buffer, BitPos, codes[kCCITTFirstMakeupIndex - 1 + makeup], FillOrder);
    Run -= makeup * 64;
  }
  PutCode(Buffer, BitPos, codes[Run], FillOrder);
}

void EncodeCCITTRuns(const uint8_t* Row, int32_t Width, uint8_t* Buffer, int64_t& BitPos,
                     int32_t FillOrder) {
  int32_t x = 0;
  int32_t color = kCCITTWhite;
  while (x < Width) {
    const int32_t next = FindRowChange(Row, x, Width, InputBit(Other(color)));
    PutCCITTRun(Buffer, BitPos, next - x, color, FillOrder);
    x = next;
    color = Other(color);
  }
}

void EncodeCCITTRow2DCodes(const uint8_t* Row, const uint8_t* RefRow, uint8_t* Buffer,
                           int64_t& BitPos, int32_t Width, int32_t FillOrder) {
  const int32_t black = InputBit(kCCITTBlack);
  // a0 starts on an imaginary white pixel before the row, so a1 may be pixel 0.
  int32_t a0 = 0;
  int32_t color = kCCITTWhite;
  int32_t a1 = FindRowChange(Row, 0, Width, black);
  int32_t b1 = FindRowChange(RefRow, 0, Width, black);
  for (;;) {
    const int32_t b2 = NextChange(RefRow, b1, Width);
    if (b2 < a1) {
      PutCode(Buffer, BitPos, kCCITTEncoderModeCodes[1], FillOrder);
      a0 = b2;
    } else if (std::abs(b1 - a1) > 3) {
      const int32_t a2 = NextChange(Row, a1, Width);
      PutCode(Buffer, BitPos, kCCITTEncoderModeCodes[0], FillOrder);
      PutCCITTRun(Buffer, BitPos, a1 - a0, color, FillOrder);
      PutCCITTRun(Buffer, BitPos, a2 - a1, Other(color), FillOrder);
      a0 = a2;
      if (a0 >= Width) break;
    } else {
      PutCode(Buffer, BitPos, kCCITTEncoderModeCodes[b1 - a1 + 5], FillOrder);
      a0 = a1;
      color = Other(color);
      if (a0 >= Width) break;
    }
    const int32_t bit = InputBit(color);
    a1 = FindRowChange(Row, a0 + 1, Width, 1 - bit);
    const int32_t n = FindRowChange(RefRow, a0, Width, bit);
    b1 = FindRowChange(RefRow, n, Width, 1 - bit);
  }
}

void EncodeCCITTRowRLE(const uint8_t* Row, int32_t Width, TStream* Stream, bool& AbortFlag,
                       int32_t FillOrder) {
  if (Row == nullptr || Width <= 0) return;
  TCCITTWork work(Width, 0, 0, FillOrder);
  EncodeCCITTRuns(Row, Width, work.Bytes.get(), work.Pos, FillOrder);
  work.FlushPadded(Stream, AbortFlag);
}

void EncodeCCITTRow1D(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& PendingByte,
                      int32_t& PendingBits, bool& AbortFlag, int32_t FillOrder) {
  if (Row == nullptr || Width <= 0) return;
  TCCITTWork work(Width, PendingByte, PendingBits, FillOrder);
  // Group 3 readers find each row by the EOL in front of it; without one they give up at the
  // first row (libtiff does), so the rows of a one-dimensional strip carry theirs too.
  PutCode(work.Bytes.get(), work.Pos, kEOL, FillOrder);
  EncodeCCITTRuns(Row, Width, work.Bytes.get(), work.Pos, FillOrder);
  work.Flush(Stream, AbortFlag, PendingByte, PendingBits);
}

void EncodeCCITTRowG3(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& PendingByte,
                      int32_t& PendingBits, std::vector<uint8_t>& RefRow, bool& AbortFlag,
                      int32_t FillOrder) {
  if (Row != nullptr && Width <= 0) return;
  TCCITTWork work(Row != nullptr ? Width : 0, PendingByte, PendingBits, FillOrder);
  PutCode(work.Bytes.get(), work.Pos, kEOL, FillOrder);
  if (Row == nullptr) {
    ReleaseReference(RefRow);
  } else if (RefRow.empty()) {
    PutCCITTBits(work.Bytes.get(), work.Pos, 1, FillOrder, 1);
    EncodeCCITTRuns(Row, Width, work.Bytes.get(), work.Pos, FillOrder);
    KeepAsReference(RefRow, Row, Width);
  } else {
    PutCCITTBits(work.Bytes.get(), work.Pos, 1, FillOrder, 0);
    if (RefRow.size() < RefRowBytes(Width)) RefRow.resize(RefRowBytes(Width), 0);
    EncodeCCITTRow2DCodes(Row, RefRow.data(), work.Bytes.get(), work.Pos, Width, FillOrder);
    KeepAsReference(RefRow, Row, Width);
  }
  work.Flush(Stream, AbortFlag, PendingByte, PendingBits);
}

void EncodeCCITTRowG4(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& PendingByte,
                      int32_t& PendingBits, std::vector<uint8_t>& RefRow, bool& AbortFlag,
                      int32_t FillOrder) {
  if (Row != nullptr && Width <= 0) return;
  TCCITTWork work(Row != nullptr ? Width : 0, PendingByte, PendingBits, FillOrder);
  if (Row == nullptr) {
    PutCode(work.Bytes.get(), work.Pos, kEOL, FillOrder);
    PutCode(work.Bytes.get(), work.Pos, kEOL, FillOrder);
    work.FlushPadded(Stream, AbortFlag);
    PendingByte = 0;
    PendingBits = 0;
    ReleaseReference(RefRow);
    return;
  }
  if (RefRow.size() < RefRowBytes(Width)) RefRow.resize(RefRowBytes(Width), 0);
  EncodeCCITTRow2DCodes(Row, RefRow.data(), work.Bytes.get(), work.Pos, Width, FillOrder);
  KeepAsReference(RefRow, Row, Width);
  work.Flush(Stream, AbortFlag, PendingByte, PendingBits);
}

}  // namespace calmora
