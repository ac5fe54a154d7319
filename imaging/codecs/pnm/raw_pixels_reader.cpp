// ReadRawPixelStream: headerless pixels into a bitmap the caller sized and formatted, as
// interleaved rows or one plane per channel, rows aligned to the record's bit count. What the
// stream lacks stays as the bitmap held it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "imaging/base/bit_helpers.h"
#include "imaging/base/row_bits.h"
#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/pnm/pnm_codec.h"
#include "imaging/core/bitmap/bitmap_internal.h"

namespace calmora {

namespace {

// Rows are whole bytes: an alignment below a byte (or none) means byte rows, and one between
// bytes is taken to the next whole byte.
int32_t UsableRowAlign(int32_t rowAlign) {
  if (rowAlign < 8) return 8;
  return static_cast<int32_t>((int64_t{rowAlign} + 7) / 8 * 8);
}

// Reads up to count bytes (as many as are left) into buffer; the rest of it stays as it was.
int64_t ReadWhatIsThere(TPVByteReader& in, void* buffer, int64_t count) {
  const int64_t available = std::min(count, in.Left());
  in.Read(buffer, available);
  return available;
}

void Report(TPVProgressRecord& progress, int percent) {
  if (progress.OnProgress) progress.OnProgress(progress.Sender, percent);
}

// Planes one after the other, with the progress reported before each and at the end.
template <class ReadPlane>
void ReadPlanes(TPVByteReader& in, TPVBitmap& bitmap, int32_t channels, int32_t rowAlign,
                TPVProgressRecord& progress, ReadPlane readPlane) {
  for (int32_t plane = 0; plane < channels && !*progress.Aborting; ++plane) {
    Report(progress, 100 * plane / channels);
    readPlane(in, bitmap, plane, channels, rowAlign);
  }
  Report(progress, 100);
}

bool ReadRawPixels(TStream* stream, TPVBitmap& bitmap, TIOParamsVals& params,
                   TPVProgressRecord& progress) {
  const TPVPixelFormat format = bitmap.Format;
  const uint8_t planar = params.RAWPIXELS_Planar;
  if (stream == nullptr || bitmap.IsEmpty() || params.RAWPIXELS_DataStart < 0) return false;
  switch (format) {
    case pv1g: case pv8p: case pv8g: case pv16g: case pv32f: break;
    case pv24RGB: case pvCMYK: case pvRGB48:
      if (planar > 1) return false;
      break;
    default: return false;  // pvCIELab, pv32RGB: nothing to read them as
  }

  TPVByteReader in(stream);
  progress.Step = 100.0 / bitmap.Height;
  in.Skip(std::min<int64_t>(params.RAWPIXELS_DataStart, in.Left()));
  const int32_t rowAlign = UsableRowAlign(params.RAWPIXELS_RowAlign);
  const bool interleaved = planar == 0 || format == pv1g || format == pv8p || format == pv8g ||
                           format == pv16g || format == pv32f;

  // Rows the data reaches (the first plane's, for planes): only those change.
  const int32_t sampleBits = format == pvRGB48 ? 16 : 8;
  const int64_t firstRowLength = interleaved
                                     ? CalcRowLength(bitmap.Width, bitmap.BitsPerPixel, rowAlign)
                                     : CalcRowLength(bitmap.Width, sampleBits, rowAlign);
  const int64_t rowsReached =
      std::min<int64_t>(bitmap.Height, (in.Left() + firstRowLength - 1) / firstRowLength);

  TPVDataAccessScope access(bitmap, pvdRead | pvdWrite);
  if (interleaved)
    ReadRawPixelRows(in, bitmap, firstRowLength, progress);
  else if (format == pvRGB48)
    ReadPlanes(in, bitmap, 3, rowAlign, progress, ReadRawPixelPlane16);
  else
    ReadPlanes(in, bitmap, format == pvCMYK ? 4 : 3, rowAlign, progress, ReadRawPixelPlane8);

  // The data's first sample is red in channel order 0: pv24RGB keeps blue first, pvRGB48 red.
  const bool redFirstData = params.RAWPIXELS_ChannelOrder == 0;
  for (int32_t y = 0; y < rowsReached; ++y) {
    if (format == pv24RGB && redFirstData) SwapRBInPlace(bitmap.GetScanline(y), bitmap.Width);
    if (format == pvRGB48 && !redFirstData) SwapRB48(bitmap.GetScanline(y), bitmap.Width);
  }
  return true;
}

template <class Sample>
void ReadPlane(TPVByteReader& in, TPVBitmap& bitmap, int32_t plane, int32_t channels,
               int32_t rowAlign) {
  const int64_t rowLength =
      CalcRowLength(bitmap.Width, 8 * sizeof(Sample), UsableRowAlign(rowAlign));
  std::vector<Sample> row(static_cast<size_t>(bitmap.Width));
  const int64_t sampleBytes = int64_t{bitmap.Width} * static_cast<int64_t>(sizeof(Sample));
  for (int32_t y = 0; y < bitmap.Height && in.Left() > 0; ++y) {
    const int64_t got = ReadWhatIsThere(in, row.data(), std::min(rowLength, sampleBytes));
    in.Skip(std::min(rowLength - got, in.Left()));
    auto* samples = reinterpret_cast<Sample*>(bitmap.GetScanline(y));
    const auto whole = static_cast<int32_t>(got / static_cast<int64_t>(sizeof(Sample)));
    for (int32_t x = 0; x < whole; ++x) samples[int64_t{x} * channels + plane] = row[x];
  }
}

}  // namespace

void ReadRawPixelRows(TPVByteReader& Stream, TPVBitmap& Bitmap, int64_t RowLength,
                      TPVProgressRecord& Progress) {
  const int64_t taken = std::min<int64_t>(RowLength, Bitmap.RowBytes);
  for (int32_t y = 0; y < Bitmap.Height && Stream.Left() > 0 && !*Progress.Aborting; ++y) {
    const int64_t got = ReadWhatIsThere(Stream, Bitmap.GetScanline(y), taken);
    Stream.Skip(std::min(RowLength - got, Stream.Left()));
    if (Progress.OnProgress)
      Progress.OnProgress(Progress.Sender, static_cast<int>(Progress.Step * y));
  }
}

void ReadRawPixelPlane8(TPVByteReader& Stream, TPVBitmap& Bitmap, int32_t Plane,
                        int32_t Channels, int32_t RowAlign) {
  ReadPlane<uint8_t>(Stream, Bitmap, Plane, Channels, RowAlign);
}

void ReadRawPixelPlane16(TPVByteReader& Stream, TPVBitmap& Bitmap, int32_t Plane,
                         int32_t Channels, int32_t RowAlign) {
  ReadPlane<uint16_t>(Stream, Bitmap, Plane, Channels, RowAlign);
}

void ReadRawPixelStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                        TPVProgressRecord& Progress) {
  RunInReaderBoundary(Progress, [&] { return ReadRawPixels(Stream, Bitmap, Params, Progress); });
}

}  // namespace calmora
