// A file save that fails leaves the file of that name exactly as it was and makes none where
// there was none: a component without a picture under every extension it saves, writers that
// stop half way or raise, a plug-in's writer, a save the user stops; a save that succeeds
// replaces the file and keeps its permissions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/formats/file_formats.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/load_save/pictavo_io_codecs.h"
#include "imaging/io/pictavo_io.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

const char* const kSavedExtensions[] = {"png", "jpg", "tif", "gif", "bmp", "pcx",
                                        "tga", "ppm", "ico", "wbmp", "ps",  "pdf",
                                        "psd", "jp2", "j2k", "dcx"};

int PermissionsOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

class FailedSave : public ::testing::Test {
 protected:
  void SetUp() override {
    InitIOUnit();
    ASSERT_TRUE(picture_.Allocate(64, 48, pv24RGB));
    for (int32_t y = 0; y < 48; ++y)
      for (int32_t x = 0; x < 64; ++x)
        picture_.SetPixel24(x, y, TPVRGB{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5),
                                         static_cast<uint8_t>(x ^ y)});
  }
  void TearDown() override { FinalizeIOUnit(); }

  // A file of known bytes, and its name.
  std::string Earlier(const std::string& name) {
    const std::string path = folder_.File(name);
    EXPECT_TRUE(WriteFileBytes(path, "earlier bytes of " + name));
    return path;
  }
  void ExpectKept(const std::string& path) {
    EXPECT_EQ(ReadFileBytes(path), "earlier bytes of " + path.substr(path.rfind('/') + 1));
  }
  // Nothing in the folder but the files named: no new file, no temporary one left behind.
  void ExpectOnly(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    EXPECT_EQ(folder_.Entries(), names);
  }

  TPVBitmap picture_;
  ScratchFolder folder_{"calmora-failed-save"};
};

TEST_F(FailedSave, WithoutAPictureNoExtensionTouchesAFile) {
  std::vector<std::string> kept;
  for (const std::string extension : kSavedExtensions) {
    SCOPED_TRACE(extension);
    kept.push_back("kept." + extension);
    const std::string existing = Earlier(kept.back());
    TPictavoIO io(nullptr);
    io.SaveToFile(Wide(existing));
    EXPECT_TRUE(io.Aborting);
    ExpectKept(existing);
    io.Aborting = false;
    io.SaveToFile(Wide(folder_.File("new." + extension)));
    EXPECT_TRUE(io.Aborting);
  }
  ExpectOnly(kept);
}

TEST_F(FailedSave, AfterALoadThatFailedTheFileStays) {
  const std::string broken = folder_.File("broken.png");
  ASSERT_TRUE(WriteFileBytes(broken, "\x89PNG\r\n\x1a\n but nothing more"));
  const std::string existing = Earlier("kept.png");
  TPictavoIO io(nullptr);
  io.LoadFromFile(Wide(broken));
  ASSERT_TRUE(io.Aborting);
  io.SaveToFile(Wide(existing));
  EXPECT_TRUE(io.Aborting);
  ExpectKept(existing);
  ExpectOnly({"broken.png", "kept.png"});
}

// Writers that fail after writing part of their file: by the abort flag or by an exception.
void HalfThenAbort(TStream& Stream, TPVBitmap&, TIOParamsVals&, TPVProgressRecord& Progress,
                   const TPVMask*) {
  Stream.WriteBuffer("HALF", 4);
  *Progress.Aborting = true;
}
void HalfThenRaise(TStream& Stream, TPVBitmap&, TIOParamsVals&, TPVProgressRecord&,
                   const TPVMask*) {
  Stream.WriteBuffer("HALF", 4);
  throw EWriteError("Stream write error");
}

