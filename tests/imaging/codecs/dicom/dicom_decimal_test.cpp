// ParseDICOMDecimal: the first value of a decimal string, the same in every locale; and the
// grey mapping against its model over many random parameter sets.
#include <gtest/gtest.h>

#include <random>

#include "tests/imaging/codecs/dicom/dicom_test_files.h"
#include "tests/support/comma_locale.h"

namespace calmora::test {
namespace {

// One text for ParseDICOMDecimal, whether it must be accepted, and the value it must write; Value
// is checked only when Parses is true.
struct DecimalCase {
  const char* Text;
  bool Parses;
  double Value;
};

// Only the first backslash-separated value counts, so " -12.5\\3 " gives -12.5 while "\\7" fails
// on its empty first value; surrounding spaces are allowed, but trailing letters, a comma, nan and
// inf are refused.
constexpr DecimalCase kDecimals[] = {
    {"1000", true, 1000},      {" -12.5\\3 ", true, -12.5}, {"1e3", true, 1000},
    {"+2.25", true, 2.25},     {"0.0001 ", true, 0.0001},   {"4.5\0", true, 4.5},
    {"", false, 0},            {"   ", false, 0},          {"abc", false, 0},
    {"1,5", false, 0},         {"12abc", false, 0},         {"\\7", false, 0},
    {"nan", false, 0},         {"inf", false, 0},
};

void ExpectDecimals() {
  for (const DecimalCase& c : kDecimals) {
    SCOPED_TRACE(c.Text);
    // Starting from -99 shows that a refused text leaves the output untouched.
    double value = -99;
    EXPECT_EQ(ParseDICOMDecimal(c.Text, value), c.Parses);
    EXPECT_EQ(value, c.Parses ? c.Value : -99);
  }
}

TEST(ParseDICOMDecimal, ReadsTheFirstValueWithAPoint) { ExpectDecimals(); }

TEST(ParseDICOMDecimal, IgnoresACommaLocale) {
  CommaLocale locale;
  // The table is run again with a comma-decimal locale active, so the results must not depend on
  // the locale's decimal point.
  CALMORA_REQUIRE_SET_UP(locale.Active(), "the comma-decimal locale");
  ExpectDecimals();
}

TEST(WindowDICOMPixels, FollowTheModelOverRandomParameters) {
  // The fixed seed makes every run draw the same 400 parameter sets.
  std::mt19937 random(2026);
  for (int round = 0; round < 400; ++round) {
    TDICOMContext context;
    WindowModel model;
    // Odd rounds test 8-bit samples with a top of 255; even rounds test 16-bit samples with a top
    // of 65535.
    const bool eight = round % 2 == 1;
    model.Top = eight ? 255 : 65535;
    context.PixelRepresentation = model.Signed = random() % 3 == 0;
    // Half the rounds set a window, with a centre from -1000 to 1999.5 and a width from 2 to 4001.
    if (random() % 2 == 0) {
      context.WindowCenter = model.Center = static_cast<int>(random() % 3000) - 1000
          + (random() % 2) * 0.5;
      context.WindowWidth = model.Width = 2 + static_cast<int>(random() % 4000);
    }
    const double slopes[] = {1, 0.5, 2, 3.25, -1};
    context.RescaleSlope = model.Slope = slopes[random() % 5];
    context.RescaleIntercept = model.Intercept = static_cast<int>(random() % 4000) - 2000;
    SCOPED_TRACE(testing::Message() << "round " << round);
    const int count = 1 + static_cast<int>(random() % 300);
    std::vector<int32_t> values;
    if (eight) {
      std::vector<uint8_t> samples(count);
      for (uint8_t& s : samples) s = static_cast<uint8_t>(random());
      // The model is given what each sample means: when signed, byte 200 becomes -56.
      for (uint8_t s : samples) values.push_back(model.Signed ? static_cast<int8_t>(s) : s);
      // The windowing works in place, so the same buffer is then compared with the model.
      WindowDICOMPixels8(context, samples.data(), count);
      EXPECT_EQ(std::vector<int64_t>(samples.begin(), samples.end()), model.Apply(values));
    } else {
      std::vector<uint16_t> samples(count);
      for (uint16_t& s : samples) s = static_cast<uint16_t>(random());
      for (uint16_t s : samples) values.push_back(model.Signed ? static_cast<int16_t>(s) : s);
      WindowDICOMPixels16(context, samples.data(), count);
      EXPECT_EQ(std::vector<int64_t>(samples.begin(), samples.end()), model.Apply(values));
    }
  }
}

}  // namespace
}  // namespace calmora::test
