// ReadTIFFStream: from the header to the page's directory, its tags into the parameter record,
// the choice of pixel format, and the pixel decoders. Every failure sets the abort flag; the
// bitmap's DataAccess is write-only while pixels are decoded (read too where tiles share rows).
#include <algorithm>
#include <cstring>
#include <limits>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/codecs/tiff/tiff_directory.h"
#include "imaging/codecs/tiff/tiff_reader.h"
#include "imaging/codecs/tiff/tiff_reader_tags.h"
#include "imaging/codecs/tiff/tiff_tags.h"
#include "imaging/core/dots_per_inch.h"
#include "imaging/core/dpi_globals.h"
#include "imaging/params/exif_blocks.h"

namespace calmora {

namespace {

using namespace tiff;

// Images up to this many bytes of samples are decoded whatever their data holds.
constexpr int64_t kAlwaysDecodedBytes = int64_t{1} << 24;

// How many bytes of pixels one byte of stored data can give at most, per compression: a claim
// beyond it cannot be met by the file and is refused before the bitmap is allocated.
// 0: no such bound (fax and JPEG data describe uniform areas in a few bits; their claims are
// checked by rows and by frames instead).
int64_t MaxExpansion(uint16_t compression) {
  switch (compression) {
    case kCompressionNone: return 1;
    case kCompressionPackBits: return 64;
    case kCompressionDeflate:
    case kCompressionDeflateOld: return 1100;
    case kCompressionLZW: return 4096;
    default: return 0;
  }
}

bool IsFax(uint16_t compression) {
  return compression >= kCompressionCCITTRLE && compression <= kCompressionCCITTFax4;
}

bool IsJPEG(uint16_t compression) {
  return compression == kCompressionJPEG || compression == kCompressionOldJPEG;
}

uint8_t CompressionCode(uint16_t compression, int32_t t4Options) {
  switch (compression) {
    case kCompressionNone: return 0;
    case kCompressionCCITTRLE: return 1;
    case kCompressionCCITTFax3: return (t4Options & 1) != 0 ? 3 : 2;
    case kCompressionCCITTFax4: return 4;
    case kCompressionLZW: return 5;
    case kCompressionOldJPEG: return 6;
    case kCompressionJPEG: return 7;
    case kCompressionDeflate: return 10;
    case kCompressionPackBits: return 8;
    case kCompressionDeflateOld: return 9;
    default: return 11;
  }
}

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max()));
}

// BitsPerSample: every value must be the same (5-6-5 images are refused). Nothing when they
// differ.
bool ReadBitsPerSample(const TIFFReadContext& dir, int32_t& bits) {
  const int32_t index = FindTIFFTag(dir, kTagBitsPerSample);
  if (index < 0) {
    bits = 1;
    return true;
  }
  const TTIFFEntry& entry = dir.Tags[index];
  bits = static_cast<int32_t>(GetTIFFEntryIntAt(dir, entry, 0) & 0xFFFF);
  // Up to the most samples any image we decode has; the rest cannot matter.
  const uint32_t count = std::min<uint32_t>(entry.Count, 16);
  for (uint32_t i = 1; i < count; ++i)
    if ((GetTIFFEntryIntAt(dir, entry, static_cast<int32_t>(i)) & 0xFFFF) != bits) return false;
  return true;
}

