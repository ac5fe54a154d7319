// The seeds of the DICOM fuzz targets: the ramp in the three native encodings and as
// MONOCHROME1, a lossless JPEG frame in an encapsulated data set, and bare lossless datastreams
// behind the size prefix of the decoder's target. Each reads cleanly, and fuzz/corpus holds
// exactly these bytes (CALMORA_WRITE_FUZZ_SEEDS=1 writes them anew).
#include <gtest/gtest.h>

#include "tests/imaging/codecs/dicom/dicom_lossless_encoder.h"
#include "tests/imaging/codecs/dicom/dicom_test_files.h"
#include "tests/support/fuzz_seed_corpus.h"

namespace calmora::test {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string LosslessFile() {
  LosslessOptions o;
  o.Width = 16;
  o.Height = 8;
  o.Precision = 12;
  o.Predictor = 6;
  o.RestartInterval = 32;
  const std::string frame = EncodeLossless(RandomSamples(o, 3), o);
  DataSet set;
  GreyDescription(set, o.Height, o.Width, 12);
  set.Header(0x7FE0, 0x0010, "OB", 0xFFFFFFFF).Header(0xFFFE, 0xE000, "", 4);
  set.Raw(std::string(4, '\0'));
  set.Header(0xFFFE, 0xE000, "", static_cast<uint32_t>(frame.size() + frame.size() % 2)).Raw(frame);
  if (frame.size() % 2) set.Raw(std::string(1, '\0'));
  set.Header(0xFFFE, 0xE0DD, "", 0);
  return Part10(kLosslessSV1, set.Bytes());
}

SeedFiles ReaderSeeds() {
  return {{"ramp_explicit.dcm", Bytes(RampFile(kExplicitLittle, "MONOCHROME2"))},
          {"ramp_implicit.dcm", Bytes(RampFile(kImplicitLittle, "MONOCHROME2"))},
          {"ramp_big_endian.dcm", Bytes(RampFile(kExplicitBig, "MONOCHROME1"))},
          {"lossless.dcm", Bytes(LosslessFile())}};
}

TEST(DICOMFuzzSeeds, CorpusHoldsTheReaderSeeds) {
  const SeedFiles seeds = ReaderSeeds();
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ReadDICOMBytes(std::string(bytes.begin(), bytes.end())).Aborting);
  }
  ExpectSeedCorpus("dicom", seeds);
  ExpectSeedCorpus("dicom_tags", seeds);
}

TEST(DICOMFuzzSeeds, CorpusHoldsTheLosslessSeeds) {
  SeedFiles seeds;
  for (const int precision : {8, 16}) {
    LosslessOptions o;
    o.Width = 12;
    o.Height = 7;
    o.Precision = precision;
    o.Components = precision == 8 ? 3 : 1;
    o.Predictor = precision == 8 ? 4 : 7;
    o.PointTransform = 1;
    // The target's prefix: width, (unused), height, (unused), components - 1.
    std::string seed = {static_cast<char>(o.Width), '\0', static_cast<char>(o.Height), '\0',
                        static_cast<char>(o.Components - 1)};
    seed += EncodeLossless(RandomSamples(o, 9), o);
    TDICOMPixels pixels;
    EXPECT_TRUE(DecodeLosslessJPEG(reinterpret_cast<const uint8_t*>(seed.data()) + 5,
                                   static_cast<int64_t>(seed.size()) - 5, o.Width, o.Height,
                                   o.Components, pixels));
    seeds.push_back({"lossless_" + std::to_string(precision) + ".bin", Bytes(seed)});
  }
  ExpectSeedCorpus("dicom_lossless_jpeg", seeds);
}

}  // namespace
}  // namespace calmora::test
