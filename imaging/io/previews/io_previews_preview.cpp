// TfIOPreviews::MakePreview: saves the source with the active page's values through the I/O
// component's stream save, shows the bytes it took and the image the saved file would give.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <memory>

#include "imaging/base/row_bits.h"
#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/previews/io_preview_pane.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/io/previews/io_previews.h"
#include "imaging/params/io_params.h"
#include "imaging/proc/component/pictavo_proc.h"

namespace calmora {
namespace {

constexpr char kNoResultCaption[] = "Result can not be shown but parameters may be entered";
// The hourglass while a preview runs, whatever way it ends.
class BusyCursor {
 public:
  // The override cursor is set here and restored in the destructor, so it is undone on every way
  // out of MakePreview, including an exception.
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  // Copying is deleted so that each set of the cursor is restored exactly once.
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// Maps each preview page to the format saved for it. The two JPEG, TIFF and GIF pages share a
// format, and a page value outside the listed cases gives kFormatUnknown.
TPVFileFormatId FormatOfPage(TPreviewPage page) {
  switch (page) {
    case TPreviewPage::kJPEG1:
    case TPreviewPage::kJPEG2:
      return kFormatJPEG;
    case TPreviewPage::kTIFF1:
    case TPreviewPage::kTIFF2:
      return kFormatTIFF;
    case TPreviewPage::kGIF1:
    case TPreviewPage::kGIF2:
      return kFormatGIF;
    case TPreviewPage::kBMP1:
      return kFormatBMP;
    case TPreviewPage::kPCX1:
      return kFormatPCX;
    case TPreviewPage::kPNG1:
      return kFormatPNG;
    case TPreviewPage::kTGA1:
      return kFormatTGA;
    case TPreviewPage::kJ20001:
      return kFormatJ2K;
  }
  return kFormatUnknown;
}

void SetDepth(TIOParamsVals& params, int32_t samples, int32_t bits) {
  params.SamplesPerPixel = samples;
  params.BitsPerSample = bits;
}

}  // namespace

// The active page's working values in a record of the preview's own (never the caller's).
void TfIOPreviews::LoadPreviewParams(TIOParamsVals& Target) const {
  // The dialog's Params are copied first, so every field the active page does not set keeps the
  // dialog's value, and only the page's own format fields are overridden.
  const TPreviewWorkingValues& w = Working;
  Target.Assign(&Params);
  switch (ActivePage()) {
    case TPreviewPage::kJPEG1:
    case TPreviewPage::kJPEG2:
      Target.JPEG_Quality = w.JPEGQuality;
      Target.JPEG_ColorSpace = w.JPEGColorSpace;
      // A working DCT method above 2 is not copied, so the value taken from Params stays.
      if (w.JPEGDCTMethod <= 2) Target.JPEG_DCTMethod = w.JPEGDCTMethod;
      Target.JPEG_OptimalHuffman = w.JPEGOptimalHuffman;
      Target.JPEG_Smoothing = w.JPEGSmoothing;
      Target.JPEG_Progressive = w.JPEGProgressive;
      break;
    case TPreviewPage::kJ20001:
      Target.J2000_Rate = w.J2000Rate;
      Target.J2000_ColorSpace = w.J2000ColorSpace;
      // JPEG 2000 is always previewed as 3 samples of 8 bits.
      SetDepth(Target, 3, 8);
      break;
    case TPreviewPage::kTIFF1:
    case TPreviewPage::kTIFF2:
      Target.TIFF_LZWDecompress = w.TIFFLZWDecompress;
      Target.TIFF_LZWCompress = w.TIFFLZWCompress;
      Target.TIFF_Compression = w.TIFFCompression;
      Target.TIFF_Photometric = w.TIFFPhotometric;
      SetDepth(Target, w.SamplesPerPixel, w.BitsPerSample);
      break;
    case TPreviewPage::kGIF1:
    case TPreviewPage::kGIF2:
      SetDepth(Target, 1, w.GIFBits);
      Target.GIF_Interlaced = w.GIFInterlaced;
      break;
    case TPreviewPage::kBMP1:
    case TPreviewPage::kPCX1: {
      const int32_t colors = ActivePage() == TPreviewPage::kBMP1 ? w.BMPColors : w.PCXColors;
      constexpr int32_t kDepths[5][2] = {{1, 1}, {1, 4}, {1, 8}, {3, 8}, {3, 8}};
      // The colour index picks a row of kDepths, and any index outside 0 to 4 falls back to row 3.
      // For example, index 1 gives 1 sample of 4 bits, while rows 3 and 4 both give 3 samples of 8
      // bits.
      const int32_t row = colors < 0 || colors > 4 ? 3 : colors;
      SetDepth(Target, kDepths[row][0], kDepths[row][1]);
      // Both compression values are copied, whichever of the two pages is active.
      Target.BMP_Compression = w.BMPCompression;
      Target.PCX_Compression = w.PCXCompression;
      break;
    }
    case TPreviewPage::kPNG1:
    case TPreviewPage::kTGA1: {
      const bool png = ActivePage() == TPreviewPage::kPNG1;
      const int32_t colors = png ? w.PNGColors : w.TGAColors;
      // Index 0 gives 1 sample of 1 bit, index 1 gives 1 sample of 8 bits, and 2 or more gives 3
      // samples of 8 bits. The PNG and TGA fields are all copied either way.
      SetDepth(Target, colors >= 2 ? 3 : 1, colors == 0 ? 1 : 8);
      Target.PNG_Interlaced = w.PNGInterlaced;
      Target.PNG_Filter = w.PNGFilter;
      Target.PNG_Compression = w.PNGCompression;
      Target.TGA_Compressed = w.TGACompressed;
      break;
    }
  }
}

// Replaces Result and ResultParams with empty objects, so nothing from an earlier preview stays on
// show.
void TfIOPreviews::ShowNoResult() {
  CompressedSizeLabel()->setText("---");
  setWindowTitle(kNoResultCaption);
  Pictavo2->Blank();
  Result = std::make_unique<TPVBitmap>();
  ResultParams = std::make_unique<TIOParamsVals>(nullptr);
}

void TfIOPreviews::MakePreview() {
  if (!Ready || Source == nullptr) return;
  BusyCursor busy;
  const TPVFileFormatId id = FormatOfPage(ActivePage());
  // The file and the picture shown are those of the I/O component's own stream save and
  // load, so they are what a save with these settings gives.
  TPictavoIO saver(nullptr);
  // Kept apart: a writer reports back into the record it saved with.
  TIOParamsVals previewParams(nullptr);
  LoadPreviewParams(previewParams);
  saver.Params->Assign(&previewParams);
  // The source's dither method is kept so that it can be restored after the save, whatever its
  // outcome.
  const TPVDitherMethod sourceDither = Source->DitherMethod;
  saver.SetAttachedBitmap(Source);
  saver.SetDefaultDitherMethod(static_cast<TPVDitherMethod>(DitherMethod));
  saver.OnProgress = [this](TObject*, int percent) { Pictavo1Progress(percent); };
  ProgressBase = 0;
  // JPEG and JPEG 2000 run a save and then a load, and each gets half of the bar. For example, the
  // load at 60% shows 60/2 + 50 = 80, while other formats map the save alone straight onto the
  // bar.
  const bool decoded = id == kFormatJPEG || id == kFormatJ2K;
  ProgressDivisor = decoded ? 2 : 1;
  bool made = false;
  int64_t bytes = 0;
  auto result = std::make_unique<TPVBitmap>();
  auto resultParams = std::make_unique<TIOParamsVals>(nullptr);
  try {
    // Lossy formats are saved to memory and read back, so the picture shows the coding's losses.
    // Other formats only have their bytes counted, and the source is then reduced to the saved
    // depth.
    if (decoded) {
      TMemoryStream stream;
      saver.SaveFormatToStream(id, &stream);
      bytes = stream.GetSize();
      // The stream is rewound so that the load starts at the first byte the save wrote.
      stream.Seek(0, soBeginning);
      ProgressBase = 50;
      if (!saver.Aborting) {
        TPictavoIO loader(nullptr);
        loader.SetAttachedBitmap(result.get());
        loader.OnProgress = saver.OnProgress;
        loader.LoadFormatFromStream(id, &stream);
        made = !loader.Aborting;
        // The result's record is the one the loader read from the saved bytes.
        resultParams->Assign(loader.Params.get());
      }
    } else {
      TNulStream counter;
      saver.SaveFormatToStream(id, &counter);
      bytes = counter.GetSize();
      if (!saver.Aborting) {
        made = result->Assign(Source);
        resultParams->Assign(&Params);
        if (made) ReduceLikeSaved(*result, *resultParams, previewParams);
      }
    }
  } catch (const std::exception&) {
    // Any exception from the save or load counts as no result, and the dither method is still
    // restored below.
    made = false;
  }
  // The dialog's dither method served the preview only: the caller's bitmap keeps its own.
  Source->DitherMethod = sourceDither;
  // A result also needs an unaborted save and a nonzero size, so a save that wrote 0 bytes shows
  // no result.
  made = made && !saver.Aborting && bytes > 0;
  ProgressBar1->setValue(0);
  if (!made) {
    ShowNoResult();
    return;
  }
  CompressedSizeLabel()->setText(SizeText(bytes));
  // The bitmap is moved into the member first, so the pointer handed to Pictavo2 refers to Result
  // rather than to a local that dies at return.
  Result = std::move(result);
  ResultParams = std::move(resultParams);
  Pictavo2->SetExternalBitmap(Result.get());
  Pictavo1ViewChange();
  // Only previews that produced a result are counted.
  ++PreviewCount;
}

// What a palette or grey format does to the colours: the result shows the saved depth.
void TfIOPreviews::ReduceLikeSaved(TPVBitmap& Image, TIOParamsVals& ImageParams,
                                   const TIOParamsVals& Saved) {
  TPictavoProc proc(nullptr);
  proc.AttachBitmap(&Image);
  const auto dither = static_cast<TPVDitherMethod>(DitherMethod);
  const int32_t samples = Saved.SamplesPerPixel;
  const int32_t bits = Saved.BitsPerSample;
  const TPVFileFormatId id = FormatOfPage(ActivePage());
  // For BMP and PCX the image is only reduced to the colour count when that count is 256 or less,
  // and no colour map is written to ImageParams.
  if (id == kFormatBMP || id == kFormatPCX) {
    const int32_t colors = CalcColorCount(bits, samples);
    if (colors <= 256) proc.ConvertTo(colors, dither);
    return;
  }
  const uint8_t photometric = id == kFormatTIFF ? Saved.TIFF_Photometric : 0;
  // An 8-bit single-sample grey TIFF is turned grey and carries no colour map.
  if (id == kFormatTIFF && (photometric == kPhotometricWhiteIsZero || photometric == kPhotometricBlackIsZero) &&
      bits == 8 && samples == 1) {
    proc.ConvertToGray();
    ImageParams.ColorMap.reset();
    ImageParams.ColorMapCount = 0;
    return;
  }
  // A TIFF with photometric CMYK or above is left as it is.
  if (id == kFormatTIFF && photometric >= kPhotometricCMYK) return;
  const int32_t colors = CalcColorCount(bits, samples);
  // Above 256 colours the image keeps its colours and any colour map in the record is dropped.
  if (colors > 256) {
    ImageParams.ColorMap.reset();
    ImageParams.ColorMapCount = 0;
    return;
  }
  // The map holds exactly colors entries, which ConvertToPalette fills, and ColorMapCount matches
  // that size.
  ImageParams.ColorMap = std::make_unique<TPVRGB[]>(static_cast<size_t>(colors));
  ImageParams.ColorMapCount = colors;
  proc.ConvertToPalette(colors, ImageParams.ColorMap.get(), dither);
}

void TfIOPreviews::Pictavo1Progress(int32_t Percent) {
  // The division is an integer division by 2 or 1, after which the base is added. ProgressTrace
  // keeps each value the bar ended up holding.
  ProgressBar1->setValue(Percent / ProgressDivisor + ProgressBase);
  ProgressTrace.push_back(ProgressBar1->value());
}

}  // namespace calmora
