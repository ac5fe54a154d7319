// What the JPEG data of a TIFF page can fill: the size each strip's or tile's start-of-frame
// segment gives, against the place the strip or tile takes in the page. A page whose tags
// claim more than its frames cover cannot be filled by decoding.
#include <algorithm>
#include <vector>

#include "imaging/codecs/tiff/tiff_directory.h"
#include "imaging/codecs/tiff/tiff_reader.h"
#include "imaging/codecs/tiff/tiff_tags.h"

namespace calmora {

namespace {

using namespace tiff;

// Marker segments looked at before the frame: tables, restart intervals and application
// segments come first, a few of each in any real stream.
constexpr int32_t kMostSegmentsBeforeFrame = 64;

struct TFrameSize {
  int64_t Width = 0, Height = 0;
};

bool IsStartOfFrame(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The frame of the first start-of-frame segment in Count bytes at Offset (counted from the TIFF
// header), the start-of-image marker skipped; false when a scan, the end of the image, bytes
// that are no marker or the end of the bytes come first.
bool FindFrame(const TIFFReadContext& dir, int64_t offset, int64_t count, TFrameSize& frame) {
  if (offset < 0 || count <= 0) return false;
  const int64_t end = offset + std::min(count, TIFFBytesFrom(dir, offset));
  int64_t at = offset;
  for (int32_t segments = 0; segments < kMostSegmentsBeforeFrame && at + 4 <= end; ++segments) {
    uint8_t head[4];
    if (!ReadTIFFBytesAt(dir, at, head, 4) || head[0] != 0xFF) return false;
    const uint8_t marker = head[1];
    if (marker == 0xFF) {  // a fill byte before the marker
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;  // markers without a length
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;
    const int64_t length = head[2] << 8 | head[3];
    if (length < 2) return false;
    if (IsStartOfFrame(marker)) {
      uint8_t sizes[5];  // precision, lines, samples per line
      if (at + 9 > end || !ReadTIFFBytesAt(dir, at + 4, sizes, 5)) return false;
      frame.Height = sizes[1] << 8 | sizes[2];
      frame.Width = sizes[3] << 8 | sizes[4];
      return true;
    }
    at += 2 + length;
  }
  return false;
}

// The bytes of a chunk as its decoder takes them: a count of 0 (or none) runs to the stream's
// end.
int64_t ChunkCount(const TIFFReadContext& dir, const std::vector<uint32_t>& offsets,
                   const std::vector<uint32_t>& counts, size_t i) {
  return i < counts.size() && counts[i] != 0 ? int64_t{counts[i]} : TIFFBytesFrom(dir, offsets[i]);
}

int64_t CoveredPart(const TFrameSize& frame, int64_t width, int64_t height) {
  return std::min(frame.Width, width) * std::min(frame.Height, height);
}

// Old-style strips: each is decoded after the interchange-format stream, and strips after the
// first after the first strip's opening segment, so its frame may lie in any of these.
bool FindOldStripFrame(const TIFFReadContext& dir, const TTIFFVars& v, size_t strip,
                       TFrameSize& frame) {
  if (v.JPEGInterchangeFormatLength > 0 &&
      FindFrame(dir, v.JPEGInterchangeFormat, v.JPEGInterchangeFormatLength, frame))
    return true;
  if (strip > 0) {
    uint8_t head[4];
    const int64_t segmentAt = int64_t{v.StripOffsets[0]} + 2;
    if (ReadTIFFBytesAt(dir, segmentAt, head, 4) &&
        FindFrame(dir, segmentAt, (head[2] << 8 | head[3]) + 2, frame))
      return true;
  }
  const int64_t count = strip < v.StripByteCounts.size() ? v.StripByteCounts[strip] : 0;
  return FindFrame(dir, v.StripOffsets[strip], count, frame);
}

}  // namespace

int64_t TIFFJPEGCoveredPixels(const TIFFReadContext& Dir, const TTIFFVars& Vars,
                              uint16_t Compression) {
  const TTIFFVars& v = Vars;
  int64_t covered = 0;
  TFrameSize frame;
  const bool tiled = v.TileWidth > 0 || v.TileLength > 0;
  if (Compression == kCompressionJPEG && tiled) {
    const auto& offsets = v.TileOffsets.empty() ? v.StripOffsets : v.TileOffsets;
    const auto& counts = v.TileOffsets.empty() ? v.StripByteCounts : v.TileByteCounts;
    if (v.TileWidth <= 0 || v.TileLength <= 0) return 0;
    const int64_t across = (int64_t{v.Width} + v.TileWidth - 1) / v.TileWidth;
    const int32_t single = v.Params != nullptr ? v.Params->TIFF_TileIndex : -1;
    for (size_t i = single >= 0 ? size_t(single) : 0; i < offsets.size(); ++i) {
      // A single tile asked for is the whole image: it sits at the top left, wherever it lies
      // in the page.
      const int64_t x = single >= 0 ? 0 : int64_t(i) % across * v.TileWidth;
      const int64_t y = single >= 0 ? 0 : int64_t(i) / across * v.TileLength;
      if (y >= v.Height) break;
      if (FindFrame(Dir, offsets[i], ChunkCount(Dir, offsets, counts, i), frame))
        covered += CoveredPart(frame, std::min<int64_t>(v.TileWidth, v.Width - x),
                               std::min<int64_t>(v.TileLength, v.Height - y));
      if (single >= 0) break;
    }
    return covered;
  }
  int64_t first = 0;
  for (size_t i = 0; i < v.StripOffsets.size() && first < v.Height; ++i) {
    const int64_t rows = std::min<int64_t>(v.RowsPerStrip, v.Height - first);
    const bool found =
        Compression == kCompressionJPEG
            ? FindFrame(Dir, v.StripOffsets[i], ChunkCount(Dir, v.StripOffsets, v.StripByteCounts, i),
                        frame)
            : FindOldStripFrame(Dir, v, i, frame);
    if (found) covered += CoveredPart(frame, v.Width, rows);
    first += std::max(v.RowsPerStrip, 1);
  }
  return covered;
}

}  // namespace calmora
