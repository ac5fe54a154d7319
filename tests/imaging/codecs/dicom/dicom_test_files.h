// Shared by the DICOM codec tests: data sets built element by element in any of the three
// encodings, Part 10 files around them, the 16-bit test ramp, reading through the codec in
// memory, and an independent model of the grey mapping.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/dicom/dicom_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/support/byte_strings.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {

inline const std::string kImplicitLittle = "1.2.840.10008.1.2";
inline const std::string kExplicitLittle = "1.2.840.10008.1.2.1";
inline const std::string kExplicitBig = "1.2.840.10008.1.2.2";
inline const std::string kRLESyntax = "1.2.840.10008.1.2.5";
inline const std::string kLosslessSV1 = "1.2.840.10008.1.2.4.70";
inline const std::string kBaseline = "1.2.840.10008.1.2.4.50";

// A data set written element by element.
class DataSet {
 public:
  DataSet(bool explicitVR = true, bool littleEndian = true)
      : explicit_(explicitVR), little_(littleEndian) {}

  // An element with its value (padded to even length as the standard asks: texts with a
  // space, UI and binary values with a zero).
  DataSet& Add(uint16_t group, uint16_t element, const std::string& vr, std::string value) {
    if (value.size() % 2 == 1) value.push_back(vr == "UI" || vr == "OB" ? '\0' : ' ');
    Header(group, element, vr, static_cast<uint32_t>(value.size()));
    bytes_ += value;
    return *this;
  }
  DataSet& US(uint16_t group, uint16_t element, uint16_t value) {
    std::string v;
    Put(v, value, 2);
    return Add(group, element, "US", v);
  }
  // Only the tag, VR and length, for undefined lengths, lies and items.
  DataSet& Header(uint16_t group, uint16_t element, const std::string& vr, uint32_t length) {
    const bool little = little_ || group == 0x0002;
    Put(bytes_, group, 2, little);
    Put(bytes_, element, 2, little);
    const bool item = group == 0xFFFE;
    if ((explicit_ || group == 0x0002) && !item) {
      bytes_ += vr;
      if (vr == "OB" || vr == "OW" || vr == "SQ" || vr == "UN" || vr == "UT" || vr == "OF") {
        bytes_.append(2, '\0');
        Put(bytes_, length, 4, little);
      } else {
        Put(bytes_, length, 2, little);
      }
    } else {
      Put(bytes_, length, 4, little);
    }
    return *this;
  }
  DataSet& Raw(const std::string& more) {
    bytes_ += more;
    return *this;
  }
  // 16-bit words in the data set's byte order.
  std::string Words(const std::vector<uint16_t>& words) const {
    std::string out;
    for (uint16_t w : words) Put(out, w, 2);
    return out;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  void Put(std::string& out, uint64_t value, int width) const { Put(out, value, width, little_); }
  static void Put(std::string& out, uint64_t value, int width, bool little) {
    if (little) AppendLE(out, value, width);
    else AppendBE(out, value, width);
  }

  bool explicit_;
  bool little_;
  std::string bytes_;
};

// Preamble, "DICM" and the file meta group around a data set.
inline std::string Part10(const std::string& syntax, const std::string& dataSet) {
  DataSet elements;
  elements.Add(0x0002, 0x0001, "OB", std::string("\0\1", 2))
      .Add(0x0002, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.7")
      .Add(0x0002, 0x0003, "UI", "1.2.3.4.5.6")
      .Add(0x0002, 0x0010, "UI", syntax);
  std::string length;
  AppendLE(length, elements.Bytes().size(), 4);
  DataSet meta;
  meta.Add(0x0002, 0x0000, "UL", length);
  return std::string(128, '\0') + "DICM" + meta.Bytes() + elements.Bytes() + dataSet;
}

// The image description elements of a grey image, up to the pixel data.
inline DataSet& GreyDescription(DataSet& set, int32_t rows, int32_t columns, int32_t bits,
                                const std::string& photometric = "MONOCHROME2") {
  set.Add(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7")
      .Add(0x0008, 0x0018, "UI", "1.2.3.4.5.6")
      .US(0x0028, 0x0002, 1)
      .Add(0x0028, 0x0004, "CS", photometric)
      .US(0x0028, 0x0010, static_cast<uint16_t>(rows))
      .US(0x0028, 0x0011, static_cast<uint16_t>(columns))
      .US(0x0028, 0x0100, static_cast<uint16_t>(bits > 8 ? 16 : 8))
      .US(0x0028, 0x0101, static_cast<uint16_t>(bits))
      .US(0x0028, 0x0102, static_cast<uint16_t>(bits - 1))
      .US(0x0028, 0x0103, 0);
  return set;
}

// The 16-bit ramp: 0, 1000 and 2000 first, then values over the whole range.
constexpr int32_t kRampWidth = 40;
constexpr int32_t kRampHeight = 24;
inline std::vector<uint16_t> RampSamples() {
  std::vector<uint16_t> samples(kRampWidth * kRampHeight);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<uint16_t>((i * 2731 + (i / kRampWidth) * 977) % 65536);
  samples[0] = 0;
  samples[1] = 1000;
  samples[2] = 2000;
  return samples;
}

// The ramp as a native file of the given syntax with a window at centre 1000, width 1001.
inline std::string RampFile(const std::string& syntax, const std::string& photometric,
                            bool windowed = true) {
  const bool little = syntax != kExplicitBig;
  DataSet set(syntax != kImplicitLittle, little);
  GreyDescription(set, kRampHeight, kRampWidth, 16, photometric);
  if (windowed) set.Add(0x0028, 0x1050, "DS", "1000").Add(0x0028, 0x1051, "DS", "1001");
  set.Add(0x7FE0, 0x0010, "OW", set.Words(RampSamples()));
  return Part10(syntax, set.Bytes());
}

inline std::vector<int32_t> AsInts(const std::vector<uint16_t>& words) {
  return std::vector<int32_t>(words.begin(), words.end());
}

// The grey mapping, written from its definition with integer and double arithmetic of
// its own: rescale, window, shift of negatives, stretch.
struct WindowModel {
  double Center = -1;
  double Width = -1;
  double Slope = 1;
  double Intercept = 0;
  bool Signed = false;
  double Top = 65535;

  std::vector<int64_t> Apply(const std::vector<int32_t>& samples) const {
    std::vector<double> mapped;
    for (int32_t s : samples) {
      double v = static_cast<double>(s) * Slope + Intercept;
      if (Center != -1 && Width != -1) {
        const double low = std::trunc(Center - 0.5 - (Width - 1) / 2);
        const double high = std::trunc(Center - 0.5 + (Width - 1) / 2);
        if (v <= low) v = 0;
        else if (v >= high) v = Top;
        else v = ((v - (Center - 0.5)) / (Width - 1) + 0.5) * Top;
      }
      mapped.push_back(v);
    }
    const double least = *std::min_element(mapped.begin(), mapped.end());
    std::vector<int64_t> stored;
    for (double v : mapped) stored.push_back(static_cast<int64_t>(std::trunc(v - std::min(least,
        0.0))));
    const int64_t lo = *std::min_element(stored.begin(), stored.end());
    const int64_t hi = *std::max_element(stored.begin(), stored.end());
    for (int64_t& s : stored)
      s = hi > lo ? static_cast<int64_t>(std::trunc(static_cast<double>(s - lo) / (hi - lo) * Top))
                  : std::min<int64_t>(s, static_cast<int64_t>(Top));
    return stored;
  }
};

// The ramp's expected samples: the model with or without the window at centre 1000, width
// 1001, complemented for MONOCHROME1.
inline std::vector<int64_t> RampModel(bool windowed, bool inverted) {
  WindowModel model;
  if (windowed) {
    model.Center = 1000;
    model.Width = 1001;
  }
  std::vector<int64_t> expected = model.Apply(AsInts(RampSamples()));
  if (inverted)
    for (int64_t& v : expected) v = 65535 - v;
  return expected;
}

// Runs a reference tool's command inside the folder; a failure fails the test.
inline std::string RunIn(const ScratchFolder& folder, const std::string& command) {
  const ToolResult result = RunTool("cd " + ShellQuoted(folder.Path()) + " && " + command);
  EXPECT_EQ(result.Status, 0) << command << "\n" << result.Output;
  return result.Output;
}

struct DICOMRead {
  bool Aborting = false;
  std::unique_ptr<TPVBitmap> Bitmap = std::make_unique<TPVBitmap>();
  std::unique_ptr<TIOParamsVals> Params = std::make_unique<TIOParamsVals>(nullptr);
};

inline DICOMRead ReadDICOMBytes(const std::string& bytes, bool paramsOnly = false,
                                int32_t imageIndex = 0) {
  DICOMRead result;
  result.Params->SetImageIndex(imageIndex);
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  TPVProgressRecord progress;
  progress.Aborting = &result.Aborting;
  ReadDICOMStream(&stream, *result.Params, *result.Bitmap, progress, paramsOnly);
  return result;
}

// The samples of a pv8g or pv16g bitmap, row by row.
inline std::vector<int64_t> GreySamples(const TPVBitmap& bitmap) {
  std::vector<int64_t> samples;
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    const uint8_t* row = bitmap.GetScanline(y);
    for (int32_t x = 0; x < bitmap.Width; ++x)
      samples.push_back(bitmap.Format == pv16g ? row[2 * x] | row[2 * x + 1] << 8 : row[x]);
  }
  return samples;
}

// The samples of a bitmap with every channel (red, green, blue), row by row.
inline std::vector<int64_t> AllSamples(const TPVBitmap& bitmap) {
  if (bitmap.Format != pv24RGB) return GreySamples(bitmap);
  std::vector<int64_t> samples;
  for (int32_t y = 0; y < bitmap.Height; ++y)
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      const TPVRGB c = bitmap.GetPixelAsRGB(x, y);
      samples.insert(samples.end(), {c.r, c.g, c.b});
    }
  return samples;
}

// dcmtk's decode of frame Frame (from 0) of a file in the folder, as 8-bit samples (every
// channel, row by row); empty when dcmtk cannot decode it.
inline std::vector<int64_t> DcmtkSamples(const ScratchFolder& folder, const std::string& file,
                                         int32_t frame = 0) {
  const std::string command = "cd " + ShellQuoted(folder.Path()) + " && dcmj2pnm +F " +
                              std::to_string(frame + 1) + " +op " + ShellQuoted(file) +
                              " reference.pnm";
  TPVBitmap reference;
  if (RunTool(command, false).Status != 0 || !LoadPNM(folder.File("reference.pnm"), reference))
    return {};
  return AllSamples(reference);
}

// The largest difference between two sample lists of the same length.
inline int64_t LargestDifference(const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
  EXPECT_EQ(a.size(), b.size());
  int64_t worst = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

}  // namespace calmora::test
