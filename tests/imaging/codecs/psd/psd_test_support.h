// What the Photoshop document tests share: reads and writes through the codec on memory
// streams with test-double layers, fixtures made by ImageMagick, and reference decodes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/base/defs.h"
#include "imaging/base/streams/streams.h"
#include "imaging/codecs/psd/psd_codec.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"
#include "tests/imaging/support/byte_strings.h"
#include "tests/imaging/support/fake_pictavo_view.h"
#include "tests/imaging/support/pnm.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {

// Count bytes that differ from their neighbours.
inline std::string PatternBytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  return bytes;
}

// A whole document: header, the three sections as given (each with its int32 length) and the
// composite's bytes (its compression word included).
inline std::string PSDDocument(int mode, int depth, int channels, int width, int height,
                               const std::string& composite, const std::string& colorData = "",
                               const std::string& resources = "",
                               const std::string& layerSection = "") {
  std::string bytes = "8BPS";
  AppendBE(bytes, 1, 2);
  bytes += std::string(6, '\0');
  AppendBE(bytes, static_cast<uint64_t>(channels), 2);
  AppendBE(bytes, static_cast<uint64_t>(height), 4);
  AppendBE(bytes, static_cast<uint64_t>(width), 4);
  AppendBE(bytes, static_cast<uint64_t>(depth), 2);
  AppendBE(bytes, static_cast<uint64_t>(mode), 2);
  for (const std::string* section : {&colorData, &resources, &layerSection}) {
    AppendBE(bytes, section->size(), 4);
    bytes += *section;
  }
  return bytes + composite;
}

// A document with a raw composite of the given channel bytes.
inline std::string FlatPSD(int mode, int depth, int channels, int width, int height,
                           const std::string& raw, const std::string& colorData = "",
                           const std::string& resources = "") {
  return PSDDocument(mode, depth, channels, width, height, std::string(2, '\0') + raw, colorData,
                     resources);
}

// One image resource block with an empty name.
inline std::string PSDResource(int id, const std::string& data, const std::string& name = "") {
  std::string bytes = "8BIM";
  AppendBE(bytes, static_cast<uint64_t>(id), 2);
  bytes += static_cast<char>(name.size());
  bytes += name;
  if ((name.size() + 1) % 2 != 0) bytes += '\0';
  AppendBE(bytes, data.size(), 4);
  bytes += data;
  if (data.size() % 2 != 0) bytes += '\0';
  return bytes;
}

// New layers are test doubles while it lives.
inline ScopedOverride<TPVLayerCreator> UseFakeLayers() {
  return ScopedOverride<TPVLayerCreator>(
      CreateLayerHook, [] { return std::unique_ptr<TPVLayerServices>(new FakeLayer()); });
}

inline FakeLayer& Fake(const std::unique_ptr<TPVLayerServices>& layer) {
  return *dynamic_cast<FakeLayer*>(layer.get());
}

struct PsdRead {
  bool Aborting = false;
  TPVLayerList Layers;
};

// Reads bytes; Layers null skips the layer section.
inline PsdRead ReadPSDBytes(const std::string& bytes, TPVBitmap* bitmap, TIOParamsVals& params,
                            bool loadLayers = false, bool withList = true) {
  TPVMemStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  PsdRead read;
  TPVProgressRecord progress;
  progress.Aborting = &read.Aborting;
  ReadPSDStream(&stream, bitmap, params, progress, loadLayers, withList ? &read.Layers : nullptr);
  return read;
}

inline std::string WritePSDBytes(TPVBitmap& bitmap, TIOParamsVals& params,
                                 const std::vector<TPVLayerServices*>& layers = {},
                                 bool* abortingOut = nullptr) {
  TMemoryStream stream;
  bool aborting = false;
  TPVProgressRecord progress;
  progress.Aborting = &aborting;
  WritePSDStream(&stream, params, progress, layers, bitmap);
  if (abortingOut) *abortingOut = aborting;
  return std::string(static_cast<const char*>(stream.GetMemory()),
                     static_cast<size_t>(stream.GetSize()));
}

// Runs convert with the arguments, the output file last; the file's bytes, empty on failure.
inline std::string ConvertToBytes(ScratchFolder& folder, const std::string& arguments,
                                  const std::string& name) {
  const ToolResult result =
      RunTool("convert " + arguments + " " + ShellQuoted(folder.File(name)) + " 2>&1");
  if (result.Status != 0) {
    ADD_FAILURE() << "convert " << arguments << ": " << result.Output;
    return {};
  }
  return ReadFileBytes(folder.File(name));
}

// ImageMagick's decode of one image of a file (index in brackets) as 8-bit PNM or PAM.
inline bool ReferenceDecode(const std::string& path, const std::string& index, TPVBitmap& bitmap,
                            const std::string& options = "-depth 8") {
  ScratchFolder folder("calmora-psd-ref");
  const std::string out = folder.File("out.pam");
  const ToolResult result = RunTool("convert " + ShellQuoted(path + "[" + index + "]") + " " +
                                    options + " " + ShellQuoted(out) + " 2>&1");
  if (result.Status != 0) {
    ADD_FAILURE() << result.Output;
    return false;
  }
  return LoadPNM(out, bitmap);
}

