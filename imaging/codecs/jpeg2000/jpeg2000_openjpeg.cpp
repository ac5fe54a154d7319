// OpenJPEG's stream callbacks over TStream and its quiet message handlers.
#include "imaging/codecs/jpeg2000/jpeg2000_openjpeg.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "imaging/base/streams/streams.h"

namespace calmora {

namespace {

// What the callbacks work on; the library frees it with the stream.
struct StreamAccess {
  // Borrowed: the library stream never closes or frees the caller's stream.
  TStream* Stream = nullptr;
  // SeekTo adds the library's positions to Base, so the library's offset 0 is where the stream
  // stood. With Base 100, position 12 seeks to 112.
  int64_t Base = 0;  // the stream's position when the library stream was made
};

constexpr OPJ_SIZE_T kEndOfData = static_cast<OPJ_SIZE_T>(-1);

OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* access = static_cast<StreamAccess*>(user);
  // TStream reads take an int32_t count, so a larger request is capped at its maximum and the
  // library asks again for the rest.
  const auto wanted = static_cast<int32_t>(
      std::min<OPJ_SIZE_T>(count, static_cast<OPJ_SIZE_T>(std::numeric_limits<int32_t>::max())));
  const int32_t got = access->Stream->Read(buffer, wanted);
  // The library takes (size_t) -1 as the end of the data, never 0.
  return got > 0 ? static_cast<OPJ_SIZE_T>(got) : kEndOfData;
}

OPJ_SIZE_T WriteBytes(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* access = static_cast<StreamAccess*>(user);
  OPJ_SIZE_T written = 0;
  auto* bytes = static_cast<const uint8_t*>(buffer);
  // A write may take fewer bytes than asked, so it loops. A stall after some bytes reports the
  // partial count; a stall at once reports the end marker.
  while (written < count) {
    const auto chunk = static_cast<int32_t>(std::min<OPJ_SIZE_T>(
        count - written, static_cast<OPJ_SIZE_T>(std::numeric_limits<int32_t>::max())));
    const int32_t done = access->Stream->Write(bytes + written, chunk);
    if (done <= 0) return written > 0 ? written : kEndOfData;
    written += static_cast<OPJ_SIZE_T>(done);
  }
  return written;
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* user) {
  auto* access = static_cast<StreamAccess*>(user);
  const int64_t from = access->Stream->GetPosition();
  const int64_t to = access->Stream->Seek(count, soCurrent);
  // Reports the distance actually moved, taken from the positions before and after. From 50,
  // skipping 20 to 70 gives 20.
  return to < 0 ? -1 : static_cast<OPJ_OFF_T>(to - from);
}

OPJ_BOOL SeekTo(OPJ_OFF_T position, void* user) {
  auto* access = static_cast<StreamAccess*>(user);
  // Succeeds only when the stream lands exactly on the target, so a seek past the stream's reach
  // fails.
  if (position < 0) return OPJ_FALSE;
  const int64_t target = access->Base + position;
  return access->Stream->Seek(target, soBeginning) == target ? OPJ_TRUE : OPJ_FALSE;
}

void FreeAccess(void* user) { delete static_cast<StreamAccess*>(user); }

void Quiet(const char*, void*) {}

TOpenJPEGStream MakeStream(TStream* stream, bool input) {
  TOpenJPEGStream made(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE));
  if (!made) return made;
  auto* access = new StreamAccess{stream, stream->GetPosition()};
  // Hands FreeAccess to the library, which deletes the StreamAccess when the stream is destroyed.
  opj_stream_set_user_data(made.get(), access, FreeAccess);
  if (input) {
    // Clamped at 0 for a position past the end. A size of 1000 from Base 200 gives 800 bytes.
    const int64_t length = std::max<int64_t>(0, stream->GetSize() - access->Base);
    opj_stream_set_user_data_length(made.get(), static_cast<OPJ_UINT64>(length));
    opj_stream_set_read_function(made.get(), ReadBytes);
  } else {
    opj_stream_set_write_function(made.get(), WriteBytes);
  }
  opj_stream_set_skip_function(made.get(), SkipBytes);
  opj_stream_set_seek_function(made.get(), SeekTo);
  return made;
}

}  // namespace

TOpenJPEGStream OpenJPEGReadStream(TStream* Stream) { return MakeStream(Stream, true); }

TOpenJPEGStream OpenJPEGWriteStream(TStream* Stream) { return MakeStream(Stream, false); }

void SilenceOpenJPEG(opj_codec_t* Codec) {
  // The same do-nothing handler serves all three kinds of message.
  opj_set_info_handler(Codec, Quiet, nullptr);
  opj_set_warning_handler(Codec, Quiet, nullptr);
  opj_set_error_handler(Codec, Quiet, nullptr);
}

}  // namespace calmora
