// Shared by the any-map, wireless bitmap and headerless pixel tests: running the codec on bytes
// in memory, and netpbm's own decode of a file (pamtable's sample values) as the truth.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/pnm/pnm_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/params/io_params.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {

struct ReadResult {
  bool Aborting = false;
  std::vector<int> Progress;
};

enum class PNMCodec { kPXM, kWBMP };

inline ReadResult ReadBytes(PNMCodec codec, const std::string& bytes, TPVBitmap& bitmap,
                            TIOParamsVals& params, bool paramsOnly = false) {
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  ReadResult result;
  TPVProgressRecord progress;
  progress.Aborting = &result.Aborting;
  progress.OnProgress = [&result](TObject*, int percent) { result.Progress.push_back(percent); };
  if (codec == PNMCodec::kPXM)
    ReadPXMStream(&stream, bitmap, params, progress, paramsOnly);
  else
    ReadWBMPStream(&stream, bitmap, params, progress, paramsOnly);
  return result;
}

inline ReadResult ReadPXMBytes(const std::string& bytes, TPVBitmap& bitmap, TIOParamsVals& params,
                               bool paramsOnly = false) {
  return ReadBytes(PNMCodec::kPXM, bytes, bitmap, params, paramsOnly);
}

// What the writer put out; empty when it set the abort flag.
inline std::string WriteBytes(PNMCodec codec, TPVBitmap& bitmap, TIOParamsVals& params,
                              bool* aborting = nullptr) {
  TMemoryStream stream;
  bool failed = false;
  TPVProgressRecord progress;
  progress.Aborting = &failed;
  if (codec == PNMCodec::kPXM)
    WritePXMStream(&stream, bitmap, params, progress);
  else
    WriteWBMPStream(&stream, bitmap, params, progress);
  if (aborting != nullptr) *aborting = failed;
  if (failed) return {};
  return std::string(static_cast<const char*>(stream.GetMemory()),
                     static_cast<size_t>(stream.GetSize()));
}

// Whether the writer notices a stream that takes no bytes.
inline bool ShortWriteAborts(PNMCodec codec, TPVBitmap& bitmap) {
  TIOParamsVals params(nullptr);
  char block[4];
  TPVMemStream stream(block, sizeof block);
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  if (codec == PNMCodec::kPXM)
    WritePXMStream(&stream, bitmap, params, progress);
  else
    WriteWBMPStream(&stream, bitmap, params, progress);
  return aborting;
}

// The sample values netpbm decodes from a file, in raster order (channels of a pixel next to
// each other). A bit map's samples are 1 for white.
inline std::vector<int64_t> NetpbmSamples(const std::string& path) {
  const ToolResult table = RunTool("pamtable " + ShellQuoted(path), false);
  EXPECT_EQ(table.Status, 0) << table.Output;
  std::string text = table.Output;
  for (char& c : text)
    if (c == '|') c = ' ';
  std::istringstream in(text);
  std::vector<int64_t> samples;
  for (int64_t v; in >> v;) samples.push_back(v);
  return samples;
}

// The pixels of a bitmap as sample values: pv1g 1 for white; pv24RGB red, green, blue; pvRGB48
// red, green, blue.
inline std::vector<int64_t> BitmapSamples(const TPVBitmap& bitmap) {
  std::vector<int64_t> samples;
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    const uint8_t* line = bitmap.GetScanline(y);
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      if (bitmap.Format == pv1g) {
        samples.push_back(line[x >> 3] >> (7 - (x & 7)) & 1);
      } else if (bitmap.Format == pv24RGB) {
        const auto& p = reinterpret_cast<const TPVRGB*>(line)[x];
        samples.insert(samples.end(), {p.r, p.g, p.b});
      } else {
        const auto& p = reinterpret_cast<const TPVRGB48*>(line)[x];
        samples.insert(samples.end(), {p.r, p.g, p.b});
      }
    }
  }
  return samples;
}

}  // namespace calmora::test
