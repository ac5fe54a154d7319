// The range each stabiliser value takes and the one check of a value's text against it,
// shared by the options dialog and the settings file: a value outside it makes the engine
// refuse the pass, so none may reach the engine from either place.
#pragma once

#include <limits>
#include <string>

namespace calmora {

struct ValueRange {
  bool Decimal;  // read with a decimal point, not as a whole number
  double Low, High;
};

inline constexpr double kNoUpperLimit = std::numeric_limits<double>::infinity();

inline constexpr ValueRange kShakinessRange{false, 1, 10};
inline constexpr ValueRange kAccuracyRange{false, 1, 15};
inline constexpr ValueRange kStepsizeRange{false, 1, kNoUpperLimit};
inline constexpr ValueRange kMincontrastRange{true, 0, 1};
inline constexpr ValueRange kSmoothingRange{false, 0, kNoUpperLimit};

// True when the whole text is a number (whole, or with a "." where the range takes one)
// inside the range. A whole number too long to convert is outside.
bool IsInRange(const std::string& text, const ValueRange& range);

}  // namespace calmora
