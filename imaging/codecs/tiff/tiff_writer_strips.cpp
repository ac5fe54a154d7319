// The TIFF writer's pixel data: rows laid out as the chosen photometric interpretation asks,
// cut into strips of about 512 KB and coded with the chosen compression (none, LZW, PackBits,
// Deflate, CCITT), or the whole picture as one JPEG (new style) or as a JPEG interchange
// stream (old style).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/jpeg/jpeg_codec.h"
#include "imaging/codecs/tiff/ccitt_codec.h"
#include "imaging/codecs/tiff/tiff_codec.h"
#include "imaging/codecs/tiff/tiff_write_rows.h"
#include "imaging/codecs/tiff/tiff_writer.h"
#include "imaging/core/color/color_rows.h"
#include "imaging/zlib/z_streams.h"

namespace calmora {

namespace {

// The target of uncompressed bytes per strip. For example, 1000 rows of 1600 bytes make 1,600,000
// / 524288 = 3 strips by integer division, so each strip gets 333 rows.
constexpr int64_t kStripBytes = 524288;

// Codes the rows of one strip at a time with the context's compression.
class TTIFFStripCoder {
 public:
  // failed is the caller's abort flag, shared by reference, so a write error in any coder stops
  // the strip loop. width is in pixels and goes to the CCITT coders, while EncodeRow's length is
  // in bytes.
  TTIFFStripCoder(TStream* stream, const TTIFFWriteContext& context, bool& failed, int32_t width)
      : stream_(stream), context_(context), failed_(failed), width_(width) {}
  // A strip left unfinished (writing failed) only frees the coder's state; nothing may
  // escape from here.
  ~TTIFFStripCoder() {
    // FinishTIFFStrip sets lzwState_ back to null after its end call, so this runs only for an LZW
    // strip that was left open.
    if (lzwState_ == nullptr) return;
    try {
      context_.LZWCompress(nullptr, 0, stream_, lzwState_);
    } catch (...) {
    }
  }
  // The coder holds references to the caller's flag and context, plus per-strip coder state. A
  // copy would share the LZW state and end it twice.
  TTIFFStripCoder(const TTIFFStripCoder&) = delete;
  TTIFFStripCoder& operator=(const TTIFFStripCoder&) = delete;

  // Call this before the first row of every strip and FinishTIFFStrip after its last row, so that
  // each strip decodes on its own.
  void StartStrip() {
    // The fax coders start every strip afresh: nothing pending, an all-white reference row.
    pendingByte_ = 0;
    pendingBits_ = 0;
    referenceRow_.clear();
    if (context_.Compression == tiff::kCompressionDeflateOld) {
      // The level is clamped to 0..2 and then raised by one: 0 gives 1, 2 gives 3, a setting of 7
      // gives 3 and -1 gives 1.
      const uint8_t level =
          static_cast<uint8_t>(std::clamp(context_.Params->TIFF_DeflateLevel, 0, 2) + 1);
      // A new compression stream writes straight into the file stream. It is made only for the old
      // Deflate code.
      deflate_ = std::make_unique<TZCompressionStream>(stream_, level);
    }
  }

  void EncodeRow(const uint8_t* row, int32_t length) {
    switch (context_.Compression) {
      // LZW keeps its state in lzwState_ from row to row until the strip's end call.
      case tiff::kCompressionLZW: context_.LZWCompress(row, length, stream_, lzwState_); break;
      case tiff::kCompressionPackBits: PackBitsEncodeRow(row, length, stream_, failed_); break;
      case tiff::kCompressionDeflateOld: DeflateRow(row, length); break;
      case tiff::kCompressionCCITTRLE:
        EncodeCCITTRowRLE(row, width_, stream_, failed_, context_.FillOrder);
        break;
      case tiff::kCompressionCCITTFax3:
        if (context_.TwoDimensional)
          EncodeCCITTRowG3(row, width_, stream_, pendingByte_, pendingBits_, referenceRow_, failed_,
                           context_.FillOrder);
        else
          EncodeCCITTRow1D(row, width_, stream_, pendingByte_, pendingBits_, failed_,
                           context_.FillOrder);
        break;
      case tiff::kCompressionCCITTFax4:
        EncodeCCITTRowG4(row, width_, stream_, pendingByte_, pendingBits_, referenceRow_, failed_,
                         context_.FillOrder);
        break;
      // Any other compression value, including none, writes the row bytes unchanged.
      default: SafeStreamWrite(stream_, failed_, row, length); break;
    }
  }