void ReadMainTags(const TIFFReadContext& dir, TTIFFVars& v) {
  v.Compression = static_cast<uint16_t>(GetTIFFInt(dir, kTagCompression, 1));
  v.Photometric = static_cast<uint16_t>(GetTIFFInt(dir, kTagPhotometric, 2));
  v.PlanarConfig = static_cast<uint16_t>(GetTIFFInt(dir, kTagPlanarConfig, 1));
  v.Orientation = static_cast<uint16_t>(GetTIFFInt(dir, kTagOrientation, 1));
  const int64_t rows = GetTIFFInt(dir, kTagRowsPerStrip, v.Height);
  // All bits set means "one strip"; 0 would never advance, and more than the height is one
  // strip too.
  v.RowsPerStrip = rows <= 0 || rows >= v.Height ? v.Height : static_cast<int32_t>(rows);
  GetTIFFIntArray(dir, kTagStripOffsets, v.StripOffsets);
  GetTIFFIntArray(dir, kTagStripByteCounts, v.StripByteCounts);
  GetTIFFIntArray(dir, kTagTileOffsets, v.TileOffsets);
  GetTIFFIntArray(dir, kTagTileByteCounts, v.TileByteCounts);
  v.ResolutionUnit = ClampToInt32(GetTIFFInt(dir, kTagResolutionUnit, 2));
  v.XResolution = GetTIFFRational(dir, kTagXResolution);
  v.YResolution = GetTIFFRational(dir, kTagYResolution);
  v.Predictor = ClampToInt32(GetTIFFInt(dir, kTagPredictor, 1));
  v.JPEGTables = GetTIFFBlock(dir, kTagJPEGTables);
  v.T4Options = ClampToInt32(GetTIFFInt(dir, kTagT4Options, 0));
  v.T6Options = ClampToInt32(GetTIFFInt(dir, kTagT6Options, 0));
  v.FillOrder = ClampToInt32(GetTIFFInt(dir, kTagFillOrder, 1));
  v.XPosition = GetTIFFRational(dir, kTagXPosition);
  v.YPosition = GetTIFFRational(dir, kTagYPosition);
  v.DocumentName = GetTIFFText(dir, kTagDocumentName);
  v.ImageDescription = GetTIFFText(dir, kTagImageDescription);
  v.PageName = GetTIFFText(dir, kTagPageName);
  v.PageNumber = ClampToInt32(GetTIFFIntAt(dir, kTagPageNumber, 0));
  v.PageCount = ClampToInt32(GetTIFFIntAt(dir, kTagPageNumber, 1));
  v.Software = GetTIFFText(dir, kTagSoftware);
  v.InkSet = ClampToInt32(GetTIFFInt(dir, kTagInkSet, 1));
  v.NumberOfInks = ClampToInt32(GetTIFFInt(dir, kTagNumberOfInks, 4));
  for (int32_t i = 0; i < 8; ++i) v.DotRange[i] = ClampToInt32(GetTIFFIntAt(dir, kTagDotRange, i));
  v.Artist = GetTIFFText(dir, kTagArtist);
  v.YCbCrSubsamplingH = ClampToInt32(GetTIFFIntAt(dir, kTagYCbCrSubsampling, 0));
  v.YCbCrSubsamplingV = ClampToInt32(GetTIFFIntAt(dir, kTagYCbCrSubsampling, 1));
  if (v.YCbCrSubsamplingH == 0) v.YCbCrSubsamplingH = 2;
  if (v.YCbCrSubsamplingV == 0) v.YCbCrSubsamplingV = 2;
  v.JPEGProc = ClampToInt32(GetTIFFInt(dir, kTagJPEGProc, 0));
  v.JPEGInterchangeFormat = ClampToInt32(GetTIFFInt(dir, kTagJPEGInterchangeFormat, 0));
  v.JPEGInterchangeFormatLength =
      ClampToInt32(GetTIFFInt(dir, kTagJPEGInterchangeFormatLength, 0));
  v.JPEGRestartInterval = ClampToInt32(GetTIFFInt(dir, kTagJPEGRestartInterval, 0));
  const int32_t perSample = std::clamp(v.SamplesPerPixel, 0, 7);
  for (int32_t i = 0; i < perSample; ++i) {
    v.JPEGLosslessPredictors[i] = ClampToInt32(GetTIFFIntAt(dir, kTagJPEGLosslessPredictors, i));
    v.JPEGPointTransforms[i] = ClampToInt32(GetTIFFIntAt(dir, kTagJPEGPointTransforms, i));
    v.JPEGQTables[i] = ClampToInt32(GetTIFFIntAt(dir, kTagJPEGQTables, i));
    v.JPEGDCTables[i] = ClampToInt32(GetTIFFIntAt(dir, kTagJPEGDCTables, i));
    v.JPEGACTables[i] = ClampToInt32(GetTIFFIntAt(dir, kTagJPEGACTables, i));
  }
  const int32_t extra = FindTIFFTag(dir, kTagExtraSamples);
  if (extra >= 0) {
    v.ExtraSamplesCount = static_cast<int32_t>(std::min<uint32_t>(dir.Tags[extra].Count, 10));
    for (int32_t i = 0; i < v.ExtraSamplesCount; ++i)
      v.ExtraSamples[i] = ClampToInt32(GetTIFFEntryIntAt(dir, dir.Tags[extra], i));
    v.ExtraSample = v.ExtraSamples[0];
  }
  const int32_t format = FindTIFFTag(dir, kTagSampleFormat);
  if (format >= 0) {
    // One value a sample; more samples than any image we decode cannot matter.
    const uint32_t count = std::min<uint32_t>(dir.Tags[format].Count, 16);
    for (uint32_t i = 0; i < count; ++i)
      if (GetTIFFEntryIntAt(dir, dir.Tags[format], static_cast<int32_t>(i)) == kSampleFormatFloat)
        v.FloatSamples = true;
  }
}

