// The PDF writer: a document of image pages built from the PDF objects in memory and written
// whole at its end. Each page is one image XObject painted by a content stream, fitted to the
// page from its top-left corner; all pages share one resources dictionary. The one-page
// writer's uncompressed colour rows are read from the page as the file is written.
#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/base/bit_helpers.h"
#include "imaging/base/geometry/geometry.h"
#include "imaging/base/streams/reader_boundary.h"
#include "imaging/codecs/pspdf/pspdf_codec.h"
#include "imaging/codecs/pspdf/pspdf_pages.h"
#include "imaging/core/bitmap/bitmap_internal.h"

namespace calmora {

namespace {

// The caller's stream as the file writer sees it: positions count from where the document
// starts, so the cross-reference offsets hold wherever the caller's stream stood, and every
// byte goes through SafeStreamWrite. A short write is kept in Failed instead of raising, so
// the writer runs to its end and the caller hears of it once.
class DocumentOutput : public TStream {
 public:
  explicit DocumentOutput(TStream* target) : target_(target) {}

  int32_t Read(void* /*buffer*/, int32_t /*count*/) override { return 0; }
  int32_t Write(const void* buffer, int32_t count) override {
    if (count <= 0) return 0;
    SafeStreamWrite(target_, Failed, buffer, count);
    written_ += count;
    return count;
  }
  // Only the position can be asked: the file is written front to back.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    return offset == 0 && origin != soBeginning ? written_ : -1;
  }

  bool Failed = false;

 private:
  TStream* target_;
  int64_t written_ = 0;
};

std::unique_ptr<TPVPDFNameObject> Name(const char* name) {
  return std::make_unique<TPVPDFNameObject>(name);
}

std::unique_ptr<TPVPDFNumericObject> Number(int64_t value) {
  return std::make_unique<TPVPDFNumericObject>(static_cast<double>(value));
}

// Ends the strip of a TIFF LZW coder also when coding stops early, so its state is freed.
class LZWStrip {
 public:
  LZWStrip(TTIFFLZWCompressProc coder, TStream* out) : coder_(coder), out_(out) {}
  ~LZWStrip() {
    if (state_ != nullptr) {
      TNulStream sink;
      coder_(nullptr, 0, &sink, state_);
    }
  }
  LZWStrip(const LZWStrip&) = delete;
  LZWStrip& operator=(const LZWStrip&) = delete;

  void Add(const uint8_t* data, int32_t size) { coder_(data, size, out_, state_); }
  void Finish() { coder_(nullptr, 0, out_, state_); }

