// Loads and saves on the I/O component's workers with pictures kept in the temporary file, as
// with pictures in memory: one picture saved by three components at once, loads by four
// components at once, a load stopped part way, no temporary file left open or behind, and a
// load whose last rows cannot be written back fails instead of reporting success.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "imaging/base/row_bits.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/pictavo_io.h"
#include "tests/imaging/support/bitmap_patterns.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/own_process.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }

// Soft gradients with some detail, so that every codec has real work and rows differ.
void PaintPicture(TPVBitmap& picture) {
  for (int32_t y = 0; y < picture.Height; ++y) {
    uint8_t* row = picture.GetScanline(y);
    for (int32_t x = 0; x < picture.Width; ++x) {
      row[3 * x] = static_cast<uint8_t>(x / 3 + y / 5);
      row[3 * x + 1] = static_cast<uint8_t>(y / 2 + (x % 7) * 3);
      row[3 * x + 2] = static_cast<uint8_t>((x + y) / 4 ^ (x * y % 13));
    }
  }
}

// The pixel bytes of every row, read through the read-only access.
std::vector<std::vector<uint8_t>> Pixels(const TPVBitmap& picture) {
  return ReadRows(picture, PixelBytes(picture.Width, picture.Format));
}

// A component that works on a caller's picture on its workers and counts its finish events,
// noting whether each came on a worker.
struct AsyncComponent {
  explicit AsyncComponent(TPVBitmap& picture) {
    IO.SetAttachedBitmap(&picture);
    IO.SetAsyncModeForTests(true);
    IO.OnFinishWork = [this](TObject*) {
      ++Finishes;
      if (std::this_thread::get_id() == caller_) ++FinishesOnCaller;
    };
  }
  TPictavoIO IO{nullptr};
  std::atomic<int> Finishes{0};
  std::atomic<int> FinishesOnCaller{0};

 private:
  std::thread::id caller_ = std::this_thread::get_id();
};

// Temporary pixel files open in this process: descriptors whose file lay in the folder.
int OpenFilesIn(const std::string& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.rfind(folder, 0) == 0) ++count;
  }
  return count;
}

struct StorageCase {
  const char* Name;
  Storage Where;
};

std::string StorageCaseName(const ::testing::TestParamInfo<StorageCase>& info) {
  return info.param.Name;
}

const StorageCase kStorages[] = {{"Memory", Storage::MemoryBlock}, {"File", Storage::File}};

class PictureOnWorkers : public ::testing::TestWithParam<StorageCase> {
 protected:
  // A fault with a file-stored picture may crash: it then costs that case only.
  bool Runs() const { return GetParam().Where != Storage::File || InOwnProcess(); }

  TempFolderScope temp_;
  ScratchFolder folder_{"calmora-io-file-store"};
};

TEST_P(PictureOnWorkers, ThreeComponentsSaveOnePictureAtOnceAsEachAlone) {
  CALMORA_REQUIRE_TOOL("convert");
  if (!Runs()) return;
  TPVBitmap picture;
  Prepare(picture, GetParam().Where);
  ASSERT_TRUE(picture.Allocate(1000, 700, pv24RGB));
  ASSERT_EQ(StorageOf(picture), GetParam().Where);
  PaintPicture(picture);

  struct Format {
    const char* Extension;
    void (TPictavoIO::*Save)(const std::u16string&);
  };
  const Format formats[] = {{"bmp", &TPictavoIO::SaveToFileBMP},
                            {"ppm", &TPictavoIO::SaveToFilePXM},
                            {"tga", &TPictavoIO::SaveToFileTGA}};
  // The saves made alone, in place, from a copy in memory.
  TPVBitmap inMemory;
  Prepare(inMemory, Storage::MemoryBlock);
  ASSERT_TRUE(inMemory.Assign(&picture));
  std::vector<std::string> alone;
  for (const Format& format : formats) {
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&inMemory);
    alone.push_back(folder_.File(std::string("alone.") + format.Extension));
    (io.*format.Save)(Wide(alone.back()));
    ASSERT_FALSE(io.Aborting);
    if (GetParam().Where != Storage::MemoryBlock) continue;  // the same files: checked once
    // ImageMagick reads the picture back from it.
    const std::string back = folder_.File(std::string("back-") + format.Extension + ".ppm");
    ASSERT_EQ(RunTool("convert " + ShellQuoted(alone.back()) + " " + ShellQuoted(back)).Status, 0);
    TPVBitmap read;
    ASSERT_TRUE(LoadPNM(back, read));
    EXPECT_TRUE(Pixels(read) == Pixels(inMemory)) << format.Extension;
  }

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<AsyncComponent>> components;
    std::vector<std::string> names;
    for (const Format& format : formats) {
      components.push_back(std::make_unique<AsyncComponent>(picture));
      names.push_back(folder_.File("at-once-" + std::to_string(round) + "." + format.Extension));
    }
    for (size_t i = 0; i < components.size(); ++i)
      (components[i]->IO.*formats[i].Save)(Wide(names[i]));
    for (size_t i = 0; i < components.size(); ++i) {
      SCOPED_TRACE(formats[i].Extension);
      components[i]->IO.WaitThreads(false);
      EXPECT_FALSE(components[i]->IO.Aborting);
      EXPECT_EQ(components[i]->Finishes, 1);
      EXPECT_TRUE(ReadFileBytes(names[i]) == ReadFileBytes(alone[i]));
    }
  }
  EXPECT_EQ(picture.DataAccess, pvdRead | pvdWrite);
  EXPECT_TRUE(Pixels(picture) == Pixels(inMemory));
}

