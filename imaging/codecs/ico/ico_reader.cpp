// ReadICOStream and ReadCURStream: the directory, the chosen image's information header and
// colour table, then its pixels. Icons and cursors share the layout and differ in how the
// entry is chosen, what the entry's words mean and what the parameters report.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "imaging/base/row_bits.h"
#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/bmp/bmp_codec.h"
#include "imaging/codecs/ico/ico_codec.h"
#include "imaging/codecs/ico/ico_internal.h"
#include "imaging/core/dpi_globals.h"

namespace calmora {

namespace {

constexpr int64_t kEntryBytes = 16;
constexpr int64_t kInfoHeaderBytes = 40;
constexpr uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct IconEntry {
  uint8_t Width = 0;
  uint8_t Height = 0;
  uint8_t ColorCount = 0;
  uint16_t Planes = 0;    // a cursor's hot spot x
  uint16_t BitCount = 0;  // a cursor's hot spot y
  uint32_t Offset = 0;    // from where the icon data start
};

struct InfoHeader {
  int32_t Width = 0;
  int32_t Height = 0;  // both row sets: twice the image's height
  int32_t BitCount = 0;
  int32_t PixelsPerMetreX = 0;
  int32_t PixelsPerMetreY = 0;
};

IconEntry ReadEntry(TPVByteReader& reader) {
  IconEntry entry;
  entry.Width = reader.ReadByte();
  entry.Height = reader.ReadByte();
  entry.ColorCount = reader.ReadByte();
  reader.Skip(1);
  entry.Planes = reader.ReadLE<uint16_t>();
  entry.BitCount = reader.ReadLE<uint16_t>();
  reader.Skip(4);  // the byte count: the rows' own sizes say how much is read
  entry.Offset = reader.ReadLE<uint32_t>();
  return entry;
}

// Pixels per metre to dots per inch, halves to even; no resolution gives the default.
int32_t DpiOf(int32_t pixelsPerMetre, int32_t fallback) {
  if (pixelsPerMetre < 1) return fallback;
  return static_cast<int32_t>(std::nearbyint(pixelsPerMetre / 100.0 * 2.54));
}

bool IsDecodedBitCount(int32_t bitCount) {
  return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32;
}

// Icons keep the sizes and depths of the first 16 entries for a later save or a caller's list.
void RecordIconSizes(const std::vector<IconEntry>& entries, TIOParamsVals& Params) {
  Params.ICO_Sizes.fill(TICOSize{});
  const size_t recorded = std::min(entries.size(), Params.ICO_Sizes.size());
  for (size_t i = 0; i < recorded; ++i) {
    const IconEntry& entry = entries[i];
    if (entry.Width == 0 || entry.Height == 0) continue;
    Params.ICO_Sizes[i] = TICOSize{entry.Width, entry.Height};
    int32_t bits = entry.BitCount;
    if (bits == 0) bits = entry.ColorCount != 0 ? CountBitsNeeded(entry.ColorCount) : 24;
    Params.ICO_BitCounts[i] = bits;
  }
}

// The entry an icon read takes: the requested index, unless that entry has no size of its own
// (a 256-pixel side), in which case the directory's last entry.
const IconEntry& ChosenIconEntry(const std::vector<IconEntry>& entries, int32_t index) {
  for (size_t i = 0; i < entries.size(); ++i) {
    const IconEntry& entry = entries[i];
    if (entry.Width != 0 && entry.Height != 0 && static_cast<int32_t>(i) == index) return entry;
  }
  return entries.back();
}

// Answers whether it filled AlphaMask.
bool ReadIconBody(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                  TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& AlphaMask,
                  bool IgnoreAlpha, bool cursor) {
  bool& aborting = *Progress.Aborting;
  const int64_t start = Stream->GetPosition();
  TPVByteReader reader(Stream);
  uint8_t head[6];
  if (!reader.Read(head, sizeof head)) {
    aborting = true;
    return false;
  }
  if (!cursor && head[0] == 'B' && head[1] == 'M') {
    Stream->SetPosition(start);
    const auto dataSize = static_cast<int32_t>(
        std::min<int64_t>(Stream->GetSize(), std::numeric_limits<int32_t>::max()));
    ReadBMPStream(Stream, Bitmap, dataSize, Params, Progress, ParamsOnly, false, AlphaMask,
                  IgnoreAlpha);
    return false;
  }
  const int32_t count = head[4] | head[5] << 8;
  const int32_t index = cursor ? Params.CUR_ImageIndex : Params.ICO_ImageIndex;
  // No such entry: a failure, so that no earlier picture passes for this file's.
  if (index < 0 || index >= count) {
    aborting = true;
    return false;
  }
  if (!reader.CheckCount(count, kEntryBytes)) {
    aborting = true;
    return false;
  }
  std::vector<IconEntry> entries;
  entries.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) entries.push_back(ReadEntry(reader));
  if (!cursor) RecordIconSizes(entries, Params);
  const IconEntry& entry = cursor ? entries[static_cast<size_t>(index)]
                                  : ChosenIconEntry(entries, index);

