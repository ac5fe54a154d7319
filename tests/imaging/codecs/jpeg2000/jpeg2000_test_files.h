// Shared by the JPEG 2000 tests: reading and writing through the codec in memory, raw sample
// files for opj_compress, and a reader of the PNM and PAM files opj_decompress writes that
// keeps every sample as it stands (any maxval, one or two bytes).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/jpeg2000/jpeg2000_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {

// Runs a reference tool's command inside the folder; a failure fails the test.
inline std::string RunIn(const ScratchFolder& folder, const std::string& command) {
  const ToolResult result = RunTool("cd " + ShellQuoted(folder.Path()) + " && " + command);
  EXPECT_EQ(result.Status, 0) << command << "\n" << result.Output;
  return result.Output;
}

struct J2KRead {
  bool Aborting = false;
  std::unique_ptr<TPVBitmap> Bitmap = std::make_unique<TPVBitmap>();
  std::unique_ptr<TIOParamsVals> Params = std::make_unique<TIOParamsVals>(nullptr);
};

inline J2KRead ReadJ2KBytes(const std::string& bytes, bool paramsOnly = false) {
  InitJPEG2000Codec();
  J2KRead result;
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  TPVProgressRecord progress;
  progress.Aborting = &result.Aborting;
  ReadJPEG2000Stream(&stream, *result.Bitmap, *result.Params, progress, paramsOnly);
  return result;
}

inline std::string WriteJ2KBytes(TPVBitmap& bitmap, TIOParamsVals& params, int32_t format,
                                 bool* aborting = nullptr) {
  TMemoryStream stream;
  bool failed = false;
  TPVProgressRecord progress;
  progress.Aborting = &failed;
  WriteJPEG2000Stream(&stream, bitmap, params, progress, format);
  if (aborting != nullptr) *aborting = failed;
  return std::string(static_cast<const char*>(stream.GetMemory()),
                     static_cast<size_t>(stream.GetSize()));
}

// A PNM (P5, P6) or PAM (P7) file's samples, channels interleaved, as stored.
struct NetpbmImage {
  int32_t Width = 0, Height = 0, Depth = 0;
  uint32_t MaxValue = 0;
  std::vector<uint32_t> Samples;
  uint32_t At(int32_t x, int32_t y, int32_t channel) const {
    return Samples[(static_cast<size_t>(y) * Width + x) * Depth + channel];
  }
};

inline bool ParseNetpbm(const std::string& bytes, NetpbmImage& image) {
  size_t at = 0;
  auto token = [&]() {
    std::string word;
    while (at < bytes.size()) {
      const char c = bytes[at];
      if (c == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        if (!word.empty()) break;
        ++at;
      } else {
        word += c;
        ++at;
      }
    }
    return word;
  };
  const std::string magic = token();
  if (magic == "P5" || magic == "P6") {
    image.Depth = magic == "P5" ? 1 : 3;
    image.Width = std::stoi(token());
    image.Height = std::stoi(token());
    image.MaxValue = static_cast<uint32_t>(std::stoul(token()));
  } else if (magic == "P7") {
    for (std::string key = token(); key != "ENDHDR" && !key.empty(); key = token()) {
      if (key == "WIDTH") image.Width = std::stoi(token());
      else if (key == "HEIGHT") image.Height = std::stoi(token());
      else if (key == "DEPTH") image.Depth = std::stoi(token());
      else if (key == "MAXVAL") image.MaxValue = static_cast<uint32_t>(std::stoul(token()));
      else if (key == "TUPLTYPE") token();
    }
  } else {
    return false;
  }
  ++at;  // the single white-space byte after the header
  const int bytesPerSample = image.MaxValue > 255 ? 2 : 1;
  const size_t count = static_cast<size_t>(image.Width) * image.Height * image.Depth;
  if (bytes.size() < at + count * bytesPerSample) return false;
  image.Samples.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at + i * bytesPerSample);
    image.Samples[i] = bytesPerSample == 2 ? (p[0] << 8 | p[1]) : p[0];
  }
  return true;
}

// The 8 most significant bits of a sample of the given precision.
inline uint8_t TopByte(uint32_t sample, int32_t precision) {
  return static_cast<uint8_t>(precision >= 8 ? sample >> (precision - 8) : sample
      << (8 - precision));
}

// Big-endian raw samples for opj_compress -F: components one after another, each row by row.
inline std::string RawComponents(const std::vector<std::vector<uint32_t>>& planes, int32_t bits) {
  std::string out;
  for (const std::vector<uint32_t>& plane : planes)
    for (uint32_t v : plane) {
      if (bits > 8) out.push_back(static_cast<char>(v >> 8));
      out.push_back(static_cast<char>(v & 0xFF));
    }
  return out;
}

}  // namespace calmora::test
