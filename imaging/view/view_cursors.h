// The image view's cursors: the 37 ids it registers in the screen's cursor table, the names of
// the program's cursor pictures they load, and the pictures themselves.
#pragma once

#include <cstdint>

namespace calmora {

inline constexpr int16_t kFirstViewCursor = 1778;
inline constexpr int16_t kLastViewCursor = 1814;
// The cursors the view itself shows.
inline constexpr int16_t kScrollCursor = 1782;
inline constexpr int16_t kCrossCursor = 1785;
inline constexpr int16_t kCrossAddCursor = 1791;
inline constexpr int16_t kCross2Cursor = 1793;
inline constexpr int16_t kCross2AddCursor = 1794;

// The picture an id loads; null outside kFirstViewCursor .. kLastViewCursor.
const char* ViewCursorResourceName(int16_t Id);
// Makes the program's cursor pictures known to the cursor table, once.
void RegisterViewCursorPictures();
// Stores the 37 cursors under their ids, replacing what a previous view stored.
void LoadViewCursors();

}  // namespace calmora
