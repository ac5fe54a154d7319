// A JPEG holding two EXIF blocks (some editors add a second) is saved with one: the block the
// save builds from the record, which read the first. A second block kept from the source would
// be read in place of ours and would keep what the caller removed, a position among it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

constexpr unsigned char kAPP1 = 0xE1;
constexpr unsigned char kStartOfScan = 0xDA;
const std::string kExifHeader("Exif\0\0", 6);

// A marker segment of a JPEG file: where it starts (at its 0xFF) and its bytes in all.
struct Segment {
  size_t Start = 0;
  size_t Size = 0;
  unsigned char Type = 0;
};

// The segments before the first scan; parsing stops at anything that is no segment.
std::vector<Segment> SegmentsOf(const std::string& jpeg) {
  std::vector<Segment> segments;
  size_t at = 2;
  while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
    const auto type = static_cast<unsigned char>(jpeg[at + 1]);
    if (type == kStartOfScan) break;
    const size_t length =
        static_cast<unsigned char>(jpeg[at + 2]) * 256u + static_cast<unsigned char>(jpeg[at + 3]);
    if (length < 2 || at + 2 + length > jpeg.size()) break;
    segments.push_back({at, 2 + length, type});
    at += 2 + length;
  }
  return segments;
}

std::vector<Segment> ExifSegmentsOf(const std::string& jpeg) {
  std::vector<Segment> exif;
  for (const Segment& segment : SegmentsOf(jpeg))
    if (segment.Type == kAPP1 &&
        jpeg.compare(segment.Start + 4, kExifHeader.size(), kExifHeader) == 0)
      exif.push_back(segment);
  return exif;
}

// exiftool's values of the tags, one for each time a block of the file holds one.
std::vector<std::string> ToolValues(const std::string& path, const std::string& tags) {
  const ToolResult result =
      RunTool("exiftool -a -s -s -s -n " + tags + " " + ShellQuoted(path), false);
  EXPECT_EQ(result.Status, 0) << path;
  std::vector<std::string> values;
  size_t start = 0;
  for (size_t end; (end = result.Output.find('\n', start)) != std::string::npos; start = end + 1)
    if (end > start) values.push_back(result.Output.substr(start, end - start));
  return values;
}

class OneExifBlock : public ::testing::Test {
 protected:
  void SetUp() override { InitIOUnit(); }
  void TearDown() override { FinalizeIOUnit(); }

  void Make(const std::string& command) {
    const ToolResult result = RunTool("cd " + ShellQuoted(folder_.Path()) + " && " + command);
    ASSERT_EQ(result.Status, 0) << command << "\n" << result.Output;
  }

  // A photo whose EXIF block (make Cam, a position in the north) is followed by the block of
  // another photo (make Stale, model Old, a position in the south).
  std::string MakeTwoBlockPhoto() {
    Make("convert -size 24x16 gradient:red-blue first.jpg && cp first.jpg second.jpg");
    Make("exiftool -q -overwrite_original -Make=Cam -GPSLatitude=51.5 -GPSLatitudeRef=N "
         "first.jpg");
    Make("exiftool -q -overwrite_original -Make=Stale -Model=Old -GPSLatitude=10 "
         "-GPSLatitudeRef=S second.jpg");
    const std::string first = ReadFileBytes(folder_.File("first.jpg"));
    const std::string second = ReadFileBytes(folder_.File("second.jpg"));
    const std::vector<Segment> firstExif = ExifSegmentsOf(first);
    const std::vector<Segment> secondExif = ExifSegmentsOf(second);
    EXPECT_EQ(firstExif.size(), 1u);
    EXPECT_EQ(secondExif.size(), 1u);
    if (firstExif.size() != 1 || secondExif.size() != 1) return {};
    const size_t after = firstExif[0].Start + firstExif[0].Size;
    const std::string both = first.substr(0, after) +
                             second.substr(secondExif[0].Start, secondExif[0].Size) +
                             first.substr(after);
    const std::string path = folder_.File("two-blocks.jpg");
    EXPECT_TRUE(WriteFileBytes(path, both));
    return path;
  }

  // The photo loaded, the record changed by Change (when given) and saved as JPEG.
  std::string LoadAndSave(const std::string& source, void (*change)(TIOParamsVals&)) {
    TPVBitmap bitmap;
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&bitmap);
    io.LoadFromFile(Wide(source));
    EXPECT_FALSE(io.Aborting);
    if (change != nullptr) change(*io.Params);
    const std::string saved = folder_.File("saved.jpg");
    io.SaveToFile(Wide(saved));
    EXPECT_FALSE(io.Aborting);
    return saved;
  }

  ScratchFolder folder_{"calmora-one-exif-block"};
};

TEST_F(OneExifBlock, ASaveWritesOneExifBlockFromTheFirst) {
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("convert");
  const std::string source = MakeTwoBlockPhoto();
  ASSERT_FALSE(source.empty());
  // exiftool sees both blocks of the source.
  ASSERT_EQ(ExifSegmentsOf(ReadFileBytes(source)).size(), 2u);
  ASSERT_EQ(ToolValues(source, "-IFD0:Make"), (std::vector<std::string>{"Cam", "Stale"}));

  const std::string saved = LoadAndSave(source, nullptr);
  EXPECT_EQ(ExifSegmentsOf(ReadFileBytes(saved)).size(), 1u);
  EXPECT_EQ(ToolValues(saved, "-IFD0:Make -IFD0:Model"), std::vector<std::string>{"Cam"});
  EXPECT_EQ(ToolValues(saved, "-GPS:GPSLatitudeRef"), std::vector<std::string>{"N"});
}

TEST_F(OneExifBlock, WithTheGPSVersionEmptiedNoPositionIsLeftInTheFile) {
  CALMORA_REQUIRE_TOOL("exiftool");
  CALMORA_REQUIRE_TOOL("convert");
  const std::string source = MakeTwoBlockPhoto();
  ASSERT_FALSE(source.empty());
  ASSERT_EQ(ToolValues(source, "-GPS:GPSLatitudeRef"), (std::vector<std::string>{"N", "S"}));

  const std::string saved =
      LoadAndSave(source, [](TIOParamsVals& params) { params.EXIF_GPSVersionID.clear(); });
  EXPECT_EQ(ExifSegmentsOf(ReadFileBytes(saved)).size(), 1u);
  EXPECT_EQ(ToolValues(saved, "-GPS:all"), std::vector<std::string>{});
  EXPECT_EQ(ToolValues(saved, "-IFD0:Make"), std::vector<std::string>{"Cam"});
}

}  // namespace
}  // namespace calmora::test
