// The program's cursor pictures for the image view, drawn in code on a 32 x 32 grid: black
// strokes with a white rim so that they show on any image, one picture per resource name.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/view/view_cursors.h"
#include "platform/cursor_table.h"

namespace calmora {

namespace {

constexpr int kSize = 32;

// Draws one cursor picture as 32 rows of characters. '.' marks an empty cell, 'X' marks a stroke,
// and Finish adds 'o' for the rim; rows are indexed first by Y, then by X.
class TCursorSketch {
 public:
  TCursorSketch() : rows_(kSize, std::string(kSize, '.')) {}

  // Points off the grid are dropped, so strokes may run past the edge without harm.
  void Dot(int X, int Y) {
    if (X >= 0 && Y >= 0 && X < kSize && Y < kSize)
      rows_[static_cast<size_t>(Y)][static_cast<size_t>(X)] = 'X';
  }
  // Using the larger of the two spans as the step count keeps each dot within one pixel of the
  // last on both axes. For (0,0) to (4,2): steps is 4, the second dot has t = 0.25 and y = 0.5,
  // and lround gives 1. Equal endpoints give a single dot.
  void Line(int X1, int Y1, int X2, int Y2) {
    const int steps = std::max(std::abs(X2 - X1), std::abs(Y2 - Y1));
    for (int i = 0; i <= steps; ++i) {
      const double t = steps == 0 ? 0 : static_cast<double>(i) / steps;
      Dot(static_cast<int>(std::lround(X1 + (X2 - X1) * t)),
          static_cast<int>(std::lround(Y1 + (Y2 - Y1) * t)));
    }
  }
  void Box(int X1, int Y1, int X2, int Y2) {
    Line(X1, Y1, X2, Y1);
    Line(X2, Y1, X2, Y2);
    Line(X2, Y2, X1, Y2);
    Line(X1, Y2, X1, Y1);
  }
  void Fill(int X1, int Y1, int X2, int Y2) {
    for (int y = Y1; y <= Y2; ++y) Line(X1, y, X2, y);
  }
  // The arc from angle A1 to A2 (degrees, counter-clockwise from the right).
  void Arc(int Cx, int Cy, int R, int A1, int A2) {
    // One dot per degree. Y is subtracted because rows grow downward, so positive angles go up the
    // screen.
    for (int a = A1; a <= A2; ++a) {
      const double r = a * 3.14159265358979 / 180;
      Dot(Cx + static_cast<int>(std::lround(R * std::cos(r))),
          Cy - static_cast<int>(std::lround(R * std::sin(r))));
    }
  }
  // An arrow head at (X, Y) pointing along (Dx, Dy), each -1, 0 or 1.
  void Head(int X, int Y, int Dx, int Dy) {
    // For a straight direction, each step i places two dots back and to either side;
    // Head(26,15,1,0) at i = 1 marks (25,16) and (25,14). For a diagonal, it places one dot back
    // along each axis.
    for (int i = 1; i <= 3; ++i) {
      if (Dx == 0 || Dy == 0) {
        Dot(X - Dx * i + Dy * i, Y - Dy * i + Dx * i);
        Dot(X - Dx * i - Dy * i, Y - Dy * i - Dx * i);
      } else {
        Dot(X - Dx * i, Y);
        Dot(X, Y - Dy * i);
      }
    }
  }
  // A crosshair through (15, 15) with a gap of Gap pixels around the centre.
  void Cross(int Gap) {
    // Arms reach from 4 to 26. With Gap 0 they stop at 14 and resume at 16, so the centre pixel
    // stays empty.
    Line(15, 4, 15, 15 - Gap - 1);
    Line(15, 15 + Gap + 1, 15, 26);
    Line(4, 15, 15 - Gap - 1, 15);
    Line(15 + Gap + 1, 15, 26, 15);
  }
  // The small sign beside a crosshair: '+' adds, '-' takes away.
  void Sign(char Kind) {
    // Any Kind other than '+' draws only the horizontal bar.
    Line(21, 24, 27, 24);
    if (Kind == '+') Line(24, 21, 24, 27);
  }
  platform::TCursorResource Finish(int HotX, int HotY) {
    // A white rim around the strokes.
    std::vector<std::string> out = rows_;
    // The rim is tested against rows_ rather than out, so rim cells never spread a further rim.
    // Each empty cell gets 'o' if any of its eight neighbours is a stroke.
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        if (rows_[static_cast<size_t>(y)][static_cast<size_t>(x)] != '.') continue;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
          for (int dx = -1; dx <= 1 && !near; ++dx) {
            const int nx = x + dx, ny = y + dy;
            near = nx >= 0 && ny >= 0 && nx < kSize && ny < kSize &&
                   rows_[static_cast<size_t>(ny)][static_cast<size_t>(nx)] == 'X';
          }
        if (near) out[static_cast<size_t>(y)][static_cast<size_t>(x)] = 'o';
      }
    return platform::TCursorResource{out, HotX, HotY};
  }

