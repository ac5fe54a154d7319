// The PostScript writer: its comment and page lines byte for byte, Ghostscript rendering every
// compression value to the image's exact pixels, the announced data count, pages added to one
// document, embedded JPEGs, and failed writes reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <ctime>
#include <string>
#include <vector>

#include "imaging/codecs/pspdf/pspdf_pages.h"
#include "tests/imaging/codecs/pspdf/pspdf_test_files.h"
#include "tests/support/comma_locale.h"

namespace calmora::test {
namespace {

// The text from the first line starting with start up to (without) the first line starting
// with stop after it.
std::vector<std::string> LinesBetween(const std::vector<std::string>& lines,
                                      const std::string& start, const std::string& stop) {
  // A line matches when it starts with start, since rfind at position 0 only finds a prefix; with
  // no match, first is end and the result is empty.
  auto first = std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  // The search for stop begins at the start line itself, so a start line that also begins with
  // stop gives an empty result; with no stop line the result runs to the last line.
  auto last = std::find_if(first, lines.end(),
                           [&](const std::string& l) { return l.rfind(stop, 0) == 0; });
  return std::vector<std::string>(first, last);
}

// "%%CreationDate: " and a date of the shape "Fri Dec 11 09:54:57 2026", English names.
bool IsPSDateLine(const std::string& line) {
  const std::string prefix = "%%CreationDate: ";
  if (line.rfind(prefix, 0) != 0) return false;
  const std::string date = line.substr(prefix.size());
  // A pattern with one character per date character: 9 is a digit, A an upper-case letter, a a
  // lower-case letter, and anything else must match exactly, so "Fri Dec 11 09:54:57 2026" fits
  // all 24 places.
  const std::string shape = "Aaa Aaa 99 99:99:99 9999";
  if (date.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    const char c = date[i];
    // Picks the test for this position from the pattern character; spaces and colons fall through
    // to the exact comparison.
    const bool fits = shape[i] == '9'   ? c >= '0' && c <= '9'
                      : shape[i] == 'A' ? c >= 'A' && c <= 'Z'
                      : shape[i] == 'a' ? c >= 'a' && c <= 'z'
                                        : c == shape[i];
    if (!fits) return false;
  }
  // The shape already forces an upper-case letter followed by two lower-case ones, and in these
  // lists such a triple occurs only at the start of a name, so a match is a whole day or month
  // name.
  const std::string days = "Sun Mon Tue Wed Thu Fri Sat";
  const std::string months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec";
  return days.find(date.substr(0, 3)) != std::string::npos &&
         months.find(date.substr(4, 3)) != std::string::npos;
}

TEST(PSWriter, HeaderLinesAreExactWithCRLF) {
  auto params = MakePageParams();
  params->PS_Title = "Harbour at dusk";
  params->PS_PaperWidth = 600;
  params->PS_PaperHeight = 800;
  auto page = MakeColorPage(10, 4);
  const std::string bytes = WritePSBytes(*page, *params);
  const std::vector<std::string> lines = CRLFLines(bytes);
  // Thirteen header lines are compared, through the first page line.
  ASSERT_GE(lines.size(), 13u);
  // "(date)" is never compared; position 3 goes to IsPSDateLine instead. The page count is padded
  // to six characters, and the bounding box is one less than the 600 x 800 paper.
  const std::vector<std::string> expected = {
      "%!PS-Adobe-3.0", "%%Creator: Pictavo by Quillari", "%%Title: Harbour at dusk",
      "(date)", "%%DocumentData: Clean7Bit", "%%LanguageLevel: 2", "%%Pages: 1     ",
      "%%BoundingBox: 0 0 599 799", "%%EndComments", "%%BeginProlog", "10 dict begin",
      "%%EndProlog", "%%Page: 1 1"};
  for (size_t i = 0; i < expected.size(); ++i) {
    if (i == 3) {
      EXPECT_TRUE(IsPSDateLine(lines[i])) << lines[i];
    } else {
      EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    }
  }
  // Every line ends in CR LF: no bare LF anywhere, and the file ends with the trailer.
  for (size_t at = 0; (at = bytes.find('\n', at)) != std::string::npos; ++at)
    ASSERT_EQ(bytes[at - 1], '\r') << "at " << at;
  EXPECT_TRUE(bytes.ends_with("showpage\r\n%%Trailer\r\nend\r\n%%EOF\r\n"));
}

// The C locale's names and digits whatever the user's locale, against strftime in "C".
TEST(PSWriter, DatesUseTheCLocale) {
  CommaLocale german;
  std::vector<std::tm> times;
  for (int i = 0; i < 400; ++i) {
    // Steps of 37 days plus 3671 seconds per i (one hour, one minute and eleven seconds) vary the
    // weekday, month, day and every clock field across the 400 samples.
    std::time_t t = 946684800 + static_cast<std::time_t>(i) * 86400 * 37 + i * 3671;
    std::tm value{};
    // gmtime_r fills value as UTC, so the samples do not depend on the machine's time zone.
    gmtime_r(&t, &value);
    times.push_back(value);
  }
  // The name is copied into a string because later setlocale calls may overwrite the text the
  // pointer shows.
  const std::string saved = std::setlocale(LC_TIME, nullptr);
  for (const std::tm& value : times) {
    // Both writer texts are made before LC_TIME switches to "C", so they are produced while the
    // CommaLocale object is alive.
    const std::string ours = pspdf::PSDateText(value);
    const std::string pdf = pspdf::PDFDateText(value);
    std::setlocale(LC_TIME, "C");
    char model[64];
    // In the C locale this format gives English names and two-digit fields, the shape IsPSDateLine
    // checks.
    std::strftime(model, sizeof model, "%a %b %d %H:%M:%S %Y", &value);
    char pdfModel[64];
    std::strftime(pdfModel, sizeof pdfModel, "%Y%m%d%H%M%S", &value);
    // Restored before comparing, so the next sample's writer calls run under the saved locale
    // again.
    std::setlocale(LC_TIME, saved.c_str());
    EXPECT_EQ(ours, model);
    EXPECT_EQ(pdf, pdfModel);
  }
}

// Numbers are padded with trailing spaces to Length and never cut: 1234567 keeps all seven digits,
// Length 0 gives the bare number, and the minus sign counts toward the width.
TEST(PSWriter, PadNumberText) {
  const struct {
    int64_t Number;
    int32_t Length;
    const char* Text;
  } cases[] = {{0, 6, "0     "}, {123, 6, "123   "}, {999999, 6, "999999"},
               {1234567, 6, "1234567"}, {5, 0, "5"}, {-3, 4, "-3  "}};
  for (const auto& c : cases) EXPECT_EQ(PadNumberText(c.Number, c.Length), c.Text);
}

struct PageLinesCase {
  bool OneBit;
  uint8_t Compression;
  // Only these lines are compared, so the header and the data are left out of each case.
  std::vector<std::string> Lines;  // from "%%Page:" up to "%%BeginData:"
};

// The page program of a 10 x 4 image on the default paper (scaled by 59.5 to 595 x 238).
TEST(PSWriter, PageProgramLines) {
  // Default paper is 595 x 842: the origin moves to the top, and the negative y scale makes rows
  // run downwards. 10 x 59.5 = 595 and 4 x 59.5 = 238.
  const std::vector<std::string> head = {"%%Page: 1 1", "0 842 translate", "595 -238 scale"};
  // /K -1 selects Group 4 coding in the CCITTFaxDecode filter, with Columns and Rows giving the 10
  // x 4 page.
  const std::string g4 =
      "currentfile /ASCII85Decode filter << /K -1 /BlackIs1 true /Columns 10 /Rows 4 "
      "/EndOfLine false /Uncompressed true /EncodedByteAlign false /EndOfBlock false >> "
      "/CCITTFaxDecode filter";
  std::string g3 = g4;
  // Replaces the five characters "/K -1" with "/K 1", which selects Group 3 coding with mixed
  // rows.
  g3.replace(g3.find("/K -1"), 5, "/K 1");
  // Colour run-length pages read each channel through its own decoder into a 10-byte row buffer;
  // "true 3" tells colorimage there are several sources and three components.
  const std::vector<std::string> rle = {
      "/rstr 10 string def",
      "/gstr 10 string def",
      "/bstr 10 string def",
      "{currentfile /ASCII85Decode filter /RunLengthDecode filter rstr readstring pop}",
      "{currentfile /ASCII85Decode filter /RunLengthDecode filter gstr readstring pop}",
      "{currentfile /ASCII85Decode filter /RunLengthDecode filter bstr readstring pop}",
      "true 3"};
  // One-bit values 0, 1 and 2 give run-length, Group 4 and Group 3 data; colour value 3 gives a
  // single DCT source, hence "false 3".
  std::vector<PageLinesCase> cases = {
      {true, 0, {"10 4 1", "[ 10 0 0 4 0 0 ]",
                 "currentfile /ASCII85Decode filter /RunLengthDecode filter"}},
      {true, 1, {"10 4 1", "[ 10 0 0 4 0 0 ]", g4}},
      {true, 2, {"10 4 1", "[ 10 0 0 4 0 0 ]", g3}},
      {false, 3, {"10 4 8", "[ 10 0 0 4 0 0 ]",
                  "currentfile /ASCII85Decode filter << >> /DCTDecode filter", "false 3"}}};
  // Every other colour value, including the undefined 200, writes the run-length program.
  for (uint8_t value : {0, 1, 2, 4, 5, 6, 200}) {
    PageLinesCase c{false, value, {"10 4 8", "[ 10 0 0 4 0 0 ]"}};
    c.Lines.insert(c.Lines.end(), rle.begin(), rle.end());
    cases.push_back(c);
  }
  for (const PageLinesCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.OneBit) + " compression " + std::to_string(c.Compression));
    auto params = MakePageParams();
    params->PS_Compression = c.Compression;
    auto page = c.OneBit ? MakeBitPage(10, 4) : MakeColorPage(10, 4);
    bool aborting = false;
    // The page setup from "%%Page:" up to, but not including, "%%BeginData:".
    const std::vector<std::string> lines =
        LinesBetween(CRLFLines(WritePSBytes(*page, *params, &aborting)), "%%Page:", "%%BeginData:");
    ASSERT_FALSE(aborting);
    std::vector<std::string> expected = head;
    expected.insert(expected.end(), c.Lines.begin(), c.Lines.end());
    EXPECT_EQ(lines, expected);
  }
}

