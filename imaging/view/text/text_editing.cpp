// The memo's text operations: inserting and deleting characters with their formats, and
// the selection.
#include <algorithm>

#include "imaging/view/text/text_control.h"

namespace calmora {

void TPVTextControl::InsertChar(char C) {
  // Empty slots are created in the lent slots themselves; the index starts with two zero entries,
  // the new character's and the terminator's.
  if (Text() == nullptr) TextBuffer->emplace();
  if (Index() == nullptr) FormatIndex->emplace(2, 0);
  std::string& text = *Text();
  const int32_t newLength = TextLength + 1;
  // Room in steps of 256 entries, so that typing does not reallocate at every character.
  const auto capacity = (static_cast<size_t>(newLength) + 1) / 256 * 256 + 256;
  if (text.capacity() < capacity) text.reserve(capacity);
  EnsureCapacity(newLength + 1);
  CaretIndex = std::clamp(CaretIndex, 0, TextLength);
  text.insert(static_cast<size_t>(CaretIndex), 1, C);
  std::vector<int32_t>& index = *Index();
  // Inserting an entry keeps each later character paired with its own index entry.
  index.insert(index.begin() + CaretIndex, 0);
  TextLength = newLength;
  SetCharFormat(CaretIndex, CurrentFormat, true);
  // Everything from the new character on moved: its measurements no longer fit.
  InvalidateLayout(CaretIndex, TextLength + 1 - CaretIndex);
  ++CaretIndex;
}

int32_t TPVTextControl::DeleteChar(int32_t I) {
  // An index out of range or a missing text leaves everything as it is.
  if (I < 0 || I >= TextLength || Text() == nullptr) return I;
  if (FormatList() != nullptr && Index() != nullptr) {
    const int32_t entry = (*Index())[static_cast<size_t>(I)];
    if (entry >= 0 && entry < static_cast<int32_t>(FormatList()->size())) {
      int32_t& count = (*FormatList())[static_cast<size_t>(entry)]->UseCount;
      // Never below 0; a record reaching 0 stays in the list until PurgeFormats.
      count = std::max(0, count - 1);
    }
    Index()->erase(Index()->begin() + I);
    // The index keeps its length: a 0 entry replaces the one removed.
    Index()->push_back(0);
  }
  Text()->erase(static_cast<size_t>(I), 1);
  --TextLength;
  InvalidateLayout(I, TextLength + 1 - I);
  return I;
}

void TPVTextControl::DeleteSelection() {
  if (SelStart >= SelEnd) return;
  // Deletes from the end so the positions still to delete do not shift.
  for (int32_t i = std::min(SelEnd, TextLength) - 1; i >= SelStart; --i) DeleteChar(i);
  CaretIndex = std::clamp(SelStart, 0, TextLength);
  ClearSelection();
}

void TPVTextControl::ExtendSelection(int32_t Old, platform::TShiftState Shift) {
  if (!Shift.Contains(platform::ssShift)) {
    ClearSelection();
    return;
  }
  // SelEnd 0 stands for no selection: a new one runs from Old to the caret, e.g. caret moving from
  // 3 to 1 gives 3..1, swapped to 1..3.
  if (SelEnd == 0) {
    SelStart = Old;
    SelEnd = CaretIndex;
  } else if (Old < CaretIndex) {
    if (SelEnd < CaretIndex) SelEnd = CaretIndex;
    else SelStart = CaretIndex;
  } else {
    if (CaretIndex < SelStart) SelStart = CaretIndex;
    else SelEnd = CaretIndex;
  }
  if (SelStart > SelEnd) std::swap(SelStart, SelEnd);
}

}  // namespace calmora
