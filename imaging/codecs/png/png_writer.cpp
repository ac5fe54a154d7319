// WritePNGStream: a bitmap as a PNG. The caller's bitmap is only read: images in formats the
// rows cannot be taken from are written from a private copy. Every call into libpng is guarded;
// a libpng error becomes EInvalidGraphic once the structures are released.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/png/png_codec.h"
#include "imaging/codecs/png/png_glue.h"
#include "imaging/core/bitmap/bitmap_internal.h"
#include "imaging/proc/colors/color_reduction.h"
#include "imaging/proc/colors/indexed_rows.h"
#include "imaging/proc/colors/one_bit_rows.h"

namespace calmora {

namespace {

// The same message is thrown for every libpng failure in this file, whether at creation, setup, a
// row or the end, not only when the structures are created.
constexpr const char* kCreateError = "Error on creating PNG";

// Write and info structures, released on every path.
struct Encoder {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  ~Encoder() {
    // The info structure is passed only once it exists, so a failure between the two creations
    // still frees the write structure on its own.
    if (Png) png_destroy_write_struct(&Png, Info ? &Info : nullptr);
  }
};

// What the rows carry. TwoColors: the one-bit rows of a picture of one or two colours that are
// not black and white, as indexes into a palette of those colours.
enum class Kind { Grey1, TwoColors, Grey8, Grey16, Palette, PaletteAlpha, RGB, RGBA };

// The weights add up to 256, so the shift keeps the result in 0..255: white (255,255,255) gives
// 255*256>>8 = 255, and (200,200,200) gives 200.
uint8_t GreyLevel(TPVRGB c) {
  return static_cast<uint8_t>((c.r * 77 + c.g * 151 + c.b * 28) >> 8);
}

// Counts every row but calls back only when the truncated percent changes: with 400 rows and one
// pass the step is 0.25, so the callback fires on rows 1, 4, 8 and so on.
void SendProgress(TPVProgressRecord& progress, int32_t& lastPercent) {
  ++progress.Value;
  if (!progress.OnProgress) return;
  const int32_t percent = static_cast<int32_t>(std::trunc(progress.Value * progress.Step));
  if (percent == lastPercent) return;
  lastPercent = percent;
  progress.OnProgress(progress.Sender, percent);
}

// A private copy of the bitmap in the format; null when it cannot be had.
std::unique_ptr<TPVBitmap> CopyAs(TPVBitmap& bitmap, TPVPixelFormat format) {
  auto copy = std::make_unique<TPVBitmap>();
  // Assign or SetPixelFormat failing gives null, and the caller treats that as an abort.
  if (!copy->Assign(&bitmap) || !copy->SetPixelFormat(format)) return nullptr;
  return copy;
}

void WriteBody(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
               TPVProgressRecord& Progress, const TPVMask* Mask) {
  // WritePNGStream always sets this pointer, borrowing a local flag when the caller gave none.
  bool& aborting = *Progress.Aborting;
  if (aborting) return;
  const int32_t width = Bitmap.GetWidth();
  const int32_t height = Bitmap.GetHeight();
  // An empty or sizeless bitmap ends the save as aborted without throwing.
  if (Bitmap.IsEmpty() || width <= 0 || height <= 0) {
    aborting = true;
    return;
  }
  int32_t bits = Params.BitsPerSample;
  const int32_t samples = Params.SamplesPerPixel;
  // A one-sample depth other than 1, 8 or 16 is written as 8 bits; a request for 4 gives 8.
  if (samples == 1 && bits != 1 && bits != 8 && bits != 16) bits = 8;
  // Alpha is used only from an 8-bit mask that has some unset entry and covers the whole bitmap.
  const bool hasAlpha = Mask && Mask->BitsPerPixel == 8 && !Mask->AllSet &&
                        Mask->Width >= width && Mask->Height >= height;
  const TPVPixelFormat own = Bitmap.GetPixelFormat();

  // The working bitmap: the caller's own when its rows serve, else a private copy.
  std::unique_ptr<TPVBitmap> copy;
  bool needCopy = false;
  Kind kind = Kind::RGB;
  const bool rowsServe = own == pv24RGB || own == pv8p || own == pv8g;
  std::array<TPVRGB, 2> twoColors{};
  // One bit per sample wins over the sample count; any converted rows OneBitRows makes become the
  // working bitmap.
  if (bits == 1) {
    TPVOneBitRows rows = OneBitRows(Bitmap);
    if (rows.Bits == nullptr) {
      aborting = true;
      return;
    }
    kind = rows.OwnColors ? Kind::TwoColors : Kind::Grey1;
    twoColors = rows.Colors;
    copy = std::move(rows.Made);
  } else if (samples != 1) {
    kind = hasAlpha ? Kind::RGBA : Kind::RGB;
    // RGB rows go to libpng exactly as the scanline holds them, so they must come from pv24RGB.
    needCopy = own != pv24RGB;
  } else if (hasAlpha) {
    kind = Kind::PaletteAlpha;
    needCopy = !rowsServe;
  } else if (bits == 16 && own == pv16g) {
    kind = Kind::Grey16;
  } else {
    kind = Kind::Palette;  // or grey, when the output choice says the picture is grey
    needCopy = !rowsServe;
  }
  if (needCopy && !copy) copy = CopyAs(Bitmap, pv24RGB);
  if (needCopy && !copy) {
    aborting = true;
    return;
  }
  // From here on every row is read from this bitmap and never from the caller's when a copy
  // exists.
  TPVBitmap* work = copy ? copy.get() : &Bitmap;
  const TPVPixelFormat format = work->GetPixelFormat();

  // Palette and grey entries by the output choice; with alpha, entry 0 is the transparent one
  // and the picture's entries follow it.
  std::unique_ptr<TPVIndexedRows> entries;
  int32_t colors = 0;
  if (kind == Kind::Palette) {
    colors = 256;
    entries = std::make_unique<TPVIndexedRows>(*work, colors);
    // The grey choice needs no palette; the same entries then give one level per pixel.
    if (entries->Grey()) kind = bits == 16 ? Kind::Grey16 : Kind::Grey8;
  } else if (kind == Kind::PaletteAlpha) {
    // The palette is limited to 255 entries so the transparent entry 0 still fits within 256.
    colors = 255;
    entries = std::make_unique<TPVIndexedRows>(*work, colors);
  }

  Encoder e;
  PNGWriteTarget target{Stream, &aborting};
  bool libpngFailed = false;
  // libpngFailed is given to the handlers as their pointer and is checked after each guarded call,
  // along with the guard's answer.
  e.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &libpngFailed, PNGWriteError,
                                  PNGWriteWarning);
  // Throwing here leaves cleanup to the Encoder, which frees only what was created.
  if (!e.Png) throw EInvalidGraphic(kCreateError);
  e.Info = png_create_info_struct(e.Png);
  if (!e.Info) throw EInvalidGraphic(kCreateError);
  png_structp png = e.Png;
  png_infop info = e.Info;

