// The window messages a custom control handles itself, delivered to plain callbacks so that the
// control's code needs nothing of the toolkit: messages posted to it (numbers with two
// parameters), scroll-bar actions as horizontal and vertical scroll messages, and the mouse
// wheel with its client position.
#pragma once

#include <cstdint>
#include <functional>

namespace calmora::platform {

class TCustomControl;

// Scroll codes of the horizontal and vertical scroll messages.
inline constexpr int32_t SB_LINEUP = 0;
inline constexpr int32_t SB_LINEDOWN = 1;
inline constexpr int32_t SB_PAGEUP = 2;
inline constexpr int32_t SB_PAGEDOWN = 3;
inline constexpr int32_t SB_THUMBPOSITION = 4;
inline constexpr int32_t SB_THUMBTRACK = 5;
inline constexpr int32_t SB_TOP = 6;
inline constexpr int32_t SB_BOTTOM = 7;
inline constexpr int32_t SB_ENDSCROLL = 8;

// One notch of the wheel.
inline constexpr int32_t WHEEL_DELTA = 120;

struct TControlMessageHandlers {
  // A message posted with PostMessageTo: its number and two parameters.
  std::function<void(uint32_t Message, intptr_t WParam, intptr_t LParam)> OnPosted;
  // A bar widget's action: the bar (SB_HORZ or SB_VERT), the scroll code and the 16-bit
  // position (the thumb's, for the thumb codes). The widget is put back to the bar's state
  // afterwards: only the control moves its bars.
  std::function<void(int32_t Bar, int32_t Code, int32_t Pos)> OnScroll;
  // The wheel turned: the signed delta (WHEEL_DELTA per notch, positive away from the user),
  // the pointer in client coordinates, and whether Ctrl was down.
  std::function<void(int32_t Delta, int32_t X, int32_t Y, bool Ctrl)> OnWheel;
};

// Routes the control's posted messages, bar actions and wheel to the handlers for the rest of
// its life. Installing again replaces the handlers.
void InstallControlMessages(TCustomControl* Control, TControlMessageHandlers Handlers);

}  // namespace calmora::platform
