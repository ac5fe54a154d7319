// The LZW coder of GIF image data: the variable-length-code decoder that fills the rows of a
// device-independent bitmap (bottom-up, or top-down as the frame bitmap keeps them; 1, 4 or 8
// bits per pixel, leftmost pixel in the high bits) and the encoder that codes bottom-up rows
// into data sub-blocks, with the interlaced row order both share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/graphic.h"
#include "platform/streams.h"

namespace calmora::gif {

// (stage, percent, message): what the coder reports while it works.
using TCoderProgress =
    std::function<void(platform::TProgressStage stage, int32_t percent, const std::string& message)>;

// Bytes of one DIB row of width pixels at bits per pixel.
int64_t DibStride(int64_t width, int32_t bits);

// The row after row in the GIF interlaced order (0, 8, 16, ... 4, 12, ... 2, 6, ... 1, 3, ...);
// pass moves on with it. After the last row of pass 3 the result is height or more.
int32_t NextInterlacedRow(int32_t row, int32_t height, int32_t& pass);

// Decodes the coded data (the minimum code size byte, the sub-blocks, the zero block) into the
// zero-filled pixel block of height rows of DibStride(width, dibBits) bytes. Never fails:
// corrupt data (a minimum code size outside 2..9, a code chain longer than 4096) sets corrupt
// and ends decoding; rows the codes do not reach stay 0. Pixels are masked to colorBits. The
// first row of the block is the bottom one unless topDown.
void DecodeFrameLzw(const uint8_t* data, int64_t size, int32_t width, int32_t height,
                    int32_t dibBits, bool interlaced, const TCoderProgress& progress,
                    bool& corrupt, uint8_t* pixels, int32_t colorBits, bool topDown = false);

// Codes the rows of the pixel block (1, 4 or 8 bits per pixel) into the stream: the minimum
// code size byte, sub-blocks of 255 bytes but the last, the zero block.
void EncodeFrameLzw(TStream& target, int32_t width, int32_t height, int32_t bits,
                    bool interlaced, const TCoderProgress& progress, const uint8_t* pixels);

}  // namespace calmora::gif
