// The PDF writer against qpdf, poppler and Ghostscript: every compression value makes a valid
// file whose image extracts to the exact pixels, the objects are numbered as the layout says,
// the information dictionary leaves out empty strings, embedded JPEGs are the JPEG writer's,
// and failures are reported instead of written.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/imaging/codecs/pspdf/pspdf_test_files.h"

namespace calmora::test {
namespace {

// The text with every run of blanks and line breaks made one blank, so that checks do not
// depend on where the object writer breaks its lines.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    const bool blank = ch == ' ' || ch == '\n' || ch == '\r';
    if (blank && !out.empty() && out.back() == ' ') continue;
    out += blank ? ' ' : ch;
  }
  return out;
}

// One line per object of the file as qpdf reads it: number, "dict" or "stream", its /Type,
// its /Subtype and its keys, e.g. "5 dict /Page - /Contents,/MediaBox,/Parent,/Resources,/Type";
// the trailer last as "trailer" and its keys.
std::string ObjectSummary(const std::string& file) {
  const std::string script =
      "import json,sys\n"
      "d=json.load(sys.stdin)['qpdf'][1]\n"
      "def num(k): return int(k.split(' ')[0][4:]) if k.startswith('obj:') else 1<<30\n"
      "for k in sorted(d, key=num):\n"
      "  v=d[k]\n"
      "  if k=='trailer': print('trailer', ','.join(sorted(v['value']))); continue\n"
      "  s='stream' in v\n"
      "  x=v['stream']['dict'] if s else v['value']\n"
      "  print(num(k), 'stream' if s else 'dict', x.get('/Type','-'), x.get('/Subtype','-'),"
      " ','.join(sorted(x)))\n";
  return RunTool("qpdf --json=2 --json-key=qpdf " + ShellQuoted(file) +
                     " | python3 -c " + ShellQuoted(script),
                 false)
      .Output;
}

// The fields of pdfimages -list's first image row: type, width, height, color, comp, bpc, enc.
std::vector<std::string> ImageListRow(const std::string& file) {
  std::istringstream lines(RunTool("pdfimages -list " + ShellQuoted(file), false).Output);
  std::string line;
  for (int i = 0; i < 3 && std::getline(lines, line); ++i) {
  }
  std::istringstream fields(line);
  std::vector<std::string> row;
  for (std::string field; fields >> field;) row.push_back(field);
  if (row.size() < 9) return row;
  return std::vector<std::string>(row.begin() + 2, row.begin() + 9);
}

// The first image of the file as pdfimages extracts it in PNG, read back through netpbm.
bool ExtractImage(const ScratchFolder& folder, const std::string& file, TPVBitmap& image) {
  const std::string prefix = folder.File("extracted");
  if (RunTool("pdfimages -png " + ShellQuoted(file) + " " + ShellQuoted(prefix)).Status != 0)
    return false;
  const std::string pnm = folder.File("extracted.pnm");
  if (RunTool("pngtopnm " + ShellQuoted(prefix + "-000.png") + " > " + ShellQuoted(pnm)).Status !=
      0)
    return false;
  return LoadPNM(pnm, image) && image.SetPixelFormat(pv24RGB);
}

struct CompressionCase {
  bool OneBit;
  uint8_t Compression;
  const char* Encoding;  // pdfimages' enc column
  bool Lossy;
};

class PDFCompression : public testing::TestWithParam<CompressionCase> {};

