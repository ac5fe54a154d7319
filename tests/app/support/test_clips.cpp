// Shaky test clips through ffmpeg's lavfi sources (see test_clips.h).
#include "tests/app/support/test_clips.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "tests/support/outside_tool.h"

namespace calmora::test {

namespace {

// Integer division truncates: a Shake of 8 gives 6 and a Shake of 5 gives 15 / 4 = 3. ClipShake
// and the crop expression built in MakeShakyClip both call this, so the predicted and the rendered
// vertical offsets agree.
int VerticalShake(const ClipOptions& options) { return options.Shake * 3 / 4; }

}  // namespace

// floor rounds negative offsets down, as ffmpeg's floor does, so the result is not a truncation
// toward zero. Example with Shake 8: frame 0 gives X = floor(8 * sin 0) = 0 and Y = floor(6 * sin
// 1) = floor(5.05) = 5.
ShakeOffset ClipShake(int frame, const ClipOptions& options) {
  // The same expressions the crop filter evaluates, in the same double arithmetic.
  return {static_cast<int>(std::floor(options.Shake * std::sin(frame * 2.1))),
          static_cast<int>(std::floor(VerticalShake(options) * std::sin(frame * 1.7 + 1)))};
}

bool MakeShakyClip(const std::string& path, const ClipOptions& options, std::string* log) {
  // floor(Shake * sin) stays within -Shake to +Shake, so the crop origin stays between 2 and 2 *
  // Shake + 2. With the texture 2 * margin wider and taller than the clip, the window never leaves
  // it.
  const int margin = options.Shake + 2;
  // Coarse noise scaled up gives a texture with detail at several sizes, which the
  // motion detection can lock on; sizes stay even for 4:2:0 video.
  const int textureWidth = (options.Width + 2 * margin + 1) / 2 * 2;
  // Adding 1 and halving rounds an odd size up to the next even one. With Width 160 and Shake 8
  // the margin is 10, and (160 + 20 + 1) / 2 * 2 = 180; a width of 161 gives 182.
  const int textureHeight = (options.Height + 2 * margin + 1) / 2 * 2;
  std::ostringstream graph;
  // The classic locale keeps numbers free of grouping marks and makes them use '.' for decimals,
  // whatever the global locale is, so ffmpeg can parse them.
  graph.imbue(std::locale::classic());
  // Looping the single first frame without end keeps the texture still. In the crop expressions, n
  // is ffmpeg's frame number, which ClipShake takes as `frame`.
  graph << "color=c=gray:s=" << std::max(8, textureWidth / 6) << "x"
        << std::max(8, textureHeight / 6) << ":r=" << options.Fps << ":d=1,format=gray,"
        << "noise=alls=100:allf=u:all_seed=" << options.Seed << ","
        << "scale=" << textureWidth << "x" << textureHeight << ":flags=bicubic,"
        << "loop=loop=-1:size=1:start=0,"
        << "crop=w=" << options.Width << ":h=" << options.Height << ":x='" << margin << "+floor("
        << options.Shake << "*sin(n*2.1))':y='" << margin << "+floor(" << VerticalShake(options)
        << "*sin(n*1.7+1))'";
  std::ostringstream command;
  command.imbue(std::locale::classic());
  // The graph contains quotes and commas, so it is passed as one quoted shell word; -y overwrites
  // an existing file at `path`.
  command << "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
          << ShellQuoted(graph.str());
  if (options.Audio) command << " -f lavfi -i sine=frequency=440:sample_rate=44100";
  // The looped video source and the sine source never end, so -t sets the clip's length.
  command << " -t " << options.Seconds << " -pix_fmt yuv420p";
  if (options.Audio) command << " -shortest";
  command << " " << ShellQuoted(path);
  const ToolResult ffmpeg = RunTool(command.str());
  // The log is filled on success too, with whatever ffmpeg printed.
  if (log != nullptr) *log = ffmpeg.Output;
  return ffmpeg.Status == 0;
}

// ffprobe prints key=value lines such as "width=160". Only the width decides success; a height or
// duration that fails to parse stays 0.
bool ProbeWithFfprobe(const std::string& path, ProbedVideo* video) {
  const ToolResult ffprobe = RunTool(
      "ffprobe -v error -select_streams v:0 -show_entries "
      "stream=width,height:format=duration -of default=noprint_wrappers=1 " +
      ShellQuoted(path));
  if (ffprobe.Status != 0) return false;
  ProbedVideo found;
  std::istringstream lines(ffprobe.Output);
  lines.imbue(std::locale::classic());
  std::string line;
  bool hasWidth = false;
  while (std::getline(lines, line)) {
    // When a line has no '=', npos + 1 wraps to 0 and the whole line is parsed, but then none of
    // the prefixes below match it.
    std::istringstream value(line.substr(line.find('=') + 1));
    value.imbue(std::locale::classic());
    // rfind with position 0 only tests whether the line starts with the prefix.
    if (line.rfind("width=", 0) == 0) hasWidth = static_cast<bool>(value >> found.Width);
    if (line.rfind("height=", 0) == 0) value >> found.Height;
    if (line.rfind("duration=", 0) == 0) value >> found.Seconds;
  }
  if (!hasWidth || found.Width <= 0) return false;
  // `video` is optional; the probe still reports success without it.
  if (video != nullptr) *video = found;
  return true;
}

int DecodedFrameCount(const std::string& path) {
  const ToolResult ffprobe = RunTool(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
      "-of csv=p=0 " +
      ShellQuoted(path));
  // Errors go to the same output: anything but the one number is a failure.
  std::istringstream text(ffprobe.Output);
  text.imbue(std::locale::classic());
  int frames = -1;
  std::string rest;
  // A non-zero status, no leading number, or any text after the number all give -1.
  if (ffprobe.Status != 0 || !(text >> frames) || (text >> rest)) return -1;
  return frames;
}

}  // namespace calmora::test
