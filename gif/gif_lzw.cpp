// The GIF LZW decoder and encoder over DIB rows.
#include "gif/gif_lzw.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace calmora::gif {

using platform::psEnding;
using platform::psRunning;
using platform::psStarting;

int64_t DibStride(int64_t width, int32_t bits) { return ((width * bits + 31) / 32) * 4; }

int32_t NextInterlacedRow(int32_t row, int32_t height, int32_t& pass) {
  static constexpr int32_t kStep[4] = {8, 8, 4, 2};
  static constexpr int32_t kStart[4] = {0, 4, 2, 1};
  int32_t next = row + kStep[pass];
  while (next >= height) {
    if (pass >= 3) return std::max(next, height);
    ++pass;
    next = kStart[pass];
  }
  return next;
}

namespace {

constexpr int32_t kMaxChain = 4096;

// Delivers codes from the sub-blocks. Once the data is spent, codes are completed with zero
// bits; Spent() then tells that nothing but filler is left.
class CodeReader {
 public:
  CodeReader(const uint8_t* data, int64_t size, int64_t start)
      : data_(data), size_(size), position_(start) {}

  void SetCodeSize(int32_t codeSize) {
    codeSize_ = codeSize;
    mask_ = (1u << codeSize) - 1;
  }
  int32_t CodeSize() const { return codeSize_; }
  int64_t Position() const { return position_; }
  bool Spent() const { return position_ >= size_ && bitPosition_ >= bitsAvailable_; }

  uint32_t Next() {
    while (bitsAvailable_ < bitPosition_ + codeSize_ && position_ < size_) {
      int32_t skip = bitPosition_ / 8;
      int32_t keep = std::max(bitsAvailable_ / 8 - skip, 0);
      std::memmove(buffer_, buffer_ + skip, 3);
      std::memset(buffer_ + keep, 0, sizeof(buffer_) - static_cast<size_t>(keep));
      bitPosition_ %= 8;
      bitsAvailable_ = keep * 8;
      int32_t length = data_[position_++];
      length = static_cast<int32_t>(std::min<int64_t>(length, size_ - position_));
      std::memcpy(buffer_ + keep, data_ + position_, static_cast<size_t>(length));
      position_ += length;
      bitsAvailable_ += 8 * length;
    }
    int32_t at = bitPosition_ / 8;
    uint32_t value = uint32_t{buffer_[at]} | uint32_t{buffer_[at + 1]} << 8;
    if (codeSize_ > 8) value |= uint32_t{buffer_[at + 2]} << 16;
    bitPosition_ += codeSize_;
    return (value >> (bitPosition_ - codeSize_) % 8) & mask_;
  }

 private:
  const uint8_t* data_;
  int64_t size_;
  int64_t position_;
  // One sub-block and the bytes carried over from the one before, plus zero filler.
  uint8_t buffer_[264] = {};
  int32_t bitPosition_ = 0;
  int32_t bitsAvailable_ = 0;
  int32_t codeSize_ = 0;
  uint32_t mask_ = 0;
};

// Writes indices into the DIB rows in the frame's row order.
class PixelCursor {
 public:
  PixelCursor(uint8_t* pixels, int32_t width, int32_t height, int32_t bits, bool interlaced)
      : pixels_(pixels), width_(width), height_(height), bits_(bits), interlaced_(interlaced),
        stride_(DibStride(width, bits)) {
    SetRow();
  }

  bool Done() const { return row_ >= height_; }

  void Put(uint32_t v) {
    if (row_ >= height_) return;
    switch (bits_) {
      case 8:
        rowAddress_[x_] = static_cast<uint8_t>(v);
        break;
      case 4:
        if (x_ % 2 == 0) {
          rowAddress_[x_ / 2] = static_cast<uint8_t>(v << 4);
        } else {
          rowAddress_[x_ / 2] |= static_cast<uint8_t>(v & 0x0F);
        }
        break;
      default:
        if (x_ % 8 == 0) {
          rowAddress_[x_ / 8] = static_cast<uint8_t>((v & 1) << 7);
        } else {
          rowAddress_[x_ / 8] |= static_cast<uint8_t>((v & 1) << (7 - x_ % 8));
        }
        break;
    }
    if (++x_ >= width_) {
      x_ = 0;
      row_ = interlaced_ ? NextInterlacedRow(row_, height_, pass_) : row_ + 1;
      SetRow();
    }
  }

