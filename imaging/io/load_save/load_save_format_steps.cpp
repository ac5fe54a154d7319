// The single formats' steps around their reader or writer (see load_save_format_steps.h).
#include "imaging/io/load_save/load_save_format_steps.h"

#include "imaging/base/color_helpers.h"
#include "imaging/codecs/psd/psd_codec.h"
#include "imaging/core/view/view_services.h"
#include "imaging/io/load_save/load_save_psd.h"
#include "imaging/io/load_save/pictavo_io_codecs.h"
#include "imaging/io/pictavo_io.h"

namespace calmora {

// Only a load from a file offers the component's background to the reader; other loads leave the
// record's PNG background as it stands.
void OfferPNGBackground(TPictavoIO& IO, bool FromFile) {
  if (FromFile) IO.Params->PNG_Background = ColorToRGBRecord(IO.GetBackground());
}

// Red and blue are exchanged before the record's value is taken as a TColor.
void TakePNGBackground(TPictavoIO& IO, bool) {
  IO.SetBackground(static_cast<TColor>(SwapRedBlue(IO.Params->PNG_Background)));
}

void ClearLayersForPSD(TPictavoIO& IO, bool) {
  ClearLayersBeforePSDLoad(IO.GetAttachedPictavo(), *IO.Params);
}

// Without an attached layered view, this returns true and leaves Picture unchanged. Otherwise
// Picture is replaced by the view's composite, and false means no composite could be made.
bool PSDCompositeOfView(TPictavoIO& IO, std::unique_ptr<TPVBitmap>& Picture) {
  auto* layeredView = dynamic_cast<TPictavoViewServices*>(IO.GetAttachedPictavo());
  if (layeredView == nullptr) return true;
  Picture = PSDSaveComposite(*layeredView);
  return Picture != nullptr;
}

// The layered pair serves the table's row while that row is the codec's own; a codec put in
// the table for a scope (a test's fake) serves alone, without layers.
int32_t ReadPSDForComponent(TPictavoIO& IO, TStream& Stream, TPVProgressRecord& Progress) {
  // Comparing against ReadPSDForIO tells whether the table still holds the codec's own reader. Any
  // other non-null reader runs with no mask to keep, and a null one gives 0.
  const TPVCodecReader row = CodecOf(kFormatPSD).Read;
  if (row != ReadPSDForIO) {
    std::unique_ptr<TPVMask> mask;
    return row != nullptr ? row(Stream, *IO.GetWorkBitmap(), *IO.Params, false, Progress, mask)
                          : 0;
  }
  return LoadPSDWithLayers(IO.GetAttachedPictavo(), *IO.Params, *IO.GetWorkBitmap(), Stream,
                           Progress);
}

void WritePSDForComponent(TPictavoIO& IO, TStream& Stream, TPVBitmap& Picture,
                          TPVProgressRecord& Progress) {
  const TPVCodecWriter row = CodecOf(kFormatPSD).Write;
  // The same test as for reading: any writer other than the codec's own is called without layers,
  // and a null writer writes nothing.
  if (row != WritePSDForIO) {
    if (row != nullptr) row(Stream, Picture, *IO.Params, Progress, nullptr);
    return;
  }
  SavePSDWithLayers(IO.GetAttachedPictavo(), *IO.Params, Picture, Stream, Progress);
}

namespace {

// Holds the icon size list to its leading run of entries with a positive width. The constructor
// saves both arrays and clears every entry from the first zero-width one onward. For widths {32,
// 0, 16}, the run is one entry long, so entries 1 and 2 are cleared and 16 is not written. The
// destructor puts both saved arrays back.
class TLeadingIconSizes {
 public:
  explicit TLeadingIconSizes(TIOParamsVals& Params)
      : Params_(Params), Sizes_(Params.ICO_Sizes), BitCounts_(Params.ICO_BitCounts) {
    size_t leading = 0;
    while (leading < Sizes_.size() && Sizes_[leading].Width > 0) ++leading;
    for (size_t i = leading; i < Sizes_.size(); ++i) {
      Params.ICO_Sizes[i] = TICOSize{};
      Params.ICO_BitCounts[i] = 0;
    }
  }
  ~TLeadingIconSizes() {
    Params_.ICO_Sizes = Sizes_;
    Params_.ICO_BitCounts = BitCounts_;
  }
  // Copying is deleted because each copy would restore the saved arrays again when it is
  // destroyed.
  TLeadingIconSizes(const TLeadingIconSizes&) = delete;
  TLeadingIconSizes& operator=(const TLeadingIconSizes&) = delete;

 private:
  TIOParamsVals& Params_;
  const TICOSizes Sizes_;
  const TICOBitCounts BitCounts_;
};

}  // namespace

// Write sees only the leading sizes. The full lists come back when it returns, and also when it
// throws, since the destructor runs during unwinding.
void WithLeadingIconSizes(TIOParamsVals& Params, const std::function<void()>& Write) {
  const TLeadingIconSizes sizes(Params);
  Write();
}

}  // namespace calmora