// The colour map: all reds, then all greens, then all blues, 16 bits each; maps whose values
// all stay below 256 were written as 8-bit values and are taken as they stand.
void ReadColorMap(const TIFFReadContext& dir, TTIFFVars& v) {
  v.ColorMap.clear();
  const int32_t index = FindTIFFTag(dir, kTagColorMap);
  if (index < 0 || v.BitsPerSample < 1 || v.BitsPerSample > 16) return;
  const int32_t entries = 1 << v.BitsPerSample;
  TTIFFEntry entry = dir.Tags[index];
  if (entry.Type != kTypeShort || entry.Count < 3u * entries) return;
  entry.Count = 3u * entries;
  std::vector<uint8_t> bytes;
  if (!GetTIFFEntryBytes(dir, entry, std::numeric_limits<int64_t>::max(), bytes)) return;
  TPVByteReader reader(bytes.data(), static_cast<int64_t>(bytes.size()));
  std::vector<uint16_t> values(bytes.size() / 2);
  uint16_t largest = 0;
  for (uint16_t& value : values) {
    value = v.LittleEndian ? reader.ReadLE<uint16_t>() : reader.ReadBE<uint16_t>();
    largest = std::max(largest, value);
  }
  const int32_t shift = largest < 256 ? 0 : 8;
  v.ColorMap.resize(entries);
  for (int32_t i = 0; i < entries; ++i) {
    v.ColorMap[i].r = static_cast<uint8_t>(values[i] >> shift);
    v.ColorMap[i].g = static_cast<uint8_t>(values[entries + i] >> shift);
    v.ColorMap[i].b = static_cast<uint8_t>(values[2 * entries + i] >> shift);
  }
  const int32_t transfer = FindTIFFTag(dir, kTagTransferFunction);
  if (transfer >= 0 && dir.Tags[transfer].Count >= 3u * entries) {
    TTIFFEntry triples = dir.Tags[transfer];
    triples.Count = 3u * entries;
    std::vector<uint8_t> raw;
    if (triples.Type == kTypeShort &&
        GetTIFFEntryBytes(dir, triples, std::numeric_limits<int64_t>::max(), raw)) {
      TPVByteReader r(raw.data(), static_cast<int64_t>(raw.size()));
      v.TransferFunction.resize(entries);
      for (auto& t : v.TransferFunction)
        for (uint16_t& value : t) value = v.LittleEndian ? r.ReadLE<uint16_t>() : r.ReadBE<uint16_t>();
    }
  }
}