  int colorType = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  switch (kind) {
    case Kind::Grey1: colorType = PNG_COLOR_TYPE_GRAY; depth = 1; break;
    case Kind::TwoColors: colorType = PNG_COLOR_TYPE_PALETTE; depth = 1; break;
    case Kind::Grey8: colorType = PNG_COLOR_TYPE_GRAY; break;
    case Kind::Grey16: colorType = PNG_COLOR_TYPE_GRAY; depth = 16; break;
    case Kind::Palette:
    case Kind::PaletteAlpha: colorType = PNG_COLOR_TYPE_PALETTE; break;
    case Kind::RGB: break;
    case Kind::RGBA: colorType = PNG_COLOR_TYPE_RGB_ALPHA; break;
  }
  const TPVRGB background = Params.PNG_Background;
  std::array<png_color, 256> plte{};
  int plteCount = 0;
  if (kind == Kind::Palette) {
    for (int32_t i = 0; i < 256; ++i) {
      const TPVRGB c = entries->Palette()[i];
      plte[i] = {c.r, c.g, c.b};
    }
    plteCount = 256;
  } else if (kind == Kind::TwoColors) {
    for (int32_t i = 0; i < 2; ++i) plte[i] = {twoColors[i].r, twoColors[i].g, twoColors[i].b};
    plteCount = 2;
  } else if (kind == Kind::PaletteAlpha) {
    // The background colour fills entry 0, which the tRNS call below makes fully transparent.
    plte[0] = {background.r, background.g, background.b};
    for (int32_t i = 0; i < colors; ++i) {
      const TPVRGB c = entries->Palette()[i];
      plte[i + 1] = {c.r, c.g, c.b};
    }
    plteCount = colors + 1;
  }
  png_color_16 bkgd{};
  if (kind == Kind::Palette) {
    bkgd.index = entries->IndexOf(background);
  } else if (kind == Kind::PaletteAlpha) {
    // The index is shifted by one past the leading transparent entry.
    bkgd.index = static_cast<png_byte>(1 + entries->IndexOf(background));
  } else if (kind == Kind::TwoColors) {
    bkgd.index = static_cast<png_byte>(NearestPaletteIndex(twoColors.data(), 2, background));
  } else if (kind == Kind::Grey1) {
    // One-bit grey keeps only the top half: a level of 200 gives 1 and 100 gives 0.
    bkgd.gray = GreyLevel(background) >= 128 ? 1 : 0;
  } else if (kind == Kind::Grey8) {
    bkgd.gray = GreyLevel(background);
  } else if (kind == Kind::Grey16) {
    // Multiplying by 257 maps 255 to 65535 and 0 to 0.
    bkgd.gray = static_cast<png_uint_16>(GreyLevel(background) * 257);
  } else {
    bkgd.red = background.r;
    bkgd.green = background.g;
    bkgd.blue = background.b;
  }
  // Keys without values are not written; nor are keys libpng would refuse.
  std::vector<png_text> texts;
  // Keys without a matching value, and values without a key, are dropped.
  const size_t pairs = std::min(Params.PNG_TextKeys.size(), Params.PNG_TextValues.size());
  for (size_t i = 0; i < pairs; ++i) {
    const std::string& key = Params.PNG_TextKeys[i];
    // PNG keywords must be 1 to 79 bytes long.
    if (key.empty() || key.size() > 79) continue;
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>(key.c_str());
    text.text = const_cast<char*>(Params.PNG_TextValues[i].c_str());
    text.text_length = Params.PNG_TextValues[i].size();
    texts.push_back(text);
  }
  const uint32_t metresX = PNGDpiToMetres(Params.DpiX);
  const uint32_t metresY = PNGDpiToMetres(Params.DpiY);
  int passes = 1;
  // Every setup call runs under one guard; if libpng stops early, passes keeps its value of 1 but
  // the throw below ends the save.
  const bool set = PNGGuarded(png, [&] {
    png_set_write_fn(png, &target, PNGWriteData, PNGFlushData);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 depth, colorType,
                 Params.PNG_Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (plteCount > 0) png_set_PLTE(png, info, plte.data(), plteCount);
    if (kind == Kind::PaletteAlpha) {
      png_byte transparent = 0;
      png_set_tRNS(png, info, &transparent, 1, nullptr);
    }
    // pHYs is written only when both resolutions convert to a positive value.
    if (metresX > 0 && metresY > 0) {
      png_set_pHYs(png, info, metresX, metresY, PNG_RESOLUTION_METER);
    }
    switch (Params.PNG_Filter) {
      case 0: png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE); break;
      case 1: png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB); break;
      case 2: png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH); break;
      // Any other filter value leaves libpng's own filter choice in place.
      default: break;
    }
    png_set_bKGD(png, info, &bkgd);
    png_set_compression_level(png, std::clamp(Params.PNG_Compression, 0, 9));
    if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
    png_write_info(png, info);
    // Rows here hold blue before red, which png_set_bgr reverses; png_set_swap makes libpng take
    // each 16-bit sample low byte first.
    if (kind == Kind::RGB || kind == Kind::RGBA) png_set_bgr(png);
    if (kind == Kind::Grey16) png_set_swap(png);
    // Adam7 gives 7 passes and every pass sends each row, so the progress step below is divided by
    // height times passes.
    passes = png_set_interlace_handling(png);
  });
  if (!set || libpngFailed) {
    aborting = true;
    throw EInvalidGraphic(kCreateError);
  }

  // One byte per pixel serves the palette, grey and alpha rows; Grey1, TwoColors and RGB send the
  // scanline itself and leave this buffer unused.
  size_t rowBytes = static_cast<size_t>(width);
  if (kind == Kind::RGBA) rowBytes *= 4;
  if (kind == Kind::Grey16) rowBytes *= 2;
  std::vector<uint8_t> row(rowBytes);
  std::vector<uint8_t> levels(kind == Kind::Grey16 ? size_t(width) : 0);
  Progress.Step = 100.0 / (static_cast<double>(height) * passes);
  Progress.Value = 0;
  int32_t lastPercent = -1;
  // The read access lasts through every pass and ends when the function returns.
  TPVDataAccessScope access(*work, pvdRead);
  for (int pass = 0; pass < passes && !aborting; ++pass) {
    for (int32_t y = 0; y < height && !aborting; ++y) {
      // The cast selects the read-only scanline overload.
      const uint8_t* line = static_cast<const TPVBitmap*>(work)->GetScanline(y);
      const uint8_t* alpha = hasAlpha ? Mask->GetRow(y) : nullptr;
      const uint8_t* out = row.data();
      switch (kind) {
        case Kind::Grey1:
        case Kind::TwoColors:
        case Kind::RGB: out = line; break;
        case Kind::Grey8:
        case Kind::Palette: entries->Row(y, row.data()); break;
        case Kind::Grey16:
          if (format == pv16g) {
            out = line;
          } else {
            entries->Row(y, levels.data());
            for (int32_t x = 0; x < width; ++x) {
              // Each 8-bit level is spread to 16 bits: 128 becomes 32896.
              const auto v = static_cast<uint16_t>(levels[x] * 257);
              std::memcpy(&row[2 * size_t(x)], &v, 2);
            }
          }
          break;
        case Kind::PaletteAlpha:
          entries->Row(y, row.data());
          for (int32_t x = 0; x < width; ++x)
            row[x] = alpha[x] != 255 ? 0 : static_cast<uint8_t>(row[x] + 1);
          break;
        case Kind::RGBA:
          for (int32_t x = 0; x < width; ++x) {
            std::memcpy(&row[4 * size_t(x)], line + 3 * size_t(x), 3);
            row[4 * size_t(x) + 3] = alpha[x];
          }
          break;
      }
      // Each row is guarded on its own, so a libpng error mid-image throws with the rows already
      // sent left in the stream.
      if (!PNGGuarded(png, [&] { png_write_row(png, out); }) || libpngFailed) {
        aborting = true;
        throw EInvalidGraphic(kCreateError);
      }
      SendProgress(Progress, lastPercent);
    }
  }
  // The end chunk is skipped after an abort; the Encoder still frees the structures.
  if (!aborting && (!PNGGuarded(png, [&] { png_write_end(png, nullptr); }) || libpngFailed)) {
    aborting = true;
    throw EInvalidGraphic(kCreateError);
  }
}

}  // namespace

void WritePNGStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                    TPVProgressRecord& Progress, const TPVMask* Mask) {
  bool local = false;
  // A local flag is lent only for this call and the pointer is reset to null on every way out.
  const bool ownFlag = !Progress.Aborting;
  if (ownFlag) Progress.Aborting = &local;
  try {
    WriteBody(Stream, Bitmap, Params, Progress, Mask);
  } catch (const EInvalidGraphic&) {
    *Progress.Aborting = true;
    if (ownFlag) Progress.Aborting = nullptr;
    // The abort flag is set before EInvalidGraphic passes on to the caller.
    throw;
  } catch (...) {
    // Anything else (no memory, a failing file-stored row) ends the save as aborted.
    *Progress.Aborting = true;
  }
  if (ownFlag) Progress.Aborting = nullptr;
}

// Adapts the stream reference to the pointer form.
void WritePNGForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, const TPVMask* Mask) {
  WritePNGStream(&Stream, Bitmap, Params, Progress, Mask);
}

}  // namespace calmora
