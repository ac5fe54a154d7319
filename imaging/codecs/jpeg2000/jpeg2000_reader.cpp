// ReadJPEG2000Stream: OpenJPEG decodes the JP2 file or code stream; this glue picks the colour
// components and the opacity, checks their sizes before anything is decoded, and turns them into
// 8-bit samples of a pv24RGB (or, for one 1-bit component, pv1g) bitmap and its alpha plane
// through coordinate maps that expand subsampled components.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/jpeg2000/jpeg2000_codec.h"
#include "imaging/codecs/jpeg2000/jpeg2000_openjpeg.h"
#include "imaging/core/bitmap/bitmap_internal.h"
#include "imaging/core/dpi_globals.h"

namespace calmora {

namespace {

// Images past this many pixels (or components past this many samples) are refused before
// decoding: the code stream may announce sizes it never fills. The limit cannot be tied to the
// code stream's length, since a valid stream of a few hundred bytes (one tile of empty
// packets) describes a uniform image of this size.
constexpr uint64_t kMostPixels = uint64_t{1} << 28;

enum class ColourModel { kGrey, kRGB, kYCbCr };

struct ComponentChoice {
  ColourModel Model = ColourModel::kGrey;
  int Used[3] = {0, 0, 0};  // component indices of channel types 0, 1, 2
  int Count = 1;
  int Alpha = -1;  // the opacity's component index; -1 for none
};

// The first three components that are not alpha take the channel types 0, 1, 2. The opacity is
// the component a JP2 file marks as such (OpenJPEG reports the mark of its channel definition);
// a bare code stream marks nothing, and there the component after the colour ones (a second
// after grey, a fourth after three) is taken as the opacity, as OpenJPEG's own tools take it.
bool ChooseComponents(const opj_image_t& image, bool jp2, ComponentChoice& choice) {
  std::vector<int> colour;
  for (OPJ_UINT32 i = 0; i < image.numcomps; ++i)
    if (image.comps[i].alpha == 0) colour.push_back(static_cast<int>(i));
  if (colour.empty()) return false;
  switch (image.color_space) {
    case OPJ_CLRSPC_GRAY: choice.Model = ColourModel::kGrey; break;
    case OPJ_CLRSPC_SRGB: choice.Model = ColourModel::kRGB; break;
    case OPJ_CLRSPC_SYCC: choice.Model = ColourModel::kYCbCr; break;
    case OPJ_CLRSPC_UNSPECIFIED:
    case OPJ_CLRSPC_UNKNOWN:
      // A bare code stream says nothing: one or two components are grey (with alpha), more
      // are RGB, or YCbCr when the second and third are subsampled.
      if (image.numcomps <= 2) {
        choice.Model = ColourModel::kGrey;
      } else {
        const auto coarse = [&](int index) {
          return image.comps[index].dx * image.comps[index].dy > 1;
        };
        const bool subsampled = colour.size() >= 3 && coarse(colour[1]) && coarse(colour[2]);
        choice.Model = subsampled ? ColourModel::kYCbCr : ColourModel::kRGB;
      }
      break;
    default:
      return false;  // CMYK, e-YCC: no mapping here
  }
  choice.Count = choice.Model == ColourModel::kGrey ? 1 : 3;
  if (static_cast<int>(colour.size()) < choice.Count) return false;
  for (int c = 0; c < choice.Count; ++c) choice.Used[c] = colour[c];
  choice.Alpha = -1;
  for (OPJ_UINT32 i = 0; i < image.numcomps && choice.Alpha < 0; ++i)
    if (image.comps[i].alpha != 0) choice.Alpha = static_cast<int>(i);
  if (choice.Alpha < 0 && !jp2 && static_cast<int>(colour.size()) > choice.Count)
    choice.Alpha = colour[choice.Count];
  return true;
}

// The components the bitmap is made of: the colour ones, then the opacity when there is one.
std::vector<int> ComponentsRead(const ComponentChoice& choice) {
  std::vector<int> read(choice.Used, choice.Used + choice.Count);
  if (choice.Alpha >= 0) read.push_back(choice.Alpha);
  return read;
}

bool SizesAreSound(const opj_image_t& image, const ComponentChoice& choice) {
  if (image.x1 <= image.x0 || image.y1 <= image.y0) return false;
  const uint64_t width = image.x1 - image.x0;
  const uint64_t height = image.y1 - image.y0;
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || width * height > kMostPixels) return false;
  for (const int index : ComponentsRead(choice)) {
    const opj_image_comp_t& comp = image.comps[index];
    if (comp.dx == 0 || comp.dy == 0 || comp.prec < 1 || comp.prec > 31) return false;
    // A component with no column or no row (subsampling coarser than the image) has no sample
    // for the coordinate maps to point at.
    if (comp.w == 0 || comp.h == 0 || uint64_t{comp.w} * comp.h > kMostPixels) return false;
  }
  return true;
}

// Image column (row) to component column (row), both counted from the image's origin on the
// reference grid; an index outside the component becomes 0.
std::vector<int32_t> CoordinateMap(uint32_t imageOrigin, uint32_t length, uint32_t step,
                                   uint32_t componentOrigin, uint32_t componentLength) {
  std::vector<int32_t> map(length);
  for (uint32_t i = 0; i < length; ++i) {
    const int64_t index = int64_t{(imageOrigin + i) / step} - componentOrigin;
    map[i] = index < 0 || index >= componentLength ? 0 : static_cast<int32_t>(index);
  }
  return map;
}

// A component's samples reduced to their 8 most significant bits; signed samples are moved up
// by half their range first, so that the most negative value is black.
struct ComponentReader {
  const opj_image_comp_t* Component = nullptr;
  std::vector<int32_t> Columns;
  std::vector<int32_t> Rows;
  uint32_t Offset = 0;
  int Shift = 0;

