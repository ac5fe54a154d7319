// The canvas's text: fonts made from a LOGFONTA record (height, weight, quality, face),
// selected and put back; text turned by the escapement about its reference point and measured
// unturned; code page 1252 bytes drawn as their characters; the hook that sees every text.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/code_page_1252.h"
#include "platform/device_bitmap.h"
#include "platform/font_names.h"
#include "platform/log_font.h"
#include "tests/support/qt_test_app.h"

namespace calmora::platform {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

LOGFONTA Record(const char* face, int32_t height, int32_t escapement = 0) {
  LOGFONTA record;
  std::strncpy(record.lfFaceName, face, sizeof(record.lfFaceName) - 1);
  record.lfHeight = height;
  record.lfEscapement = escapement;
  record.lfQuality = NONANTIALIASED_QUALITY;
  return record;
}

TCanvas& WhiteCanvas(TBitmap& bitmap, int width, int height) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(width, height);
  TCanvas& canvas = *bitmap.GetCanvas();
  canvas.Brush.Color = kWhite;
  canvas.FillRect(0, 0, width, height);
  canvas.Brush.Style = bsClear;
  return canvas;
}

struct TInkBox {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;  // inclusive
  int Count = 0;
};

TInkBox InkOf(TCanvas& canvas) {
  TInkBox box;
  for (int y = 0; y < canvas.GetBitmap().GetHeight(); ++y)
    for (int x = 0; x < canvas.GetBitmap().GetWidth(); ++x)
      if (canvas.GetPixel(x, y) != kWhite) {
        box.Left = std::min(box.Left, x);
        box.Right = std::max(box.Right, x);
        box.Top = std::min(box.Top, y);
        box.Bottom = std::max(box.Bottom, y);
        ++box.Count;
      }
  return box;
}

TEST(CanvasTextTest, LogFontRecordsMakeToolkitFonts) {
  const QFont character = ToolkitFont(Record("Arial", -20));
  EXPECT_EQ(character.pixelSize(), 20);
  EXPECT_EQ(QFontInfo(character).family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(character.styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);
  // A positive height is the cell: ascent plus descent.
  const QFont cell = ToolkitFont(Record("Arial", 30));
  EXPECT_NEAR(QFontMetrics(cell).height(), 30, 1);
  EXPECT_LT(cell.pixelSize(), 30);
  LOGFONTA styled = Record("Arial", -12);
  styled.lfWeight = 700;
  styled.lfItalic = 1;
  styled.lfQuality = ANTIALIASED_QUALITY;
  const QFont font = ToolkitFont(styled);
  EXPECT_TRUE(font.bold());
  EXPECT_TRUE(font.italic());
  EXPECT_EQ(font.styleStrategy() & QFont::NoAntialias, 0);
  EXPECT_EQ(ToolkitFont(Record("Arial", 0)).pixelSize(), TFont().PixelHeight());
}

// A size in points past what an int32 of pixels holds stays at the limit, with its sign,
// rather than wrapping round to a small or negative height.
TEST(CanvasTextTest, HugeFontSizesSaturateTheirPixelHeight) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    int32_t Size;
    int32_t Pixels;    // PixelHeight at 96 pixels an inch
    int32_t Toolkit;   // the toolkit font's pixel size
  } const cases[] = {
      {9, 12, 12},
      {2000000000, kMax, 0x7FFF},
      {std::numeric_limits<int32_t>::max(), kMax, 0x7FFF},
      {-2000000000, -kMax, 1},
      {std::numeric_limits<int32_t>::min(), -kMax, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Size);
    TFont font;
    font.Size = c.Size;
    EXPECT_EQ(font.PixelHeight(), c.Pixels);
    EXPECT_EQ(LogFontOf(font).lfHeight, -c.Pixels);
    EXPECT_EQ(ToolkitFont(font).pixelSize(), c.Toolkit);
  }
}

