// Pictures loaded through the I/O component and saved again, the record as the load left it, in
// eight formats: pictures of one or two colours keep them at one bit (black stays black), colour
// pictures stay colour where the record says one sample, grey ramps of 2 and 4 bits reach white
// and grey levels off them are kept, and depths of 3 and 5 bits are written at depths every
// reader takes. Each file is read back by a reference reader (Pillow, pcxtoppm for PCX,
// opj_decompress for JPEG 2000) and compared with the source's pixels; the file's own layout
// (palette, grey or black and white, and TIFF's depth) is checked where it shows the choice.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/io/load_save/reference_read_back.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

// What a source holds, which decides the layout its saves must show. A picture of one colour
// other than black or white is saved as two colours are: a palette of its own colour.
enum class Shape { BlackAndWhite, TwoColours, GreyOnRamp, GreyOffRamp, Colour };

struct Source {
  const char* Name;  // as own_colours_files.py makes it
  Shape Kind;
  int32_t Bits;  // the record's BitsPerSample after the load
};

const Source kSources[] = {
    {"two_colour_palette.png", Shape::TwoColours, 1},
    {"two_colour.gif", Shape::TwoColours, 1},
    {"two_colour_palette.tif", Shape::TwoColours, 1},
    {"coloured_table_one_bit.bmp", Shape::TwoColours, 1},
    {"colour_palette.png", Shape::Colour, 8},
    {"grey_two_bits.png", Shape::GreyOnRamp, 2},
    {"grey_four_bits.png", Shape::GreyOnRamp, 4},
    {"grey_two_bits.gif", Shape::GreyOnRamp, 2},
    {"grey_two_bits_off_ramp.gif", Shape::GreyOffRamp, 2},
    {"grey_four_bits_off_ramp.bmp", Shape::GreyOffRamp, 4},
    {"black_and_white.png", Shape::BlackAndWhite, 1},
    {"white_and_black.gif", Shape::BlackAndWhite, 1},
    {"all_black_one_bit.png", Shape::BlackAndWhite, 1},
    {"all_red_one_bit.png", Shape::TwoColours, 1},
    {"eight_colours.gif", Shape::Colour, 3},
    {"thirty_two_colours.gif", Shape::Colour, 5},
    {"grey_three_bits.gif", Shape::GreyOnRamp, 3},
};

const char* const kTargets[] = {"png", "tif", "bmp", "gif", "pcx", "tga", "ppm", "jp2"};

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

// The data length of the first PNG chunk of the type; -1 when there is none.
int64_t PNGChunkLength(const std::string& bytes, const std::string& type) {
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = BigEndian32(bytes, at);
    if (bytes.compare(at + 4, 4, type) == 0) return length;
    at += 12 + size_t{length};
  }
  return -1;
}

// The colours of a GIF's global table, as "r,g,b r,g,b ...".
std::string GIFTable(const std::string& bytes) {
  if (bytes.size() < 13 || (uint8_t(bytes[10]) & 0x80) == 0) return "none";
  const size_t entries = size_t{2} << (uint8_t(bytes[10]) & 7);
  std::string table;
  for (size_t i = 0; i < entries && 13 + 3 * i + 2 < bytes.size(); ++i) {
    if (!table.empty()) table += ' ';
    for (int c = 0; c < 3; ++c)
      table += std::to_string(uint8_t(bytes[13 + 3 * i + c])) + (c < 2 ? "," : "");
  }
  return table;
}

// The precision opj_dump reports for the first component.
int32_t JPEG2000Precision(const std::string& path) {
  const std::string report = RunTool("opj_dump -i " + ShellQuoted(path) + " 2>/dev/null").Output;
  const size_t at = report.find("prec=");
  return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 5);
}

