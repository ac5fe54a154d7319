// ReadDICOMStream: the element walk over a DICOM data set. Every element goes into the tag
// list; the top-level elements of group 0028 and the transfer syntax describe the image; the
// pixel data element ends the walk and is decoded into the bitmap.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/reader_boundary.h"
#include "imaging/base/streams/streams.h"
#include "imaging/base/text_helpers.h"
#include "imaging/codecs/dicom/dicom_codec.h"
#include "imaging/core/bitmap/bitmap_internal.h"

namespace calmora {

namespace {

constexpr uint32_t kUndefinedLength = 0xFFFFFFFF;
constexpr uint16_t kItemGroup = 0xFFFE;
constexpr uint16_t kItemDelimitation = 0xE00D;
constexpr uint16_t kSequenceDelimitation = 0xE0DD;

// Explicit VRs whose length takes 32 bits after two reserved bytes (the standard's full set).
bool HasLongLength(std::string_view vr) {
  static constexpr std::string_view kLong[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ",
                                               "SV", "UC", "UN", "UR", "UT", "UV"};
  return std::find(std::begin(kLong), std::end(kLong), vr) != std::end(kLong);
}

int32_t ValueSize(std::string_view vr) {
  if (vr == "SS" || vr == "US") return 2;
  if (vr == "UL" || vr == "SL" || vr == "FL") return 4;
  if (vr == "FD") return 8;
  return 1;
}

bool IsUpperLetter(uint8_t c) { return c >= 'A' && c <= 'Z'; }

// The element's value as text: its bytes up to the first zero.
std::string ValueText(const uint8_t* value, uint32_t length) {
  if (value == nullptr) return {};
  const auto* end = static_cast<const uint8_t*>(std::memchr(value, 0, length));
  return std::string(reinterpret_cast<const char*>(value),
                     end != nullptr ? static_cast<size_t>(end - value) : length);
}

int32_t TextToFrames(const std::string& text) {
  const std::string trimmed = TrimText(text);
  int32_t frames = 1;
  const char* first = trimmed.data();
  const auto [end, error] = std::from_chars(first, first + trimmed.size(), frames);
  if (error != std::errc() || end == trimmed.data()) frames = 1;
  // No frames is still the one image the pixel data hold.
  return std::max(frames, 1);
}

double DecimalOr(const std::string& text, double fallback) {
  double value = fallback;
  return ParseDICOMDecimal(text, value) ? value : fallback;
}

// What one element says about the image (top-level elements only).
void ApplyElement(TDICOMContext& context, uint16_t group, uint16_t element, int64_t number,
                  const std::string& text) {
  if (group == 0x0002 && element == 0x0010) {
    context.TransferSyntax = TrimText(text);
    // The file meta group stays little-endian; everything after it follows the syntax.
    if (context.TransferSyntax == "1.2.840.10008.1.2.2") context.LittleEndian = false;
    return;
  }
  if (group != 0x0028) return;
  const auto value = static_cast<int32_t>(std::clamp<int64_t>(number, 0, 0xFFFF));
  switch (element) {
    case 0x0002: context.SamplesPerPixel = value; break;
    case 0x0004: context.PhotometricInterpretation = UpperCaseText(TrimText(text)); break;
    case 0x0006: context.PlanarConfiguration = value; break;
    case 0x0008: context.NumberOfFrames = TextToFrames(text); break;
    case 0x0010: context.Rows = value; break;
    case 0x0011: context.Columns = value; break;
    case 0x0100:
      context.BitsAllocated = value;
      if (context.BitsStored == 0) context.BitsStored = value;
      break;
    case 0x0101:
      context.BitsStored = value;
      if (context.BitsAllocated == 0) context.BitsAllocated = value;
      break;
    case 0x0103: context.PixelRepresentation = value; break;
    case 0x1050:
      context.WindowCenter = DecimalOr(text, -1.0);
      // A centre of 0 means "no window", as the files that carry it intend.
      if (context.WindowCenter == 0) context.WindowCenter = -1.0;
      break;
    case 0x1051: context.WindowWidth = DecimalOr(text, -1.0); break;
    // A text that is no number leaves the identity: the image neither shifted nor inverted.
    case 0x1052: context.RescaleIntercept = DecimalOr(text, 0.0); break;
    case 0x1053: context.RescaleSlope = DecimalOr(text, 1.0); break;
    default: break;
  }
  context.BytesPerSample =
      std::max((context.BitsAllocated + 7) / 8, (context.BitsStored + 7) / 8);
}

void WriteImageParams(const TDICOMContext& context, TIOParamsVals& params) {
  params.BitsPerSample = context.BitsStored;
  params.SamplesPerPixel = context.SamplesPerPixel;
  params.Width = params.OriginalWidth = context.Columns;
  params.Height = params.OriginalHeight = context.Rows;
  params.SetImageCount(context.NumberOfFrames);
}

// The decoded pixels into the bitmap, which is only touched once they are all there.
bool CommitPixels(const TDICOMPixels& pixels, TPVBitmap& target) {
  // A device bitmap cannot hold 16-bit grey: the pixels are built aside and converted.
  const bool aside = target.Location == pvTBitmap;
  TPVBitmap privateBitmap;
  TPVBitmap& bitmap = aside ? privateBitmap : target;
  if (aside) bitmap.Location = pvMemory;
  if (!bitmap.Allocate(pixels.Width, pixels.Height, pixels.Format)) return false;
  {
    TPVDataAccessScope access(bitmap, pvdWrite);
    const int64_t rowSamples =
        int64_t{pixels.Width} * (pixels.Format == pv24RGB ? 3 : 1);
    for (int32_t y = 0; y < pixels.Height; ++y) {
      uint8_t* row = bitmap.GetScanline(y);
      if (row == nullptr) return false;
      if (pixels.Format == pv16g) {
        const uint16_t* words = pixels.Words.data() + y * rowSamples;
        for (int64_t x = 0; x < rowSamples; ++x) {
          row[2 * x] = static_cast<uint8_t>(words[x]);
          row[2 * x + 1] = static_cast<uint8_t>(words[x] >> 8);
        }
      } else {
        std::memcpy(row, pixels.Bytes.data() + y * rowSamples, static_cast<size_t>(rowSamples));
      }
    }
  }
  if (!aside) return true;
  return bitmap.ConvertPixelFormat(pv24RGB) && target.Assign(&bitmap);
}

bool ReadDICOM(TStream* stream, TIOParamsVals& params, TPVBitmap& bitmap,
               TPVProgressRecord& progress, bool paramsOnly) {
  if (stream == nullptr) return false;
  TPVBufferedReadStream buffered(stream, 8192, true);
  bool preamble = false;
  {
    TPVByteReader head(&buffered);
    char mark[4] = {};
    preamble = head.Skip(128) && head.Read(mark, 4) && std::memcmp(mark, "DICM", 4) == 0;
  }
  // Without the mark the data set starts at the first byte.
  buffered.Seek(preamble ? 132 : 0, soBeginning);
  TPVByteReader in(&buffered);
  const int64_t streamSize = buffered.GetSize();

  TDICOMContext context;
  context.Params = &params;
  context.Bitmap = &bitmap;
  context.Aborting = progress.Aborting;
  context.Stream = &buffered;

  // Containers of undefined length (sequences, items) met and not yet closed: elements inside
  // them are listed, but neither describe the image nor end the walk (an icon's pixels).
  int32_t depth = 0;
  while (in.Left() > 0 && !*progress.Aborting) {
    uint16_t group = in.ReadLE<uint16_t>();
    uint16_t element = in.ReadLE<uint16_t>();
    if (!context.LittleEndian && group != 0x0002) {
      group = static_cast<uint16_t>(group >> 8 | group << 8);
      element = static_cast<uint16_t>(element >> 8 | element << 8);
    }
    const bool little = context.LittleEndian || group == 0x0002;
    const std::string_view dictionaryVR = DICOMDictionaryVR(group, element);
    char fileVR[2];
    in.Read(fileVR, 2);
    if (in.Failed()) break;
    const bool explicitVR = group == 0x0002 || (IsUpperLetter(static_cast<uint8_t>(fileVR[0])) &&
                                                IsUpperLetter(static_cast<uint8_t>(fileVR[1])));
    std::string vr(dictionaryVR);
    uint32_t length = 0;
    if (explicitVR && dictionaryVR != "!!") {
      if (dictionaryVR == "xs") vr.assign(fileVR, 2);
      if (HasLongLength(std::string_view(fileVR, 2))) {
        in.Skip(2);
        length = little ? in.ReadLE<uint32_t>() : in.ReadBE<uint32_t>();
      } else {
        length = little ? in.ReadLE<uint16_t>() : in.ReadBE<uint16_t>();
      }
    } else {
      in.SeekTo(in.Position() - 2);
      length = little ? in.ReadLE<uint32_t>() : in.ReadBE<uint32_t>();
    }
    if (in.Failed()) break;

    if (group == 0x7FE0 && element == 0x0010 && depth == 0) {
      WriteImageParams(context, params);
      if (!paramsOnly) {
        TDICOMPixels pixels;
        if (!DecodeDICOMPixelData(context, in, pixels) || !CommitPixels(pixels, bitmap))
          return false;
      }
      break;
    }

    const int32_t size = ValueSize(vr);
    const int64_t count = length / size;
    int64_t number = 0;
    std::unique_ptr<uint8_t[]> value;
    int32_t storedLength = 0;
    // Undefined lengths and lengths past the stream read nothing: what follows is read as
    // elements (the contents of sequences and items). A value longer than what is left is not
    // read either; the walk goes on after its length field.
    if (length != kUndefinedLength && length > 0 && length < streamSize && length <= in.Left() &&
        length < static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
      value = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(length) + 1);
      in.Read(value.get(), length);
      if (in.Failed()) break;
      value[length] = 0;
      value[count * size] = 0;
      storedLength = static_cast<int32_t>(length);
      if (count == 1 && (size == 1 || size == 2 || size == 4)) {
        TPVByteReader field(value.get(), size);
        if (size == 1) number = field.ReadByte();
        else if (size == 2) number = little ? field.ReadLE<uint16_t>() : field.ReadBE<uint16_t>();
        else number = little ? field.ReadLE<uint32_t>() : field.ReadBE<uint32_t>();
      }
    }
    const std::string text = ValueText(value.get(), static_cast<uint32_t>(storedLength));
    if (depth == 0 && group == 0x0028)
      KeepDICOMLookupTable(context, element, value.get(), storedLength);
    params.DICOM_Tags.AddTag(group, element, vr, std::move(value), storedLength);
    if (depth == 0) ApplyElement(context, group, element, number, text);

    const bool delimiter =
        group == kItemGroup && (element == kItemDelimitation || element == kSequenceDelimitation);
    if (delimiter) depth = std::max(depth - 1, 0);
    else if (length == kUndefinedLength) ++depth;
  }
  params.SetImageCount(context.NumberOfFrames);
  return true;
}

}  // namespace

void ReadDICOMStream(TStream* Stream, TIOParamsVals& Params, TPVBitmap& Bitmap,
                     TPVProgressRecord& Progress, bool ParamsOnly) {
  RunInReaderBoundary(Progress,
                      [&] { return ReadDICOM(Stream, Params, Bitmap, Progress, ParamsOnly); });
}

int32_t ReadDICOMForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                       TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& /*Mask*/) {
  bool failed = false;
  RunInReaderBoundary(Progress, [&] {
    ReadDICOMStream(&Stream, Params, Bitmap, Progress, ParamsOnly);
    failed = *Progress.Aborting;
  });
  return failed ? 0 : 1;
}

}  // namespace calmora
