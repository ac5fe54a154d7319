// DecompressTIFFLZW: a TIFF LZW strip decoded one row per call, the decoder's state kept between
// calls through the caller's State. Strings of up to 8 bytes live in their table entry, longer
// ones in one block that is reused after every clear code.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imaging/base/row_bits.h"
#include "imaging/codecs/lzw/lzw_codec.h"

namespace calmora {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
// 4,096 codes fit in 12 bits; the one entry more takes the string a writer may still add
// after handing out code 4095, which nothing can ever refer to.
constexpr int kTableEntries = 4097;
constexpr int kInlineBytes = 8;
// The longest string: one byte per entry a table can hold beyond the 256 roots, plus one.
constexpr int64_t kLongestString = kTableEntries;

struct TableEntry {
  uint32_t Offset;  // into the long-string block, when Length > kInlineBytes
  uint16_t Length;
  uint8_t First;    // the string's first byte, wherever the string lives
  uint8_t Bytes[kInlineBytes];
};

class TIFFLZWDecoder {
 public:
  // Null when the memory cannot be had.
  static TIFFLZWDecoder* Create(const uint8_t* data, int64_t size, int32_t rowSize,
                                int32_t fillOrder);
  uint8_t* NextRow();

 private:
  // What changes with every code. NextRow works on a local copy: kept in members, each would be
  // reloaded after every byte stored into the row, since those stores may alias them.
  struct Cursor {
    int64_t BitPosition;
    int64_t Pending;  // bytes of the row decoded so far
    int Width;
    int NextFree;
    int Previous;
  };

  TIFFLZWDecoder() = default;

  void Reset(Cursor& at) {
    at.NextFree = kFirstFree;
    at.Width = 9;
    at.Previous = -1;
    longUsed_ = 0;
  }
  // The next code, or -1 when the strip holds no whole code any more.
  int NextCode(Cursor& at) const {
    if (at.BitPosition + at.Width > totalBits_) return -1;
    const int64_t byte = at.BitPosition >> 3;
    uint32_t word = 0;
    if (byte + 4 <= size_) {
      std::memcpy(&word, data_ + byte, 4);
      word = __builtin_bswap32(word);  // codes are stored most significant bit first
    } else {
      for (int k = 0; k < 4; ++k)
        if (byte + k < size_) word |= uint32_t{data_[byte + k]} << (24 - 8 * k);
    }
    const int code = static_cast<int>((word << (at.BitPosition & 7)) >> (32 - at.Width));
    at.BitPosition += at.Width;
    return code;
  }
  const uint8_t* StringOf(const TableEntry& entry) const {
    return entry.Length <= kInlineBytes ? entry.Bytes : longStrings_.get() + entry.Offset;
  }
  // Short strings are copied as a whole word: the row buffer has kLongestString bytes of room
  // past the row, and Emit is only called while the row is not yet full.
  void Emit(Cursor& at, int code) {
    const TableEntry& entry = table_[code];
    uint8_t* target = out_.get() + at.Pending;
    if (entry.Length <= kInlineBytes)
      std::memcpy(target, entry.Bytes, kInlineBytes);
    else
      std::memcpy(target, longStrings_.get() + entry.Offset, entry.Length);
    at.Pending += entry.Length;
  }
  // The string of Prefix followed by Byte as the next entry; false when the table is full.
  bool Add(Cursor& at, int prefix, uint8_t byte) {
    if (at.NextFree >= kTableEntries) return false;
    const TableEntry& head = table_[prefix];
    TableEntry& entry = table_[at.NextFree];
    if (head.Length < kInlineBytes) {
      entry.Length = static_cast<uint16_t>(head.Length + 1);
      entry.First = head.First;
      // The whole word: the bytes past the prefix's length are overwritten or never read.
      std::memcpy(entry.Bytes, head.Bytes, kInlineBytes);
      entry.Bytes[head.Length] = byte;
    } else if (!AddLong(head, entry, byte)) {
      return false;
    }
    ++at.NextFree;
    // TIFF widens one code early: as the entry that makes 511, 1023 or 2047 the next free code
    // is added, not when the code itself is first needed.
    if (at.NextFree >= 2047)
      at.Width = 12;
    else if (at.NextFree >= 1023)
      at.Width = 11;
    else if (at.NextFree >= 511)
      at.Width = 10;
    return true;
  }
  // Add's string longer than an entry holds, written to the long-string block.
  bool AddLong(const TableEntry& head, TableEntry& entry, uint8_t byte);
  uint8_t* Fail() {
    failed_ = true;
    return nullptr;
  }

  const uint8_t* data_ = nullptr;
  std::unique_ptr<uint8_t[]> reversed_;  // the strip with each byte's bits reversed (fill order 2)
  int64_t size_ = 0;
  int64_t totalBits_ = 0;
  int32_t rowSize_ = 0;
  Cursor cursor_{0, 0, 9, kFirstFree, -1};
  bool failed_ = false;
  bool ended_ = false;

  TableEntry table_[kTableEntries];
  std::unique_ptr<uint8_t[]> longStrings_;
  int64_t longUsed_ = 0;
  int64_t longCapacity_ = 0;

