// TPVQuantizer: choosing the path for an image, filling the palette and mapping colours.
#include "imaging/proc/colors/quantizer.h"

#include <algorithm>

namespace calmora {

int32_t QuantizerAlgorithm = -1;
int32_t NeuQuantQuality = -1;

namespace {

// The box splitter has 256 boxes; past that the network serves.
int32_t ChooseAlgorithm(int32_t numColors) {
  // With the setting at -1, 100 colours pick the box splitter (1) and 200 the network (0); a
  // setting of 1 picks the box splitter; any other value leaves 0.
  int32_t algorithm = 0;
  if (QuantizerAlgorithm == -1)
    algorithm = numColors < 128 ? 1 : 0;
  else if (QuantizerAlgorithm == 1)
    algorithm = 1;
  // Asking for more colours than the box splitter has boxes falls back to the network even when 1
  // was chosen. For example, setting 1 with 300 colours gives 0.
  return algorithm == 1 && numColors > kMedianCutMaxBoxes ? 0 : algorithm;
}

}  // namespace

TPVQuantizer::TPVQuantizer(const TPVBitmap& bitmap, TPVRGB* Palette, int32_t numColors)
    : TPVQuantizer(bitmap, Palette, ChooseIndexedOutput(bitmap, numColors)) {}

TPVQuantizer::TPVQuantizer(const TPVBitmap& bitmap, TPVRGB* Palette,
                           const TPVIndexedOutput& Output)
    : NumColors(Output.Levels), Bitmap(bitmap) {
  // The branches run in a fixed order: grey ramp, then the picture's own indexes, then its
  // surveyed exact colours. Only a pv24RGB picture reaches a quantiser, so any other format with
  // too many colours ends with no lookup at all, and RGBIndex then answers 0.
  const TPVColorSurvey& survey = Output.Survey;
  IsGrey = Output.GreyRamp;
  // With no levels every lookup stays empty, which matches RGBIndex's early return of 0.
  if (NumColors < 1) return;
  if (IsGrey) {
    greyIndex_ = std::make_unique<TGreyRampIndex>(NumColors);
    if (Palette)
      for (int32_t i = 0; i < NumColors; ++i) {
        const uint8_t level = GreyRampLevel(i, NumColors);
        Palette[i] = TPVRGB{level, level, level};
      }
  } else if (Output.OwnIndexes) {
    if (Palette)
      for (int32_t i = 0; i < NumColors; ++i) Palette[i] = Bitmap.GetPaletteColor(i);
    bitmapPalette_ = std::make_unique<TPVExactColors>();
    // The lookup covers the whole palette, not just the first NumColors entries, so any index the
    // rows hold can be found.
    for (int32_t i = 0; i < Bitmap.GetPaletteLen(); ++i)
      bitmapPalette_->Add(Bitmap.GetPaletteColor(i));  // the first of equal entries stays
  } else if (survey.Read && !survey.TooMany) {
    ExactColors = std::make_unique<TPVExactColors>();
    for (const TPVRGB& c : survey.Colors) ExactColors->Add(c);
    // The palette takes the survey's order, the same order the colours were added to ExactColors.
    if (Palette) std::copy(survey.Colors.begin(), survey.Colors.end(), Palette);
  } else if (Bitmap.GetPixelFormat() == pv24RGB) {
    Algorithm = ChooseAlgorithm(NumColors);
    if (Algorithm == 0)
      State = NeuQuantCreate(Bitmap, Palette, NeuQuantQuality, NumColors);
    else
      State = MedianCutCreate(Bitmap, Palette, NumColors);
  }
}

const TNeuQuantState* TPVQuantizer::NeuQuant() const {
  // get_if yields null when the variant holds the other quantiser or none.
  const auto* state = std::get_if<std::unique_ptr<TNeuQuantState>>(&State);
  return state ? state->get() : nullptr;
}

const TMedianCutState* TPVQuantizer::MedianCut() const {
  const auto* state = std::get_if<std::unique_ptr<TMedianCutState>>(&State);
  return state ? state->get() : nullptr;
}

int32_t TPVQuantizer::RGBIndex(TPVRGB Color) const {
  if (NumColors < 1) return 0;
  if (ExactColors) return ExactColors->IndexOf(Color);
  if (IsGrey) return greyIndex_->Nearest(Color.r);
  if (const TNeuQuantState* network = NeuQuant()) return NeuQuantIndex(*network, Color);
  if (const TMedianCutState* boxes = MedianCut()) return MedianCutIndex(*boxes, Color);
  if (bitmapPalette_) {
    const int32_t index = bitmapPalette_->IndexOf(Color);
    return index >= 0 ? index : Bitmap.GetPaletteLen();
  }
  return 0;
}

}  // namespace calmora
