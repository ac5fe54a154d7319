// What the rest of the library calls of the PostScript and PDF writers: a document interface
// per format (begin, add a page, end) that builds documents of several pages, one-page writers
// over it, the PostScript page helpers, and the adapter pair the I/O component's codec table
// names. Both formats place one image per page, fitted to the page and anchored top-left.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/base/defs.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/mask/mask.h"
#include "imaging/core/pdf/pdf_writer.h"
#include "imaging/params/io_params.h"

namespace calmora {

class TStream;
class TMemoryStream;

// ---- PostScript ----

// An open PostScript document: where its "%%Pages:" line starts and where the next page (or the
// trailer) goes, both absolute positions in the document's stream, and whether a write of the
// document fell short (it stays set).
struct TPSDocument {
  int64_t PagesLinePosition = 0;
  int64_t EndPosition = 0;
  bool WriteFailed = false;
};
using PSDocumentHandle = std::unique_ptr<TPSDocument>;

// Writes the document's comments and prolog at the stream's position (title and paper from
// Params); a short write marks the handle's WriteFailed.
PSDocumentHandle BeginPSDocument(TStream* Stream, TIOParamsVals& Params);
// Adds Bitmap as the next page: the "%%Pages:" line is read back and rewritten in place, so
// the stream must be readable and seekable. A null handle, a document whose writes fell short,
// a stream that cannot give the line back or a short write sets *Progress.Aborting.
void AddPSPage(TPSDocument* Handle, TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
               TPVProgressRecord& Progress);
// Writes the trailer at the document's end and frees the handle; nothing for a null handle.
// False when a write fell short.
bool EndPSDocument(PSDocumentHandle& Handle, TStream* Stream);
// A one-page document at the stream's position; nothing is written on a paper of no area.
void WritePSStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress);

// One page, number PageNumber, with the image fitted into BoxWidth x BoxHeight points. Sets
// Params.BitsPerSample and SamplesPerPixel from the pixel format (pv1g: 1 and 1; anything else
// is written as pv24RGB: 8 and 3). A box of no area sets *Progress.Aborting and writes nothing.
void WritePSPage(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                 TPVProgressRecord& Progress, int32_t PageNumber, int32_t BoxWidth,
                 int32_t BoxHeight);
// The page's image data as ASCII85 text at Data's position, coded as Params.PS_Compression
// asks for a pv1g or pv24RGB bitmap. Answers the ASCII85 characters written, line breaks and
// end-of-data markers not counted (what "%%BeginData:" announces).
int64_t EncodePSImageData(TMemoryStream& Data, TPVBitmap& Bitmap, TIOParamsVals& Params,
                          TPVProgressRecord& Progress);
// The decimal number followed by blanks up to Length characters (never cut).
std::string PadNumberText(int64_t Number, int32_t Length);

// ---- PDF ----

// An open PDF document, held in memory until it ends. The object list owns every object; the
// other members point into it. Object n is Objects[n - 1].
struct TPDFDocument {
  TPVPDFObjectList Objects;
  TPVPDFPageList Pages;
  std::vector<TPVPDFStreamObject*> Images;
  std::vector<TPVPDFStreamObject*> Contents;
  TPVPDFDictionaryObject* Resources = nullptr;  // object 2, shared by every page
  TPVPDFDictionaryObject* XObjects = nullptr;   // the resources' "XObject" dictionary
  TPVPDFDictionaryObject* Catalog = nullptr;    // object 1
};
using PDFDocumentHandle = std::unique_ptr<TPDFDocument>;

// The catalog (object 1) and the shared resources (object 2).
PDFDocumentHandle BeginPDFDocument();
// Adds Bitmap as the next page, coded as Params.PDF_Compression asks. A 1-bit page with
// compression 4 is written with 3, which is stored back. A paper of no area, a missing LZW coder
// or a failed JPEG sets *Progress.Aborting and adds nothing.
void AddPDFPage(TPDFDocument* Handle, TPVBitmap& Bitmap, TIOParamsVals& Params,
                TPVProgressRecord& Progress);
// Writes the whole file at the stream's position (offsets count from there) with the
// information dictionary from Params, and frees the handle; nothing for a null handle. False
// when a write fell short.
bool EndPDFDocument(PDFDocumentHandle& Handle, TStream* Stream, TIOParamsVals& Params);
// A one-page document at the stream's position.
void WritePDFStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                    TPVProgressRecord& Progress);

// ---- The I/O component's entries (the mask is not written) ----
void WritePSForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                  TPVProgressRecord& Progress, const TPVMask* Mask);
void WritePDFForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, const TPVMask* Mask);

}  // namespace calmora
