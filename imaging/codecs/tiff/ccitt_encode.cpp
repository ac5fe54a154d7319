// The CCITT fax row encoders: byte-aligned Modified Huffman, Modified Huffman in a continuing
// bit stream, Group 3 with EOLs and tag bits, and Group 4. Input rows have black as 1 bits.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "imaging/base/row_bits.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/ccitt_codec.h"

namespace calmora {

namespace {

constexpr TCCITTCode kEOL{12, 0x001, kCCITTRunEOL};
constexpr int32_t kLongestMakeup = 2560;

// Coded bytes gathered on the stack before they go to a stream: a row of any width is coded
// without a buffer of its own.
constexpr int32_t kSinkChunk = 4096;

// Codes are gathered in a 64-bit word, first bit highest, and stored 32 bits at a time, so a
// code costs a shift and an or instead of a loop over the bytes it touches. Into a caller's
// buffer, a byte the position enters is set, not combined, except the first, whose bits are
// kept; into a stream, whole bytes go out a chunk at a time and a partial last byte stays
// pending.
class TCCITTBitSink {
 public:
  // From BitPos in Buffer.
  TCCITTBitSink(uint8_t* Buffer, int64_t BitPos, int32_t FillOrder)
      : begin_(Buffer + (BitPos >> 3)),
        out_(begin_),
        startBit_(BitPos & ~int64_t{7}),
        reverse_(FillOrder == 2) {
    count_ = static_cast<int32_t>(BitPos & 7);
    if (count_ != 0) kept_ = *begin_;
  }

  // Into Stream after the PendingBits (0..7) first bits of PendingByte.
  TCCITTBitSink(TStream* Stream, bool& AbortFlag, uint8_t PendingByte, int32_t PendingBits,
                int32_t FillOrder)
      : begin_(chunk_),
        out_(chunk_),
        reverse_(FillOrder == 2),
        stream_(Stream),
        abortFlag_(&AbortFlag) {
    count_ = PendingBits & 7;
    if (reverse_) ReverseByteBits(PendingByte);
    acc_ = PendingByte >> (8 - count_);
  }

  // The Count (0..32) low bits of Value.
  void Put(int32_t Count, uint32_t Value) {
    if (Count <= 0) return;
    acc_ = (acc_ << Count) | (Value & ((uint64_t{1} << Count) - 1));
    count_ += Count;
    if (count_ >= 32) {
      count_ -= 32;
      Store(static_cast<uint32_t>(acc_ >> count_));
    }
  }
  void Put(const TCCITTCode& Code) { Put(Code.Length, Code.Code); }

  // Stores what is left into the buffer and answers the position after it.
  int64_t FinishBuffer() {
    const int64_t pos = startBit_ + (out_ - begin_) * 8 + count_;
    StoreRest(true);
    if (kept_ != 0 && out_ != begin_) *begin_ |= kept_;
    return pos;
  }

  // Sends the whole bytes to the stream; a last partial byte becomes the pending state.
  void FinishStream(uint8_t& PendingByte, int32_t& PendingBits) {
    PendingBits = count_ & 7;
    StoreRest(false);
    Drain();
    PendingByte = PendingBits != 0 ? TakeByte(static_cast<uint8_t>(acc_ << (8 - count_))) : 0;
  }

  // Sends everything, a last partial byte padded with zero bits.
  void FinishStreamPadded() {
    StoreRest(true);
    Drain();
  }

 private:
  uint8_t TakeByte(uint8_t Byte) const { return reverse_ ? kReversedByteBits.Value[Byte] : Byte; }

  void Store(uint32_t Word) {
    // Stored little-endian, so the first byte must sit in the low bits.
    if (reverse_)
      ReverseDWordBits(Word);
    else
      Word = __builtin_bswap32(Word);
    std::memcpy(out_, &Word, sizeof Word);
    out_ += sizeof Word;
    if (stream_ != nullptr && out_ - chunk_ >= kSinkChunk) Drain();
  }

