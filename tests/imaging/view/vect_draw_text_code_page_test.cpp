// Text objects whose font names a one-byte character set: their bytes (made here by glibc's
// iconv from the intended text) are drawn as the intended letters, plain and along a curve,
// judged against Qt painting the intended text itself; Western texts stay exactly as they
// were; labels read their bytes alike, and a text without a font keeps code page 1252.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/view/pictavo_vect.h"
#include "platform/canvas.h"
#include "platform/code_pages.h"
#include "platform/device_bitmap.h"
#include "platform/log_font.h"
#include "tests/imaging/view/vect_view_pixels.h"
#include "tests/support/iconv_text.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::Destination;
using test::IconvEncoded;
using test::MakeObject;
using test::PixelAt;
using test::VectInParentView;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kPixels = 24;
// Arial is drawn by its metric twin here.
const char* const kFace = "Liberation Sans";
constexpr int32_t kWidth = 420, kHeight = 100;
constexpr int32_t kX1 = 20, kY1 = 20, kX2 = 400, kY2 = 70;

struct TCodePageCase {
  const char* Name;
  const char* CodePage;  // iconv's name
  uint8_t Charset;
  const char* Text;      // UTF-8
  bool Western;          // the same letters read in code page 1252
};

void PrintTo(const TCodePageCase& c, std::ostream* out) { *out << c.Name; }

const TCodePageCase kCases[] = {
    {"Cyrillic", "CP1251", platform::RUSSIAN_CHARSET, "Привет, мир", false},
    {"Greek", "CP1253", platform::GREEK_CHARSET, "Γειά σου κόσμε", false},
    {"CentralEuropean", "CP1250", platform::EASTEUROPE_CHARSET, "Łódź, Żółć, Ďábel",
     false},
    {"Turkish", "CP1254", platform::TURKISH_CHARSET, "Ağır işçi, Şişli", false},
    {"WesternAnsi", "CP1252", platform::ANSI_CHARSET, "Café déjà vu – €5", true},
    {"WesternDefault", "CP1252", platform::DEFAULT_CHARSET, "Ñandú, Größe “ß”", true},
};

// The bytes read in code page 1252, as every text object was drawn before.
QString ReadAsWestern(const std::string& Bytes) {
  return QString::fromStdU16String(platform::CodePageText(platform::tcCp1252, Bytes));
}

QFont ReferenceFont() {
  QFont font(kFace);
  font.setPixelSize(kPixels);
  return font;
}

QImage WhiteImage() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// A text as Qt paints it at a left edge and a baseline, clipped to the object's box.
QImage PaintedLine(const QString& Text, int32_t Left, int32_t Baseline) {
  QImage image = WhiteImage();
  QPainter painter(&image);
  painter.setClipRect(QRect(kX1, kY1, kX2 - kX1, kY2 - kY1));
  painter.setFont(ReferenceFont());
  painter.setPen(Qt::black);
  painter.drawText(Left, Baseline, Text);
  return image;
}

// Each character centred on its baseline point, as curved text places them.
QImage PaintedCharacters(const QString& Text, const std::vector<QPoint>& At) {
  QImage image = WhiteImage();
  QPainter painter(&image);
  painter.setFont(ReferenceFont());
  painter.setPen(Qt::black);
  const QFontMetrics metrics(ReferenceFont());
  for (qsizetype i = 0; i < Text.size() && i < static_cast<qsizetype>(At.size()); ++i) {
    const QString c(Text[i]);
    painter.drawText(At[i].x() - metrics.horizontalAdvance(c) / 2, At[i].y(), c);
  }
  return image;
}

uint32_t ImagePixel(const QImage& Image, int32_t X, int32_t Y) {
  const QRgb p = Image.pixel(X, Y);
  return static_cast<uint32_t>(qRed(p)) | (static_cast<uint32_t>(qGreen(p)) << 8) |
         (static_cast<uint32_t>(qBlue(p)) << 16);
}

struct TComparison {
  int32_t Ink = 0;        // pixels the reference inks
  int32_t Different = 0;  // pixels the drawing has otherwise
};

TComparison Compare(platform::TBitmap& Drawn, const QImage& Reference) {
  TComparison result;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint32_t want = ImagePixel(Reference, x, y);
      if (want != kWhite) ++result.Ink;
      if (PixelAt(Drawn, x, y) != want) ++result.Different;
    }
  return result;
}

class CodePageText : public ::testing::TestWithParam<TCodePageCase> {
 protected:
  void SetUp() override {
    view = shown.view;
    dest = Destination(kWidth, kHeight, [](int, int) { return kWhite; });
    dest->GetCanvas()->OnTextOutput = [this](const platform::TCanvasTextOutput& Output) {
      outputs.push_back(Output);
    };
  }
  // A left-aligned black text object with a clear pen and brush, its font in the case's set.
  TPVVObject Object(const std::string& Bytes, uint8_t Charset) {
    TPVVObject obj = MakeObject(pvvkText, kX1, kY1, kX2, kY2, 0x000000, kWhite);
    obj.PenStyle = platform::psClear;
    obj.BrushStyle = platform::bsClear;
    obj.TextAlign = 0;
    obj.Text.emplace(Bytes);
    LOGFONTA font;
    font.lfHeight = -kPixels;
    font.lfCharSet = Charset;
    std::strcpy(font.lfFaceName, "Arial");
    obj.Font.emplace(font);
    return obj;
  }
  void Draw(const TPVVObject& Obj) {
    const int32_t h = view->AddObject(Obj);
    outputs.clear();
    view->DrawObjects(*view->GetObject(h), h, *dest, false, true, nullptr, 1, false);
  }

