// The page preparation and coding the PostScript and PDF writers share (see pspdf_pages.h).
#include "imaging/codecs/pspdf/pspdf_pages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "imaging/base/encoders.h"
#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "imaging/codecs/tiff/ccitt_codec.h"
#include "imaging/core/bitmap/bitmap_internal.h"

namespace calmora::pspdf {

namespace {

// This limit exists because the coders and SafeStreamWrite take int32 counts.
constexpr int64_t kLargestBuffer = std::numeric_limits<int32_t>::max();
// These are the values of params.JPEG_ColorSpace that this file tells apart.
constexpr uint8_t kJPEGGrey = 1;
constexpr uint8_t kJPEGYCbCr = 2;
constexpr uint8_t kJPEGCMYK = 3;
constexpr uint8_t kJPEGYCbCrK = 4;

// The tables are indexed by std::tm's tm_wday (0 is Sunday) and tm_mon (0 is January).
const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// This gives the last two decimal digits, for example 7 gives "07" and 123 gives "23".
std::string TwoDigits(int value) {
  const char text[] = {static_cast<char>('0' + value / 10 % 10),
                       static_cast<char>('0' + value % 10), '\0'};
  return text;
}

}  // namespace

// A 1-bit PostScript page takes only 0, 1 or 2, and a higher value falls back to the default.
// Colour values pass through unchanged, and the writer treats 3 as JPEG and any other value as
// run-length.
uint8_t PSPageCompression(bool oneBit, uint8_t value) {
  return oneBit && value > 2 ? kPSDefaultCompression : value;
}

// For a 1-bit page, 4 becomes 3 and 6 becomes the default. Colour values are unchanged.
uint8_t PDFPageCompression(bool oneBit, uint8_t value) {
  if (!oneBit) return value;
  if (value == 4) return 3;
  return value > 5 ? kPDFDefaultCompression : value;
}

// This answers the bitmap itself when it is pv1g or pv24RGB, and otherwise a pv24RGB copy owned by
// copy, which must outlive the returned pointer. It answers null for an empty or zero-sized bitmap
// or a failed conversion.
TPVBitmap* PageBitmap(TPVBitmap& bitmap, std::unique_ptr<TPVBitmap>& copy) {
  if (bitmap.IsEmpty() || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0) return nullptr;
  const TPVPixelFormat format = bitmap.GetPixelFormat();
  if (format == pv1g || format == pv24RGB) return &bitmap;
  copy = std::make_unique<TPVBitmap>();
  if (!copy->Assign(&bitmap) || !copy->SetPixelFormat(pv24RGB)) return nullptr;
  return copy.get();
}

// The result is the day name, month name, two-digit day, hh:mm:ss and the full year. The clamps
// keep an out-of-range field from indexing past the name tables.
std::string PSDateText(const std::tm& local) {
  const int day = std::clamp(local.tm_wday, 0, 6);
  const int month = std::clamp(local.tm_mon, 0, 11);
  return std::string(kDayNames[day]) + " " + kMonthNames[month] + " " + TwoDigits(local.tm_mday) +
         " " + TwoDigits(local.tm_hour) + ":" + TwoDigits(local.tm_min) + ":" +
         TwoDigits(local.tm_sec) + " " + std::to_string(local.tm_year + 1900);
}

// The result is fourteen digits, year through second. tm_mon counts from 0, hence the + 1.
std::string PDFDateText(const std::tm& local) {
  return std::to_string(local.tm_year + 1900) + TwoDigits(local.tm_mon + 1) +
         TwoDigits(local.tm_mday) + TwoDigits(local.tm_hour) + TwoDigits(local.tm_min) +
         TwoDigits(local.tm_sec);
}

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own std::tm rather than a shared buffer.
  localtime_r(&now, &local);
  return local;
}

void PutBytes(TStream* stream, bool& failed, const void* data, int64_t count) {
  // SafeStreamWrite takes an int32 count, so data is written in pieces of 2^30 bytes. Three GiB
  // goes out as three writes.
  constexpr int64_t kPiece = 1 << 30;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (int64_t done = 0; done < count; done += kPiece)
    SafeStreamWrite(stream, failed, bytes + done,
                    static_cast<int32_t>(std::min(kPiece, count - done)));
}

