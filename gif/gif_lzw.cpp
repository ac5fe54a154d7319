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
constexpr int32_t kTableSize = 4096;
constexpr int32_t kWideCopy = 16;

// Delivers codes from the sub-blocks, least significant bit first, out of a 64-bit store that
// is refilled only when a code needs more bits. Once the data is spent, codes
// are completed with zero bits; Spent() then tells that nothing but filler is left.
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
  bool Spent() const { return count_ == 0 && blockLeft_ == 0 && position_ >= size_; }

  uint32_t Next() {
    if (count_ < codeSize_) {
      Refill();
      if (count_ < codeSize_) {
        // The data ends inside this code: zero bits complete it.
        const auto code = static_cast<uint32_t>(bits_) & mask_;
        bits_ = 0;
        count_ = 0;
        return code;
      }
    }
    const auto code = static_cast<uint32_t>(bits_) & mask_;
    bits_ >>= codeSize_;
    count_ -= codeSize_;
    return code;
  }

 private:
  void Refill() {
    if (blockLeft_ >= 8) {
      // Eight bytes of one sub-block at once. Those past the whole ones counted land above
      // count_ where they belong, so the next refill only puts the same bits there again.
      uint64_t word;
      std::memcpy(&word, data_ + position_, sizeof word);
      bits_ |= word << count_;
      const int32_t taken = (63 - count_) / 8;
      position_ += taken;
      blockLeft_ -= taken;
      count_ += 8 * taken;
      return;
    }
    while (count_ <= 56) {
      if (blockLeft_ == 0) {
        if (position_ >= size_) return;
        // A sub-block that runs past the end is cut there; an empty one only moves on.
        const int64_t length = data_[position_++];
        blockLeft_ = std::min(length, size_ - position_);
        continue;
      }
      bits_ |= uint64_t{data_[position_++]} << count_;
      count_ += 8;
      --blockLeft_;
    }
  }

  const uint8_t* data_;
  int64_t size_;
  int64_t position_;
  int64_t blockLeft_ = 0;  // bytes of the current sub-block not yet in bits_
  uint64_t bits_ = 0;      // the next count_ bits of the data, lowest first
  int32_t count_ = 0;
  int32_t codeSize_ = 0;
  uint32_t mask_ = 0;
};

// Writes indices into the rows in the frame's row order: straight into the row at 8 bits, and
// at 1 or 4 bits into a line of one index a byte, packed into the row once it is complete (or
// when decoding ends inside it), so the decoder's strings are written the same way at any depth.
class PixelCursor {
 public:
  PixelCursor(uint8_t* pixels, int32_t width, int32_t height, int32_t bits, bool interlaced,
              bool topDown)
      : pixels_(pixels), width_(width), height_(height), bits_(bits), interlaced_(interlaced),
        topDown_(topDown), stride_(DibStride(width, bits)) {
    if (bits_ != 8) line_.resize(static_cast<size_t>(std::max(width, 0)));
    SetRow();
  }

  bool Done() const { return row_ >= height_; }
  // Whether pixels stay where they were written (8-bit rows; a packed row's line is reused).
  bool Keeps() const { return bits_ == 8; }
  // Pixels left in the current row; Here() is where the next one goes.
  int32_t Room() const { return width_ - x_; }
  uint8_t* Here() const { return at_ + x_; }
  // After n <= Room() pixels were written at Here().
  void Advance(int32_t n) {
    x_ += n;
    if (x_ >= width_) EndRow();
  }

  void Put(uint32_t v) {
    if (row_ >= height_) return;
    at_[x_] = static_cast<uint8_t>(v);
    if (++x_ >= width_) EndRow();
  }

  // Ends a row decoding stopped inside: its pixels packed, or at 8 bits the rest of the row
  // (where a string's 16-byte copy may have run on) zero again.
  void Finish() {
    if (Done()) return;
    if (bits_ != 8) {
      if (x_ > 0) Pack(x_);
    } else if (x_ < width_) {
      std::memset(at_ + x_, 0, static_cast<size_t>(width_ - x_));
    }
  }