  // The whole bytes gathered, and a partial one when Partial.
  void StoreRest(bool Partial) {
    while (count_ >= 8) {
      count_ -= 8;
      *out_++ = TakeByte(static_cast<uint8_t>(acc_ >> count_));
    }
    if (Partial && count_ > 0) {
      *out_++ = TakeByte(static_cast<uint8_t>(acc_ << (8 - count_)));
      count_ = 0;
    }
  }

  void Drain() {
    const int32_t count = static_cast<int32_t>(out_ - chunk_);
    out_ = chunk_;
    if (count <= 0) return;
    if (stream_ == nullptr) {
      *abortFlag_ = true;
      return;
    }
    SafeStreamWrite(stream_, *abortFlag_, chunk_, count);
  }

  uint8_t* begin_;
  uint8_t* out_;
  int64_t startBit_ = 0;
  uint64_t acc_ = 0;
  int32_t count_ = 0;
  uint8_t kept_ = 0;
  bool reverse_;
  TStream* stream_ = nullptr;
  bool* abortFlag_ = nullptr;
  uint8_t chunk_[kSinkChunk + 8];  // room for the stores that follow a full chunk's
};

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

void PutRun(TCCITTBitSink& Sink, int32_t Run, int32_t Color) {
  const TCCITTCode* codes = CCITTRunCodes(Color);
  Run = std::max(Run, 0);
  while (Run >= 64) {
    const int32_t makeup = std::min(Run, kLongestMakeup) / 64;  // in units of 64
    Sink.Put(codes[kCCITTFirstMakeupIndex - 1 + makeup]);
    Run -= makeup * 64;
  }
  Sink.Put(codes[Run]);
}

void PutRuns(TCCITTBitSink& Sink, const uint8_t* Row, int32_t Width) {
  int32_t x = 0;
  int32_t color = kCCITTWhite;
  while (x < Width) {
    const int32_t next = FindRowChange(Row, x, Width, InputBit(Other(color)));
    PutRun(Sink, next - x, color);
    x = next;
    color = Other(color);
  }
}

void Put2DCodes(TCCITTBitSink& Sink, const uint8_t* Row, const uint8_t* RefRow, int32_t Width) {
  const int32_t black = InputBit(kCCITTBlack);
  // a0 starts on an imaginary white pixel before the row, so a1 may be pixel 0.
  int32_t a0 = 0;
  int32_t color = kCCITTWhite;
  int32_t a1 = FindRowChange(Row, 0, Width, black);
  int32_t b1 = FindRowChange(RefRow, 0, Width, black);
  for (;;) {
    const int32_t b2 = NextChange(RefRow, b1, Width);
    if (b2 < a1) {
      Sink.Put(kCCITTEncoderModeCodes[1]);
      a0 = b2;
    } else if (std::abs(b1 - a1) > 3) {
      const int32_t a2 = NextChange(Row, a1, Width);
      Sink.Put(kCCITTEncoderModeCodes[0]);
      PutRun(Sink, a1 - a0, color);
      PutRun(Sink, a2 - a1, Other(color));
      a0 = a2;
      if (a0 >= Width) break;
    } else {
      Sink.Put(kCCITTEncoderModeCodes[b1 - a1 + 5]);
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

size_t RefRowBytes(int32_t Width) { return (static_cast<size_t>(Width) + 31) / 32 * 4; }

// The encoder's copy of the row, sized for the width; an empty or short one is widened with
// white.
void KeepAsReference(std::vector<uint8_t>& RefRow, const uint8_t* Row, int32_t Width) {
  if (RefRow.size() < RefRowBytes(Width)) RefRow.resize(RefRowBytes(Width), 0);
  std::memcpy(RefRow.data(), Row, (static_cast<size_t>(Width) + 7) / 8);
}

void ReleaseReference(std::vector<uint8_t>& RefRow) { std::vector<uint8_t>().swap(RefRow); }

// The row's two-dimensional codes against RefRow (white where it is empty or short), which
// then becomes the row.
void CodeAgainstReference(TCCITTBitSink& Sink, const uint8_t* Row, int32_t Width,
                          std::vector<uint8_t>& RefRow) {
  if (RefRow.size() < RefRowBytes(Width)) RefRow.resize(RefRowBytes(Width), 0);
  Put2DCodes(Sink, Row, RefRow.data(), Width);
  KeepAsReference(RefRow, Row, Width);
}

}  // namespace

void PutCCITTBits(uint8_t* Buffer, int64_t& BitPos, int32_t Count, int32_t FillOrder,
                  uint32_t Value) {
  if (Count <= 0) return;
  TCCITTBitSink sink(Buffer, BitPos, FillOrder);
  sink.Put(Count, Value);
  BitPos = sink.FinishBuffer();
}

void PutCCITTRun(uint8_t* Buffer, int64_t& BitPos, int32_t Run, int32_t Color,
                 int32_t FillOrder) {
  TCCITTBitSink sink(Buffer, BitPos, FillOrder);
  PutRun(sink, Run, Color);
  BitPos = sink.FinishBuffer();
}

void EncodeCCITTRuns(const uint8_t* Row, int32_t Width, uint8_t* Buffer, int64_t& BitPos,
                     int32_t FillOrder) {
  TCCITTBitSink sink(Buffer, BitPos, FillOrder);
  PutRuns(sink, Row, Width);
  BitPos = sink.FinishBuffer();
}

void EncodeCCITTRow2DCodes(const uint8_t* Row, const uint8_t* RefRow, uint8_t* Buffer,
                           int64_t& BitPos, int32_t Width, int32_t FillOrder) {
  TCCITTBitSink sink(Buffer, BitPos, FillOrder);
  Put2DCodes(sink, Row, RefRow, Width);
  BitPos = sink.FinishBuffer();
}

void EncodeCCITTRowRLE(const uint8_t* Row, int32_t Width, TStream* Stream, bool& AbortFlag,
                       int32_t FillOrder) {
  if (Row == nullptr || Width <= 0) return;
  TCCITTBitSink sink(Stream, AbortFlag, 0, 0, FillOrder);
  PutRuns(sink, Row, Width);
  sink.FinishStreamPadded();
}

void EncodeCCITTRow1D(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& PendingByte,
                      int32_t& PendingBits, bool& AbortFlag, int32_t FillOrder) {
  if (Row == nullptr || Width <= 0) return;
  TCCITTBitSink sink(Stream, AbortFlag, PendingByte, PendingBits, FillOrder);
  // Group 3 readers find each row by the EOL in front of it; without one they give up at the
  // first row (libtiff does), so the rows of a one-dimensional strip carry theirs too.
  sink.Put(kEOL);
  PutRuns(sink, Row, Width);
  sink.FinishStream(PendingByte, PendingBits);
}

void EncodeCCITTRowG3(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& PendingByte,
                      int32_t& PendingBits, std::vector<uint8_t>& RefRow, bool& AbortFlag,
                      int32_t FillOrder) {
  if (Row != nullptr && Width <= 0) return;
  TCCITTBitSink sink(Stream, AbortFlag, PendingByte, PendingBits, FillOrder);
  sink.Put(kEOL);
  if (Row == nullptr) {
    ReleaseReference(RefRow);
  } else if (RefRow.empty()) {
    sink.Put(1, 1);
    PutRuns(sink, Row, Width);
    KeepAsReference(RefRow, Row, Width);
  } else {
    sink.Put(1, 0);
    CodeAgainstReference(sink, Row, Width, RefRow);
  }
  sink.FinishStream(PendingByte, PendingBits);
}

void EncodeCCITTRowG4(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& PendingByte,
                      int32_t& PendingBits, std::vector<uint8_t>& RefRow, bool& AbortFlag,
                      int32_t FillOrder) {
  if (Row != nullptr && Width <= 0) return;
  TCCITTBitSink sink(Stream, AbortFlag, PendingByte, PendingBits, FillOrder);
  if (Row == nullptr) {
    sink.Put(kEOL);
    sink.Put(kEOL);
    sink.FinishStreamPadded();
    PendingByte = 0;
    PendingBits = 0;
    ReleaseReference(RefRow);
    return;
  }
  CodeAgainstReference(sink, Row, Width, RefRow);
  sink.FinishStream(PendingByte, PendingBits);
}

}  // namespace calmora
