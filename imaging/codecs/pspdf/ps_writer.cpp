// The PostScript Level 2 writer: a document written page by page, its "%%Pages:" comment kept
// at a fixed length so that every added page can rewrite it in place, and the page program
// that paints one image fitted to the page from its top-left corner.
#include <charconv>
#include <string>

#include "imaging/base/geometry/geometry.h"
#include "imaging/base/streams/reader_boundary.h"
#include "imaging/codecs/pspdf/pspdf_codec.h"
#include "imaging/codecs/pspdf/pspdf_pages.h"

namespace calmora {

namespace {

// "%%Pages: " is nine characters, and the line is rewritten in place on every page, so its length
// must never change. Anything else in the header would be overwritten or shifted if it did.
constexpr const char* kPagesComment = "%%Pages: ";
// The count is padded with blanks to six characters. The largest allowed count, 99999, has five
// digits and still leaves one blank, so the line is always 9 + 6 + CRLF = 17 bytes.
constexpr int32_t kPagesCountLength = 6;
// The count is read back from five characters after the comment's nine.
constexpr int32_t kPagesLineRead = 15;
// The index of the count's first character, just after "%%Pages: ".
constexpr int32_t kPagesCountStart = 9;
constexpr int32_t kPagesCountRead = 5;
// This is the largest count that five read-back characters can hold.
constexpr int64_t kLargestPageCount = 99999;
// The page's data is built in memory first: its length goes into "%%BeginData:" ahead of it.
constexpr int64_t kPageDataReserve = 8 * 1024 * 1024;

std::string Text(int64_t value) { return std::to_string(value); }

// The page count held in the line's characters 10 to 14, blanks removed; 1 when they are not a
// number.
int64_t PageCountOf(const char* line) {
  // Only indexes 9 to 13 are looked at, all inside the 15 bytes read back. Blanks anywhere in that
  // field are dropped, so "12   " reads as 12 and "1 2" also reads as 12.
  std::string digits;
  for (int32_t i = kPagesCountStart; i < kPagesCountStart + kPagesCountRead; ++i)
    if (line[i] != ' ') digits += line[i];
  int64_t count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // A field that is blank, not a number, or has characters after the digits answers 1.
  // std::from_chars accepts a leading minus, so "-3" answers -3, which AddPSPage's range check
  // then rejects.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return 1;
  return count;
}

// The data source and the operator line, "%%BeginData:" between them.
void PutImageOperator(TStream* stream, bool& failed, const TPVBitmap& page,
                      const TIOParamsVals& params, int64_t characters) {
  const int32_t width = page.GetWidth();
  // The count is the value EncodePSImageData answered, for example "%%BeginData:      1234 ASCII
  // Bytes" for 1234 characters.
  const std::string beginData = "%%BeginData:      " + Text(characters) + " ASCII Bytes";
  // Every pixel format other than pv1g is painted with colorimage, because PageBitmap has already
  // made such pages pv24RGB.
  if (page.GetPixelFormat() != pv1g) {
    // For JPEG there is one DCT-filtered source. "false" tells colorimage that this single source
    // holds every component, and the count that follows is 1 for a grey JPEG and 3 otherwise.
    if (pspdf::PSPageCompression(false, params.PS_Compression) == 3) {
      pspdf::PutLineCRLF(stream, failed,
                         "currentfile /ASCII85Decode filter << >> /DCTDecode filter");
      pspdf::PutLineCRLF(stream, failed,
                         "false " + Text(pspdf::PageJPEGComponents(params)));
    } else {
      // There is one string per channel, each one image row long. Each procedure reads a whole
      // channel row through new ASCII85 and run-length filters, which matches EncodeColorRows
      // closing every channel row with its own end marker.
      for (const char* name : {"rstr", "gstr", "bstr"})
        pspdf::PutLineCRLF(stream, failed,
                           std::string("/") + name + " " + Text(width) + " string def");
      for (const char* name : {"rstr", "gstr", "bstr"})
        pspdf::PutLineCRLF(stream, failed,
                           std::string("{currentfile /ASCII85Decode filter /RunLengthDecode "
                                       "filter ") +
                               name + " readstring pop}");
      // "true 3" means three separate sources, taken in the order the red, green and blue
      // procedures were written.
      pspdf::PutLineCRLF(stream, failed, "true 3");
    }
    // The data the caller writes next begins right after the operator line.
    pspdf::PutLineCRLF(stream, failed, beginData);
    pspdf::PutLineCRLF(stream, failed, "colorimage");
    return;
  }
  // A 1-bit page asking for a value above 2 gets the PostScript default, the same mapping
  // EncodePSImageData uses, so the declared filters match the coded data.
  const uint8_t compression = pspdf::PSPageCompression(true, params.PS_Compression);
  if (compression == 0) {
    pspdf::PutLineCRLF(stream, failed, "currentfile /ASCII85Decode filter /RunLengthDecode filter");
  } else {
    // Compression 1 is coded by the Group 4 row coder and declared /K -1. Compression 2 uses the
    // Group 3 coder and is declared /K 1. /Columns and /Rows are the page bitmap's size.
    const std::string k = compression == 1 ? "-1" : "1";
    pspdf::PutLineCRLF(stream, failed,
                       "currentfile /ASCII85Decode filter << /K " + k +
                           " /BlackIs1 true /Columns " + Text(width) + " /Rows " +
                           Text(page.GetHeight()) +
                           " /EndOfLine false /Uncompressed true /EncodedByteAlign false "
                           "/EndOfBlock false >> /CCITTFaxDecode filter");
  }
  pspdf::PutLineCRLF(stream, failed, beginData);
  pspdf::PutLineCRLF(stream, failed, "image");
}

}  // namespace

std::string PadNumberText(int64_t Number, int32_t Length) {
  std::string text = Text(Number);
  if (static_cast<int64_t>(text.size()) < Length) text.append(Length - text.size(), ' ');
  return text;
}

PSDocumentHandle BeginPSDocument(TStream* Stream, TIOParamsVals& Params) {
  auto handle = std::make_unique<TPSDocument>();
  // This is the handle's own flag, so a short write here stays with the document, and AddPSPage
  // then refuses every page.
  bool& failed = handle->WriteFailed;
  for (const std::string& line :
       {std::string("%!PS-Adobe-3.0"), std::string("%%Creator: Pictavo by Quillari"),
        "%%Title: " + Params.PS_Title,
        "%%CreationDate: " + pspdf::PSDateText(pspdf::LocalNow()),
        std::string("%%DocumentData: Clean7Bit"), std::string("%%LanguageLevel: 2")})
    pspdf::PutLineCRLF(Stream, failed, line);
  // The line's starting position is taken before it is written, so AddPSPage can seek back to it
  // and read it.
  handle->PagesLinePosition = Stream->GetPosition();
  // The first value is "%%Pages: 0     ", so the first page added reads 0 and is numbered 1.
  pspdf::PutLineCRLF(Stream, failed, kPagesComment + PadNumberText(0, kPagesCountLength));
  // The paper size is widened to 64 bits before one is subtracted, so the largest int32 width
  // cannot overflow.
  pspdf::PutLineCRLF(Stream, failed,
                     "%%BoundingBox: 0 0 " + Text(int64_t{Params.PS_PaperWidth} - 1) + " " +
                         Text(int64_t{Params.PS_PaperHeight} - 1));
  // "10 dict begin" opens the dictionary that the pages' rstr/gstr/bstr definitions go into. It
  // stays open until "end" in the trailer.
  for (const char* line :
       {"%%EndComments", "%%BeginProlog", "10 dict begin", "%%EndProlog"})
    pspdf::PutLineCRLF(Stream, failed, line);
  // The first page goes right after the prolog.
  handle->EndPosition = Stream->GetPosition();
  return handle;
}

void AddPSPage(TPSDocument* Handle, TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
               TPVProgressRecord& Progress) {
  bool local = false;
  // Aborting is reported through Progress.Aborting when one is given. Otherwise it goes into a
  // local flag that nobody reads.
  bool& aborting = Progress.Aborting != nullptr ? *Progress.Aborting : local;
  if (Handle == nullptr || Handle->WriteFailed) {
    aborting = true;
    return;
  }
  char line[kPagesLineRead];
  // The seek must land exactly on the recorded position and all 15 bytes must come back. A stream
  // that is not readable or seekable aborts before anything is changed.
  if (Stream->Seek(Handle->PagesLinePosition, soBeginning) != Handle->PagesLinePosition ||
      Stream->Read(line, kPagesLineRead) != kPagesLineRead) {
    aborting = true;
    return;
  }
  // A longer count would no longer fit the line's fixed length, nor be read back whole.
  const int64_t count = PageCountOf(line) + 1;
  // Checking count < 1 catches a negative number read back. For example, "-3" gives a count of -2.
  if (count > kLargestPageCount || count < 1) {
    aborting = true;
    return;
  }
  bool& failed = Handle->WriteFailed;
  // The rewrite has the same length as the old line, so the prolog and the pages after it are
  // untouched.
  Stream->Seek(Handle->PagesLinePosition, soBeginning);
  pspdf::PutLineCRLF(Stream, failed, kPagesComment + PadNumberText(count, kPagesCountLength));
  // The rewrite left the position in the header, so the stream goes back to the end of the last
  // page.
  Stream->Seek(Handle->EndPosition, soBeginning);
  WritePSPage(Stream, Bitmap, Params, Progress, static_cast<int32_t>(count), Params.PS_PaperWidth,
              Params.PS_PaperHeight);
  // The end moves past whatever this page wrote, even when the page was cut short, so the trailer
  // follows it.
  Handle->EndPosition = Stream->GetPosition();
  // A page cut short leaves the document damaged for good.
  if (aborting) failed = true;
  // A short write during the rewrite or during the page is also reported to the caller.
  if (failed) aborting = true;
}

bool EndPSDocument(PSDocumentHandle& Handle, TStream* Stream) {
  if (Handle == nullptr) return true;
  // This is a copy of the flag, so a short trailer write adds to earlier failures. The handle is
  // freed either way.
  bool failed = Handle->WriteFailed;
  Stream->Seek(Handle->EndPosition, soBeginning);
  // "end" closes the dictionary the prolog opened.
  for (const char* line : {"%%Trailer", "end", "%%EOF"}) pspdf::PutLineCRLF(Stream, failed, line);
  Handle.reset();
  return !failed;
}

void WritePSStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress) {
  bool local = false;
  bool& aborting = Progress.Aborting != nullptr ? *Progress.Aborting : local;
  // Refused before the document's first line, so that nothing at all is written.
  if (!pspdf::PaperHasArea(Params.PS_PaperWidth, Params.PS_PaperHeight)) {
    aborting = true;
    return;
  }
  // A document of several pages uses the same calls, with one AddPSPage per page.
  PSDocumentHandle document = BeginPSDocument(Stream, Params);
  AddPSPage(document.get(), Stream, Bitmap, Params, Progress);
  // The trailer is written even after the page aborted. EndPSDocument answers false for any
  // failure the page left in the handle.
  if (!EndPSDocument(document, Stream)) aborting = true;
}