// The layout the file written must show for the source's shape.
void ExpectLayout(const Source& source, const std::string& target, const std::string& saved) {
  const std::string bytes = ReadFileBytes(saved);
  const Shape shape = source.Kind;
  if (target == "png") {
    ASSERT_GT(bytes.size(), 26u);
    const int depth = uint8_t(bytes[24]), colourType = uint8_t(bytes[25]);
    if (shape == Shape::BlackAndWhite) {
      EXPECT_EQ(depth, 1);
      EXPECT_EQ(colourType, 0);
    } else if (shape == Shape::TwoColours) {
      EXPECT_EQ(depth, 1);
      EXPECT_EQ(colourType, 3);
      EXPECT_EQ(PNGChunkLength(bytes, "PLTE"), 6);
    } else if (shape == Shape::Colour) {
      EXPECT_EQ(colourType, 3);
    } else {
      // Fewer bits than 8 are written as 8-bit grey, which holds every level.
      EXPECT_EQ(colourType, 0);
      EXPECT_EQ(depth, 8);
    }
  } else if (target == "gif") {
    if (shape == Shape::BlackAndWhite) {
      EXPECT_EQ(GIFTable(bytes), "0,0,0 255,255,255");
    } else if (shape == Shape::TwoColours) {
      EXPECT_EQ(uint8_t(bytes[10]) & 7, 0) << "two entries";
    }
  } else if (target == "tif") {
    const std::string photometric = TiffinfoLine(saved, "Photometric Interpretation");
    const std::string bits = TiffinfoLine(saved, "Bits/Sample");
    // One sample is written at 1, 2, 4 or 8 bits, the depths every reader takes: 3 bits at 4,
    // 5 at 8. The greys of a 3-bit ramp lie off the 4-bit one and are kept as a palette.
    const int32_t fileBits = source.Bits == 3 ? 4 : source.Bits > 4 ? 8 : source.Bits;
    if (shape == Shape::BlackAndWhite) {
      EXPECT_TRUE(photometric == "min-is-white" || photometric == "min-is-black") << photometric;
      EXPECT_EQ(bits, "1");
    } else if (shape == Shape::TwoColours) {
      EXPECT_EQ(photometric, "palette color (RGB from colormap)");
      EXPECT_EQ(bits, "1");
    } else if (shape == Shape::GreyOnRamp && fileBits == source.Bits) {
      EXPECT_EQ(photometric, "min-is-black");
      EXPECT_EQ(bits, std::to_string(fileBits));
    } else {
      EXPECT_EQ(photometric, "palette color (RGB from colormap)");
      EXPECT_EQ(bits, std::to_string(fileBits));
    }
  } else if (target == "ppm") {
    const std::string magic = bytes.substr(0, 2);
    if (shape == Shape::BlackAndWhite) {
      EXPECT_EQ(magic, "P4");
    } else if (shape == Shape::TwoColours || shape == Shape::Colour) {
      EXPECT_EQ(magic, "P6");
    }
  } else if (target == "jp2") {
    const int32_t precision = JPEG2000Precision(saved);
    // The record's depth where it holds the picture as it is, else 8 bits.
    if (shape == Shape::BlackAndWhite || shape == Shape::GreyOnRamp)
      EXPECT_EQ(precision, source.Bits);
    else
      EXPECT_EQ(precision, 8);
  }
}

class SavedInOwnColours : public ::testing::TestWithParam<Source> {
 protected:
  static void SetUpTestSuite() { InitIOUnit(); }
  static void TearDownTestSuite() { FinalizeIOUnit(); }
};

TEST_P(SavedInOwnColours, EveryFormatReadsBackTheSourcesPixels) {
  CALMORA_REQUIRE_TOOL("/usr/bin/python3");
  CALMORA_REQUIRE_TOOL("pcxtoppm");
  CALMORA_REQUIRE_TOOL("opj_decompress");
  CALMORA_REQUIRE_TOOL("opj_dump");
  CALMORA_REQUIRE_TOOL("tiffinfo");
  const Source& source = GetParam();
  ScratchFolder folder("calmora-own-colours");
  const ToolResult made = RunTool("/usr/bin/python3 " + ShellQuoted(OwnColoursFilesScript()) +
                                  " make " + ShellQuoted(folder.Path()));
  ASSERT_EQ(made.Status, 0) << made.Output;
  const std::string path = folder.File(source.Name);
  TPVBitmap expected;
  ASSERT_TRUE(LoadPNM(path + ".expected.ppm", expected));
  for (const std::string target : kTargets) {
    SCOPED_TRACE(target);
    const std::string saved = folder.File(std::string(source.Name) + "." + target);
    {
      // A load for each save: a writer stores what it chose back into the record.
      TPVBitmap picture;
      TPictavoIO io(nullptr);
      io.SetAttachedBitmap(&picture);
      io.LoadFromFile(Wide(path));
      ASSERT_FALSE(io.Aborting);
      ASSERT_EQ(io.Params->BitsPerSample, source.Bits);
      ASSERT_EQ(io.Params->SamplesPerPixel, 1);
      io.SaveToFile(Wide(saved));
      ASSERT_FALSE(io.Aborting);
    }
    ExpectLayout(source, target, saved);
    ExpectReadBackAs(saved, expected);
  }
}

std::string CaseName(const ::testing::TestParamInfo<Source>& source) {
  std::string name = source.param.Name;
  for (char& c : name)
    if (c == '.') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Sources, SavedInOwnColours, ::testing::ValuesIn(kSources), CaseName);

}  // namespace
}  // namespace calmora::test
