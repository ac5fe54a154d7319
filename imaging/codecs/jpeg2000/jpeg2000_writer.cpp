// WriteJPEG2000Stream: a bitmap into an OpenJPEG image (grey, RGB, or RGB with alpha), encoded
// with the reversible 5-3 wavelet as a JP2 file or a bare code stream. Every step of the
// encoder is checked: a failed encode is reported, never taken for a written file.
#include <algorithm>
#include <cmath>

#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/jpeg2000/jpeg2000_codec.h"
#include "imaging/codecs/jpeg2000/jpeg2000_openjpeg.h"

namespace calmora {

namespace {

// Precisions the writer takes from BitsPerSample.
constexpr int32_t kMostBits = 16;

// An 8-bit value scaled to the precision's range, truncated.
int32_t Scaled(uint8_t value, int32_t top) {
  return static_cast<int32_t>(std::trunc(value / 255.0 * top));
}

bool FillImage(opj_image_t& image, TPVBitmap& bitmap, const TIOParamsVals& params,
               TPVProgressRecord& progress, bool grey, bool alpha) {
  const int32_t width = bitmap.Width;
  const int32_t height = bitmap.Height;
  const int32_t top = static_cast<int32_t>((int64_t{1} << params.BitsPerSample) - 1);
  progress.Step = 100.0 / height;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = static_cast<const TPVBitmap&>(bitmap).GetScanline(y);
    if (row == nullptr) return false;
    const TPVBitmap* alphaPlane = alpha ? bitmap.AlphaBitmap.get() : nullptr;
    const uint8_t* alphaRow = alphaPlane != nullptr ? alphaPlane->GetScanline(y) : nullptr;
    if (alpha && alphaRow == nullptr) return false;
    const int64_t at = int64_t{y} * width;
    for (int32_t x = 0; x < width; ++x) {
      if (bitmap.Format == pv1g) {
        image.comps[0].data[at + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        continue;
      }
      const TPVRGB p = reinterpret_cast<const TPVRGB*>(row)[x];
      if (grey) {
        const int32_t level =
            (p.r * GrayWeightRed + p.g * GrayWeightGreen + p.b * GrayWeightBlue) / 100;
        image.comps[0].data[at + x] =
            static_cast<int32_t>(std::trunc(level / 255.0 * top));
      } else {
        image.comps[0].data[at + x] = Scaled(p.r, top);
        image.comps[1].data[at + x] = Scaled(p.g, top);
        image.comps[2].data[at + x] = Scaled(p.b, top);
        if (alpha) image.comps[3].data[at + x] = Scaled(alphaRow[x], top);
      }
    }
    progress.Value = y + 1;
    if (progress.OnProgress)
      progress.OnProgress(progress.Sender, static_cast<int32_t>(progress.Value * progress.Step));
    if (*progress.Aborting) return false;
  }
  return true;
}

bool WriteJPEG2000(TStream* stream, TPVBitmap& bitmap, TIOParamsVals& params,
                   TPVProgressRecord& progress, int32_t format) {
  if (stream == nullptr || bitmap.IsEmpty() || (format != 0 && format != 1)) return false;
  if (bitmap.Format != pv24RGB && bitmap.Format != pv1g) return false;
  if (bitmap.Format == pv1g) {
    params.BitsPerSample = 1;
    params.J2000_ColorSpace = 0;
  }
  if (params.BitsPerSample < 1 || params.BitsPerSample > kMostBits) return false;
  // Colour spaces other than grey (0) and RGB (1, 2) have no image to write.
  if (params.J2000_ColorSpace > 2) return false;
  const bool grey = params.J2000_ColorSpace == 0;
  const bool alpha = !grey && bitmap.HasAlphaChannel() && !bitmap.AlphaBitmap->Opaque;
  const int components = grey ? 1 : alpha ? 4 : 3;

  opj_image_cmptparm_t layout[4] = {};
  for (opj_image_cmptparm_t& component : layout) {
    component.dx = component.dy = 1;
    component.w = static_cast<OPJ_UINT32>(bitmap.Width);
    component.h = static_cast<OPJ_UINT32>(bitmap.Height);
    component.prec = static_cast<OPJ_UINT32>(params.BitsPerSample);
    component.sgnd = 0;
  }
  TOpenJPEGImage image(opj_image_create(static_cast<OPJ_UINT32>(components), layout,
                                        grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
  if (!image) return false;
  image->x1 = static_cast<OPJ_UINT32>(bitmap.Width);
  image->y1 = static_cast<OPJ_UINT32>(bitmap.Height);
  if (alpha) image->comps[3].alpha = 1;
  if (!FillImage(*image, bitmap, params, progress, grey, alpha)) return false;

  opj_cparameters_t settings;
  opj_set_default_encoder_parameters(&settings);
  settings.irreversible = 0;  // the 5-3 wavelet: lossless unless a rate cuts the layer
  settings.tcp_mct = components >= 3 ? 1 : 0;
  // The library refuses more wavelet levels than the smaller side can halve; small images get
  // fewer, so that they can be saved at all.
  const int32_t smaller = std::min(bitmap.Width, bitmap.Height);
  while (settings.numresolution > 1 && (smaller >> (settings.numresolution - 1)) == 0)
    --settings.numresolution;
  settings.tcp_numlayers = 1;
  settings.cp_disto_alloc = 1;
  const double rate = params.J2000_Rate;
  settings.tcp_rates[0] = rate > 0 && rate < 1 ? static_cast<float>(1 / rate) : 0;
  if (params.J2000_ProgressionOrder == 0) settings.prog_order = OPJ_LRCP;
  else if (params.J2000_ProgressionOrder == 1) settings.prog_order = OPJ_RLCP;

  TOpenJPEGCodec codec(opj_create_compress(format == 0 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  TOpenJPEGStream output = OpenJPEGWriteStream(stream);
  if (!codec || !output) return false;
  SilenceOpenJPEG(codec.get());
  return opj_setup_encoder(codec.get(), &settings, image.get()) &&
         opj_start_compress(codec.get(), image.get(), output.get()) &&
         opj_encode(codec.get(), output.get()) && opj_end_compress(codec.get(), output.get());
}

}  // namespace

void WriteJPEG2000Stream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                         TPVProgressRecord& Progress, int32_t Format) {
  RunInReaderBoundary(Progress,
                      [&] { return WriteJPEG2000(Stream, Bitmap, Params, Progress, Format); });
}

void WriteJP2ForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, const TPVMask* /*Mask*/) {
  WriteJPEG2000Stream(&Stream, Bitmap, Params, Progress, 0);
}

void WriteJ2KForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, const TPVMask* /*Mask*/) {
  WriteJPEG2000Stream(&Stream, Bitmap, Params, Progress, 1);
}

}  // namespace calmora
