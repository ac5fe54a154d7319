// The steps of single formats around their reader or writer, named by those formats'
// descriptions: the PNG background, the layers of a Photoshop document, the icon sizes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "imaging/base/defs.h"

namespace calmora {

class TPictavoIO;
class TPVBitmap;
class TIOParamsVals;
class TStream;

// A PNG file without a background chunk keeps the background in force: the file load offers
// it to the reader first. Every PNG load then makes the reader's background the component's.
void OfferPNGBackground(TPictavoIO& IO, bool FromFile);
void TakePNGBackground(TPictavoIO& IO, bool FromFile);

// A load that brings its layers in place of an image view's clears them first.
void ClearLayersForPSD(TPictavoIO& IO, bool FromFile);
// A layered view's document is written as the composite of all its layers.
bool PSDCompositeOfView(TPictavoIO& IO, std::unique_ptr<TPVBitmap>& Picture);
// The read and write with the document's layers (into and out of an attached image view).
int32_t ReadPSDForComponent(TPictavoIO& IO, TStream& Stream, TPVProgressRecord& Progress);
void WritePSDForComponent(TPictavoIO& IO, TStream& Stream, TPVBitmap& Picture,
                          TPVProgressRecord& Progress);

// The icon writer writes every size it is given: for the save's length it is given only the
// leading entries up to the first zero width, the rest (with their bit counts) cleared.
void WithLeadingIconSizes(TIOParamsVals& Params, const std::function<void()>& Write);

}  // namespace calmora
