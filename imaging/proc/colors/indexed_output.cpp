// The colour survey of a picture and the choice of black and white, grey or palette output.
#include "imaging/proc/colors/indexed_output.h"

#include <array>

#include "imaging/proc/colors/exact_colors.h"
#include "imaging/proc/colors/grey_ramp.h"
#include "imaging/proc/colors/row_colors.h"

namespace calmora {

namespace {

bool IsGrey(TPVRGB c) { return c.r == c.g && c.g == c.b; }

// Every pixel grey: each byte equals the next but for a pixel's last. A block of 16 pixels is
// compared with itself one byte on, without a way out on the first difference, so that the
// loop is vectorised and a grey picture (the only one read to its end) goes at about the speed
// of a copy.
bool AllGrey(const TPVRGB* pixels, int32_t count) {
  constexpr size_t kBlock = 48;
  static constexpr auto kSameAsNext = [] {
    std::array<uint8_t, kBlock> mask{};
    for (size_t k = 0; k < kBlock; ++k) mask[k] = k % 3 == 2 ? 0 : 0xFF;
    return mask;
  }();
  const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
  const size_t size = size_t(count) * 3;
  uint8_t differs = 0;
  size_t at = 0;
  // A block reads one byte past itself: the next pixel's first, which its mask leaves out.
  for (; at + kBlock < size; at += kBlock)
    for (size_t k = 0; k < kBlock; ++k)
      differs |= static_cast<uint8_t>((bytes[at + k] ^ bytes[at + k + 1]) & kSameAsNext[k]);
  for (; at < size; at += 3)
    differs |= static_cast<uint8_t>((bytes[at] ^ bytes[at + 1]) | (bytes[at + 1] ^ bytes[at + 2]));
  return differs == 0;
}

bool HoldsGreysOnly(TPVPixelFormat format) {
  return format == pv1g || format == pv8g || format == pv16g || format == pv32f;
}

// A pv8p palette that is the ramp itself: each index is its own grey's ramp entry.
bool PaletteIsGreyRamp(const TPVBitmap& picture, int32_t levels) {
  if (picture.GetPaletteLen() != levels) return false;
  for (int32_t i = 0; i < levels; ++i) {
    const uint8_t level = GreyRampLevel(i, levels);
    if (picture.GetPaletteColor(i) != TPVRGB{level, level, level}) return false;
  }
  return true;
}

}  // namespace

TPVColorSurvey SurveyColors(const TPVBitmap& Picture, int32_t Levels) {
  TPVColorSurvey survey;
  TRowColorReader reader(Picture);
  if (!reader.CanRead() || Levels < 1) return survey;
  survey.Read = true;
  const TGreyRampIndex ramp(Levels);
  const bool greysOnly = HoldsGreysOnly(Picture.GetPixelFormat());
  TPVExactColors found;
  // Notes a colour met at the start of a run.
  const auto note = [&](TPVRGB c) {
    if (!IsGrey(c)) {
      survey.Grey = survey.OnRamp = false;
    } else if (survey.OnRamp && !ramp.Holds(c.r)) {
      survey.OnRamp = false;
    }
    found.Add(c);
    survey.TooMany = found.Count() > Levels;
  };
  const int32_t width = Picture.GetWidth();
  for (int32_t y = 0; y < Picture.GetHeight(); ++y) {
    const TPVRGB* row = reader.Row(y);
    if (row == nullptr) continue;
    int32_t x = 0;
    if (!survey.TooMany) {
      TPVRGB last = row[0];
      note(last);
      for (x = 1; x < width && !survey.TooMany; ++x) {
        if (row[x] == last) continue;  // runs of one colour are common and cost nothing
        last = row[x];
        note(last);
      }
    }
    if (!survey.TooMany) continue;
    // Too many colours: only a colour that is not grey can still change the answer (more
    // levels than the ramp's cannot all lie on it), and a picture of colours or a format of
    // greys has none left to tell.
    if (!survey.Grey || greysOnly) break;
    if (!AllGrey(row + x, width - x)) {
      survey.Grey = survey.OnRamp = false;
      break;
    }
  }
  if (!survey.TooMany) survey.Colors = found.Colors();
  return survey;
}

TPVIndexedOutput ChooseIndexedOutput(const TPVBitmap& Picture, int32_t Levels) {
  TPVIndexedOutput output;
  output.Levels = Levels;
  const TPVPixelFormat format = Picture.GetPixelFormat();
  const bool oneBit = Levels <= 2;
  if (format == pv1g) {
    output.Kind = oneBit ? TPVIndexedKind::Bilevel : TPVIndexedKind::Grey;
    output.Exact = output.GreyRamp = true;
    return output;
  }
  if (format == pv8p && !oneBit && Picture.GetPaletteLen() <= Levels) {
    output.GreyRamp = PaletteIsGreyRamp(Picture, Levels);
    output.Kind = output.GreyRamp ? TPVIndexedKind::Grey : TPVIndexedKind::Palette;
    output.Exact = output.OwnIndexes = true;
    return output;
  }
  output.Survey = SurveyColors(Picture, Levels);
  const TPVColorSurvey& survey = output.Survey;
  // Nothing read (no pixels): the ramp, which any index fits.
  if (!survey.Read) {
    output.GreyRamp = true;
    return output;
  }
  const bool greyOnRamp = survey.Grey && survey.OnRamp;
  if (oneBit) {
    output.Kind = greyOnRamp || survey.TooMany ? TPVIndexedKind::Bilevel : TPVIndexedKind::Palette;
  } else {
    output.Kind = greyOnRamp || (survey.Grey && survey.TooMany) ? TPVIndexedKind::Grey
                                                               : TPVIndexedKind::Palette;
  }
  output.Exact = greyOnRamp || !survey.TooMany;
  output.GreyRamp = survey.Grey && output.Kind != TPVIndexedKind::Palette;
  output.OwnIndexes = format == pv8p && survey.TooMany && !output.GreyRamp;
  return output;
}

}  // namespace calmora
