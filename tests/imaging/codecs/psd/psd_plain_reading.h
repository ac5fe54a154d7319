// A plain reading of an 8-bit Photoshop document, written from the format's layout alone and
// sharing nothing with the codec: the canvas, every layer's rectangle with its pixels as RGBA,
// and the composite as RGB. What the tests compare the codec's files against.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace calmora::test {

// A layer as read: Left and Top come straight from the record, while Width and Height are the
// record's right and bottom minus them; RGBA holds Width x Height pixels row by row.
struct PlainPSDLayer {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::vector<uint8_t> RGBA;  // 4 bytes a pixel, alpha 255 without a transparency channel
};

// Mode is the header's colour mode word; only 1, 2 and 3 are accepted, read as grey, palette index
// and three colour planes. CompositeRGB holds Width x Height pixels at 3 bytes each, and Channels
// may count planes beyond the colour ones.
struct PlainPSD {
  std::string Error;  // empty when the document was read
  int32_t Width = 0, Height = 0, Mode = 0, Channels = 0;
  std::vector<PlainPSDLayer> Layers;
  std::vector<uint8_t> CompositeRGB;
};

// Every field but Error keeps its default of zero or empty.
inline PlainPSD PlainFailure(const std::string& error) {
  PlainPSD doc;
  doc.Error = error;
  return doc;
}

namespace plain_psd {

// A big-endian cursor over a string held by reference, so the string must outlive it. Failure is
// sticky: reads past the end set bad_ and yield 0 or an empty string, so a parser can read on and
// check Bad() once.
class Bytes {
 public:
  explicit Bytes(const std::string& data) : data_(data) {}
  bool Bad() const { return bad_; }
  size_t Position() const { return position_; }
  // Seeking to exactly the end is allowed; beyond it, the position stays and the cursor turns bad.
  void SeekTo(size_t at) { at <= data_.size() ? void(position_ = at) : void(bad_ = true); }
  // Bytes 01 02 with count 2 give 0x0102 = 258. On running out, it returns 0 with the bytes
  // already read consumed.
  uint32_t Unsigned(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (position_ >= data_.size()) {
        bad_ = true;
        return 0;
      }
      value = value << 8 | static_cast<uint8_t>(data_[position_++]);
    }
    return value;
  }
  // The bits are reread as two's complement, so FF FF FF FF gives -1.
  int32_t Signed32() { return static_cast<int32_t>(Unsigned(4)); }
  int16_t Signed16() { return static_cast<int16_t>(Unsigned(2)); }
  std::string Take(size_t count) {
    // position_ never exceeds the size, so the subtraction cannot wrap; a failed take leaves the
    // position unmoved.
    if (count > data_.size() - position_) {
      bad_ = true;
      return {};
    }
    position_ += count;
    return data_.substr(position_ - count, count);
  }

 private:
  const std::string& data_;
  size_t position_ = 0;
  bool bad_ = false;
};

// One row: raw, or PackBits (a header n of 0..127 copies n + 1 bytes, -127..-1 repeats the
// next byte 1 - n times).
inline std::string UnpackRow(const std::string& packed, size_t length) {
  // Packed bytes 02 'a' 'b' 'c' FE 'x' give "abc" (copy 3), then 'x' three times (1 - (-2)):
  // "abcxxx". The loop stops when the input ends or the row is full.
  std::string row;
  for (size_t i = 0; i < packed.size() && row.size() < length;) {
    const auto n = static_cast<int8_t>(packed[i++]);
    if (n >= 0) {
      row += packed.substr(i, static_cast<size_t>(n) + 1);
      i += static_cast<size_t>(n) + 1;
    } else if (n != -128 && i < packed.size()) {
      row.append(static_cast<size_t>(1 - n), packed[i++]);
    }
  }
  // Pads a short row with zeros and cuts a run that overshot the length.
  row.resize(length, '\0');
  return row;
}

// Planes of Width x Height bytes after a compression word (read by the caller): PackBits
// with all the planes' row counts first, or raw.
inline std::vector<std::string> Planes(Bytes& in, int compression, int planes, int32_t width,
                                       int32_t height) {
  std::vector<std::string> out(static_cast<size_t>(planes));
  std::vector<uint32_t> counts;
  // All the counts come first, plane by plane: for 3 planes of height 2 there are 6, and plane 2's
  // row 1 uses index 5. Any compression word other than 1 is read as raw rows.
  if (compression == 1)
    for (int i = 0; i < planes * height; ++i) counts.push_back(in.Unsigned(2));
  for (int p = 0; p < planes; ++p)
    for (int32_t y = 0; y < height; ++y) {
      const size_t length = static_cast<size_t>(width);
      out[static_cast<size_t>(p)] +=
          compression == 1
              ? UnpackRow(in.Take(counts[static_cast<size_t>(p * height + y)]), length)
              : in.Take(length);
    }
  return out;
}

// RGB(A) of colour planes in the document's mode.
inline void PixelOf(const PlainPSD& doc, const std::string& palette,
                    const std::vector<const std::string*>& colours, size_t i, uint8_t* rgb) {
  // A palette of 768 bytes is three 256-byte tables (red, green, blue), so index 5's green is byte
  // 261. Only the three colour bytes are written here; callers set alpha themselves.
  const auto at = [&](size_t plane) { return static_cast<uint8_t>((*colours[plane])[i]); };
  if (doc.Mode == 3) {
    for (size_t k = 0; k < 3; ++k) rgb[k] = at(k);
  } else if (doc.Mode == 2) {
    const uint8_t index = at(0);
    for (size_t k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>(palette[256 * k + index]);
  } else {
    rgb[0] = rgb[1] = rgb[2] = at(0);
  }
}

}  // namespace plain_psd

