// PALETTE COLOR pictures: the three lookup tables kept while the elements are walked, and the
// pixels' indexes turned into their colours. Entries wider than 8 bits give their top 8 bits.
#include <algorithm>
#include <array>

#include "imaging/codecs/dicom/dicom_codec.h"

namespace calmora {

namespace {

constexpr uint16_t kFirstDescriptor = 0x1101;
constexpr uint16_t kFirstData = 0x1201;

uint16_t WordAt(const uint8_t* bytes, bool little) {
  return static_cast<uint16_t>(little ? bytes[0] | bytes[1] << 8 : bytes[0] << 8 | bytes[1]);
}

// One table's entries as bytes; false when its descriptor is missing or its data are short.
// 8-bit entries come one per byte, or one per word when the data hold a word per entry.
bool EntryBytes(const TDICOMLookupTable& table, bool little, std::vector<uint8_t>& entries) {
  if (!table.HasDescriptor) return false;
  const int64_t count = table.Descriptor[0] == 0 ? 65536 : table.Descriptor[0];
  const int32_t bits = std::clamp<int32_t>(table.Descriptor[2], 8, 16);
  const auto size = static_cast<int64_t>(table.Data.size());
  const bool words = bits > 8 || size >= 2 * count;
  if (size < (words ? 2 * count : count)) return false;
  entries.resize(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    entries[i] = words ? static_cast<uint8_t>(WordAt(&table.Data[2 * i], little) >> (bits - 8))
                       : table.Data[i];
  }
  return true;
}

}  // namespace

void KeepDICOMLookupTable(TDICOMContext& Context, uint16_t Element, const uint8_t* Value,
                          int64_t Length) {
  if (Value == nullptr) return;
  if (Element >= kFirstDescriptor && Element < kFirstDescriptor + 3) {
    if (Length < 6) return;
    TDICOMLookupTable& table = Context.Palette[Element - kFirstDescriptor];
    for (int i = 0; i < 3; ++i) table.Descriptor[i] = WordAt(Value + 2 * i, Context.LittleEndian);
    table.HasDescriptor = true;
  } else if (Element >= kFirstData && Element < kFirstData + 3) {
    Context.Palette[Element - kFirstData].Data.assign(Value, Value + Length);
  }
}

bool ApplyDICOMPalette(const TDICOMContext& Context, TDICOMPixels& Pixels) {
  std::array<std::vector<uint8_t>, 3> entries;
  for (int c = 0; c < 3; ++c)
    if (!EntryBytes(Context.Palette[c], Context.LittleEndian, entries[c])) return false;
  const bool words = !Pixels.Words.empty();
  const int64_t count = static_cast<int64_t>(words ? Pixels.Words.size() : Pixels.Bytes.size());
  std::vector<uint8_t> colours(static_cast<size_t>(count * 3));
  for (int64_t i = 0; i < count; ++i) {
    const int64_t index = words ? Pixels.Words[i] : Pixels.Bytes[i];
    // Values below the first mapped one take the first entry, values past the table the last.
    for (int c = 0; c < 3; ++c) {
      const int64_t last = static_cast<int64_t>(entries[c].size()) - 1;
      const int64_t at = std::clamp<int64_t>(index - Context.Palette[c].Descriptor[1], 0, last);
      colours[i * 3 + 2 - c] = entries[c][at];  // blue, green, red
    }
  }
  Pixels.Bytes = std::move(colours);
  Pixels.Words.clear();
  Pixels.Format = pv24RGB;
  return true;
}

}  // namespace calmora