 private:
  TTIFFLZWCompressProc coder_;
  TStream* out_;
  void* state_ = nullptr;
};

std::vector<uint8_t> BytesOf(TMemoryStream& stream) {
  const auto* bytes = static_cast<const uint8_t*>(stream.GetMemory());
  return std::vector<uint8_t>(bytes, bytes + stream.GetSize());
}

// Every row through the record's LZW coder, red and blue exchanged on colour rows; empty
// without a coder.
bool LZWRows(const TPVBitmap& page, TTIFFLZWCompressProc coder, std::vector<uint8_t>& data) {
  if (coder == nullptr) return false;
  const bool oneBit = page.GetPixelFormat() == pv1g;
  const int64_t rowBytes =
      oneBit ? (int64_t{page.GetWidth()} + 7) / 8 : int64_t{page.GetWidth()} * 3;
  if (rowBytes > std::numeric_limits<int32_t>::max()) return false;
  TMemoryStream code;
  LZWStrip strip(coder, &code);
  std::vector<uint8_t> swapped(oneBit ? 0 : static_cast<size_t>(rowBytes));
  for (int32_t y = 0; y < page.GetHeight(); ++y) {
    const uint8_t* row = page.GetScanline(y);
    if (!oneBit) {
      CopySwapRB(swapped.data(), row, page.GetWidth());
      row = swapped.data();
    }
    strip.Add(row, static_cast<int32_t>(rowBytes));
  }
  strip.Finish();
  data = BytesOf(code);
  return true;
}

// The CCITT decode parameters, in the order readers of these files have always seen them.
std::unique_ptr<TPVPDFDictionaryObject> CCITTParameters(const TPVBitmap& page, bool group4) {
  auto parameters = std::make_unique<TPVPDFDictionaryObject>();
  parameters->Add("K", Number(group4 ? -1 : 1));
  parameters->Add("BlackIs1", std::make_unique<TPVPDFBooleanObject>(true));
  parameters->Add("Columns", Number(page.GetWidth()));
  parameters->Add("Rows", Number(page.GetHeight()));
  parameters->Add("EndOfLine", std::make_unique<TPVPDFBooleanObject>(false));
  parameters->Add("Uncompressed", std::make_unique<TPVPDFBooleanObject>(true));
  parameters->Add("EncodedByteAlign", std::make_unique<TPVPDFBooleanObject>(false));
  parameters->Add("EndOfBlock", std::make_unique<TPVPDFBooleanObject>(false));
  return parameters;
}

// A 1-bit image's data and filter entries; false when they cannot be made.
bool CodeBitImage(TPVPDFStreamObject& image, const TPVBitmap& page, uint8_t compression,
                  TIOParamsVals& params, bool& aborting) {
  TPVPDFDictionaryObject& dictionary = *image.Dictionary;
  switch (compression) {
    case 1: {
      image.Data = pspdf::PackBitsAll(pspdf::GatherBitRows(page, nullptr));
      auto filters = std::make_unique<TPVPDFArrayObject>();
      filters->Add(Name("RunLengthDecode"));
      dictionary.Add("Filter", std::move(filters));
      if (image.Data.empty()) return false;
      break;
    }
    case 2:
    case 3: {
      TMemoryStream code;
      if (!pspdf::EncodeCCITTPage(page, compression == 2, &code, aborting)) return false;
      image.Data = BytesOf(code);
      dictionary.Add("Filter", Name("CCITTFaxDecode"));
      dictionary.Add("DecodeParms", CCITTParameters(page, compression == 2));
      break;
    }
    case 5:
      if (!LZWRows(page, params.TIFF_LZWCompress, image.Data)) return false;
      dictionary.Add("Filter", Name("LZWDecode"));
      break;
    default:
      // In pv1g and in a 1-bit /DeviceGray image alike a set bit is white: the rows go as they
      // are.
      image.Data = pspdf::GatherBitRows(page, nullptr);
      if (image.Data.empty()) return false;
      break;
  }
  dictionary.Add("ColorSpace", Name("DeviceGray"));
  dictionary.Add("BitsPerComponent", Number(1));
  return true;
}

// Uncompressed colour data of the one-page writer, read from the page's rows while the file is
// written, red and blue exchanged a row at a time: the page outlives the document there, and a
// copy of the whole image in Data would cost its memory and a pass of its own.
class ColorRowsImage : public TPVPDFStreamObject {
 public:
  // The page, kept alive by owned when it is a private copy.
  ColorRowsImage(TPVBitmap& page, std::unique_ptr<TPVBitmap> owned)
      : page_(page), owned_(std::move(owned)) {}

 protected:
  int64_t BodyLength() const override { return RowBytes() * page_.GetHeight(); }

  void WriteData(TStream* stream) override {
    TPVDataAccessScope access(page_, pvdRead);
    const int64_t rowBytes = RowBytes();
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (int32_t y = 0; y < page_.GetHeight(); ++y) {
      CopySwapRB(row.data(), page_.GetScanline(y), page_.GetWidth());
      // One Write moves at most 2 GB.
      constexpr int64_t kChunk = 1 << 30;
      for (int64_t done = 0; done < rowBytes; done += kChunk) {
        const auto count = static_cast<int32_t>(std::min(kChunk, rowBytes - done));
        if (stream->Write(row.data() + done, count) != count)
          throw EWriteError("Stream write error");
      }
    }
  }

 private:
  int64_t RowBytes() const { return int64_t{page_.GetWidth()} * 3; }

