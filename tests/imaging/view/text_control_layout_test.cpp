// The memo's layout against a model written here line by line from the rules: it takes the
// widths and metrics the control measured and computes the breaks, the alignment offsets, each
// character's position, the caret and the collected text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "imaging/core/drawing/pv_canvas.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"
#include "tests/imaging/view/text_control_support.h"

namespace calmora {
namespace {

using test::MakeFormat;

// One position slot per character plus one for the place after the last; Laid is the text
// CollectText gathers.
struct Layout {
  std::vector<int32_t> X, Y;
  int32_t CaretX = 0, CaretY = 0, CaretHeight = 0;
  std::string Laid;
};

// The model. W, H in layout units; the control's measurements are read, never made.
Layout Model(const TPVTextControl& c, int32_t W, int32_t H, int32_t emptyHeight) {
  // The text slot must hold a buffer; Fixture::Lend always provides one.
  const std::string& text = *c.TextBuffer->get();
  const int32_t n = static_cast<int32_t>(text.size());
  // Indexes outside the text read as 0, which both walks take as the end; the random texts never
  // contain a zero byte.
  const auto ch = [&](int32_t q) -> uint8_t {
    return q >= 0 && q < n ? static_cast<uint8_t>(text[static_cast<size_t>(q)]) : 0;
  };
  // Widths and the height, leading and descent caches are the control's own measurements; the
  // model only arranges them.
  const auto width = [&](int32_t q) { return c.WidthCache[static_cast<size_t>(q)]; };
  const auto alignmentOf = [&](int32_t q) {
    return (*c.Formats->get())[static_cast<size_t>((*c.FormatIndex->get())[static_cast<size_t>(q)])]->Alignment;
  };
  const double w = W, h = H;
  // Example: W = 200 with MarginLeft 10 and MarginRight 0 gives trunc(200 - 20) - 2 = 178.
  const int32_t areaW =
      static_cast<int32_t>(std::trunc(w - w * c.MarginRight / 100 - w * c.MarginLeft / 100)) - 2;
  const int32_t areaH =
      static_cast<int32_t>(std::trunc(h - h * c.MarginBottom / 100 - h * c.MarginTop / 100)) - 2;
  // The box starts one pixel inside the left and top margins: W = 100 with MarginLeft 50 gives x0
  // = 51.
  const int32_t x0 = static_cast<int32_t>(std::trunc(w * c.MarginLeft / 100)) + 1;
  const int32_t y0 = static_cast<int32_t>(std::trunc(h * c.MarginTop / 100)) + 1;

  Layout out;
  // -1 marks positions the walk never reaches; zoom 2 later turns them into -2.
  out.X.assign(static_cast<size_t>(n) + 1, -1);
  out.Y.assign(static_cast<size_t>(n) + 1, -1);
  // top is the current line's y below y0, start its first index, first the first character ever
  // measured, visited the count of characters measured.
  int32_t top = 0, start = 0, first = -1, visited = 0;
  // The last character measured on a line seeds the next line's maxima, so a character that caused
  // a wrap counts on both lines.
  int32_t seedH = 0, seedL = 0, seedD = 0;
  // Called for each index before it is examined, so the index where a walk stops, whether end,
  // feed or break, is placed too.
  const auto put = [&](int32_t q, int32_t x) {
    out.X[static_cast<size_t>(q)] = x0 + x;
    out.Y[static_cast<size_t>(q)] = y0 + top;
  };
  // At a line feed a caret after the feed moves to the next line's start, top + lineH without
  // LineSpacing: "ab\n" with caret 3 gives (x0, y0 + first line height). A caret on a feed that is
  // the text's first character stays at (x0, y0).
  const auto caretAtFeed = [&](int32_t q, int32_t lineH) {
    if (c.CaretIndex == first && q == first) {
      out.CaretX = x0, out.CaretY = y0, out.CaretHeight = lineH;
    } else if (q < c.CaretIndex) {
      out.CaretX = x0, out.CaretY = y0 + top + lineH, out.CaretHeight = lineH;
    }
  };
  for (;;) {
    // Where the line ends, and how high it is.
    int32_t lineH = seedH, lineL = seedL, lineD = seedD, lastH = 0, lastL = 0, lastD = 0;
    int32_t x = 0, q = start, end = 0, brk = -1;
    bool done = false;
    // The measuring walk ends at the text's end, after a line feed, or where x plus the next width
    // plus 2 reaches areaW.
    for (;; ++q) {
      put(q, x);
      const uint8_t k = ch(q);
      if (k == 0) {
        end = q;
        break;
      }
      if (first < 0) first = q;
      ++visited;
      const size_t s = static_cast<size_t>(q);
      lastH = c.HeightCache[s], lastL = c.LeadingCache[s], lastD = c.DescentCache[s];
      lineH = std::max(lineH, lastH), lineL = std::max(lineL, lastL), lineD = std::max(lineD, lastD);
      if (k == 10) {
        caretAtFeed(q, lineH);
        end = q + 1;
        break;
      }
      if (x + width(q) + 2 >= areaW) {
        // Backs up to the last space after start and breaks after it; with no space the line
        // breaks before the overflowing character. Only when even the line's first character does
        // not fit is b still start, and the whole layout stops.
        int32_t b = q;
        while (b > start && ch(b) != 32) --b;
        if (b == start) b = q;
        if (ch(b) == 32) ++b;
        if (b == start) done = true;
        end = brk = b;
        break;
      }
      x += width(q);
    }
    // An early stop leaves every later position at -1.
    if (done) break;
    // The offset and stretch of the line.
    int32_t offset = 0;
    double factor = 1.0;
    // The line's alignment comes from its last character, a feed included; end never exceeds n, so
    // CurrentFormat is reached only for an empty text, and UniformFormat overrides both with
    // DefaultAlignment.
    const int32_t lastIndex = std::max(0, end - 1);
    const uint8_t alignment =
        c.UniformFormat ? c.DefaultAlignment
                        : (lastIndex < n ? alignmentOf(lastIndex) : c.CurrentFormat.Alignment);
    if (alignment != 0) {
      // The visible right end skips a trailing feed and one trailing space; right already includes
      // x0.
      int32_t v = end - 1;
      if (v >= 0 && ch(v) == 10) --v;
      if (v >= 0 && ch(v) == 32) --v;
      v = std::max(v, 0);
      const int32_t right = out.X[static_cast<size_t>(v)] + width(v);
      // Because right includes x0, the line's right edge lands at areaW - 1 in absolute terms
      // whatever the left margin, which the MarginLeft 10 edge case checks.
      if (alignment == 1) offset = areaW - right - 1;
      if (alignment == 2) offset = (areaW - right) / 2;
      // A justified line stretches by areaW / (right + 1) unless the text ends or a feed follows
      // right after it, so a paragraph's last line stays unstretched.
      if (alignment == 3 && !(ch(v + 1) == 0 || ch(v + 1) == 10 ||
                              (v + 2 >= n && ch(v + 2) == 0)))
        factor = static_cast<double>(areaW) / (right + 1);
    }
    // The drawing walk of the line.
    int32_t ux = offset, sx = offset;
    bool textEnds = false;
    for (q = start;; ++q) {
      put(q, sx);
      const uint8_t k = ch(q);
      if (k == 0) {
        textEnds = true;
        break;
      }
      if (k == 10) {
        caretAtFeed(q, lineH);
        ++q;
        textEnds = ch(q) == 0;
        break;
      }
      // The break character is left for the next line, which begins at it.
      if (q == brk) break;
      const int32_t baseline = y0 + top + lineH - lineL;
      // A character is collected only when its line's baseline plus descent lies above the area's
      // bottom, though it is placed either way.
      if (baseline + lineD < y0 + areaH && c.CollectText) out.Laid.push_back(static_cast<char>(k));
      // The character at the caret puts the caret on its left edge; each character before it moves
      // the caret to its right edge, using the unstretched width.
      if (c.CaretIndex == q) {
        out.CaretX = x0 + sx, out.CaretY = y0 + top, out.CaretHeight = lineH;
      } else if (q < c.CaretIndex) {
        out.CaretX = x0 + sx + width(q), out.CaretY = y0 + top, out.CaretHeight = lineH;
      }
      ux += width(q);
      sx = static_cast<int32_t>(std::trunc(ux * factor));
    }
    // A feed followed by the end of text ends the layout; caretAtFeed has already put a caret
    // after it on a new line.
    if (textEnds) break;
    // Every line break, wrapped or fed, adds one '\n' to the collected text, as "aaaa \nbbbb
    // \ncccc" shows.
    if (c.CollectText) out.Laid.push_back('\n');
    // LineSpacing separates laid lines but not the caret after a feed.
    top += lineH + c.LineSpacing;
    start = q;
    seedH = lastH, seedL = lastL, seedD = lastD;
  }
  // With no character measured, the caret sits at the box's corner with the height the caller
  // takes from the canvas font.
  if (visited == 0) {
    out.CaretX = x0, out.CaretY = y0, out.CaretHeight = emptyHeight;
  }
  // Zoom scales every character position, unplaced -1 included, and the caret, truncating each.
  if (c.Zoom != 1.0) {
    for (int32_t i = 0; i < n; ++i) {
      out.X[static_cast<size_t>(i)] = static_cast<int32_t>(std::trunc(out.X[static_cast<size_t>(i)] * c.Zoom));
      out.Y[static_cast<size_t>(i)] = static_cast<int32_t>(std::trunc(out.Y[static_cast<size_t>(i)] * c.Zoom));
    }
    out.CaretX = static_cast<int32_t>(std::trunc(out.CaretX * c.Zoom));
    out.CaretY = static_cast<int32_t>(std::trunc(out.CaretY * c.Zoom));
    out.CaretHeight = static_cast<int32_t>(std::trunc(out.CaretHeight * c.Zoom));
  }
  // The caret's slot, clamped to 0..n, holds the caret position rather than the character's.
  const auto caret = static_cast<size_t>(std::clamp(c.CaretIndex, 0, n));
  out.X[caret] = out.CaretX;
  out.Y[caret] = out.CaretY;
  return out;
}

// A memo lent to a control and laid out on a bitmap of its own.
struct Fixture {
  Fixture() { test::EnsureTextEditorStatics(); }
  // The index needs one entry per character plus one, as every caller passes; the list slot owns
  // its records through unique_ptr.
  void Lend(const std::string& content, const std::vector<TPVTextFormat>& formats,
            const std::vector<int32_t>& index) {
    text.emplace(content);
    auto& list = records.emplace();
    for (const TPVTextFormat& f : formats) list.push_back(std::make_unique<TPVTextFormat>(f));
    indexSlot.emplace(index);
    control.Lend(text, records, indexSlot);
    // PrepareText runs on the lent text; the replaced-text test relies on TextLength being taken
    // here.
    control.PrepareText();
  }
  void Run(int32_t W, int32_t H) {
    bitmap.SetPixelFormat(platform::pf24bit);
    // The bitmap holds the zoomed box plus 4 pixels; the layout itself takes the unzoomed W and H.
    bitmap.SetSize(static_cast<int32_t>(W * control.Zoom) + 4, static_cast<int32_t>(H * control.Zoom) + 4);
    TPVCanvas canvas(*bitmap.GetCanvas(), false, false);
    control.LayoutText(canvas, 0, 0, W, H);
  }
  // The destructor body runs before any member is destroyed, so the slots are taken back while
  // they still exist.
  ~Fixture() { control.TakeBack(); }
  TPVTextSlot text;
  TPVFormatListSlot records;
  TPVFormatIndexSlot indexSlot;
  // Declared after the slots, the control is destroyed before them.
  TPVTextControl control{nullptr};
  platform::TBitmap bitmap;
};

void ExpectModel(Fixture& f, int32_t W, int32_t H) {
  TPVTextControl& c = f.control;
  // The empty-text caret height is the absolute lfHeight of the canvas font left by the last Run.
  const Layout model =
      Model(c, W, H, std::abs(f.bitmap.GetCanvas()->TextLogFont().lfHeight));
  const int32_t n = c.TextLength;
  // Every slot up to n is compared, stopping at the first mismatch.
  for (int32_t i = 0; i <= n; ++i) {
    ASSERT_EQ(c.CharX[static_cast<size_t>(i)], model.X[static_cast<size_t>(i)]) << "CharX " << i;
    ASSERT_EQ(c.CharY[static_cast<size_t>(i)], model.Y[static_cast<size_t>(i)]) << "CharY " << i;
  }
  EXPECT_EQ(c.CaretX, model.CaretX);
  EXPECT_EQ(c.CaretY, model.CaretY);
  EXPECT_EQ(c.CaretHeight, model.CaretHeight);
  EXPECT_EQ(c.LaidOutText, model.Laid);
}

TEST(TextControlLayoutTest, RandomTextsFollowTheModel) {
  std::mt19937 random(77);
  const auto pick = [&](int32_t k) { return static_cast<int32_t>(random() % static_cast<uint32_t>(k)); };
  // 120 rounds, each with a fresh fixture, from a fixed seed.
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(round);
    Fixture f;
    std::string content;
    const int32_t length = pick(120);
    for (int32_t i = 0; i < length; ++i) {
      // One character in twelve is a space, one a feed, one a byte 1..31 (which can itself be a
      // feed), the rest letters.
      const int32_t kind = pick(12);
      content.push_back(kind == 0 ? ' ' : kind == 1 ? '\n' : kind == 2 ? static_cast<char>(pick(31) + 1)
                                                                       : static_cast<char>('a' + pick(26)));
    }
    std::vector<TPVTextFormat> formats;
    for (int r = 0; r < 3; ++r) {
      // One pick per statement: the order of a call's arguments differs between compilers.
      const int32_t height = -(8 + pick(20));
      const auto style = static_cast<uint8_t>(pick(4));
      const auto alignment = static_cast<uint8_t>(pick(4));
      formats.push_back(MakeFormat(r == 2 ? "Courier New" : "Arial", height, style, 0, 0xFFFFFF,
                                   1, alignment));
    }
    std::vector<int32_t> index;
    // One random record number per character plus the final slot.
    for (int32_t i = 0; i <= length; ++i) index.push_back(pick(3));
    f.Lend(content, formats, index);
    TPVTextControl& c = f.control;
    // Margins 0..19 percent, line spacing 0..4, a fixed height 10..19 a third of the time, zoom 2
    // half the time, UniformFormat one time in six.
    c.MarginLeft = pick(20), c.MarginRight = pick(20), c.MarginTop = pick(20), c.MarginBottom = pick(20);
    c.LineSpacing = pick(5);
    c.FixedCharHeight = pick(3) == 0 ? 10 + pick(10) : 0;
    c.Zoom = pick(2) ? 2.0 : 1.0;
    c.CollectText = true;
    c.UniformFormat = pick(6) == 0;
    // The caret and both selection ends are random in 0..length, with no order between SelStart
    // and SelEnd.
    c.CaretIndex = pick(length + 1);
    c.SelStart = pick(length + 1);
    c.SelEnd = pick(length + 1);
    // W and H each range over 10..309.
    const int32_t W = 10 + pick(300), H = 10 + pick(300);
    f.Run(W, H);
    ExpectModel(f, W, H);
    if (HasFatalFailure()) return;
    // A second layout with warm caches gives the same.
    f.Run(W, H);
    ExpectModel(f, W, H);
    if (HasFatalFailure()) return;
  }
}

TEST(TextControlLayoutTest, EdgeCases) {
  const TPVTextFormat plain = MakeFormat("Arial", -16, 0, 0, 0xFFFFFF, 1, 0);
  // Copies plain with only its alignment changed.
  const auto with = [&](uint8_t alignment) {
    TPVTextFormat r = plain;
    r.Alignment = alignment;
    return r;
  };
  {
    SCOPED_TRACE("right-aligned line ends at W' - 1 from the box's left edge");
    Fixture f;
    f.Lend("abc", {with(1)}, {0, 0, 0, 0});
    f.control.MarginLeft = 10;
    f.Run(200, 100);
    // With W = 200 and MarginLeft 10, trunc(200 - 20) - 2 = 178, so 'c' must end at 177.
    const int32_t areaW = static_cast<int32_t>(std::trunc(200 - 200 * 10.0 / 100)) - 2;
    EXPECT_EQ(f.control.CharX[2] + f.control.WidthCache[2], areaW - 1);
    ExpectModel(f, 200, 100);
  }
  {
    SCOPED_TRACE("a wrapped justified line ends near W'; the last line stays unstretched");
    Fixture f;
    std::string text = "aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp";
    f.Lend(text, {with(3)}, std::vector<int32_t>(text.size() + 1, 0));
    f.Run(120, 300);
    ExpectModel(f, 120, 300);
    const int32_t areaW = 120 - 2;
    // The last character before the first break ends within a few pixels of W'.
    int32_t lastOnFirst = 0;
    while (f.control.CharY[static_cast<size_t>(lastOnFirst + 1)] == f.control.CharY[0]) ++lastOnFirst;
    if (text[static_cast<size_t>(lastOnFirst)] == ' ') --lastOnFirst;
    const int32_t right = f.control.CharX[static_cast<size_t>(lastOnFirst)] +
                          f.control.WidthCache[static_cast<size_t>(lastOnFirst)];
    // Stretching truncates each position, so the right end falls a little short of areaW; 8 pixels
    // under and 1 over are allowed.
    EXPECT_GE(right, areaW - 8);
    EXPECT_LE(right, areaW + 1);
  }
  {
    SCOPED_TRACE("characters 0 to 30 and 127 take the width of a space");
    Fixture f;
    // Bytes 1, 30 and 127 are compared with the space at index 3.
    f.Lend(std::string("\x01\x1e\x7f ", 4), {plain}, {0, 0, 0, 0, 0});
    f.Run(200, 100);
    EXPECT_EQ(f.control.WidthCache[0], f.control.WidthCache[3]);
    EXPECT_EQ(f.control.WidthCache[1], f.control.WidthCache[3]);
    EXPECT_EQ(f.control.WidthCache[2], f.control.WidthCache[3]);
  }
  {
    SCOPED_TRACE("the caret after a final line feed stands on a new line below");
    Fixture f;
    f.Lend("ab\n", {plain}, {0, 0, 0, 0});
    f.control.CaretIndex = 3;
    f.Run(200, 100);
    // With x0 at 1, the caret stands at the left edge one first-line height below y0.
    EXPECT_EQ(f.control.CaretX, 1);
    EXPECT_EQ(f.control.CaretY, 1 + f.control.HeightCache[0]);
    ExpectModel(f, 200, 100);
  }
  {
    SCOPED_TRACE("an empty text puts the caret at (X0, Y0) with the canvas font's height");
    Fixture f;
    // An empty text with no records; MarginLeft 50 of W = 100 gives x0 = 51.
    f.Lend("", {}, {0});
    f.control.MarginLeft = 50;
    f.Run(100, 100);
    EXPECT_EQ(f.control.CaretX, 51);
    EXPECT_EQ(f.control.CaretY, 1);
    EXPECT_GT(f.control.CaretHeight, 0);
  }
  {
    SCOPED_TRACE("zoom 2 doubles positions and caret");
    Fixture one, two;
    one.Lend("hello world\nfoo", {plain}, std::vector<int32_t>(16, 0));
    two.Lend("hello world\nfoo", {plain}, std::vector<int32_t>(16, 0));
    two.control.Zoom = 2.0;
    // Index 13 lies in "foo" on the second line, so the caret comes from the drawing walk.
    one.control.CaretIndex = two.control.CaretIndex = 13;
    one.Run(80, 100);
    two.Run(80, 100);
    // Doubling integer positions is exact, so each is twice the unzoomed one.
    for (int i = 0; i < 15; ++i) {
      EXPECT_EQ(two.control.CharX[static_cast<size_t>(i)], 2 * one.control.CharX[static_cast<size_t>(i)]) << i;
      EXPECT_EQ(two.control.CharY[static_cast<size_t>(i)], 2 * one.control.CharY[static_cast<size_t>(i)]) << i;
    }
    EXPECT_EQ(two.control.CaretHeight, 2 * one.control.CaretHeight);
  }
  {
    SCOPED_TRACE("a zoomed layout done again leaves the characters it never reaches unplaced");
    Fixture f;
    // A box too narrow for the first character: the walk stops there and places nothing.
    const std::string text = "www abc";
    f.Lend(text, {plain}, std::vector<int32_t>(text.size() + 1, 0));
    f.control.Zoom = 2.0;
    f.Run(8, 100);
    ExpectModel(f, 8, 100);
    const std::vector<int32_t> first = f.control.CharX;
    // The last character is never reached, so its -1 doubled by zoom is -2.
    EXPECT_EQ(first[text.size() - 1], -2);
    f.Run(8, 100);
    ExpectModel(f, 8, 100);
    // The second run starts from -1 again instead of doubling the -2 the first left.
    EXPECT_EQ(f.control.CharX, first);
  }
  {
    SCOPED_TRACE("CollectText over three wrapped lines gives three lines");
    Fixture f;
    std::string text = "aaaa bbbb cccc";
    f.Lend(text, {plain}, std::vector<int32_t>(text.size() + 1, 0));
    f.control.CollectText = true;
    f.Run(70, 200);
    // The space before each break stays at the end of the line it ends.
    EXPECT_EQ(f.control.LaidOutText, "aaaa \nbbbb \ncccc");
    ExpectModel(f, 70, 200);
  }
  {
    SCOPED_TRACE("a character wider than the area alone ends the layout");
    Fixture f;
    // At height -60 'W' alone does not fit a box 20 wide, so the measuring walk stops at once and
    // nothing is collected.
    f.Lend("W", {MakeFormat("Arial", -60, 0, 0, 0xFFFFFF, 1, 0)}, {0, 0});
    f.control.CollectText = true;
    f.Run(20, 100);
    EXPECT_EQ(f.control.LaidOutText, "");
    ExpectModel(f, 20, 100);
  }
}

// A space too narrow to measure (a font a pixel high) still ends the gap filling of a
// stretched line with zoom.
// Typing clears the measurements from the caret to the end only: at the end of a laid-out text
// the next layout measures one character, and lays the text out as a fresh control would.
TEST(TextControlLayoutTest, TypingAtTheEndKeepsEveryEarlierMeasurement) {
  const TPVTextFormat plain = MakeFormat("Arial", -16, 0, 0, 0xFFFFFF, 1, 0);
  Fixture f;
  // 27 characters need 28 index entries.
  f.Lend("one two three four five six", {plain}, std::vector<int32_t>(28, 0));
  f.Run(120, 200);
  TPVTextControl& c = f.control;
  const int32_t n = c.TextLength;
  // The measurements before the caret are kept to compare after typing.
  const std::vector<int32_t> widths(c.WidthCache.begin(), c.WidthCache.begin() + n);
  const std::vector<int32_t> heights(c.HeightCache.begin(), c.HeightCache.begin() + n);
  c.CaretIndex = n;
  c.InsertChar('x');
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(c.WidthCache[static_cast<size_t>(i)], widths[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(c.HeightCache[static_cast<size_t>(i)], heights[static_cast<size_t>(i)]) << i;
  }
  // The new character's slot is cleared and not yet measured.
  EXPECT_EQ(c.WidthCache[static_cast<size_t>(n)], 0);
  EXPECT_EQ(c.HeightCache[static_cast<size_t>(n)], 0);
  f.Run(120, 200);
  // The next layout measures it, and the result matches a model built from the caches.
  EXPECT_GT(c.WidthCache[static_cast<size_t>(n)], 0);
  ExpectModel(f, 120, 200);
}

TEST(TextControlLayoutTest, ZeroWidthSpaceEndsTheGapFill) {
  Fixture f;
  std::string text = "a b c d e f g h i j k l m n o p";
  // A one-pixel justified font with zoom 2 in a box 8 wide; the layout only has to end and match
  // the model.
  f.Lend(text, {MakeFormat("Arial", -1, 0, 0, 0xFFFFFF, 0, 3)},
         std::vector<int32_t>(text.size() + 1, 0));
  f.control.Zoom = 2.0;
  f.Run(8, 100);
  ExpectModel(f, 8, 100);
}

// The lender may replace the text while it is lent: the walk trusts TextLength, not the
// string, and never writes a position past the arrays.
TEST(TextControlLayoutTest, TextReplacedBehindTheControlEndsTheWalkAtItsLength) {
  Fixture f;
  f.Lend("ab", {MakeFormat("Arial", -12, 0, 0, 0xFFFFFF, 1, 0)}, {0, 0, 0});
  *f.text = std::string(600, 'x');
  f.control.CollectText = true;
  f.Run(400, 400);
  // The string now holds 600 characters, yet only the two counted by TextLength are collected.
  EXPECT_EQ(f.control.LaidOutText, "xx");
  // CharX keeps its 3 slots, for the two characters and the place after them.
  EXPECT_EQ(f.control.CharX.size(), 3u);
  EXPECT_EQ(f.control.CharY[2], f.control.CharY[0]);
}

}  // namespace
}  // namespace calmora
