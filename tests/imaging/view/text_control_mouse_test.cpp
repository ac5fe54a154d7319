// The memo's mouse on a shown control (dragging selects from the press, a Shift-click from the
// last press, a double click selects the word without its trailing blank), and KeepColors:
// text written in the caller's colours, the selection still inverted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <string>
#include <vector>

#include "imaging/core/drawing/pv_canvas.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "tests/imaging/view/text_control_support.h"

namespace calmora {
namespace {

using test::MakeFormat;
using test::ShownTextControl;

// "hello big world": b, i, g are 6, 7, 8; the blanks are 5 and 9.
struct ShownWords {
  ShownWords() {
    c.CurrentFormat = MakeFormat("Courier New", -16, 0, 0, 0xFFFFFF, 1, 0);
    for (const char ch : std::string("hello big world")) c.InsertChar(ch);
    c.CaretIndex = 0;
    c.Paint();  // lays the text out
  }
  // A point just inside character i.
  QPoint At(int32_t i) const {
    return {c.CharX[static_cast<size_t>(i)] + 1, c.CharY[static_cast<size_t>(i)] + 2};
  }
  // Each event is followed by the paint the event loop would run: a press clears the
  // positions, and the next event reads them.
  void Press(int32_t i, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mousePress(&c, Qt::LeftButton, modifiers, At(i));
    c.Paint();
  }
  void Drag(int32_t i) {
    QMouseEvent move(QEvent::MouseMove, At(i), c.mapToGlobal(At(i)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&c, &move);
    c.Paint();
  }
  void DoubleClick(int32_t i) {
    Press(i);
    QTest::mouseRelease(&c, Qt::LeftButton, {}, At(i));
    QMouseEvent click(QEvent::MouseButtonDblClick, At(i), c.mapToGlobal(At(i)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&c, &click);
    c.Paint();
  }
  ShownTextControl shown{400, 100};
  TPVTextControl& c = *shown.control;
};

TEST(TextControlMouseTest, PressDragShiftClickAndDoubleClickSelect) {
  const struct {
    const char* what;
    void (*act)(ShownWords& w);
    int32_t selStart, selEnd, caret;
  } cases[] = {
      {"a press places the caret",
       [](ShownWords& w) { w.Press(4); }, 0, 0, 4},
      {"a drag right selects from the press",
       [](ShownWords& w) {
         w.Press(1);
         w.Drag(9);
       },
       1, 9, 9},
      {"a drag back across the press selects the other way",
       [](ShownWords& w) {
         w.Press(6);
         w.Drag(10);
         w.Drag(2);
       },
       2, 6, 2},
      {"a Shift-click selects from the last press",
       [](ShownWords& w) {
         w.Press(2);
         QTest::mouseRelease(&w.c, Qt::LeftButton, {}, w.At(2));
         w.Press(10, Qt::ShiftModifier);
       },
       2, 10, 10},
      {"a double click selects the word without its blank",
       [](ShownWords& w) { w.DoubleClick(7); }, 6, 9, 9},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    ShownWords w;
    ASSERT_GT(w.At(1).x(), w.At(0).x() + 2);
    test.act(w);
    QTest::mouseRelease(&w.c, Qt::LeftButton, {}, w.At(0));
    EXPECT_EQ(w.c.SelStart, test.selStart);
    EXPECT_EQ(w.c.SelEnd, test.selEnd);
    EXPECT_EQ(w.c.CaretIndex, test.caret);
  }
}

// The colours every character was written in, laid out on a bitmap of its own.
std::vector<uint32_t> WrittenColors(bool keepColors) {
  test::EnsureTextEditorStatics();
  TPVTextSlot text;
  TPVFormatListSlot records;
  TPVFormatIndexSlot index;
  text.emplace("abcd");
  // Red text on green, which KeepColors leaves aside.
  records.emplace().push_back(
      std::make_unique<TPVTextFormat>(MakeFormat("Arial", -16, 0, 0x0000FF, 0x00FF00, 0, 0)));
  index.emplace(5, 0);
  TPVTextControl control(nullptr);
  control.Lend(text, records, index);
  control.PrepareText();
  control.DefaultFont.Color = 0xFF0000;  // blue: the caller's colour of the text
  control.KeepColors = keepColors;
  control.SelStart = 1;
  control.SelEnd = 3;
  platform::TBitmap bitmap;
  bitmap.SetPixelFormat(platform::pf24bit);
  bitmap.SetSize(104, 54);
  std::vector<uint32_t> colors;
  bitmap.GetCanvas()->OnTextOutput = [&](const platform::TCanvasTextOutput& output) {
    colors.push_back(output.Color);
  };
  TPVCanvas canvas(*bitmap.GetCanvas(), false, false);
  control.LayoutText(canvas, 0, 0, 100, 50);
  control.TakeBack();
  return colors;
}

TEST(TextControlMouseTest, KeepColorsWritesInTheCallersColoursAndInvertsTheSelection) {
  const std::vector<uint32_t> kept = WrittenColors(true);
  EXPECT_EQ(kept, (std::vector<uint32_t>{0xFF0000, 0x00FFFF, 0x00FFFF, 0xFF0000}));
  // Without it every character has its record's red, the selection inverted to cyan.
  const std::vector<uint32_t> own = WrittenColors(false);
  EXPECT_EQ(own, (std::vector<uint32_t>{0x0000FF, 0xFFFF00, 0xFFFF00, 0x0000FF}));
}

}  // namespace
}  // namespace calmora