TEST_P(PDFCompression, ValidFileWithTheExactImage) {
  for (const char* tool : {"qpdf", "pdfinfo", "pdfimages", "pngtopnm", "gs"})
    CALMORA_REQUIRE_TOOL(tool);
  const CompressionCase c = GetParam();
  ScratchFolder folder;
  auto page = c.OneBit ? MakeBitPage(61, 37) : MakeColorPage(45, 29);
  auto params = MakePageParams();
  params->PDF_Compression = c.Compression;
  bool aborting = false;
  const std::string bytes = WritePDFBytes(*page, *params, &aborting);
  ASSERT_FALSE(aborting);
  const std::string file = folder.File("page.pdf");
  ASSERT_TRUE(WriteFileBytes(file, bytes));

  const ToolResult check = RunTool("qpdf --check " + ShellQuoted(file));
  EXPECT_EQ(check.Status, 0) << check.Output;
  EXPECT_EQ(check.Output.find("WARNING"), std::string::npos) << check.Output;
  const std::string info = Squeezed(RunTool("pdfinfo " + ShellQuoted(file)).Output);
  EXPECT_NE(info.find("Pages: 1 "), std::string::npos) << info;
  EXPECT_NE(info.find("Page size: 595 x 842 pts"), std::string::npos) << info;

  const std::vector<std::string> expected = {
      "image", std::to_string(page->GetWidth()), std::to_string(page->GetHeight()),
      c.OneBit || (c.Lossy && params->JPEG_ColorSpace == 1) ? "gray" : "rgb",
      c.OneBit ? "1" : "3", c.OneBit ? "1" : "8", c.Encoding};
  EXPECT_EQ(ImageListRow(file), expected);

  TPVBitmap extracted;
  ASSERT_TRUE(ExtractImage(folder, file, extracted));
  if (!c.Lossy) {
    EXPECT_EQ(FirstDifference(extracted, *page), "");
  }

  // Ghostscript paints it without complaint, as the page's top-left part.
  std::string log;
  const auto rendered = RenderWithGhostscript(folder, file, 595, 842, &log);
  ASSERT_EQ(rendered.size(), 1u) << log;
  EXPECT_EQ(log, "");
}

std::vector<CompressionCase> CompressionCases() {
  return {{true, 0, "image", false},  {true, 1, "image", false},   {true, 2, "ccitt", false},
          {true, 3, "ccitt", false},  {true, 4, "ccitt", false},   {true, 5, "image", false},
          {true, 6, "ccitt", false},  {true, 255, "ccitt", false}, {false, 0, "image", false},
          {false, 1, "image", false}, {false, 2, "image", false},  {false, 3, "image", false},
          {false, 4, "jpeg", true},   {false, 5, "image", false},  {false, 6, "image", false},
          {false, 255, "image", false}};
}

INSTANTIATE_TEST_SUITE_P(EveryValue, PDFCompression, testing::ValuesIn(CompressionCases()),
                         [](const auto& test) {
                           return std::string(test.param.OneBit ? "bits" : "colour") +
                                  std::to_string(test.param.Compression);
                         });

TEST(PDFWriter, OnePageObjectsAreNumberedOneToSeven) {
  CALMORA_REQUIRE_TOOL("qpdf");
  CALMORA_REQUIRE_TOOL("python3");
  ScratchFolder folder;
  auto page = MakeColorPage(10, 4);
  auto params = MakePageParams();
  ASSERT_TRUE(WriteFileBytes(folder.File("page.pdf"), WritePDFBytes(*page, *params)));
  EXPECT_EQ(ObjectSummary(folder.File("page.pdf")),
            "1 dict /Catalog - /Pages,/Type\n"
            "2 dict - - /ProcSet,/XObject\n"
            "3 stream /XObject /Image /BitsPerComponent,/ColorSpace,/Height,/Length,/Subtype,"
            "/Type,/Width\n"
            "4 stream - - /Length\n"
            "5 dict /Page - /Contents,/MediaBox,/Parent,/Resources,/Type\n"
            "6 dict /Pages - /Count,/Kids,/Type\n"
            "7 dict - - /CreationDate\n"
            "trailer /Info,/Root,/Size\n");
}

// The page paints image 1 fitted to the paper from its top-left corner: 10 x 4 becomes
// 595 x 238, placed 842 - 238 points up.
TEST(PDFWriter, ContentAndResourcesText) {
  auto page = MakeColorPage(10, 4);
  auto params = MakePageParams();
  const std::string bytes = WritePDFBytes(*page, *params);
  EXPECT_NE(bytes.find("stream\nq\n595 0 0 238 0 604 cm\n/lm1 Do\nQ\nendstream"),
            std::string::npos);
  const std::string text = Squeezed(bytes);
  EXPECT_NE(text.find("2 0 obj << /ProcSet [/PDF /ImageB ] /XObject << /lm1 3 0 R >> >>"),
            std::string::npos);
  EXPECT_NE(text.find("/MediaBox [0 0 595 842 ]"), std::string::npos);
  EXPECT_NE(text.find("3 0 obj << /Type /XObject /Subtype /Image /Length 120 /ColorSpace "
                      "/DeviceRGB /BitsPerComponent 8 /Width 10 /Height 4 >>"),
            std::string::npos);
}

