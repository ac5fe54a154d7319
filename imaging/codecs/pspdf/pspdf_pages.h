// What the PostScript and PDF page writers share: the bitmap a page is coded from, the
// date stamps, the whole-image run-length, CCITT and JPEG coding, and checked output.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "imaging/base/defs.h"
#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/params/io_params.h"

namespace calmora::pspdf {

// The bitmap a page is coded from: the caller's own when it is pv1g or pv24RGB, else a pv24RGB
// copy (the caller's bitmap is never changed). Null when the copy cannot be made or the bitmap
// is empty.
TPVBitmap* PageBitmap(TPVBitmap& bitmap, std::unique_ptr<TPVBitmap>& copy);

// Whether a paper of this size in points is one a reader can place a page on: a page of no
// area is refused rather than written.
inline bool PaperHasArea(int32_t width, int32_t height) { return width > 0 && height > 0; }

// The compression a page is really written with. 1-bit pages with a value the formats leave
// undefined (PostScript from 3, PDF from 6) get the format's default compression, and the
// record is left as it is; PDF's 4 on a 1-bit page is 3 (the caller stores that back).
inline constexpr uint8_t kPSDefaultCompression = 1;
inline constexpr uint8_t kPDFDefaultCompression = 2;
uint8_t PSPageCompression(bool oneBit, uint8_t value);
uint8_t PDFPageCompression(bool oneBit, uint8_t value);

// Creation dates in the C locale's English names and digits, whatever the user's locale: the
// files declare 7-bit clean text, and a localised name could break that.
// "ddd mmm dd hh:nn:ss yyyy" (e.g. "Fri Dec 11 09:54:57 2026").
std::string PSDateText(const std::tm& local);
// "yyyymmddhhmmss".
std::string PDFDateText(const std::tm& local);
std::tm LocalNow();

// Every byte of the writers goes through SafeStreamWrite, in pieces one Write can move.
void PutBytes(TStream* stream, bool& failed, const void* data, int64_t count);
// The text and CR LF.
void PutLineCRLF(TStream* stream, bool& failed, const std::string& text);

// The rows' (width + 7) div 8 bytes gathered top to bottom. With progress, reports
// trunc(row x Step) after each row (Step set to 100 / height). Empty when the size passes what
// one buffer may hold.
std::vector<uint8_t> GatherBitRows(const TPVBitmap& bitmap, TPVProgressRecord* progress);
// PackBits of the data as a whole, ending with the end marker 128. Empty when too large.
std::vector<uint8_t> PackBitsAll(const std::vector<uint8_t>& data);

// The pv1g rows as they are, CCITT Group 4 (group4) or Group 3 two-dimensional, fill order 1,
// into out, with the caller's abort flag; false when it ends set (a short write sets it).
bool EncodeCCITTPage(const TPVBitmap& bitmap, bool group4, TStream* out, bool& aborting);

// The components of the JPEG WritePageJPEG writes with this record: 1 for grey, else 3.
int32_t PageJPEGComponents(const TIOParamsVals& params);
// The page as a JPEG datastream at out's position. CMYK and YCbCrK settings are written as
// YCbCr through a private copy of the record, since the page is RGB; otherwise the record and
// progress go to WriteJPEGStream as they are. False when the writer failed.
bool WritePageJPEG(TStream* out, TPVBitmap& bitmap, TIOParamsVals& params,
                   TPVProgressRecord& progress);

}  // namespace calmora::pspdf
