// LibRaw's decoding in a child process. LibRaw's parsers and unpackers can be driven out of
// bounds by damaged files (its identification crashed under fuzzing), so the whole decode runs
// in a fork of the caller: identification, unpacking, colour scaling, interpolation, colour
// conversion and our output stage. The child sends framed records over a pipe (raw_decode.h);
// the parent relays progress, stops a child that stays quiet too long or whose caller asked to
// stop, and reaps it on every path.
#include <fcntl.h>
#include <libraw/libraw.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/codecs/raw/raw_codec.h"
#include "imaging/codecs/raw/raw_data_stream.h"
#include "imaging/codecs/raw/raw_decode.h"

#if defined(__SANITIZE_ADDRESS__)
#define CALMORA_RAW_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define CALMORA_RAW_SANITIZED 1
#endif
#endif
#ifndef CALMORA_RAW_SANITIZED
#define CALMORA_RAW_SANITIZED 0
#endif

// Set by a sanitizer runtime, when one is linked in.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace calmora {

namespace {

// Far beyond the longest quiet stretch of a real decode (interpolating a large image between
// two progress stages), even on a loaded machine under the sanitizers.
constexpr int32_t kDefaultQuietLimitMs = 120000;

std::atomic<int32_t> quietLimitMs{kDefaultQuietLimitMs};
std::atomic<raw_testing::TChildHook> childHook{nullptr};
std::atomic<int32_t> lastChild{0};

// ---- The child ----

class RecordWriter {
 public:
  explicit RecordWriter(int channel) : channel_(channel) {}

  bool Send(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
      const ssize_t sent = ::write(channel_, bytes, size);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return false;
      bytes += sent;
      size -= static_cast<size_t>(sent);
    }
    return true;
  }
  static void Put32(std::vector<uint8_t>& out, int32_t value) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
  }
  bool Progress(int32_t percent) {
    if (percent <= lastPercent_) return true;
    lastPercent_ = percent;
    std::vector<uint8_t> record{raw_wire::kProgress};
    Put32(record, percent);
    return Send(record.data(), record.size());
  }

 private:
  int channel_;
  int32_t lastPercent_ = -1;
};

// The reader's milestones: 70 once the colours are scaled, 85 after the conversion to RGB,
// 90 after the output stage; LibRaw's earlier stages share what comes before.
int ProgressOfStage(LibRaw_progress stage) {
  switch (stage) {
    case LIBRAW_PROGRESS_LOAD_RAW: return 30;
    case LIBRAW_PROGRESS_RAW2_IMAGE: return 50;
    case LIBRAW_PROGRESS_SCALE_COLORS: return 70;
    case LIBRAW_PROGRESS_INTERPOLATE: return 75;
    case LIBRAW_PROGRESS_CONVERT_RGB: return 85;
    default: return 0;
  }
}

int OnLibRawProgress(void* data, LibRaw_progress stage, int /*iteration*/, int /*expected*/) {
  auto* writer = static_cast<RecordWriter*>(data);
  const int percent = ProgressOfStage(stage);
  // The parent is gone: stop LibRaw where it stands.
  if (percent > 0 && !writer->Progress(percent)) return 1;
  return 0;
}

void PutText(std::vector<uint8_t>& out, const char* text) {
  char padded[raw_wire::kTextBytes] = {};
  std::strncpy(padded, text, raw_wire::kTextBytes - 1);
  out.insert(out.end(), padded, padded + raw_wire::kTextBytes);
}

int32_t RepeatOf(double ratio) {
  if (!(ratio > 0) || !std::isfinite(ratio)) return 1;
  const double rounded = std::round(ratio >= 1 ? ratio : 1.0 / ratio);
  return static_cast<int32_t>(std::clamp(rounded, 1.0, 1000.0));
}