void WritePSPage(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                 TPVProgressRecord& Progress, int32_t PageNumber, int32_t BoxWidth,
                 int32_t BoxHeight) {
  bool local = false;
  bool& aborting = Progress.Aborting != nullptr ? *Progress.Aborting : local;
  std::unique_ptr<TPVBitmap> copy;
  // The box is checked before PageBitmap runs, so a box of no area causes no conversion and writes
  // nothing.
  TPVBitmap* page = pspdf::PaperHasArea(BoxWidth, BoxHeight) ? pspdf::PageBitmap(Bitmap, copy)
                                                             : nullptr;
  if (page == nullptr) {
    aborting = true;
    return;
  }
  const int32_t width = page->GetWidth();
  const int32_t height = page->GetHeight();
  const bool oneBit = page->GetPixelFormat() == pv1g;
  Params.BitsPerSample = oneBit ? 1 : 8;
  Params.SamplesPerPixel = oneBit ? 1 : 3;
  int32_t fittedWidth = 0;
  int32_t fittedHeight = 0;
  FitSizeInBox(width, height, BoxWidth, BoxHeight, fittedWidth, fittedHeight);

  bool failed = false;
  pspdf::PutLineCRLF(Stream, failed, "%%Page: " + Text(PageNumber) + " " + Text(PageNumber));
  // This moves the origin from PostScript's bottom-left corner to the box's top-left corner.
  pspdf::PutLineCRLF(Stream, failed, "0 " + Text(BoxHeight) + " translate");
  // The negative vertical scale puts image row 0 at the top of the page.
  pspdf::PutLineCRLF(Stream, failed, Text(fittedWidth) + " -" + Text(fittedHeight) + " scale");
  // These are width, height and bits per component, the first operands of image and colorimage.
  pspdf::PutLineCRLF(Stream, failed,
                     Text(width) + " " + Text(height) + " " + Text(Params.BitsPerSample));
  // The matrix maps the image's width x height onto the unit square that "scale" stretched. Row 0
  // lands at y 0, which the negative scale placed at the top of the box.
  pspdf::PutLineCRLF(Stream, failed,
                     "[ " + Text(width) + " 0 0 " + Text(height) + " 0 0 ]");

  TMemoryStream data;
  // Memory is reserved first and the position rewound, so coding starts at offset 0. The stream is
  // then trimmed to the bytes actually written.
  data.SetSize(kPageDataReserve);
  data.SetPosition(0);
  // On failure this answers 0 and sets Aborting. The header below is still written with that
  // count.
  const int64_t characters = EncodePSImageData(data, *page, Params, Progress);
  data.SetSize(data.GetPosition());

  PutImageOperator(Stream, failed, *page, Params, characters);
  // The coded data follows the operator line directly and ends with "%%EndData".
  pspdf::PutBytes(Stream, failed, data.GetMemory(), data.GetSize());
  pspdf::PutLineCRLF(Stream, failed, "%%EndData");
  pspdf::PutLineCRLF(Stream, failed, "showpage");
  // This page keeps its own flag and reports it only through aborting. AddPSPage turns that into
  // the document's WriteFailed.
  if (failed) aborting = true;
}

void WritePSForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                  TPVProgressRecord& Progress, const TPVMask* /*Mask*/) {
  RunInReaderBoundary(Progress, [&] { WritePSStream(&Stream, Bitmap, Params, Progress); });
}

}  // namespace calmora