 private:
  void EndRow() {
    if (bits_ != 8) Pack(width_);
    x_ = 0;
    row_ = interlaced_ ? NextInterlacedRow(row_, height_, pass_) : row_ + 1;
    SetRow();
  }

  void SetRow() {
    if (row_ >= height_) return;
    const int64_t rowIndex = topDown_ ? row_ : int64_t{height_} - row_ - 1;
    rowAddress_ = pixels_ + rowIndex * stride_;
    at_ = bits_ == 8 ? rowAddress_ : line_.data();
  }

  // The first count indices of the line into the row, leftmost pixel in the high bits.
  void Pack(int32_t count) {
    const uint8_t* in = line_.data();
    uint8_t* out = rowAddress_;
    if (bits_ == 4) {
      int32_t x = 0;
      for (; x + 1 < count; x += 2) {
        *out++ = static_cast<uint8_t>(in[x] << 4 | (in[x + 1] & 0x0F));
      }
      if (x < count) *out = static_cast<uint8_t>(in[x] << 4);
      return;
    }
    for (int32_t x = 0; x < count; x += 8) {
      const int32_t n = std::min(8, count - x);
      uint32_t byte = 0;
      for (int32_t i = 0; i < n; ++i) byte |= (in[x + i] & 1u) << (7 - i);
      *out++ = static_cast<uint8_t>(byte);
    }
  }

  uint8_t* pixels_;
  int32_t width_;
  int32_t height_;
  int32_t bits_;
  bool interlaced_;
  bool topDown_;
  int64_t stride_;
  std::vector<uint8_t> line_;
  int32_t x_ = 0;
  int32_t row_ = 0;
  int32_t pass_ = 0;
  uint8_t* rowAddress_ = nullptr;
  uint8_t* at_ = nullptr;
};

}  // namespace

