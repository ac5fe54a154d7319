// Every transition that ends on its target does so exactly, at every frame size: the frame
// painted at the last step is the target picture in every pixel. The effects that reveal the
// target in place show, before the end, only old and new pixels, never fewer new ones.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "imaging/base/random.h"
#include "imaging/proc/transition/transition_effects.h"
#include "imaging/proc/transition/transition_table.h"
#include "platform/device_bitmap.h"

namespace calmora::test {
namespace {

using platform::TBitmap;

struct FrameSize {
  int W, H;
};

void FillRandom(TBitmap& bitmap, int w, int h, std::mt19937& generator) {
  ASSERT_TRUE(bitmap.SetPixelFormat(platform::pf24bit));
  ASSERT_TRUE(bitmap.SetSize(w, h));
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < 3 * w; ++i) bitmap.GetScanLine(y)[i] = uint8_t(generator());
}

bool SamePixel(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// How a frame stands against the two pictures.
struct FrameCount {
  long OffTarget = 0;  // pixels that are not the target's
  long Foreign = 0;    // pixels that are neither the source's nor the target's
};

FrameCount Count(TBitmap& frame, TBitmap& source, TBitmap& target) {
  FrameCount count;
  for (int y = 0; y < target.GetHeight(); ++y) {
    const uint8_t* f = frame.GetScanLine(y);
    const uint8_t* s = source.GetScanLine(y);
    const uint8_t* t = target.GetScanLine(y);
    for (int x = 0; x < target.GetWidth(); ++x, f += 3, s += 3, t += 3) {
      const bool onTarget = SamePixel(f, t);
      count.OffTarget += !onTarget;
      count.Foreign += !onTarget && !SamePixel(f, s);
    }
  }
  return count;
}

// Kinds that end elsewhere on purpose: "Fade Out" ends black, Random Points and Random Boxes
// end by chance, and the "2" wipes from the right and bottom edges end with their edge line
// on the far border.
bool EndsOnTheTarget(int kind) {
  const std::string_view name = TransitionTable[kind - 1].Name;
  return name != "Fade Out" && name != "Random Points" && name != "Random Boxes" &&
         name != "Wipe Right to Left 2" && name != "Wipe Bottom to Top 2";
}

// Paints `kind` from a random picture to another at steps 0, 128, ..., 1024 and checks the
// last frame; with `inPlace`, every frame too.
void CheckKind(int kind, FrameSize size, bool inPlace) {
  std::mt19937 generator(static_cast<unsigned>(kind * 7919 + size.W * 31 + size.H));
  SetRandomSeed(kind);
  TBitmap source, target;
  FillRandom(source, size.W, size.H, generator);
  FillRandom(target, size.W, size.H, generator);
  TPVTransitionEffects engine(nullptr);
  ASSERT_TRUE(engine.Start(TPVTransitionKind(kind), source, target, 1000, pvtLinear, false));
  const std::string name = std::to_string(kind) + " " + std::string(TransitionTable[kind - 1].Name) +
                           " at " + std::to_string(size.W) + " x " + std::to_string(size.H);
  long previousOff = long{size.W} * size.H;
  for (int step = 0; step <= 1024; step += 128) {
    if (kind <= 30)
      engine.PaintEngineTransition(step);
    else
      engine.PaintTableTransition(step);
    const FrameCount count = Count(*engine.Work, *engine.Source, *engine.Target);
    if (inPlace) {
      EXPECT_EQ(count.Foreign, 0) << name << ", step " << step;
      EXPECT_LE(count.OffTarget, previousOff) << name << ", step " << step;
      previousOff = count.OffTarget;
    }
    if (step == 1024) {
      EXPECT_EQ(count.OffTarget, 0) << name;
    }
  }
  engine.Stop();
}

std::string SizeName(const testing::TestParamInfo<FrameSize>& size) {
  return std::to_string(size.param.W) + "x" + std::to_string(size.param.H);
}

class TransitionLastFrameTest : public testing::TestWithParam<FrameSize> {};

TEST_P(TransitionLastFrameTest, TheLastFrameIsTheTarget) {
  for (int kind = 1; kind <= 163; ++kind) {
    if (EndsOnTheTarget(kind)) CheckKind(kind, GetParam(), false);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TransitionLastFrameTest,
                         testing::Values(FrameSize{640, 480}, FrameSize{800, 600},
                                         FrameSize{641, 481}, FrameSize{1, 1}, FrameSize{7, 5},
                                         FrameSize{33, 21}),
                         SizeName);

// The shreds, sweeps and rotations that used to miss a line, a corner or a sliver of the frame,
// also at the sizes where they did: revealed in place, growing, and whole at the end.
class RevealedInPlaceTest : public testing::TestWithParam<FrameSize> {};

TEST_P(RevealedInPlaceTest, OnlyOldAndNewPixelsAndTheTargetAtTheEnd) {
  for (const int kind : {103, 105, 106, 109, 110, 137, 138, 140, 141}) CheckKind(kind, GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RevealedInPlaceTest,
                         testing::Values(FrameSize{1280, 720}, FrameSize{1023, 767},
                                         FrameSize{799, 599}, FrameSize{450, 300}, FrameSize{2, 1},
                                         FrameSize{1, 3}),
                         SizeName);

}  // namespace
}  // namespace calmora::test
