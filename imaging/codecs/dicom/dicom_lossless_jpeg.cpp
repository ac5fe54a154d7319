// DecodeLosslessJPEG: the Huffman-coded lossless JPEG process (SOF3) that DICOM's lossless
// syntaxes carry and the JPEG library cannot decode. Predictors 1-7, point transforms and
// restart intervals work as the JPEG standard has them; every write stays inside the block
// the caller's image size gives.
#include <algorithm>
#include <array>
#include <cstring>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/codecs/dicom/dicom_codec.h"

namespace calmora {

namespace {

constexpr int kMaxTables = 4;
constexpr int kMaxComponents = 4;
// Lossless differences fall into the categories 0 to 16.
constexpr int kMaxCategory = 16;

// One Huffman table: the 8-bit look-up of short codes, and the code ranges of every length for
// the longer ones (the decoding procedure of the standard's annex F).
struct HuffmanTable {
  bool Defined = false;
  std::array<uint8_t, 256> LookLength{};  // 0: a code longer than 8 bits
  std::array<uint8_t, 256> LookValue{};
  std::array<int32_t, 18> MaxCode{};
  std::array<int32_t, 17> MinCode{};
  std::array<int32_t, 17> ValuePointer{};
  std::array<uint8_t, 17> Values{};
};

bool BuildTable(const std::array<uint8_t, 17>& counts, const uint8_t* values, int total,
                HuffmanTable& table) {
  table = HuffmanTable{};
  std::copy(values, values + total, table.Values.begin());
  int32_t code = 0;
  int k = 0;
  for (int length = 1; length <= 16; ++length) {
    table.ValuePointer[length] = k;
    table.MinCode[length] = code;
    for (int i = 0; i < counts[length]; ++i, ++k, ++code) {
      // A code that does not fit in its length: the counts are impossible.
      if (code >= (1 << length)) return false;
      if (length <= 8) {
        // Every 8-bit window that starts with this code.
        const int shift = 8 - length;
        for (int low = 0; low < (1 << shift); ++low) {
          const int index = (code << shift) | low;
          table.LookLength[index] = static_cast<uint8_t>(length);
          table.LookValue[index] = values[k];
        }
      }
    }
    table.MaxCode[length] = counts[length] != 0 ? code - 1 : -1;
    code <<= 1;
  }
  table.MaxCode[17] = 0x7FFFFFFF;
  table.Defined = true;
  return true;
}

// The entropy-coded bits, with stuffed zero bytes dropped. At a marker it gives zero bits and
// stays there, so a restart can step over the marker.
class ScanBits {
 public:
  ScanBits(const uint8_t* data, int64_t size) : data_(data), size_(size) {}

  uint32_t Peek16() {
    Fill();
    return static_cast<uint32_t>(bits_ >> 48);
  }
  void Consume(int count) {
    bits_ <<= count;
    count_ -= count;
  }
  uint32_t Take(int count) {
    if (count == 0) return 0;
    Fill();
    const auto value = static_cast<uint32_t>(bits_ >> (64 - count));
    Consume(count);
    return value;
  }
  // Drops what is left of the byte and steps over the next restart marker (and any fill bytes
  // before it). False when no restart marker comes next.
  bool Restart() {
    bits_ = 0;
    count_ = 0;
    while (position_ < size_ && data_[position_] == 0xFF) {
      if (position_ + 1 < size_ && data_[position_ + 1] >= 0xD0 && data_[position_ + 1] <= 0xD7) {
        position_ += 2;
        atMarker_ = false;
        return true;
      }
      if (position_ + 1 < size_ && data_[position_ + 1] == 0xFF) {
        ++position_;
        continue;
      }
      return false;
    }
    return false;
  }

 private:
  void Fill() {
    while (count_ <= 56) {
      uint64_t byte = 0;
      if (!atMarker_ && position_ < size_) {
        byte = data_[position_];
        if (byte == 0xFF) {
          const uint8_t next = position_ + 1 < size_ ? data_[position_ + 1] : 0xD9;
          if (next == 0x00) {
            position_ += 2;
          } else {
            atMarker_ = true;
            byte = 0;
          }
        } else {
          ++position_;
        }
      }
      bits_ |= byte << (56 - count_);
      count_ += 8;
    }
  }

