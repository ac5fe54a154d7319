// The family's own link to OpenJPEG: library streams that read and write a TStream through
// callbacks (no scratch files), message handlers that keep the library quiet, and owners
// that free codecs, streams and images the way the library allocated them.
#pragma once

#include <openjpeg.h>

#include <memory>

namespace calmora {

class TStream;

struct OpenJPEGStreamFree {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct OpenJPEGCodecFree {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct OpenJPEGImageFree {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using TOpenJPEGStream = std::unique_ptr<opj_stream_t, OpenJPEGStreamFree>;
using TOpenJPEGCodec = std::unique_ptr<opj_codec_t, OpenJPEGCodecFree>;
using TOpenJPEGImage = std::unique_ptr<opj_image_t, OpenJPEGImageFree>;

// A library stream over the caller's stream from its position: reading to its end, or
// writing (positions count from where the stream stood). The caller's stream stays open.
TOpenJPEGStream OpenJPEGReadStream(TStream* Stream);
TOpenJPEGStream OpenJPEGWriteStream(TStream* Stream);

// Installs handlers that drop the library's information, warnings and errors: failures are
// reported through the results of its calls, never on the console.
void SilenceOpenJPEG(opj_codec_t* Codec);

}  // namespace calmora
