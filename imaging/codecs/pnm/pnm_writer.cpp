// WritePXMStream: picks P4, P5 or P6 (8 or 16 bits) from the record and the picture,
// writes the header with the record's comments between magic and width, then the rows. A
// bitmap whose format the chosen form does not read is written through a private copy.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "imaging/base/bit_helpers.h"
#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/pnm/pnm_codec.h"
#include "imaging/core/bitmap/bitmap_internal.h"
#include "imaging/core/color/color_rows.h"
#include "imaging/proc/colors/indexed_output.h"
#include "imaging/proc/colors/one_bit_rows.h"

namespace calmora {

namespace {

enum class PXMForm { kNone, kBits, kGray, kColor16FromRGB, kColor16, kColor8 };

// One sample per pixel is the record's wish, the picture's colours decide: P4 holds black and
// white only and P5 greys only, so a picture of other colours is written P6. OneBit: the
// picture's one-bit rows when one bit is asked for.
PXMForm FormOf(const TPVBitmap& bitmap, const TIOParamsVals& params,
               const TPVOneBitRows* oneBit) {
  const int32_t bits = params.BitsPerSample;
  const int32_t samples = params.SamplesPerPixel;
  if (bitmap.Format == pv1g) return PXMForm::kBits;
  if (oneBit != nullptr && !oneBit->OwnColors) return PXMForm::kBits;
  if (bits == 8 && samples == 1 &&
      ChooseIndexedOutput(bitmap, 256).Kind == TPVIndexedKind::Grey)
    return PXMForm::kGray;
  if (bits == 16 && samples == 3 && bitmap.Format == pv24RGB) return PXMForm::kColor16FromRGB;
  if (bitmap.Format == pvRGB48) return PXMForm::kColor16;
  // A colour picture asked for one or eight bits of one sample: colour.
  const bool oneSampleAsked = samples == 1 && (bits == 1 || bits == 8);
  if ((bits == 8 && samples == 3) || oneSampleAsked || bitmap.Format == pv24RGB)
    return PXMForm::kColor8;
  return PXMForm::kNone;
}

std::string HeaderText(PXMForm form, const TPVBitmap& bitmap, const TIOParamsVals& params) {
  std::string text = form == PXMForm::kBits ? "P4 " : form == PXMForm::kGray ? "P5 " : "P6 ";
  for (const std::string& line : params.PXM_Comments) text += "\n# " + line + "\n";
  text += std::to_string(bitmap.Width) + " " + std::to_string(bitmap.Height);
  if (form == PXMForm::kGray || form == PXMForm::kColor8) text += " 255";
  if (form == PXMForm::kColor16FromRGB || form == PXMForm::kColor16) text += " 65535";
  return text + "\n";
}

// The format the form reads its rows from.
TPVPixelFormat SourceFormat(PXMForm form) {
  switch (form) {
    case PXMForm::kBits: return pv1g;
    case PXMForm::kColor16: return pvRGB48;
    default: return pv24RGB;
  }
}

// Big-endian 16-bit samples from pixels of 8 bits (times 257) or of 16 bits.
void PutWord(uint8_t* out, uint16_t value) {
  out[0] = static_cast<uint8_t>(value >> 8);
  out[1] = static_cast<uint8_t>(value);
}

void MakeRow(PXMForm form, const uint8_t* line, int32_t width, std::vector<uint8_t>& row,
             TIOParamsVals& params) {
  switch (form) {
    case PXMForm::kBits:
      for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(~line[i]);
      break;
    case PXMForm::kGray:
      ConvertColorRowProc(line, clBGR24, row.data(), clGray8, width, &params);
      break;
    case PXMForm::kColor16FromRGB: {
      const auto* pixels = reinterpret_cast<const TPVRGB*>(line);
      for (int32_t x = 0; x < width; ++x) {
        PutWord(&row[6 * x], static_cast<uint16_t>(pixels[x].r * 257));
        PutWord(&row[6 * x + 2], static_cast<uint16_t>(pixels[x].g * 257));
        PutWord(&row[6 * x + 4], static_cast<uint16_t>(pixels[x].b * 257));
      }
      break;
    }
    case PXMForm::kColor16: {
      const auto* pixels = reinterpret_cast<const TPVRGB48*>(line);
      for (int32_t x = 0; x < width; ++x) {
        PutWord(&row[6 * x], pixels[x].r);
        PutWord(&row[6 * x + 2], pixels[x].g);
        PutWord(&row[6 * x + 4], pixels[x].b);
      }
      break;
    }
    default: CopySwapRB(row.data(), line, width); break;
  }
}

int64_t RowBytesOf(PXMForm form, int32_t width) {
  switch (form) {
    case PXMForm::kBits: return (int64_t{width} + 7) / 8;
    case PXMForm::kGray: return width;
    case PXMForm::kColor8: return int64_t{width} * 3;
    default: return int64_t{width} * 6;
  }
}

bool WritePXM(TStream* stream, TPVBitmap& bitmap, TIOParamsVals& params,
              TPVProgressRecord& progress) {
  if (stream == nullptr || bitmap.IsEmpty()) return false;
  // The black and white of one bit by the output choice (which keeps a picture of black alone
  // black), or P6 for its own other colours.
  TPVOneBitRows oneBit;
  const bool oneBitAsked = params.BitsPerSample == 1 && params.SamplesPerPixel == 1;
  if (oneBitAsked) {
    oneBit = OneBitRows(bitmap);
    if (oneBit.Bits == nullptr) return false;
  }
  const PXMForm form = FormOf(bitmap, params, oneBitAsked ? &oneBit : nullptr);
  if (form == PXMForm::kNone) return false;
  const int64_t rowBytes = RowBytesOf(form, bitmap.Width);
  if (rowBytes > std::numeric_limits<int32_t>::max()) return false;

  TPVDataAccessScope readOnly(bitmap, pvdRead);
  std::unique_ptr<TPVBitmap> copy;
  const TPVBitmap* source = &bitmap;
  if (form == PXMForm::kBits && oneBitAsked) {
    source = oneBit.Bits;
  } else if (bitmap.Format != SourceFormat(form)) {
    copy = std::make_unique<TPVBitmap>();
    if (!copy->AssignImage(&bitmap) || !copy->SetPixelFormat(SourceFormat(form))) return false;
    source = copy.get();
  }

  bool& aborting = *progress.Aborting;
  const std::string header = HeaderText(form, bitmap, params);
  SafeStreamWrite(stream, aborting, header.data(), static_cast<int32_t>(header.size()));
  progress.Step = 100.0 / bitmap.Height;
  progress.Value = 0;
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
  for (int32_t y = 0; y < bitmap.Height && !aborting; ++y) {
    MakeRow(form, source->GetScanline(y), bitmap.Width, row, params);
    SafeStreamWrite(stream, aborting, row.data(), static_cast<int32_t>(rowBytes));
    ++progress.Value;
    if (progress.OnProgress)
      progress.OnProgress(progress.Sender, static_cast<int>(progress.Value * progress.Step));
  }
  return !aborting;
}

}  // namespace

void WritePXMStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                    TPVProgressRecord& Progress) {
  RunInReaderBoundary(Progress, [&] { return WritePXM(Stream, Bitmap, Params, Progress); });
}

}  // namespace calmora
