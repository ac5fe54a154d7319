// Vector-object and layer files (kinds 25 to 27): loaded by an attached view of the kind that
// holds such content. A layer file without an attached view goes through the temporary view
// that the view's unit installs (LoadLayersWithoutViewProc) into the working bitmap, and a
// vector-object or combined file without a vector view through the one the vector view's unit
// installs (LoadObjectsWithoutViewProc); without those the load fails honestly.
#include <exception>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/view/view_services.h"
#include "imaging/io/load_save/load_save_names.h"
#include "imaging/io/load_save/view_page_limits.h"
#include "imaging/io/io_thread.h"
#include "imaging/io/load_save/finish_work_guard.h"
#include "imaging/io/pictavo_io.h"

namespace calmora {

namespace {

bool IsViewFileKind(TPVFileFormatId Kind) {
  return Kind == kFormatPVV || Kind == kFormatLayers || Kind == kFormatLayersAndObjects;
}

// The objects stand on a transparent white page as large as their extent. A file without
// objects (or whose objects lie wholly left of or above the origin) has no extent: it loaded
// soundly, and the page is left as it was. False when the page the extent asks for is larger
// than any image the library reads, or cannot be had.
bool PutObjectsOnTransparentPage(TPVView& View, TPictavoVectServices& Vect) {
  TRect extent;
  Vect.GetObjectsExtent(extent);
  TPVBitmap* page = View.GetPVBitmap();
  if (page == nullptr || extent.Right < 1 || extent.Bottom < 1) return true;
  if (!ViewPageFits(extent.Right, extent.Bottom)) return false;
  if (!page->Allocate(extent.Right, extent.Bottom, pv24RGB)) return false;
  page->Fill(0xFFFFFF);
  if (TPVBitmap* alpha = page->GetAlphaChannel()) alpha->Fill(0);
  return true;
}

}  // namespace

void TPictavoIO::LoadFromFilePVV(const std::u16string& FileName, TPVFileFormatId Kind) {
  if (HandedToWorker(TPVIOWorkKind::kFileIntProc,
                     [FileName, Kind](TPictavoIO& IO) { IO.RunViewFileLoad(FileName, Kind); }))
    return;
  RunViewFileLoad(FileName, Kind);
}

void TPictavoIO::RunViewFileLoad(const std::u16string& FileName, TPVFileFormatId Kind) {
  const TPVFinishWorkGuard finish(*this);
  // The kind is reported on every way out, before the finish event.
  struct TKindOnExit {
    TIOParamsVals& Params;
    const TPVFileFormatId Kind;
    ~TKindOnExit() { Params.FileType = Kind; }
  } const kindOnExit{*Params, Kind};
  BeginLoad();
  Aborting = false;
  auto* vect = dynamic_cast<TPictavoVectServices*>(AttachedPictavo);
  auto* view = dynamic_cast<TPictavoViewServices*>(AttachedPictavo);
  const std::string name = Utf8Of(FileName);
  bool loaded = false;
  const bool objectsKind = Kind == kFormatPVV || Kind == kFormatLayersAndObjects;
  if (Kind == kFormatPVV && vect != nullptr) {
    loaded = vect->LoadFromFilePVV(name);
    loaded = loaded && PutObjectsOnTransparentPage(*AttachedPictavo, *vect);
  } else if (Kind == kFormatLayers && view != nullptr) {
    loaded = view->LoadLayersFromFile(name);
  } else if (Kind == kFormatLayersAndObjects && vect != nullptr) {
    loaded = vect->LoadAllFromFile(name);
  } else if (WorkBitmap != nullptr && ((Kind == kFormatLayers && view == nullptr &&
                                        LoadLayersWithoutViewProc != nullptr) ||
                                       (objectsKind && LoadObjectsWithoutViewProc != nullptr))) {
    try {
      TPVWideFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
      loaded = Kind == kFormatLayers
                   ? LoadLayersWithoutViewProc(&file, *WorkBitmap)
                   : LoadObjectsWithoutViewProc(&file, Kind == kFormatLayersAndObjects,
                                                *WorkBitmap);
    } catch (const std::exception&) {
      loaded = false;
    }
    if (loaded) Update();
  }
  if (!loaded) Aborting = true;
}

void TPictavoIO::LoadFromStreamPVV(TStream* Stream, TPVFileFormatId Kind) {
  if (HandedToWorker(TPVIOWorkKind::kStreamIntProc,
                     [Stream, Kind](TPictavoIO& IO) { IO.RunViewStreamLoad(Stream, Kind); }))
    return;
  RunViewStreamLoad(Stream, Kind);
}

void TPictavoIO::RunViewStreamLoad(TStream* Stream, TPVFileFormatId Kind) {
  BeginLoad();
  auto* vect = dynamic_cast<TPictavoVectServices*>(AttachedPictavo);
  auto* view = dynamic_cast<TPictavoViewServices*>(AttachedPictavo);
  bool loaded = false;
  if (Stream != nullptr && IsViewFileKind(Kind)) {
    if (Kind == kFormatPVV && vect != nullptr) {
      loaded = vect->LoadFromStreamPVV(Stream);
    } else if (Kind == kFormatLayers && view != nullptr) {
      loaded = view->LoadLayersFromStream(Stream);
    } else if (Kind == kFormatLayersAndObjects && vect != nullptr) {
      loaded = vect->LoadAllFromStream(Stream);
    } else if (Kind == kFormatLayers && view == nullptr && LoadLayersWithoutViewProc != nullptr &&
               WorkBitmap != nullptr) {
      loaded = LoadLayersWithoutViewProc(Stream, *WorkBitmap);
      if (loaded) Update();
    } else if (Kind != kFormatLayers && LoadObjectsWithoutViewProc != nullptr &&
               WorkBitmap != nullptr) {
      loaded = LoadObjectsWithoutViewProc(Stream, Kind == kFormatLayersAndObjects, *WorkBitmap);
      if (loaded) Update();
    }
  }
  // The stream form tells only through the flag: it has no finish event.
  Aborting = !loaded;
  Params->FileType = Kind;
}

}  // namespace calmora