  uint8_t At(int32_t x, int32_t y) const {
    const uint32_t value = static_cast<uint32_t>(
        Component->data[static_cast<int64_t>(Rows[y]) * Component->w + Columns[x]]) + Offset;
    return static_cast<uint8_t>((value << Shift) >> 24);
  }
};

ComponentReader ReaderOf(const opj_image_t& image, int index) {
  const opj_image_comp_t& comp = image.comps[index];
  ComponentReader reader;
  reader.Component = &comp;
  reader.Columns = CoordinateMap(image.x0, image.x1 - image.x0, comp.dx, comp.x0, comp.w);
  reader.Rows = CoordinateMap(image.y0, image.y1 - image.y0, comp.dy, comp.y0, comp.h);
  reader.Offset = comp.sgnd != 0 ? uint32_t{1} << (comp.prec - 1) : 0;
  reader.Shift = 32 - static_cast<int>(comp.prec);
  return reader;
}

uint8_t ClampToByte(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

bool FillBitmap(const opj_image_t& image, const ComponentChoice& choice, TPVBitmap& target,
                TPVProgressRecord& progress) {
  const auto width = static_cast<int32_t>(image.x1 - image.x0);
  const auto height = static_cast<int32_t>(image.y1 - image.y0);
  ComponentReader readers[3];
  for (int c = 0; c < choice.Count; ++c) readers[c] = ReaderOf(image, choice.Used[c]);
  const bool withAlpha = choice.Alpha >= 0;
  // A transparent picture has 8-bit samples whatever its colours' precision.
  const bool oneBit =
      choice.Model == ColourModel::kGrey && readers[0].Component->prec == 1 && !withAlpha;
  // Built aside: the caller's bitmap changes only once every row is there.
  TPVBitmap bitmap;
  if (!bitmap.Allocate(width, height, oneBit ? pv1g : pv24RGB)) return false;
  TPVBitmap* alpha = withAlpha ? bitmap.GetAlphaChannel() : nullptr;
  if (withAlpha && alpha == nullptr) return false;
  const ComponentReader opacity = withAlpha ? ReaderOf(image, choice.Alpha) : ComponentReader();
  progress.Step = 100.0 / height;
  const TJPEG2000YCbCrTables& tables = JPEG2000YCbCrTables;
  {
    TPVDataAccessScope access(bitmap, pvdWrite);
    std::optional<TPVDataAccessScope> alphaAccess;
    if (withAlpha) alphaAccess.emplace(*alpha, pvdWrite);
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = bitmap.GetScanline(y);
      if (row == nullptr) return false;
      if (withAlpha) {
        uint8_t* alphaRow = alpha->GetScanline(y);
        if (alphaRow == nullptr) return false;
        for (int32_t x = 0; x < width; ++x) alphaRow[x] = opacity.At(x, y);
      }
      if (oneBit) {
        std::memset(row, 0, static_cast<size_t>(bitmap.RowBytes));
        for (int32_t x = 0; x < width; ++x)
          if (readers[0].At(x, y) != 0) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      } else {
        auto* pixels = reinterpret_cast<TPVRGB*>(row);
        for (int32_t x = 0; x < width; ++x) {
          TPVRGB& p = pixels[x];
          if (choice.Model == ColourModel::kGrey) {
            p.r = p.g = p.b = readers[0].At(x, y);
          } else if (choice.Model == ColourModel::kRGB) {
            p.r = readers[0].At(x, y);
            p.g = readers[1].At(x, y);
            p.b = readers[2].At(x, y);
          } else {
            const int32_t luma = readers[0].At(x, y);
            const uint8_t cb = readers[1].At(x, y);
            const uint8_t cr = readers[2].At(x, y);
            p.r = ClampToByte(luma + tables.CrToRed[cr]);
            p.g = ClampToByte(luma + tables.CbToGreen[cb] + tables.CrToGreen[cr]);
            p.b = ClampToByte(luma + tables.CbToBlue[cb]);
          }
        }
      }
      if (progress.OnProgress)
        progress.OnProgress(progress.Sender, static_cast<int32_t>(y * progress.Step));
      if (*progress.Aborting) return true;
    }
  }
  // Savers read whether any pixel is see-through from the plane's Opaque.
  if (withAlpha && !alpha->IsOpaqueScan()) bitmap.Opaque = false;
  return target.Assign(&bitmap);
}

bool ReadJPEG2000(TStream* stream, TPVBitmap& bitmap, TIOParamsVals& params,
                  TPVProgressRecord& progress, bool paramsOnly) {
  if (stream == nullptr) return false;
  const bool jp2 = IsJP2Stream(stream);
  if (!jp2 && !IsJ2KStream(stream)) return false;
  TOpenJPEGStream input = OpenJPEGReadStream(stream);
  TOpenJPEGCodec codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!input || !codec) return false;
  SilenceOpenJPEG(codec.get());
  opj_dparameters_t settings;
  opj_set_default_decoder_parameters(&settings);
  if (!opj_setup_decoder(codec.get(), &settings)) return false;
  opj_image_t* header = nullptr;
  const bool headerRead = opj_read_header(input.get(), codec.get(), &header) != 0;
  TOpenJPEGImage image(header);
  if (!headerRead || !image) return false;
  ComponentChoice choice;
  if (!ChooseComponents(*image, jp2, choice) || !SizesAreSound(*image, choice)) return false;
  if (!opj_decode(codec.get(), input.get(), image.get()) ||
      !opj_end_decompress(codec.get(), input.get()))
    return false;
  // The decode may change what the header said (a reduced resolution, components): check
  // again before the samples are touched.
  if (!ChooseComponents(*image, jp2, choice) || !SizesAreSound(*image, choice)) return false;
  for (const int index : ComponentsRead(choice))
    if (image->comps[index].data == nullptr) return false;

