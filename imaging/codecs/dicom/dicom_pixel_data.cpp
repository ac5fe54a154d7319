// DecodeDICOMPixelData: the pixel data element's value into decoded samples. Native frames lie
// back to back; encapsulated frames (baseline JPEG, lossless JPEG, RLE) are found by
// ReadDICOMFrame. Grey is windowed, palette indexes looked up and YBR_FULL turned into RGB;
// colour is never windowed. Every size is checked against the bytes there before anything is
// allocated, and a layout without a decoding fails rather than give an empty picture.
#include <algorithm>
#include <cstring>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/streams.h"
#include "imaging/base/text_helpers.h"
#include "imaging/base/ycbcr_tables.h"
#include "imaging/codecs/dicom/dicom_codec.h"
#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "imaging/core/bitmap/bitmap_internal.h"

namespace calmora {

namespace {

enum class PixelSyntax { kNative, kBaseline, kLossless, kRLE, kUnsupported };

PixelSyntax SyntaxOf(const std::string& transferSyntax) {
  const std::string uid = TrimText(transferSyntax);
  if (uid == "1.2.840.10008.1.2.4.50") return PixelSyntax::kBaseline;
  if (uid == "1.2.840.10008.1.2.4.57" || uid == "1.2.840.10008.1.2.4.70")
    return PixelSyntax::kLossless;
  if (uid == "1.2.840.10008.1.2.5") return PixelSyntax::kRLE;
  // Implicit and explicit little-endian, explicit big-endian, or a data set that names none.
  if (uid.empty() || uid == "1.2.840.10008.1.2" || uid == "1.2.840.10008.1.2.1" ||
      uid == "1.2.840.10008.1.2.2")
    return PixelSyntax::kNative;
  // Other compressed syntaxes (JPEG-LS, JPEG 2000, extended JPEG, deflate ...): read as native
  // samples they would give noise, so they are refused.
  return PixelSyntax::kUnsupported;
}

// How the samples of a pixel make its colour.
enum class ColourModel { kGrey, kPalette, kRGB, kYBRFull, kOther };

ColourModel ColourModelOf(const TDICOMContext& context) {
  const std::string& photometric = context.PhotometricInterpretation;
  if (context.SamplesPerPixel == 1)
    return photometric == "PALETTE COLOR" ? ColourModel::kPalette : ColourModel::kGrey;
  if (context.SamplesPerPixel != 3) return ColourModel::kOther;
  // A file that names no model holds red, green and blue, as most do.
  if (photometric.empty() || photometric == "RGB") return ColourModel::kRGB;
  // Chroma subsampled (422, 420) or partial range: no decoding here but baseline JPEG's own.
  return photometric == "YBR_FULL" ? ColourModel::kYBRFull : ColourModel::kOther;
}

// The frame asked for, within the frames there are; the record learns which one it got.
int32_t FrameIndex(const TDICOMContext& context) {
  const int32_t index =
      std::clamp(context.Params->ImageIndex, 0, std::max(context.NumberOfFrames, 1) - 1);
  context.Params->SetImageIndex(index);
  return index;
}

// A 16-bit sample as the value it stores: the bits above BitsStored are other data (overlays),
// and signed samples carry the sign of their top stored bit into the whole word.
uint16_t StoredWord(uint32_t word, int32_t bitsStored, bool isSigned) {
  if (bitsStored >= 16) return static_cast<uint16_t>(word);
  const uint32_t value = word & ((1u << bitsStored) - 1);
  if (isSigned && (value >> (bitsStored - 1)) != 0)
    return static_cast<uint16_t>(value | (0xFFFFu << bitsStored));
  return static_cast<uint16_t>(value);
}

void StoreWords(const TDICOMContext& context, TDICOMPixels& pixels) {
  const int32_t bits = std::clamp(context.BitsStored, 1, 16);
  const bool isSigned = context.PixelRepresentation == 1;
  for (uint16_t& word : pixels.Words) word = StoredWord(word, bits, isSigned);
}

// Red, green, blue bytes into the bitmap's blue, green, red order.
void SwapRedBlue(std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) std::swap(bytes[i], bytes[i + 2]);
}

// Y, Cb, Cr bytes into red, green, blue, pixel by pixel.
void YBRToRGB(std::vector<uint8_t>& bytes) {
  const TYCbCrTables& tables = YCbCrTables();
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
    const TPVRGB rgb = YCbCrToRGB(tables, bytes[i], bytes[i + 1], bytes[i + 2]);
    bytes[i] = rgb.r;
    bytes[i + 1] = rgb.g;
    bytes[i + 2] = rgb.b;
  }
}

// Whether the reader has a decoding for the layout (checked before any data are read).
// Baseline JPEG decodes its own colour models and depths.
bool Decodable(const TDICOMContext& context, PixelSyntax syntax, ColourModel model) {
  if (syntax == PixelSyntax::kBaseline)
    return context.SamplesPerPixel == 1 || context.SamplesPerPixel == 3;
  const int32_t bytes = context.BytesPerSample;
  if (model == ColourModel::kOther || bytes < 1 || bytes > 2) return false;
  // Colour has a bitmap at 8 bits only.
  if (context.SamplesPerPixel == 3 && bytes != 1) return false;
  return syntax != PixelSyntax::kNative || context.BitsAllocated == 8 * bytes;
}

