// Running LibRaw's decoding in a child process: the settings the reader hands over, the
// records the child sends back (raw_decode_records.cpp reads them), and the seams the tests
// use to make a child hang, crash or lie.
#pragma once

#include <cstdint>

#include "imaging/codecs/raw/raw_codec.h"

namespace calmora {

class TStream;

struct TRawDecodeSettings {
  double Gamma = 0.6;
  double Bright = 1.0;
  double RedScale = 1.0;
  double BlueScale = 1.0;
  bool FourColorRGB = false;
  bool AutoWB = false;
  bool CameraWB = false;
  bool HalfSize = false;
  bool Sixteen = false;
};

// The records, each a type byte and its little-endian fields.
namespace raw_wire {
inline constexpr uint8_t kProgress = 'P';  // int32 percent
inline constexpr uint8_t kHeader = 'H';    // the fields of TRawDecodeHeader, see below
inline constexpr uint8_t kRow = 'R';       // one output row: width x 3 samples, red first
inline constexpr uint8_t kEnd = 'E';       // every row was sent
inline constexpr int kTextBytes = 64;
// Header: int32 result; make, model, second model (64 bytes each, zero-padded); int32 sensor
// width and height; bytes colour filter, Foveon, Super CCD; int32 repeats across and down,
// output width and height, bits per sample.
inline constexpr int kHeaderBytes = 4 + 3 * kTextBytes + 8 + 3 + 20;
}  // namespace raw_wire

// Decodes the file at the stream's position in a child process, reading the records back:
// true with Header (and, unless ParamsOnly, Bitmap) filled; false when the file was not
// identified, the child failed, or Progress asked to stop. No child is left on any path; the
// stream's position is undefined afterwards (the caller restores it).
bool DecodeCameraRawInChild(TStream* Stream, const TRawDecodeSettings& Settings, bool ParamsOnly,
                            TPVProgressRecord& Progress, TRawDecodeHeader& Header,
                            TPVBitmap& Bitmap);

// The child's side: identifies, sends the header, and unless ParamsOnly decodes, runs the
// output stage and sends the rows over Channel. Returns when done; a failure ends the records
// early (the parent sees them short).
void RunCameraRawDecode(int Channel, TStream* Stream, const TRawDecodeSettings& Settings,
                        bool ParamsOnly);

namespace raw_testing {
// Runs in the child before it decodes (with its end of the channel); null for none.
using TChildHook = void (*)(int Channel);
void SetChildHook(TChildHook Hook);
// How long the parent waits for the child's next record before it stops the child.
void SetQuietLimitMilliseconds(int32_t Milliseconds);
// The process id of the last child started, for tests that check none is left.
int32_t LastChildId();
}  // namespace raw_testing

}  // namespace calmora