TEST(CanvasTextTest, LogFontOfACanvasFont) {
  TFont font;
  font.Name = "Caf\xC3\xA9 \xE4\xB8\xAD";  // an e acute the code page has, a character it lacks
  font.Size = 9;
  font.Bold = true;
  font.Underline = true;
  font.Charset = GREEK_CHARSET;
  const LOGFONTA record = LogFontOf(font);
  EXPECT_EQ(record.lfHeight, -12);
  EXPECT_EQ(record.lfWeight, 700);
  EXPECT_EQ(record.lfItalic, 0);
  EXPECT_EQ(record.lfUnderline, 1);
  EXPECT_EQ(record.lfCharSet, GREEK_CHARSET);
  EXPECT_STREQ(record.lfFaceName, "Caf\xE9 ?");
  font.Name = std::string(40, 'x');
  EXPECT_EQ(std::strlen(LogFontOf(font).lfFaceName), 31u);
  EXPECT_EQ(Cp1252ToUtf8("\x80\xE9"), "\xE2\x82\xAC\xC3\xA9");
  EXPECT_EQ(Utf8ToCp1252("\xE2\x82\xAC\xC3\xA9\xE4\xB8\xAD"), "\x80\xE9?");
}

TEST(CanvasTextTest, SelectedRecordsArePutBackInOrder) {
  TBitmap bitmap;
  TCanvas& canvas = WhiteCanvas(bitmap, 8, 8);
  canvas.Font.Name = "Arial";
  EXPECT_FALSE(canvas.GetLogFont().has_value());
  EXPECT_STREQ(canvas.TextLogFont().lfFaceName, "Arial");
  {
    const TSelectedLogFont outer(canvas, Record("Courier New", -15));
    EXPECT_EQ(canvas.TextLogFont().lfHeight, -15);
    {
      const TSelectedLogFont inner(canvas, Record("Times New Roman", -9, 450));
      EXPECT_EQ(canvas.TextLogFont().lfEscapement, 450);
      EXPECT_STREQ(canvas.TextLogFont().lfFaceName, "Times New Roman");
    }
    EXPECT_STREQ(canvas.TextLogFont().lfFaceName, "Courier New");
  }
  EXPECT_FALSE(canvas.GetLogFont().has_value());
  const auto previous = canvas.SelectLogFont(Record("Arial", -11));
  EXPECT_FALSE(previous.has_value());
  EXPECT_EQ(canvas.SelectLogFont(std::nullopt)->lfHeight, -11);
}

TEST(CanvasTextTest, TheHookSeesEveryTextWithItsFont) {
  TBitmap bitmap;
  TCanvas& canvas = WhiteCanvas(bitmap, 60, 40);
  canvas.Font.Name = "Arial";
  canvas.Font.Color = 0x123456;
  std::vector<TCanvasTextOutput> seen;
  canvas.OnTextOutput = [&](const TCanvasTextOutput& output) { seen.push_back(output); };
  canvas.TextOut(3, 4, "ab");
  {
    const TSelectedLogFont selected(canvas, Record("Courier New", -14, -900));
    canvas.TextRect(30, 20, 10, 5, 12, 7, "\xE9", tcCp1252);
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Bytes, "ab");
  EXPECT_EQ(seen[0].Coding, tcUtf8);
  EXPECT_EQ(seen[0].X, 3);
  EXPECT_EQ(seen[0].Y, 4);
  EXPECT_EQ(seen[0].Font.lfHeight, -canvas.Font.PixelHeight());
  EXPECT_STREQ(seen[0].Font.lfFaceName, "Arial");
  EXPECT_EQ(seen[0].Color, 0x123456u);
  EXPECT_FALSE(seen[0].Clip.has_value());
  EXPECT_EQ(seen[1].Bytes, "\xE9");
  EXPECT_EQ(seen[1].Coding, tcCp1252);
  EXPECT_EQ(seen[1].X, 12);
  EXPECT_EQ(seen[1].Font.lfEscapement, -900);
  EXPECT_STREQ(seen[1].Font.lfFaceName, "Courier New");
  ASSERT_TRUE(seen[1].Clip.has_value());
  EXPECT_EQ(*seen[1].Clip, (TRegionRect{10, 5, 30, 20}));
}