  // Ends the strip's code stream.
  void FinishTIFFStrip() {
    if (context_.Compression == tiff::kCompressionCCITTFax3) {
      if (context_.TwoDimensional)
        EncodeCCITTRowG3(nullptr, 0, stream_, pendingByte_, pendingBits_, referenceRow_, failed_,
                         context_.FillOrder);
      else
        EncodeCCITTRow1D(nullptr, 0, stream_, pendingByte_, pendingBits_, failed_,
                         context_.FillOrder);
      // The partial last byte, padded with zero bits.
      if (pendingBits_ > 0) SafeStreamWrite(stream_, failed_, &pendingByte_, 1);
      pendingBits_ = 0;
    } else if (context_.Compression == tiff::kCompressionCCITTFax4) {
      // A null row with zero width is the end signal for each fax coder. Only the Fax3 path writes
      // the leftover partial byte here.
      EncodeCCITTRowG4(nullptr, 0, stream_, pendingByte_, pendingBits_, referenceRow_, failed_,
                       context_.FillOrder);
    }
    if (context_.Compression == tiff::kCompressionLZW && lzwState_ != nullptr) {
      context_.LZWCompress(nullptr, 0, stream_, lzwState_);
      lzwState_ = nullptr;
    }
    // A failed Finish marks the whole write as failed. The stream is dropped either way, so the
    // next StartStrip makes a fresh one.
    if (deflate_ != nullptr) {
      try {
        deflate_->Finish();
      } catch (...) {
        failed_ = true;
      }
      deflate_.reset();
    }
  }

 private:
  // A target that stops writing ends the strip as a short write does elsewhere.
  void DeflateRow(const uint8_t* row, int32_t length) {
    // Once anything has failed, the remaining rows are dropped rather than written.
    if (deflate_ == nullptr || failed_) return;
    try {
      deflate_->Write(row, length);
    } catch (...) {
      failed_ = true;
    }
  }

