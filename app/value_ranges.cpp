// IsInRange: the range check of a stabiliser value's text.
#include "app/value_ranges.h"

#include <charconv>

namespace calmora {

namespace {

// The whole text as a number; false when it is none.
bool ReadNumber(const std::string& text, bool decimal, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (decimal) {
    auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    return error == std::errc() && end == last;
  }
  long long whole = 0;
  auto [end, error] = std::from_chars(first, last, whole);
  value = static_cast<double>(whole);
  return error == std::errc() && end == last;
}

}  // namespace

bool IsInRange(const std::string& text, const ValueRange& range) {
  double value = 0;
  return ReadNumber(text, range.Decimal, value) && value >= range.Low && value <= range.High;
}

}  // namespace calmora
