// The I/O unit's set-up and clean-up: every global in its order, the registry made once and
// freed, the internet library loaded and freed, the AVI library's exit only after an AVI.
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/load_save/load_save_jpeg_markers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/base/defs.h"
#include "imaging/codecs/lzw/lzw_codec.h"
#include "imaging/core/color/cmyk_profile.h"
#include "imaging/core/color/color_rows.h"
#include "imaging/io/acquisition/avi_frames.h"
#include "imaging/io/color_row.h"
#include "imaging/io/formats/file_formats.h"
#include "imaging/io/formats/io_plugins.h"
#include "imaging/params/io_params.h"
#include "imaging/params/lzw_defaults.h"
#include "imaging/io/acquisition/url_loader.h"
#include "imaging/proc/colors/quantizer.h"
#include "platform/internet_library.h"
#include "tests/support/scoped_override.h"

namespace calmora {
namespace {

// Turns a step table into its names, so a whole order can be compared as one vector; an empty span
// gives an empty vector.
std::vector<std::string> StepNames(std::span<const TStaticSetupStep> steps) {
  std::vector<std::string> names;
  for (const TStaticSetupStep& step : steps) names.push_back(step.Name);
  return names;
}

// The expected list fixes each global's place in set-up: the four LZW defaults come first, and the
// temp folder is set before the file format registry is built.
TEST(InitIOUnit, SetsTheGlobalsInTheirOrder) {
  EXPECT_EQ(StepNames(IOUnitSetupSteps()),
            (std::vector<std::string>{"DefaultGIFLZWDecompress", "DefaultGIFLZWCompress",
                                      "DefaultTIFFLZWDecompress", "DefaultTIFFLZWCompress",
                                      "ReadExifBlockProc", "TempFolder",
                                      "BuildFileFormatRegistry", "AVIFileInitialised",
                                      "TwainLogFileName", "LoadWinInet", "ConvertColorRowProc",
                                      "BuildExifBlockProc", "ICCConversion", "IOPlugins",
                                      "QuantizerAlgorithm", "NeuQuantQuality",
                                      "BufferedStreamRelative", "CMYKProfileConversion",
                                      "CMYKProfile", "MetafileMaxSize"}));
}

// Plug-ins are freed before the registry, so FreeIOPlugins can still find and remove each
// plug-in's format in it.
TEST(FinalizeIOUnit, ReleasesInItsOrder) {
  EXPECT_EQ(StepNames(IOUnitCleanupSteps()),
            (std::vector<std::string>{"FreeCMYKProfiles", "FreeIOPlugins",
                                      "FreeFileFormatRegistry", "AVIFileExit", "FreeWinInet",
                                      "CloseTwainLog", "IOPlugins"}));
}

// Every global is first set away from its start value, so each expectation after InitIOUnit shows
// a reset rather than a value left over from an earlier test.
TEST(InitIOUnit, GivesEveryGlobalItsStartValue) {
  TempFolder = "/somewhere";
  AVIFileInitialised = true;
  TwainLogFileName = "scanner.log";
  // Pointing the handle at itself gives a non-null address that the internet library cannot hand
  // back, so the later comparison can tell a new handle from the old one.
  WinInetHandle = &WinInetHandle;
  ConvertColorRowProc = nullptr;
  BuildExifBlockProc = nullptr;
  ICCConversion = true;
  QuantizerAlgorithm = 1;
  NeuQuantQuality = 80;
  BufferedStreamRelative = true;
  CMYKProfileConversion = false;
  MetafileMaxSize = 12;
  InitIOUnit();
  EXPECT_EQ(TempFolder, "");
  // A freshly built registry holds 24 formats, and the later tests use this same count to show
  // that nothing was added or left behind.
  EXPECT_EQ(FileFormatList.size(), 24u);
  EXPECT_FALSE(AVIFileInitialised);
  EXPECT_EQ(TwainLogFileName, "");
  // A handle left from before is not freed (it may not be the library's), and a new one taken.
  EXPECT_NE(WinInetHandle, nullptr);
  EXPECT_NE(WinInetHandle, &WinInetHandle);
  EXPECT_TRUE(platform::InternetLibraryLoaded());
  EXPECT_EQ(ConvertColorRowProc, &ConvertColorRow);
  EXPECT_EQ(BuildExifBlockProc, &BuildExifBlock);
  EXPECT_FALSE(ICCConversion);
  EXPECT_TRUE(IOPlugins.empty());
  EXPECT_EQ(QuantizerAlgorithm, -1);
  EXPECT_EQ(NeuQuantQuality, -1);
  EXPECT_FALSE(BufferedStreamRelative);
  EXPECT_TRUE(CMYKProfileConversion);
  EXPECT_EQ(CMYKProfile, nullptr);
  EXPECT_EQ(MetafileMaxSize, 8000);
  // The registry, plug-ins and library handle are released here, so the next test starts from the
  // same state.
  FinalizeIOUnit();
}

// These fakes only match the coder signatures; their addresses are what tell a fake from the
// library's coder.
void FakeGIFDecompress(TStream*, int32_t, int32_t, bool, uint8_t*) {}
void OtherGIFDecompress(TStream*, int32_t, int32_t, bool, uint8_t*) {}
void FakeGIFCompress(TStream*, int32_t, int32_t, bool, const uint8_t*, int32_t) {}
uint8_t* FakeTIFFDecompress(const uint8_t*, int32_t, void*&, int32_t, int64_t) { return nullptr; }
void FakeTIFFCompress(const uint8_t*, int32_t, TStream*, void*&) {}

TEST(InitIOUnit, InstallsTheLibrarysLZWCoders) {
  // The fakes are installed before set-up, so the expectations below can only pass if InitIOUnit
  // replaces them with the library's own coders.
  test::ScopedOverride<TGIFLZWDecompressProc> gif(DefaultGIFLZWDecompress, FakeGIFDecompress);
  test::ScopedOverride<TTIFFLZWCompressProc> tiff(DefaultTIFFLZWCompress, FakeTIFFCompress);
  InitIOUnit();
  EXPECT_EQ(DefaultGIFLZWDecompress, &DecompressGIFLZW);
  EXPECT_EQ(DefaultGIFLZWCompress, &CompressGIFLZW);
  EXPECT_EQ(DefaultTIFFLZWDecompress, &DecompressTIFFLZW);
  EXPECT_EQ(DefaultTIFFLZWCompress, &CompressTIFFLZW);
  FinalizeIOUnit();
}

// A record takes the defaults as they are when it is made; a later change leaves it alone.
TEST(InitIOUnit, ARecordMadeAfterItCarriesTheInstalledLZWDefaults) {
  InitIOUnit();
  test::ScopedOverride<TGIFLZWDecompressProc> gifIn(DefaultGIFLZWDecompress, FakeGIFDecompress);
  test::ScopedOverride<TGIFLZWCompressProc> gifOut(DefaultGIFLZWCompress, FakeGIFCompress);
  test::ScopedOverride<TTIFFLZWDecompressFunc> tiffIn(DefaultTIFFLZWDecompress, FakeTIFFDecompress);
  test::ScopedOverride<TTIFFLZWCompressProc> tiffOut(DefaultTIFFLZWCompress, FakeTIFFCompress);
  TIOParamsVals params(nullptr);
  // OtherGIFDecompress is a different function from the fake, so if the record still holds the
  // fake, it captured the pointer when it was made rather than reading the global later.
  DefaultGIFLZWDecompress = OtherGIFDecompress;
  EXPECT_EQ(params.GIF_LZWDecompress, &FakeGIFDecompress);
  EXPECT_EQ(params.GIF_LZWCompress, &FakeGIFCompress);
  EXPECT_EQ(params.TIFF_LZWDecompress, &FakeTIFFDecompress);
  EXPECT_EQ(params.TIFF_LZWCompress, &FakeTIFFCompress);
  FinalizeIOUnit();
}

TEST(FinalizeIOUnit, InitFinalizeInitLeavesOneRegistryAndFinalizeFreesIt) {
  InitIOUnit();
  FinalizeIOUnit();
  EXPECT_TRUE(FileFormatList.empty());
  EXPECT_EQ(WinInetHandle, nullptr);
  EXPECT_FALSE(platform::InternetLibraryLoaded());
  // Two set-ups in a row still leave 24 entries, so a second InitIOUnit does not register the
  // formats again.
  InitIOUnit();
  InitIOUnit();
  EXPECT_EQ(FileFormatList.size(), 24u);
  FinalizeIOUnit();
  EXPECT_TRUE(FileFormatList.empty());
}

TEST(FinalizeIOUnit, CallsTheAVIExitOnlyAfterAnAVI) {
  InitIOUnit();
  // The exit counter runs across the whole process, so it is compared with its own starting value
  // rather than with zero.
  const int32_t exitsBefore = AVIFileExitCalls;
  FinalizeIOUnit();
  EXPECT_EQ(AVIFileExitCalls, exitsBefore);
  InitIOUnit();
  // With the flag set, finalizing calls the exit exactly once and then clears the flag.
  AVIFileInitialised = true;  // as the AVI reader leaves it
  FinalizeIOUnit();
  EXPECT_EQ(AVIFileExitCalls, exitsBefore + 1);
  EXPECT_FALSE(AVIFileInitialised);
}

TEST(FreeIOPlugins, UnregistersEachPluginsFormat) {
  InitIOUnit();
  // The format and the plug-in share FileType 77, which is the link the test expects FreeIOPlugins
  // to follow when it drops the format.
  auto entry = std::make_unique<TPVFileFormatInfo>();
  entry->FileType = 77;
  entry->Extensions = "PLG";
  RegisterFileFormat(std::move(entry));
  auto plugin = std::make_unique<TPVIOPlugin>();
  plugin->FileType = 77;
  plugin->Name = "test plug-in";
  IOPlugins.push_back(std::move(plugin));
  ASSERT_NE(FindFileFormatInfo(77), nullptr);
  FreeIOPlugins();
  EXPECT_EQ(FindFileFormatInfo(77), nullptr);
  EXPECT_TRUE(IOPlugins.empty());
  // The count is back to 24: only the plug-in's format is removed, and the built-in formats stay.
  EXPECT_EQ(FileFormatList.size(), 24u);
  FinalizeIOUnit();
}

}  // namespace
}  // namespace calmora
