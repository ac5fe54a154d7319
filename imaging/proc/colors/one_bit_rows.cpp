// OneBitRows: the one-bit rows and their two colours for any picture.
#include "imaging/proc/colors/one_bit_rows.h"

#include "imaging/base/color_helpers.h"
#include "imaging/proc/colors/black_and_white.h"
#include "imaging/proc/colors/indexed_output.h"

namespace calmora {

namespace {

// A pv1g bitmap of the picture's size whose bits are all Set.
std::unique_ptr<TPVBitmap> UniformBits(const TPVBitmap& picture, bool set) {
  auto bits = std::make_unique<TPVBitmap>();
  bits->FileThreshold = picture.FileThreshold;
  if (!bits->Allocate(picture.GetWidth(), picture.GetHeight(), pv1g)) return nullptr;
  bits->Fill(set ? 1 : 0);
  return bits;
}

// The picture's conversion to pv1g on a copy of its pixels (the conversion takes its source's
// alpha plane).
std::unique_ptr<TPVBitmap> Reduced(TPVBitmap& picture) {
  auto copy = std::make_unique<TPVBitmap>();
  copy->FileThreshold = picture.FileThreshold;
  copy->DitherMethod = picture.DitherMethod;
  if (!copy->AssignImage(&picture) || !copy->SetPixelFormat(pv1g)) return nullptr;
  return copy;
}

}  // namespace

TPVOneBitRows OneBitRows(TPVBitmap& Picture, TPVOneBitColors Wanted) {
  TPVOneBitRows rows;
  if (Picture.GetPixelFormat() == pv1g) {
    rows.Bits = &Picture;
    return rows;
  }
  const TPVIndexedOutput output = ChooseIndexedOutput(Picture, 2);
  const TPVColorSurvey& survey = output.Survey;
  const bool fewColors = survey.Read && !survey.TooMany && !survey.Colors.empty();
  if (!fewColors) {
    rows.Made = Reduced(Picture);
  } else {
    rows.OwnColors = output.OwnColors() && Wanted == TPVOneBitColors::Own;
    if (survey.Colors.size() == 2) {
      TPVRGB darker{}, lighter{};
      rows.Made = ExtractTwoColorBitmap(Picture, darker, lighter);
      if (rows.OwnColors) rows.Colors = {darker, lighter};
    } else {
      const TPVRGB only = survey.Colors.front();
      if (rows.OwnColors) rows.Colors = {only, only};
      // Black and white are their own bits; another colour under BlackAndWhite is the nearer.
      rows.Made = UniformBits(Picture, !rows.OwnColors && GrayLevelOf(only) >= 128);
    }
  }
  rows.Bits = rows.Made.get();
  return rows;
}

}  // namespace calmora