// What "%%BeginData:" announces is every ASCII85 character up to "%%EndData" without the line
// breaks and end markers; colour run-length pages end every channel row with a marker.
TEST(PSWriter, BeginDataCountsTheDataCharacters) {
  for (const bool oneBit : {true, false}) {
    for (const uint8_t compression : {0, 1, 2, 3, 4}) {
      SCOPED_TRACE(std::to_string(oneBit) + " compression " + std::to_string(compression));
      auto params = MakePageParams();
      params->PS_Compression = compression;
      auto page = oneBit ? MakeBitPage(70, 33) : MakeColorPage(45, 29);
      bool aborting = false;
      const std::string bytes = WritePSBytes(*page, *params, &aborting);
      ASSERT_FALSE(aborting);
      // The search text is 18 characters long; stoll skips any leading spaces after it and stops
      // at the first non-digit.
      const size_t begin = bytes.find("%%BeginData:      ");
      ASSERT_NE(begin, std::string::npos);
      const int64_t announced = std::stoll(bytes.substr(begin + 18));
      // The line after the announcement is the image operator: "image" alone for one-bit pages,
      // "colorimage" for colour pages.
      EXPECT_EQ(bytes.substr(bytes.find("\r\n", begin) + 2, 6), oneBit ? "image\r" : "colori");
      // Both operators end in "image\r\n", so skipping those 7 characters lands on the first data
      // character.
      const size_t data = bytes.find("image\r\n", begin) + 7;
      const size_t end = bytes.find("%%EndData\r\n", data);
      ASSERT_NE(end, std::string::npos);
      const std::string text = bytes.substr(data, end - data);
      int64_t characters = 0;
      int64_t markers = 0;
      // Each "~>" pair is counted as one marker and both of its characters are skipped; CR and LF
      // are not counted; every other character is data.
      for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "~>") == 0) {
          ++markers;
          ++i;
        } else if (text[i] != '\r' && text[i] != '\n') {
          ++characters;
        }
      }
      EXPECT_EQ(characters, announced);
      // Colour pages that are not DCT end each of 3 channels in each of 29 rows with a marker,
      // giving 87; every other page has a single marker.
      EXPECT_EQ(markers, !oneBit && compression != 3 ? 3 * 29 : 1);
      EXPECT_TRUE(text.ends_with("~>\r\n"));
    }
  }
}