TEST_F(FailedSave, AWriterThatStopsHalfWayLeavesTheFileAsItWas) {
  for (const TPVCodecWriter writer : {HalfThenAbort, HalfThenRaise}) {
    std::array<TPVCodecEntry, kCodecTableSize> table = CodecTable;
    for (TPVCodecEntry& entry : table) entry.Write = writer;
    const ScopedOverride<std::array<TPVCodecEntry, kCodecTableSize>> codecs(CodecTable, table);
    // PostScript makes its file before it looks at the picture; PNG after.
    for (const std::string extension : {"png", "ps"}) {
      SCOPED_TRACE(extension);
      const std::string existing = Earlier("kept." + extension);
      TPictavoIO io(nullptr);
      io.SetAttachedBitmap(&picture_);
      if (writer == HalfThenAbort) {
        io.SaveToFile(Wide(existing));
        EXPECT_TRUE(io.Aborting);
      } else {
        EXPECT_ANY_THROW(io.SaveToFile(Wide(existing)));
      }
      ExpectKept(existing);
    }
  }
  ExpectOnly({"kept.png", "kept.ps"});
}

// A save the user stops from the progress event, in writers of every kind of loop.
TEST_F(FailedSave, ASaveStoppedFromTheProgressEventLeavesTheFileAsItWas) {
  std::vector<std::string> kept;
  for (const std::string extension : {"png", "tif", "bmp", "jp2", "pcx"}) {
    SCOPED_TRACE(extension);
    kept.push_back("kept." + extension);
    const std::string existing = Earlier(kept.back());
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&picture_);
    int calls = 0;
    io.OnProgress = [&](TObject*, int) {
      if (++calls == 2) io.Aborting = true;
    };
    io.SaveToFile(Wide(existing));
    EXPECT_GE(calls, 2);
    EXPECT_TRUE(io.Aborting);
    ExpectKept(existing);
  }
  ExpectOnly(kept);
}

// A plug-in format, served by its own callbacks.
constexpr TPVFileFormatId kPlugInFormat = 91;
void PlugInWritesHalf(TStream* Stream, TPVBitmap*, TIOParamsVals&, TPVProgressRecord& Progress) {
  Stream->WriteBuffer("HALF", 4);
  *Progress.Aborting = true;
}

TEST_F(FailedSave, APlugInWriterThatFailsLeavesTheFileAsItWas) {
  auto entry = std::make_unique<TPVFileFormatInfo>();
  entry->FileType = kPlugInFormat;
  entry->Description = "plug-in";
  entry->Extensions = "PLUG";
  entry->WriteProc = PlugInWritesHalf;
  RegisterFileFormat(std::move(entry));
  const std::string existing = Earlier("kept.plug");
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&picture_);
  io.SaveToFile(Wide(existing));
  EXPECT_TRUE(io.Aborting);
  io.Aborting = false;
  io.SaveToFile(Wide(folder_.File("new.plug")));
  EXPECT_TRUE(io.Aborting);
  UnregisterFileFormat(kPlugInFormat);
  ExpectKept(existing);
  ExpectOnly({"kept.plug"});
}

TEST_F(FailedSave, ASaveThatSucceedsReplacesTheFileKeepingItsPermissions) {
  for (const int permissions : {0600, 0640, 0604}) {
    SCOPED_TRACE(permissions);
    const std::string existing = Earlier("kept.png");
    ASSERT_EQ(chmod(existing.c_str(), static_cast<mode_t>(permissions)), 0);
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&picture_);
    io.SaveToFile(Wide(existing));
    ASSERT_FALSE(io.Aborting);
    EXPECT_EQ(ReadFileBytes(existing).substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(PermissionsOf(existing), permissions);
  }
  ExpectOnly({"kept.png"});
}

TEST_F(FailedSave, AFileThatCannotBeCreatedStillRaises) {
  TPictavoIO io(nullptr);
  io.SetAttachedBitmap(&picture_);
  EXPECT_THROW(io.SaveToFile(Wide(folder_.File("missing/new.png"))), EFCreateError);
  EXPECT_TRUE(io.Aborting);
  ExpectOnly({});
}

}  // namespace
}  // namespace calmora::test
