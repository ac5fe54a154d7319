// ReadDICOMStream against dcmtk and ImageMagick on files made here: the 16-bit ramp through
// every transfer syntax dcmtk writes (big-endian, implicit, RLE, lossless JPEG with each
// predictor) gives the one output of the window model; JPEG files wrapped by img2dcm decode as
// ImageMagick decodes them; the tag list equals dcmdump's; an icon sequence leaves the main
// image in charge.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "imaging/base/text_helpers.h"
#include "tests/imaging/codecs/dicom/dicom_test_files.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

TEST(DICOMTools, RampThroughEveryTransferSyntaxGivesTheModel) {
  // Each tool these conversions invoke is checked before any file is written.
  for (const char* tool : {"dcmconv", "dcmcrle", "dcmcjpeg"}) CALMORA_REQUIRE_TOOL(tool);
  ScratchFolder folder("calmora-dicom");
  // Every command reads ramp.dcm and writes out.dcm, so each pass overwrites the previous result
  // before it is read. SV1 to SV7 cover each lossless JPEG predictor selection value.
  const std::vector<std::pair<std::string, std::string>> conversions = {
      {"big-endian", "dcmconv +tb ramp.dcm out.dcm"},
      {"implicit", "dcmconv +ti ramp.dcm out.dcm"},
      {"RLE", "dcmcrle ramp.dcm out.dcm"},
      {"lossless SV1", "dcmcjpeg +e1 ramp.dcm out.dcm"},
      {"lossless SV2", "dcmcjpeg +el +sv 2 ramp.dcm out.dcm"},
      {"lossless SV3", "dcmcjpeg +el +sv 3 ramp.dcm out.dcm"},
      {"lossless SV4", "dcmcjpeg +el +sv 4 ramp.dcm out.dcm"},
      {"lossless SV5", "dcmcjpeg +el +sv 5 ramp.dcm out.dcm"},
      {"lossless SV6", "dcmcjpeg +el +sv 6 ramp.dcm out.dcm"},
      {"lossless SV7", "dcmcjpeg +el +sv 7 ramp.dcm out.dcm"},
  };
  // ramp.dcm is rewritten for each photometric, so every conversion starts from the explicit
  // little-endian original and never from an earlier conversion's output.
  for (const std::string photometric : {"MONOCHROME2", "MONOCHROME1"}) {
    ASSERT_TRUE(WriteFileBytes(folder.File("ramp.dcm"), RampFile(kExplicitLittle, photometric)));
    for (const auto& [name, command] : conversions) {
      SCOPED_TRACE(name + " " + photometric);
      RunIn(folder, command);
      // The converted file is read back whole into memory and decoded from there.
      const DICOMRead read = ReadDICOMBytes(ReadFileBytes(folder.File("out.dcm")));
      // An aborted read stops the case here, before Bitmap is dereferenced on the next line.
      ASSERT_FALSE(read.Aborting);
      ASSERT_EQ(read.Bitmap->Format, pv16g);
      // Both photometrics must give RampModel's samples; the second argument is true only for
      // MONOCHROME1.
      EXPECT_EQ(GreySamples(*read.Bitmap), RampModel(true, photometric == "MONOCHROME1"));
    }
  }
}

