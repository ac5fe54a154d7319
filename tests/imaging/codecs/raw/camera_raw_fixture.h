// Camera raw files made byte by byte (TIFF-structured ones, DNGs with strips or lossless JPEG
// tiles, a Fujifilm RAF), for the tests of the raw reader, of detection and for the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/imaging/codecs/dicom/dicom_lossless_encoder.h"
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

// One field of a DNG's directory (a little-endian TIFF's): its value's bytes, those past 4 laid
// out after the directory. The strip or tile offsets field (273 or 324) with an empty value gets
// the offsets of its directory's blocks. Unlike the TIFF tests' builder, the pixel data come
// last, as in a camera's file, so that cutting the file leaves its directories.
struct DNGField {
  uint16_t Id, Type;
  uint32_t Count;
  std::string Value;
};
struct DNGDirectory {
  std::vector<DNGField> Fields;
  std::vector<std::string> Blocks;  // strips or tiles
};
struct LaidOutDNG {
  std::string Bytes;
  std::vector<std::vector<uint32_t>> BlockAt;  // per directory, where each block starts
};

inline bool HoldsBlockOffsets(const DNGField& field) {
  return (field.Id == 273 || field.Id == 324) && field.Value.empty();
}

// Directories first, each followed by its long values, then every directory's blocks.
inline LaidOutDNG LayOutDNG(const std::vector<DNGDirectory>& ifds) {
  const auto valueBytes = [](const DNGDirectory& ifd, const DNGField& f) {
    return HoldsBlockOffsets(f) ? 4 * ifd.Blocks.size() : f.Value.size();
  };
  std::vector<uint32_t> starts;
  uint32_t at = 8;
  for (const DNGDirectory& ifd : ifds) {
    starts.push_back(at);
    at += 2 + 12 * static_cast<uint32_t>(ifd.Fields.size()) + 4;
    for (const DNGField& f : ifd.Fields)
      if (valueBytes(ifd, f) > 4) at += static_cast<uint32_t>(valueBytes(ifd, f));
  }
  LaidOutDNG laid;
  for (const DNGDirectory& ifd : ifds) {
    laid.BlockAt.emplace_back();
    for (const std::string& block : ifd.Blocks) {
      laid.BlockAt.back().push_back(at);
      at += static_cast<uint32_t>(block.size());
    }
  }
  std::string& bytes = laid.Bytes;
  bytes.assign("II*\0", 4);
  AppendLE(bytes, 8, 4);
  for (size_t i = 0; i < ifds.size(); ++i) {
    const std::vector<DNGField>& fields = ifds[i].Fields;
    std::string longValues;
    uint32_t longAt = starts[i] + 2 + 12 * static_cast<uint32_t>(fields.size()) + 4;
    AppendLE(bytes, fields.size(), 2);
    for (const DNGField& f : fields) {
      AppendLE(bytes, f.Id, 2);
      AppendLE(bytes, f.Type, 2);
      AppendLE(bytes, f.Count, 4);
      std::string value = f.Value;
      if (HoldsBlockOffsets(f))
        for (const uint32_t blockAt : laid.BlockAt[i]) AppendLE(value, blockAt, 4);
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
  for (const DNGDirectory& ifd : ifds)
    for (const std::string& block : ifd.Blocks) bytes += block;
  return laid;
}

inline std::string LittleEndian(uint64_t value, int width) {
  std::string bytes;
  AppendLE(bytes, value, width);
  return bytes;
}

inline std::string CameraRawDNG(int side, const CameraRawExtras& extras) {
  const auto number = LittleEndian;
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
  std::vector<DNGDirectory> ifds;
  std::vector<DNGField> raw = {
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
  ifds.push_back({raw, {pixels}});
  if (extras.ThumbnailSide > 0) {
    const int t = extras.ThumbnailSide;
    std::string rgb;
    for (int y = 0; y < t; ++y)
      for (int x = 0; x < t; ++x)
        for (int c = 0; c < 3; ++c)
          rgb.push_back(static_cast<char>(extras.ThumbnailPixel(x, y, c)));
    ifds.push_back({{{254, 4, 1, number(1, 4)},
                     {256, 3, 1, number(t, 2)},
                     {257, 3, 1, number(t, 2)},
                     {258, 3, 3, number(8, 2) + number(8, 2) + number(8, 2)},
                     {259, 3, 1, number(1, 2)},
                     {262, 3, 1, number(2, 2)},
                     {273, 4, 1, ""},
                     {277, 3, 1, number(3, 2)},
                     {278, 3, 1, number(t, 2)},
                     {279, 4, 1, number(rgb.size(), 4)}},
                    {rgb}});
  }
  return LayOutDNG(ifds).Bytes;
}

// ---- Compressed tiles, and a Fujifilm file ----

// The colour filter sample at x, y of the tiled DNG and of the Fujifilm file below.
inline uint16_t CameraRawSample(int x, int y) {
  return static_cast<uint16_t>((x * 37 + y * 11) % 3000 + 200);
}

// A DNG of side x side 16-bit samples (CameraRawSample) behind a colour filter array, in tiles
// of tile x tile, each a lossless JPEG (predictor 1, by the DICOM tests' encoder), as cameras
// and phones write them; with where each tile starts and where the tile offsets are kept. 4 KB
// of private data stand ahead of the tiles, as previews and maker notes do in a camera's file,
// so that the file cut before its first tile is still of a size the content test asks the
// decoder about.
struct TiledDNG {
  std::string Bytes;
  std::vector<uint32_t> TileAt;
  uint32_t TileOffsetsAt = 0;
};

inline TiledDNG CameraRawTiledDNG(int side, int tile) {
  const auto number = LittleEndian;
  const int across = (side + tile - 1) / tile;
  std::vector<std::string> tiles;
  std::string counts;
  for (int t = 0; t < across * across; ++t) {
    std::vector<int32_t> samples;
    for (int y = 0; y < tile; ++y)
      for (int x = 0; x < tile; ++x)
        samples.push_back(CameraRawSample(t % across * tile + x, t / across * tile + y));
    LosslessOptions options;
    options.Width = options.Height = tile;
    options.Precision = 16;
    tiles.push_back(EncodeLossless(samples, options));
    AppendLE(counts, tiles.back().size(), 4);
  }
  const auto tileCount = static_cast<uint32_t>(tiles.size());
  const std::vector<DNGField> fields = {
      {254, 4, 1, number(0, 4)},
      {256, 3, 1, number(side, 2)},
      {257, 3, 1, number(side, 2)},
      {258, 3, 1, number(16, 2)},
      {259, 3, 1, number(7, 2)},  // JPEG
      {262, 3, 1, number(32803, 2)},
      {271, 2, 6, std::string("Canon\0", 6)},
      {272, 2, 9, std::string("EOS Test\0", 9)},
      {277, 3, 1, number(1, 2)},
      {322, 3, 1, number(tile, 2)},
      {323, 3, 1, number(tile, 2)},
      {324, 4, tileCount, ""},
      {325, 4, tileCount, counts},
      {33421, 3, 2, number(2, 2) + number(2, 2)},
      {33422, 1, 4, std::string("\0\1\1\2", 4)},
      {50706, 1, 4, std::string("\1\4\0\0", 4)},
      {50740, 1, 4096, std::string(4096, '\0')}};
  LaidOutDNG laid = LayOutDNG({{fields, tiles}});
  TiledDNG dng;
  dng.TileAt = laid.BlockAt[0];
  dng.Bytes = std::move(laid.Bytes);
  // The tile offsets field is the twelfth of the directory at 8; its value is kept elsewhere.
  const auto entry = static_cast<size_t>(8 + 2 + 12 * 11);
  for (int i = 3; i >= 0; --i)
    dng.TileOffsetsAt = dng.TileOffsetsAt << 8 | static_cast<uint8_t>(dng.Bytes[entry + 8 + i]);
  return dng;
}

// A Fujifilm RAF of side x side samples (CameraRawSample, 16 bits big-endian, unpacked) behind a
// colour filter array: the 148-byte header (signature, model, and where the preview, the raw
// header and the samples are), the preview JPEG at 148, the raw header (the sensor size) and
// the samples. LibRaw takes the make from the preview's Exif block, which is put in after the
// preview's first marker. Preview is a JPEG's bytes (empty: a JPEG of the Exif block alone).
// OutOfRange puts one sample above the 14 bits such a camera gives, which LibRaw reports as
// corrupt data.
struct RAFFile {
  std::string Bytes;
  uint32_t SamplesAt = 0;
};

inline RAFFile CameraRawRAF(int side, std::string preview, bool outOfRange = false) {
  const std::string model = "FinePix Test";
  if (preview.size() < 2) preview = std::string("\xFF\xD8\xFF\xD9", 4);
  std::string exif("Exif\0\0MM\0*", 10);
  AppendBE(exif, 8, 4);
  AppendBE(exif, 2, 2);  // make and model, their texts after the directory
  const uint32_t textsAt = 8 + 2 + 2 * 12 + 4;
  AppendBE(exif, 271, 2);
  AppendBE(exif, 2, 2);
  AppendBE(exif, 9, 4);
  AppendBE(exif, textsAt, 4);
  AppendBE(exif, 272, 2);
  AppendBE(exif, 2, 2);
  AppendBE(exif, model.size() + 1, 4);
  AppendBE(exif, textsAt + 9, 4);
  AppendBE(exif, 0, 4);
  exif += std::string("FUJIFILM\0", 9) + model + '\0';
  std::string app1("\xFF\xE1", 2);
  AppendBE(app1, exif.size() + 2, 2);
  preview.insert(2, app1 + exif);

  std::string rawHeader;
  AppendBE(rawHeader, 3, 4);
  for (const uint16_t tag : {0x100, 0x121}) {  // the sensor's size and the image's: height, width
    AppendBE(rawHeader, tag, 2);
    AppendBE(rawHeader, 4, 2);
    AppendBE(rawHeader, side, 2);
    AppendBE(rawHeader, side, 2);
  }
  AppendBE(rawHeader, 0x130, 2);  // the layout: rows as they are, no Super CCD
  AppendBE(rawHeader, 4, 2);
  rawHeader += std::string("\0\x08\0\0", 4);
  std::string samples;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const bool corrupt = outOfRange && x == side / 2 && y == side / 2;
      AppendBE(samples, corrupt ? 0xFFFF : CameraRawSample(x, y), 2);
    }

  std::string header = "FUJIFILMCCD-RAW 0201FF383501" + model;
  header.resize(60, '\0');
  header += "0100";
  header.resize(84, '\0');
  const auto previewAt = 148u;
  const auto rawHeaderAt = previewAt + static_cast<uint32_t>(preview.size());
  RAFFile raf;
  raf.SamplesAt = rawHeaderAt + static_cast<uint32_t>(rawHeader.size());
  for (const size_t value : {size_t{previewAt}, preview.size(), size_t{rawHeaderAt},
                             rawHeader.size(), size_t{raf.SamplesAt}, samples.size()})
    AppendBE(header, value, 4);
  header.resize(previewAt, '\0');
  raf.Bytes = header + preview + rawHeader + samples;
  return raf;
}

// Camera files whose pixel data the decoder finds missing or corrupt, each beside the whole file
// it was made from and the extension its kind is named by.
struct UnsoundCameraRaw {
  std::string Name, Bytes, Whole, Extension;
};

inline std::vector<UnsoundCameraRaw> CameraRawWithoutSoundPixels() {
  const TiledDNG dng = CameraRawTiledDNG(128, 64);
  std::vector<UnsoundCameraRaw> files;
  for (const size_t tile : {0, 1, 3})
    files.push_back({"DNG cut where tile " + std::to_string(tile) + " starts",
                     dng.Bytes.substr(0, dng.TileAt[tile]), dng.Bytes, "raw"});
  std::string moved = dng.Bytes;
  for (size_t tile = 0; tile < dng.TileAt.size(); ++tile) {
    std::string offset;
    AppendLE(offset, dng.TileAt[tile] + moved.size(), 4);
    moved.replace(dng.TileOffsetsAt + 4 * tile, 4, offset);
  }
  files.push_back({"DNG whose tiles lie past its end", moved, dng.Bytes, "raw"});
  const RAFFile raf = CameraRawRAF(64, "");
  files.push_back({"RAF with a sample out of range", CameraRawRAF(64, "", true).Bytes, raf.Bytes,
                   "raf"});
  files.push_back({"RAF cut where its samples start", raf.Bytes.substr(0, raf.SamplesAt),
                   raf.Bytes, "raf"});
  return files;
}

}  // namespace calmora::test