TEST(PDFWriter, EmptyInformationStringsAreLeftOut) {
  auto page = MakeColorPage(4, 4);
  auto params = MakePageParams();
  params->PDF_Title = "Harbour";
  params->PDF_Keywords = "sea, boats";
  const std::string bytes = WritePDFBytes(*page, *params);
  const size_t info = bytes.find("7 0 obj");
  ASSERT_NE(info, std::string::npos);
  const std::string text = Squeezed(bytes.substr(info, bytes.find("endobj", info) - info));
  EXPECT_NE(text.find("/Title (Harbour)"), std::string::npos) << text;
  EXPECT_NE(text.find("/Keywords (sea, boats)"), std::string::npos) << text;
  EXPECT_NE(text.find("/CreationDate (D:"), std::string::npos) << text;
  for (const char* key : {"/Author", "/Subject", "/Creator", "/Producer"})
    EXPECT_EQ(text.find(key), std::string::npos) << key;
}

// A 1-bit page with compression 4 is coded Group 3 and 3 is stored back; colour pages and the
// other values leave the record alone.
TEST(PDFWriter, CompressionFourOnOneBitPagesBecomesThree) {
  auto params = MakePageParams();
  params->PDF_Compression = 4;
  auto colour = MakeColorPage(8, 8);
  WritePDFBytes(*colour, *params);
  EXPECT_EQ(params->PDF_Compression, 4);
  auto bits = MakeBitPage(40, 20);
  bool aborting = false;
  const std::string bytes = WritePDFBytes(*bits, *params, &aborting);
  EXPECT_EQ(params->PDF_Compression, 3);
  ASSERT_FALSE(aborting);
  EXPECT_NE(Squeezed(bytes).find("/Filter /CCITTFaxDecode /DecodeParms << /K 1 /BlackIs1 true "
                                 "/Columns 40 /Rows 20 /EndOfLine false /Uncompressed true "
                                 "/EncodedByteAlign false /EndOfBlock false >>"),
            std::string::npos);
  for (const uint8_t value : {6, 255}) {
    params->PDF_Compression = value;
    WritePDFBytes(*bits, *params);
    EXPECT_EQ(params->PDF_Compression, value);
  }
}

// Group 3 and Group 4 pages of one image look the same as the uncoded page to Ghostscript
// (which draws the image's exact pixels) and to poppler (which smooths 1-bit images a little
// even at their own size, so its renders are compared with each other).
TEST(PDFWriter, GroupThreeAndFourRenderAlike) {
  CALMORA_REQUIRE_TOOL("gs");
  CALMORA_REQUIRE_TOOL("pdftoppm");
  ScratchFolder folder;
  auto page = MakeBitPage(83, 51);
  TPVBitmap uncoded;
  for (const uint8_t value : {0, 2, 3}) {
    auto params = MakePageParams();
    params->PDF_Compression = value;
    params->PDF_PaperWidth = 83;
    params->PDF_PaperHeight = 51;
    bool aborting = false;
    const std::string bytes = WritePDFBytes(*page, *params, &aborting);
    ASSERT_FALSE(aborting);
    const std::string file = folder.File("g" + std::to_string(value) + ".pdf");
    ASSERT_TRUE(WriteFileBytes(file, bytes));
    const auto rendered = RenderWithGhostscript(folder, file, 83, 51);
    ASSERT_EQ(rendered.size(), 1u);
    EXPECT_EQ(FirstDifference(*rendered[0], *page), "") << "gs, value " << int{value};
    const std::string out = folder.File("poppler" + std::to_string(value));
    ASSERT_EQ(RunTool("pdftoppm -r 72 -aa no -aaVector no -singlefile " + ShellQuoted(file) +
                      " " + ShellQuoted(out))
                  .Status,
              0);
    TPVBitmap poppler;
    ASSERT_TRUE(LoadPNM(out + ".ppm", value == 0 ? uncoded : poppler));
    if (value != 0) {
      EXPECT_EQ(FirstDifference(poppler, uncoded), "") << "poppler, value " << int{value};
    }
  }
}

