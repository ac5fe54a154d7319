// DecodeLosslessJPEG against an encoder written here from the JPEG standard's lossless process
// (prediction, point transform, restart intervals, canonical Huffman codes with codes longer
// than 8 bits): every predictor, precision and layout round-trips to the samples the encoder
// was given; damaged and lying streams are refused without writing outside the block.
#include <gtest/gtest.h>


#include "tests/imaging/codecs/dicom/dicom_lossless_encoder.h"
#include "tests/imaging/codecs/dicom/dicom_test_files.h"

namespace calmora::test {
namespace {

TEST(DecodeLosslessJPEG, RoundTripsEveryPredictorPrecisionAndLayout) {
  int combinations = 0;
  for (int components : {1, 3})
    for (int precision : {2, 8, 12, 16})
      for (int predictor = 1; predictor <= 7; ++predictor)
        for (int pointTransform : {0, 1, 3})
          for (int restart : {0, 13, 26}) {
            if (components == 3 && precision > 8) continue;
            if (pointTransform >= precision) continue;
            LosslessOptions o;
            o.Components = components;
            o.Precision = precision;
            o.Predictor = predictor;
            o.PointTransform = pointTransform;
            o.RestartInterval = restart;
            SCOPED_TRACE(testing::Message() << components << " components, P " << precision
                << ", Ss "
                                            << predictor << ", Pt " << pointTransform << ", Ri "
                                                << restart);
            const std::vector<int32_t> samples = RandomSamples(o,
                static_cast<uint32_t>(++combinations));
            const std::string data = EncodeLossless(samples, o);
            TDICOMPixels pixels;
            ASSERT_TRUE(DecodeLosslessJPEG(reinterpret_cast<const uint8_t*>(data.data()),
                                           static_cast<int64_t>(data.size()), o.Width, o.Height,
                                           components, pixels));
            std::vector<int32_t> got;
            if (precision <= 8) got.assign(pixels.Bytes.begin(), pixels.Bytes.end());
            else got.assign(pixels.Words.begin(), pixels.Words.end());
            std::vector<int32_t> expected = samples;
            for (int32_t& s : expected) s = (s >> pointTransform) << pointTransform;
            ASSERT_EQ(got, expected);
          }
  EXPECT_GT(combinations, 200);
}

TEST(DecodeLosslessJPEG, RefusesStreamsThatDoNotFitOrAreDamaged) {
  LosslessOptions o;
  const std::vector<int32_t> samples = RandomSamples(o, 7);
  const std::string good = EncodeLossless(samples, o);
  auto decode = [](const std::string& data, int32_t width, int32_t height, int32_t components) {
    TDICOMPixels pixels;
    return DecodeLosslessJPEG(reinterpret_cast<const uint8_t*>(data.data()),
                              static_cast<int64_t>(data.size()), width, height, components, pixels);
  };
  EXPECT_TRUE(decode(good, o.Width, o.Height, 1));
  // Another size than the image's: refused, never written.
  EXPECT_FALSE(decode(good, o.Width - 1, o.Height, 1));
  EXPECT_FALSE(decode(good, o.Width, o.Height + 1, 1));
  EXPECT_FALSE(decode(good, o.Width, o.Height, 3));
  EXPECT_FALSE(decode(good.substr(0, 31), o.Width, o.Height, 1));
  // A baseline frame marker in place of SOF3.
  std::string baseline = good;
  baseline[3] = '\xC0';
  EXPECT_FALSE(decode(baseline, o.Width, o.Height, 1));
  // A table of 18 codes, and a code value above 16.
  const size_t dht = good.find("\xFF\xC4");
  std::string many = good;
  many[dht + 5 + 12] = 9;
  EXPECT_FALSE(decode(many, o.Width, o.Height, 1));
  std::string value = good;
  value[dht + 5 + 16 + 3] = 17;
  EXPECT_FALSE(decode(value, o.Width, o.Height, 1));
  // Over-full code lengths.
  std::string overfull = good;
  overfull[dht + 5 + 1] = 3;  // three codes of length 2
  EXPECT_FALSE(decode(overfull, o.Width, o.Height, 1));
  // Every cut ends cleanly (true or false, within the block).
  for (size_t cut = 0; cut < good.size(); ++cut) decode(good.substr(0, cut), o.Width, o.Height, 1);
}

}  // namespace
}  // namespace calmora::test
