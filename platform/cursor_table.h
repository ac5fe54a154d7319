// The screen's cursor table (ids to toolkit cursors), the program's cursor resources that fill
// it, the cursor a control shows and the system cursor, and the pointer's position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace calmora::platform {

class TCustomControl;

// The toolkit's own cursors; ids above 0 are the program's.
using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;

// A cursor picture of the program: rows of equal length, '.' transparent, 'X' black, 'o'
// white; the hot spot is a pixel of it.
struct TCursorResource {
  std::vector<std::string> Rows;
  int32_t HotX = 0;
  int32_t HotY = 0;
};

// Registers (or replaces) the program's cursor resource of that name.
void RegisterCursorResource(const std::string& Name, const TCursorResource& Resource);
bool HasCursorResource(const std::string& Name);

// Stores the cursor made from the named resource under Id, replacing what was there; false,
// with the table unchanged, when there is no such resource.
bool LoadScreenCursor(TCursor Id, const std::string& Name);
// The resource name the entry was loaded from; empty for an id without an entry.
std::string ScreenCursorName(TCursor Id);
bool HasScreenCursor(TCursor Id);

// The control shows the table's cursor for Id (the toolkit's arrow for an unknown id).
void SetControlCursor(TCustomControl* Control, TCursor Id);
// The id the control was last given; crDefault when never.
TCursor GetControlCursor(TCustomControl* Control);
// The cursor the system shows now, as the last SetSystemCursor left it (crDefault at first).
void SetSystemCursor(TCursor Id);
TCursor GetSystemCursor();

// The pointer's position on the screen, and a screen point in a control's client coordinates.
void GetCursorPos(int32_t& X, int32_t& Y);
void ScreenToClient(TCustomControl* Control, int32_t& X, int32_t& Y);

}  // namespace calmora::platform
