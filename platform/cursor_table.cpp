// The cursor table over QCursor: resources are pictures drawn in text, turned into a bitmap and
// mask when loaded; a control keeps the id it shows as a widget property for those who ask.
#include "platform/cursor_table.h"

#include <QBitmap>
#include <QCursor>
#include <QImage>
#include <QVariant>
#include <map>

#include "platform/custom_control.h"

namespace calmora::platform {

namespace {

struct TScreenCursor {
  std::string Name;
  QCursor Cursor;
};

// Function-local statics: each table is built on first use, whatever order the program's static
// objects start in.
std::map<std::string, TCursorResource>& Resources() {
  static std::map<std::string, TCursorResource> resources;
  return resources;
}

std::map<TCursor, TScreenCursor>& Screen() {
  static std::map<TCursor, TScreenCursor> screen;
  return screen;
}

// Holds the id SetSystemCursor last stored; storing it changes no cursor on screen.
TCursor& SystemCursor() {
  static TCursor id = crDefault;
  return id;
}

// Widget property where SetControlCursor keeps the id, so GetControlCursor can return the id
// itself.
constexpr const char* kCursorIdProperty = "calmoraCursorId";

// The picture as a cursor: 'X' and 'o' are opaque (black and white), '.' shows through.
QCursor MakeCursor(const TCursorResource& Resource) {
  const int height = static_cast<int>(Resource.Rows.size());
  // The first row sets the width. A shorter row leaves its missing pixels transparent, and a
  // longer one is cut.
  const int width = height == 0 ? 0 : static_cast<int>(Resource.Rows[0].size());
  QImage bits(width, height, QImage::Format_Mono);
  QImage mask(width, height, QImage::Format_Mono);
  // Both images start at zero, so every pixel is transparent until a row says otherwise.
  bits.fill(0);
  mask.fill(0);
  for (int y = 0; y < height; ++y) {
    const std::string& row = Resource.Rows[static_cast<size_t>(y)];
    for (int x = 0; x < width && x < static_cast<int>(row.size()); ++x) {
      const char c = row[static_cast<size_t>(x)];
      if (c == '.') continue;
      // A set mask bit makes the pixel opaque; in the bits image, 1 is black and 0 white.
      mask.setPixel(x, y, 1);
      bits.setPixel(x, y, c == 'X' ? 1 : 0);
    }
  }
  return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), Resource.HotX,
                 Resource.HotY);
}

// crCross is always the toolkit's cross. Every other id, crDefault and crArrow included, is looked
// up in the table, and an id without an entry shows the arrow.
QCursor ToolkitCursor(TCursor Id) {
  if (Id == crCross) return QCursor(Qt::CrossCursor);
  const auto found = Screen().find(Id);
  if (found != Screen().end()) return found->second.Cursor;
  return QCursor(Qt::ArrowCursor);
}

}  // namespace

void RegisterCursorResource(const std::string& Name, const TCursorResource& Resource) {
  Resources()[Name] = Resource;
}

bool HasCursorResource(const std::string& Name) { return Resources().count(Name) != 0; }

bool LoadScreenCursor(TCursor Id, const std::string& Name) {
  const auto found = Resources().find(Name);
  if (found == Resources().end()) return false;
  // Replaces any entry under Id. The cursor is made now, so registering the resource again later
  // leaves this entry as it is.
  Screen()[Id] = TScreenCursor{Name, MakeCursor(found->second)};
  return true;
}

std::string ScreenCursorName(TCursor Id) {
  const auto found = Screen().find(Id);
  return found == Screen().end() ? std::string() : found->second.Name;
}

bool HasScreenCursor(TCursor Id) { return Screen().count(Id) != 0; }

void SetControlCursor(TCustomControl* Control, TCursor Id) {
  Control->setProperty(kCursorIdProperty, QVariant(static_cast<int>(Id)));
  Control->setCursor(ToolkitCursor(Id));
}

TCursor GetControlCursor(TCustomControl* Control) {
  const QVariant id = Control->property(kCursorIdProperty);
  // A control never given an id has no property and reads as crDefault.
  return id.isValid() ? static_cast<TCursor>(id.toInt()) : crDefault;
}

void SetSystemCursor(TCursor Id) { SystemCursor() = Id; }

TCursor GetSystemCursor() { return SystemCursor(); }

void GetCursorPos(int32_t& X, int32_t& Y) {
  const QPoint at = QCursor::pos();
  X = at.x();
  Y = at.y();
}

// Maps the screen point to widget coordinates, then subtracts the frame: with a 2-pixel frame,
// widget (5, 5) becomes client (3, 3), and points over the frame come out negative.
void ScreenToClient(TCustomControl* Control, int32_t& X, int32_t& Y) {
  const QPoint at = Control->mapFromGlobal(QPoint(X, Y));
  const int32_t frame = Control->GetFrameWidth();
  X = at.x() - frame;
  Y = at.y() - frame;
}

}  // namespace calmora::platform