TEST(CanvasTextTest, CodePageBytesDrawTheirCharacters) {
  TBitmap utf8Bitmap, bytesBitmap;
  TCanvas& utf8 = WhiteCanvas(utf8Bitmap, 80, 30);
  TCanvas& bytes = WhiteCanvas(bytesBitmap, 80, 30);
  for (TCanvas* canvas : {&utf8, &bytes}) canvas->SelectLogFont(Record("Arial", -18));
  const std::string text = "\xE2\x82\xAC\xC3\xA9\xC3\x9F";  // euro, e acute, sharp s
  const std::string page = "\x80\xE9\xDF";
  EXPECT_EQ(utf8.TextWidth(text), bytes.TextWidth(page, tcCp1252));
  EXPECT_NE(utf8.TextWidth(text), bytes.TextWidth(page));  // read as UTF-8 they are not these
  utf8.TextOut(5, 5, text);
  bytes.TextOut(5, 5, page, tcCp1252);
  EXPECT_GT(InkOf(utf8).Count, 20);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x)
      ASSERT_EQ(utf8.GetPixel(x, y), bytes.GetPixel(x, y)) << x << "," << y;
}

// Text turned by the escapement about its top-left point covers the box of the unturned text
// turned the same way about that point, and measures as the unturned text.
TEST(CanvasTextTest, EscapementTurnsAboutTheReferencePoint) {
  constexpr int kX = 100, kY = 100;
  TBitmap flatBitmap;
  TCanvas& flat = WhiteCanvas(flatBitmap, 200, 200);
  flat.SelectLogFont(Record("Arial", -20));
  flat.TextOut(kX, kY, "WMWMW");
  const TInkBox ink = InkOf(flat);
  ASSERT_GT(ink.Count, 50);
  ASSERT_GE(ink.Left, kX);
  ASSERT_GE(ink.Top, kY);
  // Pixel offsets (dx, dy) from the reference point, turned counter-clockwise on the screen.
  struct TCase {
    int32_t Escapement;
    int Xx, Xy, Yx, Yy;  // new dx = Xx * dx + Xy * dy, new dy = Yx * dx + Yy * dy
  };
  const TCase cases[] = {{900, 0, 1, -1, 0}, {1800, -1, 0, 0, -1}, {2700, 0, -1, 1, 0},
                         {-900, 0, -1, 1, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Escapement);
    TBitmap bitmap;
    TCanvas& canvas = WhiteCanvas(bitmap, 200, 200);
    const TSelectedLogFont selected(canvas, Record("Arial", -20, c.Escapement));
    EXPECT_EQ(canvas.TextWidth("WMWMW"), flat.TextWidth("WMWMW"));
    EXPECT_EQ(canvas.TextHeight("WMWMW"), flat.TextHeight("WMWMW"));
    canvas.TextOut(kX, kY, "WMWMW");
    EXPECT_EQ(canvas.GetPenPos(), (TCanvasPoint{kX + flat.TextWidth("WMWMW"), kY}));
    // The corners of the flat ink box, as pixel edges, turned about the point.
    int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
    for (int ex : {ink.Left, ink.Right + 1})
      for (int ey : {ink.Top, ink.Bottom + 1}) {
        const int dx = ex - kX, dy = ey - kY;
        const int x = kX + c.Xx * dx + c.Xy * dy, y = kY + c.Yx * dx + c.Yy * dy;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    const TInkBox turned = InkOf(canvas);
    EXPECT_NEAR(turned.Left, left, 1);
    EXPECT_NEAR(turned.Right + 1, right, 1);
    EXPECT_NEAR(turned.Top, top, 1);
    EXPECT_NEAR(turned.Bottom + 1, bottom, 1);
    EXPECT_NEAR(turned.Count, ink.Count, ink.Count / 10);
  }
}

TEST(CanvasTextTest, TurnedTextOverABrushFillsTheTurnedBox) {
  TBitmap bitmap;
  TCanvas& canvas = WhiteCanvas(bitmap, 120, 120);
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = 0x0000FF;
  const TSelectedLogFont selected(canvas, Record("Arial", -16, 900));
  const int width = canvas.TextWidth("Hello");
  const int height = canvas.TextHeight("Hello");
  canvas.TextOut(40, 100, "Hello");
  // Turned a quarter counter-clockwise the box runs up from the point: x 40..40+height,
  // y 100-width..100.
  EXPECT_EQ(canvas.GetPixel(40 + height / 2, 100 - width + 1), 0x0000FFu);
  EXPECT_EQ(canvas.GetPixel(40 + 1, 100 - 1), 0x0000FFu);
  EXPECT_EQ(canvas.GetPixel(40 + 1, 100 + 2), kWhite);
  EXPECT_EQ(canvas.GetPixel(40 - 2, 100 - 2), kWhite);
  EXPECT_EQ(canvas.GetPixel(40 + width - 2, 100 + 2), kWhite);  // where unturned text would be
}

// The alignment moves the text box against the point: the same text written top-left at
// (x, y) lands at (x - dx, y - dy) when the point is its baseline, right edge or centre.
TEST(CanvasTextTest, TextAlignmentPlacesThePointOnTheText) {
  TBitmap referenceBitmap;
  TCanvas& reference = WhiteCanvas(referenceBitmap, 200, 100);
  reference.SelectLogFont(Record("Arial", -24));
  reference.TextOut(60, 30, "Hxg");
  const TInkBox ink = InkOf(reference);
  ASSERT_GT(ink.Count, 30);
  const TCanvasTextMetrics metrics = reference.GetTextMetrics();
  const int32_t width = reference.TextWidth("Hxg");
  EXPECT_EQ(metrics.Height, metrics.Ascent + metrics.Descent);
  EXPECT_EQ(metrics.Height, reference.TextHeight("Hxg"));
  EXPECT_EQ(metrics.InternalLeading, metrics.Height - 24);
  struct TCase {
    uint32_t Align;
    int32_t Dx, Dy;  // the reference point's place in the text box
  };
  const TCase cases[] = {{TA_LEFT | TA_TOP, 0, 0},
                         {TA_BASELINE, 0, metrics.Ascent},
                         {TA_BOTTOM, 0, metrics.Height},
                         {TA_RIGHT | TA_TOP, width, 0},
                         {TA_CENTER | TA_BASELINE, width / 2, metrics.Ascent}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Align);
    TBitmap bitmap;
    TCanvas& canvas = WhiteCanvas(bitmap, 200, 100);
    canvas.SelectLogFont(Record("Arial", -24));
    std::vector<TCanvasTextOutput> seen;
    canvas.OnTextOutput = [&](const TCanvasTextOutput& output) { seen.push_back(output); };
    EXPECT_EQ(canvas.SetTextAlign(c.Align), TA_LEFT | TA_TOP);
    canvas.TextOut(60 + c.Dx, 30 + c.Dy, "Hxg");
    EXPECT_EQ(canvas.GetTextAlign(), c.Align);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Align, c.Align);
    EXPECT_EQ(seen[0].X, 60 + c.Dx);
    const TInkBox moved = InkOf(canvas);
    EXPECT_EQ(moved.Left, ink.Left);
    EXPECT_EQ(moved.Top, ink.Top);
    EXPECT_EQ(moved.Count, ink.Count);
  }
}

TEST(CanvasTextTest, GlyphBoxIsTheInkOfOneCharacter) {
  TBitmap bitmap;
  TCanvas& canvas = WhiteCanvas(bitmap, 100, 100);
  canvas.SelectLogFont(Record("Arial", -40));
  canvas.TextOut(20, 20, "H");
  const TInkBox ink = InkOf(canvas);
  int32_t width = 0, height = 0;
  canvas.GetGlyphBox("H", tcCp1252, width, height);
  EXPECT_NEAR(width, ink.Right - ink.Left + 1, 1);
  EXPECT_NEAR(height, ink.Bottom - ink.Top + 1, 1);
  canvas.GetGlyphBox(" ", tcCp1252, width, height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
}

}  // namespace
}  // namespace calmora::platform
