// The CCITT codec against outside coders: strips libtiff's tiffcp and PIL write decode to the
// pixels tiff2rgba finds in them, our strips wrapped in a TIFF decode in tiff2rgba to our input,
// and netpbm's raw G3 pages decode row by row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/codecs/tiff/ccitt_codec.h"
#include "tests/imaging/codecs/tiff/ccitt_test_files.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

// The decoders these tests call need the CCITT decode trees, so the trees are built once before
// the suite's first test and freed after its last.
class CCITTLibtiff : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BuildCCITTDecodeTrees(); }
  static void TearDownTestSuite() { FreeCCITTDecodeTrees(); }
};

// tiff2rgba's pixels of a file, 1 = white.
bool RenderWithLibtiff(const ScratchFolder& folder, const std::string& file,
                       BilevelPicture& picture, std::string& messages) {
  // Each call overwrites the same rgba.tif in the folder, so the result must be read before the
  // next render.
  const std::string out = folder.File("rgba.tif");
  const ToolResult result =
      RunTool("tiff2rgba -c none " + ShellQuoted(file) + " " + ShellQuoted(out));
  // Messages are kept even on failure so the asserting caller can print what the tool said.
  messages = result.Output;
  // False when tiff2rgba fails or its output is not an uncompressed four-sample file that
  // RGBAToPicture accepts.
  return result.Status == 0 && RGBAToPicture(ReadFileText(out), picture);
}

// The photometric interpretation decides which sample is white; the codes' white runs are
// always sample 0, so a BlackIsZero file shows our decoded bits inverted.
BilevelPicture AsShown(const BilevelPicture& decoded, uint32_t photometric) {
  // Any photometric value other than 1 returns the decoded bits unchanged.
  return photometric == 1 ? decoded.Inverted() : decoded;
}

// Compression is the tag value the coded file must carry: 3 for both Group 3 variants and 4 for
// Group 4.
struct LibtiffCoding {
  const char* Options;  // for tiffcp
  uint32_t Compression;
};

// The options vary one thing at a time: 1D or 2D, ':fill' for byte-aligned EOLs, '-f lsb2msb' for
// fill order 2, and '-r' for strips of 5 or 9 rows, so that decoding restarts with a fresh white
// reference row partway through the page.
const LibtiffCoding kLibtiffCodings[] = {
    {"-c g3:1d", 3},
    {"-c g3:2d", 3},
    {"-c g4", 4},
    {"-c g3:1d:fill", 3},
    {"-c g3:2d:fill", 3},
    {"-c g3:1d -f lsb2msb", 3},
    {"-c g3:2d -f lsb2msb", 3},
    {"-c g4 -f lsb2msb", 4},
    {"-c g3:2d:fill -f lsb2msb -r 5", 3},
    {"-c g4 -r 9", 4},
};

TEST_F(CCITTLibtiff, TiffcpStripsDecodeToTiff2rgbaPixels) {
  CALMORA_REQUIRE_TOOL("tiffcp");
  CALMORA_REQUIRE_TOOL("tiff2rgba");
  ScratchFolder folder("ccitt-tiffcp");
  // 37 is not a multiple of 8, 1728 is the usual fax width, and 5200 lets MakeFaxPage's long runs
  // pass 2560, so makeup codes must chain.
  for (int32_t width : {37, 1728, 5200}) {
    const BilevelPicture page = MakeFaxPage(width, 40, static_cast<uint32_t>(width));
    const std::string source = folder.File("source.tif");
    // BilevelTIFF writes WhiteIsZero with bit 1 = black, so tiff2rgba shows a 1 bit as black; that
    // is why the shown picture (1 = white) is compared with page.Inverted().
    ASSERT_TRUE(WriteFileText(source, UncompressedTIFF(page)));
    for (const LibtiffCoding& coding : kLibtiffCodings) {
      SCOPED_TRACE(std::string(coding.Options) + " width " + std::to_string(width));
      const std::string coded = folder.File("coded.tif");
      const ToolResult made = RunTool(std::string("tiffcp ") + coding.Options + " " +
                                      ShellQuoted(source) + " " + ShellQuoted(coded));
      ASSERT_EQ(made.Status, 0) << made.Output;
      TIFFStrips tiff;
      ASSERT_TRUE(ParseTIFFStrips(ReadFileText(coded), tiff));
      ASSERT_EQ(tiff.Compression, coding.Compression);
      BilevelPicture shown;
      std::string messages;
      ASSERT_TRUE(RenderWithLibtiff(folder, coded, shown, messages)) << messages;
      // The second check ties libtiff to the source page, so a failure of only the first check
      // points at our decoder and not at the coded file.
      EXPECT_TRUE(AsShown(DecodeCCITTStrips(tiff), tiff.Photometric).SamePixels(shown));
      EXPECT_TRUE(shown.SamePixels(page.Inverted())) << "tiff2rgba shows the page";
    }
  }
}