struct RenderCase {
  bool OneBit;
  uint8_t Compression;
};

class PSRender : public testing::TestWithParam<RenderCase> {};

// With the paper the image's size, every image pixel is one device pixel at 72 dpi.
TEST_P(PSRender, GhostscriptDrawsTheImageExactly) {
  CALMORA_REQUIRE_TOOL("gs");
  const RenderCase c = GetParam();
  ScratchFolder folder;
  auto page = c.OneBit ? MakeBitPage(61, 37) : MakeColorPage(45, 29);
  auto params = MakePageParams();
  params->PS_Compression = c.Compression;
  // With the paper in points equal to the image in pixels, the scale is 1, and at 72 dpi one point
  // is one device pixel.
  params->PS_PaperWidth = page->GetWidth();
  params->PS_PaperHeight = page->GetHeight();
  bool aborting = false;
  const std::string bytes = WritePSBytes(*page, *params, &aborting);
  ASSERT_FALSE(aborting);
  ASSERT_TRUE(WriteFileBytes(folder.File("page.ps"), bytes));
  std::string log;
  const auto pages = RenderWithGhostscript(folder, folder.File("page.ps"), page->GetWidth(),
                                           page->GetHeight(), &log);
  ASSERT_EQ(pages.size(), 1u) << log;
  // Ghostscript runs with -q, so any output here is a warning or an error.
  EXPECT_EQ(log, "");
  // Only colour DCT pages lose detail; a one-bit page with value 3 is written with Group 4 coding
  // and is still compared pixel for pixel.
  const bool lossy = !c.OneBit && c.Compression == 3;
  if (!lossy) {
    EXPECT_EQ(FirstDifference(*pages[0], *page), "");
  }
}

