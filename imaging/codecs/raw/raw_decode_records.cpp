// The parent's side of the decoding child's records: progress is relayed, the header checked
// against our limits, and the rows gathered as they come, so what is held never exceeds what
// the child actually sent; the bitmap is made only once every announced row is there.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/base/bit_helpers.h"
#include "imaging/codecs/raw/raw_codec.h"
#include "imaging/codecs/raw/raw_decode.h"
#include "imaging/core/bitmap/bitmap_internal.h"

namespace calmora {

namespace {

// Reads four bytes low byte first, the order Put32 writes them in the child. For example, {0x2C,
// 0x01, 0, 0} gives 300, and {0xFF, 0xFF, 0xFF, 0xFF} gives -1.
int32_t Int32At(const uint8_t* bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | bytes[i];
  return static_cast<int32_t>(value);
}

// Stops at the first zero inside the field's kTextBytes. A field with no zero is taken whole, so
// the read never goes past the field's own slot.
std::string TextAt(const uint8_t* bytes) {
  const auto* end = static_cast<const uint8_t*>(std::memchr(bytes, 0, raw_wire::kTextBytes));
  const size_t length = end != nullptr ? static_cast<size_t>(end - bytes) : raw_wire::kTextBytes;
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

// Reads the fields in the order RunCameraRawDecode writes them: result, make, model, model2,
// sensor width and height, three flag bytes, the two repeats, the output size and the bit depth.
// The caller must supply kHeaderBytes bytes.
void ParseHeader(const uint8_t* bytes, TRawDecodeHeader& header) {
  header.Result = Int32At(bytes);
  bytes += 4;
  header.Make = TextAt(bytes);
  header.Model = TextAt(bytes + raw_wire::kTextBytes);
  header.Model2 = TextAt(bytes + 2 * raw_wire::kTextBytes);
  bytes += 3 * raw_wire::kTextBytes;
  header.SensorWidth = Int32At(bytes);
  header.SensorHeight = Int32At(bytes + 4);
  bytes += 8;
  header.ColorFilter = bytes[0] != 0;
  header.Foveon = bytes[1] != 0;
  header.SuperCCD = bytes[2] != 0;
  bytes += 3;
  header.RepeatAcross = Int32At(bytes);
  header.RepeatDown = Int32At(bytes + 4);
  header.OutputWidth = Int32At(bytes + 8);
  header.OutputHeight = Int32At(bytes + 12);
  header.Bits = Int32At(bytes + 16);
}

bool Within(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// A parameter query stops before the output size, which the child checks only when decoding. Each
// side is checked after its repeat as well, because BuildBitmap allocates OutputWidth ×
// RepeatAcross by OutputHeight × RepeatDown. A 3,000-wide output with RepeatAcross 2 must
// therefore still be no more than kRawMostSide at 6,000.
bool HeaderIsSound(const TRawDecodeHeader& h, bool paramsOnly) {
  if (h.Result != 0) return false;
  if (!Within(h.SensorWidth, 1, kRawMostSide) || !Within(h.SensorHeight, 1, kRawMostSide))
    return false;
  if (!Within(h.RepeatAcross, 1, kRawMostRepeat) || !Within(h.RepeatDown, 1, kRawMostRepeat))
    return false;
  if (h.Bits != 8 && h.Bits != 16) return false;
  if (paramsOnly) return true;
  if (!Within(h.OutputWidth, 1, kRawMostSide) || !Within(h.OutputHeight, 1, kRawMostSide))
    return false;
  const int64_t pixels = int64_t{h.OutputWidth} * h.RepeatAcross * h.OutputHeight * h.RepeatDown;
  return pixels <= kRawMostPixels && int64_t{h.OutputWidth} * h.RepeatAcross <= kRawMostSide &&
         int64_t{h.OutputHeight} * h.RepeatDown <= kRawMostSide;
}

// The rows as they arrive, in blocks of a few megabytes: what is held grows with what was sent,
// and no row is copied again when more come.
class RowStore {
 public:
  // A row larger than a block still gets one row per block. For example, a 6,000-pixel 8-bit row
  // is 18,000 bytes, which gives 4,194,304 / 18,000 = 233 rows per block.
  explicit RowStore(size_t rowBytes)
      : rowBytes_(rowBytes), rowsPerBlock_(std::max<size_t>(1, kBlockBytes / rowBytes)) {}

  // Room for the next row.
  uint8_t* Next() {
    // A new block is added only when the count reaches a block boundary. The caller fills the
    // returned row before asking for the next one.
    const size_t within = count_ % rowsPerBlock_;
    if (within == 0) blocks_.emplace_back(rowsPerBlock_ * rowBytes_);
    ++count_;
    return blocks_.back().data() + within * rowBytes_;
  }
  // The index must be below Count().
  const uint8_t* Row(size_t index) const {
    return blocks_[index / rowsPerBlock_].data() + (index % rowsPerBlock_) * rowBytes_;
  }
  size_t Count() const { return count_; }

 private:
  static constexpr size_t kBlockBytes = size_t{4} << 20;
  size_t rowBytes_;
  size_t rowsPerBlock_;
  size_t count_ = 0;
  std::vector<std::vector<uint8_t>> blocks_;
};

// The gathered rows (red, green, blue samples) into the bitmap, with the repeats applied.
bool BuildBitmap(const TRawDecodeHeader& h, const RowStore& rows, TPVBitmap& bitmap) {
  const bool sixteen = h.Bits == 16;
  const int32_t width = h.OutputWidth * h.RepeatAcross;
  const int32_t height = h.OutputHeight * h.RepeatDown;
  if (!bitmap.Allocate(width, height, sixteen ? pvRGB48 : pv24RGB))
    throw Exception(sixteen ? ": Out of memory in write_ppm16()"
                            : ": Out of memory in write_ppm()");
  // Scratch space for one converted row, used only for 8-bit rows that repeat across.
  std::vector<uint8_t> swapped(static_cast<size_t>(h.OutputWidth) * 3);
  TPVDataAccessScope access(bitmap, pvdWrite);
  for (int32_t y = 0; y < h.OutputHeight; ++y) {
    const uint8_t* source = rows.Row(static_cast<size_t>(y));
    // Each received row fills RepeatDown bitmap rows in a row. With RepeatDown 2, source row 3
    // becomes bitmap rows 6 and 7.
    for (int32_t copy = 0; copy < h.RepeatDown; ++copy) {
      uint8_t* out = bitmap.GetScanline(y * h.RepeatDown + copy);
      if (out == nullptr) return false;
      if (sixteen) {
        auto* pixels = reinterpret_cast<TPVRGB48*>(out);
        for (int32_t x = 0; x < h.OutputWidth; ++x) {
          const uint8_t* p = source + 6 * static_cast<size_t>(x);
          TPVRGB48 value;
          // 16-bit samples travel low byte first, as SendRows writes them.
          value.r = static_cast<uint16_t>(p[0] | p[1] << 8);
          value.g = static_cast<uint16_t>(p[2] | p[3] << 8);
          value.b = static_cast<uint16_t>(p[4] | p[5] << 8);
          // With RepeatAcross 2, source pixel 5 fills columns 10 and 11.
          for (int32_t k = 0; k < h.RepeatAcross; ++k)
            pixels[static_cast<int64_t>(x) * h.RepeatAcross + k] = value;
        }
      } else if (h.RepeatAcross == 1) {
        CopySwapRB(out, source, h.OutputWidth);
      } else {
        // The row is converted once, and each 3-byte pixel is then copied RepeatAcross times.
        CopySwapRB(swapped.data(), source, h.OutputWidth);
        for (int32_t x = 0; x < h.OutputWidth; ++x)
          for (int32_t k = 0; k < h.RepeatAcross; ++k)
            std::memcpy(out + 3 * (static_cast<int64_t>(x) * h.RepeatAcross + k),
                        swapped.data() + 3 * static_cast<size_t>(x), 3);
      }
    }
  }
  return true;
}

}  // namespace

// Reads a one-byte type, then that record's payload, until kEnd. The function returns false on any
// of these: a failed read, an unknown type, a second header, a progress value outside 0 to 100, a
// row before the header or beyond OutputHeight, or an end record with rows missing. Header and
// Bitmap are written only on success.
bool ReceiveRawDecode(const TRawRecordSource& Source, bool ParamsOnly, TPVProgressRecord& Progress,
                      TRawDecodeHeader& Header, TPVBitmap& Bitmap) {
  bool haveHeader = false;
  TRawDecodeHeader header;
  std::unique_ptr<RowStore> rows;
  size_t rowBytes = 0;
  int32_t rowsRead = 0;
  for (;;) {
    uint8_t type = 0;
    if (!Source(&type, 1)) return false;
    switch (type) {
      case raw_wire::kProgress: {
        uint8_t value[4];
        if (!Source(value, 4)) return false;
        const int32_t percent = Int32At(value);
        if (percent < 0 || percent > 100) return false;
        if (Progress.OnProgress) Progress.OnProgress(Progress.Sender, percent);
        // The caller's abort is checked after each progress record. A child that sends no progress
        // is still stopped by the quiet limit in the source.
        if (Progress.Aborting != nullptr && *Progress.Aborting) return false;
        break;
      }
      case raw_wire::kHeader: {
        uint8_t bytes[raw_wire::kHeaderBytes];
        if (haveHeader || !Source(bytes, sizeof bytes)) return false;
        ParseHeader(bytes, header);
        if (!HeaderIsSound(header, ParamsOnly)) return false;
        haveHeader = true;
        if (ParamsOnly) {
          Header = header;
          return true;
        }
        // Matches the child's row record less its type byte. For example, 4,000 pixels at 16 bits
        // give 4,000 × 3 × 2 = 24,000 bytes.
        rowBytes = static_cast<size_t>(header.OutputWidth) * 3 * (header.Bits / 8);
        break;
      }
      case raw_wire::kRow: {
        if (!haveHeader || rowsRead >= header.OutputHeight) return false;
        // Created on the first row, so a header alone allocates nothing.
        if (!rows) rows = std::make_unique<RowStore>(rowBytes);
        // Next() has already counted the slot. A failed read returns at once, so that partly
        // filled row is never used.
        if (!Source(rows->Next(), rowBytes)) return false;
        ++rowsRead;
        break;
      }
      case raw_wire::kEnd:
        if (!haveHeader || rowsRead != header.OutputHeight) return false;
        if (!rows || !BuildBitmap(header, *rows, Bitmap)) return false;
        Header = header;
        return true;
      default: return false;
    }
  }
}

}  // namespace calmora
