// The pixel work of composing GIF frames on a canvas.
#include "imaging/io/load_save/gif_frame_canvas.h"

#include <algorithm>
#include <cstring>

#include "imaging/params/io_params.h"
#include "imaging/proc/colors/indexed_output.h"
#include "imaging/proc/colors/row_colors.h"

namespace calmora {

namespace {

constexpr TPVRGB kBlack{0, 0, 0};
constexpr TPVRGB kWhite{255, 255, 255};

// Whether the format can hold every colour of the picture without a change.
bool FormatHoldsColors(const TPVBitmap& Picture, TPVPixelFormat Format) {
  switch (Format) {
    case pv24RGB:
      return true;
    case pv1g: {
      const TPVColorSurvey survey = SurveyColors(Picture, 2);
      return survey.Read && !survey.TooMany &&
             std::all_of(survey.Colors.begin(), survey.Colors.end(),
                         [](TPVRGB c) { return c == kBlack || c == kWhite; });
    }
    case pv8p: {
      // The quantiser keeps the colours exactly when they fit its palette.
      const TPVColorSurvey survey = SurveyColors(Picture, 256);
      return survey.Read && !survey.TooMany;
    }
    default:
      return false;
  }
}

// The record's layout as any load of the picture's format gives it.
void DescribeLayout(TPVBitmap& Picture, TIOParamsVals& Params) {
  const TPVPixelFormat format = Picture.GetPixelFormat();
  // The size of the picture; the frame's own size as stored stays the original one.
  Params.Width = Picture.GetWidth();
  Params.Height = Picture.GetHeight();
  Params.BitsPerSample = format == pv1g ? 1 : 8;
  Params.SamplesPerPixel = format == pv24RGB ? 3 : 1;
  if (format == pv24RGB) {
    Params.ColorMap.reset();
    Params.ColorMapCount = 0;
  } else if (format == pv8p) {
    Params.ColorMapCount = Picture.GetPaletteLen();
    Params.ColorMap = std::make_unique<TPVRGB[]>(static_cast<size_t>(Params.ColorMapCount));
    for (int32_t i = 0; i < Params.ColorMapCount; ++i)
      Params.ColorMap[i] = Picture.GetPaletteColor(i);
  }
  TPVBitmap* alpha = Picture.HasAlphaChannel() ? Picture.GetAlphaChannel() : nullptr;
  const bool seeThrough = alpha != nullptr && !alpha->IsOpaqueScan();
  // A colour picture that shows through counts its alpha; one sample a pixel is left to the
  // load's common alpha step.
  if (seeThrough && Params.SamplesPerPixel == 3) Params.SamplesPerPixel = 4;
  // A colour of the picture that is not see-through must not be written as the transparent one.
  Params.GIF_Transparent = seeThrough;
}

}  // namespace

std::unique_ptr<TPVBitmap> KeepCanvasArea(TPVBitmap& Canvas, int32_t X, int32_t Y, int32_t Width,
                                          int32_t Height) {
  auto kept = std::make_unique<TPVBitmap>();
  kept->Location = pvMemory;
  const int32_t width = std::min(Width, Canvas.GetWidth() - X);
  const int32_t height = std::min(Height, Canvas.GetHeight() - Y);
  // An area off the canvas keeps nothing, and nothing is put back.
  if (width < 1 || height < 1) return kept;
  TPVBitmap* alpha = Canvas.GetAlphaChannel();
  if (alpha == nullptr || !kept->Allocate(width, height, pv24RGB)) return nullptr;
  TPVBitmap* keptAlpha = kept->GetAlphaChannel();
  if (keptAlpha == nullptr) return nullptr;
  Canvas.CopyRectTo(*kept, X, Y, 0, 0, width, height);
  alpha->CopyRectTo(*keptAlpha, X, Y, 0, 0, width, height);
  return kept;
}

void PutBackCanvasArea(TPVBitmap& Kept, TPVBitmap& Canvas, int32_t X, int32_t Y) {
  if (Kept.IsEmpty()) return;
  TPVBitmap* alpha = Canvas.GetAlphaChannel();
  TPVBitmap* keptAlpha = Kept.GetAlphaChannel();
  if (alpha == nullptr || keptAlpha == nullptr) return;
  const int32_t width = Kept.GetWidth(), height = Kept.GetHeight();
  Kept.CopyRectTo(Canvas, 0, 0, X, Y, width, height);
  keptAlpha->CopyRectTo(*alpha, 0, 0, X, Y, width, height);
}

bool DrawOpaqueFramePixels(TPVBitmap& Frame, TPVBitmap& Canvas, int32_t X, int32_t Y) {
  TPVBitmap* canvasAlpha = Canvas.GetAlphaChannel();
  if (canvasAlpha == nullptr || Canvas.GetPixelFormat() != pv24RGB) return false;
  const TPVBitmap* frameAlpha = Frame.HasAlphaChannel() ? Frame.GetAlphaChannel() : nullptr;
  const int32_t width = std::min(Frame.GetWidth(), Canvas.GetWidth() - X);
  const int32_t height = std::min(Frame.GetHeight(), Canvas.GetHeight() - Y);
  if (width < 1 || height < 1) return true;
  TRowColorReader colors(Frame);
  if (!colors.CanRead()) return false;
  for (int32_t row = 0; row < height; ++row) {
    const TPVRGB* source = colors.Row(row);
    const uint8_t* shown = frameAlpha != nullptr ? frameAlpha->GetScanline(row) : nullptr;
    uint8_t* target = Canvas.GetScanline(Y + row);
    uint8_t* opacity = canvasAlpha->GetScanline(Y + row);
    if (source == nullptr || target == nullptr || opacity == nullptr ||
        (frameAlpha != nullptr && shown == nullptr))
      return false;
    target += static_cast<size_t>(X) * 3;
    opacity += X;
    if (shown == nullptr) {
      std::memcpy(target, source, static_cast<size_t>(width) * 3);
      std::memset(opacity, 255, static_cast<size_t>(width));
      continue;
    }
    for (int32_t x = 0; x < width; ++x) {
      if (shown[x] == 0) continue;
      std::memcpy(target + static_cast<size_t>(x) * 3, &source[x], 3);
      opacity[x] = 255;
    }
  }
  return true;
}

bool ShowComposedPicture(TPVBitmap& Picture, TPVPixelFormat FrameFormat, TIOParamsVals& Params) {
  if (FrameFormat != Picture.GetPixelFormat() && FormatHoldsColors(Picture, FrameFormat) &&
      !Picture.SetPixelFormat(FrameFormat))
    return false;
  DescribeLayout(Picture, Params);
  return true;
}

}  // namespace calmora
