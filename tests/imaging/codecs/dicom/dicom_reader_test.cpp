// ReadDICOMStream on data sets built here: the three encodings, bare data sets, the tag list,
// the grey mapping against its model, MONOCHROME1, native 8-bit data, nested elements, RLE
// frames picked by the offset table, parameter queries and refused syntaxes.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/imaging/codecs/dicom/dicom_test_files.h"

namespace calmora::test {
namespace {

// The same ramp in each of the three transfer syntaxes must give an identical 16-bit grey bitmap.
TEST(ReadDICOMStream, NativeRampInEveryEncodingFollowsTheWindowModel) {
  for (const std::string& syntax : {kExplicitLittle, kImplicitLittle, kExplicitBig}) {
    SCOPED_TRACE(syntax);
    const DICOMRead read = ReadDICOMBytes(RampFile(syntax, "MONOCHROME2"));
    ASSERT_FALSE(read.Aborting);
    ASSERT_EQ(read.Bitmap->Format, pv16g);
    ASSERT_EQ(read.Bitmap->Width, kRampWidth);
    ASSERT_EQ(read.Bitmap->Height, kRampHeight);
    const std::vector<int64_t> samples = GreySamples(*read.Bitmap);
    EXPECT_EQ(samples, RampModel(true, false));
    // The known samples: centre 1000, width 1001.
    EXPECT_EQ(samples[0], 0);
    // Traced through WindowModel: low = 499 and high = 1499, so 0 maps to 0 and 2000 to 65535.
    // 1000 gives ((1000 - 999.5) / 1000 + 0.5) * 65535 = 32800.27, truncated to 32800. The stretch
    // leaves this unchanged because 0 and 65535 are already present.
    EXPECT_EQ(samples[1], 32800);
    EXPECT_EQ(samples[2], 65535);
    // Params report the stored layout, not the mapped one.
    EXPECT_EQ(read.Params->BitsPerSample, 16);
    EXPECT_EQ(read.Params->SamplesPerPixel, 1);
    EXPECT_EQ(read.Params->Width, kRampWidth);
    EXPECT_EQ(read.Params->OriginalHeight, kRampHeight);
    EXPECT_EQ(read.Params->ImageCount, 1);
  }
}

TEST(ReadDICOMStream, Monochrome1IsInvertedAfterTheWindow) {
  // The photometric text carries a trailing space and must still be taken as MONOCHROME1.
  const DICOMRead read = ReadDICOMBytes(RampFile(kExplicitLittle, "MONOCHROME1 "));
  ASSERT_FALSE(read.Aborting);
  const std::vector<int64_t> samples = GreySamples(*read.Bitmap);
  EXPECT_EQ(samples, RampModel(true, true));
  // Each windowed value is complemented against 65535.
  EXPECT_EQ(samples[1], 65535 - 32800);
}

TEST(ReadDICOMStream, WithoutAWindowTheRangeIsStretched) {
  // With no window elements only the stretch applies, so the ramp's least and greatest stored
  // values become 0 and 65535.
  const DICOMRead read = ReadDICOMBytes(RampFile(kExplicitLittle, "MONOCHROME2", false));
  ASSERT_FALSE(read.Aborting);
  const std::vector<int64_t> samples = GreySamples(*read.Bitmap);
  EXPECT_EQ(samples, RampModel(false, false));
  EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), 0);
  EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 65535);
}

// The values a data set gives the grey mapping, against the model.
struct MappingCase {
  const char* Name;
  std::string Center, Width, Intercept, Slope;
  bool Signed;
  WindowModel Model;
};