std::vector<RenderCase> RenderCases() {
  std::vector<RenderCase> cases;
  for (const bool oneBit : {true, false})
    for (const uint8_t value : {0, 1, 2, 3, 4, 5, 6, 255}) cases.push_back({oneBit, value});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryValue, PSRender, testing::ValuesIn(RenderCases()),
                         [](const auto& test) {
                           // Case names such as "bits0" or "colour255" use only letters and
                           // digits, as test names require.
                           return std::string(test.param.OneBit ? "bits" : "colour") +
                                  std::to_string(test.param.Compression);
                         });

// The undefined 1-bit values write the default (Group 4) page and leave the record alone.
TEST(PSWriter, UndefinedBitCompressionWritesTheDefaultPage) {
  auto page = MakeBitPage(30, 20);
  auto reference = MakePageParams();
  reference->PS_Compression = 1;
  bool aborting = false;
  const std::string expected = WritePSBytes(*page, *reference, &aborting);
  ASSERT_FALSE(aborting);
  // Cutting at "%%Page:" leaves out the header, whose creation date can differ between the two
  // writes.
  const auto pageOf = [](const std::string& bytes) { return bytes.substr(bytes.find("%%Page:")); };
  for (const uint8_t value : {3, 4, 5, 6, 255}) {
    auto params = MakePageParams();
    params->PS_Compression = value;
    EXPECT_EQ(pageOf(WritePSBytes(*page, *params)), pageOf(expected)) << int{value};
    // The record keeps the caller's value even though the page was written as Group 4.
    EXPECT_EQ(params->PS_Compression, value);
  }
}

TEST(PSWriter, OneBitPagesDeclareOneBitWhateverTheRecordHeld) {
  auto params = MakePageParams();
  params->BitsPerSample = 8;
  params->SamplesPerPixel = 3;
  params->PS_Compression = 0;
  auto page = MakeBitPage(16, 8);
  const std::vector<std::string> lines = CRLFLines(WritePSBytes(*page, *params));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "16 8 1"), lines.end());
  // Unlike the compression value, the record's sample layout is rewritten to one bit and one
  // sample by the write.
  EXPECT_EQ(params->BitsPerSample, 1);
  EXPECT_EQ(params->SamplesPerPixel, 1);
}

