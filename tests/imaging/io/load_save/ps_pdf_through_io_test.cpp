// PostScript and PDF saves through the I/O component (by extension and to streams), read by
// qpdf and Ghostscript, papers of no area refused, and the component's open-document slots
// ended by their Close methods and by the destructor.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "imaging/codecs/pspdf/pspdf_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

class PSPDFThroughIO : public ::testing::Test {
 protected:
  void SetUp() override {
    InitIOUnit();
    ASSERT_TRUE(picture_.Allocate(31, 17, pv24RGB));
    for (int32_t y = 0; y < 17; ++y)
      for (int32_t x = 0; x < 31; ++x)
        picture_.SetPixel24(x, y, TPVRGB{static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 15),
                                         static_cast<uint8_t>(x ^ y)});
  }
  void TearDown() override { FinalizeIOUnit(); }

  // Ghostscript's render of the file on paper of the picture's size, compared pixel by pixel.
  void ExpectRenderEqualsPicture(const std::string& file) {
    const std::string out = folder_.File("render.ppm");
    const ToolResult gs = RunTool(
        "gs -dSAFER -dBATCH -dNOPAUSE -q -sDEVICE=ppmraw -r72 -dFIXEDMEDIA "
        "-dDEVICEWIDTHPOINTS=31 -dDEVICEHEIGHTPOINTS=17 -sOutputFile=" +
        ShellQuoted(out) + " " + ShellQuoted(file));
    ASSERT_EQ(gs.Status, 0) << gs.Output;
    TPVBitmap rendered;
    ASSERT_TRUE(LoadPNM(out, rendered));
    ASSERT_EQ(rendered.GetWidth(), 31);
    ASSERT_EQ(rendered.GetHeight(), 17);
    for (int32_t y = 0; y < 17; ++y)
      for (int32_t x = 0; x < 31; ++x)
        ASSERT_EQ(rendered.GetPixel24(x, y), picture_.GetPixel24(x, y)) << x << "," << y;
  }

  TPVBitmap picture_;
  ScratchFolder folder_{"calmora-pspdf-io"};
};

TEST_F(PSPDFThroughIO, SavesByExtensionAndToStreams) {
  CALMORA_REQUIRE_TOOL("gs");
  CALMORA_REQUIRE_TOOL("qpdf");
  for (const char* extension : {"ps", "pdf"}) {
    SCOPED_TRACE(extension);
    const bool pdf = std::string(extension) == "pdf";
    const std::string file = folder_.File(std::string("picture.") + extension);
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&picture_);
    io.Params->PS_PaperWidth = io.Params->PDF_PaperWidth = 31;
    io.Params->PS_PaperHeight = io.Params->PDF_PaperHeight = 17;
    io.Params->PS_Compression = 0;
    io.Params->PDF_Compression = 5;  // LZW, through the coder the unit's set-up installed
    io.SaveToFile(Wide(file));
    ASSERT_FALSE(io.Aborting);
    if (pdf) {
      const ToolResult check = RunTool("qpdf --check " + ShellQuoted(file));
      EXPECT_EQ(check.Status, 0) << check.Output;
    }
    ExpectRenderEqualsPicture(file);

    TMemoryStream stream;
    io.SaveFormatToStream(pdf ? kFormatPDF : kFormatPS, &stream);
    ASSERT_FALSE(io.Aborting);
    const std::string head(static_cast<const char*>(stream.GetMemory()), 8);
    EXPECT_EQ(head, pdf ? "%PDF-1.4" : "%!PS-Ado");
  }
}