// The DCT stream is byte for byte what the JPEG writer makes of the record the page used: the
// record itself, or a YCbCr copy of it for CMYK and YCbCrK settings. A grey JPEG is declared
// /DeviceGray.
TEST(PDFWriter, DCTPagesEmbedTheJPEGOfTheRecordUsed) {
  for (const char* tool : {"qpdf", "pdfimages", "pdftoppm", "gs"}) CALMORA_REQUIRE_TOOL(tool);
  ScratchFolder folder;
  auto page = MakeColorPage(45, 29);
  for (const uint8_t space : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE("colour space " + std::to_string(space));
    auto params = MakePageParams();
    params->PDF_Compression = 4;
    params->JPEG_ColorSpace = space;
    const std::string file = folder.File("dct.pdf");
    ASSERT_TRUE(WriteFileBytes(file, WritePDFBytes(*page, *params)));
    EXPECT_EQ(params->JPEG_ColorSpace, space);

    const std::string embedded =
        RunTool("qpdf --show-object=3 --raw-stream-data " + ShellQuoted(file), false).Output;
    EXPECT_TRUE(embedded == ExpectedPageJPEG(*page, space));
    const std::vector<std::string> row = ImageListRow(file);
    ASSERT_EQ(row.size(), 7u);
    EXPECT_EQ(row[3], space == 1 ? "gray" : "rgb");
    EXPECT_EQ(row[4], space == 1 ? "1" : "3");
    EXPECT_EQ(row[6], "jpeg");

    std::string log;
    EXPECT_EQ(RenderWithGhostscript(folder, file, 595, 842, &log).size(), 1u) << log;
    EXPECT_EQ(log, "");
    const ToolResult poppler =
        RunTool("pdftoppm -r 20 " + ShellQuoted(file) + " " + ShellQuoted(folder.File("p")));
    EXPECT_EQ(poppler.Status, 0);
    EXPECT_EQ(poppler.Output, "");
  }
}

// The offsets count from where the document starts, whatever stood in the stream before it.
TEST(PDFWriter, DocumentAfterOtherDataKeepsItsOffsets) {
  CALMORA_REQUIRE_TOOL("qpdf");
  ScratchFolder folder;
  auto page = MakeColorPage(12, 9);
  auto params = MakePageParams();
  TMemoryStream stream;
  const std::string prefix(1000, 'x');
  stream.WriteBuffer(prefix.data(), 1000);
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  WritePDFStream(&stream, *page, *params, progress);
  ASSERT_FALSE(aborting);
  const std::string file = folder.File("tail.pdf");
  ASSERT_TRUE(WriteFileBytes(file, BytesOf(stream).substr(1000)));
  const ToolResult check = RunTool("qpdf --check " + ShellQuoted(file));
  EXPECT_EQ(check.Status, 0) << check.Output;
  EXPECT_EQ(check.Output.find("WARNING"), std::string::npos) << check.Output;
}

