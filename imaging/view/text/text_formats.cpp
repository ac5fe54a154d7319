// The memo's shared format records: finding, giving and reading a character's format, and
// forgetting the measurements of changed characters.
#include <algorithm>

#include "imaging/view/text/text_control.h"

namespace calmora {

// Searches linearly and returns the first equal record. It returns -1 when there is no list or no
// match.
int32_t TPVTextControl::FindFormat(const TPVTextFormat& Record) const {
  const TPVTextFormatList* list = FormatList();
  if (list == nullptr) return -1;
  for (size_t r = 0; r < list->size(); ++r)
    if (SameTextFormat(*(*list)[r], Record)) return static_cast<int32_t>(r);
  return -1;
}

void TPVTextControl::SetCharFormat(int32_t I, const TPVTextFormat& Record, bool Inserting) {
  if (FormatList() == nullptr) Formats->emplace();
  if (Index() == nullptr) FormatIndex->emplace(static_cast<size_t>(TextLength) + 1, 0);
  TPVTextFormatList& list = *FormatList();
  std::vector<int32_t>& index = *Index();
  if (I < 0) return;
  if (index.size() <= static_cast<size_t>(I)) index.resize(static_cast<size_t>(I) + 1, 0);
  int32_t found = FindFormat(Record);
  if (found < 0) {
    list.push_back(std::make_unique<TPVTextFormat>(Record));
    // A new record starts its count at 0 whatever count Record carried; the increment below then
    // makes it 1.
    list.back()->UseCount = 0;
    found = static_cast<int32_t>(list.size()) - 1;
  }
  int32_t& entry = index[static_cast<size_t>(I)];
  // When not inserting, the record the entry pointed to loses one use, and its count never goes
  // below zero. For example, if three characters share record 2 and one of them moves to a new
  // record, record 2 goes from 3 to 2 and the new record goes from 0 to 1.
  if (!Inserting && entry >= 0 && entry < static_cast<int32_t>(list.size())) {
    int32_t& count = list[static_cast<size_t>(entry)]->UseCount;
    count = std::max(0, count - 1);
  }
  entry = found;
  ++list[static_cast<size_t>(found)]->UseCount;
}

void TPVTextControl::GetCharFormat(int32_t I, TPVTextFormat& Record) const {
  // An index past the end reads the last character. Each failed check below leaves Record as the
  // caller filled it.
  I = std::clamp(I, 0, TextLength - 1);
  if (I < 0 || FormatList() == nullptr || Index() == nullptr) return;
  if (static_cast<size_t>(I) >= Index()->size()) return;
  const int32_t entry = (*Index())[static_cast<size_t>(I)];
  if (entry < 0 || entry >= static_cast<int32_t>(FormatList()->size())) return;
  Record = *(*FormatList())[static_cast<size_t>(entry)];
}

void TPVTextControl::InvalidateLayout(int32_t I, int32_t Count) {
  // Clears the range [I, I + Count), clipped to the cache size. For example, I = -3 and Count = 5
  // clears characters 0 and 1. A zero cache entry is measured again by the layout, and a position
  // of -1 means the character has no place.
  const int32_t end = std::min<int32_t>(I + Count, static_cast<int32_t>(WidthCache.size()));
  for (int32_t i = std::max(I, 0); i < end; ++i) {
    const auto k = static_cast<size_t>(i);
    HeightCache[k] = WidthCache[k] = LeadingCache[k] = DescentCache[k] = 0;
    CharX[k] = CharY[k] = -1;
  }
}

}  // namespace calmora
