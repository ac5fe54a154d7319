// A camera raw file made byte by byte, for the tests of the raw content test and of detection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/imaging/support/byte_strings.h"

namespace calmora::test {

// A TIFF-structured camera raw file of side x side 16-bit samples behind a colour filter array,
// marked by the DNG version and the CFA photometric interpretation: what LibRaw identifies when
// the image is at least 64 x 64 (it refuses 16 x 16).
inline std::string CameraRawTIFF(int side) {
  struct Tag {
    uint16_t Id, Type;
    uint32_t Count, Value;
  };
  constexpr int kTags = 15;
  const uint32_t extraStart = 8 + 2 + kTags * 12 + 4;
  const std::string make("Canon\0", 6), model("EOS Test\0\0", 10);
  const uint32_t makeAt = extraStart, modelAt = makeAt + 6, pixelsAt = modelAt + 10;
  const uint32_t pixelBytes = static_cast<uint32_t>(side * side * 2);
  const Tag tags[kTags] = {
      {254, 4, 1, 0},
      {256, 3, 1, static_cast<uint32_t>(side)},
      {257, 3, 1, static_cast<uint32_t>(side)},
      {258, 3, 1, 16},
      {259, 3, 1, 1},
      {262, 3, 1, 32803},
      {271, 2, 6, makeAt},
      {272, 2, 9, modelAt},
      {273, 4, 1, pixelsAt},
      {277, 3, 1, 1},
      {278, 3, 1, static_cast<uint32_t>(side)},
      {279, 4, 1, pixelBytes},
      {33421, 3, 2, 0x00020002},
      {33422, 1, 4, 0x02010100},
      {50706, 1, 4, 0x00000401},
  };
  std::string bytes("II*\0", 4);
  AppendLE(bytes, 8, 4);
  AppendLE(bytes, kTags, 2);
  for (const Tag& tag : tags) {
    AppendLE(bytes, tag.Id, 2);
    AppendLE(bytes, tag.Type, 2);
    AppendLE(bytes, tag.Count, 4);
    AppendLE(bytes, tag.Value, 4);
  }
  AppendLE(bytes, 0, 4);
  bytes += make + model;
  for (uint32_t i = 0; i < pixelBytes; ++i) bytes.push_back(static_cast<char>(i * 7));
  return bytes;
}

// A DNG with more than CameraRawTIFF holds, laid out by a small TIFF builder: DefaultScale
// (the pixel aspect: across / down), a second image in the chain, an 8-bit RGB thumbnail of
// ThumbnailSide x ThumbnailSide pixels (ThumbnailPixel gives sample s of pixel x, y), and in
// place of the colour filter array, Linear: three 16-bit samples per pixel, already in colour.
// Levels (red, green, blue; all 0 for none) replace the byte pattern of the colour filter
// array: each site holds its colour's level times 1/2, 1 or 3/2 by 2 x 2 cell, so that every
// colour's mean is its level when side is a multiple of 12. AsShotNeutral (all 0 for none)
// records the camera's white balance.
struct CameraRawExtras {
  double ScaleAcross = 1, ScaleDown = 1;
  bool Linear = false;
  int ThumbnailSide = 0;
  double Levels[3] = {0, 0, 0};
  double AsShotNeutral[3] = {0, 0, 0};
  static uint8_t ThumbnailPixel(int x, int y, int s) {
    return static_cast<uint8_t>(40 + x * 9 + y * 5 + s * 60);
  }
};

inline std::string CameraRawDNG(int side, const CameraRawExtras& extras) {
  struct Field {
    uint16_t Id, Type;
    uint32_t Count;
    std::string Value;  // the value's bytes; those past 4 go after the directory
  };
  const auto number = [](uint64_t v, int width) {
    std::string b;
    AppendLE(b, v, width);
    return b;
  };
  const auto rational = [&](double v) {
    return number(static_cast<uint32_t>(v * 1000), 4) + number(1000, 4);
  };
  const int samples = extras.Linear ? 3 : 1;
  std::string pixels;
  if (!extras.Linear && extras.Levels[1] > 0) {
    static constexpr int kColourAt[4] = {0, 1, 1, 2};  // the pattern below: red, green / green, blue
    static constexpr double kCellFactor[3] = {0.5, 1.0, 1.5};
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        AppendLE(pixels,
                 static_cast<uint16_t>(extras.Levels[kColourAt[(y % 2) * 2 + x % 2]] *
                                       kCellFactor[(x / 2 + y / 2) % 3]),
                 2);
  } else {
    for (int i = 0; i < side * side * 2 * samples; ++i) pixels.push_back(static_cast<char>(i * 7));
  }
  std::vector<std::vector<Field>> ifds;
  std::vector<std::string> strips;
  std::vector<Field> raw = {
      {254, 4, 1, number(0, 4)},
      {256, 3, 1, number(side, 2)},
      {257, 3, 1, number(side, 2)},
      {258, 3, static_cast<uint32_t>(samples),
       extras.Linear ? number(16, 2) + number(16, 2) + number(16, 2) : number(16, 2)},
      {259, 3, 1, number(1, 2)},
      {262, 3, 1, number(extras.Linear ? 34892 : 32803, 2)},
      {271, 2, 6, std::string("Canon\0", 6)},
      {272, 2, 9, std::string("EOS Test\0", 9)},
      {273, 4, 1, ""},
      {277, 3, 1, number(samples, 2)},
      {278, 3, 1, number(side, 2)},
      {279, 4, 1, number(pixels.size(), 4)}};
  if (!extras.Linear) {
    raw.push_back({33421, 3, 2, number(2, 2) + number(2, 2)});
    raw.push_back({33422, 1, 4, std::string("\0\1\1\2", 4)});
  }
  raw.push_back({50706, 1, 4, std::string("\1\4\0\0", 4)});
  raw.push_back({50718, 5, 2, rational(extras.ScaleAcross) + rational(extras.ScaleDown)});
  if (extras.AsShotNeutral[1] > 0)
    raw.push_back({50728, 5, 3,
                   rational(extras.AsShotNeutral[0]) + rational(extras.AsShotNeutral[1]) +
                       rational(extras.AsShotNeutral[2])});
  ifds.push_back(raw);
  strips.push_back(pixels);
  if (extras.ThumbnailSide > 0) {
    const int t = extras.ThumbnailSide;
    std::string rgb;
    for (int y = 0; y < t; ++y)
      for (int x = 0; x < t; ++x)
        for (int c = 0; c < 3; ++c)
          rgb.push_back(static_cast<char>(extras.ThumbnailPixel(x, y, c)));
    ifds.push_back({{254, 4, 1, number(1, 4)},
                    {256, 3, 1, number(t, 2)},
                    {257, 3, 1, number(t, 2)},
                    {258, 3, 3, number(8, 2) + number(8, 2) + number(8, 2)},
                    {259, 3, 1, number(1, 2)},
                    {262, 3, 1, number(2, 2)},
                    {273, 4, 1, ""},
                    {277, 3, 1, number(3, 2)},
                    {278, 3, 1, number(t, 2)},
                    {279, 4, 1, number(rgb.size(), 4)}});
    strips.push_back(rgb);
  }
  // Directories first, each followed by its long values, then the strips.
  std::vector<uint32_t> starts;
  uint32_t at = 8;
  for (const auto& ifd : ifds) {
    starts.push_back(at);
    at += 2 + 12 * static_cast<uint32_t>(ifd.size()) + 4;
    for (const Field& f : ifd)
      if (f.Value.size() > 4) at += static_cast<uint32_t>(f.Value.size());
  }
  std::vector<uint32_t> stripAt;
  for (const std::string& strip : strips) {
    stripAt.push_back(at);
    at += static_cast<uint32_t>(strip.size());
  }
  std::string bytes("II*\0", 4);
  AppendLE(bytes, 8, 4);
  for (size_t i = 0; i < ifds.size(); ++i) {
    std::string longValues;
    uint32_t longAt = starts[i] + 2 + 12 * static_cast<uint32_t>(ifds[i].size()) + 4;
    AppendLE(bytes, ifds[i].size(), 2);
    for (const Field& f : ifds[i]) {
      AppendLE(bytes, f.Id, 2);
      AppendLE(bytes, f.Type, 2);
      AppendLE(bytes, f.Count, 4);
      std::string value = f.Id == 273 ? number(stripAt[i], 4) : f.Value;
      if (value.size() > 4) {
        AppendLE(bytes, longAt + longValues.size(), 4);
        longValues += value;
      } else {
        value.resize(4, '\0');
        bytes += value;
      }
    }
    AppendLE(bytes, i + 1 < ifds.size() ? starts[i + 1] : 0, 4);
    bytes += longValues;
  }
  for (const std::string& strip : strips) bytes += strip;
  return bytes;
}

}  // namespace calmora::test