// Grey, indexed and RGB documents of depth 8; other documents give an error.
inline PlainPSD ReadPlainPSD(const std::string& data) {
  using plain_psd::Bytes;
  PlainPSD doc;
  Bytes in(data);
  // Checks the signature and version 1, then skips 6 reserved bytes.
  if (in.Take(4) != "8BPS" || in.Unsigned(2) != 1) return PlainFailure("not a document");
  in.Take(6);
  doc.Channels = static_cast<int32_t>(in.Unsigned(2));
  // The header stores the height before the width.
  doc.Height = in.Signed32();
  doc.Width = in.Signed32();
  const uint32_t depth = in.Unsigned(2);
  doc.Mode = static_cast<int32_t>(in.Unsigned(2));
  if (depth != 8 || (doc.Mode != 1 && doc.Mode != 2 && doc.Mode != 3))
    return PlainFailure("mode " + std::to_string(doc.Mode) + " depth " + std::to_string(depth));
  // Colour mode data is length-prefixed; only indexed documents need it, as the palette.
  const std::string palette = in.Take(in.Unsigned(4));
  if (doc.Mode == 2 && palette.size() != 768) return PlainFailure("no palette");
  in.Take(in.Unsigned(4));  // image resources
  const uint32_t sectionLength = in.Unsigned(4);
  // Remembered so the composite can be reached however far the layer reading got.
  const size_t sectionEnd = in.Position() + sectionLength;
  const int colourPlanes = doc.Mode == 3 ? 3 : 1;
  if (sectionLength > 0) {
    in.Unsigned(4);  // layer info length
    // The layer-info length is skipped. The count's sign is dropped, so -2 reads as two layers.
    const int count = std::abs(in.Signed16());
    // All records precede all channel data, so each channel's id and stated length are kept for
    // the second pass.
    struct Record {
      std::vector<std::pair<int16_t, uint32_t>> channels;
    };
    std::vector<Record> records(static_cast<size_t>(count));
    for (Record& record : records) {
      PlainPSDLayer layer;
      layer.Top = in.Signed32();
      layer.Left = in.Signed32();
      layer.Height = in.Signed32() - layer.Top;
      layer.Width = in.Signed32() - layer.Left;
      const uint32_t channels = in.Unsigned(2);
      for (uint32_t c = 0; c < channels; ++c) {
        // Read into its own variable so the id is taken before the length; the evaluation order of
        // function arguments is unspecified.
        const int16_t id = in.Signed16();
        record.channels.emplace_back(id, in.Unsigned(4));
      }
      if (in.Take(4) != "8BIM") return PlainFailure("layer record signature");
      in.Take(8);  // blend key, opacity, clipping, flags, filler
      // Extra data (mask, blending ranges, name) is skipped by its length.
      in.Take(in.Unsigned(4));
      doc.Layers.push_back(layer);
    }
    for (size_t l = 0; l < records.size() && !in.Bad(); ++l) {
      PlainPSDLayer& layer = doc.Layers[l];
      std::vector<std::string> colours(static_cast<size_t>(colourPlanes));
      std::string alpha;
      // Only transparency (-1) and colour ids are decoded. Every channel then jumps to its start
      // plus its stated length, so the next one is found even when decoding consumed a different
      // amount.
      for (const auto& [id, length] : records[l].channels) {
        const size_t start = in.Position();
        if (id >= -1 && id < colourPlanes) {
          const int compression = static_cast<int>(in.Unsigned(2));
          std::string plane =
              plain_psd::Planes(in, compression, 1, layer.Width, layer.Height)[0];
          (id == -1 ? alpha : colours[static_cast<size_t>(id)]) = std::move(plane);
        }
        in.SeekTo(start + length);
      }
      const auto pixels = static_cast<size_t>(layer.Width) * static_cast<size_t>(layer.Height);
      std::vector<const std::string*> planes;
      for (const std::string& c : colours) {
        // A missing colour channel leaves an empty plane, so an RGB layer without channel 2 fails
        // here.
        if (c.size() != pixels) return PlainFailure("layer " + std::to_string(l) + " colours");
        planes.push_back(&c);
      }
      layer.RGBA.resize(pixels * 4);
      for (size_t i = 0; i < pixels; ++i) {
        plain_psd::PixelOf(doc, palette, planes, i, &layer.RGBA[4 * i]);
        layer.RGBA[4 * i + 3] = alpha.empty() ? 255 : static_cast<uint8_t>(alpha[i]);
      }
    }
  }
  // Skips global mask info and anything else left in the section.
  in.SeekTo(sectionEnd);
  const int compression = static_cast<int>(in.Unsigned(2));
  // The counts cover all doc.Channels planes, extra ones included, though only the colour planes
  // are used.
  const std::vector<std::string> planes =
      plain_psd::Planes(in, compression, doc.Channels, doc.Width, doc.Height);
  // Sticky, so this one check also covers header and layer reads.
  if (in.Bad()) return PlainFailure("cut short");
  std::vector<const std::string*> colours;
  for (int k = 0; k < colourPlanes; ++k) colours.push_back(&planes[static_cast<size_t>(k)]);
  const auto pixels = static_cast<size_t>(doc.Width) * static_cast<size_t>(doc.Height);
  doc.CompositeRGB.resize(pixels * 3);
  for (size_t i = 0; i < pixels; ++i)
    plain_psd::PixelOf(doc, palette, colours, i, &doc.CompositeRGB[3 * i]);
  return doc;
}

}  // namespace calmora::test
