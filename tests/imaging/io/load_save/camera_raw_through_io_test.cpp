// Camera raw files through the I/O component: a file whose pixel data are missing or corrupt
// fails every kind of load (Aborting, one finish event) and leaves the picture loaded before as
// it was, while the whole file loads; a Fujifilm RAF is camera raw by its content although a
// JPEG follows its header, and its parameters read by name; a JPEG stays JPEG.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/formats/format_detection.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/codecs/raw/camera_raw_fixture.h"
#include "tests/imaging/support/bitmap_patterns.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// The picture's format and rows, to compare byte for byte.
struct Picture {
  TPVPixelFormat Format;
  std::vector<std::vector<uint8_t>> Rows;
  explicit Picture(const TPVBitmap& bitmap)
      : Format(bitmap.GetPixelFormat()), Rows(ReadRows(bitmap)) {}
  bool operator==(const Picture&) const = default;
};

enum class Route { kFileByName, kFileByContent, kStream, kBuffer };

struct RouteCase {
  const char* Name;
  Route Way;
};
const RouteCase kRoutes[] = {{"LoadFromFile", Route::kFileByName},
                             {"LoadFromFileAuto", Route::kFileByContent},
                             {"LoadFromStream", Route::kStream},
                             {"LoadFromBuffer", Route::kBuffer}};

class CameraRawThroughIO : public ::testing::Test {
 protected:
  void SetUp() override {
    InitIOUnit();
    io_.SetAttachedBitmap(&picture_);
    io_.OnFinishWork = [this](TObject*) { ++finishes_; };
  }
  void TearDown() override { FinalizeIOUnit(); }

  // Loads the bytes (written to a file of that name for the file loads); the finish events are
  // counted from here.
  void Load(Route route, const std::string& name, const std::string& bytes) {
    const std::string path = folder_.File(name);
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    finishes_ = 0;
    const auto size = static_cast<int64_t>(bytes.size());
    switch (route) {
      case Route::kFileByName: io_.LoadFromFile(Wide(path)); break;
      case Route::kFileByContent: io_.LoadFromFileAuto(Wide(path)); break;
      case Route::kStream: {
        TPVMemStream stream(bytes.data(), size);
        io_.LoadFromStream(&stream);
        break;
      }
      case Route::kBuffer: io_.LoadFromBuffer(bytes.data(), size, kFormatUnknown); break;
    }
  }

  ScratchFolder folder_{"calmora-raw-through-io"};
  TPVBitmap picture_;
  TPictavoIO io_{nullptr};
  int finishes_ = 0;
};

TEST_F(CameraRawThroughIO, MissingOrCorruptPixelDataKeepsTheEarlierPicture) {
  for (const UnsoundCameraRaw& file : CameraRawWithoutSoundPixels()) {
    for (const RouteCase& route : kRoutes) {
      SCOPED_TRACE(file.Name + ", " + route.Name);
      Load(route.Way, "whole." + file.Extension, file.Whole);
      ASSERT_FALSE(io_.Aborting);
      EXPECT_EQ(finishes_, 1);
      EXPECT_EQ(io_.Params->FileType, kFormatCameraRaw);
      ASSERT_EQ(picture_.GetWidth(), file.Extension == "raf" ? 62 : 126);
      const Picture before(picture_);

      Load(route.Way, "unsound." + file.Extension, file.Bytes);
      EXPECT_TRUE(io_.Aborting);
      EXPECT_EQ(finishes_, 1);
      EXPECT_TRUE(Picture(picture_) == before) << "the earlier picture changed";
    }
  }
}

// A JPEG of 16 x 16 pixels, written by our JPEG writer.
std::string SmallJPEG() {
  TPVBitmap source;
  EXPECT_TRUE(source.Allocate(16, 16, pv24RGB));
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t i = 0; i < 48; ++i) source.GetScanline(y)[i] = static_cast<uint8_t>(i * 5 + y * 9);
  TPictavoIO writer(nullptr);
  writer.SetAttachedBitmap(&source);
  TMemoryStream stream;
  writer.SaveToStream(&stream, kFormatJPEG);
  EXPECT_FALSE(writer.Aborting);
  std::string bytes(static_cast<size_t>(stream.GetSize()), '\0');
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  return bytes;
}

TPVFileFormatId StreamFormatOf(const std::string& bytes) {
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  return FindStreamFormat(&stream);
}

// The RAF's preview JPEG starts at 148, where content detection used to find it first.
TEST_F(CameraRawThroughIO, ARAFIsCameraRawByContentAndItsParametersRead) {
  const std::string jpeg = SmallJPEG();
  const std::string raf = CameraRawRAF(64, jpeg).Bytes;
  ASSERT_EQ(raf.compare(148, 2, "\xFF\xD8"), 0);
  EXPECT_EQ(StreamFormatOf(raf), kFormatCameraRaw);

  Load(Route::kFileByName, "picture.raf", raf);
  ASSERT_FALSE(io_.Aborting);
  ASSERT_EQ(picture_.GetWidth(), 62);
  const Picture decoded(picture_);
  const struct {
    const char* Name;
    Route Way;
    const char* File;
  } loads[] = {{"LoadFromFileAuto", Route::kFileByContent, "picture.raf"},
               {"LoadFromFileAuto, another name", Route::kFileByContent, "picture.bin"},
               {"LoadFromStream", Route::kStream, "picture.raf"},
               {"LoadFromBuffer", Route::kBuffer, "picture.raf"}};
  for (const auto& load : loads) {
    SCOPED_TRACE(load.Name);
    picture_.FreeImage(true);
    Load(load.Way, load.File, raf);
    EXPECT_FALSE(io_.Aborting);
    EXPECT_EQ(finishes_, 1);
    EXPECT_EQ(io_.Params->FileType, kFormatCameraRaw);
    EXPECT_TRUE(Picture(picture_) == decoded) << "not the raw picture";
  }

  const std::string path = folder_.File("params.raf");
  ASSERT_TRUE(WriteFileBytes(path, raf));
  picture_.FreeImage(true);
  io_.ParamsFromFile(Wide(path));
  EXPECT_FALSE(io_.Aborting);
  EXPECT_EQ(io_.Params->FileType, kFormatCameraRaw);
  EXPECT_EQ(io_.Params->Width, 62);
  EXPECT_EQ(io_.Params->Height, 62);
  EXPECT_EQ(io_.Params->RAW_Camera.rfind("Fujifilm Test ", 0), 0u) << io_.Params->RAW_Camera;
  EXPECT_TRUE(picture_.IsEmpty());
  // LibRaw's own tool names the same camera.
  CALMORA_REQUIRE_TOOL("raw-identify");
  EXPECT_NE(RunTool("raw-identify " + ShellQuoted(path)).Output.find("Fujifilm Test image"),
            std::string::npos);
}

// A JPEG stays JPEG, even with the RAF's signature inside it.
TEST_F(CameraRawThroughIO, AJPEGStaysJPEG) {
  const std::string jpeg = SmallJPEG();
  std::string commented = jpeg;
  commented.insert(2, std::string("\xFF\xFE\x00\x11", 4) + "FUJIFILMCCD-RAW");
  for (const std::string& bytes : {jpeg, commented}) {
    EXPECT_EQ(StreamFormatOf(bytes), kFormatJPEG);
    Load(Route::kFileByContent, "picture.jpg", bytes);
    EXPECT_FALSE(io_.Aborting);
    EXPECT_EQ(io_.Params->FileType, kFormatJPEG);
    EXPECT_EQ(picture_.GetWidth(), 16);
  }
}

}  // namespace
}  // namespace calmora::test
