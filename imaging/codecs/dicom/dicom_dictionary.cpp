// DICOMDictionary: the value representations of the standard's public tags, generated from
// dcmtk's data dictionary by scripts/generate_dicom_dictionary.py, and the look-up by tag.
#include <algorithm>

#include "imaging/codecs/dicom/dicom_codec.h"

namespace calmora {

const std::vector<TDICOMDictionaryEntry>& DICOMDictionary() {
  static const std::vector<TDICOMDictionaryEntry> kEntries = {
#include "imaging/codecs/dicom/dicom_dictionary_table.inc"
  };
  return kEntries;
}

std::string_view DICOMDictionaryVR(uint16_t Group, uint16_t Element) {
  const std::vector<TDICOMDictionaryEntry>& entries = DICOMDictionary();
  const uint32_t key = uint32_t{Group} << 16 | Element;
  // Sorted rows: a binary search finds what a linear one would, without walking thousands of
  // rows for every element of a large data set.
  const auto found = std::lower_bound(
      entries.begin(), entries.end(), key, [](const TDICOMDictionaryEntry& entry, uint32_t k) {
        return (uint32_t{entry.Group} << 16 | entry.Element) < k;
      });
  if (found == entries.end() || found->Group != Group || found->Element != Element) return "xs";
  return std::string_view(found->VR, 2);
}

}  // namespace calmora
