// The image view's cursors: which picture each id loads, the cursor writer and the interaction
// cursors that last while a gesture or a held Shift key needs them.
#include "imaging/view/view_cursors.h"

#include "imaging/view/pictavo_view.h"
#include "platform/cursor_table.h"
#include "platform/key_codes.h"

namespace calmora {

namespace {

// Ids kFirstViewCursor onwards; some ids share a picture and no id loads "1804".
constexpr const char* kCursorNames[] = {
    "ZOOMMENO", "ZOOMPIU", "CROCE",   "GOMMA",   "MANO",    "PENNA",   "CROCE1", "CROCE3",
    "MOVE2",    "MOVEY",   "MOVE1",   "MOVEX",   "MOVE",    "CROCE3+", "CROCE3-", "CROCE2",
    "CROCE2+",  "CROCE2-", "CROCE2-", "1795",    "1796",    "1797",    "1798",   "1799",
    "1800",     "1801",    "1802",    "1803",    "1803",    "1805",    "1806",   "1807",
    "1808",     "ROT1",    "ROT2",    "ROT3",    "ROT4",
};
static_assert(sizeof(kCursorNames) / sizeof(kCursorNames[0]) ==
              kLastViewCursor - kFirstViewCursor + 1);

}  // namespace

const char* ViewCursorResourceName(int16_t Id) {
  if (Id < kFirstViewCursor || Id > kLastViewCursor) return nullptr;
  return kCursorNames[Id - kFirstViewCursor];
}

void LoadViewCursors() {
  RegisterViewCursorPictures();
  for (int16_t id = kFirstViewCursor; id <= kLastViewCursor; ++id)
    platform::LoadScreenCursor(id, ViewCursorResourceName(id));
}

void TPictavoView::SetCursor(int16_t Id) {
  DefaultCursor = Id;
  platform::SetControlCursor(this, Id);
  Cursor = Id;
  platform::SetSystemCursor(Id);
}

void TPictavoView::SetInteractionCursor(int16_t Id) {
  // A view nobody owns is a helper drawn off screen: it leaves the pointer alone.
  if (!HasOwner) return;
  platform::SetControlCursor(this, Id);
  Cursor = Id;
  platform::SetSystemCursor(Id);
}

void TPictavoView::RestoreCursor() { SetInteractionCursor(DefaultCursor); }

void TPictavoView::KeyDown(uint16_t& Key, platform::TShiftState Shift) {
  TPVView::KeyDown(Key, Shift);
  if (!Shift.Contains(platform::ssShift)) return;
  if (Cursor == kCrossCursor)
    SetInteractionCursor(kCrossAddCursor);
  else if (Cursor == kCross2Cursor)
    SetInteractionCursor(kCross2AddCursor);
}

void TPictavoView::KeyUp(uint16_t& Key, platform::TShiftState Shift) {
  // The toolkit may still report Shift as held while the Shift key itself comes up.
  const bool shiftReleased = Key == platform::VK_SHIFT;
  TPVView::KeyUp(Key, Shift);
  if (shiftReleased || !Shift.Contains(platform::ssShift)) RestoreCursor();
}

}  // namespace calmora