TEST(DICOMTools, EightBitLosslessAndRLEKeepTheSamples) {
  for (const char* tool : {"dcmcrle", "dcmcjpeg"}) CALMORA_REQUIRE_TOOL(tool);
  ScratchFolder folder("calmora-dicom");
  DataSet set;
  // The 17 * 23 samples below match the two dimensions given here, at 8 bits each.
  GreyDescription(set, 17, 23, 8);
  std::string samples;
  // i * 7 % 256 gives 0 at i = 0 and 255 at i = 73 (511 % 256). That is why the 8-bit stretch
  // leaves these values unchanged.
  for (int i = 0; i < 17 * 23; ++i) samples.push_back(static_cast<char>(i * 7 % 256));
  // The pixel data element (7FE0,0010) carries the raw bytes as OB.
  set.Add(0x7FE0, 0x0010, "OB", samples);
  ASSERT_TRUE(WriteFileBytes(folder.File("grey.dcm"), Part10(kExplicitLittle, set.Bytes())));
  // Native 8-bit data are not stretched; compressed 8-bit data pass the 8-bit stretch, which
  // is the identity here as the samples reach 0 and 255.
  for (const std::string command : {"cp grey.dcm out.dcm", "dcmcrle grey.dcm out.dcm",
                                    "dcmcjpeg +el +sv 4 grey.dcm out.dcm"}) {
    // "cp" keeps the native file, so all three cases pass through the same write-then-read steps.
    SCOPED_TRACE(command);
    RunIn(folder, command);
    const DICOMRead read = ReadDICOMBytes(ReadFileBytes(folder.File("out.dcm")));
    ASSERT_FALSE(read.Aborting);
    ASSERT_EQ(read.Bitmap->Format, pv8g);
    const std::vector<int64_t> got = GreySamples(*read.Bitmap);
    // The char is cast to uint8_t because a signed char would turn 0xFF into -1 and never match
    // the decoded 255.
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i],
        static_cast<uint8_t>(samples[i])) << i;
  }
}

TEST(DICOMTools, WrappedJPEGDecodesAsImageMagickDecodesIt) {
  for (const char* tool : {"img2dcm", "convert"}) CALMORA_REQUIRE_TOOL(tool);
  ScratchFolder folder("calmora-dicom");
  // Both JPEGs are 48x32 gradients at quality 85; the grey one is forced to the Gray colourspace
  // so that img2dcm wraps a one-component JPEG.
  RunIn(folder, "convert -size 48x32 gradient:'#102030'-'#f0c080' -quality 85 colour.jpg");
  RunIn(folder,
      "convert -size 48x32 gradient:'#202020'-'#d0d0d0' -colorspace Gray -quality 85 grey.jpg");
  for (const std::string name : {"colour", "grey"}) {
    SCOPED_TRACE(name);
    RunIn(folder, "img2dcm -i JPEG " + name + ".jpg " + name + ".dcm");
    // The same JPEG is decoded by ImageMagick into the reference, PGM for grey and PPM for colour,
    // so both readers start from identical compressed bytes.
    RunIn(folder, "convert " + name + ".jpg " + name + (name == "grey" ? ".pgm" : ".ppm"));
    TPVBitmap reference;
    ASSERT_TRUE(LoadPNM(folder.File(name + (name == "grey" ? ".pgm" : ".ppm")), reference));
    const DICOMRead read = ReadDICOMBytes(ReadFileBytes(folder.File(name + ".dcm")));
    ASSERT_FALSE(read.Aborting);
    ASSERT_EQ(read.Bitmap->Width, 48);
    ASSERT_EQ(read.Bitmap->Height, 32);
    // Colour pixels must match exactly, with no stretch.
    if (name == "colour") {
      for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 48; ++x)
          ASSERT_EQ(read.Bitmap->GetPixelAsRGB(x, y), reference.GetPixelAsRGB(x,
              y)) << x << "," << y;
    } else {
      // Grey frames pass the 8-bit stretch.
      std::vector<int32_t> values;
      // The reference samples are narrowed to int32 because WindowModel::Apply takes int32 values.
      for (int64_t v : GreySamples(reference)) values.push_back(static_cast<int32_t>(v));
      WindowModel model;
      // Only Top is set, to the 8-bit ceiling; the other WindowModel fields keep their defaults.
      model.Top = 255;
      EXPECT_EQ(GreySamples(*read.Bitmap), model.Apply(values));
    }
  }
}

