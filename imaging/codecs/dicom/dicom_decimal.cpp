// ParseDICOMDecimal: the first value of a decimal string, read the same way in every locale
// (a comma-decimal locale must not turn "1.5" into 1 or a failure).
#include <charconv>
#include <cmath>

#include "imaging/codecs/dicom/dicom_codec.h"

namespace calmora {

bool ParseDICOMDecimal(std::string_view Text, double& Value) {
  const size_t split = Text.find('\\');
  std::string_view first = Text.substr(0, split);
  // Values are padded with spaces (and some writers leave a zero byte) at either end.
  const auto blank = [](char c) {
    return c == ' ' || c == '\0' || c == '\t' || c == '\r' || c == '\n';
  };
  while (!first.empty() && blank(first.front())) first.remove_prefix(1);
  while (!first.empty() && blank(first.back())) first.remove_suffix(1);
  if (!first.empty() && first.front() == '+') first.remove_prefix(1);
  if (first.empty()) return false;
  double parsed = 0;
  const auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), parsed,
                                            std::chars_format::general);
  if (error != std::errc() || end != first.data() + first.size() || !std::isfinite(parsed))
    return false;
  Value = parsed;
  return true;
}

}  // namespace calmora