 private:
  std::vector<std::string> rows_;
};

platform::TCursorResource Magnifier(char Kind) {
  TCursorSketch s;
  s.Arc(12, 12, 8, 0, 360);
  s.Line(18, 18, 28, 28);
  s.Line(19, 18, 28, 27);
  s.Line(8, 12, 16, 12);
  if (Kind == '+') s.Line(12, 8, 12, 16);
  return s.Finish(12, 12);
}

// The crosshair families: "CROCE" plain, 1 open, 2 with a frame, 3 with a centre dot.
platform::TCursorResource Crosshair(char Family, char Kind) {
  TCursorSketch s;
  switch (Family) {
    case '1': s.Cross(3); break;
    case '2':
      s.Cross(3);
      s.Box(11, 11, 19, 19);
      break;
    case '3':
      s.Cross(2);
      s.Dot(15, 15);
      break;
    default: s.Cross(0); break;
  }
  if (Kind != 0) s.Sign(Kind);
  return s.Finish(15, 15);
}

// The cursors known by number: a crosshair with a mark of their own, one for each number.
platform::TCursorResource Numbered(int Number) {
  TCursorSketch s;
  s.Cross(2);
  // The mark is a 2 x 2 block laid out four to a row, three pixels apart. 1801 gives n = 6, so x =
  // 25, y = 22.
  const int n = Number - 1795;
  const int x = 19 + (n % 4) * 3;
  const int y = 19 + (n / 4) * 3;
  s.Fill(x, y, x + 1, y + 1);
  return s.Finish(15, 15);
}

platform::TCursorResource Move(const std::string& Name) {
  TCursorSketch s;
  // "MOVE" matches both this block and the next, giving four arrows.
  if (Name == "MOVEX" || Name == "MOVE") {
    s.Line(4, 15, 26, 15);
    s.Head(4, 15, -1, 0);
    s.Head(26, 15, 1, 0);
  }
  if (Name == "MOVEY" || Name == "MOVE") {
    s.Line(15, 4, 15, 26);
    s.Head(15, 4, 0, -1);
    s.Head(15, 26, 0, 1);
  }
  if (Name == "MOVE1") {
    s.Line(6, 6, 24, 24);
    s.Head(6, 6, -1, -1);
    s.Head(24, 24, 1, 1);
  }
  if (Name == "MOVE2") {
    s.Line(24, 6, 6, 24);
    s.Head(24, 6, 1, -1);
    s.Head(6, 24, -1, 1);
  }
  return s.Finish(15, 15);
}

// A quarter turn with its arrow, one corner each.
platform::TCursorResource Rotation(int Quarter) {
  TCursorSketch s;
  // Corner centres by quarter; quarter 0 sits at the lower left, quarter 2 at the upper right.
  static constexpr int kCx[] = {8, 22, 22, 8};
  static constexpr int kCy[] = {22, 22, 8, 8};
  // Quarter 0 spans 0 to 90 degrees, quarter 1 spans 90 to 180, and so on.
  const int a = 90 * Quarter;
  s.Arc(kCx[Quarter], kCy[Quarter], 12, a, a + 90);
  const double end = (a + 90) * 3.14159265358979 / 180;
  const int ex = kCx[Quarter] + static_cast<int>(std::lround(12 * std::cos(end)));
  const int ey = kCy[Quarter] - static_cast<int>(std::lround(12 * std::sin(end)));
  // The tangent of a counter-clockwise turn in screen rows is (-sin, -cos). For quarter 0 the end
  // angle is 90 degrees, so the head sits at (8,10) and points left.
  const int dx = -static_cast<int>(std::lround(std::sin(end)));
  const int dy = -static_cast<int>(std::lround(std::cos(end)));
  s.Head(ex, ey, dx, dy);
  return s.Finish(15, 15);
}

platform::TCursorResource Hand() {
  TCursorSketch s;
  // Four fingers, each two pixels wide, with tops alternating between rows 6 and 7.
  for (int f = 0; f < 4; ++f) s.Box(8 + f * 4, 6 + (f % 2), 10 + f * 4, 16);
  s.Line(5, 14, 8, 18);
  s.Box(8, 16, 23, 25);
  return s.Finish(15, 15);
}

platform::TCursorResource Pen() {
  TCursorSketch s;
  s.Line(2, 29, 22, 9);
  s.Line(5, 29, 25, 9);
  s.Line(22, 9, 25, 6);
  s.Line(25, 9, 28, 6);
  s.Line(25, 6, 28, 9);
  // The hot spot is the pen's tip.
  return s.Finish(2, 29);
}

platform::TCursorResource Eraser() {
  TCursorSketch s;
  s.Box(3, 18, 14, 28);
  s.Line(3, 18, 17, 4);
  s.Line(14, 18, 28, 4);
  s.Line(14, 28, 28, 14);
  s.Line(17, 4, 28, 4);
  s.Line(28, 4, 28, 14);
  return s.Finish(3, 28);
}

platform::TCursorResource Picture(const std::string& Name) {
  if (Name == "ZOOMPIU") return Magnifier('+');
  if (Name == "ZOOMMENO") return Magnifier('-');
  if (Name == "MANO") return Hand();
  if (Name == "PENNA") return Pen();
  if (Name == "GOMMA") return Eraser();
  // rfind with position 0 tests only for a prefix.
  if (Name.rfind("MOVE", 0) == 0) return Move(Name);
  // "ROT1" selects quarter 0.
  if (Name.rfind("ROT", 0) == 0) return Rotation(Name[3] - '1');
  if (Name.rfind("CROCE", 0) == 0) {
    // With no family or kind character, 0 reaches Crosshair: a plain cross with no sign.
    const char family = Name.size() > 5 ? Name[5] : 0;
    const char kind = Name.size() > 6 ? Name[6] : 0;
    return Crosshair(family, kind);
  }
  // Any name not matched above is read as a number.
  return Numbered(std::atoi(Name.c_str()));
}

}  // namespace

void RegisterViewCursorPictures() {
  // The static local runs the lambda only on the first call.
  static const bool registered = [] {
    for (int16_t id = kFirstViewCursor; id <= kLastViewCursor; ++id) {
      const std::string name = ViewCursorResourceName(id);
      // Names several ids share, such as "CROCE2-", are built and registered once.
      if (!platform::HasCursorResource(name))
        platform::RegisterCursorResource(name, Picture(name));
    }
    return true;
  }();
  (void)registered;
}

}  // namespace calmora
