// What a Photoshop document load and save do with the layers of an attached image view,
// around the one load and save sequence of the I/O component.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/base/defs.h"

namespace calmora {

class TPVBitmap;
class TPVView;
class TIOParamsVals;
class TPictavoViewServices;
class TPVLayerServices;
class TStream;

// A load that brings its layers in place of the view's (PSD_LoadLayers and PSD_ReplaceLayers)
// clears them first; nothing happens without an image view attached.
void ClearLayersBeforePSDLoad(TPVView* Attached, const TIOParamsVals& Params);

// The layers of the view a save writes: all of them but a canvas base a load put under them
// (a locked, wholly transparent layer 0 at the origin, below other layers).
std::vector<TPVLayerServices*> PSDLayersOfView(TPictavoViewServices& View);

// The composite a save writes in place of the working bitmap when an image view is attached:
// its layers drawn over white on layer 0's image (the document's canvas) into one bitmap in
// memory, in the format that holds every written layer's colours (PSDDocumentFormat over the
// bottom written layer; a palette document keeps that layer's palette). Null when the layers
// draw nothing or cannot take that format.
std::unique_ptr<TPVBitmap> PSDSaveComposite(TPictavoViewServices& View);

// The load's read: the document into Work and, with PSD_LoadLayers, its layers into a list
// of their own. With an image view attached the layers become the view's (layer 0 when
// PSD_ReplaceLayers, else added; a first layer that is not the whole canvas, off the origin
// or of another size, gets a locked transparent base of the image's size below it);
// otherwise a single layer's alpha becomes Work's, at the layer's place. The list is freed.
// Answers 1, 0 when the read aborted.
int32_t LoadPSDWithLayers(TPVView* Attached, TIOParamsVals& Params, TPVBitmap& Work,
                          TStream& Stream, TPVProgressRecord& Progress);

// The save's write: with an image view attached its layers and Picture (the composite),
// otherwise no layers and Picture (the working bitmap).
void SavePSDWithLayers(TPVView* Attached, TIOParamsVals& Params, TPVBitmap& Picture,
                       TStream& Stream, TPVProgressRecord& Progress);

}  // namespace calmora