// LibRaw with the reader's red and blue scales on the channel multipliers it settled on. The
// camera's and the automatic white balance replace LibRaw's daylight multipliers inside its
// colour scaling, so scales put on those beforehand would be lost; here they act on whatever
// multipliers that step chose, with any white balance or none.
class ScaledLibRaw final : public LibRaw {
 public:
  ScaledLibRaw(double redScale, double blueScale)
      : LibRaw(LIBRAW_OPTIONS_NONE),
        redScale_(static_cast<float>(redScale)),
        blueScale_(static_cast<float>(blueScale)) {}

 protected:
  void scale_colors_loop(float multipliers[4]) override {
    // LibRaw keeps its smallest multiplier at the sensor's full range, so that a saturated
    // site stays saturated in every channel; the scaled set is brought back to that smallest
    // value as LibRaw does with multipliers given outright.
    const float scales[4] = {redScale_, 1, blueScale_, 1};
    float leastBefore = 0, leastAfter = 0;
    for (int c = 0; c < 4; ++c) {
      const float scaled = multipliers[c] * scales[c];
      if (multipliers[c] > 0 && (leastBefore == 0 || multipliers[c] < leastBefore))
        leastBefore = multipliers[c];
      if (scaled > 0 && (leastAfter == 0 || scaled < leastAfter)) leastAfter = scaled;
      multipliers[c] = scaled;
    }
    if (leastAfter > 0)
      for (int c = 0; c < 4; ++c) multipliers[c] *= leastBefore / leastAfter;
    LibRaw::scale_colors_loop(multipliers);
  }

 private:
  float redScale_;
  float blueScale_;
};

// The output rows, each a record, gathered into writes of about a megabyte: one write per row
// would hand the processor between child and parent a few rows at a time.
template <class Sample>
bool SendRows(RecordWriter& writer, const ushort (*image)[4], const uint16_t* brightness,
              const double* curve, int32_t decodedWidth, int32_t outWidth, int32_t outHeight,
              int32_t trim) {
  constexpr double kMost = sizeof(Sample) == 2 ? 65535.0 : 255.0;
  const size_t recordBytes = 1 + static_cast<size_t>(outWidth) * 3 * sizeof(Sample);
  const size_t perWrite = std::max<size_t>(1, (size_t{1} << 20) / recordBytes);
  std::vector<uint8_t> records(recordBytes * perWrite);
  size_t held = 0;
  for (int32_t y = 0; y < outHeight; ++y) {
    uint8_t* out = records.data() + held * recordBytes;
    *out++ = raw_wire::kRow;
    const int64_t first = int64_t{y + trim} * decodedWidth + trim;
    for (int32_t x = 0; x < outWidth; ++x) {
      const int64_t i = first + x;
      const double factor = curve[brightness[i]];
      for (int c = 0; c < 3; ++c) {
        // Truncation towards zero and the cap, as min(trunc(value), most) gives them; the
        // conversion through 64 bits keeps what a negative brightness setting made before.
        const double value = image[i][c] * factor;
        const auto sample = value >= kMost ? static_cast<uint32_t>(kMost)
                                           : static_cast<uint32_t>(static_cast<int64_t>(value));
        *out++ = static_cast<uint8_t>(sample);
        if constexpr (sizeof(Sample) == 2) *out++ = static_cast<uint8_t>(sample >> 8);
      }
    }
    if (++held == perWrite || y + 1 == outHeight) {
      if (!writer.Send(records.data(), held * recordBytes)) return false;
      held = 0;
    }
  }
  return true;
}

}  // namespace