// The dcmdump line of an element: tag, VR and the value when it is a text.
struct DumpedElement {
  // Group and Element are the tag's two halves; Text stays empty unless the VR is a text VR.
  uint16_t Group, Element;
  std::string VR, Text;
  // The defaulted comparison checks all four members, so EXPECT_EQ below fails on any tag, VR or
  // text mismatch.
  bool operator==(const DumpedElement&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DumpedElement& e) {
  // Group and element print in hex without padding, so failure messages show the tags as written.
  return out << std::hex << e.Group << "," << e.Element << " " << e.VR << " [" << e.Text << "]";
}

bool IsTextVR(const std::string& vr) {
  static const std::string kTexts = "AE AS CS DA DS DT IS LO LT PN SH ST TM UI UT";
  // This is a substring search in the space-separated list, so any two letters found there count
  // as text. For example, "CS" is found at offset 6, while "OB", "OW" and "US" are absent.
  return kTexts.find(vr) != std::string::npos;
}

// Only lines shaped like dcmdump elements are kept; headers, blank lines and comment lines are
// skipped.
std::vector<DumpedElement> FromDcmdump(const std::string& dump) {
  std::vector<DumpedElement> elements;
  std::istringstream in(dump);
  std::string text;
  while (std::getline(in, text)) {
    // "  (gggg,eeee) VR value   # length, multiplicity name"
    const size_t open = text.find_first_not_of(' ');
    // The fixed offsets follow "(gggg,eeee) VR ": ',' at open + 5, ')' at open + 10, the VR at
    // open + 12, and the value at open + 15.
    if (open == std::string::npos || text[open] != '(' || text.size() < open + 15 ||
        text[open + 5] != ',' || text[open + 10] != ')')
      continue;
    // Group and element are parsed as base-16 numbers from the four digits after '(' and after
    // ','.
    DumpedElement e{static_cast<uint16_t>(std::stoi(text.substr(open + 1, 4), nullptr, 16)),
                    static_cast<uint16_t>(std::stoi(text.substr(open + 6, 4), nullptr, 16)),
                    text.substr(open + 12, 2), ""};
    // Only the unindented pixel data ends the list. The icon's (7fe0,0010) sits inside an item,
    // where dcmdump indents it, so open > 0 and it is kept.
    if (e.Group == 0x7FE0 && e.Element == 0x0010 && open == 0) break;  // the image's
    const size_t value = open + 15;
    // A bracketed value is taken up to the first ']'. Non-text VRs and unbracketed values keep an
    // empty Text, which FromOurs also produces.
    if (IsTextVR(e.VR) && value < text.size() && text[value] == '[')
      e.Text = text.substr(value + 1, text.find(']', value) - value - 1);
    elements.push_back(e);
  }
  return elements;
}

std::vector<DumpedElement> FromOurs(const TPVDICOMTags& tags) {
  std::vector<DumpedElement> elements;
  for (const TPVDICOMTag& tag : tags.Tags) {
    // VR is read as exactly two characters from the tag's field.
    std::string vr(tag.VR, 2);
    // Without this renaming, item and delimiter tags would never equal dcmdump's lines.
    if (vr == "!!") vr = "na";  // dcmdump's name for the item tags
    std::string text;
    if (IsTextVR(vr) && tag.Data)
      text = TrimText(std::string(reinterpret_cast<const char*>(tag.Data.get())));
    elements.push_back({tag.Group, tag.Element, vr, text});
  }
  return elements;
}

std::string Hex4(uint16_t v) {
  char text[8];
  // This yields four lower-case, zero-padded digits, e.g. 0x00ff gives "00ff"; the 8-byte buffer
  // holds those plus the terminator.
  std::snprintf(text, sizeof text, "%04x", v);
  return text;
}

std::string RampDump(const std::string& photometric, bool withIcon) {
  // This is dump2dcm input text, with attributes in ascending tag order as a data set needs.
  std::string dump =
      "(0008,0016) UI [1.2.840.10008.5.1.4.1.1.7]\n"
      "(0008,0018) UI [1.2.3.4.5.6.7]\n"
      "(0008,0060) CS [OT]\n"
      "(0010,0010) PN [Doe^Jane]\n"
      "(0011,0010) LO [CALMORA TEST]\n"
      "(0020,0032) DS [-12.5\\4\\0.25]\n";
  // The icon is an undefined-length sequence holding one 2x2, 8-bit image whose four samples are
  // ff. The main image's tags must still win over it.
  if (withIcon)
    dump +=
        "(0088,0200) SQ (Sequence with undefined length)\n"
        "(fffe,e000) na (Item with undefined length)\n"
        "(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n(0028,0010) US 2\n"
        "(0028,0011) US 2\n(0028,0100) US 8\n(0028,0101) US 8\n(0028,0102) US 7\n"
        "(0028,0103) US 0\n(7fe0,0010) OB ff\\ff\\ff\\ff\n"
        "(fffe,e00d) na (ItemDelimitationItem)\n"
        "(fffe,e0dd) na (SequenceDelimitationItem)\n";
  // The main image carries the ramp's size, 16 bits stored with high bit 15, and two window
  // centre/width pairs.
  dump += "(0028,0002) US 1\n(0028,0004) CS [" + photometric + "]\n(0028,0010) US " +
          std::to_string(kRampHeight) + "\n(0028,0011) US " + std::to_string(kRampWidth) +
          "\n(0028,0100) US 16\n(0028,0101) US 16\n(0028,0102) US 15\n(0028,0103) US 0\n"
          "(0028,1050) DS [1000\\1200]\n(0028,1051) DS [1001\\400]\n(7fe0,0010) OW ";
  const std::vector<uint16_t> samples = RampSamples();
  // Samples are joined with backslashes and no leading separator, e.g. {0x0001, 0x1234} gives
  // "0001\1234".
  for (size_t i = 0; i < samples.size(); ++i) dump += (i ? "\\" : "") + Hex4(samples[i]);
  return dump + "\n";
}

TEST(DICOMTools, TagListEqualsDcmdumpUpToThePixels) {
  for (const char* tool : {"dump2dcm", "dcmdump"}) CALMORA_REQUIRE_TOOL(tool);
  ScratchFolder folder("calmora-dicom");
  ASSERT_TRUE(WriteFileBytes(folder.File("ramp.txt"), RampDump("MONOCHROME2", true)));
  // Each option set writes the same text in a different transfer syntax: explicit little,
  // implicit, and explicit big endian.
  for (const std::string options : {"+te -e", "+ti -e", "+tb -e"}) {
    SCOPED_TRACE(options);
    RunIn(folder, "dump2dcm +l 65536 " + options + " ramp.txt ramp.dcm");
    const std::string dump = RunIn(folder, "dcmdump +L -Un ramp.dcm");
    const DICOMRead read = ReadDICOMBytes(ReadFileBytes(folder.File("ramp.dcm")));
    ASSERT_FALSE(read.Aborting);
    const std::vector<DumpedElement> expected = FromDcmdump(dump);
    // Requiring more than 20 elements guards against a dcmdump parse that matched almost nothing
    // yet equals an equally short list of ours.
    ASSERT_GT(expected.size(), 20u);
    const std::vector<DumpedElement> ours = FromOurs(read.Params->DICOM_Tags);
    // The sizes are compared first so that pairing by index below stays in range.
    ASSERT_EQ(ours.size(), expected.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      // An implicit element the dictionary does not hold is "xs" here; dcmdump knows more
      // (private creators are LO).
      if (ours[i].VR == "xs") {
        // For an "xs" element only the tag is compared, since the VR and text cannot agree.
        EXPECT_EQ(ours[i].Group, expected[i].Group) << i;
        EXPECT_EQ(ours[i].Element, expected[i].Element) << i;
        continue;
      }
      EXPECT_EQ(ours[i], expected[i]) << i;
    }
  }
}

TEST(DICOMTools, IconSequenceYieldsTheMainImage) {
  CALMORA_REQUIRE_TOOL("dump2dcm");
  ScratchFolder folder("calmora-dicom");
  ASSERT_TRUE(WriteFileBytes(folder.File("icon.txt"), RampDump("MONOCHROME2", true)));
  // Undefined lengths walk the sequence element by element; explicit ones pass it whole.
  for (const std::string options : {"-e", "+e", "+ti -e"}) {
    SCOPED_TRACE(options);
    RunIn(folder, "dump2dcm +l 65536 " + options + " icon.txt icon.dcm");
    const DICOMRead read = ReadDICOMBytes(ReadFileBytes(folder.File("icon.dcm")));
    ASSERT_FALSE(read.Aborting);
    // The width and samples are the ramp's and not the icon's 2x2, which would come last if the
    // icon overwrote the main image.
    EXPECT_EQ(read.Params->Width, kRampWidth);
    EXPECT_EQ(GreySamples(*read.Bitmap), RampModel(true, false));
  }
}

}  // namespace
}  // namespace calmora::test