 private:
  void SetRow() {
    if (row_ < height_) rowAddress_ = pixels_ + (int64_t{height_} - row_ - 1) * stride_;
  }

  uint8_t* pixels_;
  int32_t width_;
  int32_t height_;
  int32_t bits_;
  bool interlaced_;
  int64_t stride_;
  int32_t x_ = 0;
  int32_t row_ = 0;
  int32_t pass_ = 0;
  uint8_t* rowAddress_ = nullptr;
};

}  // namespace

void DecodeFrameLzw(const uint8_t* data, int64_t size, int32_t width, int32_t height,
                    int32_t dibBits, bool interlaced, const TCoderProgress& progress,
                    bool& corrupt, uint8_t* pixels, int32_t colorBits) {
  corrupt = false;
  if (progress) progress(psStarting, 0, "");
  try {
    int32_t minimum = size > 0 ? data[0] : 0;
    if (minimum < 2 || minimum > 9) {
      corrupt = true;
      minimum = std::clamp(minimum, 2, 9);
    }
    std::vector<uint16_t> prefix(4096, 0);
    std::vector<uint8_t> suffix(4096, 0);
    std::vector<uint8_t> stack(kMaxChain + 2, 0);
    const uint32_t clear = 1u << minimum;
    const uint32_t end = clear + 1;
    const uint32_t top = (1u << std::clamp(colorBits, 1, 8)) - 1;
    uint32_t next = clear + 2;
    uint32_t limit = 1u << (minimum + 1);
    uint32_t first = 0;
    uint32_t last = 0;
    bool tableFull = false;
    CodeReader reader(data, size, size > 0 ? 1 : 0);
    reader.SetCodeSize(minimum + 1);
    PixelCursor cursor(pixels, width, height, dibBits, interlaced);
    if (width > 0) {
      uint32_t code = reader.Next();
      while (code != end && !cursor.Done()) {
        if (code == clear) {
          reader.SetCodeSize(minimum + 1);
          limit = 1u << (minimum + 1);
          next = clear + 2;
          code = reader.Next();
          last = code;
          first = code & top;
          cursor.Put(first);
          tableFull = false;
        } else {
          uint32_t incoming = code;
          int32_t n = 0;
          if (code >= next) {
            code = last;
            stack[0] = static_cast<uint8_t>(first);
            n = 1;
          }
          // Codes below the clear code are pixels. The colour table may be larger than the
          // code size asks for (a 16-colour frame coded from 4 bits under a 256-colour global
          // table), so the table's size cannot tell pixels from strings.
          while (code >= clear) {
            if (n > kMaxChain) {
              corrupt = true;
              break;
            }
            stack[static_cast<size_t>(n++)] = suffix[code];
            code = prefix[code];
          }
          if (corrupt) break;
          first = code & top;
          stack[static_cast<size_t>(n)] = static_cast<uint8_t>(first);
          for (int32_t i = n; i >= 0; --i) cursor.Put(stack[static_cast<size_t>(i)]);
          if (!tableFull) {
            prefix[next] = static_cast<uint16_t>(last);
            suffix[next] = static_cast<uint8_t>(first);
            ++next;
            if (next >= limit) {
              if (reader.CodeSize() > 11) {
                tableFull = true;
              } else {
                reader.SetCodeSize(reader.CodeSize() + 1);
                limit <<= 1;
              }
            }
          }
          last = incoming;
        }
        // Past the end of the data only zero codes would follow: each one is the index 0 the
        // rows already hold, so decoding stops here with the same result.
        if (reader.Spent()) break;
        code = reader.Next();
        if (progress && size > 0) {
          progress(psRunning, static_cast<int32_t>(reader.Position() * 100 / size), "");
        }
      }
    }
  } catch (const std::exception& failure) {
    if (progress) progress(psEnding, 0, failure.what());
    throw;
  }
  if (progress) progress(psEnding, 100, "");
}

namespace {

constexpr int32_t kHashSlots = 17777;
constexpr uint16_t kEmptySlot = 0xFFFF;

struct PoolEntry {
  uint16_t code;
  uint16_t prefix;
  uint8_t pixel;
};

class CodeWriter {
 public:
  explicit CodeWriter(TStream& target) : target_(target) {}

  int32_t codeSize = 0;