// Fitted to the width, placed at the top: the translation is the paper's height.
TEST(PSWriter, WideImageIsScaledToThePageWidth) {
  auto params = MakePageParams();
  auto page = MakeColorPage(200, 20);
  const std::vector<std::string> lines =
      LinesBetween(CRLFLines(WritePSBytes(*page, *params)), "%%Page:", "200 20 8");
  // 595 / 200 = 2.975 points per pixel, so 20 rows take 59.5 points, written here as 59.
  EXPECT_EQ(lines, (std::vector<std::string>{"%%Page: 1 1", "0 842 translate", "595 -59 scale"}));
}

TEST(PSWriter, ThreePagesInOneDocument) {
  CALMORA_REQUIRE_TOOL("gs");
  ScratchFolder folder;
  auto params = MakePageParams();
  params->PS_PaperWidth = 40;
  params->PS_PaperHeight = 30;
  params->PS_Compression = 0;
  std::vector<std::unique_ptr<TPVBitmap>> pages;
  pages.push_back(MakeColorPage(40, 30));
  pages.push_back(MakeBitPage(40, 30));
  pages.push_back(MakeColorPage(40, 30));
  // Reversing the 120 bytes of each row mirrors it and also turns each pixel's R G B into B G R,
  // so the third page differs from the first.
  for (int32_t y = 0; y < 30; ++y) std::reverse(pages[2]->GetScanline(y), pages[2]->GetScanline(y) + 120);

  TMemoryStream stream;
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  PSDocumentHandle document = BeginPSDocument(&stream, *params);
  // The header as written before any page, kept to compare with the count written at the end.
  const std::string before = BytesOf(stream);
  for (auto& page : pages) AddPSPage(document.get(), &stream, *page, *params, progress);
  EXPECT_TRUE(EndPSDocument(document, &stream));
  EXPECT_EQ(document, nullptr);
  // Ending a document whose handle is already null still reports success.
  EXPECT_TRUE(EndPSDocument(document, &stream));  // nothing for a freed handle
  ASSERT_FALSE(aborting);
  const std::string bytes = BytesOf(stream);
  const std::vector<std::string> lines = CRLFLines(bytes);
  const std::vector<std::string> header = CRLFLines(before);
  ASSERT_GE(lines.size(), 7u);
  // The count is written as 0 at first and as 3 at the end, both padded to six characters, so the
  // line keeps its length.
  EXPECT_EQ(header[6], "%%Pages: 0     ");
  EXPECT_EQ(lines[6], "%%Pages: 3     ");
  std::vector<std::string> numbered;
  for (const std::string& line : lines)
    if (line.rfind("%%Page: ", 0) == 0) numbered.push_back(line);
  EXPECT_EQ(numbered, (std::vector<std::string>{"%%Page: 1 1", "%%Page: 2 2", "%%Page: 3 3"}));
  EXPECT_TRUE(bytes.ends_with("showpage\r\n%%Trailer\r\nend\r\n%%EOF\r\n"));
  // Pages are joined into one document, with a single trailer after the last page.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "%%Trailer"), 1);

  ASSERT_TRUE(WriteFileBytes(folder.File("three.ps"), bytes));
  std::string log;
  const auto rendered = RenderWithGhostscript(folder, folder.File("three.ps"), 40, 30, &log);
  ASSERT_EQ(rendered.size(), 3u) << log;
  // Each render is compared with its own source page; the one-bit page is compared as white for
  // set bits and black otherwise.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(FirstDifference(*rendered[i], *pages[i]), "") << i;
}