void ReadMetadataBlocks(const TIFFReadContext& dir, TIOParamsVals& params) {
  const int32_t iptc = FindTIFFTag(dir, kTagIPTC);
  std::vector<uint8_t> bytes;
  if (iptc >= 0 && GetTIFFEntryBytes(dir, dir.Tags[iptc], std::numeric_limits<int32_t>::max(), bytes))
    params.IPTC_Info.LoadFromBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  else
    params.IPTC_Info.Clear();
  const int32_t xmp = FindTIFFTag(dir, kTagXMP);
  params.XMP_Info.clear();
  if (xmp >= 0 && (dir.Tags[xmp].Type == kTypeByte || dir.Tags[xmp].Type == kTypeUndefined)) {
    bytes = GetTIFFBlock(dir, kTagXMP);
    params.XMP_Info.assign(bytes.begin(), bytes.end());
  }
  if (FindTIFFTag(dir, kTagImagingAnnotations) >= 0) {
    bytes = GetTIFFBlock(dir, kTagImagingAnnotations);
    params.GetImagingAnnot()->LoadFromBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  if (FindTIFFTag(dir, kTagICCProfile) >= 0) {
    bytes = GetTIFFBlock(dir, kTagICCProfile);
    params.GetInputICCProfile()->LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
}

void FillParams(const TIFFReadContext& dir, const TTIFFVars& v, TIOParamsVals& params) {
  params.Width = v.Width;
  params.Height = v.Height;
  params.OriginalWidth = v.Width;
  params.OriginalHeight = v.Height;
  params.BitsPerSample = v.BitsPerSample;
  params.SamplesPerPixel = v.SamplesPerPixel;
  params.TIFF_Compression = CompressionCode(v.Compression, v.T4Options);
  if (v.Photometric <= 6) params.TIFF_Photometric = static_cast<uint8_t>(v.Photometric);
  if (v.Photometric == 8) params.TIFF_Photometric = 7;
  params.TIFF_PlanarConfig = v.PlanarConfig;
  params.TIFF_FillOrder = v.FillOrder;
  params.SetTIFF_Orientation(v.Orientation);
  params.SetEXIF_Orientation(v.Orientation);
  params.TIFF_PageNumber = v.PageNumber;
  params.TIFF_PageCount = v.PageCount;
  params.TIFF_LittleEndian = v.LittleEndian;
  params.EXIF_ResolutionUnit = v.ResolutionUnit;
  ReadTIFFTextTags(dir, params);

  // Centimetres become whole dots per inch here, once: the record holds dots per inch, and
  // whoever reads it (the JPEG layer for an EXIF block, the writers) takes them as such.
  const bool centimetres = v.ResolutionUnit == 3;
  const double dotsX = centimetres ? DotsPerInchFromCentimetres(v.XResolution) : v.XResolution;
  const double dotsY = centimetres ? DotsPerInchFromCentimetres(v.YResolution) : v.YResolution;
  const int32_t dpiX = TruncToInt32(dotsX);
  const int32_t dpiY = TruncToInt32(dotsY);
  params.SetDpiX(dpiX == 0 ? DefaultDpiX : dpiX);
  params.EXIF_XResolution = dotsX;
  params.SetDpiY(dpiY == 0 ? DefaultDpiY : dpiY);
  params.EXIF_YResolution = dotsY;
  // Positions are in resolution units; centimetres become inches.
  const double f = centimetres ? 2.54 : 1.0;
  params.TIFF_XPos = TruncToInt32(v.XPosition / f);
  params.TIFF_YPos = TruncToInt32(v.YPosition / f);

  ReadTIFFColourTags(dir, params);
  params.EXIF_XPRating = ClampToInt32(GetTIFFInt(dir, kTagRating, -1));

  params.ColorMap.reset();
  params.ColorMapCount = static_cast<int32_t>(v.ColorMap.size());
  if (!v.ColorMap.empty()) {
    params.ColorMap = std::make_unique<TPVRGB[]>(v.ColorMap.size());
    std::copy(v.ColorMap.begin(), v.ColorMap.end(), params.ColorMap.get());
  }
}

TPVPixelFormat ChoosePixelFormat(const TTIFFVars& v) {
  const int32_t bps = v.BitsPerSample, spp = v.SamplesPerPixel, ph = v.Photometric;
  if (bps == 1 && spp == 1 && ph != 3) return pv1g;
  if (v.Params->NativePixelFormat) {
    if (bps == 8 && spp == 1 && ph == 3) return pv8p;
    if (bps == 8 && spp == 1 && (ph == 0 || ph == 1)) return pv8g;
    if (bps == 16 && spp == 1 && (ph == 0 || ph == 1)) return pv16g;
    if (bps == 8 && spp >= 4 && ph == 5) return pvCMYK;
    if (bps == 16 && spp == 4 && ph == 5) return pvCMYK;
    // RGB with alpha keeps its depth too: the alpha goes to the mask.
    if (bps == 16 && (spp == 3 || spp == 4) && ph == 2) return pvRGB48;
  }
  return pv24RGB;
}

// Sum of the bytes the stream really holds for each chunk (strip or tile).
int64_t StoredBytes(const TIFFReadContext& dir, const std::vector<uint32_t>& offsets,
                    const std::vector<uint32_t>& counts) {
  int64_t total = 0;
  for (size_t i = 0; i < offsets.size(); ++i) {
    const int64_t there = TIFFBytesFrom(dir, offsets[i]);
    total += i < counts.size() && counts[i] != 0 ? std::min<int64_t>(counts[i], there) : there;
  }
  return total;
}

// Tiles may reach past the image's right and bottom edges, but one tile holding many times the
// pixels of the whole image only serves to make the decoder's buffers huge.
constexpr int64_t kAlwaysAllowedTilePixels = int64_t{1} << 20;

bool TiledPastTheImage(const TTIFFVars& v) {
  if (v.TileWidth <= 0 && v.TileLength <= 0) return false;
  if (v.Params->TIFF_TileIndex != -1) return false;  // the tile is the image
  const int64_t tile = int64_t{std::max(v.TileWidth, 1)} * std::max(v.TileLength, 1);
  return tile > std::max(4 * int64_t{v.Width} * v.Height, kAlwaysAllowedTilePixels);
}

// The fewest stored bytes fax data of the page's rows can take. One-dimensional coding spends
// at least a byte on every row (a row's run lengths and end-of-line code); two-dimensional coding
// (Group 4, and Group 3 with bit 0 of T4Options) codes a row equal to the one above it in a
// single bit, so a blank or sparse page may take little more than a bit a row.
int64_t MinimumFaxBytes(const TTIFFVars& v, uint16_t compression) {
  const bool twoDimensional = compression == kCompressionCCITTFax4 ||
                              (compression == kCompressionCCITTFax3 && (v.T4Options & 1) != 0);
  return twoDimensional ? v.Height / 8 : v.Height;
}

// Whether the file can hold the pixels it claims when decoded as Compression: depth and
// samples we decode, plane count, a compression we decode, and for a large claim the data to
// back it: enough stored bytes for data of a bounded expansion (MaxExpansion), what fax data of
// the page's rows takes at least (MinimumFaxBytes), JPEG frames that cover the page.
bool PlausibleImage(const TIFFReadContext& dir, const TTIFFVars& v, uint16_t compression) {
  if (v.BitsPerSample < 1 || v.BitsPerSample > 16 || v.SamplesPerPixel < 1) return false;
  if (v.FloatSamples) return false;
  if (v.PlanarConfig == 2 && v.SamplesPerPixel > kTIFFMaxPlanes) return false;
  // Each tile is decoded whole, rows beyond the image's edge included: tiles far larger than the
  // image they cover would make us allocate for pixels that are never shown.
  if (TiledPastTheImage(v)) return false;
  const int64_t expansion = MaxExpansion(compression);
  const bool fax = IsFax(compression), jpeg = IsJPEG(compression);
  // Nothing would decode the pixels.
  if (expansion == 0 && !fax && !jpeg) return false;
  // The row buffers are sized by the sample count: only the counts fax and JPEG data carry
  // (one sample for fax, up to four JPEG components) are taken.
  if ((fax || jpeg) && v.SamplesPerPixel > 4) return false;
  const bool tiled = v.TileWidth > 0 || v.TileLength > 0;
  const auto& offsets = tiled && !v.TileOffsets.empty() ? v.TileOffsets : v.StripOffsets;
  const auto& counts = tiled && !v.TileOffsets.empty() ? v.TileByteCounts : v.StripByteCounts;
  if (offsets.empty()) return true;  // nothing is decoded
  const int64_t bits = int64_t{v.Width} * v.SamplesPerPixel * v.BitsPerSample;
  const int64_t needed = (bits + 7) / 8 * v.Height;
  // Small images are decoded as far as their data goes (a cut file keeps its first rows); a
  // large claim needs the data to back it.
  if (needed <= kAlwaysDecodedBytes) return true;
  if (jpeg) return TIFFJPEGCoveredPixels(dir, v, compression) >= int64_t{v.Width} * v.Height;
  if (fax) return StoredBytes(dir, offsets, counts) >= MinimumFaxBytes(v, compression);
  return StoredBytes(dir, offsets, counts) * expansion >= needed;
}

// The alpha mask, opaque until rows with alpha fill it: made when the samples carry alpha (or
// the caller passed one in), at the size of the pixels. Called only once that size has passed
// the checks, so a claim the file cannot back costs no mask either. False when it cannot be had.
bool PrepareAlphaMask(const TTIFFVars& v, std::unique_ptr<TPVMask>& mask, int32_t width,
                      int32_t height) {
  if (v.IgnoreAlpha) return true;
  const int32_t spp = v.SamplesPerPixel;
  const bool wanted = (spp == 4 && v.ExtraSample == 2) || (spp > 3 && v.ExtraSamplesCount > 0) ||
                      (spp == 2 && v.BitsPerSample == 8) || (spp == 4 && v.Photometric == 2);
  if (wanted && !mask) mask = std::make_unique<TPVMask>();
  if (mask && width > 0 && height > 0) {
    if (!mask->Allocate(width, height, 8)) return false;
    mask->Fill(255);
  }
  return true;
}

struct TDataAccessRestore {
  TPVBitmap& Bitmap;
  TPVDataAccess Saved;
  ~TDataAccessRestore() { Bitmap.DataAccess = Saved; }
};

struct TICCTransformRelease {
  TIOParamsVals& Params;
  ~TICCTransformRelease() {
    if (Params.InputICCProfile && Params.InputICCProfile->IsTransformReady())
      Params.InputICCProfile->FreeTransform();
  }
};

void ReadTIFF(TPVBitmap& Bitmap, TStream* Stream, int32_t& PageCount, TIOParamsVals& Params,
              TPVProgressRecord& Progress, bool ParamsOnly, std::unique_ptr<TPVMask>& AlphaMask,
              bool RelativeOffsets, bool IgnoreAlpha, bool IsThumbnail) {
  bool& aborting = *Progress.Aborting;
  PageCount = 0;
  TTIFFVars v;
  v.Params = &Params;
  v.IgnoreAlpha = IgnoreAlpha;
  v.IsThumbnail = IsThumbnail;
  TICCTransformRelease releaseTransform{Params};

  TIFFReadContext dir;
  dir.Stream = Stream;
  dir.StreamBase = RelativeOffsets ? Stream->GetPosition() : 0;
  uint8_t header[8];
  {
    TPVByteReader reader(Stream);
    if (!reader.Read(header, sizeof header)) {
      aborting = true;
      return;
    }
  }
  if (header[0] == 'I' && header[1] == 'I') dir.LittleEndian = true;
  else if (header[0] == 'M' && header[1] == 'M') dir.LittleEndian = false;
  else {
    aborting = true;
    return;
  }
  v.LittleEndian = dir.LittleEndian;
  TPVByteReader headerReader(header + 4, 4);
  const uint32_t first = dir.LittleEndian ? headerReader.ReadLE<uint32_t>()
                                          : headerReader.ReadBE<uint32_t>();
  // A file without any directory holds no image: a failure, with the record untouched.
  if (first == 0) {
    aborting = true;
    return;
  }

  const bool found = ReadTIFFDirectory(Params.TIFF_ImageIndex, first, dir, PageCount);
  if (!found) {
    aborting = true;
    return;
  }
  if (Params.TIFF_SubIndex >= 0) {
    const int64_t sub = GetTIFFIntAt(dir, kTagSubIFDs, Params.TIFF_SubIndex);
    if (sub > 0) {
      TIFFReadContext subDir;
      subDir.Stream = Stream;
      subDir.LittleEndian = dir.LittleEndian;
      subDir.StreamBase = dir.StreamBase;
      int32_t ignored = 0;
      if (!ReadTIFFDirectory(0, static_cast<uint32_t>(sub), subDir, ignored)) {
        aborting = true;
        return;
      }
      dir.Tags = std::move(subDir.Tags);
      dir.TagCount = subDir.TagCount;
    }
  }

  TIFFReadContext exifDir, gpsDir;
  for (TIFFReadContext* d : {&exifDir, &gpsDir}) {
    d->Stream = Stream;
    d->LittleEndian = dir.LittleEndian;
    d->StreamBase = dir.StreamBase;
  }
  const int64_t exifOffset = GetTIFFInt(dir, kTagExifIFD, 0);
  int32_t ignored = 0;
  if (exifOffset > 0) {
    ReadTIFFDirectory(0, static_cast<uint32_t>(exifOffset), exifDir, ignored);
    Params.EXIF_HasEXIFData = true;
  }
  const int64_t gpsOffset = GetTIFFInt(dir, kTagGPSIFD, 0);
  if (gpsOffset > 0) ReadTIFFDirectory(0, static_cast<uint32_t>(gpsOffset), gpsDir, ignored);

  v.TileWidth = ClampToInt32(GetTIFFInt(dir, kTagTileWidth, -1));
  v.TileLength = ClampToInt32(GetTIFFInt(dir, kTagTileLength, -1));
  if (Params.TIFF_TileIndex == -1) {
    v.Width = ClampToInt32(GetTIFFInt(dir, kTagImageWidth, 0));
    v.Height = ClampToInt32(GetTIFFInt(dir, kTagImageLength, 0));
  } else {
    v.Width = v.TileWidth;
    v.Height = v.TileLength;
  }
  v.SamplesPerPixel = ClampToInt32(GetTIFFInt(dir, kTagSamplesPerPixel, 1));
  if (!ReadBitsPerSample(dir, v.BitsPerSample)) {
    aborting = true;
    return;
  }
  ReadMainTags(dir, v);
  if (v.SamplesPerPixel == 1 && v.BitsPerSample == 1 && v.Compression >= 1 &&
      v.Compression <= 4 && v.Photometric == 2)
    v.Photometric = 0;
  ReadColorMap(dir, v);
  ReadMetadataBlocks(dir, Params);
  FillParams(dir, v, Params);
  ReadTIFFExifTags(exifDir, Params);
  ReadTIFFGPSTags(gpsDir, Params);
  ReadTIFFMakerNote(exifDir, Params);
  Params.SetImageCount(PageCount);

  if ((Params.Width <= 0 || Params.Height <= 0) && !IsThumbnail) {
    aborting = true;
    return;
  }
  if (v.Compression == kCompressionLZW) {
    v.LZWDecompress =
        Params.TIFF_LZWDecompress ? Params.TIFF_LZWDecompress : DefaultTIFFLZWDecompress;
    if (v.LZWDecompress == nullptr) {
      aborting = true;
      return;
    }
  }
  if (ParamsOnly) return;

  TDataAccessRestore restore{Bitmap, Bitmap.DataAccess};
  Bitmap.DataAccess = pvdWrite;
  if (IsThumbnail && (v.Width > kTIFFLargestThumbnailSide || v.Height > kTIFFLargestThumbnailSide)) {
    aborting = true;
    return;
  }
  if (v.Compression == kCompressionOldJPEG ||
      (v.JPEGInterchangeFormat != 0 && v.Compression != kCompressionLZW)) {
    if (v.JPEGProc < 2) {
      // Strips are decoded into a bitmap of the size the tags claim, which must pass the checks
      // any JPEG data passes first; one interchange-format stream gives its own size.
      if (!v.StripByteCounts.empty() && !PlausibleImage(dir, v, kCompressionOldJPEG)) {
        aborting = true;
        return;
      }
      ReadTIFFOldJPEG(dir, v, Bitmap, Progress);
      // JPEG carries no alpha: a mask asked for stays opaque, at the size that was decoded.
      if (!aborting && !PrepareAlphaMask(v, AlphaMask, Bitmap.GetWidth(), Bitmap.GetHeight()))
        aborting = true;
      return;
    }
  }
  if (v.Width <= 0 || v.Height <= 0 || !PlausibleImage(dir, v, v.Compression) ||
      !PrepareAlphaMask(v, AlphaMask, v.Width, v.Height)) {
    aborting = true;
    return;
  }
  v.AlphaMask = AlphaMask.get();
  const TPVPixelFormat format = ChoosePixelFormat(v);
  if (!Bitmap.Allocate(v.Width, v.Height, format)) {
    aborting = true;
    return;
  }
  if (format == pv8p) {
    for (int32_t i = 0; i < Params.ColorMapCount && i < 256; ++i)
      Bitmap.SetPaletteColor(i, Params.ColorMap[i]);
  }
  if (IsThumbnail) Bitmap.Fill(0);

  if (v.TileWidth > 0 || v.TileLength > 0) {
    if (v.TileOffsets.empty() && !v.StripOffsets.empty()) {
      v.TileOffsets = v.StripOffsets;
      v.TileByteCounts = v.StripByteCounts;
    }
    // Tiles side by side each write a part of the same rows: rows kept in a temporary file
    // must then be read back before a tile writes into them, or each tile would wipe the
    // earlier tiles of its rows.
    if (Params.TIFF_TileIndex < 0 && v.TileWidth < v.Width) Bitmap.DataAccess = pvdRead | pvdWrite;
    if (!v.TileOffsets.empty()) ReadTIFFTiles(dir, v, Bitmap, Progress);
  } else if (!v.StripOffsets.empty()) {
    ReadTIFFStrips(dir, v, Bitmap, Progress);
  }
  // Turning reads the pixels back: the bitmap's own access first.
  Bitmap.DataAccess = restore.Saved;
  if (Params.TIFF_AdjustOrientation && !aborting) TurnUpright(Bitmap, Params);
}

}  // namespace

void ReadTIFFStream(TPVBitmap& Bitmap, TStream* Stream, int32_t& PageCount, TIOParamsVals& Params,
                    TPVProgressRecord& Progress, bool ParamsOnly,
                    std::unique_ptr<TPVMask>& AlphaMask, bool RelativeOffsets, bool IgnoreAlpha,
                    bool IsThumbnail) {
  PageCount = 0;
  RunInReaderBoundary(Progress, [&] {
    ReadTIFF(Bitmap, Stream, PageCount, Params, Progress, ParamsOnly, AlphaMask, RelativeOffsets,
             IgnoreAlpha, IsThumbnail);
  });
}

}  // namespace calmora
