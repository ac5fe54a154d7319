// DecodeDICOMPixelData: the pixel data element's value into decoded samples. Encapsulated data
// (baseline JPEG, lossless JPEG, RLE) start with an offset table that picks the frame; native
// samples always give the first frame. Every size is checked against the bytes there before
// anything is allocated.
#include <algorithm>
#include <cstring>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/streams.h"
#include "imaging/base/text_helpers.h"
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

constexpr uint16_t kItemGroup = 0xFFFE;
constexpr uint16_t kItemElement = 0xE000;

uint16_t Read16(TPVByteReader& in, bool littleEndian) {
  return littleEndian ? in.ReadLE<uint16_t>() : in.ReadBE<uint16_t>();
}
uint32_t Read32(TPVByteReader& in, bool littleEndian) {
  return littleEndian ? in.ReadLE<uint32_t>() : in.ReadBE<uint32_t>();
}

// Moves to the first fragment of the wanted frame; answers its length (bounded by the bytes
// left), or -1 for bad data.
int64_t FindFrameFragment(TDICOMContext& context, TPVByteReader& in) {
  const bool little = context.LittleEndian;
  // The offset table's item comes first; compressed frames without one are not encapsulated.
  const uint16_t tableGroup = Read16(in, little);
  const uint16_t tableElement = Read16(in, little);
  const uint32_t tableLength = Read32(in, little);
  if (in.Failed() || tableGroup != kItemGroup || tableElement != kItemElement) return -1;
  if (tableLength > 0) {
    if (tableLength > in.Left()) return -1;
    const int64_t entries = tableLength / 4;
    const int64_t tableEnd = in.Position() + tableLength;
    const int32_t index =
        std::clamp(context.Params->ImageIndex, 0, std::max(context.NumberOfFrames, 1) - 1);
    context.Params->SetImageIndex(index);
    // A table shorter than the frames has no offset for this one.
    if (index >= entries) return -1;
    in.Skip(int64_t{index} * 4);
    const uint32_t offset = Read32(in, little);
    if (in.Failed() || !in.SeekTo(tableEnd)) return -1;
    // Offsets count from the end of the table and must stay inside the data.
    if (offset > in.Left() || !in.SeekTo(tableEnd + offset)) return -1;
  }
  const uint16_t group = Read16(in, little);
  const uint16_t element = Read16(in, little);
  const uint32_t length = Read32(in, little);
  if (in.Failed() || group != kItemGroup || element != kItemElement) return -1;
  return std::min<int64_t>(length, in.Left());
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

// Grey results: the window (when the path has one) and the MONOCHROME1 inversion.
void FinishGrey(const TDICOMContext& context, TDICOMPixels& pixels, bool windowed) {
  if (!pixels.Words.empty()) {
    pixels.Format = pv16g;
    WindowDICOMPixels16(context, pixels.Words.data(), static_cast<int64_t>(pixels.Words.size()));
  } else {
    pixels.Format = pv8g;
    if (windowed)
      WindowDICOMPixels8(context, pixels.Bytes.data(), static_cast<int64_t>(pixels.Bytes.size()));
  }
  InvertMonochrome1(context, pixels);
}

bool DecodeBaseline(TDICOMContext& context, TDICOMPixels& pixels) {
  TIOParamsVals jpegParams(context.Params->OwnerIO);
  TPVProgressRecord jpegProgress;
  jpegProgress.Aborting = context.Aborting;
  TPVBitmap decoded;
  decoded.Location = pvMemory;
  ReadJPEGStream(context.Stream, nullptr, decoded, jpegParams, jpegProgress, false, false, false,
                 false, true, true, -1, true);
  if (*context.Aborting || decoded.IsEmpty()) return false;
  const TPVPixelFormat format = decoded.Format == pv8g ? pv8g : pv24RGB;
  if (!decoded.SetPixelFormat(format)) return false;
  pixels.Format = format;
  pixels.Width = decoded.Width;
  pixels.Height = decoded.Height;
  const int64_t rowBytes = int64_t{decoded.Width} * (format == pv8g ? 1 : 3);
  pixels.Bytes.resize(static_cast<size_t>(rowBytes * decoded.Height));
  for (int32_t y = 0; y < decoded.Height; ++y)
    std::memcpy(pixels.Bytes.data() + y * rowBytes, decoded.GetScanline(y),
                static_cast<size_t>(rowBytes));
  if (context.SamplesPerPixel == 1) {
    WindowDICOMPixels8(context, pixels.Bytes.data(), static_cast<int64_t>(pixels.Bytes.size()));
    InvertMonochrome1(context, pixels);
  }
  return true;
}

// Red, green, blue bytes into the bitmap's blue, green, red order.
void SwapRedBlue(std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) std::swap(bytes[i], bytes[i + 2]);
}

bool DecodeLossless(const TDICOMContext& context, const std::vector<uint8_t>& data,
                    TDICOMPixels& pixels) {
  if (!DecodeLosslessJPEG(data.data(), static_cast<int64_t>(data.size()), context.Columns,
                          context.Rows, context.SamplesPerPixel, pixels))
    return false;
  if (context.SamplesPerPixel == 3) {
    if (pixels.Bytes.empty()) return false;  // colour above 8 bits has no bitmap here
    pixels.Format = pv24RGB;
    SwapRedBlue(pixels.Bytes);
    return true;
  }
  StoreWords(context, pixels);
  FinishGrey(context, pixels, true);
  return true;
}