TEST_F(CCITTLibtiff, PILModifiedHuffmanStripsDecodeToTiff2rgbaPixels) {
  CALMORA_REQUIRE_TOOL("tiff2rgba");
  // PIL's 'tiff_ccitt' writes Modified Huffman, which is Compression 2; that value is asserted
  // below.
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  ScratchFolder folder("ccitt-pil");
  for (int32_t width : {13, 640, 2600}) {
    SCOPED_TRACE("width " + std::to_string(width));
    const BilevelPicture page = MakeFaxPage(width, 30, static_cast<uint32_t>(width) + 5);
    const std::string pbm = folder.File("page.pbm");
    const std::string coded = folder.File("coded.tif");
    ASSERT_TRUE(WriteFileText(pbm, PBMBytes(page)));
    const ToolResult made = RunTool(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "Image.open(sys.argv[1]).save(sys.argv[2], compression='tiff_ccitt')\" " +
        ShellQuoted(pbm) + " " + ShellQuoted(coded));
    ASSERT_EQ(made.Status, 0) << made.Output;
    TIFFStrips tiff;
    ASSERT_TRUE(ParseTIFFStrips(ReadFileText(coded), tiff));
    ASSERT_EQ(tiff.Compression, 2u);
    BilevelPicture shown;
    std::string messages;
    ASSERT_TRUE(RenderWithLibtiff(folder, coded, shown, messages)) << messages;
    EXPECT_TRUE(AsShown(DecodeCCITTStrips(tiff), tiff.Photometric).SamePixels(shown));
    EXPECT_TRUE(shown.SamePixels(page.Inverted()));
  }
}

TEST_F(CCITTLibtiff, OurStripsDecodeInTiff2rgbaToTheInput) {
  CALMORA_REQUIRE_TOOL("tiff2rgba");
  ScratchFolder folder("ccitt-ours");
  // The seed moves on for every one of the 32 cases, so each case encodes a different page.
  uint32_t seed = 100;
  for (int32_t width : {1, 29, 1728, 5200})
    for (CCITTCoding coding :
         {CCITTCoding::RLE, CCITTCoding::G3OneD, CCITTCoding::G3TwoD, CCITTCoding::G4})
      for (int32_t fill : {1, 2}) {
        SCOPED_TRACE(std::string(NameOf(coding)) + " width " + std::to_string(width) +
                     " fill " + std::to_string(fill));
        const BilevelPicture page = MakeFaxPage(width, 33, seed++);
        const std::string file = folder.File("ours.tif");
        // With 10 rows a strip, 33 rows give strips of 10, 10, 10 and 3, so the short last strip
        // is covered too.
        ASSERT_TRUE(WriteFileText(file, EncodeCCITTFile(page, coding, fill, 10)));
        BilevelPicture shown;
        std::string messages;
        ASSERT_TRUE(RenderWithLibtiff(folder, file, shown, messages)) << messages;
        // Any text from the tool counts as a failure here, not only a non-zero status.
        EXPECT_EQ(messages, "") << "libtiff reads our strips without a warning";
        EXPECT_TRUE(shown.SamePixels(page.Inverted()));
      }
}

