// The seeds of the camera raw fuzz target: CIFF files in both byte orders (texts, sizes,
// maker-note records, a nested heap and an embedded JPEG), and record streams of a decoding
// child, with rows and for a parameter query. Each reads cleanly, and fuzz/corpus holds exactly
// these bytes (CALMORA_WRITE_FUZZ_SEEDS=1 writes them anew).
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "imaging/codecs/raw/raw_codec.h"
#include "tests/imaging/codecs/raw/camera_raw_records.h"
#include "tests/support/fuzz_seed_corpus.h"

namespace calmora::test {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string SmallJPEG() {
  TPVBitmap bitmap;
  bitmap.Allocate(16, 8, pv24RGB);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t i = 0; i < 48; ++i) bitmap.GetScanline(y)[i] = static_cast<uint8_t>(i * 5 + y * 9);
  TMemoryStream stream;
  TIOParamsVals params(nullptr);
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  WriteJPEGStream(&stream, bitmap, params, progress);
  return std::string(static_cast<const char*>(stream.GetMemory()),
                     static_cast<size_t>(stream.GetSize()));
}

std::string CIFFSeed(bool big) {
  std::string maker;
  for (const uint16_t v : {1, 2, 3, 4}) Append(maker, v, 2, big);
  const std::string inner = Heap({{0x0805, std::string("Seed\0", 5)},
                                  {0x080A, std::string("Canon\0Canon EOS D60\0", 20)},
                                  {0x1810, Sizes(3072, 2048, big)},
                                  {0x102A, maker}},
                                 big);
  return CIFFFile(Heap({{0x300A, inner}, {0x2008, SmallJPEG()}}, big), big, big ? "MM" : "II");
}

TEST(CameraRawFuzzSeeds, CorpusHoldsTheSeeds) {
  Records rows;
  rows.Progress(20);
  rows.Header(3, 2, 2, 1, 8);
  rows.Row(std::string(9, '\x30'));
  rows.Row(std::string(9, '\x60'));
  rows.End();
  rows.Bytes.push_back('\0');  // an even last byte: a full decode
  Records query;
  query.Header(0, 0, 1, 1, 16);
  query.Bytes.push_back('\1');  // an odd last byte: a parameter query
  const SeedFiles seeds = {{"ciff_little.crw", Bytes(CIFFSeed(false))},
                           {"ciff_big.crw", Bytes(CIFFSeed(true))},
                           {"records_rows.bin", Bytes(rows.Bytes)},
                           {"records_query.bin", Bytes(query.Bytes)}};
  for (const bool big : {false, true}) {
    const std::string file = CIFFSeed(big);
    TPVMemStream stream(file.data(), static_cast<int64_t>(file.size()));
    TIOParamsVals params(nullptr);
    ASSERT_TRUE(ReadCIFFMetadata(&stream, params));
    EXPECT_EQ(params.EXIF_Model, "Canon EOS D60");
    ASSERT_TRUE(params.EXIF_Bitmap);
    EXPECT_EQ(params.EXIF_Bitmap->GetWidth(), 16);
    EXPECT_EQ(params.EXIF_MakerNote.Data.GetSize(), 2 + 12 + 8);
  }
  for (const auto& [records, paramsOnly] : {std::pair{rows.Bytes, false}, {query.Bytes, true}}) {
    size_t at = 0;
    const TRawRecordSource source = [&, &bytes = records](void* buffer, size_t count) {
      if (bytes.size() - at < count) return false;
      std::memcpy(buffer, bytes.data() + at, count);
      at += count;
      return true;
    };
    TPVProgressRecord progress;
    bool aborting = false;
    progress.Aborting = &aborting;
    TRawDecodeHeader header;
    TPVBitmap bitmap;
    EXPECT_TRUE(ReceiveRawDecode(source, paramsOnly, progress, header, bitmap));
  }
  ExpectSeedCorpus("camera_raw", seeds);
}

}  // namespace
}  // namespace calmora::test