  VectInParentView shown;
  TPictavoVect* view = nullptr;
  std::unique_ptr<platform::TBitmap> dest;
  std::vector<platform::TCanvasTextOutput> outputs;
};

// The intended text against the drawing: at most 2 % of the ink differs, none for a Western
// text; the code page 1252 reading of the same bytes differs clearly for the others.
void ExpectIntended(platform::TBitmap& Drawn, const QImage& Intended, const QImage& Western,
                    const TCodePageCase& c) {
  const TComparison intended = Compare(Drawn, Intended);
  ASSERT_GT(intended.Ink, 300) << c.Name;
  if (c.Western) {
    EXPECT_EQ(intended.Different, 0) << c.Name;
    return;
  }
  EXPECT_LE(intended.Different * 50, intended.Ink)
      << c.Name << ": " << intended.Different << " of " << intended.Ink << " ink pixels differ";
  const TComparison western = Compare(Drawn, Western);
  EXPECT_GT(western.Different * 4, western.Ink)
      << c.Name << ": the code page 1252 reading differs in only " << western.Different << " of "
      << western.Ink << " pixels";
}

TEST_P(CodePageText, PlainTextShowsTheIntendedLetters) {
  const TCodePageCase& c = GetParam();
  const std::string bytes = IconvEncoded(c.CodePage, c.Text);
  Draw(Object(bytes, c.Charset));
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].Bytes, bytes);
  EXPECT_EQ(outputs[0].Font.lfCharSet, c.Charset);
  // Left-aligned with a clear pen: at the box's left edge, centred vertically by the height.
  const QFontMetrics metrics(ReferenceFont());
  const int32_t baseline = kY1 + (kY2 - kY1 - metrics.height()) / 2 + metrics.ascent();
  ExpectIntended(*dest, PaintedLine(QString::fromUtf8(c.Text), kX1, baseline),
                 PaintedLine(ReadAsWestern(bytes), kX1, baseline), c);
}

TEST_P(CodePageText, CurvedTextShowsTheIntendedLetters) {
  const TCodePageCase& c = GetParam();
  const std::string bytes = IconvEncoded(c.CodePage, c.Text);
  TPVVObject obj = Object(bytes, c.Charset);
  obj.CurvePoints.emplace(std::vector<TPVDoublePoint>{{0, 0.7}, {1, 0.7}});
  Draw(obj);
  // One character a step, each at its point along the curve.
  ASSERT_EQ(outputs.size(), bytes.size());
  std::vector<QPoint> at;
  for (size_t i = 0; i < outputs.size(); ++i) {
    EXPECT_EQ(outputs[i].Bytes, bytes.substr(i, 1));
    EXPECT_EQ(outputs[i].Y, kY1 + static_cast<int32_t>((kY2 - kY1) * 0.7));
    at.emplace_back(outputs[i].X, outputs[i].Y);
  }
  ExpectIntended(*dest, PaintedCharacters(QString::fromUtf8(c.Text), at),
                 PaintedCharacters(ReadAsWestern(bytes), at), c);
}

INSTANTIATE_TEST_SUITE_P(Sets, CodePageText, ::testing::ValuesIn(kCases),
                         [](const auto& Param) { return std::string(Param.param.Name); });

// The label of a labelled line is read in its font's code page too.
TEST_F(CodePageText, LineLabelReadsItsFontsCodePage) {
  for (const TCodePageCase& c : kCases) {
    TPVVObject obj = Object(IconvEncoded(c.CodePage, c.Text), c.Charset);
    obj.Kind = pvvkLineLabel;
    obj.X1 = 200;
    obj.Y1 = 60;
    obj.X2 = 300;
    obj.Y2 = 90;
    Draw(obj);
    ASSERT_EQ(outputs.size(), 1u) << c.Name;
    EXPECT_EQ(platform::CodePageText(outputs[0].Coding, outputs[0].Bytes),
              QString::fromUtf8(c.Text).toStdU16String())
        << c.Name;
  }
}

// The view's font takes the user's Greek or Russian set when an editor opens; neither a text
// without a font of its own nor a new object made from the template reads it.
TEST_F(CodePageText, ViewsCharacterSetStaysOutOfTheObjects) {
  dest->GetCanvas()->Font.Charset = platform::GREEK_CHARSET;
  view->GetCanvas()->Font.Charset = platform::GREEK_CHARSET;
  const std::string bytes = IconvEncoded("CP1252", "Café");
  TPVVObject fontless = Object(bytes, platform::ANSI_CHARSET);
  fontless.Font.reset();
  Draw(fontless);
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].Font.lfCharSet, platform::DEFAULT_CHARSET);
  EXPECT_EQ(outputs[0].Coding, platform::tcCp1252);

  // New objects get a copy of the template's font.
  TPVVObject made = Object(bytes, platform::ANSI_CHARSET);
  *made.Font = *view->GetObject(-1)->Font;
  Draw(made);
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].Font.lfCharSet, platform::DEFAULT_CHARSET);
  EXPECT_EQ(outputs[0].Coding, platform::tcCp1252);
}

}  // namespace
}  // namespace calmora
