// The six palette reductions and the BMP files they produce.
#include "gif/dib_reduce.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "gif/gif_support.h"
#include "platform/bmp_headers.h"
#include "platform/graphic.h"

namespace calmora::gif {

using platform::TPixelFormat;

namespace {

// The channel levels of the fixed palettes: Palette784 takes 7 red, 8 green and 4 blue of them,
// Palette666 six of each channel, and LevelTables maps every byte value onto each set.
constexpr uint8_t kLevels4[4] = {0x00, 0x55, 0xAA, 0xFF};
constexpr uint8_t kLevels6[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
constexpr uint8_t kLevels7[7] = {0x00, 0x2B, 0x55, 0x80, 0xAA, 0xD5, 0xFF};
constexpr uint8_t kLevels8[8] = {0x00, 0x24, 0x49, 0x6D, 0x92, 0xB6, 0xDB, 0xFF};

// For each of the 256 byte values, the index of its nearest level, so the fixed reductions map a
// pixel by three lookups instead of a search; a value halfway between two levels gets the lower
// one, as NearestLevel keeps the first best.
struct LevelTables {
  uint8_t Near4[256];
  uint8_t Near6[256];
  uint8_t Near7[256];
  uint8_t Near8[256];
  LevelTables() {
    for (int v = 0; v < 256; ++v) {
      auto b = static_cast<uint8_t>(v);
      Near4[v] = static_cast<uint8_t>(NearestLevel(kLevels4, 4, b));
      Near6[v] = static_cast<uint8_t>(NearestLevel(kLevels6, 6, b));
      Near7[v] = static_cast<uint8_t>(NearestLevel(kLevels7, 7, b));
      Near8[v] = static_cast<uint8_t>(NearestLevel(kLevels8, 8, b));
    }
  }
};

// A function-local static, so the tables are built once on the first call and shared by every
// later one; BuildLevelTables calls this only to have that work done ahead of time.
const LevelTables& Levels() {
  static const LevelTables tables;
  return tables;
}

[[noreturn]] void NotValid() { throw platform::EInvalidGraphic("Bitmap image is not valid"); }

// ---- Popular colours ----

constexpr int32_t kMaxColors = 2049;
// Hash slots of the open-addressed index; being more than kMaxColors, a probe always ends on the
// colour's own slot or a free one.
constexpr int32_t kIndexSlots = 5191;
// Marks a free slot; entry numbers go up to 2048, so they fit in the 16-bit slots without meeting
// this value.
constexpr uint16_t kEmptySlot = 0xFFFF;

// One distinct masked colour: its pixel count, and the palette entry PickPopularColors gives it.
struct ColorEntry {
  uint8_t b, g, r;
  int32_t Count;
  uint8_t PaletteIndex;
};

// Entries hold the colours in the order they are first met, Index maps hash slots to entry
// numbers, and the masks coarsen channels when a picture holds more than kMaxColors distinct
// colours.
struct ColorTable {
  int32_t ColorCount = 0;
  uint8_t RedMask = 255, GreenMask = 255, BlueMask = 255;
  std::vector<ColorEntry> Entries = std::vector<ColorEntry>(kMaxColors);
  std::vector<uint16_t> Index = std::vector<uint16_t>(kIndexSlots, kEmptySlot);

  // Entries are not cleared: the count restarts at zero and each one is overwritten as a colour is
  // met again; the masks stay as they are.
  void Empty() {
    ColorCount = 0;
    std::fill(Index.begin(), Index.end(), kEmptySlot);
  }
  // The slot of the masked colour: its entry's, or the empty one where it would go.
  int32_t SlotOf(uint8_t r, uint8_t g, uint8_t b) const {
    // Linear probing from the hash slot, wrapping past the last slot to slot 0.
    int32_t slot = ColorHash(r, g, b);
    while (Index[static_cast<size_t>(slot)] != kEmptySlot) {
      const ColorEntry& e = Entries[Index[static_cast<size_t>(slot)]];
      if (e.r == r && e.g == g && e.b == b) break;
      slot = slot == kIndexSlots - 1 ? 0 : slot + 1;
    }
    return slot;
  }
  // The largest product, 510 * 510 * 510, fits in int32_t. Example: (1, 2, 3) gives 3 * 5 * 4 =
  // 60.
  static int32_t ColorHash(int32_t r, int32_t g, int32_t b) {
    return ((r + g) * (g + b) * (b + r)) % kIndexSlots;
  }
};

// Counts the masked colours of every pixel outside the key colour; rows are 24-bit blue, green,
// red, each padded to four bytes. On false the table holds a partial count, and the caller empties
// it before counting again with coarser masks.
bool CountColors(const DibRows& rows, ColorTable& table) {
  const int64_t stride = ScanLineBytes(rows.Width, 24);
  for (int32_t y = 0; y < rows.Height; ++y) {
    const uint8_t* p = rows.Source + y * stride;
    for (int32_t x = 0; x < rows.Width; ++x, p += 3) {
      if (rows.IsKey(p[2], p[1], p[0])) continue;
      uint8_t b = p[0] & table.BlueMask, g = p[1] & table.GreenMask, r = p[2] & table.RedMask;
      int32_t slot = table.SlotOf(r, g, b);
      uint16_t& index = table.Index[static_cast<size_t>(slot)];
      if (index != kEmptySlot) {
        ++table.Entries[index].Count;
        continue;
      }
      // A 2050th distinct colour does not fit: stop so the caller can coarsen a mask.
      if (table.ColorCount >= kMaxColors) return false;
      table.Entries[static_cast<size_t>(table.ColorCount)] = ColorEntry{b, g, r, 1, 0};
      index = static_cast<uint16_t>(table.ColorCount++);
    }
  }
  return true;
}

// Chooses up to n colours by repeated search for the highest count, a tie going to the entry met
// first; every other colour then takes the index of its nearest chosen one by squared RGB
// distance.
void PickPopularColors(ColorTable& table, int32_t n, uint8_t palette[256][3]) {
  std::vector<bool> chosen(static_cast<size_t>(table.ColorCount), false);
  int32_t i = 0;
  for (; i < n && i < table.ColorCount; ++i) {
    int32_t best = -1;
    for (int32_t e = 0; e < table.ColorCount; ++e) {
      if (chosen[static_cast<size_t>(e)]) continue;
      if (best < 0 || table.Entries[static_cast<size_t>(e)].Count >
                          table.Entries[static_cast<size_t>(best)].Count) {
        best = e;
      }
    }
    ColorEntry& entry = table.Entries[static_cast<size_t>(best)];
    palette[i][0] = entry.r;
    palette[i][1] = entry.g;
    palette[i][2] = entry.b;
    entry.PaletteIndex = static_cast<uint8_t>(i);
    entry.Count = 0;
    chosen[static_cast<size_t>(best)] = true;
  }
  // Entries left unused are grey.
  for (int32_t k = i; k < 256; ++k) palette[k][0] = palette[k][1] = palette[k][2] = 128;
  const int32_t picked = i;
  for (int32_t e = 0; e < table.ColorCount; ++e) {
    if (chosen[static_cast<size_t>(e)]) continue;
    ColorEntry& entry = table.Entries[static_cast<size_t>(e)];
    // Above the largest squared distance, 3 * 255 * 255 = 195075, so the first chosen colour
    // always replaces it.
    int32_t bestDistance = 0x30000;
    int32_t bestIndex = 0;
    for (int32_t k = 0; k < picked; ++k) {
      int32_t dr = entry.r - palette[k][0], dg = entry.g - palette[k][1],
              db = entry.b - palette[k][2];
      int32_t distance = dr * dr + dg * dg + db * db;
      if (distance < bestDistance) {
        bestDistance = distance;
        bestIndex = k;
      }
    }
    entry.PaletteIndex = static_cast<uint8_t>(bestIndex);
  }
}

// ---- Median cut ----

struct Cell {
  // Cell coordinates on the 4-bit grid: byte value 200 lies in cell value 12. Next links the cells
  // of one box into a list.
  uint8_t Value[3];  // 4-bit red, green, blue
  int32_t Pixels = 0;
  int64_t Sum[3] = {0, 0, 0};  // of the pixels' own red, green, blue
  uint8_t PaletteIndex = 0;
  int32_t Next = -1;
};

// Low and Extent bound the box per channel on the 0..255 scale; First heads the linked list of its
// Cells cells, which hold Pixels pixels in all.
struct Box {
  int32_t Low[3] = {0, 0, 0};
  int32_t Extent[3] = {255, 255, 255};
  int32_t Cells = 0;
  int64_t Pixels = 0;
  int32_t First = -1;
};

// Sorts list[left..right] by the cells' value on one channel: insertion sort below 8 elements,
// otherwise quicksort around the middle element's key. Equal keys may change order.
void SortCells(std::vector<int32_t>& list, int32_t left, int32_t right,
               const std::vector<Cell>& cells, int32_t channel) {
  auto key = [&](int32_t i) { return cells[static_cast<size_t>(list[static_cast<size_t>(i)])].Value[channel]; };
  if (right - left + 1 < 8) {
    for (int32_t i = left + 1; i <= right; ++i) {
      int32_t moving = list[static_cast<size_t>(i)];
      uint8_t k = cells[static_cast<size_t>(moving)].Value[channel];
      int32_t j = i - 1;
      while (j >= left && key(j) > k) {
        list[static_cast<size_t>(j + 1)] = list[static_cast<size_t>(j)];
        --j;
      }
      list[static_cast<size_t>(j + 1)] = moving;
    }
    return;
  }
  int32_t i = left, j = right;
  uint8_t pivot = key((left + right) / 2);
  while (i <= j) {
    while (key(i) < pivot) ++i;
    while (key(j) > pivot) --j;
    if (i <= j) std::swap(list[static_cast<size_t>(i++)], list[static_cast<size_t>(j--)]);
  }
  if (left < j) SortCells(list, left, j, cells, channel);
  if (i < right) SortCells(list, i, right, cells, channel);
}

// Splits until count reaches wanted or no box holds two cells. The box chosen is the one with the
// largest extent on any channel, ties going to the earlier box and channel. boxes must already
// have room for wanted boxes, as new ones are stored by index.
int32_t SplitBoxes(std::vector<Box>& boxes, int32_t count, int32_t wanted,
                   std::vector<Cell>& cells) {
  while (count < wanted) {
    int32_t chosen = -1, channel = 0, largest = -1;
    for (int32_t b = 0; b < count; ++b) {
      if (boxes[static_cast<size_t>(b)].Cells <= 1) continue;
      for (int32_t c = 0; c < 3; ++c) {
        if (boxes[static_cast<size_t>(b)].Extent[c] > largest) {
          largest = boxes[static_cast<size_t>(b)].Extent[c];
          chosen = b;
          channel = c;
        }
      }
    }
    if (chosen < 0) break;
    Box& box = boxes[static_cast<size_t>(chosen)];
    std::vector<int32_t> list;
    for (int32_t c = box.First; c >= 0; c = cells[static_cast<size_t>(c)].Next) list.push_back(c);
    SortCells(list, 0, static_cast<int32_t>(list.size()) - 1, cells, channel);
    // The split point e is the first k from 1 to n - 2 at which the running pixel sum passes half,
    // else n - 1, so each side keeps at least one cell. Example: pixels 1, 1, 10 give half 6; the
    // sum is only 2 at k = 1, so e = 2 and the new box gets the last cell alone.
    const int64_t half = box.Pixels / 2;
    const auto n = static_cast<int32_t>(list.size());
    int32_t e = n - 1;
    int64_t sum = cells[static_cast<size_t>(list[0])].Pixels;
    for (int32_t k = 1; k <= n - 2; ++k) {
      sum += cells[static_cast<size_t>(list[static_cast<size_t>(k)])].Pixels;
      if (sum > half) {
        e = k;
        break;
      }
    }
    // The new box starts as a copy so its bounds on the other two channels stay those of the old
    // box.
    Box fresh = box;
    // Rebuilds one side's list from the sorted order, with its cell count and pixel total.
    auto relink = [&](Box& target, int32_t from, int32_t to) {
      target.First = list[static_cast<size_t>(from)];
      target.Cells = to - from;
      target.Pixels = 0;
      for (int32_t k = from; k < to; ++k) {
        Cell& cell = cells[static_cast<size_t>(list[static_cast<size_t>(k)])];
        cell.Next = k + 1 < to ? list[static_cast<size_t>(k + 1)] : -1;
        target.Pixels += cell.Pixels;
      }
    };
    relink(box, 0, e);
    relink(fresh, e, n);
    // The old bounds are read before they change. Example: Low 0, Extent 255 and a first upper
    // cell of value 8 give the new box Low 128, Extent 127.
    int32_t oldLow = box.Low[channel], oldExtent = box.Extent[channel];
    fresh.Low[channel] = 16 * cells[static_cast<size_t>(list[static_cast<size_t>(e)])].Value[channel];
    fresh.Extent[channel] = oldLow + oldExtent - fresh.Low[channel];
    box.Extent[channel] =
        16 * cells[static_cast<size_t>(list[static_cast<size_t>(e - 1)])].Value[channel] - box.Low[channel];
    // The new box goes to slot count; box still refers to a valid element, as the vector is never
    // resized.
    boxes[static_cast<size_t>(count++)] = fresh;
  }
  return count;
}

// A key colour that pixels of the rows hold is set aside.
void SetKey(DibRows& rows, uint32_t keyColor) {
  // A value above 0xFFFFFF means no key. Red is the low byte and blue the third, while the pixels
  // are stored blue first.
  if (keyColor > 0xFFFFFF) return;  // no colour, or not one of red, green, blue
  const uint8_t r = keyColor & 0xFF, g = (keyColor >> 8) & 0xFF, b = (keyColor >> 16) & 0xFF;
  const int64_t stride = ScanLineBytes(rows.Width, 24);
  for (int32_t y = 0; y < rows.Height && !rows.HasKey; ++y) {
    const uint8_t* p = rows.Source + y * stride;
    for (int32_t x = 0; x < rows.Width; ++x, p += 3) {
      if (p[2] == r && p[1] == g && p[0] == b) {
        rows.HasKey = true;
        rows.Key[0] = r;
        rows.Key[1] = g;
        rows.Key[2] = b;
        break;
      }
    }
  }
}

// The number of entries the colours of the picture may take: one is kept for the key colour.
int32_t RoomBesideKey(const DibRows& rows, int32_t wanted) {
  // Never below one entry, even for wanted of 1 with a key.
  return rows.HasKey ? std::max(wanted - 1, 1) : wanted;
}

// The rows with the key colour's pixels mapped to entry index, which takes the key colour.
DibRows KeyAt(const DibRows& rows, int32_t index, uint8_t palette[256][3]) {
  // The key's entry is written into the palette here; rows without a key come back unchanged.
  DibRows keyed = rows;
  if (!rows.HasKey) return keyed;
  keyed.KeyIndex = static_cast<uint8_t>(index);
  std::copy(std::begin(rows.Key), std::end(rows.Key), palette[index]);
  return keyed;
}

// A picture of no more than room colours: each colour an entry, in the order they are met
// from the top row (the last one stored), and every pixel its colour's index. False, with the
// indices not written, for a picture of more colours.
bool ReduceExactly(const DibRows& rows, int32_t room, uint8_t palette[256][3], int32_t& count) {
  // Rows are walked from the last one stored, so the top row gives the first entries. On false
  // some palette entries are already written; the median cut that follows overwrites them.
  // Example: room 3 and pixels red, green, red, blue give indices 0, 1, 0, 2.
  std::unordered_map<uint32_t, uint8_t> indexOf;
  auto colourOf = [](uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16;
  };
  const int64_t stride = ScanLineBytes(rows.Width, 24);
  for (int32_t y = rows.Height - 1; y >= 0; --y) {
    const uint8_t* p = rows.Source + y * stride;
    for (int32_t x = 0; x < rows.Width; ++x, p += 3) {
      if (rows.IsKey(p[2], p[1], p[0])) continue;
      const uint32_t colour = colourOf(p[2], p[1], p[0]);
      if (indexOf.count(colour) != 0) continue;
      const auto next = static_cast<int32_t>(indexOf.size());
      if (next == room) return false;
      palette[next][0] = p[2];
      palette[next][1] = p[1];
      palette[next][2] = p[0];
      indexOf.emplace(colour, static_cast<uint8_t>(next));
    }
  }
  count = static_cast<int32_t>(indexOf.size());
  // The key takes the entry just after the picture's colours.
  const DibRows keyed = KeyAt(rows, count, palette);
  MapRowsThrough(keyed, [&](uint8_t r, uint8_t g, uint8_t b, int32_t, int32_t) {
    return indexOf.at(colourOf(r, g, b));
  });
  return true;
}

// The median cut over a histogram of 4-bit cells into at most wanted boxes; each box's entry
// is the mean of its pixels' own colours, so a box of one colour gives that colour, and every
// pixel its box's index. Gives the number of boxes.
int32_t CutIntoBoxes(const DibRows& rows, int32_t wanted, uint8_t palette[256][3]) {
  // 16 x 16 x 16 cells, one per 4-bit colour; cellOf gives (200, 100, 50) cell 12 * 256 + 6 * 16 +
  // 3 = 3171.
  std::vector<Cell> cells(4096);
  for (int32_t c = 0; c < 4096; ++c) {
    cells[static_cast<size_t>(c)].Value[0] = static_cast<uint8_t>(c >> 8);
    cells[static_cast<size_t>(c)].Value[1] = static_cast<uint8_t>((c >> 4) & 15);
    cells[static_cast<size_t>(c)].Value[2] = static_cast<uint8_t>(c & 15);
  }
  auto cellOf = [](uint8_t r, uint8_t g, uint8_t b) {
    return (r >> 4) * 256 + (g >> 4) * 16 + (b >> 4);
  };
  // Histogram pass: its returned index is of no use, as the last pass maps every pixel again
  // through the cells.
  MapRowsThrough(rows, [&](uint8_t r, uint8_t g, uint8_t b, int32_t, int32_t) {
    Cell& cell = cells[static_cast<size_t>(cellOf(r, g, b))];
    ++cell.Pixels;
    cell.Sum[0] += r;
    cell.Sum[1] += g;
    cell.Sum[2] += b;
    return uint8_t{0};
  });
  std::vector<Box> boxes(256);
  Box& first = boxes[0];
  int32_t previous = -1;
  // Every cell holding pixels is linked in ascending cell order into the first box.
  for (int32_t c = 0; c < 4096; ++c) {
    if (cells[static_cast<size_t>(c)].Pixels == 0) continue;
    if (previous < 0) {
      first.First = c;
    } else {
      cells[static_cast<size_t>(previous)].Next = c;
    }
    previous = c;
    ++first.Cells;
    first.Pixels += cells[static_cast<size_t>(c)].Pixels;
  }
  // With no counted pixels there are no boxes and the count is 0.
  const int32_t count = first.Cells > 0 ? SplitBoxes(boxes, 1, wanted, cells) : 0;
  for (int32_t i = 0; i < count; ++i) {
    const Box& box = boxes[static_cast<size_t>(i)];
    if (box.Cells == 0 || box.Pixels == 0) continue;
    int64_t sum[3] = {0, 0, 0};
    for (int32_t c = box.First; c >= 0; c = cells[static_cast<size_t>(c)].Next) {
      for (int k = 0; k < 3; ++k) sum[k] += cells[static_cast<size_t>(c)].Sum[k];
      cells[static_cast<size_t>(c)].PaletteIndex = static_cast<uint8_t>(i);
    }
    for (int k = 0; k < 3; ++k) {
      // The mean rounds in the current rounding mode, by default to nearest with ties to even: a
      // sum of 301 over 2 pixels gives 150.
      palette[i][k] = static_cast<uint8_t>(
          std::nearbyint(static_cast<double>(sum[k]) / static_cast<double>(box.Pixels)));
    }
  }
  const DibRows keyed = KeyAt(rows, count, palette);
  MapRowsThrough(keyed, [&](uint8_t r, uint8_t g, uint8_t b, int32_t, int32_t) {
    return cells[static_cast<size_t>(cellOf(r, g, b))].PaletteIndex;
  });
  return count;
}

}  // namespace

// The palette size of an indexed format; 0 for any other.
int32_t ColorsForFormat(TPixelFormat format) {
  switch (format) {
    case platform::pf1bit:
      return 2;
    case platform::pf4bit:
      return 16;
    case platform::pf8bit:
      return 256;
    default:
      return 0;
  }
}

// Rows padded to whole 32-bit words: width 5 takes 16 bytes at 24 bits and 8 bytes at 8 bits.
int64_t ScanLineBytes(int64_t width, int32_t bits) { return ((width * bits + 31) / 32) * 4; }

// On a tie the lower index wins, as only a strictly smaller distance replaces the best.
int32_t NearestLevel(const uint8_t* levels, int32_t count, uint8_t value) {
  int32_t best = 0;
  for (int32_t i = 1; i < count; ++i) {
    if (std::abs(levels[i] - value) < std::abs(levels[best] - value)) best = i;
  }
  return best;
}

void BuildLevelTables() { Levels(); }

// Returns the entries used, the key's included. Masks are coarsened one bit at a time until every
// colour fits in the table; then pixels are looked up by their masked colour, which the count put
// into the table.
int32_t PopularReduce(const DibRows& rows, int32_t wanted, uint8_t palette[256][3]) {
  ColorTable table;
  while (!CountColors(rows, table)) {
    // Coarsen one channel a bit: from all 255 the order is blue, red, green, blue, ...
    if (table.RedMask < table.GreenMask) {
      table.GreenMask = static_cast<uint8_t>(table.GreenMask << 1);
    } else if (table.BlueMask < table.RedMask) {
      table.RedMask = static_cast<uint8_t>(table.RedMask << 1);
    } else {
      table.BlueMask = static_cast<uint8_t>(table.BlueMask << 1);
    }
    table.Empty();
  }
  const int32_t room = RoomBesideKey(rows, wanted);
  PickPopularColors(table, room, palette);
  const int32_t picked = std::min(table.ColorCount, room);
  const DibRows keyed = KeyAt(rows, picked, palette);
  MapRowsThrough(keyed, [&](uint8_t r, uint8_t g, uint8_t b, int32_t, int32_t) {
    r &= table.RedMask;
    g &= table.GreenMask;
    b &= table.BlueMask;
    return table.Entries[table.Index[static_cast<size_t>(table.SlotOf(r, g, b))]].PaletteIndex;
  });
  // With a key, the last entry in use is the key's, which is why ReduceBitmap takes one less as
  // the key index.
  return picked + (rows.HasKey ? 1 : 0);
}

// A picture of few enough colours keeps them exactly; only otherwise is the median cut made.
int32_t MedianCutReduce(const DibRows& rows, int32_t wanted, uint8_t palette[256][3]) {
  const int32_t room = RoomBesideKey(rows, wanted);
  int32_t count = 0;
  if (!ReduceExactly(rows, room, palette, count)) {
    count = CutIntoBoxes(rows, room, palette);
  }
  const int32_t used = count + (rows.HasKey ? 1 : 0);
  // Entries past those used are black, up to wanted.
  for (int32_t i = used; i < wanted; ++i) palette[i][0] = palette[i][1] = palette[i][2] = 0;
  return used;
}

// Entry r * 32 + g * 4 + b, so indices 0..223 take colours and the other 32 stay grey.
void Palette784(uint8_t palette[256][3]) {
  for (int i = 0; i < 256; ++i) palette[i][0] = palette[i][1] = palette[i][2] = 128;
  for (int r = 0; r < 7; ++r)
    for (int g = 0; g < 8; ++g)
      for (int b = 0; b < 4; ++b) {
        uint8_t* e = palette[r * 32 + g * 4 + b];
        e[0] = kLevels7[r];
        e[1] = kLevels8[g];
        e[2] = kLevels4[b];
      }
}

// Entry r * 36 + g * 6 + b, so indices 0..215 take colours and the other 40 stay grey.
void Palette666(uint8_t palette[256][3]) {
  for (int i = 0; i < 256; ++i) palette[i][0] = palette[i][1] = palette[i][2] = 128;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) {
        uint8_t* e = palette[r * 36 + g * 6 + b];
        e[0] = kLevels6[r];
        e[1] = kLevels6[g];
        e[2] = kLevels6[b];
      }
}

// Gives a BMP image in a memory stream positioned at its start. keyIndex, when given, is -1 unless
// a reduction kept the key colour.
std::unique_ptr<TMemoryStream> ReduceBitmap(platform::TBitmap& bitmap, TPixelFormat target,
                                            uint8_t method, uint32_t keyColor,
                                            int32_t* keyIndex) {
  if (keyIndex != nullptr) *keyIndex = -1;
  if (bitmap.GetEmpty()) NotValid();
  auto stream = std::make_unique<TMemoryStream>();
  // Already in the target format: saved unchanged, except that the grey method always builds its
  // own palette.
  if (bitmap.GetPixelFormat() == target && method != kReduceGrey) {
    bitmap.SaveToStream(*stream);
    stream->SetPosition(0);
    return stream;
  }
  if (target != platform::pf1bit && target != platform::pf4bit && target != platform::pf8bit &&
      target != platform::pf24bit) {
    ShowNotImplemented();
  }
  platform::TBitmap copy;
  // The reduction works on a copy, so the caller's bitmap keeps its format and transparency.
  copy.Assign(&bitmap);
  copy.SetTransparent(false);
  if (target != platform::pf8bit) {
    // The platform's nearest-colour conversion.
    if (!copy.SetPixelFormat(target)) NotValid();
    copy.SaveToStream(*stream);
    stream->SetPosition(0);
    return stream;
  }
  // The 8-bit path reads 24-bit rows, stored from the bottom row up as in a BMP file.
  if (!copy.SetPixelFormat(platform::pf24bit)) NotValid();
  const int32_t width = copy.GetWidth();
  const int32_t height = copy.GetHeight();
  const int64_t sourceStride = ScanLineBytes(width, 24);
  const int64_t targetStride = ScanLineBytes(width, 8);
  std::vector<uint8_t> source(static_cast<size_t>(sourceStride * height));
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(source.data() + (height - 1 - y) * sourceStride, copy.GetScanLine(y),
                static_cast<size_t>(sourceStride));
  }
  std::vector<uint8_t> indices(static_cast<size_t>(targetStride * height), 0);
  DibRows rows{source.data(), indices.data(), width, height};
  // The palettes made for the picture keep an entry for the key colour; the fixed ones do not.
  if (method == kReducePopular || method == kReduceMedianCut) SetKey(rows, keyColor);
  uint8_t palette[256][3] = {};
  uint32_t colorsUsed = 0;
  const LevelTables& levels = Levels();
  switch (method) {
    case kReducePopular:
      // PopularReduce's count includes the key's entry, so one less is the key's index; it is
      // reported only when a key was found.
      rows.KeyIndex =
          static_cast<uint8_t>(PopularReduce(rows, ColorsForFormat(target), palette) - 1);
      break;
    case kReduceMedianCut:
      colorsUsed = static_cast<uint32_t>(MedianCutReduce(rows, 256, palette));
      rows.KeyIndex = static_cast<uint8_t>(colorsUsed - 1);
      break;
    case kReduceFixed784:
      Palette784(palette);
      MapRowsThrough(rows, [&](uint8_t r, uint8_t g, uint8_t b, int32_t, int32_t) {
        return static_cast<uint8_t>(levels.Near7[r] * 32 + levels.Near8[g] * 4 + levels.Near4[b]);
      });
      // All 224 colours of the 7-8-4 grid are named as used.
      colorsUsed = 224;
      break;
    case kReduceFixed666:
      Palette666(palette);
      MapRowsThrough(rows, [&](uint8_t r, uint8_t g, uint8_t b, int32_t, int32_t) {
        return static_cast<uint8_t>(levels.Near6[r] * 36 + levels.Near6[g] * 6 + levels.Near6[b]);
      });
      colorsUsed = 216;
      break;
    case kReduceChannels:
      // Entries 0..63, 64..127 and 128..191 ramp red, green and blue in steps of 4; the rest stay
      // black.
      for (int i = 0; i < 64; ++i) {
        palette[i][0] = palette[i + 64][1] = palette[i + 128][2] = static_cast<uint8_t>(4 * i);
      }
      MapRowsThrough(rows, [&](uint8_t r, uint8_t g, uint8_t b, int32_t x, int32_t y) {
        // Each pixel keeps one channel, chosen along diagonals by (x + y) % 3.
        switch ((x + y) % 3) {
          case 0:
            return static_cast<uint8_t>(r >> 2);
          case 1:
            return static_cast<uint8_t>((g >> 2) + 64);
          default:
            return static_cast<uint8_t>((b >> 2) + 128);
        }
      });
      break;
    default:
      for (int i = 0; i < 256; ++i) palette[i][0] = palette[i][1] = palette[i][2] = static_cast<uint8_t>(i);
      MapRowsThrough(rows, [&](uint8_t r, uint8_t g, uint8_t b, int32_t, int32_t) {
        // The weights add up to 256, so white maps to 255 and black to 0.
        return static_cast<uint8_t>((77 * r + 150 * g + 29 * b) >> 8);
      });
      break;
  }
  if (rows.HasKey && keyIndex != nullptr) *keyIndex = rows.KeyIndex;
  const int64_t imageSize = targetStride * height;
  uint8_t header[platform::kBmpHeadersSize];
  platform::FillBmpHeaders(header, width, height, 8, 256, imageSize, colorsUsed);
  stream->WriteBuffer(header, 54);
  // Each palette entry is written blue, green, red and a zero byte, ahead of the index rows.
  for (int i = 0; i < 256; ++i) {
    uint8_t quad[4] = {palette[i][2], palette[i][1], palette[i][0], 0};
    stream->WriteBuffer(quad, 4);
  }
  stream->WriteBuffer(indices.data(), static_cast<int32_t>(imageSize));
  stream->SetPosition(0);
  return stream;
}

}  // namespace calmora::gif