  TPVBitmap& page_;
  std::unique_ptr<TPVBitmap> owned_;
};

// Whether a colour page's data is written as it is, red and blue exchanged.
bool UncompressedColor(uint8_t compression) { return compression != 4 && compression != 5; }

// A colour image's data and filter entries; false when they cannot be made. With rowsAtWrite
// the image is a ColorRowsImage, which writes uncompressed data itself.
bool CodeColorImage(TPVPDFStreamObject& image, TPVBitmap& page, uint8_t compression,
                    bool rowsAtWrite, TIOParamsVals& params, TPVProgressRecord& progress) {
  TPVPDFDictionaryObject& dictionary = *image.Dictionary;
  if (compression == 5) {
    if (!LZWRows(page, params.TIFF_LZWCompress, image.Data)) return false;
    dictionary.Add("Filter", Name("LZWDecode"));
    dictionary.Add("ColorSpace", Name("DeviceRGB"));
  } else if (compression == 4) {
    TMemoryStream jpeg;
    if (!pspdf::WritePageJPEG(&jpeg, page, params, progress)) return false;
    image.Data = BytesOf(jpeg);
    dictionary.Add("Filter", Name("DCTDecode"));
    dictionary.Add("ColorSpace",
                   Name(pspdf::PageJPEGComponents(params) == 1 ? "DeviceGray" : "DeviceRGB"));
  } else {
    if (!rowsAtWrite) {
      const int64_t rowBytes = int64_t{page.GetWidth()} * 3;
      image.Data.resize(static_cast<size_t>(rowBytes * page.GetHeight()));
      for (int32_t y = 0; y < page.GetHeight(); ++y)
        CopySwapRB(image.Data.data() + rowBytes * y, page.GetScanline(y), page.GetWidth());
    }
    dictionary.Add("ColorSpace", Name("DeviceRGB"));
  }
  dictionary.Add("BitsPerComponent", Number(8));
  return true;
}

}  // namespace

PDFDocumentHandle BeginPDFDocument() {
  auto document = std::make_unique<TPDFDocument>();
  document->Catalog = CreatePDFCatalog(document->Objects);
  auto resources = std::make_unique<TPVPDFDictionaryObject>();
  // Every page refers to it; no container may free it.
  resources->Shared = true;
  auto procedures = std::make_unique<TPVPDFArrayObject>();
  procedures->Add(Name("PDF"));
  procedures->Add(Name("ImageB"));
  resources->Add("ProcSet", std::move(procedures));
  document->XObjects =
      resources->Add("XObject", std::make_unique<TPVPDFDictionaryObject>());
  document->Resources = AddPDFIndirectObject(document->Objects, std::move(resources));
  return document;
}

namespace {

// AddPDFPage; pageOutlivesDocument when the document is written before the caller's bitmap can
// change, so that uncompressed colour rows may be read from it then.
void AddPage(TPDFDocument* Handle, TPVBitmap& Bitmap, TIOParamsVals& Params,
             TPVProgressRecord& Progress, bool pageOutlivesDocument) {
  bool local = false;
  bool& aborting = Progress.Aborting != nullptr ? *Progress.Aborting : local;
  std::unique_ptr<TPVBitmap> copy;
  const bool placed = pspdf::PaperHasArea(Params.PDF_PaperWidth, Params.PDF_PaperHeight);
  TPVBitmap* page = Handle != nullptr && placed ? pspdf::PageBitmap(Bitmap, copy) : nullptr;
  if (page == nullptr) {
    aborting = true;
    return;
  }
  const bool oneBit = page->GetPixelFormat() == pv1g;
  Params.BitsPerSample = oneBit ? 1 : 8;
  Params.SamplesPerPixel = oneBit ? 1 : 3;
  if (oneBit && Params.PDF_Compression == 4) Params.PDF_Compression = 3;
  const uint8_t compression = pspdf::PDFPageCompression(oneBit, Params.PDF_Compression);

  const bool rowsAtWrite = pageOutlivesDocument && !oneBit && UncompressedColor(compression);
  std::unique_ptr<TPVPDFStreamObject> image;
  if (rowsAtWrite)
    image = std::make_unique<ColorRowsImage>(*page, std::move(copy));
  else
    image = std::make_unique<TPVPDFStreamObject>();
  {
    TPVDataAccessScope access(*page, pvdRead);
    const bool coded =
        oneBit ? CodeBitImage(*image, *page, compression, Params, aborting)
               : CodeColorImage(*image, *page, compression, rowsAtWrite, Params, Progress);
    if (!coded) {
      aborting = true;
      return;
    }
  }
  TPVPDFDictionaryObject& dictionary = *image->Dictionary;
  dictionary.Insert(0, "Type", Name("XObject"));
  dictionary.Insert(1, "Subtype", Name("Image"));
  dictionary.Add("Width", Number(page->GetWidth()));
  dictionary.Add("Height", Number(page->GetHeight()));
  TPVPDFStreamObject* listed = AddPDFIndirectObject(Handle->Objects, std::move(image));
  Handle->Images.push_back(listed);
  const std::string imageName = "lm" + std::to_string(Handle->Images.size());

  int32_t width = 0;
  int32_t height = 0;
  FitSizeInBox(page->GetWidth(), page->GetHeight(), Params.PDF_PaperWidth, Params.PDF_PaperHeight,
               width, height);
  const std::string text = "q\n" + std::to_string(width) + " 0 0 " + std::to_string(height) +
                           " 0 " + std::to_string(int64_t{Params.PDF_PaperHeight} - height) +
                           " cm\n/" + imageName + " Do\nQ";
  auto content = std::make_unique<TPVPDFStreamObject>(text.data(), text.size());
  Handle->Contents.push_back(AddPDFIndirectObject(Handle->Objects, std::move(content)));

  Handle->XObjects->Add(imageName, std::make_unique<TPVPDFRefObject>(listed->ObjectNumber, 0));
  auto mediaBox = std::make_unique<TPVPDFArrayObject>();
  for (const int64_t value : {int64_t{0}, int64_t{0}, int64_t{Params.PDF_PaperWidth},
                              int64_t{Params.PDF_PaperHeight}})
    mediaBox->Add(Number(value));
  CreatePDFPage(Handle->Objects, Handle->Pages, Handle->Resources, mediaBox.release(),
                Handle->Contents.back()->ObjectNumber);
}

}  // namespace

