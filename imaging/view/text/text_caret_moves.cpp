// The memo's caret moves: by character, by word, within and between the laid-out lines, and
// from a point. Line moves read the positions of the last layout.
#include <algorithm>
#include <cstdlib>

#include "imaging/view/text/text_control.h"

namespace calmora {

namespace {

bool IsBlank(uint8_t c) { return c <= 32; }

// The line moves read the positions of the last layout at the caret and around it: on a
// control never laid out (or whose text changed since) the arrays may be shorter than the
// text, and such a move does nothing.
bool PositionsCoverText(const TPVTextControl& c) {
  const auto need = static_cast<size_t>(c.TextLength) + 1;
  return c.TextLength >= 0 && c.CaretIndex >= 0 && c.CaretIndex <= c.TextLength &&
         c.CharX.size() >= need && c.CharY.size() >= need;
}

}  // namespace

bool TPVTextControl::CaretLeft() {
  if (CaretIndex <= 0) return false;
  --CaretIndex;
  return true;
}

bool TPVTextControl::CaretRight() {
  if (CaretIndex >= TextLength) return false;
  ++CaretIndex;
  return true;
}

bool TPVTextControl::WordLeft() {
  const int32_t old = CaretIndex;
  int32_t i = CaretIndex - 1;
  while (i > 0 && IsBlank(CharAt(i))) --i;
  while (i > 0 && !IsBlank(CharAt(i))) --i;
  if (i >= 0 && IsBlank(CharAt(i))) ++i;
  CaretIndex = std::max(0, std::min(i, TextLength - 1));
  return CaretIndex != old;
}

bool TPVTextControl::WordRight() {
  const int32_t old = CaretIndex;
  int32_t i = CaretIndex + 1;
  while (i < TextLength && IsBlank(CharAt(i))) ++i;
  while (i < TextLength && !IsBlank(CharAt(i))) ++i;
  CaretIndex = std::max(0, std::min(i, TextLength - 1));
  return CaretIndex != old;
}

bool TPVTextControl::LineHome() {
  if (!PositionsCoverText(*this)) return false;
  const int32_t old = CaretIndex;
  int32_t i = CaretIndex;
  while (i > 0 && CharY[static_cast<size_t>(i)] >= CaretY) --i;
  if (i != 0) ++i;
  CaretIndex = i;
  return CaretIndex != old;
}

bool TPVTextControl::LineEnd() {
  if (!PositionsCoverText(*this)) return false;
  const int32_t old = CaretIndex;
  int32_t i = CaretIndex;
  while (i < TextLength && CharY[static_cast<size_t>(i)] == CaretY) ++i;
  if (i != TextLength) --i;
  CaretIndex = i;
  return CaretIndex != old;
}

bool TPVTextControl::LineUp() {
  if (!PositionsCoverText(*this)) return false;
  const int32_t caret = CaretIndex;
  const auto y = [&](int32_t k) { return CharY[static_cast<size_t>(k)]; };
  const auto x = [&](int32_t k) { return CharX[static_cast<size_t>(k)]; };
  int32_t i = caret;
  while (i > 0 && y(i) >= CaretY) --i;
  if (y(i) == y(caret)) return false;  // no line above
  int32_t c = i;
  while (c > 0 && x(c) > CaretX) --c;
  if (c + 1 <= TextLength && y(c + 1) == y(c) &&
      std::abs(x(c + 1) - CaretX) < std::abs(x(c) - CaretX))
    ++c;
  if (y(c) != y(i)) c = i;
  CaretIndex = c;
  return CaretIndex != caret;
}

bool TPVTextControl::LineDown() {
  if (!PositionsCoverText(*this)) return false;
  const int32_t caret = CaretIndex;
  const auto y = [&](int32_t k) { return CharY[static_cast<size_t>(k)]; };
  const auto x = [&](int32_t k) { return CharX[static_cast<size_t>(k)]; };
  int32_t i = caret;
  while (i < TextLength && y(i) == CaretY) ++i;
  if (y(i) == y(caret)) return false;  // no line below
  int32_t c = i;
  while (c < TextLength && x(c) < CaretX) ++c;
  if (c - 1 >= 0 && y(c - 1) == y(c) &&
      std::abs(x(c - 1) - CaretX) < std::abs(x(c) - CaretX))
    --c;
  if (y(c) != y(i)) c = i;
  CaretIndex = c;
  return CaretIndex != caret;
}

void TPVTextControl::CaretFromPoint(int32_t X, int32_t Y) {
  EnsureCapacity(TextLength + 1);  // never laid out: every position is still -1
  const auto y = [&](int32_t k) { return CharY[static_cast<size_t>(k)]; };
  const auto x = [&](int32_t k) { return CharX[static_cast<size_t>(k)]; };
  int32_t c = 0;
  while (c < TextLength && Y > y(c)) ++c;
  if (c > 0 && Y <= y(c)) --c;
  while (c >= 0 && X < x(c) - 1) --c;
  CaretIndex = std::max(c, 0);
  GetCharFormat(CaretIndex - 1, CurrentFormat);
}

}  // namespace calmora