  uint8_t info[kInfoHeaderBytes];
  if (!reader.SeekTo(entry.Offset) || !reader.Read(info, kInfoHeaderBytes) ||
      std::memcmp(info, kPNGSignature, sizeof kPNGSignature) == 0) {
    // An image stored as PNG has no information header: read as one it gives nonsense.
    aborting = true;
    return false;
  }
  TPVByteReader fields(info, kInfoHeaderBytes);
  InfoHeader header;
  fields.Skip(4);
  header.Width = fields.ReadLE<int32_t>();
  header.Height = fields.ReadLE<int32_t>();
  fields.Skip(2);
  header.BitCount = fields.ReadLE<uint16_t>();
  fields.Skip(8);
  header.PixelsPerMetreX = fields.ReadLE<int32_t>();
  header.PixelsPerMetreY = fields.ReadLE<int32_t>();
  Params.SetDpiX(DpiOf(header.PixelsPerMetreX, DefaultDpiX));
  Params.SetDpiY(DpiOf(header.PixelsPerMetreY, DefaultDpiY));

  TIconImage image;
  // A cursor's entry holds its hot spot where an icon's holds planes and bit count.
  image.BitCount = header.BitCount != 0 ? header.BitCount : cursor ? 0 : entry.BitCount;
  if (image.BitCount == 0) {
    if (entry.ColorCount == 0) {
      aborting = true;
      return false;
    }
    image.BitCount = CountBitsNeeded(entry.ColorCount);
  }
  // Other depths have no decoding here: a blank image would pass for a success.
  if (!IsDecodedBitCount(image.BitCount)) {
    aborting = true;
    return false;
  }
  if (cursor) {
    Params.BitsPerSample = image.BitCount;
    Params.SamplesPerPixel = 1;
    Params.CUR_XHotSpot = entry.Planes;
    Params.CUR_YHotSpot = entry.BitCount;
  } else {
    Params.BitsPerSample = image.BitCount <= 8 ? image.BitCount : 8;
    Params.SamplesPerPixel = image.BitCount <= 8 ? 1 : image.BitCount == 32 ? 4 : 3;
  }

  int64_t width = entry.Width != 0 ? entry.Width : header.Width;
  int64_t height = entry.Height != 0 ? entry.Height : header.Height / 2;
  if (!cursor && entry.Width != 0 && entry.Width != header.Width && header.Width != 0 &&
      header.Width < 2048 && header.Height < 2048) {
    width = header.Width;
    height = header.Height / 2;
  }
  if (width < 1 || height < 1) {
    aborting = true;
    return false;
  }
  image.Width = static_cast<int32_t>(width);
  image.Height = static_cast<int32_t>(height);

  Params.ColorMap.reset();
  Params.ColorMapCount = 0;
  if (image.BitCount <= 8) {
    // The table has an entry for every index the depth can hold, whatever a cursor's colour
    // count byte says, so no pixel can look past it.
    const int32_t colors = 1 << image.BitCount;
    if (!reader.CheckCount(colors, 4)) {
      aborting = true;
      return false;
    }
    Params.ColorMap = std::make_unique<TPVRGB[]>(static_cast<size_t>(colors));
    Params.ColorMapCount = colors;
    for (int32_t i = 0; i < colors; ++i) {
      uint8_t quad[4];
      reader.Read(quad, 4);
      image.Table[i] = TPVRGB{quad[0], quad[1], quad[2]};
      Params.ColorMap[i] = image.Table[i];
    }
  }
  Params.Width = image.Width;
  Params.Height = image.Height;
  Params.OriginalWidth = image.Width;
  Params.OriginalHeight = image.Height;
  if (ParamsOnly) return false;

  // Refused before anything is allocated: rows the stream cannot hold.
  int64_t needed = IconColorRowBytes(width, image.BitCount) * height;
  if (image.BitCount <= 8) needed += IconMaskRowBytes(width) * height;
  if (needed > reader.Left()) {
    aborting = true;
    return false;
  }
  const bool blackAndWhite = image.BitCount == 1 && IsBlackAndWhiteTable(image);
  if (!Bitmap.Allocate(image.Width, image.Height, blackAndWhite ? pv1g : pv24RGB)) {
    aborting = true;
    return false;
  }
  if (!IgnoreAlpha) {
    if (!AlphaMask) AlphaMask = std::make_unique<TPVMask>();
    if (!AlphaMask->Allocate(image.Width, image.Height, 8)) {
      aborting = true;
      return false;
    }
    AlphaMask->Fill(255);
    AlphaMask->AllSet = false;
  }
  image.Background = cursor ? Params.CUR_Background : Params.ICO_Background;
  DecodeIconPixels(reader, image, Bitmap, IgnoreAlpha ? nullptr : AlphaMask.get());
  if (reader.Failed()) aborting = true;
  return !IgnoreAlpha;
}

void ReadIconOrCursor(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                      bool ParamsOnly, TPVProgressRecord& Progress,
                      std::unique_ptr<TPVMask>& AlphaMask, bool IgnoreAlpha, bool cursor) {
  bool maskFilled = false;
  RunInReaderBoundary(Progress, [&] {
    maskFilled =
        ReadIconBody(Stream, Bitmap, Params, ParamsOnly, Progress, AlphaMask, IgnoreAlpha, cursor);
  });
  if (!maskFilled || !AlphaMask) return;
  AlphaMask->RecomputeBox();
  AlphaMask->CheckAllSet();
  // An opaque icon needs no mask; a cursor's is returned all the same.
  if (!cursor && AlphaMask->AllSet) AlphaMask.reset();
}

}  // namespace

void ReadICOStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                   TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& AlphaMask,
                   bool IgnoreAlpha) {
  ReadIconOrCursor(Stream, Bitmap, Params, ParamsOnly, Progress, AlphaMask, IgnoreAlpha, false);
}

void ReadCURStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                   TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& AlphaMask,
                   bool IgnoreAlpha) {
  ReadIconOrCursor(Stream, Bitmap, Params, ParamsOnly, Progress, AlphaMask, IgnoreAlpha, true);
}

}  // namespace calmora