INSTANTIATE_TEST_SUITE_P(Storages, PictureOnWorkers, ::testing::ValuesIn(kStorages),
                         StorageCaseName);

// Files of one picture written by ImageMagick, loaded by components on their workers into
// file-stored pictures.
class LoadsOnWorkers : public ::testing::Test {
 protected:
  struct Format {
    const char* Extension;
    void (*Load)(TPictavoIO&, const std::u16string&);
  };
  static const std::vector<Format>& Formats() {
    static const std::vector<Format> formats = {
        {"png", [](TPictavoIO& io, const std::u16string& name) { io.LoadFromFilePNG(name); }},
        {"bmp", [](TPictavoIO& io, const std::u16string& name) { io.LoadFromFileBMP(name); }},
        {"tif", [](TPictavoIO& io, const std::u16string& name) { io.LoadFromFileTIFF(name); }},
        {"jpg", [](TPictavoIO& io, const std::u16string& name) { io.LoadFromFileJPEG(name); }},
        {"tga", [](TPictavoIO& io, const std::u16string& name) { io.LoadFromFileTGA(name); }},
    };
    return formats;
  }

  // The picture as a file of the format; empty when ImageMagick failed.
  std::string MakeFile(const char* extension) {
    const std::string ppm = folder_.File("source.ppm");
    if (!std::filesystem::exists(ppm)) {
      TPVBitmap picture(600, 400, pv24RGB);
      PaintPicture(picture);
      if (!SavePNM(picture, ppm)) return {};
    }
    const std::string name = folder_.File(std::string("source.") + extension);
    const ToolResult made = RunTool("convert " + ShellQuoted(ppm) + " " + ShellQuoted(name));
    return made.Status == 0 ? name : std::string();
  }

  // The load made in place into a picture in memory.
  static std::vector<std::vector<uint8_t>> LoadedInPlace(const Format& format,
                                                         const std::string& name) {
    TPVBitmap picture;
    Prepare(picture, Storage::MemoryBlock);
    TPictavoIO io(nullptr);
    io.SetAttachedBitmap(&picture);
    format.Load(io, Wide(name));
    EXPECT_FALSE(io.Aborting);
    return Pixels(picture);
  }

  TempFolderScope temp_;
  ScratchFolder folder_{"calmora-io-file-store"};
};