TEST(PDFWriter, TwoPagesShareTheResources) {
  for (const char* tool : {"qpdf", "pdfinfo", "pdfimages"}) CALMORA_REQUIRE_TOOL(tool);
  ScratchFolder folder;
  auto params = MakePageParams();
  params->PDF_Compression = 1;
  auto first = MakeColorPage(30, 20);
  auto second = MakeBitPage(20, 30);
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  PDFDocumentHandle document = BeginPDFDocument();
  AddPDFPage(document.get(), *first, *params, progress);
  AddPDFPage(document.get(), *second, *params, progress);
  TMemoryStream stream;
  EXPECT_TRUE(EndPDFDocument(document, &stream, *params));
  EXPECT_EQ(document, nullptr);
  EXPECT_TRUE(EndPDFDocument(document, &stream, *params));  // nothing for a freed handle
  ASSERT_FALSE(aborting);
  const std::string bytes = BytesOf(stream);
  EXPECT_NE(Squeezed(bytes).find("/XObject << /lm1 3 0 R /lm2 6 0 R >>"), std::string::npos);
  const std::string file = folder.File("two.pdf");
  ASSERT_TRUE(WriteFileBytes(file, bytes));
  EXPECT_EQ(RunTool("qpdf --check " + ShellQuoted(file)).Status, 0);
  EXPECT_NE(Squeezed(RunTool("pdfinfo " + ShellQuoted(file)).Output).find("Pages: 2 "),
            std::string::npos);
  const std::string list = RunTool("pdfimages -list " + ShellQuoted(file)).Output;
  EXPECT_NE(Squeezed(list).find(" 1 0 image 30 20 rgb 3 8 image "), std::string::npos) << list;
  EXPECT_NE(Squeezed(list).find(" 2 1 image 20 30 gray 1 1 image "), std::string::npos) << list;
}

// The file with the creation date's digits made zeros: two writes a second apart compare equal.
std::string Undated(std::string file) {
  const size_t date = file.find("(D:");
  if (date != std::string::npos)
    for (size_t i = date + 3; i < file.size() && file[i] >= '0' && file[i] <= '9'; ++i)
      file[i] = '0';
  return file;
}

// The one-page writer reads uncompressed colour rows from the page as it writes; the document
// writer keeps them in the image. Both give the same file, for a pv24RGB page and for a page
// written through a private pv24RGB copy.
TEST(PDFWriter, OnePageAndDocumentWritersGiveTheSameUncompressedColourFile) {
  for (const TPVPixelFormat format : {pv24RGB, pv32RGB}) {
    SCOPED_TRACE(static_cast<int>(format));
    auto page = MakeColorPage(45, 29);
    ASSERT_TRUE(page->SetPixelFormat(format));
    auto params = MakePageParams();
    params->PDF_Compression = 0;
    bool aborting = false;
    const std::string onePage = WritePDFBytes(*page, *params, &aborting);
    ASSERT_FALSE(aborting);
    // The rows, red first, right after "stream".
    auto rgb = MakeColorPage(45, 29);
    std::string rows;
    for (int32_t y = 0; y < rgb->GetHeight(); ++y) {
      const auto* pixels = reinterpret_cast<const TPVRGB*>(rgb->GetScanline(y));
      for (int32_t x = 0; x < rgb->GetWidth(); ++x)
        rows += {static_cast<char>(pixels[x].r), static_cast<char>(pixels[x].g),
                 static_cast<char>(pixels[x].b)};
    }
    EXPECT_NE(onePage.find("stream\n" + rows + "\nendstream"), std::string::npos);

    TPVProgressRecord progress;
    progress.Aborting = &aborting;
    PDFDocumentHandle document = BeginPDFDocument();
    AddPDFPage(document.get(), *page, *params, progress);
    TMemoryStream stream;
    EXPECT_TRUE(EndPDFDocument(document, &stream, *params));
    ASSERT_FALSE(aborting);
    EXPECT_EQ(Undated(BytesOf(stream)), Undated(onePage));
  }
}

TEST(PDFWriter, FailuresAreReportedNotWritten) {
  auto page = MakeColorPage(20, 10);
  {
    // LZW without a coder in the record: nothing is written.
    auto params = MakePageParams();
    params->PDF_Compression = 5;
    params->TIFF_LZWCompress = nullptr;
    bool aborting = false;
    EXPECT_EQ(WritePDFBytes(*page, *params, &aborting), "");
    EXPECT_TRUE(aborting);
  }
  auto params = MakePageParams();
  ExpectShortWritesFail(WritePDFStream, *page, *params);
  TPVBitmap empty;
  bool aborting = false;
  WritePDFBytes(empty, *params, &aborting);
  EXPECT_TRUE(aborting);
}

}  // namespace
}  // namespace calmora::test