void AddPDFPage(TPDFDocument* Handle, TPVBitmap& Bitmap, TIOParamsVals& Params,
                TPVProgressRecord& Progress) {
  AddPage(Handle, Bitmap, Params, Progress, false);
}

bool EndPDFDocument(PDFDocumentHandle& Handle, TStream* Stream, TIOParamsVals& Params) {
  if (Handle == nullptr) return true;
  TPDFDocument& document = *Handle;
  CreatePDFPages(document.Objects, document.Pages);
  auto info = std::make_unique<TPVPDFDictionaryObject>();
  const std::pair<const char*, const std::string*> entries[] = {
      {"Title", &Params.PDF_Title},       {"Author", &Params.PDF_Author},
      {"Subject", &Params.PDF_Subject},   {"Keywords", &Params.PDF_Keywords},
      {"Creator", &Params.PDF_Creator},   {"Producer", &Params.PDF_Producer}};
  for (const auto& [key, value] : entries)
    if (!value->empty()) info->Add(key, std::make_unique<TPVPDFStringObject>(*value));
  info->Add("CreationDate",
            std::make_unique<TPVPDFStringObject>("D:" + pspdf::PDFDateText(pspdf::LocalNow())));
  const TPVPDFDictionaryObject* listed = AddPDFIndirectObject(document.Objects, std::move(info));
  DocumentOutput output(Stream);
  WritePDFHeader(&output);
  WritePDFObjects(&output, document.Objects);
  WritePDFXrefAndTrailer(&output, document.Objects, listed);
  Handle.reset();
  return !output.Failed;
}

void WritePDFStream(TStream* Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                    TPVProgressRecord& Progress) {
  bool local = false;
  bool& aborting = Progress.Aborting != nullptr ? *Progress.Aborting : local;
  PDFDocumentHandle document = BeginPDFDocument();
  const size_t pagesBefore = document->Pages.size();
  AddPage(document.get(), Bitmap, Params, Progress, true);
  // A page that could not be made leaves nothing worth writing.
  if (document->Pages.size() == pagesBefore) return;
  if (!EndPDFDocument(document, Stream, Params)) aborting = true;
}

void WritePDFForIO(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params,
                   TPVProgressRecord& Progress, const TPVMask* /*Mask*/) {
  RunInReaderBoundary(Progress, [&] { WritePDFStream(&Stream, Bitmap, Params, Progress); });
}

}  // namespace calmora