  params.BitsPerSample = static_cast<int32_t>(image->comps[choice.Used[0]].prec);
  params.SamplesPerPixel = choice.Count + (choice.Alpha >= 0 ? 1 : 0);
  params.SetDpiX(DefaultDpiX);
  params.SetDpiY(DefaultDpiY);
  params.ColorMap.reset();
  params.ColorMapCount = 0;
  params.Width = params.OriginalWidth = static_cast<int32_t>(image->x1 - image->x0);
  params.Height = params.OriginalHeight = static_cast<int32_t>(image->y1 - image->y0);
  if (paramsOnly) return true;
  return FillBitmap(*image, choice, bitmap, progress);
}

}  // namespace

void ReadJPEG2000Stream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                        TPVProgressRecord& Progress, bool ParamsOnly) {
  RunInReaderBoundary(Progress,
                      [&] { return ReadJPEG2000(Stream, Bitmap, Params, Progress, ParamsOnly); });
}

int32_t ReadJPEG2000ForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                          bool ParamsOnly, TPVProgressRecord& Progress,
                          std::unique_ptr<TPVMask>& /*Mask*/) {
  bool failed = false;
  RunInReaderBoundary(Progress, [&] {
    ReadJPEG2000Stream(&Stream, Bitmap, Params, Progress, ParamsOnly);
    failed = *Progress.Aborting;
  });
  return failed ? 0 : 1;
}

}  // namespace calmora
