// The memo's formatting operations on the selection (font, background colour, size, style)
// and on the caret's paragraph (alignment).
#include "imaging/view/text/text_control.h"

namespace calmora {

template <typename Change>
void TPVTextControl::ChangeSelection(Change change) {
  if (SelStart >= SelEnd) return;
  const int32_t end = std::min(SelEnd, TextLength);
  for (int32_t i = SelStart; i < end; ++i) {
    TPVTextFormat record;
    GetCharFormat(i, record);
    change(record);
    SetCharFormat(i, record);
  }
  InvalidateLayout(SelStart, TextLength + 1 - SelStart);
}

void TPVTextControl::ApplyFont(const platform::TFont& Font) {
  const auto apply = [&](TPVTextFormat& record) {
    SetTextFormatFaceName(record, Font.Name);
    record.FontHeight = FontHeightOf(Font);
    record.FontStyle = TextStyleOf(Font);
    record.FontColor = static_cast<int32_t>(Font.Color);
  };
  ChangeSelection(apply);
  apply(CurrentFormat);
}

void TPVTextControl::ApplyBackColor(uint32_t Color) {
  const auto apply = [&](TPVTextFormat& record) { record.BackColor = static_cast<int32_t>(Color); };
  ChangeSelection(apply);
  apply(CurrentFormat);
}

namespace {

// One step of the toolkit's height: away from zero when growing, toward it when shrinking,
// whichever sign the height has; 0 is no height, so it becomes 1.
int32_t StepHeight(int32_t height, bool grow) {
  int32_t result = height < 0 ? (grow ? height - 1 : height + 1) : (grow ? height + 1 : height - 1);
  return result == 0 ? 1 : result;
}

}  // namespace

void TPVTextControl::GrowFont() {
  const auto apply = [](TPVTextFormat& record) { record.FontHeight = StepHeight(record.FontHeight, true); };
  ChangeSelection(apply);
  apply(CurrentFormat);
}

void TPVTextControl::ShrinkFont() {
  const auto apply = [](TPVTextFormat& record) { record.FontHeight = StepHeight(record.FontHeight, false); };
  ChangeSelection(apply);
  apply(CurrentFormat);
}

void TPVTextControl::ToggleStyle(int32_t Bit) {
  const auto mask = static_cast<uint8_t>(1u << Bit);
  if (SelStart < SelEnd) {
    // The first selected character decides, so that a mixed selection comes out all the same.
    TPVTextFormat first;
    GetCharFormat(SelStart, first);
    const auto style = static_cast<uint8_t>(first.FontStyle ^ mask);
    ChangeSelection([&](TPVTextFormat& record) { record.FontStyle = style; });
    return;
  }
  CurrentFormat.FontStyle = static_cast<uint8_t>(CurrentFormat.FontStyle ^ mask);
}

void TPVTextControl::SetParagraphAlignment(uint8_t A) {
  int32_t start = std::min(CaretIndex, TextLength);
  while (start > 0 && CharAt(start - 1) != 10) --start;
  int32_t end = start;
  while (end < TextLength && CharAt(end) != 10) ++end;
  for (int32_t i = start; i < end; ++i) {
    TPVTextFormat record;
    GetCharFormat(i, record);
    record.Alignment = A;
    SetCharFormat(i, record);
  }
  InvalidateLayout(start, TextLength + 1 - start);
  CurrentFormat.Alignment = A;
}

}  // namespace calmora