// The decoded samples (colour ones red, green, blue or Y, Cb, Cr, pixel by pixel) as the
// picture. Grey is windowed, except native bytes, which only have their stored bits brought
// to the top of the byte (signed ones moved up by half the range, as they are shown
// elsewhere); palette indexes are looked up; colour is turned into RGB, never windowed.
bool Finish(const TDICOMContext& context, ColourModel model, bool native, TDICOMPixels& pixels) {
  const int64_t count = int64_t{context.Columns} * context.Rows;
  const bool colour = model == ColourModel::kRGB || model == ColourModel::kYBRFull;
  const bool words = !pixels.Words.empty();
  if (colour ? words || static_cast<int64_t>(pixels.Bytes.size()) != count * 3
             : static_cast<int64_t>(words ? pixels.Words.size() : pixels.Bytes.size()) != count)
    return false;
  const int32_t bits = std::clamp(context.BitsStored, 1, 8);
  const uint8_t storedMask = static_cast<uint8_t>((1u << bits) - 1);
  const auto toTop = [&](uint8_t& value) {
    value = static_cast<uint8_t>((value & storedMask) << (8 - bits));
  };
  if (words) StoreWords(context, pixels);
  switch (model) {
    case ColourModel::kPalette:
      if (native && !words)
        for (uint8_t& value : pixels.Bytes) value &= storedMask;
      return ApplyDICOMPalette(context, pixels);
    case ColourModel::kRGB:
    case ColourModel::kYBRFull:
      if (native) std::for_each(pixels.Bytes.begin(), pixels.Bytes.end(), toTop);
      if (model == ColourModel::kYBRFull) YBRToRGB(pixels.Bytes);
      SwapRedBlue(pixels.Bytes);
      pixels.Format = pv24RGB;
      return true;
    case ColourModel::kGrey:
      if (words) {
        pixels.Format = pv16g;
        WindowDICOMPixels16(context, pixels.Words.data(), count);
      } else if (native) {
        pixels.Format = pv8g;
        const uint8_t signFlip = context.PixelRepresentation == 1 ? 0x80 : 0;
        for (uint8_t& value : pixels.Bytes) {
          toTop(value);
          value ^= signFlip;
        }
      } else {
        pixels.Format = pv8g;
        WindowDICOMPixels8(context, pixels.Bytes.data(), count);
      }
      InvertMonochrome1(context, pixels);
      return true;
    case ColourModel::kOther: break;
  }
  return false;
}

bool DecodeBaseline(TDICOMContext& context, ColourModel model, const std::vector<uint8_t>& data,
                    TDICOMPixels& pixels) {
  TPVMemStream stream(data.data(), static_cast<int64_t>(data.size()));
  TIOParamsVals jpegParams(context.Params->OwnerIO);
  TPVProgressRecord jpegProgress;
  jpegProgress.Aborting = context.Aborting;
  TPVBitmap decoded;
  decoded.Location = pvMemory;
  ReadJPEGStream(&stream, nullptr, decoded, jpegParams, jpegProgress, false, false, false, false,
                 true, true, -1, true);
  if (*context.Aborting || decoded.IsEmpty()) return false;
  // The JPEG decoder has made its own colour: only grey frames have further steps.
  const bool grey = decoded.Format == pv8g;
  if (!grey && !decoded.SetPixelFormat(pv24RGB)) return false;
  pixels.Width = decoded.Width;
  pixels.Height = decoded.Height;
  const int64_t rowBytes = int64_t{decoded.Width} * (grey ? 1 : 3);
  pixels.Bytes.resize(static_cast<size_t>(rowBytes * decoded.Height));
  for (int32_t y = 0; y < decoded.Height; ++y)
    std::memcpy(pixels.Bytes.data() + y * rowBytes, decoded.GetScanline(y),
                static_cast<size_t>(rowBytes));
  if (!grey) {
    pixels.Format = pv24RGB;
    return true;
  }
  // A grey frame of another size than the file states has no place in the steps below.
  if (decoded.Width != context.Columns || decoded.Height != context.Rows) return false;
  return Finish(context, model == ColourModel::kPalette ? model : ColourModel::kGrey, false,
                pixels);
}

bool DecodeLossless(const TDICOMContext& context, ColourModel model,
                    const std::vector<uint8_t>& data, TDICOMPixels& pixels) {
  // Lossless coding needs at least one bit per sample.
  if (int64_t{context.Columns} * context.Rows * context.SamplesPerPixel >
      static_cast<int64_t>(data.size()) * 8)
    return false;
  return DecodeLosslessJPEG(data.data(), static_cast<int64_t>(data.size()), context.Columns,
                            context.Rows, context.SamplesPerPixel, pixels) &&
         Finish(context, model, false, pixels);
}