TEST(ReadDICOMStream, RescaleAndWindowTextsFollowTheModel) {
  const MappingCase cases[] = {
      {"centre 0 disables the window", "0", "500", "", "", false, {}},
      {"window with comma-free decimals", "1200.5", "300.25", "", "", false, {1200.5, 300.25}},
      {"first of several values", "900\\100", "400\\5", "", "", false, {900, 400}},
      {"negative intercept shifts up", "", "", "-1024", "1", false, {-1, -1, 1, -1024}},
      {"signed samples", "", "", "", "", true, {-1, -1, 1, 0, true}},
      {"signed with slope and window", "-50", "2000", "10", "0.5", true, {-50, 2000, 0.5, 10,
          true}},
      {"unparsable slope and intercept are the identity", "", "", "x", "abc", false, {}},
      {"width without centre: no window", "", "80", "", "", false, {}},
  };
  std::vector<uint16_t> words = RampSamples();
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DataSet set;
    GreyDescription(set, kRampHeight, kRampWidth, 16);
    if (c.Signed) set.US(0x0028, 0x0103, 1);  // the later element wins
    // Window centre, window width, rescale intercept and rescale slope, each only when the case
    // gives a text.
    if (!c.Center.empty()) set.Add(0x0028, 0x1050, "DS", c.Center);
    if (!c.Width.empty()) set.Add(0x0028, 0x1051, "DS", c.Width);
    if (!c.Intercept.empty()) set.Add(0x0028, 0x1052, "DS", c.Intercept);
    if (!c.Slope.empty()) set.Add(0x0028, 0x1053, "DS", c.Slope);
    // Pixel data comes last; its words are little-endian, matching the explicit little-endian
    // syntax.
    set.Add(0x7FE0, 0x0010, "OW", set.Words(words));
    const DICOMRead read = ReadDICOMBytes(Part10(kExplicitLittle, set.Bytes()));
    ASSERT_FALSE(read.Aborting);
    std::vector<int32_t> values;
    // For signed cases the model sees the stored words as int16, so 65535 becomes -1.
    for (uint16_t w : words) values.push_back(c.Signed ? static_cast<int16_t>(w) : w);
    EXPECT_EQ(GreySamples(*read.Bitmap), c.Model.Apply(values));
  }
}

// A rescale whose products overflow a double: the values past the range saturate at its ends
// and the rest keep their order, instead of infinities turning into undefined samples.
TEST(ReadDICOMStream, RescaleBeyondTheDoubleRangeSaturates) {
  const struct {
    const char* Name;
    std::string Intercept, Slope;
    std::vector<int64_t> Expected;
  } cases[] = {
      {"huge slope", "", "1e308", {0, 65535, 65535, 65535}},
      {"huge negative slope", "", "-1e308", {65535, 0, 0, 0}},
      {"huge slope and intercept", "1e308", "1e308", {65535, 65535, 65535, 65535}},
      {"huge negative slope and intercept", "-1.7e308", "-1e308", {0, 0, 0, 0}},
      {"both ends overflow", "-1e308", "1e308", {0, 32767, 65535, 65535}},
  };
  // For "both ends overflow", samples 0 to 3 rescale to -1e308, 0, 1e308 and an overflowing
  // product. The stretch then reads them as 0, 32767, 65535 and 65535.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DataSet set;
    GreyDescription(set, 2, 2, 16);
    if (!c.Intercept.empty()) set.Add(0x0028, 0x1052, "DS", c.Intercept);
    set.Add(0x0028, 0x1053, "DS", c.Slope);
    set.Add(0x7FE0, 0x0010, "OW", set.Words({0, 1, 2, 3}));
    const DICOMRead read = ReadDICOMBytes(Part10(kExplicitLittle, set.Bytes()));
    ASSERT_FALSE(read.Aborting);
    EXPECT_EQ(GreySamples(*read.Bitmap), c.Expected);
  }
}

TEST(ReadDICOMStream, AllEqualImageKeepsItsValue) {
  DataSet set;
  GreyDescription(set, 2, 2, 16);
  set.Add(0x7FE0, 0x0010, "OW", set.Words({700, 700, 700, 700}));
  const DICOMRead read = ReadDICOMBytes(Part10(kExplicitLittle, set.Bytes()));
  ASSERT_FALSE(read.Aborting);
  // With every sample equal the stretch has no range to divide. The value must come through as
  // stored, as the model's equal branch gives.
  EXPECT_EQ(GreySamples(*read.Bitmap), (std::vector<int64_t>{700, 700, 700, 700}));
}

