// The TIFF pixel data by strips and by tiles: each chunk's bytes read (only what the stream
// holds, with zeroed spare bytes for decoders that look ahead), then converted row by row into
// the bitmap.
#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/tiff_directory.h"
#include "imaging/codecs/tiff/tiff_reader.h"
#include "imaging/codecs/tiff/tiff_row_convert.h"
#include "imaging/codecs/tiff/tiff_tags.h"

namespace calmora {

namespace {

using namespace tiff;

// Zeroed bytes after a chunk's data: the LZW decoder fetches up to 4 bytes at its bit position.
constexpr size_t kSpareBytes = 8;

// The bytes of one chunk (Count 0: up to the stream's end), cut to what the stream holds, read
// into Data. Data is kept from chunk to chunk: it only grows, and only the spare bytes after
// the chunk are zeroed, since the read overwrites the rest.
uint8_t* ReadChunk(const TIFFReadContext& dir, int64_t offset, int64_t count, int64_t& size,
                   std::vector<uint8_t>& data) {
  const int64_t there = TIFFBytesFrom(dir, offset);
  size = count <= 0 ? there : std::min(count, there);
  const size_t needed = static_cast<size_t>(size) + kSpareBytes;
  if (data.size() < needed) data.resize(needed);
  if (size > 0 && !ReadTIFFBytesAt(dir, offset, data.data(), size)) size = 0;
  std::memset(data.data() + size, 0, kSpareBytes);
  return data.data();
}

// The library's memory streams, whose reads are plain copies out of their block; a class
// derived from them may read otherwise, so only these exact types qualify.
TCustomMemoryStream* PlainMemoryStream(TStream* stream) {
  const std::type_info& type = typeid(*stream);
  if (type != typeid(TPVMemStream) && type != typeid(TMemoryStream)) return nullptr;
  return static_cast<TCustomMemoryStream*>(stream);
}

// The bytes of one chunk as the compression needs them. Uncompressed rows are only read and
// nothing looks past them, so when the stream is a block in memory they are used where they
// lie, without a copy; the stream is left after the chunk, as reading it would leave it.
const uint8_t* ChunkBytes(const TIFFReadContext& dir, uint16_t compression, int64_t offset,
                          int64_t count, int64_t& size, std::vector<uint8_t>& buffer) {
  TCustomMemoryStream* memory =
      compression == kCompressionNone ? PlainMemoryStream(dir.Stream) : nullptr;
  if (memory != nullptr && memory->GetMemory() != nullptr && offset >= 0) {
    const int64_t there = TIFFBytesFrom(dir, offset);
    size = count <= 0 ? there : std::min(count, there);
    if (size > 0) {
      const int64_t at = dir.StreamBase + offset;
      memory->Seek(at + size, soBeginning);
      return static_cast<const uint8_t*>(memory->GetMemory()) + at;
    }
  }
  return ReadChunk(dir, offset, count, size, buffer);
}

void ReportRow(TPVProgressRecord& progress, int32_t& lastPercent) {
  ++progress.Value;
  if (!progress.OnProgress) return;
  const auto percent = static_cast<int32_t>(progress.Value * progress.Step);
  if (percent != lastPercent) {
    lastPercent = percent;
    progress.OnProgress(progress.Sender, percent);
  }
}

bool KnownCompression(uint16_t compression) {
  switch (compression) {
    case kCompressionNone:
    case kCompressionCCITTRLE:
    case kCompressionCCITTFax3:
    case kCompressionCCITTFax4:
    case kCompressionLZW:
    case kCompressionJPEG:
    case kCompressionDeflate:
    case kCompressionPackBits:
    case kCompressionDeflateOld: return true;
    default: return false;
  }
}

void StartProgress(TPVProgressRecord& progress, const TTIFFVars& v, size_t chunks) {
  progress.Step = v.Height > 0 ? 100.0 / v.Height : 0;
  progress.Step2 = chunks > 0 ? 100.0 / static_cast<double>(chunks) : 0;
  progress.Value = 0;
}

void ReadPlanarStrips(const TIFFReadContext& dir, TTIFFVars& v, TPVBitmap& bitmap,
                      TPVProgressRecord& progress) {
  const int32_t planes = v.SamplesPerPixel;
  const size_t perPlane = v.StripOffsets.size() / static_cast<size_t>(planes);
  // Fewer strips than planes: no row has all of its samples, so nothing can be decoded.
  if (perPlane == 0) {
    *progress.Aborting = true;
    return;
  }
  int32_t firstRow = 0;
  std::vector<std::vector<uint8_t>> buffers(planes);
  std::vector<int64_t> sizes(planes, 0);
  for (size_t c = 0; c < perPlane && firstRow < v.Height && !*progress.Aborting; ++c) {
    for (int32_t g = 0; g < planes; ++g) {
      const size_t i = g * perPlane + c;
      const int64_t count = i < v.StripByteCounts.size() ? v.StripByteCounts[i] : 0;
      ReadChunk(dir, v.StripOffsets[i], count, sizes[g], buffers[g]);
    }
    const int32_t rows = std::min(v.RowsPerStrip, v.Height - firstRow);
    ConvertTIFFPlanarRows(v, bitmap, firstRow, progress, rows, v.Width, sizes, buffers);
    firstRow += v.RowsPerStrip;
  }
}

}  // namespace

void ReadTIFFStrips(const TIFFReadContext& Dir, TTIFFVars& Vars, TPVBitmap& Bitmap,
                    TPVProgressRecord& Progress) {
  TTIFFVars& v = Vars;
  bool& aborting = *Progress.Aborting;
  if (!KnownCompression(v.Compression)) {
    aborting = true;
    return;
  }
  StartProgress(Progress, v, v.StripOffsets.size());
  // A single plane is stored the same either way.
  if (v.PlanarConfig == 2 && v.SamplesPerPixel > 1) {
    ReadPlanarStrips(Dir, v, Bitmap, Progress);
    return;
  }
  if (v.PlanarConfig != 1 && v.PlanarConfig != 2) {
    aborting = true;  // no layout we know: nothing would be decoded
    return;
  }
  const int64_t rowBytes = TIFFRowByteLength(v, v.Width, false);
  // Reused by every strip: the stored bytes, and the inflated ones of Deflate strips.
  std::vector<uint8_t> buffer, inflated;
  int32_t firstRow = 0;
  for (size_t i = 0; i < v.StripOffsets.size() && firstRow < v.Height && !aborting; ++i) {
    int64_t count = i < v.StripByteCounts.size() ? v.StripByteCounts[i] : 0;
    const int32_t rows = std::min(v.RowsPerStrip, v.Height - firstRow);
    // Uncompressed strips whose count is too small are read for their rows all the same.
    if (v.Compression == kCompressionNone && count > 0) count = std::max(count, rows * rowBytes);
    if (v.Compression == kCompressionNone && v.RowsPerStrip == v.Height && v.BitsPerSample == 8) {
      // One uncompressed strip holding the whole image: a row at a time, never all of it.
      for (int32_t r = 0; r < rows && !aborting; ++r) {
        int64_t size = 0;
        const uint8_t* row = ChunkBytes(Dir, v.Compression, v.StripOffsets[i] + r * rowBytes,
                                        rowBytes, size, buffer);
        if (size < rowBytes) break;
        ConvertTIFFRows(v, Bitmap, firstRow + r, Progress, 1, v.Width, size, row, 0, inflated);
      }
    } else {
      int64_t size = 0;
      const uint8_t* data = ChunkBytes(Dir, v.Compression, v.StripOffsets[i], count, size, buffer);
      if (size > 0)
        ConvertTIFFRows(v, Bitmap, firstRow, Progress, rows, v.Width, size, data, 0, inflated);
    }
    firstRow += v.RowsPerStrip;
  }
}

void ReadTIFFTiles(const TIFFReadContext& Dir, TTIFFVars& Vars, TPVBitmap& Bitmap,
                   TPVProgressRecord& Progress) {
  TTIFFVars& v = Vars;
  bool& aborting = *Progress.Aborting;
  if (v.PlanarConfig != 1 || !KnownCompression(v.Compression) || v.TileWidth <= 0 ||
      v.TileLength <= 0) {
    aborting = true;
    return;
  }
  const TPVPixelFormat format = Bitmap.GetPixelFormat();
  const bool tileable = format == pv24RGB || format == pv1g || format == pv8g || format == pv8p ||
                        format == pv16g || format == pvRGB48;
  // A bilevel tile starts at a byte of the row: tile widths are multiples of 16 in valid files.
  if (!tileable || (format == pv1g && v.TileWidth % 8 != 0)) {
    aborting = true;
    return;
  }
  StartProgress(Progress, v, v.TileOffsets.size());
  const int32_t single = v.Params->TIFF_TileIndex;
  if (single >= 0 && static_cast<size_t>(single) >= v.TileOffsets.size()) {
    aborting = true;
    return;
  }
  std::vector<uint8_t> buffer, inflated;  // reused by every tile
  int32_t column = 0, tileRow = 0;
  for (size_t i = single >= 0 ? single : 0; i < v.TileOffsets.size() && !aborting; ++i) {
    if (tileRow >= v.Height) break;
    const int64_t count = i < v.TileByteCounts.size() ? v.TileByteCounts[i] : 0;
    int64_t size = 0;
    const uint8_t* data = ChunkBytes(Dir, v.Compression, v.TileOffsets[i], count, size, buffer);
    if (size > 0)
      ConvertTIFFRows(v, Bitmap, tileRow, Progress, v.TileLength, v.TileWidth, size, data, column,
                      inflated);
    if (single >= 0) break;
    column += v.TileWidth;
    if (column >= v.Width) {
      column = 0;
      tileRow += v.TileLength;
    }
  }
}

void ConvertTIFFRows(TTIFFVars& Vars, TPVBitmap& Bitmap, int32_t FirstRow,
                     TPVProgressRecord& Progress, int32_t RowCount, int32_t Width, int64_t DataSize,
                     const uint8_t* Data, int32_t FirstColumn,
                     std::vector<uint8_t>& InflateBuffer) {
  TTIFFVars& v = Vars;
  bool& aborting = *Progress.Aborting;
  if (v.Compression == kCompressionJPEG) {
    const bool tiled = v.TileWidth > 0 || v.TileLength > 0;
    const bool single = (tiled ? v.TileOffsets.size() : v.StripOffsets.size()) == 1;
    ConvertTIFFJPEGRows(v, Bitmap, FirstRow, Progress, RowCount, Width, DataSize, Data,
                        FirstColumn, single);
    return;
  }
  const TPVPixelFormat format = Bitmap.GetPixelFormat();
  const TTIFFRowConverter convert = FindTIFFRowConverter(v, format);
  if (convert == nullptr) {
    aborting = true;
    return;
  }
  const int32_t bits = Bitmap.GetBitCount();
  const int32_t visible = std::min(Width, Bitmap.GetWidth() - FirstColumn);
  if (visible <= 0 || Width <= 0) return;
  const int32_t rowLength = TIFFRowByteLength(v, Width, false);
  TTIFFRowSource source;
  source.Data = Data;
  source.Size = DataSize;
  source.Inflated = &InflateBuffer;
  source.SamplesPerRow = v.SamplesPerPixel * Width;
  source.ExpectedBytes = int64_t{RowCount} * rowLength;
  std::vector<uint8_t> rowBuffer(
      static_cast<size_t>(std::max(rowLength, source.SamplesPerRow * (v.BitsPerSample > 8 ? 2 : 1))) + 8, 0);
  source.RowBuffer = rowBuffer.data();
  // Rows that reach past the bitmap (edge tiles) are converted aside and cut.
  const bool direct = FirstColumn == 0 && Width <= Bitmap.GetWidth();
  std::vector<uint8_t> aside(direct ? 0 : static_cast<size_t>((int64_t{Width} * bits + 7) / 8) + 8);
  const size_t firstByte = static_cast<size_t>(int64_t{FirstColumn} * bits / 8);
  const size_t visibleBytes = static_cast<size_t>((int64_t{visible} * bits + 7) / 8);
  TTIFFRowPlace place{format, FirstColumn, 0};
  int32_t lastPercent = -1;
  for (int32_t r = 0; r < RowCount && !aborting; ++r) {
    place.Y = FirstRow + r;
    if (place.Y >= Bitmap.GetHeight()) break;
    const uint8_t* row = nullptr;
    bool fatal = false;
    if (!DecodeTIFFRow(r, row, source, v, Width, rowLength, v.SamplesPerPixel, fatal)) {
      if (fatal) aborting = true;
      break;
    }
    uint8_t* line = Bitmap.GetScanline(place.Y);
    convert(v, row, direct ? line : aside.data(), Width, place);
    if (!direct) std::memcpy(line + firstByte, aside.data(), visibleBytes);
    ReportRow(Progress, lastPercent);
  }
  ReleaseTIFFRowSource(v, source);
}

void ConvertTIFFPlanarRows(TTIFFVars& Vars, TPVBitmap& Bitmap, int32_t FirstRow,
                           TPVProgressRecord& Progress, int32_t RowCount, int32_t Width,
                           const std::vector<int64_t>& PlaneSizes,
                           std::vector<std::vector<uint8_t>>& Planes) {
  TTIFFVars& v = Vars;
  bool& aborting = *Progress.Aborting;
  const int32_t planes = static_cast<int32_t>(Planes.size());
  const bool rgb = v.Photometric == 2 && planes == 3 && v.BitsPerSample == 8;
  const bool cmyk = v.Photometric == 5 && planes >= 4 && v.BitsPerSample == 8;
  const TPVPixelFormat format = Bitmap.GetPixelFormat();
  if ((!rgb && !cmyk) || (rgb && format != pv24RGB) ||
      (cmyk && format != pv24RGB && format != pvCMYK)) {
    aborting = true;  // a planar combination the table does not hold
    return;
  }
  const int32_t planeRow = TIFFRowByteLength(v, Width, true);
  std::vector<TTIFFRowSource> sources(planes);
  std::vector<std::vector<uint8_t>> rowBuffers(planes), inflated(planes);
  for (int32_t g = 0; g < planes; ++g) {
    rowBuffers[g].assign(static_cast<size_t>(std::max(planeRow, Width)) + 8, 0);
    sources[g].Data = Planes[g].data();
    sources[g].Inflated = &inflated[g];
    sources[g].Size = PlaneSizes[g];
    sources[g].RowBuffer = rowBuffers[g].data();
    sources[g].SamplesPerRow = Width;
    sources[g].ExpectedBytes = int64_t{RowCount} * planeRow;
  }
  // The planar rows of RGB and CMYK go through the chunky converter of the same samples.
  TTIFFVars chunky = v;
  chunky.Predictor = 1;
  chunky.SamplesPerPixel = rgb ? 3 : 4;
  const TTIFFRowConverter convert = FindTIFFRowConverter(chunky, format);
  std::vector<uint8_t> interleaved(static_cast<size_t>(Width) * chunky.SamplesPerPixel + 8);
  std::vector<const uint8_t*> rows(planes);
  TTIFFRowPlace place{format, 0, 0};
  int32_t lastPercent = -1;
  for (int32_t r = 0; r < RowCount && !aborting; ++r) {
    place.Y = FirstRow + r;
    if (place.Y >= Bitmap.GetHeight()) break;
    bool ended = false;
    for (int32_t g = 0; g < planes && !ended; ++g) {
      bool fatal = false;
      // Each plane row is differenced on its own: its samples are 1 apart.
      if (!DecodeTIFFRow(r, rows[g], sources[g], v, Width, planeRow, 1, fatal)) {
        if (fatal) aborting = true;
        ended = true;
      }
    }
    if (ended) break;
    for (int32_t x = 0; x < Width; ++x)
      for (int32_t g = 0; g < chunky.SamplesPerPixel; ++g)
        interleaved[size_t(x) * chunky.SamplesPerPixel + g] = rows[g][x];
    convert(chunky, interleaved.data(), Bitmap.GetScanline(place.Y), Width, place);
    ReportRow(Progress, lastPercent);
  }
  for (TTIFFRowSource& source : sources) ReleaseTIFFRowSource(v, source);
}

}  // namespace calmora
