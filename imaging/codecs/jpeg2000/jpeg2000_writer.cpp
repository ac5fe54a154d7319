// WriteJPEG2000Stream: a bitmap into an OpenJPEG image (grey or RGB, each with alpha), encoded
// with the reversible 5-3 wavelet as a JP2 file or a bare code stream. Every step of the
// encoder is checked: a failed encode is reported, never taken for a written file.
#include <algorithm>
#include <memory>

#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/jpeg2000/jpeg2000_codec.h"
#include "imaging/codecs/jpeg2000/jpeg2000_openjpeg.h"
#include "imaging/proc/colors/grey_ramp.h"
#include "imaging/proc/colors/indexed_output.h"

namespace calmora {

namespace {

// Precisions the writer takes from BitsPerSample.
constexpr int32_t kMostBits = 16;

// 8-bit values as samples of a precision: below 8 bits the nearest entry of the precision's grey
// ramp (the picture's levels lie on it, so each comes back as it was), else the value scaled
// and truncated, in integers so that a whole result is never lost to rounding.
class TSampleScale {
 public:
  explicit TSampleScale(int32_t precision)
      : top_(static_cast<int32_t>((int64_t{1} << precision) - 1)),
        ramp_(precision < 8 ? std::make_unique<TGreyRampIndex>(top_ + 1) : nullptr) {}

  int32_t operator()(int32_t value) const {
    return ramp_ ? ramp_->Nearest(static_cast<uint8_t>(value))
                 : static_cast<int32_t>(int64_t{value} * top_ / 255);
  }

 private:
  int32_t top_;
  std::unique_ptr<TGreyRampIndex> ramp_;
};

// The samples of the colour components (one grey, or red, green and blue) and, with alpha, of
// the alpha plane in the last component.
bool FillImage(opj_image_t& image, TPVBitmap& bitmap, int32_t precision,
               TPVProgressRecord& progress, bool grey, bool alpha) {
  const int32_t width = bitmap.Width;
  const int32_t height = bitmap.Height;
  const TSampleScale scaled(precision);
  OPJ_INT32* const alphaSamples = alpha ? image.comps[image.numcomps - 1].data : nullptr;
  progress.Step = 100.0 / height;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = static_cast<const TPVBitmap&>(bitmap).GetScanline(y);
    if (row == nullptr) return false;
    const TPVBitmap* alphaPlane = alpha ? bitmap.AlphaBitmap.get() : nullptr;
    const uint8_t* alphaRow = alphaPlane != nullptr ? alphaPlane->GetScanline(y) : nullptr;
    if (alpha && alphaRow == nullptr) return false;
    const int64_t at = int64_t{y} * width;
    for (int32_t x = 0; x < width; ++x) {
      if (alpha) alphaSamples[at + x] = scaled(alphaRow[x]);
      if (bitmap.Format == pv1g) {
        // Black and white at the top of the precision: 1 at one bit, 255 beside an alpha.
        image.comps[0].data[at + x] = scaled((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0);
        continue;
      }
      const TPVRGB p = reinterpret_cast<const TPVRGB*>(row)[x];
      if (grey) {
        image.comps[0].data[at + x] =
            scaled((p.r * GrayWeightRed + p.g * GrayWeightGreen + p.b * GrayWeightBlue) / 100);
      } else {
        image.comps[0].data[at + x] = scaled(p.r);
        image.comps[1].data[at + x] = scaled(p.g);
        image.comps[2].data[at + x] = scaled(p.b);
      }
    }
    progress.Value = y + 1;
    if (progress.OnProgress)
      progress.OnProgress(progress.Sender, static_cast<int32_t>(progress.Value * progress.Step));
    if (*progress.Aborting) return false;
  }
  return true;
}

// The record's depth where it holds the picture exactly: black and white, or grey levels on the
// depth's ramp. A depth below 8 bits would change any other picture's colours (an orange of a
// 16-colour source, the two colours of a one-bit one), so that is written at 8 bits; so is any
// picture with alpha, whose plane has 8 bits and whose readers want one precision for all
// components.
int32_t PrecisionFor(const TPVBitmap& bitmap, int32_t bits, bool alpha) {
  if (bits >= 8) return bits;
  if (alpha) return 8;
  if (bitmap.Format == pv1g) return bits;
  const TPVIndexedOutput choice = ChooseIndexedOutput(bitmap, 1 << bits);
  return choice.Kind != TPVIndexedKind::Palette && choice.Exact ? bits : 8;
}

bool WriteJPEG2000(TStream* stream, TPVBitmap& bitmap, TIOParamsVals& params,
                   TPVProgressRecord& progress, int32_t format) {
  if (stream == nullptr || bitmap.IsEmpty() || (format != 0 && format != 1)) return false;
  if (bitmap.Format != pv24RGB && bitmap.Format != pv1g) return false;
  // Grey pictures keep their transparency as colour ones do: one more component.
  const bool alpha = bitmap.HasAlphaChannel() && !bitmap.AlphaBitmap->Opaque;
  if (bitmap.Format == pv1g) {
    // The record tells what is written: one-bit grey, or 8-bit grey beside the 8-bit alpha.
    params.BitsPerSample = alpha ? 8 : 1;
    params.J2000_ColorSpace = 0;
  }
  if (params.BitsPerSample < 1 || params.BitsPerSample > kMostBits) return false;
  // Colour spaces other than grey (0) and RGB (1, 2) have no image to write.
  if (params.J2000_ColorSpace > 2) return false;
  const bool grey = params.J2000_ColorSpace == 0;
  const int components = (grey ? 1 : 3) + (alpha ? 1 : 0);
  const int32_t precision = PrecisionFor(bitmap, params.BitsPerSample, alpha);

  opj_image_cmptparm_t layout[4] = {};
  for (opj_image_cmptparm_t& component : layout) {
    component.dx = component.dy = 1;
    component.w = static_cast<OPJ_UINT32>(bitmap.Width);
    component.h = static_cast<OPJ_UINT32>(bitmap.Height);
    component.prec = static_cast<OPJ_UINT32>(precision);
    component.sgnd = 0;
  }
  TOpenJPEGImage image(opj_image_create(static_cast<OPJ_UINT32>(components), layout,
                                        grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
  if (!image) return false;
  image->x1 = static_cast<OPJ_UINT32>(bitmap.Width);
  image->y1 = static_cast<OPJ_UINT32>(bitmap.Height);
  if (alpha) image->comps[components - 1].alpha = 1;
  if (!FillImage(*image, bitmap, precision, progress, grey, alpha)) return false;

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