TEST(ReadDICOMStream, NativeEightBitIsOnlyShiftedAndInverted) {
  for (const std::string photometric : {"MONOCHROME2", "MONOCHROME1"}) {
    SCOPED_TRACE(photometric);
    DataSet set;
    GreyDescription(set, 1, 4, 6, photometric);
    // Six stored bits; the top two bits of each byte are not part of the sample.
    set.Add(0x0028, 0x1050, "DS", "10").Add(0x0028, 0x1051, "DS", "5");
    set.Add(0x7FE0, 0x0010, "OB", std::string("\x01\x10\x20\xC3", 4));
    const DICOMRead read = ReadDICOMBytes(Part10(kExplicitLittle, set.Bytes()));
    ASSERT_FALSE(read.Aborting);
    ASSERT_EQ(read.Bitmap->Format, pv8g);
    // Masked to six bits the bytes are 1, 16, 32 and 3. Shifted left by two they become 4, 64, 128
    // and 12, so the window added above has no effect here.
    std::vector<int64_t> expected = {4, 64, 128, 12};
    if (photometric == "MONOCHROME1")
      for (int64_t& v : expected) v = 255 - v;
    EXPECT_EQ(GreySamples(*read.Bitmap), expected);
  }
}

TEST(ReadDICOMStream, NativeColourPlanesAndPixels) {
  for (const int planar : {0, 1}) {
    SCOPED_TRACE(planar);
    DataSet set;
    // Planar configuration 0 interleaves each pixel's red, green and blue; 1 stores the whole red
    // plane, then green, then blue.
    set.US(0x0028, 0x0002, 3).Add(0x0028, 0x0004, "CS", "RGB").US(0x0028, 0x0006, planar);
    set.US(0x0028, 0x0010, 1).US(0x0028, 0x0011, 2).US(0x0028, 0x0100, 8).US(0x0028, 0x0101, 8);
    // Pixel 0 red 10, green 20, blue 30; pixel 1: 40, 50, 60.
    const std::string data = planar == 1 ? std::string("\x0A\x28\x14\x32\x1E\x3C")
                                         : std::string("\x0A\x14\x1E\x28\x32\x3C");
    set.Add(0x7FE0, 0x0010, "OB", data);
    const DICOMRead read = ReadDICOMBytes(Part10(kExplicitLittle, set.Bytes()));
    ASSERT_FALSE(read.Aborting);
    ASSERT_EQ(read.Bitmap->Format, pv24RGB);
    // The braces list blue, green, red, so red 10 is last.
    EXPECT_EQ(read.Bitmap->GetPixelAsRGB(0, 0), (TPVRGB{30, 20, 10}));
    EXPECT_EQ(read.Bitmap->GetPixelAsRGB(1, 0), (TPVRGB{60, 50, 40}));
  }
}

TEST(ReadDICOMStream, BareDataSetIsReadFromItsFirstByte) {
  // Implicit little-endian with no preamble, "DICM" or meta group. The first tag listed must be
  // the first element written, (0008,0016).
  DataSet set(false);
  GreyDescription(set, kRampHeight, kRampWidth, 16);
  set.Add(0x0028, 0x1050, "DS", "1000").Add(0x0028, 0x1051, "DS", "1001");
  set.Add(0x7FE0, 0x0010, "OW", set.Words(RampSamples()));
  const DICOMRead read = ReadDICOMBytes(set.Bytes());
  ASSERT_FALSE(read.Aborting);
  EXPECT_EQ(GreySamples(*read.Bitmap), RampModel(true, false));
  ASSERT_FALSE(read.Params->DICOM_Tags.Tags.empty());
  EXPECT_EQ(read.Params->DICOM_Tags.Tags[0].Group, 0x0008);
  EXPECT_EQ(read.Params->DICOM_Tags.Tags[0].Element, 0x0016);
}

