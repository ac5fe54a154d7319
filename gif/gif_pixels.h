// A frame's two forms turned into each other: its coded data decoded into a BMP file in
// memory (which the frame bitmap loads), and its bitmap saved or colour-reduced to a BMP of 1,
// 4 or 8 bits and coded.
#pragma once

#include <cstdint>

#include "gif/gif_image.h"
#include "gif/gif_lzw.h"

namespace calmora::gif {

// The most pixels a frame is decoded with (16384 x 16384): a file of a few bytes may name a
// frame of 65535 x 65535, and decoding one costs up to six bytes a pixel (indices, key mask,
// device copy) whatever its coded data holds.
inline constexpr int64_t kMostFramePixels = int64_t{1} << 28;

// The frame's pixels decoded straight into the bitmap, which becomes pfDevice unless it is
// monochrome, and the frame's key mask made for it. A frame that is empty, larger than
// kMostFramePixels, or whose indexed pixels or key mask memory cannot hold leaves the bitmap
// empty and the frame without a mask, and is marked DataCorrupt; when only the pfDevice copy
// cannot be had, the bitmap keeps its indexed pixels. A frame whose coded data ends early
// keeps its size, the rows the data does not reach at index 0. Colour bits outside 1..8 fail
// with "Wrong number of colors; must be a power of 2" before anything is changed.
void DecodeToBitmap(TGIFFrame& frame, TBitmap& bitmap);
// The frame's pixels as a BMP file in the stream (emptied first, rewound at the end); the
// frame's key mask is left as it is. Failures as for DecodeToBitmap, with the stream left
// empty.
void DecodeToDib(TGIFFrame& frame, TMemoryStream& stream);
// Codes the frame bitmap into the frame's coded data and colours ("No GIF Data to write"
// without a bitmap).
void EncodeFrame(TGIFFrame& frame);
// The same from a BMP of 1, 4 or 8 bits in the stream ("GIF image encoding error" else).
void EncodeFromDib(TGIFFrame& frame, TMemoryStream& stream);
// The image's progress event as a coder progress report.
TCoderProgress ReportCoderProgress(TGIFImage* image);

}  // namespace calmora::gif