TEST_F(LoadsOnWorkers, FourComponentsAtOnceLoadAsInPlaceAndLeaveNoTemporaryFile) {
  CALMORA_REQUIRE_TOOL("convert");
  if (!InOwnProcess()) return;
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.Extension);
    const std::string name = MakeFile(format.Extension);
    ASSERT_FALSE(name.empty());
    const auto expected = LoadedInPlace(format, name);
    std::vector<std::unique_ptr<TPVBitmap>> pictures;
    std::vector<std::unique_ptr<AsyncComponent>> components;
    for (int i = 0; i < 4; ++i) {
      pictures.push_back(std::make_unique<TPVBitmap>());
      Prepare(*pictures.back(), Storage::File);
      components.push_back(std::make_unique<AsyncComponent>(*pictures.back()));
    }
    for (auto& component : components) format.Load(component->IO, Wide(name));
    for (size_t i = 0; i < components.size(); ++i) {
      components[i]->IO.WaitThreads(false);
      EXPECT_FALSE(components[i]->IO.Aborting);
      EXPECT_EQ(components[i]->Finishes, 1);
      EXPECT_EQ(components[i]->FinishesOnCaller, 0);
      EXPECT_EQ(StorageOf(*pictures[i]), Storage::File);
      EXPECT_TRUE(Pixels(*pictures[i]) == expected);
    }
    // Copies of a loaded picture, by file and by rows.
    for (Storage where : {Storage::File, Storage::MemoryBlock}) {
      TPVBitmap copy;
      Prepare(copy, where);
      ASSERT_TRUE(copy.Assign(pictures[0].get()));
      EXPECT_TRUE(Pixels(copy) == expected);
    }
  }
  // A load that fails after the picture was allocated.
  {
    const std::string damaged = folder_.File("damaged.png");
    std::string bytes = ReadFileBytes(folder_.File("source.png"));
    ASSERT_GT(bytes.size(), 2000u);
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(WriteFileBytes(damaged, bytes));
    TPVBitmap picture;
    Prepare(picture, Storage::File);
    AsyncComponent component(picture);
    component.IO.LoadFromFilePNG(Wide(damaged));
    component.IO.WaitThreads(false);
    EXPECT_TRUE(component.IO.Aborting);
    EXPECT_EQ(component.Finishes, 1);
  }
  EXPECT_EQ(OpenFilesIn(temp_.Folder()), 0);
  EXPECT_TRUE(temp_.Entries().empty());
}

TEST_F(LoadsOnWorkers, ALoadStoppedPartWayFailsOrHoldsTheWholePicture) {
  CALMORA_REQUIRE_TOOL("convert");
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.Extension);
    const std::string name = MakeFile(format.Extension);
    ASSERT_FALSE(name.empty());
    const auto expected = LoadedInPlace(format, name);
    TPVBitmap picture;
    Prepare(picture, Storage::File);
    AsyncComponent component(picture);
    component.IO.OnProgress = [&component](TObject*, int percent) {
      if (percent >= 30 && percent < 100) component.IO.Aborting = true;
    };
    format.Load(component.IO, Wide(name));
    component.IO.WaitThreads(false);
    EXPECT_EQ(component.Finishes, 1);
    if (!component.IO.Aborting) {
      EXPECT_TRUE(Pixels(picture) == expected);
    }
  }
}

// Writes under the file store that reach the last rows of a file of fileSize bytes fail as
// on a full disk; the others are made.
int64_t FailingFileSize = -1;
int64_t FailingRowBytes = 0;
int64_t WriteFailingAtTheEnd(platform::FileHandle handle, const void* buffer, int64_t size,
                             int64_t position) {
  if (position + size > FailingFileSize - FailingRowBytes) {
    errno = ENOSPC;
    return -1;
  }
  return ::pwrite(handle, buffer, static_cast<size_t>(size), static_cast<off_t>(position));
}

// Readers store rows top-down, so the last rows reach the file only after the reader returns:
// that write-back fails the load, on a worker and in place alike, with one finish event.
TEST_F(LoadsOnWorkers, ALoadWhoseLastRowsCannotBeStoredFails) {
  CALMORA_REQUIRE_TOOL("convert");
  const int32_t width = 600, height = 400;
  FailingRowBytes = CalcRowLength(width, 24, 32);
  FailingFileSize = FailingRowBytes * height;
  for (const char* extension : {"png", "jpg"}) {
    const Format& format = *std::find_if(Formats().begin(), Formats().end(), [&](const Format& f) {
      return std::string(f.Extension) == extension;
    });
    const std::string name = MakeFile(extension);
    ASSERT_FALSE(name.empty());
    const auto expected = LoadedInPlace(format, name);
    for (bool onWorker : {true, false}) {
      for (bool failing : {true, false}) {
        SCOPED_TRACE(std::string(extension) + (onWorker ? " on a worker" : " in place") +
                     (failing ? ", failing write" : ""));
        ScopedOverride<TPVFileBufferWrite> writes(FileBufferWrite,
                                                  failing ? WriteFailingAtTheEnd : nullptr);
        TPVBitmap picture;
        Prepare(picture, Storage::File);
        AsyncComponent component(picture);
        component.IO.SetAsyncModeForTests(onWorker);
        format.Load(component.IO, Wide(name));
        component.IO.WaitThreads(false);
        EXPECT_EQ(component.Finishes, 1);
        EXPECT_EQ(component.IO.Aborting, failing);
        if (!component.IO.Aborting) {
          ASSERT_EQ(picture.Width, width);
          EXPECT_TRUE(Pixels(picture) == expected);
        }
      }
    }
  }
}

}  // namespace
}  // namespace calmora::test
