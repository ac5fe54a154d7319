// A frame's two forms turned into each other: its coded data decoded into a BMP file in
// memory (which the frame bitmap loads), and its bitmap saved or colour-reduced to a BMP of 1,
// 4 or 8 bits and coded.
#pragma once

#include <cstdint>

#include "gif/gif_image.h"
#include "gif/gif_lzw.h"

namespace calmora::gif {

// The frame's pixels decoded straight into the bitmap, which becomes pfDevice unless it is
// monochrome, and the frame's key mask made for it. A frame that is empty, larger than its
// coded bytes could fill, or whose indexed pixels or key mask memory cannot hold leaves the
// bitmap empty and the frame without a mask, and is marked DataCorrupt; when only the
// pfDevice copy cannot be had, the bitmap keeps its indexed pixels. Colour bits outside 1..8
// fail with "Wrong number of colors; must be a power of 2" before anything is changed.
void DecodeToBitmap(TGIFFrame& frame, TBitmap& bitmap);
// The frame's pixels as a BMP file in the stream (emptied first, rewound at the end); the
// frame's key mask is left as it is. Failures as for DecodeToBitmap, with the stream left
// empty.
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