// A paper of no area has nowhere to place the page: the save is refused, a file of that name
// stays as it was, none is made, and a stream gets nothing.
TEST_F(PSPDFThroughIO, APaperOfNoAreaIsRefused) {
  struct Paper {
    int32_t Width, Height;
  };
  const std::string existing = folder_.File("kept");
  for (const char* extension : {"ps", "pdf"}) {
    const bool pdf = std::string(extension) == "pdf";
    for (const Paper paper : {Paper{0, 17}, Paper{31, 0}, Paper{-5, 17}, Paper{31, -5}}) {
      SCOPED_TRACE(std::string(extension) + " " + std::to_string(paper.Width) + "x" +
                   std::to_string(paper.Height));
      TPictavoIO io(nullptr);
      io.SetAttachedBitmap(&picture_);
      io.Params->PS_PaperWidth = io.Params->PDF_PaperWidth = paper.Width;
      io.Params->PS_PaperHeight = io.Params->PDF_PaperHeight = paper.Height;
      const std::string fresh = folder_.File(std::string("new.") + extension);
      io.SaveToFile(Wide(fresh));
      EXPECT_TRUE(io.Aborting);
      EXPECT_FALSE(std::filesystem::exists(fresh));
      ASSERT_TRUE(WriteFileBytes(existing + "." + extension, "kept"));
      io.Aborting = false;
      io.SaveToFile(Wide(existing + "." + extension));
      EXPECT_TRUE(io.Aborting);
      EXPECT_EQ(ReadFileBytes(existing + "." + extension), "kept");
      TMemoryStream stream;
      io.Aborting = false;
      io.SaveFormatToStream(pdf ? kFormatPDF : kFormatPS, &stream);
      EXPECT_TRUE(io.Aborting);
      EXPECT_EQ(stream.GetSize(), 0);
    }
  }
  EXPECT_EQ(folder_.Entries(), (std::vector<std::string>{"kept.pdf", "kept.ps"}));
}

// Open documents in the slots are ended, not dropped: the trailer (PostScript) or the whole
// file (PDF) reaches the slot's file.
TEST_F(PSPDFThroughIO, ClosingEndsOpenDocuments) {
  CALMORA_REQUIRE_TOOL("gs");
  CALMORA_REQUIRE_TOOL("qpdf");
  const std::string psFile = folder_.File("open.ps");
  const std::string pdfFile = folder_.File("open.pdf");
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  for (const bool byDestructor : {false, true}) {
    SCOPED_TRACE(byDestructor ? "destructor" : "close");
    {
      TPictavoIO io(nullptr);
      io.Params->PS_PaperWidth = io.Params->PDF_PaperWidth = 31;
      io.Params->PS_PaperHeight = io.Params->PDF_PaperHeight = 17;
      io.Params->PS_Compression = 0;
      io.PSStream = std::make_unique<TPVWideFileStream>(Wide(psFile), fmCreate);
      io.PSDocument = BeginPSDocument(io.PSStream.get(), *io.Params);
      AddPSPage(io.PSDocument.get(), io.PSStream.get(), picture_, *io.Params, progress);
      io.PDFStream = std::make_unique<TPVWideFileStream>(Wide(pdfFile), fmCreate);
      io.PDFDocument = BeginPDFDocument();
      AddPDFPage(io.PDFDocument.get(), picture_, *io.Params, progress);
      ASSERT_FALSE(aborting);
      if (!byDestructor) {
        io.ClosePSDocument();
        io.ClosePDFDocument();
        EXPECT_EQ(io.PSDocument, nullptr);
        EXPECT_EQ(io.PSStream, nullptr);
        EXPECT_EQ(io.PDFDocument, nullptr);
        EXPECT_EQ(io.PDFStream, nullptr);
        io.ClosePSDocument();  // nothing open: nothing happens
        io.ClosePDFDocument();
      }
    }
    EXPECT_TRUE(ReadFileBytes(psFile).ends_with("%%Trailer\r\nend\r\n%%EOF\r\n"));
    ExpectRenderEqualsPicture(psFile);
    EXPECT_EQ(RunTool("qpdf --check " + ShellQuoted(pdfFile)).Status, 0);
  }
}

}  // namespace
}  // namespace calmora::test