void RunCameraRawDecode(int Channel, TStream* Stream, const TRawDecodeSettings& Settings,
                        bool ParamsOnly) {
  RecordWriter writer(Channel);
  const auto raw = std::make_unique<ScaledLibRaw>(Settings.RedScale, Settings.BlueScale);
  libraw_output_params_t& o = raw->imgdata.params;
  o.four_color_rgb = Settings.FourColorRGB ? 1 : 0;
  o.use_auto_wb = Settings.AutoWB ? 1 : 0;
  o.use_camera_wb = Settings.CameraWB ? 1 : 0;
  o.user_qual = 0;        // quick (bilinear) interpolation
  o.user_flip = 0;        // no turning: the caller turns by the EXIF orientation
  o.use_fuji_rotate = 0;  // the Super CCD rotation and the repeats are ours
  o.shot_select = 0;
  o.half_size = 0;
  raw->set_progress_handler(OnLibRawProgress, &writer);
  TPVRawDataStream data(Stream);
  int result = raw->open_datastream(&data);
  const libraw_image_sizes_t& s = raw->imgdata.sizes;
  const libraw_iparams_t& id = raw->imgdata.idata;
  if (result == LIBRAW_SUCCESS && id.is_foveon != 0) result = LIBRAW_FILE_UNSUPPORTED;
  const bool filters = id.filters != 0;
  const bool half = Settings.HalfSize && filters;
  // A colour-filter pattern that remains is interpolated, and the edge pixels are not.
  const int32_t trim = filters && !half ? 1 : 0;
  const int32_t shrink = half ? 1 : 0;
  const int32_t decodedWidth = (s.width + shrink) >> shrink;
  const int32_t decodedHeight = (s.height + shrink) >> shrink;
  const int32_t outWidth = decodedWidth - 2 * trim;
  const int32_t outHeight = decodedHeight - 2 * trim;
  if (result == LIBRAW_SUCCESS && !ParamsOnly &&
      (outWidth < 1 || outHeight < 1 || int64_t{decodedWidth} * decodedHeight > kRawMostPixels))
    result = LIBRAW_TOO_BIG;
  const double aspect = s.pixel_aspect;
  std::vector<uint8_t> header{raw_wire::kHeader};
  RecordWriter::Put32(header, result);
  PutText(header, id.make);
  PutText(header, id.model);
  PutText(header, raw->imgdata.color.model2);
  RecordWriter::Put32(header, s.width);
  RecordWriter::Put32(header, s.height);
  header.push_back(filters ? 1 : 0);
  header.push_back(id.is_foveon != 0 ? 1 : 0);
  header.push_back(raw->is_fuji_rotated() != 0 ? 1 : 0);
  RecordWriter::Put32(header, aspect >= 1 ? RepeatOf(aspect) : 1);
  RecordWriter::Put32(header, aspect < 1 ? RepeatOf(aspect) : 1);
  RecordWriter::Put32(header, outWidth);
  RecordWriter::Put32(header, outHeight);
  RecordWriter::Put32(header, Settings.Sixteen ? 16 : 8);
  if (!writer.Send(header.data(), header.size()) || result != LIBRAW_SUCCESS || ParamsOnly) return;

  o.half_size = half ? 1 : 0;
  data.WatchForMissingData();
  const int errorsBefore = raw->error_count();
  if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS) return;
  // LibRaw reports corrupt pixel data (through its count of data errors) and goes on, as it
  // does past missing data: what it made is no picture of the file.
  if (raw->error_count() != errorsBefore || data.DataWasMissing()) return;
  if (raw->imgdata.image == nullptr || s.iwidth != decodedWidth || s.iheight != decodedHeight)
    return;
  writer.Progress(85);

  // The output stage: brightness, white point, curve, rows.
  const ushort(*image)[4] = raw->imgdata.image;
  const int64_t pixels = int64_t{decodedWidth} * decodedHeight;
  // Every entry is written before it is read: no zeroing of a large buffer.
  const std::unique_ptr<uint16_t[]> brightness(new uint16_t[static_cast<size_t>(pixels)]);
  std::vector<uint32_t> histogram(kRawHistogramBins, 0);
  RawBrightnessRun(image, pixels, brightness.get(), histogram.data());
  const bool fuji = std::strcmp(id.make, "FUJIFILM") == 0;
  const double white = RawWhitePoint(histogram, pixels, fuji ? 0.005 : 0.01);
  const std::vector<double> curve =
      RawOutputCurve(white, Settings.Gamma, Settings.Bright, Settings.Sixteen);
  const bool sent = Settings.Sixteen
                        ? SendRows<uint16_t>(writer, image, brightness.get(), curve.data(),
                                             decodedWidth, outWidth, outHeight, trim)
                        : SendRows<uint8_t>(writer, image, brightness.get(), curve.data(),
                                            decodedWidth, outWidth, outHeight, trim);
  if (!sent) return;
  writer.Progress(90);
  const uint8_t end = raw_wire::kEnd;
  writer.Send(&end, 1);
}