bool DecodeRLE(const TDICOMContext& context, ColourModel model, const std::vector<uint8_t>& data,
               TDICOMPixels& pixels) {
  const int64_t count = int64_t{context.Columns} * context.Rows;
  const bool colour = context.SamplesPerPixel == 3;
  const int32_t segments = colour ? 3 : context.BytesPerSample;
  TPVByteReader header(data.data(), static_cast<int64_t>(data.size()));
  const uint32_t stated = header.ReadLE<uint32_t>();
  uint32_t offsets[15];
  for (uint32_t& offset : offsets) offset = header.ReadLE<uint32_t>();
  if (header.Failed() || stated < static_cast<uint32_t>(segments) || stated > 15) return false;
  // A byte pair of a segment gives at most 128 bytes: more pixels than that allows are a lie,
  // refused before the planes are allocated.
  if (count * segments > static_cast<int64_t>(data.size()) * 64) return false;
  std::vector<uint8_t> plane(static_cast<size_t>(count));
  if (colour || segments == 1) pixels.Bytes.assign(static_cast<size_t>(count * segments), 0);
  else pixels.Words.assign(static_cast<size_t>(count), 0);
  const auto size = static_cast<int64_t>(data.size());
  for (int32_t s = 0; s < segments; ++s) {
    const int64_t start = offsets[s];
    if (start < 64 || start > size) return false;
    int64_t end = size;
    if (s + 1 < static_cast<int32_t>(stated) && offsets[s + 1] > start)
      end = std::min<int64_t>(offsets[s + 1], size);
    std::fill(plane.begin(), plane.end(), 0);
    DecodeDICOMRLESegment(data.data() + start, end - start, plane.data(), count);
    if (colour) {
      // The first, second and third segment give the first, second and third sample.
      for (int64_t i = 0; i < count; ++i) pixels.Bytes[i * 3 + s] = plane[i];
    } else if (segments == 1) {
      pixels.Bytes = plane;
    } else {
      // The high bytes first, then the low bytes.
      const int shift = s == 0 ? 8 : 0;
      for (int64_t i = 0; i < count; ++i)
        pixels.Words[i] = static_cast<uint16_t>(pixels.Words[i] | plane[i] << shift);
    }
  }
  return Finish(context, model, false, pixels);
}

// Frame Index of native samples: frames lie back to back, each of the same size.
bool DecodeNative(const TDICOMContext& context, ColourModel model, int32_t index,
                  TPVByteReader& in, TDICOMPixels& pixels) {
  const int64_t count = int64_t{context.Columns} * context.Rows;
  const int32_t samples = context.SamplesPerPixel;
  const int32_t bytes = context.BytesPerSample;
  const int64_t frameBytes = count * samples * bytes;
  // Every frame up to this one must be there (tested by division: the product may be huge).
  if (frameBytes > in.Left() / (int64_t{index} + 1)) return false;
  std::vector<uint8_t> data(static_cast<size_t>(frameBytes));
  if (!in.Skip(frameBytes * index) || !in.Read(data.data(), frameBytes)) return false;
  if (bytes == 2) {
    pixels.Words.resize(static_cast<size_t>(count * samples));
    TPVByteReader words(data.data(), frameBytes);
    for (uint16_t& word : pixels.Words)
      word = context.LittleEndian ? words.ReadLE<uint16_t>() : words.ReadBE<uint16_t>();
  } else if (samples == 1 || context.PlanarConfiguration != 1) {
    pixels.Bytes = std::move(data);
  } else {
    // One plane per sample into samples side by side.
    pixels.Bytes.resize(static_cast<size_t>(frameBytes));
    for (int64_t i = 0; i < count; ++i)
      for (int c = 0; c < samples; ++c) pixels.Bytes[i * samples + c] = data[c * count + i];
  }
  return Finish(context, model, true, pixels);
}

}  // namespace

bool DecodeDICOMPixelData(TDICOMContext& Context, TPVByteReader& In, TDICOMPixels& Pixels) {
  Pixels = TDICOMPixels{};
  Pixels.Width = Context.Columns;
  Pixels.Height = Context.Rows;
  if (Context.Columns <= 0 || Context.Rows <= 0) return false;
  const PixelSyntax syntax = SyntaxOf(Context.TransferSyntax);
  const ColourModel model = ColourModelOf(Context);
  if (syntax == PixelSyntax::kUnsupported || !Decodable(Context, syntax, model)) return false;
  const int32_t index = FrameIndex(Context);
  if (syntax == PixelSyntax::kNative) return DecodeNative(Context, model, index, In, Pixels);

  std::vector<uint8_t> frame;
  if (!ReadDICOMFrame(Context, In, index, frame)) return false;
  switch (syntax) {
    case PixelSyntax::kBaseline: return DecodeBaseline(Context, model, frame, Pixels);
    case PixelSyntax::kLossless: return DecodeLossless(Context, model, frame, Pixels);
    case PixelSyntax::kRLE: return DecodeRLE(Context, model, frame, Pixels);
    default: return false;
  }
}

}  // namespace calmora