  // The row being built and what the last string decoded beyond it.
  std::unique_ptr<uint8_t[]> out_;
  int64_t handedOut_ = 0;
};

TIFFLZWDecoder* TIFFLZWDecoder::Create(const uint8_t* data, int64_t size, int32_t rowSize,
                                       int32_t fillOrder) {
  std::unique_ptr<TIFFLZWDecoder> decoder(new (std::nothrow) TIFFLZWDecoder);
  if (!decoder) return nullptr;
  decoder->out_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(rowSize + kLongestString)]);
  if (!decoder->out_) return nullptr;
  if (fillOrder == 2 && size > 0) {
    decoder->reversed_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
    if (!decoder->reversed_) return nullptr;
    for (int64_t i = 0; i < size; ++i) decoder->reversed_[i] = kReversedByteBits.Value[data[i]];
    data = decoder->reversed_.get();
  }
  decoder->data_ = data;
  decoder->size_ = size;
  decoder->totalBits_ = size * 8;
  decoder->rowSize_ = rowSize;
  for (int i = 0; i < kTableEntries; ++i) {
    decoder->table_[i].Offset = 0;
    decoder->table_[i].Length = i < kClearCode ? 1 : 0;
    decoder->table_[i].First = static_cast<uint8_t>(i);
    std::memset(decoder->table_[i].Bytes, 0, kInlineBytes);
    decoder->table_[i].Bytes[0] = static_cast<uint8_t>(i);
  }
  decoder->Reset(decoder->cursor_);
  return decoder.release();
}

bool TIFFLZWDecoder::AddLong(const TableEntry& head, TableEntry& entry, uint8_t byte) {
  const int64_t length = head.Length + 1;
  if (longUsed_ + length > longCapacity_) {
    const int64_t capacity = std::max<int64_t>(2 * longCapacity_, longUsed_ + length + 65536);
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[static_cast<size_t>(capacity)]);
    if (!grown) return false;
    if (longUsed_ > 0) std::memcpy(grown.get(), longStrings_.get(), static_cast<size_t>(longUsed_));
    longStrings_ = std::move(grown);
    longCapacity_ = capacity;
  }
  uint8_t* target = longStrings_.get() + longUsed_;
  std::memcpy(target, StringOf(head), head.Length);
  target[head.Length] = byte;
  entry.Length = static_cast<uint16_t>(length);
  entry.First = head.First;
  entry.Offset = static_cast<uint32_t>(longUsed_);
  longUsed_ += length;
  return true;
}

uint8_t* TIFFLZWDecoder::NextRow() {
  if (failed_ || ended_) return nullptr;
  Cursor at = cursor_;
  if (handedOut_ > 0) {
    std::memmove(out_.get(), out_.get() + handedOut_, static_cast<size_t>(at.Pending - handedOut_));
    at.Pending -= handedOut_;
    handedOut_ = 0;
  }
  while (at.Pending < rowSize_) {
    int code = NextCode(at);
    if (code == kClearCode) {
      Reset(at);
      do code = NextCode(at);
      while (code == kClearCode);
      if (code < 0 || code == kEndCode) {
        ended_ = true;
        break;
      }
      if (code > 255) return Fail();  // a fresh table holds nothing but the bytes
      Emit(at, code);
      at.Previous = code;
      continue;
    }
    if (code < 0 || code == kEndCode) {
      ended_ = true;
      break;
    }
    if (at.Previous < 0) {
      if (code > 255) return Fail();
      Emit(at, code);
      at.Previous = code;
      continue;
    }
    if (code < at.NextFree) {
      Emit(at, code);
      if (!Add(at, at.Previous, table_[code].First)) return Fail();
    } else if (code == at.NextFree) {
      // The string being defined is the previous one plus its own first byte.
      if (!Add(at, at.Previous, table_[at.Previous].First)) return Fail();
      Emit(at, code);
    } else {
      return Fail();
    }
    at.Previous = code;
  }
  if (ended_) {
    // The strip's end cuts this row short: what was decoded, then zeros; nothing after it.
    if (at.Pending == 0) return nullptr;
    if (at.Pending < rowSize_) {
      std::memset(out_.get() + at.Pending, 0, static_cast<size_t>(rowSize_ - at.Pending));
      at.Pending = rowSize_;
    }
  }
  cursor_ = at;
  handedOut_ = rowSize_;
  return out_.get();
}

}  // namespace

uint8_t* DecompressTIFFLZW(const uint8_t* Data, int32_t RowSize, void*& State, int32_t FillOrder,
                           int64_t DataSize) {
  if (Data == nullptr) {
    delete static_cast<TIFFLZWDecoder*>(State);
    State = nullptr;
    return nullptr;
  }
  if (State == nullptr) {
    if (RowSize < 1 || DataSize < 0) return nullptr;
    State = TIFFLZWDecoder::Create(Data, DataSize, RowSize, FillOrder);
    if (State == nullptr) return nullptr;
  }
  return static_cast<TIFFLZWDecoder*>(State)->NextRow();
}

}  // namespace calmora
