// ReadDICOMStream on colour and signed layouts against dcm2pnm (dcmj2pnm) and models of their
// own: PALETTE COLOR pictures show their palette's colours, YBR_FULL becomes RGB, colour is
// never stretched, signed 8-bit grey is moved up by half its range, and layouts without a
// decoding fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/imaging/codecs/dicom/dicom_test_files.h"

namespace calmora::test {
namespace {

constexpr int32_t kWidth = 23;
constexpr int32_t kHeight = 17;
constexpr int32_t kPixels = kWidth * kHeight;

// The description of an image of the given samples and depth, up to the pixel data.
DataSet& Describe(DataSet& set, int32_t samples, const std::string& photometric, int32_t bits,
                  int32_t pixelRepresentation = 0, int32_t planar = 0) {
  set.Add(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7")
      .Add(0x0008, 0x0018, "UI", "1.2.3.4.5.6")
      .US(0x0028, 0x0002, static_cast<uint16_t>(samples))
      .Add(0x0028, 0x0004, "CS", photometric);
  if (samples == 3) set.US(0x0028, 0x0006, static_cast<uint16_t>(planar));
  set.US(0x0028, 0x0010, kHeight)
      .US(0x0028, 0x0011, kWidth)
      .US(0x0028, 0x0100, static_cast<uint16_t>(bits))
      .US(0x0028, 0x0101, static_cast<uint16_t>(bits))
      .US(0x0028, 0x0102, static_cast<uint16_t>(bits - 1))
      .US(0x0028, 0x0103, static_cast<uint16_t>(pixelRepresentation));
  return set;
}

// Three 8-bit samples per pixel from Sample (pixel, channel), interleaved or one plane each.
std::string ThreeSamples(const std::function<uint8_t(int32_t, int32_t)>& sample, bool planar) {
  std::string bytes;
  for (int32_t i = 0; i < kPixels * 3; ++i) {
    const int32_t pixel = planar ? i % kPixels : i / 3;
    const int32_t channel = planar ? i / kPixels : i % 3;
    bytes.push_back(static_cast<char>(sample(pixel, channel)));
  }
  return bytes;
}

// Runs the conversion in the folder (in.dcm to out.dcm) and answers the bytes it made.
std::string Converted(const ScratchFolder& folder, const std::string& file,
                      const std::string& command) {
  EXPECT_TRUE(WriteFileBytes(folder.File("in.dcm"), file));
  RunIn(folder, command);
  return ReadFileBytes(folder.File("out.dcm"));
}

// ---- Palette colour ----

struct PaletteCase {
  const char* Name;
  int32_t IndexBits;  // 8 or 16
  int32_t Entries;
  int32_t First;      // the first index the tables map
  int32_t EntryBits = 16;  // 8: each word of the tables holds an 8-bit entry
};

uint16_t TableEntry(int32_t channel, int32_t i, int32_t bits) {
  return static_cast<uint16_t>(((i * (977 + channel * 4099) + channel * 20000) % 65536) >>
                               (16 - bits));
}

uint16_t PaletteIndex(int32_t pixel, const PaletteCase& c) {
  // Indexes from below the first mapped one to past the last, as far as the bits reach.
  const int32_t index = std::max(0, c.First - 3) + pixel * 7 % (c.Entries + 9);
  return static_cast<uint16_t>(index & ((1 << c.IndexBits) - 1));
}

std::string PaletteFile(const PaletteCase& c) {
  DataSet set;
  Describe(set, 1, "PALETTE COLOR", c.IndexBits);
  for (uint16_t element = 0x1101; element <= 0x1103; ++element)
    set.Add(0x0028, element, "US",
            set.Words({static_cast<uint16_t>(c.Entries % 65536), static_cast<uint16_t>(c.First),
                       static_cast<uint16_t>(c.EntryBits)}));
  for (int32_t channel = 0; channel < 3; ++channel) {
    std::vector<uint16_t> entries;
    for (int32_t i = 0; i < c.Entries; ++i)
      entries.push_back(TableEntry(channel, i, c.EntryBits));
    set.Add(0x0028, static_cast<uint16_t>(0x1201 + channel), "OW", set.Words(entries));
  }
  std::vector<uint16_t> indexes;
  for (int32_t p = 0; p < kPixels; ++p) indexes.push_back(PaletteIndex(p, c));
  if (c.IndexBits == 16) {
    set.Add(0x7FE0, 0x0010, "OW", set.Words(indexes));
  } else {
    set.Add(0x7FE0, 0x0010, "OB", std::string(indexes.begin(), indexes.end()));
  }
  return Part10(kExplicitLittle, set.Bytes());
}

// The model: the index's entry (the first or last for indexes outside the tables), its top 8
// bits.
std::vector<int64_t> PaletteModel(const PaletteCase& c) {
  std::vector<int64_t> samples;
  for (int32_t p = 0; p < kPixels; ++p) {
    const int32_t at = std::clamp(PaletteIndex(p, c) - c.First, 0, c.Entries - 1);
    for (int32_t channel = 0; channel < 3; ++channel)
      samples.push_back(TableEntry(channel, at, c.EntryBits) >> (c.EntryBits - 8));
  }
  return samples;
}

TEST(DICOMColour, PaletteColourShowsThePalettesColours) {
  for (const char* tool : {"dcmcrle", "dcmj2pnm"}) CALMORA_REQUIRE_TOOL(tool);
  ScratchFolder folder("calmora-dicom-colour");
  const PaletteCase cases[] = {
      {"8-bit indexes", 8, 256, 0},
      {"8-bit indexes, a table from 20", 8, 200, 20},
      {"16-bit indexes", 16, 1000, 100},
      {"8-bit entries", 8, 256, 0, 8},
  };
  for (const PaletteCase& c : cases) {
    for (const char* command : {"cp in.dcm out.dcm", "dcmcrle in.dcm out.dcm"}) {
      SCOPED_TRACE(std::string(c.Name) + ", " + command);
      const std::string file = Converted(folder, PaletteFile(c), command);
      const DICOMRead read = ReadDICOMBytes(file);
      ASSERT_FALSE(read.Aborting);
      ASSERT_EQ(read.Bitmap->Format, pv24RGB);
      const std::vector<int64_t> ours = AllSamples(*read.Bitmap);
      EXPECT_EQ(ours, PaletteModel(c));
      EXPECT_LE(LargestDifference(ours, DcmtkSamples(folder, "out.dcm")), 1);
    }
  }
}

// ---- YBR_FULL, RGB ----

uint8_t YBRSample(int32_t pixel, int32_t channel) {
  return static_cast<uint8_t>(channel == 0 ? 16 + pixel * 5 % 220 : pixel * (channel * 3 + 7));
}

// The model: the full-range conversion, rounded contributions per chroma value, clamped.
std::vector<int64_t> YBRModel() {
  const auto part = [](double factor, int32_t chroma) {
    return static_cast<int64_t>(std::nearbyint(factor * (chroma - 128)));
  };
  std::vector<int64_t> samples;
  for (int32_t p = 0; p < kPixels; ++p) {
    const int64_t y = YBRSample(p, 0);
    const int32_t cb = YBRSample(p, 1);
    const int32_t cr = YBRSample(p, 2);
    for (const int64_t v : {y + part(1.402, cr), y - part(0.344136, cb) - part(0.714136, cr),
                            y + part(1.772, cb)})
      samples.push_back(std::clamp<int64_t>(v, 0, 255));
  }
  return samples;
}

TEST(DICOMColour, YBRFullBecomesRGB) {
  for (const char* tool : {"dcmcrle", "dcmj2pnm"}) CALMORA_REQUIRE_TOOL(tool);
  ScratchFolder folder("calmora-dicom-colour");
  for (const int32_t planar : {0, 1}) {
    DataSet set;
    Describe(set, 3, "YBR_FULL", 8, 0, planar);
    set.Add(0x7FE0, 0x0010, "OB", ThreeSamples(YBRSample, planar == 1));
    for (const char* command : {"cp in.dcm out.dcm", "dcmcrle in.dcm out.dcm"}) {
      SCOPED_TRACE(std::to_string(planar) + ", " + command);
      const std::string file = Converted(folder, Part10(kExplicitLittle, set.Bytes()), command);
      const DICOMRead read = ReadDICOMBytes(file);
      ASSERT_FALSE(read.Aborting);
      ASSERT_EQ(read.Bitmap->Format, pv24RGB);
      const std::vector<int64_t> ours = AllSamples(*read.Bitmap);
      EXPECT_LE(LargestDifference(ours, YBRModel()), 1);
      EXPECT_LE(LargestDifference(ours, DcmtkSamples(folder, "out.dcm")), 2);
    }
  }
}

// Colour whose samples span only part of the range keeps its values in every syntax.
TEST(DICOMColour, ColourIsNeverStretched) {
  for (const char* tool : {"dcmcrle", "dcmcjpeg", "dcmj2pnm"}) CALMORA_REQUIRE_TOOL(tool);
  ScratchFolder folder("calmora-dicom-colour");
  const auto narrow = [](int32_t pixel, int32_t channel) {
    return static_cast<uint8_t>(40 + (pixel * (channel + 3) + channel * 50) % 141);
  };
  DataSet set;
  Describe(set, 3, "RGB", 8);
  set.Add(0x7FE0, 0x0010, "OB", ThreeSamples(narrow, false));
  std::vector<int64_t> written;
  for (int32_t i = 0; i < kPixels * 3; ++i) written.push_back(narrow(i / 3, i % 3));
  for (const char* command : {"cp in.dcm out.dcm", "dcmcrle in.dcm out.dcm",
                              "dcmcjpeg +e1 in.dcm out.dcm"}) {
    SCOPED_TRACE(command);
    const std::string file = Converted(folder, Part10(kExplicitLittle, set.Bytes()), command);
    const DICOMRead read = ReadDICOMBytes(file);
    ASSERT_FALSE(read.Aborting);
    EXPECT_EQ(AllSamples(*read.Bitmap), written);
    EXPECT_EQ(DcmtkSamples(folder, "out.dcm"), written);
  }
}

// ---- Signed grey ----

TEST(DICOMColour, SignedEightBitGreyIsShownAsDcmtkShowsIt) {
  CALMORA_REQUIRE_TOOL("dcmj2pnm");
  ScratchFolder folder("calmora-dicom-colour");
  std::string samples;
  std::vector<int64_t> moved;
  for (int32_t p = 0; p < kPixels; ++p) {
    const auto value = static_cast<int8_t>(p == 0 ? -100 : p * 13);
    samples.push_back(static_cast<char>(value));
    moved.push_back(value + 128);
  }
  DataSet set;
  Describe(set, 1, "MONOCHROME2", 8, 1);
  set.Add(0x7FE0, 0x0010, "OB", samples);
  const std::string file = Converted(folder, Part10(kExplicitLittle, set.Bytes()),
                                     "cp in.dcm out.dcm");
  const DICOMRead read = ReadDICOMBytes(file);
  ASSERT_FALSE(read.Aborting);
  ASSERT_EQ(read.Bitmap->Format, pv8g);
  const std::vector<int64_t> ours = GreySamples(*read.Bitmap);
  EXPECT_EQ(ours[0], 28);
  EXPECT_EQ(ours, moved);
  EXPECT_EQ(ours, DcmtkSamples(folder, "out.dcm"));
}

// ---- Layouts without a decoding ----

TEST(DICOMColour, LayoutsWithoutADecodingFail) {
  CALMORA_REQUIRE_TOOL("dcmcrle");
  ScratchFolder folder("calmora-dicom-colour");
  const auto words = [](int32_t count) {
    std::string bytes;
    for (int32_t i = 0; i < count; ++i) AppendLE(bytes, static_cast<uint32_t>(i * 2654435761u), 2);
    return bytes;
  };
  DataSet rgb16;
  Describe(rgb16, 3, "RGB", 16).Add(0x7FE0, 0x0010, "OW", words(kPixels * 3));
  DataSet grey32;
  Describe(grey32, 1, "MONOCHROME2", 32).Add(0x7FE0, 0x0010, "OW", words(kPixels * 2));
  // Two pixels share their chroma: a layout of its own that is not read as three samples.
  DataSet ybr422;
  Describe(ybr422, 3, "YBR_FULL_422", 8).Add(0x7FE0, 0x0010, "OB", words(kPixels));
  const struct {
    const char* Name;
    std::string File;
    const char* Command;
  } cases[] = {
      {"16-bit RGB", Part10(kExplicitLittle, rgb16.Bytes()), "cp in.dcm out.dcm"},
      {"16-bit RGB RLE", Part10(kExplicitLittle, rgb16.Bytes()), "dcmcrle in.dcm out.dcm"},
      {"32-bit grey", Part10(kExplicitLittle, grey32.Bytes()), "cp in.dcm out.dcm"},
      {"YBR_FULL_422", Part10(kExplicitLittle, ybr422.Bytes()), "cp in.dcm out.dcm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = Converted(folder, c.File, c.Command);
    DICOMRead read = ReadDICOMBytes(file);
    EXPECT_TRUE(read.Aborting);
    EXPECT_TRUE(read.Bitmap->IsEmpty());
  }
}

}  // namespace
}  // namespace calmora::test
