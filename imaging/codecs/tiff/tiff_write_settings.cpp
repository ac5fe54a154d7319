// PrepareTIFFWrite: the writer's eleven decisions in their order (bilevel or not, palette or
// grey by the output choice, the photometric and sample fixes, the compression table, the
// predictor and the CCITT inversion), ending in what is written and stored back.
#include "imaging/codecs/tiff/tiff_write_settings.h"

#include <algorithm>

#include "imaging/proc/colors/indexed_rows.h"
#include "imaging/proc/colors/one_bit_rows.h"

namespace calmora {

TTIFFWorkBitmap::TTIFFWorkBitmap() = default;
TTIFFWorkBitmap::~TTIFFWorkBitmap() = default;

namespace {

bool IsCCITT(uint16_t tag) { return tag >= 2 && tag <= 4; }
bool IsJPEG(uint16_t tag) { return tag == 6 || tag == 7; }

// The work bitmap becomes a copy of itself in Format.
bool CopyAs(TTIFFWorkBitmap& work, TPVPixelFormat format) {
  auto copy = std::make_unique<TPVBitmap>();
  if (!copy->Assign(work.Bitmap) || !copy->SetPixelFormat(format)) return false;
  work.Copy = std::move(copy);
  work.Bitmap = work.Copy.get();
  return true;
}

// Step 1: the one-bit rows of the picture: indexes into a palette of its own colours
// (TwoColors) when it has one or two that are not black and white, else black and white, which
// a fax coding asks for whatever the colours.
bool MakeOneBit(TTIFFWorkBitmap& work, bool faxCoding, bool& twoColors) {
  TPVOneBitRows rows = OneBitRows(
      *work.Bitmap, faxCoding ? TPVOneBitColors::BlackAndWhite : TPVOneBitColors::Own);
  if (rows.Bits == nullptr) return false;
  twoColors = rows.OwnColors;
  work.Palette[0] = rows.Colors[0];
  work.Palette[1] = rows.Colors[1];
  if (rows.Made != nullptr) {
    work.Copy = std::move(rows.Made);
    work.Bitmap = work.Copy.get();
  }
  return true;
}

// Palette and grey rows are coded with LZW, PackBits, Deflate (asked for by 9 or 10) or not at
// all: fax codings take bilevel rows only, JPEG colour or grey of 8 bits.
uint8_t PaletteCompression(uint8_t compression) {
  const bool kept = compression == 5 || compression == 8 || compression == 9 || compression == 10;
  return kept ? compression : 0;
}

// One sample is written at a depth every reader of palette and grey files takes: 1, 2, 4 or 8
// bits (16 for grey); 3 bits become 4, 5 to 7 become 8, which hold the same entries.
int32_t OneSampleDepth(int32_t bits) {
  if (bits == 1 || bits == 2 || bits == 4 || bits == 16) return bits;
  return bits == 3 ? 4 : 8;
}

uint16_t PhotometricTagOf(uint8_t kind) {
  switch (kind) {
    case 0: return 0;
    case 1: return 1;
    case 3: return 3;
    case 5: return 5;
    case 6: return 6;
    case 7: return 8;
    default: return 2;
  }
}

}  // namespace

bool PrepareTIFFWrite(TPVBitmap& Bitmap, TIOParamsVals& Params, TTIFFWriteContext& Context,
                      TTIFFWorkBitmap& Work) {
  if (Bitmap.IsEmpty() || Bitmap.GetWidth() <= 0 || Bitmap.GetHeight() <= 0) return false;
  Work.Bitmap = &Bitmap;
  int32_t bits = Params.BitsPerSample;
  int32_t samples = Params.SamplesPerPixel;
  int32_t photometric = Params.TIFF_Photometric;
  const uint8_t code = Params.TIFF_Compression;
  uint8_t compression = code;

  // Formats without rows of their own are written from a 24-bit copy; 16-bit grey always as
  // 16-bit grey; a one-sample format asked for several samples as 24-bit colour.
  const TPVPixelFormat given = Bitmap.GetPixelFormat();
  if (given == pv32f || given == pvCIELab || given == pv32RGB) {
    if (!CopyAs(Work, pv24RGB)) return false;
  } else if (given == pv16g) {
    bits = 16;
    samples = 1;
  } else if ((given == pv8g || given == pv8p) && samples != 1) {
    if (!CopyAs(Work, pv24RGB)) return false;
  }
  if (samples == 1) bits = OneSampleDepth(bits);

  // 1. Bilevel output (a palette of the picture's own colours when it has one or two that are
  // not black and white), or a bilevel source written in colour.
  bool twoColors = false;
  if (bits == 1 && samples == 1) {
    if (!MakeOneBit(Work, compression >= 1 && compression <= 4, twoColors)) return false;
    if (twoColors) {
      photometric = 3;
      compression = PaletteCompression(compression);
    }
  } else if (Work.Bitmap->GetPixelFormat() == pv1g) {
    if (!CopyAs(Work, pv24RGB)) return false;
  }
  // 2. Palette or grey entries by the output choice; 16-bit grey keeps its own samples.
  if (samples == 1 && bits >= 2) {
    compression = PaletteCompression(compression);
    if (Work.Bitmap->GetPixelFormat() == pv16g) {
      photometric = 1;
    } else {
      Work.Indexes = std::make_unique<TPVIndexedRows>(*Work.Bitmap, 1 << std::min(bits, 8));
      Work.Palette = Work.Indexes->Palette();
      if (Work.Indexes->Grey()) {
        photometric = 1;
      } else {
        photometric = 3;
        if (bits == 16) bits = 8;
      }
    }
  }
  // 3.-5. Combinations no reader expects.
  if (photometric == 3 && samples > 1) photometric = 2;
  if (bits > 8 && samples != 1) {
    samples = 3;
    bits = 8;
    photometric = 2;
  }
  // Grey rows have one sample: grey asked for with more (grey and alpha, as such a file loads)
  // is written as RGB, which keeps every level and, where the compression allows, the alpha.
  if ((photometric == 0 || photometric == 1) && samples != 1) {
    samples = 3;
    bits = 8;
    photometric = 2;
  }
  if (photometric == 2 && samples == 1 && bits == 1) photometric = 1;
  if (photometric == 6 && compression != 7) photometric = 2;
  if (photometric == 2 && samples > 3) samples = 3;
  // 6. Formats that keep their own layout.
  const TPVPixelFormat format = Work.Bitmap->GetPixelFormat();
  if (format == pvRGB48) {
    samples = 3;
    bits = 16;
    photometric = 2;
  } else if (format == pvCMYK) {
    samples = 4;
    bits = 8;
    photometric = 5;
  }
  // 7. The kind of rows.
  uint8_t kind = 2;
  switch (photometric) {
    case 0:
    case 1: kind = 1; break;
    case 3: kind = 3; break;
    case 5: kind = 5; break;
    case 7: kind = 7; break;
    default: break;
  }
  // 8. The compression table.
  bool invertRows = false;
  Context.Predictor = 1;
  Context.Compression = 1;
  switch (compression) {
    case 1:
    case 2:
    case 3:
    case 4:
      Context.Compression = compression == 1 ? 2 : compression == 4 ? 4 : 3;
      Context.TwoDimensional = compression == 3;
      invertRows = true;
      break;
    case 5:
      Context.LZWCompress =
          Params.TIFF_LZWCompress != nullptr ? Params.TIFF_LZWCompress : DefaultTIFFLZWCompress;
      if (Context.LZWCompress != nullptr) {
        Context.Compression = tiff::kCompressionLZW;
        Context.Predictor = 2;
      }
      break;
    case 6:
    case 7:
      Context.Compression = compression;
      Context.JPEGQuality = Params.TIFF_JPEGQuality;
      Context.JPEGColorSpace = Params.TIFF_JPEGColorSpace;
      switch (Params.TIFF_JPEGColorSpace) {
        case 1: kind = 1; break;
        case 2: kind = 6; break;
        case 3: kind = 5; break;
        default:  // RGB, and YCbCrK, which TIFF has no photometric for, as RGB
          kind = 2;
          Context.JPEGColorSpace = 0;
          break;
      }
      break;
    case 8: Context.Compression = tiff::kCompressionPackBits; break;
    case 9:
    case 10: Context.Compression = tiff::kCompressionDeflateOld; break;
    default: break;
  }
  // 9. CCITT codes only bilevel pictures.
  Context.FillOrder = Params.TIFF_FillOrder;
  const bool bilevel = Work.Bitmap->GetPixelFormat() == pv1g;
  if (IsCCITT(Context.Compression)) {
    if (!bilevel) {
      Context.Compression = 1;
      invertRows = false;
    } else {
      kind = 0;
    }
  }
  if (bilevel && !twoColors && !IsJPEG(Context.Compression) && kind != 0) kind = 1;
  Context.PhotometricKind = kind;
  // 10. The predictor differences 8-bit RGB rows without alpha only.
  if (!(bits == 8 && samples == 3 && kind == 2 && format == pv24RGB &&
        !Work.Bitmap->HasAlphaChannel()))
    Context.Predictor = 1;
  // 11. CCITT codes black as 1: the rows are inverted (on a copy).
  if (invertRows) {
    if (Work.Copy == nullptr && !CopyAs(Work, pv1g)) return false;
    NegateBits(*Work.Bitmap);
  }

  // What is written.
  // Asked only when there is one: asking creates the plane.
  TPVBitmap* alpha = Work.Bitmap->HasAlphaChannel() ? Work.Bitmap->GetAlphaChannel() : nullptr;
  // Every lossless compression keeps the alpha as a fourth sample; JPEG has no room for it and
  // CCITT codes bilevel rows only.
  Context.WriteAlpha = (format == pv24RGB || format == pvRGB48) && kind == 2 && alpha != nullptr &&
                       !alpha->Opaque && !IsJPEG(Context.Compression) &&
                       !IsCCITT(Context.Compression);
  if (IsJPEG(Context.Compression)) {
    Context.BitsPerSample = 8;
    samples = kind == 1 ? 1 : kind == 5 ? 4 : 3;
  } else if (bilevel) {
    Context.BitsPerSample = 1;
    samples = 1;
  } else if (kind == 1 || kind == 3) {
    Context.BitsPerSample = format == pv16g ? 16 : bits;
    samples = 1;
  } else if (kind == 5) {
    Context.BitsPerSample = 8;
    samples = 4;
  } else if (format == pvRGB48) {
    Context.BitsPerSample = 16;
    samples = Context.WriteAlpha ? 4 : 3;
  } else {
    Context.BitsPerSample = 8;
    samples = Context.WriteAlpha ? 4 : 3;
  }
  Context.Indexes = Work.Indexes.get();
  Context.Params = &Params;

  switch (Context.Compression) {
    case 1: Params.TIFF_Compression = 0; break;
    case 2: Params.TIFF_Compression = 1; break;
    case 3: Params.TIFF_Compression = Context.TwoDimensional ? 3 : 2; break;
    case tiff::kCompressionPackBits: Params.TIFF_Compression = 8; break;
    case tiff::kCompressionDeflateOld: Params.TIFF_Compression = code == 10 ? 10 : 9; break;
    default: Params.TIFF_Compression = static_cast<uint8_t>(Context.Compression); break;
  }
  Params.TIFF_Photometric = static_cast<uint8_t>(PhotometricTagOf(kind));
  Params.BitsPerSample = Context.BitsPerSample;
  Params.SamplesPerPixel = samples;
  return true;
}

}  // namespace calmora