  void Emit(uint32_t code) {
    int32_t at = bitPosition_ / 8;
    uint32_t shifted = code << (bitPosition_ % 8);
    buffer_[at] |= static_cast<uint8_t>(shifted);
    buffer_[at + 1] = static_cast<uint8_t>(shifted >> 8);
    buffer_[at + 2] = static_cast<uint8_t>(shifted >> 16);
    bitPosition_ += codeSize;
    if (bitPosition_ >= 2040) {
      uint8_t length = 255;
      target_.WriteBuffer(&length, 1);
      target_.WriteBuffer(buffer_, 255);
      buffer_[0] = buffer_[255];
      buffer_[1] = buffer_[256];
      std::memset(buffer_ + 2, 0, 255);
      bitPosition_ -= 2040;
    }
  }

  void EndBlocks() {
    int32_t n = (bitPosition_ + 7) / 8;
    if (n > 0) {
      auto length = static_cast<uint8_t>(n);
      target_.WriteBuffer(&length, 1);
      target_.WriteBuffer(buffer_, n);
    }
    uint8_t zero = 0;
    target_.WriteBuffer(&zero, 1);
  }

 private:
  TStream& target_;
  uint8_t buffer_[260] = {};
  int32_t bitPosition_ = 0;
};

uint32_t PixelAt(const uint8_t* row, int32_t x, int32_t bits) {
  switch (bits) {
    case 8:
      return row[x];
    case 4:
      return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    default:
      return (row[x / 8] >> (7 - x % 8)) & 1;
  }
}

}  // namespace

void EncodeFrameLzw(TStream& target, int32_t width, int32_t height, int32_t bits,
                    bool interlaced, const TCoderProgress& progress, const uint8_t* pixels) {
  try {
    const int32_t initialSize = bits == 1 ? 3 : bits + 1;
    auto minimum = static_cast<uint8_t>(initialSize - 1);
    target.WriteBuffer(&minimum, 1);
    const uint32_t clear = 1u << (initialSize - 1);
    const uint32_t end = clear + 1;
    uint32_t next = end;
    uint32_t limit = 1u << initialSize;
    CodeWriter writer(target);
    writer.codeSize = initialSize;
    writer.Emit(clear);
    std::vector<PoolEntry> pool(4096);
    std::vector<uint16_t> slots(kHashSlots, kEmptySlot);
    if (progress) progress(psStarting, 0, "");
    const int64_t stride = DibStride(width, bits);
    uint32_t prefix = 0;
    int64_t hash = 0;
    int32_t length = 0;
    int32_t pass = 0;
    int32_t row = 0;
    while (row < height) {
      const uint8_t* line = pixels + (int64_t{height} - 1 - row) * stride;
      for (int32_t x = 0; x < width; ++x) {
        uint32_t p = PixelAt(line, x, bits);
        ++length;
        if (length == 1) {
          prefix = p;
          hash = (p + 3) * 301;
          continue;
        }
        hash = ((p + length + 4) * hash) % kHashSlots;
        int64_t slot = hash;
        bool found = false;
        while (slots[static_cast<size_t>(slot)] != kEmptySlot) {
          const PoolEntry& entry = pool[slots[static_cast<size_t>(slot)]];
          if (entry.prefix == prefix && entry.pixel == p) {
            prefix = entry.code;
            found = true;
            break;
          }
          slot = slot == kHashSlots - 1 ? 0 : slot + 1;
        }
        if (found) continue;
        writer.Emit(prefix);
        ++next;
        pool[next] = PoolEntry{static_cast<uint16_t>(next), static_cast<uint16_t>(prefix),
                               static_cast<uint8_t>(p)};
        slots[static_cast<size_t>(slot)] = static_cast<uint16_t>(next);
        prefix = p;
        hash = (p + 3) * 301;
        length = 1;
        if (next >= limit) {
          limit <<= 1;
          ++writer.codeSize;
        } else if (next >= 4094) {
          writer.Emit(prefix);
          writer.Emit(clear);
          length = 0;
          next = end;
          writer.codeSize = initialSize;
          limit = 1u << initialSize;
          std::fill(slots.begin(), slots.end(), kEmptySlot);
        }
      }
      row = interlaced ? NextInterlacedRow(row, height, pass) : row + 1;
      if (progress) {
        progress(psRunning,
                 static_cast<int32_t>(std::min<int64_t>(row, height) * 100 / std::max(height, 1)),
                 "");
      }
    }
    if (length > 0) writer.Emit(prefix);
    writer.Emit(end);
    writer.EndBlocks();
  } catch (const std::exception& failure) {
    if (progress) progress(psEnding, 0, failure.what());
    throw;
  }
  if (progress) progress(psEnding, 100, "");
}

}  // namespace calmora::gif
