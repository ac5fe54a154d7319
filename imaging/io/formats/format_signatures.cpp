// The quick header tests and the narrowed content tests named by the format descriptions.
#include "imaging/io/formats/format_signatures.h"

#include <algorithm>
#include <cstring>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "imaging/codecs/png/png_codec.h"
#include "imaging/codecs/raw/raw_codec.h"
#include "imaging/codecs/tiff/tiff_codec.h"

namespace calmora {

// Looks only at the first min(Window, Count) bytes and needs a zero byte among them; the bytes
// before that zero must equal Magic exactly. With "TIFF" and Window 5, a head of "TIFF" then a
// zero matches, while a five-byte "TIFFX" finds no zero and fails.
bool TPVStreamHead::MagicWithin(std::string_view Magic, int32_t Window) const {
  const int32_t looked = Window < Count ? Window : Count;
  const auto end = Bytes.begin() + looked;
  const auto zero = std::find(Bytes.begin(), end, 0);
  if (zero == end) return false;
  return std::string_view(reinterpret_cast<const char*>(Bytes.data()), zero - Bytes.begin()) ==
         Magic;
}

// Count is checked first, so a head shorter than Text fails without comparing bytes that were
// never read.
bool TPVStreamHead::StartsWith(std::string_view Text) const {
  return Count >= static_cast<int32_t>(Text.size()) &&
         std::memcmp(Bytes.data(), Text.data(), Text.size()) == 0;
}

// The sizes below are the least a stream must hold for its header to frame any data.
bool HasTIFFStreamHeader(const TPVStreamHead& Head) {
  // Size is the whole stream's size, not the bytes peeked, so a short stream fails even when its
  // head matches.
  return Head.Size > 12 && Head.MagicWithin("TIFF", 5);
}

bool HasJPEGStreamHeader(const TPVStreamHead& Head) {
  return Head.Size > 12 && Head.MagicWithin("JFIF", 5);
}

bool HasGIFSignature(const TPVStreamHead& Head) { return Head.Size > 13 && Head.StartsWith("GIF"); }

bool HasPCXSignature(const TPVStreamHead& Head) {
  if (Head.Size > 12 && Head.MagicWithin("PCX2", 5)) return true;
  if (Head.Size > 4 && Head.MagicWithin("PCX", 4)) return true;
  // Tried after the two stream-header forms; both head bytes must have been read before the
  // manufacturer and version bytes are checked.
  return Head.Size > 128 && Head.Count >= 2 && Head.Bytes[0] == 0x0A && Head.Bytes[1] <= 5;
}

bool HasBMPSignature(const TPVStreamHead& Head) { return Head.Size > 14 && Head.StartsWith("BM"); }

// A signature longer than the head could never match, because Count would never reach its length;
// this turns that into a build error.
static_assert(kFujifilmRawSignature.size() <= TPVStreamHead::kBytes);
bool HasCameraRawSignature(const TPVStreamHead& Head) {
  return Head.StartsWith(kFujifilmRawSignature);
}

bool IsPlainTIFF(TStream* Stream) {
  return IsTIFFStream(Stream) && !IsCameraRawTIFFStream(Stream);
}

// A stream of eight bytes or fewer fails here before the PNG codec's test reads anything.
bool IsPNGOfMoreThanSignature(TStream* Stream) {
  return Stream->GetSize() > 8 && IsPNGStream(Stream);
}

// A negative position from FindJPEGStart means no start was found.
bool HasJPEGStart(TStream* Stream) { return FindJPEGStart(Stream) >= 0; }

}  // namespace calmora