TEST(ReadDICOMStream, TagListHoldsEveryElementBeforeThePixels) {
  DataSet set(false);  // implicit: VRs come from the dictionary
  set.Add(0x0009, 0x0010, "LO", "PRIVATE");
  set.Add(0x0010, 0x0010, "PN", "Doe^John");
  GreyDescription(set, 1, 1, 8);
  set.Add(0x7FE0, 0x0010, "OB", std::string("\x05\x00", 2));
  set.Add(0x0040, 0x0001, "AE", "AFTER");  // after the pixels: never read
  const DICOMRead read = ReadDICOMBytes(set.Bytes());
  ASSERT_FALSE(read.Aborting);
  const auto& tags = read.Params->DICOM_Tags.Tags;
  // Two elements added here plus the ten GreyDescription writes. Neither the pixel data nor the
  // element after it is listed.
  ASSERT_EQ(tags.size(), 12u);
  EXPECT_EQ(std::string(tags[0].VR, 2), "xs");
  EXPECT_EQ(std::string(tags[1].VR, 2), "PN");
  // "Doe^John" already has even length, so no padding is added and Length is 8.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tags[1].Data.get())), "Doe^John");
  EXPECT_EQ(tags[1].Length, 8);
  EXPECT_EQ(std::string(tags[7].VR, 2), "US");  // Rows
  EXPECT_EQ(tags.back().Group, 0x0028);
}

// An icon image sequence (undefined lengths) before the main image: its elements are listed,
// but its size and pixels are not the image's.
TEST(ReadDICOMStream, NestedPixelDataIsNotTheImage) {
  DataSet set;
  // An undefined-length sequence holding one undefined-length item. That item holds a 1 by 2
  // image, closed by an item delimiter and then a sequence delimiter.
  set.Header(0x0088, 0x0200, "SQ", 0xFFFFFFFF).Header(0xFFFE, 0xE000, "", 0xFFFFFFFF);
  GreyDescription(set, 1, 2, 8);
  set.Add(0x7FE0, 0x0010, "OB", std::string("\xFF\xFF", 2));
  set.Header(0xFFFE, 0xE00D, "", 0).Header(0xFFFE, 0xE0DD, "", 0);
  GreyDescription(set, kRampHeight, kRampWidth, 16);
  set.Add(0x0028, 0x1050, "DS", "1000").Add(0x0028, 0x1051, "DS", "1001");
  set.Add(0x7FE0, 0x0010, "OW", set.Words(RampSamples()));
  const DICOMRead read = ReadDICOMBytes(Part10(kExplicitLittle, set.Bytes()));
  ASSERT_FALSE(read.Aborting);
  EXPECT_EQ(read.Bitmap->Width, kRampWidth);
  EXPECT_EQ(GreySamples(*read.Bitmap), RampModel(true, false));
  int nestedPixels = 0;
  for (const TPVDICOMTag& tag : read.Params->DICOM_Tags.Tags)
    nestedPixels += tag.Group == 0x7FE0 && tag.Element == 0x0010;
  // Exactly one pixel data element is listed although the stream holds two.
  EXPECT_EQ(nestedPixels, 1);
}

TEST(ReadDICOMStream, ParameterQueryDecodesNothing) {
  // A parameter-only read fills the size, depth and tag list but leaves the bitmap empty.
  DICOMRead read = ReadDICOMBytes(RampFile(kExplicitLittle, "MONOCHROME2"), true);
  ASSERT_FALSE(read.Aborting);
  EXPECT_TRUE(read.Bitmap->IsEmpty());
  EXPECT_EQ(read.Params->Width, kRampWidth);
  EXPECT_EQ(read.Params->Height, kRampHeight);
  EXPECT_EQ(read.Params->BitsPerSample, 16);
  EXPECT_GE(read.Params->DICOM_Tags.Tags.size(), 10u);
}

TEST(ReadDICOMStream, FramesBelowOneReadAsOne) {
  // "0", "-3" and the unparsable "x" all read as one frame. "  4 " must parse despite its spaces.
  for (const std::string frames : {"0", "-3", "x", "  4 "}) {
    SCOPED_TRACE(frames);
    DataSet set;
    GreyDescription(set, 1, 1, 8).Add(0x0028, 0x0008, "IS", frames);
    set.Add(0x7FE0, 0x0010, "OB", std::string("\x05\x00", 2));
    const DICOMRead read = ReadDICOMBytes(Part10(kExplicitLittle, set.Bytes()));
    EXPECT_FALSE(read.Aborting);
    EXPECT_EQ(read.Params->ImageCount, frames == "  4 " ? 4 : 1);
  }
}

