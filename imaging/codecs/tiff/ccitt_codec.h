// CCITT fax coding of bi-level rows: Modified Huffman (TIFF compression 2 and Group 3
// one-dimensional), Group 3 two-dimensional and Group 4, one row per call in both directions.
// Used by the TIFF reader and writer and by the PostScript and PDF writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/base/row_bits.h"

namespace calmora {

class TStream;

// ---- Code tables ----

// One code: its length in bits, its value (the low Length bits, sent most significant first)
// and the pixels it adds. Runs of the special codes: -1 a code that adds no pixels (zeros
// ending in 1), -3 an end of line.
struct TCCITTCode {
  int32_t Length;
  uint32_t Code;
  int32_t Run;
};

inline constexpr int32_t kCCITTRunCodeCount = 128;
inline constexpr int32_t kCCITTFirstMakeupIndex = 64;  // entries from here on add 64 x n
inline constexpr int32_t kCCITTEOLIndex = 104;
inline constexpr int32_t kCCITTLongestEOLIndex = 127;  // 20 fill zeros, then the EOL
inline constexpr int32_t kCCITTNoCode = 128;           // what a run-code lookup finds nothing
inline constexpr int32_t kCCITTRunNone = -1;
inline constexpr int32_t kCCITTRunEOL = -3;

// Colours as the run tables and PutCCITTRun name them.
inline constexpr int32_t kCCITTWhite = 1;
inline constexpr int32_t kCCITTBlack = 0;

// Per colour: 0-63 terminating codes, 64-103 makeup codes for 64 .. 2560, 104 EOL, 105-107 the
// 9-, 10- and 11-bit codes of zeros ending in 1, 108-127 EOL after 1 .. 20 fill zeros.
extern const TCCITTCode kCCITTWhiteRunCodes[kCCITTRunCodeCount];
extern const TCCITTCode kCCITTBlackRunCodes[kCCITTRunCodeCount];
const TCCITTCode* CCITTRunCodes(int32_t Color);

// Decoder mode codes by index: 0 twelve zeros, 1 pass, 2 horizontal, 3-9 vertical with offset
// index - 6 (a1 - b1), 10 and 11 uncompressed-mode extensions (two- and one-dimensional),
// 12 EOL.
inline constexpr int32_t kCCITTModeCodeCount = 13;
inline constexpr int32_t kCCITTModePass = 1;
inline constexpr int32_t kCCITTModeHorizontal = 2;
inline constexpr int32_t kCCITTModeV0 = 6;
inline constexpr int32_t kCCITTModeEOL = 12;
extern const TCCITTCode kCCITTModeCodes[kCCITTModeCodeCount];

// Encoder mode codes: 0 horizontal, 1 pass, 2-8 vertical indexed by b1 - a1 + 5 (VR3 for -3
// ... VL3 for +3).
inline constexpr int32_t kCCITTEncoderModeCount = 9;
extern const TCCITTCode kCCITTEncoderModeCodes[kCCITTEncoderModeCount];

// ---- Decode trees ----

// A tree node: Value 128 for an inner node, else the run-table index of the code that ends
// here; Child[bit] the node reached by the next bit (null: no code continues that way).
struct TCCITTTreeNode {
  int32_t Value = kCCITTNoCode;
  TCCITTTreeNode* Child[2] = {nullptr, nullptr};
};

// Built once by the library's static set-up, released by its clean-up. Building again first
// releases what was built.
void BuildCCITTDecodeTrees();
void FreeCCITTDecodeTrees();
// The colour's root, or null while the trees are not built.
const TCCITTTreeNode* CCITTDecodeTree(int32_t Color);
// Whether both trees are built. The row decoders cannot fail, so a strip reader asks this
// first: without the trees every row would come out white and pass for a decoded page.
bool CCITTDecodeTreesBuilt();
// The colour's run codes by the next kCCITTRunTableBits stream bits (first bit highest): the
// run-table index of the code they start with, kCCITTNoCode where they start none, or
// kCCITTRunTableLonger where the code is longer (then the tree decides). Null while the trees
// are not built; built with them.
inline constexpr int32_t kCCITTRunTableBits = 13;
inline constexpr uint32_t kCCITTRunTableSize = 1u << kCCITTRunTableBits;
inline constexpr int32_t kCCITTRunTableLonger = 255;
const uint8_t* CCITTRunCodeTable(int32_t Color);
// Walks from Root along the Length bits of Code, creating missing nodes, and marks the last
// one with Index. False (nothing changed beyond the path) for a length outside 1..32.
bool InsertCCITTCode(TCCITTTreeNode& Root, uint32_t Code, int32_t Length, int32_t Index);
// Deletes every node under Node (not Node itself) and leaves its children null.
void FreeCCITTTree(TCCITTTreeNode& Node);

// ---- Reading bits ----
// Positions count bits from the start of Data. FillOrder 1: stream bit k is bit 7 - (k mod 8)
// of byte k div 8; FillOrder 2: bit k mod 8. Bytes past DataLen read as 0.

// The 32 stream bits from BitPos, the first in the top bit. Inline, as the decoders read one
// window a code: one load where eight bytes are left, the rest out of line.
uint32_t ReadCCITTWindowNearEnd(const uint8_t* Data, int64_t DataLen, int64_t BitPos,
                                int32_t FillOrder);
// The window from bit Shift (0..7) of Bytes, of which eight can be read.
inline uint32_t LoadCCITTWindow(const uint8_t* Bytes, int64_t Shift, int32_t FillOrder) {
  uint64_t word;
  std::memcpy(&word, Bytes, sizeof word);
  if (FillOrder == 2) {
    // Reversing all 64 bits of the little-endian word puts byte 0, its bits reversed, on top.
    uint32_t low = static_cast<uint32_t>(word);
    uint32_t high = static_cast<uint32_t>(word >> 32);
    ReverseDWordBits(low);
    ReverseDWordBits(high);
    word = (static_cast<uint64_t>(low) << 32) | high;
  } else {
    word = __builtin_bswap64(word);
  }
  return static_cast<uint32_t>((word << Shift) >> 32);
}
inline uint32_t ReadCCITTWindow(const uint8_t* Data, int64_t DataLen, int64_t BitPos,
                                int32_t FillOrder) {
  if (Data == nullptr || BitPos < 0 || DataLen < 8 || (BitPos >> 3) > DataLen - 8)
    return ReadCCITTWindowNearEnd(Data, DataLen, BitPos, FillOrder);
  return LoadCCITTWindow(Data + (BitPos >> 3), BitPos & 7, FillOrder);
}
// The Count (1..32) stream bits from BitPos as a number, the first the most significant.
uint32_t ReadCCITTBits(const uint8_t* Data, int64_t DataLen, int64_t BitPos, int32_t Count,
                       int32_t FillOrder);
// The run-table index of the Color's code at BitPos; kCCITTLongestEOLIndex at or past the end
// of the data; kCCITTNoCode when the bits form no code or the trees are not built.
int32_t DecodeCCITTRunCode(const uint8_t* Data, int64_t DataLen, int64_t BitPos,
                           int32_t FillOrder, int32_t Color);
// The mode code that the top 8 bits of a window begin with, where it is at most 8 bits long
// (all but twelve zeros, the uncompressed-mode codes and EOL, which start with six zeros): the
// common codes without a search. 0 where the search decides.
struct TCCITTShortModeTable {
  TCCITTShortModeTable();
  uint8_t Mode[256] = {};
};
// The index of the first mode code matching the first bits of Window by search; 0 when none
// does.
int32_t SearchCCITTModeCode(uint32_t Window);
// The index of the first mode code matching the first bits of Window; 0 when none does.
inline int32_t CCITTModeCodeOf(uint32_t Window) {
  static const TCCITTShortModeTable kShortModes;  // built on first use, safely across threads
  const int32_t quick = kShortModes.Mode[Window >> 24];
  return quick != 0 ? quick : SearchCCITTModeCode(Window);
}
// The index of the first mode code matching the bits at BitPos; 0 when none does.
inline int32_t DecodeCCITTModeCode(const uint8_t* Data, int64_t DataLen, int64_t BitPos,
                                   int32_t FillOrder) {
  return CCITTModeCodeOf(ReadCCITTWindow(Data, DataLen, BitPos, FillOrder));
}
// The place (1..11) of the first 1 among the next 11 bits; 0 when they are all 0.
int32_t ScanUncompressedCode(const uint8_t* Data, int64_t DataLen, int64_t BitPos,
                             int32_t FillOrder);

// ---- Rows ----
// Rows hold one bit per pixel, pixel 0 in the top bit of byte 0, (Width + 7) div 8 bytes.

// The first pixel at or after Start whose bit is Value (0 or 1); pixels left of 0 read as 1;
// Width when there is none.
int32_t FindRowChange(const uint8_t* Row, int32_t Start, int32_t Width, int32_t Value);
// Clears Count bits from Start, clamped to 0 .. Width. Inline, as the decoders paint each
// black run with it.
inline void ClearRowBits(uint8_t* Row, int32_t Start, int32_t Count, int32_t Width) {
  const int64_t from = Start > 0 ? Start : 0;
  const int64_t to = int64_t{Start} + Count < Width ? int64_t{Start} + Count : Width;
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
  if (lastByte > firstByte) std::memset(Row + firstByte, 0, size_t(lastByte - firstByte));
  Row[lastByte] &= static_cast<uint8_t>(~tailMask);
}

// ---- Decoders ----
// Decoded rows: 1 = white, 0 = black. Bad data never fails: stray bits are skipped, runs are
// clamped to the width, and a row always ends within the data (past its end reads as EOL).
// Width <= 0 decodes nothing. Without the decode trees the row is left white and all the data
// counts as used.

// One byte-aligned Modified Huffman row from the start of Data (TIFF compression 2). Answers
// the bytes used.
int64_t DecodeCCITTRowRLE(uint8_t* Row, const uint8_t* Data, int64_t DataLen, int32_t Width,
                          int32_t FillOrder);
// One Modified Huffman row from BitPos. Answers the bit position after it.
int64_t DecodeCCITTRow1D(uint8_t* Row, const uint8_t* Data, int64_t DataLen, int32_t Width,
                         int64_t BitPos, int32_t FillOrder);
// One Group 3 two-dimensional or Group 4 row from BitPos against RefRow ((Width + 7) div 8
// bytes, all 1 before the first row of a strip), which then holds the decoded row.
// FillBitsBeforeEOL: twelve zeros start fill leading to an EOL. Answers the bit position after
// the row.
int64_t DecodeCCITTRow2D(uint8_t* Row, const uint8_t* Data, int64_t DataLen, int32_t Width,
                         uint8_t* RefRow, int64_t BitPos, int32_t FillOrder,
                         bool FillBitsBeforeEOL);

// ---- Encoder steps ----
// They write into a work buffer that the row encoders size for a row's worst case. A byte the
// position enters is set, not combined, so the buffer needs no clearing; bits already in the
// byte at the starting position are kept.

// Appends the Count (0..16) low bits of Value, most significant first; BitPos += Count.
void PutCCITTBits(uint8_t* Buffer, int64_t& BitPos, int32_t Count, int32_t FillOrder,
                  uint32_t Value);
// One run of Color (kCCITTWhite or kCCITTBlack): makeup codes (2560 while more is left), then
// the terminating code of the rest.
void PutCCITTRun(uint8_t* Buffer, int64_t& BitPos, int32_t Run, int32_t Color,
                 int32_t FillOrder);
// The row's runs, white first (0 when the row starts black), alternating to the width.
void EncodeCCITTRuns(const uint8_t* Row, int32_t Width, uint8_t* Buffer, int64_t& BitPos,
                     int32_t FillOrder);
// The row's two-dimensional codes against RefRow.
void EncodeCCITTRow2DCodes(const uint8_t* Row, const uint8_t* RefRow, uint8_t* Buffer,
                           int64_t& BitPos, int32_t Width, int32_t FillOrder);

// ---- Row encoders ----
// Input rows: 1 = black, 0 = white. Whole bytes go to Stream; a short write sets AbortFlag
// (never cleared) and coding goes on. PendingByte/PendingBits (0..7) carry a partial byte
// between calls; both start at 0 for a strip. RefRow, empty at the start of a strip, is the
// encoder's copy of the previous row ((Width + 31) div 32 x 4 bytes).

// One byte-aligned Modified Huffman row without EOL, its last byte padded with zeros.
void EncodeCCITTRowRLE(const uint8_t* Row, int32_t Width, TStream* Stream, bool& AbortFlag,
                       int32_t FillOrder);
// An EOL and the row's runs appended to the bit stream (Group 3 one-dimensional rows each open
// with an EOL, or other readers lose them). Row null with Width 0 adds nothing; the caller
// writes a last pending byte itself.
void EncodeCCITTRow1D(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& PendingByte,
                      int32_t& PendingBits, bool& AbortFlag, int32_t FillOrder);
// EOL, tag bit and the row: one-dimensional first (RefRow empty), two-dimensional after.
// Row null (after the last row): one EOL, RefRow released; the caller writes a last pending
// byte itself.
void EncodeCCITTRowG3(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& PendingByte,
                      int32_t& PendingBits, std::vector<uint8_t>& RefRow, bool& AbortFlag,
                      int32_t FillOrder);
// The row two-dimensionally against RefRow (all white when empty). Row null: EOFB and zero
// bits to the byte boundary, nothing left pending, RefRow released.
void EncodeCCITTRowG4(const uint8_t* Row, int32_t Width, TStream* Stream, uint8_t& PendingByte,
                      int32_t& PendingBits, std::vector<uint8_t>& RefRow, bool& AbortFlag,
                      int32_t FillOrder);

}  // namespace calmora
