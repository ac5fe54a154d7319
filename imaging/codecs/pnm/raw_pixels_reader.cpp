// ReadRawPixelStream: headerless pixels into a bitmap the caller sized and formatted, as
// interleaved rows or one plane per channel, rows aligned to the record's bit count. What the
// stream lacks stays as the bitmap held it.
#include <algorithm>
#include <cstdint>
#include <climits>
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
// bytes is taken to the next whole byte. 0 when that passes int32, where no row length can be
// computed.
int32_t UsableRowAlign(int32_t rowAlign) {
  if (rowAlign < 8) return 8;
  const int64_t bits = (int64_t{rowAlign} + 7) / 8 * 8;
  return bits > INT32_MAX ? 0 : static_cast<int32_t>(bits);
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

// Planes one after the other, with the progress reported before each and at the end; with
// Reversed, the first of three planes fills the third sample of each pixel and the third the
// first.
template <class ReadPlane>
void ReadPlanes(TPVByteReader& in, TPVBitmap& bitmap, int32_t channels, int32_t rowAlign,
                bool reversed, TPVProgressRecord& progress, ReadPlane readPlane) {
  for (int32_t plane = 0; plane < channels && !*progress.Aborting; ++plane) {
    Report(progress, 100 * plane / channels);
    readPlane(in, bitmap, reversed ? channels - 1 - plane : plane, channels, rowAlign);
  }
  Report(progress, 100);
}

// ReadRawPixelRows for three-sample pixels whose data hold the samples in the bitmap's reverse
// order: each byte read goes to its sample's place, so a row the stream ends in keeps the
// bytes it never got, the rest of a partly read pixel included.
void ReadReversedRows(TPVByteReader& in, TPVBitmap& bitmap, int64_t rowLength, int32_t sampleBytes,
                      TPVProgressRecord& progress) {
  const int64_t pixelBytes = 3 * int64_t{sampleBytes};
  const int64_t taken = std::min(rowLength, bitmap.Width * pixelBytes);
  std::vector<uint8_t> row(static_cast<size_t>(taken));
  for (int32_t y = 0; y < bitmap.Height && in.Left() > 0 && !*progress.Aborting; ++y) {
    const int64_t got = ReadWhatIsThere(in, row.data(), taken);
    in.Skip(std::min(rowLength - got, in.Left()));
    uint8_t* target = bitmap.GetScanline(y);
    const auto whole = static_cast<int32_t>(got / pixelBytes);
    if (sampleBytes == 1) {
      CopySwapRB(target, row.data(), whole);
    } else {
      std::copy_n(row.data(), whole * pixelBytes, target);
      SwapRB48(target, whole);
    }
    for (int64_t i = whole * pixelBytes; i < got; ++i) {
      const int64_t sample = (i - whole * pixelBytes) / sampleBytes;
      target[i + (2 - 2 * sample) * sampleBytes] = row[static_cast<size_t>(i)];
    }
    if (progress.OnProgress)
      progress.OnProgress(progress.Sender, static_cast<int>(progress.Step * y));
  }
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

  const int32_t rowAlign = UsableRowAlign(params.RAWPIXELS_RowAlign);
  // Refused, not read as rows of no length: nothing would change and the read would pass.
  if (rowAlign == 0) return false;

  TPVByteReader in(stream);
  progress.Step = 100.0 / bitmap.Height;
  in.Skip(std::min<int64_t>(params.RAWPIXELS_DataStart, in.Left()));
  const bool interleaved = planar == 0 || format == pv1g || format == pv8p || format == pv8g ||
                           format == pv16g || format == pv32f;
  // The data's first sample is red in channel order 0: pv24RGB keeps blue first, pvRGB48 red.
  const bool redFirstData = params.RAWPIXELS_ChannelOrder == 0;
  const bool reversed =
      (format == pv24RGB && redFirstData) || (format == pvRGB48 && !redFirstData);
  const int32_t sampleBytes = format == pvRGB48 ? 2 : 1;

  TPVDataAccessScope access(bitmap, pvdRead | pvdWrite);
  if (interleaved) {
    const int64_t rowLength = CalcRowLength(bitmap.Width, bitmap.BitsPerPixel, rowAlign);
    if (reversed)
      ReadReversedRows(in, bitmap, rowLength, sampleBytes, progress);
    else
      ReadRawPixelRows(in, bitmap, rowLength, progress);
  } else if (format == pvRGB48) {
    ReadPlanes(in, bitmap, 3, rowAlign, reversed, progress, ReadRawPixelPlane16);
  } else {
    ReadPlanes(in, bitmap, format == pvCMYK ? 4 : 3, rowAlign, reversed, progress,
               ReadRawPixelPlane8);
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