// The JPEG inside a DCT page is what the JPEG writer makes of the record the page used (YCbCr
// for CMYK and YCbCrK settings), and the page declares its components.
TEST(PSWriter, DCTPagesEmbedTheJPEGOfTheRecordUsed) {
  CALMORA_REQUIRE_TOOL("gs");
  ScratchFolder folder;
  auto page = MakeColorPage(45, 29);
  for (const uint8_t space : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE("colour space " + std::to_string(space));
    auto params = MakePageParams();
    params->PS_Compression = 3;
    params->JPEG_ColorSpace = space;
    params->PS_PaperWidth = 45;
    params->PS_PaperHeight = 29;
    const std::string bytes = WritePSBytes(*page, *params);
    EXPECT_EQ(params->JPEG_ColorSpace, space);

    // The JPEG data starts right after the 12 characters of "colorimage\r\n".
    const size_t data = bytes.find("colorimage\r\n");
    ASSERT_NE(data, std::string::npos);
    // ExpectedPageJPEG writes spaces 3 and 4 as space 2, so this compares against the record the
    // page actually used.
    EXPECT_TRUE(DecodeAscii85(bytes, data + 12) == ExpectedPageJPEG(*page, space));
    const std::vector<std::string> lines = CRLFLines(bytes);
    // Colour space 1 declares one component; every other value declares three.
    EXPECT_NE(std::find(lines.begin(), lines.end(), space == 1 ? "false 1" : "false 3"),
              lines.end());

    ASSERT_TRUE(WriteFileBytes(folder.File("dct.ps"), bytes));
    std::string log;
    const auto rendered = RenderWithGhostscript(folder, folder.File("dct.ps"), 45, 29, &log);
    ASSERT_EQ(rendered.size(), 1u) << log;
    EXPECT_EQ(log, "");
  }
}

TEST(PSWriter, ColourRowsReportProgress) {
  auto params = MakePageParams();
  params->PS_Compression = 0;
  auto page = MakeColorPage(8, 7);
  std::vector<int> seen;
  TMemoryStream stream;
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  progress.OnProgress = [&](TObject*, int percent) { seen.push_back(percent); };
  WritePSStream(&stream, *page, *params, progress);
  // Progress is reported before each of the 7 rows as row x 100 / 7, truncated: 100 / 7 = 14.28
  // gives 14 and 600 / 7 = 85.7 gives 85. The loop never reports 100.
  EXPECT_EQ(seen, (std::vector<int>{0, 14, 28, 42, 57, 71, 85}));
}

TEST(PSWriter, ShortWritesSetAborting) {
  auto params = MakePageParams();
  params->PS_Compression = 0;
  auto page = MakeColorPage(20, 10);
  // The write must end with aborting set at every limit, from an empty stream up to three bytes
  // short of the full document.
  ExpectShortWritesFail(WritePSStream, *page, *params);
  TPVProgressRecord progress;
  bool aborting = false;
  progress.Aborting = &aborting;
  // A page added with no document and no stream ends with aborting set.
  AddPSPage(nullptr, nullptr, *page, *params, progress);
  EXPECT_TRUE(aborting);
}

// A format the I/O component would have converted is written from a pv24RGB copy; the caller's
// bitmap stays as it was.
TEST(PSWriter, OtherFormatsAreWrittenFromAnRGBCopy) {
  CALMORA_REQUIRE_TOOL("gs");
  ScratchFolder folder;
  TPVBitmap grey(23, 11, pv8g);
  for (int32_t y = 0; y < 11; ++y)
    for (int32_t x = 0; x < 23; ++x) grey.GetScanline(y)[x] = static_cast<uint8_t>(x * 11 + y);
  TPVBitmap expected;
  ASSERT_TRUE(expected.Assign(&grey));
  // The bitmap's own conversion to pv24RGB gives the pixels the render must match.
  ASSERT_TRUE(expected.SetPixelFormat(pv24RGB));
  auto params = MakePageParams();
  params->PS_PaperWidth = 23;
  params->PS_PaperHeight = 11;
  ASSERT_TRUE(WriteFileBytes(folder.File("grey.ps"), WritePSBytes(grey, *params)));
  // Writing works from a copy, so the caller's bitmap keeps its pv8g format.
  EXPECT_EQ(grey.GetPixelFormat(), pv8g);
  const auto pages = RenderWithGhostscript(folder, folder.File("grey.ps"), 23, 11);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(FirstDifference(*pages[0], expected), "");
}

}  // namespace
}  // namespace calmora::test