  const uint8_t* data_;
  int64_t size_;
  int64_t position_ = 0;
  uint64_t bits_ = 0;  // the next bits, first one at the top
  int count_ = 0;
  bool atMarker_ = false;
};

// The difference category's code; -1 for a code the table does not hold.
int DecodeCategory(ScanBits& bits, const HuffmanTable& table) {
  const uint32_t window = bits.Peek16();
  const uint32_t first8 = window >> 8;
  if (table.LookLength[first8] != 0) {
    bits.Consume(table.LookLength[first8]);
    return table.LookValue[first8];
  }
  for (int length = 9; length <= 16; ++length) {
    const auto code = static_cast<int32_t>(window >> (16 - length));
    if (code <= table.MaxCode[length]) {
      bits.Consume(length);
      const int index = table.ValuePointer[length] + code - table.MinCode[length];
      return index >= 0 && index < 17 ? table.Values[index] : -1;
    }
  }
  return -1;
}

int32_t DecodeDifference(ScanBits& bits, int category) {
  if (category == 0) return 0;
  if (category == 16) return 32768;
  const auto value = static_cast<int32_t>(bits.Take(category));
  // A leading 0 bit marks a negative difference.
  return value < (1 << (category - 1)) ? value - (1 << category) + 1 : value;
}

struct FrameComponent {
  int Id = 0;
  int Table = 0;
};

struct LosslessHeader {
  bool Lossless = false;
  bool FrameSeen = false;
  int Precision = 0;
  int Height = 0;
  int Width = 0;
  int Components = 0;
  std::array<FrameComponent, kMaxComponents> Component{};
  std::array<HuffmanTable, kMaxTables> Tables{};
  int TablesDefined = 0;
  int RestartInterval = 0;
  int Predictor = 1;
  int PointTransform = 0;
  int64_t ScanStart = -1;
};

bool ReadFrame(TPVByteReader& segment, LosslessHeader& header, uint8_t marker) {
  header.FrameSeen = true;
  header.Lossless = marker == 0xC3;
  header.Precision = segment.ReadByte();
  header.Height = segment.ReadBE<uint16_t>();
  header.Width = segment.ReadBE<uint16_t>();
  header.Components = segment.ReadByte();
  if (header.Components < 1 || header.Components > kMaxComponents) return false;
  for (int i = 0; i < header.Components; ++i) {
    header.Component[i].Id = segment.ReadByte();
    const uint8_t sampling = segment.ReadByte();
    segment.ReadByte();  // quantisation table: none in lossless coding
    // One sample per component in every unit: other sampling factors are not decoded.
    if (header.Lossless && sampling != 0x11) return false;
  }
  return !segment.Failed();
}

bool ReadTables(TPVByteReader& segment, LosslessHeader& header) {
  while (segment.Left() > 0) {
    const uint8_t classAndId = segment.ReadByte();
    std::array<uint8_t, 17> counts{};
    int total = 0;
    for (int length = 1; length <= 16; ++length) {
      counts[length] = segment.ReadByte();
      total += counts[length];
    }
    if (total > kMaxCategory + 1 || segment.Failed()) return false;
    uint8_t values[kMaxCategory + 1] = {};
    segment.Read(values, total);
    for (int i = 0; i < total; ++i)
      if (values[i] > kMaxCategory) return false;
    const int id = classAndId & 0x0F;
    // A fifth table (or an AC table, which lossless coding never uses) is ignored.
    if (id >= kMaxTables || (classAndId >> 4) != 0) continue;
    if (segment.Failed() || !BuildTable(counts, values, total, header.Tables[id])) return false;
    header.TablesDefined = std::max(header.TablesDefined, id + 1);
  }
  return !segment.Failed();
}

bool ReadScanHeader(TPVByteReader& segment, LosslessHeader& header) {
  const int count = segment.ReadByte();
  // One scan holding every component (interleaved): the only layout decoded.
  if (count != header.Components) return false;
  for (int i = 0; i < count; ++i) {
    const int id = segment.ReadByte();
    const int tables = segment.ReadByte();
    if (header.Component[i].Id != id) {
      // Components listed in another order than the frame's: find the frame's.
      int j = 0;
      while (j < header.Components && header.Component[j].Id != id) ++j;
      if (j == header.Components) return false;
      std::swap(header.Component[i], header.Component[j]);
    }
    header.Component[i].Table = tables >> 4;
  }
  header.Predictor = segment.ReadByte();
  segment.ReadByte();  // end of spectral selection: unused
  header.PointTransform = segment.ReadByte() & 0x0F;
  return !segment.Failed();
}

bool ReadMarkers(const uint8_t* data, int64_t size, LosslessHeader& header) {
  int64_t at = 0;
  while (at + 1 < size) {
    if (data[at] != 0xFF) {
      ++at;
      continue;
    }
    const uint8_t marker = data[at + 1];
    at += 2;
    // Stuffed zeros, the temporary marker, restart markers and fill bytes stand alone.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xFF) {
      --at;
      continue;
    }
    if (marker == 0xD8) continue;
    if (marker == 0xD9) return false;
    if (at + 2 > size) return false;
    const int length = data[at] << 8 | data[at + 1];
    if (length < 2 || at + length > size) return false;
    TPVByteReader segment(data + at + 2, length - 2);
    const bool frame = (marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
    if (frame && !ReadFrame(segment, header, marker)) return false;
    if (marker == 0xC4 && !ReadTables(segment, header)) return false;
    if (marker == 0xDD) header.RestartInterval = segment.ReadBE<uint16_t>();
    at += length;
    if (marker == 0xDA) {
      if (!header.FrameSeen || !ReadScanHeader(segment, header)) return false;
      header.ScanStart = at;
      return true;
    }
  }
  return false;
}

// The predictor of the standard's table H.1 for a sample with neighbours left (a), above (b)
// and upper left (c); halving by arithmetic shift.
inline int32_t Predict(int predictor, int32_t a, int32_t b, int32_t c) {
  switch (predictor) {
    case 2: return b;
    case 3: return c;
    case 4: return a + b - c;
    case 5: return a + ((b - c) >> 1);
    case 6: return b + ((a - c) >> 1);
    case 7: return (a + b) >> 1;
    default: return a;
  }
}

template <class Sample>
bool DecodeScan(const LosslessHeader& header, ScanBits& bits, Sample* output) {
  const int components = header.Components;
  const int width = header.Width;
  const int64_t rowSamples = int64_t{width} * components;
  const int32_t mask = (1 << header.Precision) - 1;
  const int32_t start = 1 << (header.Precision - header.PointTransform - 1);
  std::array<const HuffmanTable*, kMaxComponents> tables{};
  for (int i = 0; i < components; ++i) {
    const int id = header.Component[i].Table;
    const bool defined = id < kMaxTables && header.Tables[id].Defined;
    tables[i] = defined ? &header.Tables[id] : &header.Tables[0];
    if (!tables[i]->Defined) return false;
  }
  // The reduced-precision samples of this row and the one above, for prediction.
  std::vector<int32_t> previous(static_cast<size_t>(rowSamples));
  std::vector<int32_t> current(static_cast<size_t>(rowSamples));
  int64_t unitsLeft = header.RestartInterval;
  // Set at the start of the scan and after each restart: the row holds the interval's first
  // samples, predicted from 2^(P - Pt - 1) and then from the left.
  bool freshRow = true;
  bool freshSample = true;
  for (int y = 0; y < header.Height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (header.RestartInterval > 0) {
        if (unitsLeft == 0) {
          if (!bits.Restart()) return false;
          unitsLeft = header.RestartInterval;
          freshRow = true;
          freshSample = true;
        }
        --unitsLeft;
      }
      for (int c = 0; c < components; ++c) {
        const int64_t at = int64_t{x} * components + c;
        int32_t prediction;
        if (freshSample)
          prediction = start;
        else if (freshRow)
          prediction = current[at - components];
        else if (x == 0)
          prediction = previous[at];
        else
          prediction = Predict(header.Predictor, current[at - components], previous[at],
                               previous[at - components]);
        const int category = DecodeCategory(bits, *tables[c]);
        if (category < 0) return false;
        const int32_t value = (prediction + DecodeDifference(bits, category)) & 0xFFFF;
        current[at] = value;
        output[int64_t{y} * rowSamples + at] =
            static_cast<Sample>((value << header.PointTransform) & mask);
      }
      freshSample = false;
    }
    freshRow = false;
    std::swap(previous, current);
  }
  return true;
}

}  // namespace

bool DecodeLosslessJPEG(const uint8_t* Data, int64_t Size, int32_t Width, int32_t Height,
                        int32_t Components, TDICOMPixels& Pixels) {
  if (Data == nullptr || Size < 32) return false;
  auto header = std::make_unique<LosslessHeader>();
  if (!ReadMarkers(Data, Size, *header) || !header->Lossless) return false;
  // The block is the caller's image: a frame of another size is refused, never written.
  if (header->Width != Width || header->Height != Height || header->Components != Components ||
      header->Precision < 2 || header->Precision > 16 ||
      header->PointTransform >= header->Precision || header->TablesDefined == 0)
    return false;
  const int64_t samples = int64_t{Width} * Height * Components;
  ScanBits bits(Data + header->ScanStart, Size - header->ScanStart);
  Pixels.Width = Width;
  Pixels.Height = Height;
  if (header->Precision <= 8) {
    Pixels.Bytes.assign(static_cast<size_t>(samples), 0);
    return DecodeScan(*header, bits, Pixels.Bytes.data());
  }
  Pixels.Words.assign(static_cast<size_t>(samples), 0);
  return DecodeScan(*header, bits, Pixels.Words.data());
}

}  // namespace calmora