bool DecodeRLE(const TDICOMContext& context, const std::vector<uint8_t>& data,
               TDICOMPixels& pixels) {
  const int64_t count = int64_t{context.Columns} * context.Rows;
  const bool colour = context.SamplesPerPixel == 3;
  const int32_t segments = colour ? 3 : context.BytesPerSample;
  if ((colour && context.BytesPerSample != 1) || segments < 1 || segments > 2 + colour)
    return true;  // not a layout this reader decodes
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
      // Red, green, blue segments into bytes 2, 1, 0.
      for (int64_t i = 0; i < count; ++i) pixels.Bytes[i * 3 + 2 - s] = plane[i];
    } else if (segments == 1) {
      pixels.Bytes = plane;
    } else {
      // The high bytes first, then the low bytes.
      const int shift = s == 0 ? 8 : 0;
      for (int64_t i = 0; i < count; ++i)
        pixels.Words[i] = static_cast<uint16_t>(pixels.Words[i] | plane[i] << shift);
    }
  }
  if (colour) {
    pixels.Format = pv24RGB;
    WindowDICOMPixels8(context, pixels.Bytes.data(), static_cast<int64_t>(pixels.Bytes.size()));
    InvertMonochrome1(context, pixels);
    return true;
  }
  StoreWords(context, pixels);
  FinishGrey(context, pixels, true);
  return true;
}

bool DecodeNative(const TDICOMContext& context, TPVByteReader& in, TDICOMPixels& pixels) {
  const int64_t count = int64_t{context.Columns} * context.Rows;
  const int32_t samples = context.SamplesPerPixel;
  const int32_t bytes = context.BytesPerSample;
  if (context.BitsAllocated != 8 * bytes || (samples == 3 && bytes != 1) ||
      (samples != 1 && samples != 3) || bytes < 1 || bytes > 2)
    return true;  // not a layout this reader decodes
  const int64_t frameBytes = count * samples * bytes;
  if (frameBytes > in.Left()) return false;
  std::vector<uint8_t> data(static_cast<size_t>(frameBytes));
  if (!in.Read(data.data(), frameBytes)) return false;
  if (bytes == 2) {
    pixels.Words.resize(static_cast<size_t>(count));
    TPVByteReader words(data.data(), frameBytes);
    for (uint16_t& word : pixels.Words)
      word = context.LittleEndian ? words.ReadLE<uint16_t>() : words.ReadBE<uint16_t>();
    StoreWords(context, pixels);
    FinishGrey(context, pixels, true);
    return true;
  }
  // Stored bits brought to the top of the byte.
  const int32_t bits = std::clamp(context.BitsStored, 1, 8);
  const auto scale = [bits](uint8_t value) {
    return static_cast<uint8_t>((value & ((1u << bits) - 1)) << (8 - bits));
  };
  if (samples == 1) {
    pixels.Bytes.resize(static_cast<size_t>(count));
    std::transform(data.begin(), data.end(), pixels.Bytes.begin(), scale);
    FinishGrey(context, pixels, false);
    return true;
  }
  pixels.Format = pv24RGB;
  pixels.Bytes.resize(static_cast<size_t>(count * 3));
  const bool planar = context.PlanarConfiguration == 1;
  for (int64_t i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) {
      const uint8_t value = planar ? data[c * count + i] : data[i * 3 + c];
      pixels.Bytes[i * 3 + 2 - c] = scale(value);
    }
  }
  return true;
}

}  // namespace

bool DecodeDICOMPixelData(TDICOMContext& Context, TPVByteReader& In, TDICOMPixels& Pixels) {
  Pixels = TDICOMPixels{};
  Pixels.Width = Context.Columns;
  Pixels.Height = Context.Rows;
  if (Context.Columns <= 0 || Context.Rows <= 0) return true;
  const PixelSyntax syntax = SyntaxOf(Context.TransferSyntax);
  if (syntax == PixelSyntax::kUnsupported) return false;
  if (syntax == PixelSyntax::kNative) return DecodeNative(Context, In, Pixels);

  const int64_t fragment = FindFrameFragment(Context, In);
  if (fragment < 0) return false;
  if (syntax == PixelSyntax::kBaseline) return DecodeBaseline(Context, Pixels);
  // Samples per pixel and bit depths the compressed paths have bitmaps for.
  if ((Context.SamplesPerPixel != 1 && Context.SamplesPerPixel != 3) ||
      Context.BytesPerSample < 1 || Context.BytesPerSample > 2)
    return true;
  std::vector<uint8_t> data(static_cast<size_t>(fragment));
  if (!In.Read(data.data(), fragment)) return false;
  if (syntax == PixelSyntax::kLossless) {
    // Lossless coding needs at least one bit per sample.
    if (int64_t{Context.Columns} * Context.Rows * Context.SamplesPerPixel > fragment * 8)
      return false;
    return DecodeLossless(Context, data, Pixels);
  }
  return DecodeRLE(Context, data, Pixels);
}

}  // namespace calmora