  TStream* stream_;
  const TTIFFWriteContext& context_;
  bool& failed_;
  int32_t width_;
  void* lzwState_ = nullptr;
  std::unique_ptr<TZCompressionStream> deflate_;
  // Bits of the Fax3/Fax4 code that do not yet fill a byte. They carry over from row to row within
  // a strip.
  uint8_t pendingByte_ = 0;
  int32_t pendingBits_ = 0;
  // The previous row, which the two-dimensional fax codings use as their reference.
  std::vector<uint8_t> referenceRow_;
};

// The percentage is row × Step. With Step = 100 / 400, row 200 reports 50.
void ReportRow(TPVProgressRecord& progress, int32_t row) {
  if (progress.OnProgress)
    progress.OnProgress(progress.Sender, static_cast<int32_t>(std::trunc(row * progress.Step)));
}

// offsets and counts hold one entry per strip, in strip order.
void AddStripTags(TTIFFDirectoryBuilder& directory, uint32_t rowsPerStrip,
                  const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& counts) {
  AddTIFFLong(directory, tiff::kTagRowsPerStrip, rowsPerStrip);
  WriteTIFFLongs(directory, tiff::kTagStripOffsets, offsets);
  WriteTIFFLongs(directory, tiff::kTagStripByteCounts, counts);
}

}  // namespace

void PackBitsEncodeRow(const uint8_t* Data, int32_t Length, TStream* Stream, bool& Failed) {
  std::vector<uint8_t> out;
  // The worst case is every byte a literal: one header per 128 bytes, plus slack.
  out.reserve(static_cast<size_t>(Length) + static_cast<size_t>(Length) / 128 + 2);
  int32_t literalStart = 0;
  const auto flushLiterals = [&](int32_t end) {
    if (end <= literalStart) return;
    out.push_back(static_cast<uint8_t>(end - literalStart - 1));
    out.insert(out.end(), Data + literalStart, Data + end);
  };
  int32_t p = 0;
  while (p < Length) {
    int32_t run = 1;
    while (p + run < Length && run < 128 && Data[p + run] == Data[p]) ++run;
    // Runs of 4 or more become a repeat packet: header 1 − run, then the byte. A run of 5 gives
    // header −4. Shorter runs stay in the literal batch. For A A A A A B C this gives (−4, A)
    // followed by (1, B, C).
    if (run >= 4) {
      flushLiterals(p);
      out.push_back(static_cast<uint8_t>(1 - run));
      out.push_back(Data[p]);
      p += run;
      literalStart = p;
    } else if (p - literalStart == 128) {
      flushLiterals(p);
      literalStart = p;
    } else {
      ++p;
    }
  }
  flushLiterals(Length);
  SafeStreamWrite(Stream, Failed, out.data(), static_cast<int32_t>(out.size()));
}

void WriteTIFFJPEGStrip(TStream* Stream, TPVBitmap& Bitmap, TTIFFWriteContext& Context,
                        TPVProgressRecord& Progress) {
  TIOParamsVals jpeg(nullptr);
  jpeg.JPEG_Quality = Context.JPEGQuality;
  jpeg.JPEG_ColorSpace = Context.JPEGColorSpace;
  // TIFF readers take CMYK strips as ink amounts.
  WriteJPEGStreamInkCMYK(Stream, Bitmap, jpeg, Progress);
}

void WriteTIFFImageData(TStream* Stream, TPVBitmap& Bitmap, TTIFFDirectoryBuilder& Directory,
                        TPVProgressRecord& Progress, TTIFFWriteContext& Context) {
  // This is the abort flag of the progress record. The coders set it on a write error, and the
  // strip loop stops on it.
  bool& failed = *Progress.Aborting;
  const int32_t height = Bitmap.GetHeight();
  std::vector<uint32_t> offsets, counts;
  // The JPEG path codes the whole picture as one strip, so RowsPerStrip is the full height.
  if (Context.Compression == tiff::kCompressionJPEG) {
    const uint32_t start = TIFFOffset(Stream->GetPosition(), failed);
    WriteTIFFJPEGStrip(Stream, Bitmap, Context, Progress);
    offsets.push_back(start);
    counts.push_back(TIFFOffset(Stream->GetPosition() - start, failed));
    AddStripTags(Directory, static_cast<uint32_t>(height), offsets, counts);
    return;
  }

  int32_t rowsPerStrip = height;
  // The old Deflate code stays at one strip of all rows. Every other coding splits the rows into
  // about kStripBytes per strip, with at least one strip.
  if (Context.Compression != tiff::kCompressionDeflateOld) {
    const int64_t strips = std::max<int64_t>(int64_t(height) * Bitmap.GetRowLen() / kStripBytes, 1);
    // Integer division can leave a short last strip. 1000 rows in 3 strips gives 333 rows each,
    // and the loop then writes strips of 333, 333, 333 and 1 rows.
    rowsPerStrip = static_cast<int32_t>(height / strips);
  }
  TTIFFRowMaker rows(Bitmap, Context);
  TTIFFStripCoder coder(Stream, Context, failed, Bitmap.GetWidth());
  Progress.Step = 100.0 / height;
  for (int32_t first = 0; first < height && !failed; first += rowsPerStrip) {
    // The position is taken before StartStrip, so bytes the coder writes when it starts count
    // toward this strip.
    const int64_t start = Stream->GetPosition();
    coder.StartStrip();
    const int32_t last = std::min(height, first + rowsPerStrip);
    for (int32_t y = first; y < last && !failed; ++y) {
      ReportRow(Progress, y);
      coder.EncodeRow(rows.Row(y), rows.Length());
    }
    // The strip is ended even after a failure, so the coder's state is released.
    coder.FinishTIFFStrip();
    offsets.push_back(TIFFOffset(start, failed));
    counts.push_back(TIFFOffset(Stream->GetPosition() - start, failed));
  }
  // Offsets of a failed write are collected but never written as tags.
  if (!failed) AddStripTags(Directory, static_cast<uint32_t>(rowsPerStrip), offsets, counts);
}

void WriteTIFFOldJPEG(TStream* Stream, TPVBitmap& Bitmap, TTIFFDirectoryBuilder& Directory,
                      TPVProgressRecord& Progress, TTIFFWriteContext& Context) {
  bool& failed = *Progress.Aborting;
  // The JPEG is built in memory first. Its size and the position of its scan must be known before
  // any tags can be written.
  TMemoryStream jpeg;
  TIOParamsVals params(nullptr);
  params.JPEG_Quality = Context.JPEGQuality;
  params.JPEG_ColorSpace = Context.JPEGColorSpace;
  WriteJPEGStream(&jpeg, Bitmap, params, Progress);
  const int64_t size = jpeg.GetSize();
  // An empty stream, or one too long for the int32 length that SafeStreamWrite takes, fails the
  // whole write.
  if (failed || size <= 0 || size > std::numeric_limits<int32_t>::max()) {
    failed = true;
    return;
  }
  const uint32_t start = TIFFOffset(Stream->GetPosition(), failed);
  SafeStreamWrite(Stream, failed, jpeg.GetMemory(), static_cast<int32_t>(size));
  // The scan's offset within the interchange stream: the strip holds the data from there.
  const auto* bytes = static_cast<const uint8_t*>(jpeg.GetMemory());
  int64_t scan = 0;
  // The loop finds the first FF DA pair, which is JPEG's start-of-scan marker. If none is found,
  // scan stays 0 and the strip covers the whole stream.
  for (int64_t i = 0; i + 1 < size; ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
      scan = i;
      break;
    }
  AddTIFFLong(Directory, tiff::kTagJPEGInterchangeFormat, start);
  AddTIFFLong(Directory, tiff::kTagJPEGInterchangeFormatLength, static_cast<uint32_t>(size));
  AddTIFFLong(Directory, tiff::kTagRowsPerStrip, static_cast<uint32_t>(Bitmap.GetHeight()));
  // With the stream at offset 8, a size of 10000 and the marker at 600, the strip is at 608 and
  // holds 9400 bytes.
  AddTIFFLong(Directory, tiff::kTagStripOffsets, start + static_cast<uint32_t>(scan));
  AddTIFFLong(Directory, tiff::kTagStripByteCounts, static_cast<uint32_t>(size - scan));
  AddTIFFShort(Directory, tiff::kTagJPEGProc, 1);
  WriteTIFFShorts(Directory, tiff::kTagYCbCrSubsampling, {2, 2});
}

}  // namespace calmora
