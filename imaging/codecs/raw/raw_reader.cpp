// ReadCameraRawStream: the metadata (an embedded TIFF structure or a CIFF heap) is read here,
// in the caller; identification and decoding run in a child process (raw_decode_child.cpp),
// whose rows become the bitmap; the Super CCD rotation and the histogram match with the
// preview follow here.
#include <algorithm>
#include <string>

#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/stream_peek.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/raw/raw_codec.h"
#include "imaging/codecs/raw/raw_decode.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/core/dots_per_inch.h"
#include "imaging/core/dpi_globals.h"
#include "imaging/params/exif_blocks.h"
#include "imaging/proc/filters/channel_tools.h"

namespace calmora {

namespace {

constexpr int32_t kReadAheadBytes = 8192;

bool HasPreview(const TIOParamsVals& params) {
  return params.EXIF_Bitmap && !params.EXIF_Bitmap->IsEmpty();
}

// The EXIF fields and preview of an embedded TIFF structure, or a CIFF heap's; true when the
// resolution came from the file.
bool ReadMetadata(TStream* stream, int64_t start, TIOParamsVals& params) {
  stream->Seek(start, soBeginning);
  TPVBufferedReadStream buffered(stream, kReadAheadBytes, true);
  const int64_t tiff = FindEmbeddedTIFFHeader(&buffered);
  if (tiff < 0) {
    stream->Seek(start, soBeginning);
    ReadCIFFMetadata(stream, params);
    return false;
  }
  buffered.Seek(tiff, soBeginning);
  if (!ReadEmbeddedTIFFMetadata(&buffered, params)) return false;
  // The TIFF reader gives dots per inch, centimetres converted already.
  params.SetDpiX(WholeDotsPerInch(params.EXIF_XResolution));
  params.SetDpiY(WholeDotsPerInch(params.EXIF_YResolution));
  return true;
}

bool ReadCameraRaw(TStream* stream, TPVBitmap& bitmap, TIOParamsVals& params,
                   TPVProgressRecord& progress, bool paramsOnly);

// The embedded preview in place of decoding: true when the target took it.
bool TakeEmbeddedPreview(TStream* stream, TPVBitmap& bitmap, TIOParamsVals& params,
                         TPVProgressRecord& progress) {
  if (params.EXIF_Bitmap) params.EXIF_Bitmap->FreeImage(true);
  params.SetRAW_LoadEmbeddedPreview(false);
  const int64_t start = stream->Seek(0, soCurrent);
  const bool read = ReadCameraRaw(stream, bitmap, params, progress, true);
  params.SetRAW_LoadEmbeddedPreview(true);
  stream->Seek(start, soBeginning);
  if (!read || !HasPreview(params)) return false;
  return bitmap.Assign(params.EXIF_Bitmap.get());
}

bool ReadCameraRaw(TStream* stream, TPVBitmap& bitmap, TIOParamsVals& params,
                   TPVProgressRecord& progress, bool paramsOnly) {
  if (stream == nullptr) return false;
  TStreamPositionKeeper keeper(stream);
  const int64_t start = keeper.Start();
  // A parameter query leaves the bitmap alone, preview or not.
  if (params.RAW_LoadEmbeddedPreview && !paramsOnly) {
    if (TakeEmbeddedPreview(stream, bitmap, params, progress)) return true;
    if (*progress.Aborting) return false;
  }
  const bool dpiFromFile = ReadMetadata(stream, start, params);

  TRawDecodeSettings settings;
  settings.Gamma = params.RAW_Gamma;
  settings.Bright = params.RAW_AutoAdjustColors && HasPreview(params) ? 0.5 : params.RAW_Bright;
  settings.RedScale = params.RAW_RedScale;
  settings.BlueScale = params.RAW_BlueScale;
  settings.FourColorRGB = params.RAW_FourColorRGB;
  settings.AutoWB = params.RAW_AutoWB;
  settings.CameraWB = params.RAW_CameraWB;
  settings.HalfSize = params.RAW_HalfSize;
  settings.Sixteen = params.NativePixelFormat;
  TRawDecodeHeader header;
  stream->Seek(start, soBeginning);
  // The rows go into the caller's bitmap only once every one of them has arrived: up to then
  // every failure leaves it untouched, and no third copy of a large image is made.
  if (!DecodeCameraRawInChild(stream, settings, paramsOnly, progress, header, bitmap))
    return false;

  params.RAW_Camera = header.Make + " " + header.Model + " " + header.Model2;
  if (!dpiFromFile) {
    params.SetDpiX(DefaultDpiX);
    params.SetDpiY(DefaultDpiY);
  }
  params.ColorMap.reset();
  params.ColorMapCount = 0;
  // The sensor less its edge pixels. A sound header may give a sensor of one or two pixels
  // (an image without a colour filter loses no edge), so the size never drops below one.
  params.Width = params.OriginalWidth = std::max(1, header.SensorWidth - 2);
  params.Height = params.OriginalHeight = std::max(1, header.SensorHeight - 2);
  params.BitsPerSample = header.Bits;
  params.SamplesPerPixel = 3;
  if (paramsOnly) return true;

  if (header.SuperCCD) {
    const bool sixteen = header.Bits == 16;
    // The turn works only in the depth the rows were built in; a bitmap in another format is a
    // failed read of its own, so that the out-of-memory text below means what it says.
    if (bitmap.GetPixelFormat() != (sixteen ? pvRGB48 : pv24RGB)) return false;
    if (!(sixteen ? RotateSuperCCD48(bitmap) : RotateSuperCCD24(bitmap)))
      throw Exception(sixteen ? ": Out of memory in write_ppm16()"
                              : ": Out of memory in write_ppm()");
  }
  if (params.RAW_AutoAdjustColors && HasPreview(params))
    MatchHistogram(*params.EXIF_Bitmap, bitmap);
  if (progress.OnProgress) progress.OnProgress(progress.Sender, 100);
  return true;
}

}  // namespace

void ReadCameraRawStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                         TPVProgressRecord& Progress, bool ParamsOnly) {
  RunInReaderBoundary(Progress,
                      [&] { return ReadCameraRaw(Stream, Bitmap, Params, Progress, ParamsOnly); });
}

int32_t ReadCameraRawForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                           bool ParamsOnly, TPVProgressRecord& Progress,
                           std::unique_ptr<TPVMask>& /*Mask*/) {
  bool failed = false;
  RunInReaderBoundary(Progress, [&] {
    ReadCameraRawStream(&Stream, Bitmap, Params, Progress, ParamsOnly);
    failed = *Progress.Aborting;
  });
  return failed ? 0 : 1;
}

}  // namespace calmora