void PutLineCRLF(TStream* stream, bool& failed, const std::string& text) {
  // Every header and operator line ends with CR LF.
  const std::string line = text + "\r\n";
  PutBytes(stream, failed, line.data(), static_cast<int64_t>(line.size()));
}

std::vector<uint8_t> GatherBitRows(const TPVBitmap& bitmap, TPVProgressRecord* progress) {
  const int32_t height = bitmap.GetHeight();
  // Each row contributes its first (width + 7) / 8 bytes, with no padding between rows. A width of
  // 10 gives 2 bytes per row.
  const int64_t rowBytes = (static_cast<int64_t>(bitmap.GetWidth()) + 7) / 8;
  // The product is formed in 64 bits, and a result too large for one coder call answers empty.
  if (rowBytes * height > kLargestBuffer) return {};
  std::vector<uint8_t> rows(static_cast<size_t>(rowBytes * height));
  if (progress != nullptr) progress->Step = 100.0 / height;
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(rows.data() + rowBytes * y, bitmap.GetScanline(y), static_cast<size_t>(rowBytes));
    if (progress != nullptr && progress->OnProgress)
      progress->OnProgress(progress->Sender, static_cast<int32_t>(std::trunc(y * progress->Step)));
  }
  return rows;
}

std::vector<uint8_t> PackBitsAll(const std::vector<uint8_t>& data) {
  // The buffer is sized for the worst case and then shrunk to the length actually coded.
  const int64_t room = PackBitsBufferSize(static_cast<int64_t>(data.size()));
  if (room > kLargestBuffer) return {};
  std::vector<uint8_t> packed(static_cast<size_t>(room));
  const int32_t count =
      EncodePackBits(data.data(), static_cast<int32_t>(data.size()), packed.data());
  packed.resize(static_cast<size_t>(count));
  return packed;
}

bool EncodeCCITTPage(const TPVBitmap& bitmap, bool group4, TStream* out, bool& aborting) {
  const int32_t width = bitmap.GetWidth();
  // This byte, the bit count and the row vector are carried from one row coder call to the next.
  uint8_t pendingByte = 0;
  int32_t pendingBits = 0;
  std::vector<uint8_t> refRow;
  constexpr int32_t kFillOrder = 1;
  const auto encode = group4 ? EncodeCCITTRowG4 : EncodeCCITTRowG3;
  // The rows go as they are: the pages declare /BlackIs1 true, so the coder's "black" (a set
  // bit) decodes back to a set bit, which pv1g and a 1-bit /DeviceGray image both read white.
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
    encode(bitmap.GetScanline(y), width, out, pendingByte, pendingBits, refRow, aborting,
           kFillOrder);
  // One more call with a null row follows the last row, and the pending byte is checked only after
  // it.
  encode(nullptr, width, out, pendingByte, pendingBits, refRow, aborting, kFillOrder);
  // Group 3 leaves its last partial byte to the caller; its free bits are already zero.
  if (pendingBits > 0) SafeStreamWrite(out, aborting, &pendingByte, 1);
  return !aborting;
}

int32_t PageJPEGComponents(const TIOParamsVals& params) {
  // A grey JPEG has 1 component and every other space has 3, which is what PutImageOperator
  // declares after "false".
  return params.JPEG_ColorSpace == kJPEGGrey ? 1 : 3;
}

bool WritePageJPEG(TStream* out, TPVBitmap& bitmap, TIOParamsVals& params,
                   TPVProgressRecord& progress) {
  bool local = false;
  bool& aborting = progress.Aborting != nullptr ? *progress.Aborting : local;
  const uint8_t space = params.JPEG_ColorSpace;
  // CMYK and YCbCrK are written as YCbCr through a copy of params. The caller's setting is kept,
  // and the page gets the 3 components PageJPEGComponents declares for it.
  if (space == kJPEGCMYK || space == kJPEGYCbCrK) {
    TIOParamsVals own(nullptr);
    own.Assign(&params);
    own.JPEG_ColorSpace = kJPEGYCbCr;
    WriteJPEGStream(out, bitmap, own, progress);
  } else {
    WriteJPEGStream(out, bitmap, params, progress);
  }
  // Success is judged only by the aborting flag after the write.
  return !aborting;
}

}  // namespace calmora::pspdf