namespace calmora::test {
namespace {

// The trailing slash lets each case append its file name directly.
constexpr const char* kPydicomFiles = "/usr/lib/python3/dist-packages/pydicom/data/test_files/";

// pydicom's sample files: dcm2pnm's output with the file's own window (or none), stretched as
// our reader stretches, equals our pixels within rounding.
TEST(DICOMTools, PydicomSamplesFollowTheModelOverDcm2pnm) {
  CALMORA_REQUIRE_TOOL("dcm2pnm");
  // The set-up check probes only MR_small.dcm, as a sign that the package's sample files are
  // present.
  CALMORA_REQUIRE_SET_UP(std::filesystem::exists(std::string(kPydicomFiles) + "MR_small.dcm"),
                         "python3-pydicom's sample files");
  ScratchFolder folder("calmora-dicom");
  const struct {
    const char* File;
    const char* Options;  // dcm2pnm's (dcmj2pnm, its JPEG-reading form, for JPEG files)
    bool Stretched;       // our reader stretches this kind of data
    // Tolerance is the largest per-sample difference allowed between our pixels and the expected
    // ones.
    int32_t Tolerance;
  } cases[] = {
      {"CT_small.dcm", "-W +opw", true, 2},
      {"MR_small.dcm", "+Ww 600 1600 +opw", true, 2},
      {"MR_small_RLE.dcm", "+Ww 600 1600 +opw", true, 2},
      {"MR_small_bigendian.dcm", "+Ww 600 1600 +opw", true, 2},
      {"MR_small_expb.dcm", "+Ww 600 1600 +opw", true, 2},
      {"MR_small_implicit.dcm", "+Ww 600 1600 +opw", true, 2},
      {"MR_small_padded.dcm", "+Ww 600 1600 +opw", true, 2},
      {"ExplVR_BigEnd.dcm", "+op", false, 0},
      {"SC_rgb_rle.dcm", "+op", false, 0},
      {"SC_rgb_dcmtk_+eb+cr.dcm", "+op", false, 2},
      {"SC_rgb_jpeg_dcmtk.dcm", "+op", false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string path = std::string(kPydicomFiles) + c.File;
    // A name containing "jpeg" or "+eb" selects dcmj2pnm; for example, SC_rgb_dcmtk_+eb+cr.dcm
    // matches through "+eb".
    const bool jpeg = std::string(c.File).find("jpeg") != std::string::npos ||
                      std::string(c.File).find("+eb") != std::string::npos;
    // The path is shell-quoted because it is pasted into a command line. ref.pnm is overwritten
    // for every case.
    RunIn(folder,
        (jpeg ? "dcmj2pnm " : "dcm2pnm ") + std::string(c.Options) + " " + ShellQuoted(path)
        + " ref.pnm");
    TPVBitmap reference;
    ASSERT_TRUE(LoadPNM(folder.File("ref.pnm"), reference));
    const DICOMRead read = ReadDICOMBytes(ReadFileBytes(path));
    ASSERT_FALSE(read.Aborting);
    ASSERT_EQ(read.Bitmap->Width, reference.Width);
    ASSERT_EQ(read.Bitmap->Height, reference.Height);
    std::vector<int64_t> expected = AllSamples(reference);
    if (c.Stretched) {
      WindowModel model;
      // The stretch ceiling follows our decoded format: 65535 for pv16g, otherwise 255.
      model.Top = read.Bitmap->Format == pv16g ? 65535 : 255;
      std::vector<int32_t> values(expected.begin(), expected.end());
      expected = model.Apply(values);
    }
    const std::vector<int64_t> ours = AllSamples(*read.Bitmap);
    ASSERT_EQ(ours.size(), expected.size());
    // Only the largest absolute difference is checked, so a Tolerance of 0 demands identical
    // samples.
    EXPECT_LE(LargestDifference(ours, expected), c.Tolerance);
  }
}

}  // namespace
}  // namespace calmora::test