TEST(ReadDICOMStream, OtherCompressedSyntaxesAbortAfterTheTags) {
  DataSet set;
  GreyDescription(set, 1, 2, 8);
  // Undefined-length pixel data with one empty fragment item.
  set.Header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF).Header(0xFFFE, 0xE000, "", 0);
  const std::string file = Part10("1.2.840.10008.1.2.4.80", set.Bytes());
  const DICOMRead read = ReadDICOMBytes(file);
  EXPECT_TRUE(read.Aborting);
  EXPECT_TRUE(read.Bitmap->IsEmpty());
  EXPECT_GE(read.Params->DICOM_Tags.Tags.size(), 10u);
  // A parameter-only read of the same file does not abort.
  EXPECT_FALSE(ReadDICOMBytes(file, true).Aborting);
}

// Literal runs of at most 128 bytes.
std::string EncodeRLESegment(const std::string& bytes) {
  std::string out;
  // Each run is a header byte n - 1 followed by n literal bytes: 300 bytes give runs of 128, 128
  // and 44 with headers 127, 127 and 43.
  for (size_t at = 0; at < bytes.size(); at += 128) {
    const size_t n = std::min<size_t>(128, bytes.size() - at);
    out.push_back(static_cast<char>(n - 1));
    out += bytes.substr(at, n);
  }
  if (out.size() % 2 == 1) out.push_back('\x80');  // a no-op pads to even
  return out;
}

std::string RLEFrame(const std::vector<std::string>& planes) {
  // The 64-byte RLE header holds the segment count and 15 offsets, each measured from the header's
  // start. Unused offsets are zero, and planes past the fifteenth get no offset.
  std::string header;
  AppendLE(header, planes.size(), 4);
  std::string body;
  for (size_t i = 0; i < 15; ++i) {
    AppendLE(header, i < planes.size() ? 64 + body.size() : 0, 4);
    if (i < planes.size()) body += EncodeRLESegment(planes[i]);
  }
  return header + body;
}

// Encapsulated pixel data: the offset table (when asked) and one fragment per frame.
std::string Encapsulated(DataSet& set, const std::vector<std::string>& frames, bool table) {
  set.Header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF);
  std::string offsets;
  // Each offset skips the earlier fragments' 8-byte item headers and data. Frames of 10 and 14
  // bytes get offsets 0 and 18.
  uint32_t at = 0;
  for (const std::string& frame : frames) {
    AppendLE(offsets, at, 4);
    at += 8 + static_cast<uint32_t>(frame.size());
  }
  // The first item is the basic offset table, which is empty when table is false.
  set.Header(0xFFFE, 0xE000, "", table ? static_cast<uint32_t>(offsets.size()) : 0);
  if (table) set.Raw(offsets);
  for (const std::string& frame : frames) set.Header(0xFFFE, 0xE000, "",
      static_cast<uint32_t>(frame.size())).Raw(frame);
  // The sequence delimiter closes the fragments. The returned bytes are also left in the caller's
  // set.
  set.Header(0xFFFE, 0xE0DD, "", 0);
  return set.Bytes();
}

