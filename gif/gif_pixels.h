// A frame's two forms turned into each other: its coded data decoded into a BMP file in
// memory (which the frame bitmap loads), and its bitmap saved or colour-reduced to a BMP of 1,
// 4 or 8 bits and coded.
#pragma once

#include <cstdint>

#include "gif/gif_image.h"
#include "gif/gif_lzw.h"

namespace calmora::gif {

// The frame's pixels as a BMP file in the stream (emptied first, rewound at the end). A frame
// that is empty, larger than its coded bytes could fill, or whose pixels memory cannot hold
// leaves the stream empty and is marked DataCorrupt. Colour bits outside 1..8 fail with
// "Wrong number of colors; must be a power of 2".
void DecodeToDib(TGIFFrame& frame, TMemoryStream& stream);
// The most pixels that size coded bytes can produce (every code one pixel longer than the one
// before, as far as the table allows).
int64_t MostPixelsFromCodes(int64_t size);
// Codes the frame bitmap into the frame's coded data and colours ("No GIF Data to write"
// without a bitmap).
void EncodeFrame(TGIFFrame& frame);
// The same from a BMP of 1, 4 or 8 bits in the stream ("GIF image encoding error" else).
void EncodeFromDib(TGIFFrame& frame, TMemoryStream& stream);
// The image's progress event as a coder progress report.
TCoderProgress ReportCoderProgress(TGIFImage* image);

}  // namespace calmora::gif