namespace {

// ---- The parent ----

// A crash in the child ends it at once: no handler of the caller's (a crash reporter, a
// sanitizer's report, a fuzzer's artefact writer) is to act on the child's behalf.
[[noreturn]] void ChildMain(int channel, TStream* stream, const TRawDecodeSettings& settings,
                            bool paramsOnly) {
  for (const int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) ::signal(fault, SIG_DFL);
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  const int quiet = ::open("/dev/null", O_WRONLY);
  if (quiet >= 0) {
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
  }
#if !CALMORA_RAW_SANITIZED
  // A bound on what a hostile file can make LibRaw take (the sanitizers reserve their own
  // address space up front, so the bound is set only without them).
  const rlimit most{rlim_t{6} << 30, rlim_t{6} << 30};
  ::setrlimit(RLIMIT_AS, &most);
#endif
  if (const raw_testing::TChildHook hook = childHook.load(); hook != nullptr) hook(channel);
  try {
    RunCameraRawDecode(channel, stream, settings, paramsOnly);
  } catch (...) {
  }
  ::_exit(0);
}

// Exactly Size bytes from the channel, each piece within the quiet limit.
bool ReceiveFromChild(int channel, void* buffer, size_t size) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  const int32_t limit = quietLimitMs.load();
  while (size > 0) {
    pollfd waiting{channel, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, limit);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = ::read(channel, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// Stops and reaps the child on every path out of the parent's side.
class ChildGuard {
 public:
  ChildGuard(pid_t child, int channel) : child_(child), channel_(channel) {}
  ~ChildGuard() {
    ::close(channel_);
    ::kill(child_, SIGKILL);
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ChildGuard(const ChildGuard&) = delete;
  ChildGuard& operator=(const ChildGuard&) = delete;

 private:
  pid_t child_;
  int channel_;
};

}  // namespace

bool DecodeCameraRawInChild(TStream* Stream, const TRawDecodeSettings& Settings, bool ParamsOnly,
                            TPVProgressRecord& Progress, TRawDecodeHeader& Header,
                            TPVBitmap& Bitmap) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  // Room for a whole write of rows, so the child runs on while the parent takes the last ones;
  // a system that refuses the size keeps its default and is only slower.
  ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    ChildMain(ends[1], Stream, Settings, ParamsOnly);
  }
  ::close(ends[1]);
  if (child < 0) {
    ::close(ends[0]);
    return false;
  }
  lastChild.store(static_cast<int32_t>(child));
  const ChildGuard guard(child, ends[0]);
  const int channel = ends[0];
  const TRawRecordSource source = [channel](void* buffer, size_t size) {
    return ReceiveFromChild(channel, buffer, size);
  };
  return ReceiveRawDecode(source, ParamsOnly, Progress, Header, Bitmap);
}

namespace raw_testing {
void SetChildHook(TChildHook Hook) { childHook.store(Hook); }
void SetQuietLimitMilliseconds(int32_t Milliseconds) {
  quietLimitMs.store(Milliseconds > 0 ? Milliseconds : kDefaultQuietLimitMs);
}
int32_t LastChildId() { return lastChild.load(); }
}  // namespace raw_testing

}  // namespace calmora