TEST(ReadDICOMStream, OffsetTablePicksTheFrameAndClampsTheIndex) {
  DataSet set;
  GreyDescription(set, 2, 3, 8).Add(0x0028, 0x0008, "IS", "3");
  std::vector<std::string> frames(3);
  // Frame f: one pixel 0, the rest 10 + f, so the stretch keeps the frame visible as 255s.
  for (int f = 0; f < 3; ++f) frames[f] = RLEFrame({std::string(1, '\0') + std::string(5,
      static_cast<char>(10 + 50 * f))});
  const std::string file = Part10(kRLESyntax, Encapsulated(set, frames, true));
  const struct {
    int32_t Asked, Used;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {9, 2}, {-1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Asked);
    const DICOMRead read = ReadDICOMBytes(file, false, c.Asked);
    ASSERT_FALSE(read.Aborting);
    EXPECT_EQ(read.Params->ImageIndex, c.Used);
    EXPECT_EQ(read.Params->ImageCount, 3);
    // RLE grey passes the stretch: 0 stays 0, the frame's value becomes 255.
    EXPECT_EQ(GreySamples(*read.Bitmap), (std::vector<int64_t>{0, 255, 255, 255, 255, 255}));
  }
  // Without the stretch the frames differ: tell them apart through a window that maps each
  // frame's value differently.
  DataSet windowed;
  GreyDescription(windowed, 2, 3, 8).Add(0x0028, 0x0008, "IS", "3");
  // With centre 60 and width 101 the model's window spans 9 to 109. Frame values 10, 60 and 110
  // land at 0.005, 0.505 and the full top of the range.
  windowed.Add(0x0028, 0x1050, "DS", "60").Add(0x0028, 0x1051, "DS", "101");
  std::vector<std::string> ramps;
  // Leading pixels 0 and 255 pin both ends of the stretch, so each frame's windowed value stays
  // apart.
  for (int f = 0; f < 3; ++f) ramps.push_back(RLEFrame({std::string("\x00\xFF", 2) + std::string(4,
      static_cast<char>(10 + 50 * f))}));
  const std::string file2 = Part10(kRLESyntax, Encapsulated(windowed, ramps, true));
  std::vector<int64_t> seen;
  // Sample 2 is the first pixel carrying the frame's own value.
  for (int32_t f = 0; f < 3; ++f) seen.push_back(GreySamples(*ReadDICOMBytes(file2, false,
      f).Bitmap)[2]);
  EXPECT_LT(seen[0], seen[1]);
  EXPECT_LT(seen[1], seen[2]);
}

TEST(ReadDICOMStream, RLEGreySixteenAndColour) {
  // 16 bits: high bytes, then low bytes.
  DataSet grey;
  GreyDescription(grey, kRampHeight, kRampWidth, 16);
  grey.Add(0x0028, 0x1050, "DS", "1000").Add(0x0028, 0x1051, "DS", "1001");
  std::string high, low;
  for (uint16_t w : RampSamples()) {
    high.push_back(static_cast<char>(w >> 8));
    low.push_back(static_cast<char>(w & 0xFF));
  }
  // One frame, no offset table; its two segments are the high-byte plane, then the low-byte plane.
  const DICOMRead g = ReadDICOMBytes(Part10(kRLESyntax, Encapsulated(grey, {RLEFrame({high, low})},
      false)));
  ASSERT_FALSE(g.Aborting);
  EXPECT_EQ(GreySamples(*g.Bitmap), RampModel(true, false));

  DataSet colour;
  colour.US(0x0028, 0x0002, 3).Add(0x0028, 0x0004, "CS", "RGB");
  colour.US(0x0028, 0x0010, 1).US(0x0028, 0x0011, 2).US(0x0028, 0x0100, 8).US(0x0028, 0x0101, 8);
  // Three segments are the red, green and blue planes of a 1 by 2 image: pixel 0 is red 0x00,
  // green 0x10, blue 0x30.
  const DICOMRead c = ReadDICOMBytes(Part10(
      kRLESyntax, Encapsulated(colour, {RLEFrame({std::string("\x00\xFF", 2), "\x10\x20",
          "\x30\x40"})}, false)));
  ASSERT_FALSE(c.Aborting);
  ASSERT_EQ(c.Bitmap->Format, pv24RGB);
  // Colour is neither windowed nor stretched.
  EXPECT_EQ(c.Bitmap->GetPixelAsRGB(0, 0), (TPVRGB{0x30, 0x10, 0x00}));
  EXPECT_EQ(c.Bitmap->GetPixelAsRGB(1, 0), (TPVRGB{0x40, 0x20, 0xFF}));
}

}  // namespace
}  // namespace calmora::test