// Group 4 leaves the encoder no choices, so ours and libtiff's must be the same bytes; the
// same holds for PIL's byte-aligned Modified Huffman rows.
TEST_F(CCITTLibtiff, OurGroup4AndModifiedHuffmanStripsEqualTheOutsideCoders) {
  CALMORA_REQUIRE_TOOL("tiffcp");
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  ScratchFolder folder("ccitt-same-bytes");
  for (int32_t width : {3, 211, 2600})
    for (int32_t fill : {1, 2}) {
      SCOPED_TRACE("width " + std::to_string(width) + " fill " + std::to_string(fill));
      const BilevelPicture page = MakeFaxPage(width, 21, static_cast<uint32_t>(width) + 77);
      const std::string source = folder.File("source.tif");
      ASSERT_TRUE(WriteFileText(source, UncompressedTIFF(page)));
      const std::string coded = folder.File("coded.tif");
      // With 8 rows a strip, 21 rows give three strips of 8, 8 and 5 rows.
      const std::string options = fill == 2 ? "-c g4 -f lsb2msb -r 8 " : "-c g4 -r 8 ";
      ASSERT_EQ(RunTool("tiffcp " + options + ShellQuoted(source) + " " + ShellQuoted(coded))
                    .Status,
                0);
      TIFFStrips tiff;
      ASSERT_TRUE(ParseTIFFStrips(ReadFileText(coded), tiff));
      ASSERT_EQ(tiff.Strips.size(), 3u);
      // For strip s our strip starts at row 8 * s; for s = 2 that is row 16 with min(8, 21 - 16) =
      // 5 rows, matching tiffcp's short last strip.
      for (int32_t s = 0; s < 3; ++s)
        EXPECT_EQ(EncodeCCITTStrip(page, 8 * s, std::min(8, page.Height - 8 * s), CCITTCoding::G4,
                                   fill),
                  tiff.Strips[s])
            << "strip " << s;
    }
  const BilevelPicture page = MakeFaxPage(333, 17, 5);
  const std::string pbm = folder.File("page.pbm");
  const std::string coded = folder.File("pil.tif");
  ASSERT_TRUE(WriteFileText(pbm, PBMBytes(page)));
  ASSERT_EQ(RunTool("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                    "Image.open(sys.argv[1]).save(sys.argv[2], compression='tiff_ccitt')\" " +
                    ShellQuoted(pbm) + " " + ShellQuoted(coded))
                .Status,
            0);
  TIFFStrips tiff;
  ASSERT_TRUE(ParseTIFFStrips(ReadFileText(coded), tiff));
  // PIL may split the page into several strips; joined in order, they must equal our single strip
  // of the whole page.
  std::string all;
  for (const std::string& strip : tiff.Strips) all += strip;
  // PIL stores white as 1 under BlackIsZero, and 1 bits are coded as black runs.
  ASSERT_EQ(tiff.Photometric, 1u);
  // Only fill order 1 is compared, since PIL's file is written in that order here.
  EXPECT_EQ(EncodeCCITTStrip(page.Inverted(), 0, page.Height, CCITTCoding::RLE, 1), all);
}

// FillOrder is the bit order the decoder must read in: 2 exactly for the pages made with
// -reversebits.
struct G3Page {
  const char* Options;
  int32_t Width;
  int32_t FillOrder;
};

TEST_F(CCITTLibtiff, Pbmtog3RowsDecodeOneDimensionally) {
  CALMORA_REQUIRE_TOOL("pbmtog3");
  ScratchFolder folder("ccitt-pbmtog3");
  // Without -nofixedwidth pbmtog3 codes 1728-pixel rows, so that page is made 1728 wide; -align8
  // and -align16 pad the rows before their EOLs.
  const G3Page pages[] = {
      {"", 1728, 1},
      {"-nofixedwidth", 300, 1},
      {"-nofixedwidth -reversebits", 300, 2},
      {"-nofixedwidth -align8", 77, 1},
      {"-nofixedwidth -align16 -reversebits", 2600, 2},
  };
  for (const G3Page& g3 : pages) {
    SCOPED_TRACE(g3.Options);
    const BilevelPicture page = MakeFaxPage(g3.Width, 25, static_cast<uint32_t>(g3.Width) + 9);
    const std::string pbm = folder.File("page.pbm");
    ASSERT_TRUE(WriteFileText(pbm, PBMBytes(page)));
    const ToolResult made = RunTool(std::string("pbmtog3 ") + g3.Options + " " +
                                        ShellQuoted(pbm) + " > " + ShellQuoted(folder.File("page.g3")));
    ASSERT_EQ(made.Status, 0) << made.Output;
    const std::string coded = ReadFileText(folder.File("page.g3"));
    const auto* data = reinterpret_cast<const uint8_t*>(coded.data());
    // Starts all zero; each decode call fills one row with 1 = white.
    BilevelPicture decoded = BlankPicture(g3.Width, page.Height);
    // A raw G3 page has no strips: one position runs through the whole file, and every row is
    // coded 1D.
    int64_t pos = 0;
    for (int32_t y = 0; y < page.Height; ++y)
      pos = DecodeCCITTRow1D(decoded.Row(y), data, coded.size(), g3.Width, pos, g3.FillOrder);
    EXPECT_TRUE(decoded.SamePixels(page.Inverted()));
  }
}

}  // namespace
}  // namespace calmora::test