void DecodeFrameLzw(const uint8_t* data, int64_t size, int32_t width, int32_t height,
                    int32_t dibBits, bool interlaced, const TCoderProgress& progress,
                    bool& corrupt, uint8_t* pixels, int32_t colorBits, bool topDown) {
  corrupt = false;
  if (progress) progress(psStarting, 0, "");
  try {
    int32_t minimum = size > 0 ? data[0] : 0;
    if (minimum < 2 || minimum > 9) {
      corrupt = true;
      minimum = std::clamp(minimum, 2, 9);
    }
    const uint32_t clear = 1u << minimum;
    const uint32_t end = clear + 1;
    const uint32_t top = (1u << std::clamp(colorBits, 1, 8)) - 1;
    std::vector<uint16_t> prefix(kTableSize, 0);
    std::vector<uint8_t> suffix(kTableSize, 0);
    // The pixels of a code's string when its chain is known to run down to a pixel code
    // through smaller codes only (so it ends and is as long as this says); 0 when it is not
    // known, and the string is then taken apart through the stack, where a chain that loops
    // is caught. The clear and end codes, never entries, stand for two pixels 0.
    std::vector<uint16_t> length(kTableSize, 0);
    // Where a known string lies whole, with 16 bytes readable from there: pixel codes in
    // roots, entries where they were last written (8-bit rows only: a packed row's line is
    // used again). Such a string is copied instead of followed along its chain.
    std::vector<const uint8_t*> copyOf(kTableSize, nullptr);
    std::vector<uint8_t> roots(kTableSize + kWideCopy, 0);
    for (uint32_t code = 0; code < clear; ++code) {
      length[code] = 1;
      roots[code] = static_cast<uint8_t>(code & top);
      copyOf[code] = &roots[code];
    }
    length[clear] = length[end] = 2;
    copyOf[clear] = copyOf[end] = &roots[kTableSize];
    const uint8_t* const pixelsEnd = pixels + DibStride(width, dibBits) * std::max(height, 0);
    std::vector<uint8_t> stack(kMaxChain + 2, 0);
    uint32_t next = clear + 2;
    uint32_t limit = 1u << (minimum + 1);
    uint32_t first = 0;
    uint32_t last = 0;
    const uint8_t* lastAt = nullptr;  // where the last code's string was written whole
    bool tableFull = false;
    CodeReader reader(data, size, size > 0 ? 1 : 0);
    reader.SetCodeSize(minimum + 1);
    PixelCursor cursor(pixels, width, height, dibBits, interlaced, topDown);
    try {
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
            lastAt = code < clear && cursor.Keeps() ? cursor.Here() : nullptr;
            cursor.Put(first);
            tableFull = false;
          } else {
            const uint32_t incoming = code;
            // A code not yet in the table stands for the last string and its first pixel.
            const bool extends = code >= next;
            const uint32_t known = !extends                          ? length[code]
                                   : last < next && length[last] != 0 ? length[last] + 1u
                                                                      : 0;
            uint8_t* const here = cursor.Here();
            const uint8_t* at = nullptr;
            // Data already found corrupt (a bad minimum code size) ends at the first string,
            // on the path below, as a chain that loops does.
            if (known != 0 && !corrupt && known <= static_cast<uint32_t>(cursor.Room())) {
              // The string fits the row: the table's string, then the first pixel again when
              // the code extends the last string.
              uint32_t whole = extends ? last : code;
              const uint32_t n = extends ? known - 1 : known;
              if (const uint8_t* from = copyOf[whole]) {
                // Short strings move as one 16-byte block; the bytes past the string land in
                // the rest of the row, which later strings (or Finish) overwrite.
                // The block may overlap the string just written, which it only reads.
                if (n <= static_cast<uint32_t>(kWideCopy) && cursor.Room() >= kWideCopy) {
                  std::memmove(here, from, kWideCopy);
                } else {
                  std::memmove(here, from, n);
                }
              } else {
                // Written from its end back along the chain.
                for (uint32_t i = n - 1; whole >= clear; --i) {
                  here[i] = suffix[whole];
                  whole = prefix[whole];
                }
                here[0] = static_cast<uint8_t>(whole & top);
              }
              if (extends) here[n] = static_cast<uint8_t>(first);
              // A code that extends the last string is that string and its first pixel, unless
              // it is not the next entry or corrupt data gave another first pixel.
              if (cursor.Keeps() && (!extends || (incoming == next && here[0] == first))) {
                at = here;
              }
              first = here[0];
              cursor.Advance(static_cast<int32_t>(known));
            } else {
              int32_t n = 0;
              if (code >= next) {
                code = last;
                stack[0] = static_cast<uint8_t>(first);
                n = 1;
              }
              // Codes below the clear code are pixels. The colour table may be larger than
              // the code size asks for (a 16-colour frame coded from 4 bits under a 256-colour
              // global table), so the table's size cannot tell pixels from strings.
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
            }
            if (!tableFull) {
              // The new entry is the last string and this one's first pixel: whole in the
              // rows when this string was written right after the last one.
              prefix[next] = static_cast<uint16_t>(last);
              suffix[next] = static_cast<uint8_t>(first);
              const bool chained = last < next && length[last] != 0;
              length[next] = chained ? static_cast<uint16_t>(length[last] + 1) : 0;
              copyOf[next] = chained && lastAt != nullptr && lastAt + length[last] == here &&
                                     pixelsEnd - lastAt >= kWideCopy
                                 ? lastAt
                                 : nullptr;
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
            lastAt = at;
          }
          // Past the end of the data only zero codes would follow: each one is the index 0
          // the rows already hold, so decoding stops here with the same result.
          if (reader.Spent()) break;
          code = reader.Next();
          if (progress && size > 0) {
            progress(psRunning, static_cast<int32_t>(reader.Position() * 100 / size), "");
          }
        }
      }
    } catch (...) {
      cursor.Finish();
      throw;
    }
    cursor.Finish();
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
