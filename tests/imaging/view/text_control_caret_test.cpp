// The memo's caret moves over a laid-out memo of three lines in a fixed-pitch face, where the
// columns line up: up and down keep the column, home and end stay on the line, a point picks
// the character it stands before; Ctrl+Home and Ctrl+End reach the text's ends; a control
// never laid out takes every caret key without moving or reading past its arrays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/core/drawing/pv_canvas.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "platform/key_codes.h"
#include "tests/imaging/view/text_control_support.h"

namespace calmora {
namespace {

using test::MakeFormat;

// "abc\ndef\nghi": line 1 holds 0-3, line 2 holds 4-7, line 3 holds 8-10; 11 is the end.
constexpr char kThreeLines[] = "abc\ndef\nghi";

struct LaidOutMemo {
  LaidOutMemo() {
    test::EnsureTextEditorStatics();
    text.emplace(kThreeLines);
    records.emplace().push_back(
        std::make_unique<TPVTextFormat>(MakeFormat("Courier New", -16, 0, 0, 0xFFFFFF, 1, 0)));
    index.emplace(sizeof kThreeLines, 0);
    control.Lend(text, records, index);
    control.PrepareText();
    bitmap.SetPixelFormat(platform::pf24bit);
    bitmap.SetSize(204, 204);
  }
  ~LaidOutMemo() { control.TakeBack(); }
  // Lays out with the caret at Caret, as the control does before every move.
  void LayOut(int32_t Caret) {
    control.CaretIndex = Caret;
    TPVCanvas canvas(*bitmap.GetCanvas(), false, false);
    control.LayoutText(canvas, 0, 0, 200, 200);
  }
  int32_t X(int32_t i) const { return control.CharX[static_cast<size_t>(i)]; }
  int32_t Y(int32_t i) const { return control.CharY[static_cast<size_t>(i)]; }
  TPVTextSlot text;
  TPVFormatListSlot records;
  TPVFormatIndexSlot index;
  TPVTextControl control{nullptr};
  platform::TBitmap bitmap;
};

TEST(TextControlCaretTest, LineMovesKeepTheColumnAndStayOnTheLine) {
  const struct {
    const char* move;
    bool (TPVTextControl::*run)();
    int32_t from, to;
  } cases[] = {
      {"up from e", &TPVTextControl::LineUp, 5, 1},
      {"up from h", &TPVTextControl::LineUp, 9, 5},
      {"up from the end", &TPVTextControl::LineUp, 11, 7},
      {"up on the first line", &TPVTextControl::LineUp, 1, 1},
      {"down from b", &TPVTextControl::LineDown, 1, 5},
      {"down from e", &TPVTextControl::LineDown, 5, 9},
      {"down from a line feed", &TPVTextControl::LineDown, 3, 7},
      {"down on the last line", &TPVTextControl::LineDown, 9, 9},
      {"home from f", &TPVTextControl::LineHome, 6, 4},
      {"home on the first line", &TPVTextControl::LineHome, 2, 0},
      {"home from i", &TPVTextControl::LineHome, 10, 8},
      {"home at the line's start", &TPVTextControl::LineHome, 4, 4},
      {"end from a", &TPVTextControl::LineEnd, 0, 3},
      {"end from d", &TPVTextControl::LineEnd, 4, 7},
      {"end on the last line", &TPVTextControl::LineEnd, 8, 11},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.move);
    LaidOutMemo memo;
    memo.LayOut(test.from);
    // The columns line up: the face is fixed-pitch.
    ASSERT_EQ(memo.X(1), memo.X(5));
    ASSERT_EQ(memo.X(5), memo.X(9));
    ASSERT_LT(memo.Y(0), memo.Y(4));
    ASSERT_LT(memo.Y(4), memo.Y(8));
    EXPECT_EQ((memo.control.*test.run)(), test.to != test.from);
    EXPECT_EQ(memo.control.CaretIndex, test.to);
  }
}

TEST(TextControlCaretTest, PointPicksTheCharacterItStandsBefore) {
  LaidOutMemo memo;
  memo.LayOut(0);
  const int32_t w = memo.X(1) - memo.X(0);
  const int32_t h = memo.Y(4) - memo.Y(0);
  ASSERT_GT(w, 2);
  const struct {
    const char* where;
    int32_t x, y, caret;
  } cases[] = {
      {"just inside b", memo.X(1) + 1, memo.Y(0) + 1, 1},
      {"middle of e", memo.X(4) + w + w / 2, memo.Y(4) + h / 2, 5},
      {"left of the third line", 0, memo.Y(8) + 1, 8},
      {"right of the first line", 190, memo.Y(0) + 1, 3},
      {"below the text", 190, 190, 11},
      {"above the text", -5, -5, 0},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.where);
    memo.control.CaretFromPoint(test.x, test.y);
    EXPECT_EQ(memo.control.CaretIndex, test.caret);
  }
}

TEST(TextControlCaretTest, CtrlHomeAndCtrlEndReachTheTextsEnds) {
  LaidOutMemo memo;
  TPVTextControl& c = memo.control;
  TPVTextFormat second = MakeFormat("Arial", -30, 1, 0x00FF00, 0, 1, 0);
  c.SetCharFormat(10, second);  // the last character, 'i'
  memo.LayOut(5);
  platform::TShiftState ctrl;
  ctrl.Include(platform::ssCtrl);
  uint16_t key = platform::VK_END;
  c.KeyDown(key, ctrl);
  EXPECT_EQ(c.CaretIndex, 11);
  EXPECT_TRUE(SameTextFormat(c.CurrentFormat, second));  // typing goes on in i's format
  key = platform::VK_HOME;
  c.KeyDown(key, ctrl);
  EXPECT_EQ(c.CaretIndex, 0);
  ctrl.Include(platform::ssShift);
  key = platform::VK_END;
  c.KeyDown(key, ctrl);
  EXPECT_EQ(c.SelStart, 0);
  EXPECT_EQ(c.SelEnd, 11);
}

TEST(TextControlCaretTest, ControlNeverLaidOutTakesEveryCaretKey) {
  const uint16_t keys[] = {platform::VK_UP,   platform::VK_DOWN, platform::VK_HOME,
                           platform::VK_END,  platform::VK_LEFT, platform::VK_RIGHT};
  for (const platform::TShiftFlag flag : {platform::ssCtrl, platform::ssShift, platform::ssAlt}) {
    for (const uint16_t key : keys) {
      SCOPED_TRACE(testing::Message() << "key " << key << " flag " << int(flag));
      TPVTextControl fresh(nullptr);
      platform::TShiftState shift;
      shift.Include(flag);
      uint16_t k = key;
      fresh.KeyDown(k, shift);
      k = key;
      fresh.KeyDown(k, {});
      EXPECT_EQ(fresh.CaretIndex, 0);
      fresh.CaretFromPoint(5, 5);
      EXPECT_EQ(fresh.CaretIndex, 0);
    }
  }
}

}  // namespace
}  // namespace calmora