// Every pixel's colour (and alpha, when both have a plane) within Tolerance.
inline void ExpectSamePsdPixels(TPVBitmap& actual, TPVBitmap& expected, const std::string& what,
                                int tolerance = 0, bool alpha = false) {
  ASSERT_EQ(actual.GetWidth(), expected.GetWidth()) << what;
  ASSERT_EQ(actual.GetHeight(), expected.GetHeight()) << what;
  for (int32_t y = 0; y < actual.GetHeight(); ++y) {
    for (int32_t x = 0; x < actual.GetWidth(); ++x) {
      const TPVRGB a = actual.GetPixelAsRGB(x, y);
      const TPVRGB e = expected.GetPixelAsRGB(x, y);
      const auto far = [&](uint8_t p, uint8_t q) { return std::abs(p - q) > tolerance; };
      bool differs = far(a.r, e.r) || far(a.g, e.g) || far(a.b, e.b);
      int aa = 255, ea = 255;
      if (alpha) {
        if (actual.HasAlphaChannel()) aa = actual.GetAlphaChannel()->GetScanline(y)[x];
        if (expected.HasAlphaChannel()) ea = expected.GetAlphaChannel()->GetScanline(y)[x];
        differs = differs || std::abs(aa - ea) > tolerance;
      }
      if (differs) {
        ADD_FAILURE() << what << " at " << x << "," << y << ": " << int(a.r) << " " << int(a.g)
                      << " " << int(a.b) << " " << aa << " against " << int(e.r) << " " << int(e.g)
                      << " " << int(e.b) << " " << ea;
        return;
      }
    }
  }
}

// A layer record and its channels as a test writes them.
struct TestLayer {
  int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
  struct Channel {
    int16_t Id;
    std::string Data;     // compression word and rows
    int64_t Length = -1;  // the length the record states; -1: the data's
  };
  std::vector<Channel> Channels;
  bool HasMask = false;
  int32_t MaskTop = 0, MaskLeft = 0, MaskBottom = 0, MaskRight = 0;
  std::string Name;
  uint8_t Opacity = 255;
  uint8_t Flags = 0;
};

// Raw channel data: compression 0 and the bytes.
inline std::string RawChannel(const std::string& rows) { return std::string(2, '\0') + rows; }

// The layer and mask section's content (without its own length): layer info, global mask.
inline std::string LayerSection(const std::vector<TestLayer>& layers, int countSign = 1) {
  std::string info;
  AppendBE(info, static_cast<uint16_t>(countSign * static_cast<int>(layers.size())), 2);
  for (const TestLayer& l : layers) {
    for (int32_t v : {l.Top, l.Left, l.Bottom, l.Right})
      AppendBE(info, static_cast<uint32_t>(v), 4);
    AppendBE(info, l.Channels.size(), 2);
    for (const auto& c : l.Channels) {
      AppendBE(info, static_cast<uint16_t>(c.Id), 2);
      AppendBE(
          info,
          static_cast<uint32_t>(c.Length >= 0 ? c.Length : static_cast<int64_t>(c.Data.size())), 4);
    }
    info += "8BIMnorm";
    info += static_cast<char>(l.Opacity);
    info += '\0';
    info += static_cast<char>(l.Flags);
    info += '\0';
    std::string extra;
    if (l.HasMask) {
      AppendBE(extra, 20, 4);
      for (int32_t v : {l.MaskTop, l.MaskLeft, l.MaskBottom, l.MaskRight})
        AppendBE(extra, static_cast<uint32_t>(v), 4);
      extra += std::string(4, '\0');
    } else {
      AppendBE(extra, 0, 4);
    }
    AppendBE(extra, 0, 4);
    extra += static_cast<char>(l.Name.size());
    extra += l.Name;
    while (extra.size() % 4 != 0) extra += '\0';
    AppendBE(info, extra.size(), 4);
    info += extra;
  }
  for (const TestLayer& l : layers)
    for (const auto& c : l.Channels) info += c.Data;
  std::string section;
  AppendBE(section, info.size(), 4);
  section += info;
  AppendBE(section, 0, 4);  // global layer-mask info
  return section;
}

// The first Bytes bytes of every row equal; reports the first row that differs.
inline void ExpectSameRows(const TPVBitmap& actual, const TPVBitmap& expected, int32_t bytes,
                           const std::string& what = "") {
  ASSERT_EQ(actual.GetHeight(), expected.GetHeight()) << what;
  for (int32_t y = 0; y < actual.GetHeight(); ++y) {
    const uint8_t* a = actual.GetScanline(y);
    const uint8_t* e = expected.GetScanline(y);
    for (int32_t i = 0; i < bytes; ++i)
      if (a[i] != e[i]) {
        ADD_FAILURE() << what << " row " << y << " byte " << i << ": " << int(a[i]) << " against "
                      << int(e[i]);
        return;
      }
  }
}

}  // namespace calmora::test
