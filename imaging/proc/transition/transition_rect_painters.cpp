// The rectangle painters of the transition table: each kind is a short list of copies, from
// the Target stretched into a rectangle, revealed in place, mirrored (the unroll), or moved
// within the canvas itself (the pushes), done in order.
#include <algorithm>
#include <vector>

#include "imaging/proc/transition/transition_painters.h"
#include "imaging/proc/transition/transition_table.h"
#include "platform/canvas.h"
#include "platform/device_bitmap.h"

namespace calmora {

namespace {

// Where a copy reads from: the Target as it is, the canvas being painted (the pushes), or the
// Target mirrored across the vertical or the horizontal axis.
enum class TCopySource : uint8_t { kTarget, kCanvas, kTargetMirroredH, kTargetMirroredV };

// One copy of a frame: Src, taken from the picture named by From, is scaled into Dest on the
// canvas. Both rectangles are Left, Top, Right, Bottom, so a Left below 0 or a Right past W puts
// part of Dest off the canvas.
struct TCopy {
  TRect Dest;
  TRect Src;
  TCopySource From = TCopySource::kTarget;
};

// Stretch scales part of the Target into another rectangle. InPlace uses one rectangle for both,
// so each Target pixel lands where it already lies. Within moves pixels of the canvas itself.
TCopy Stretch(TRect dest, TRect src) { return TCopy{dest, src, TCopySource::kTarget}; }
TCopy InPlace(TRect rect) { return TCopy{rect, rect, TCopySource::kTarget}; }
TCopy Within(TRect dest, TRect src) { return TCopy{dest, src, TCopySource::kCanvas}; }

// The roll of the unroll effects: half the revealed part near the start, half the rest near
// the end, a tenth of the side in between.
int32_t RollWidth(int32_t progress, int32_t side) {
  // With side 100: progress 10 is under 20, giving 5; progress 50 gives 10; progress 95 leaves 5
  // under 20, giving 2. A side under 5 makes side / 5 zero, so the width is side / 10, which is 0.
  if (progress < side / 5) return progress / 2;
  if (side - progress < side / 5) return (side - progress) / 2;
  return side / 10;
}

// The copies for one frame, painted in list order, so a later copy paints over an earlier one
// where they meet. A kind without a case gets an empty list, and nothing is painted.
std::vector<TCopy> CopiesOf(int32_t kind, const TTransitionMetrics& m) {
  const int32_t W = m.W, H = m.H, DX = m.DX, DY = m.DY;
  // Build up divides the side by the band: a frame under 45 pixels has a band of 0.
  const int32_t band = std::max(m.Band, 1);
  const TRect R{0, 0, W, H};
  // Where the far half (or quarter) of the split effects starts: it grows from the far edge,
  // but never past the first column (row) of the part of the Target it shows, so that the
  // last frame copies that part 1:1 on even sides too.
  const auto farFrom = [](int32_t side, int32_t progress, int32_t shownFrom) {
    // With W 100 and DX 20 the progress is 11, and the far half starts at max(89, 50) = 89. At DX
    // 100 the progress is 51, and it starts at max(49, 50) = 50, which copies columns 50 .. 100
    // onto 50 .. 100 one to one.
    return std::max(side - progress, shownFrom);
  };
  switch (kind) {
    case 31: return {Stretch({0, 0, DX, H}, R)};
    case 32: return {Stretch({W - DX, 0, W, H}, R)};
    case 33: return {Stretch({0, 0, W, DY}, R)};
    case 34: return {Stretch({0, H - DY, W, H}, R)};
    case 35: return {Stretch({0, 0, DX, DY}, R)};
    case 36: return {Stretch({W - DX, 0, W, DY}, R)};
    case 37: return {Stretch({0, H - DY, DX, H}, R)};
    case 38: return {Stretch({W - DX, H - DY, W, H}, R)};
    // The Target's right DX columns are stretched over 2W - DX columns that end at W, so they run
    // off the left edge. As DX reaches W, both become W wide and the copy is 1:1.
    case 39: return {Stretch({DX - W, 0, W, H}, {W - DX, 0, W, H})};
    case 40: return {Stretch({0, 0, 2 * W - DX, H}, {0, 0, DX, H})};
    case 41: return {Stretch({0, DY - H, W, H}, {0, H - DY, W, H})};
    case 42: return {Stretch({0, 0, W, 2 * H - DY}, {0, 0, W, DY})};
    // A centred strip of the Target, DX wide, is spread over 2W - DX columns centred on the
    // canvas, running off both sides until DX reaches W.
    case 43: return {Stretch({DX - W, 0, 2 * W - DX, H}, {(W - DX) / 2, 0, (W + DX) / 2, H})};
    case 44: return {Stretch({0, DY - H, W, 2 * H - DY}, {0, (H - DY) / 2, W, (H + DY) / 2})};
    case 45:
      return {Stretch({0, 0, DX / 2 + 1, H}, {0, 0, W / 2 + 1, H}),
              Stretch({farFrom(W, DX / 2 + 1, W / 2), 0, W, H}, {W / 2, 0, W, H})};
    case 46:
      return {Stretch({0, 0, W, DY / 2 + 1}, {0, 0, W, H / 2 + 1}),
              Stretch({0, farFrom(H, DY / 2 + 1, H / 2), W, H}, {0, H / 2, W, H})};
    case 47: return {Stretch({0, (H - DY) / 2, W, (H + DY) / 2}, R)};
    case 48: return {Stretch({(W - DX) / 2, 0, (W + DX) / 2, H}, R)};
    case 49: return {InPlace({0, 0, DX, DY})};
    case 50: return {InPlace({W - DX, 0, W, DY})};
    case 51: return {InPlace({0, H - DY, DX, H})};
    case 52: return {InPlace({W - DX, H - DY, W, H})};
    case 53: return {InPlace({0, (H - DY) / 2, W, (H + DY) / 2})};
    // Each strip is DX / 2 + 1 wide, so at DX = W the two overlap and meet even on odd widths.
    // With W 101 they are 0 .. 51 and 50 .. 101.
    case 54: return {InPlace({0, 0, DX / 2 + 1, H}), InPlace({W - DX / 2 - 1, 0, W, H})};
    case 55: return {InPlace({(W - DX) / 2, 0, (W + DX) / 2, H})};
    case 56:
      return {InPlace({W - DX, 0, W, H}),
              Stretch({0, 0, W - DX, H}, {std::max(W - DX - W / band, 0), 0, W - DX, H})};
    case 57:
      return {InPlace({0, 0, DX, H}), Stretch({DX, 0, W, H}, {DX, 0, std::min(DX + W / band, W), H})};
    case 58:
      return {InPlace({0, H - DY, W, H}),
              Stretch({0, 0, W, H - DY}, {0, std::max(H - DY - H / band, 0), W, H - DY})};
    case 59:
      return {InPlace({0, 0, W, DY}), Stretch({0, DY, W, H}, {0, DY, W, std::min(DY + H / band, H)})};
    case 60: {
      const int32_t r = RollWidth(DX, W);
      // The roll sits just right of the revealed part and shows the next r columns of the Target
      // mirrored. With W 100 and DX 10, r is 5, so columns 15 .. 20 are mirrored into 10 .. 15.
      return {TCopy{{DX, 0, DX + r, H}, {DX + r, 0, DX + 2 * r, H}, TCopySource::kTargetMirroredH},
              InPlace({0, 0, DX, H})};
    }
    case 61: {
      const int32_t r = RollWidth(DX, W);
      const int32_t e = W - DX;
      return {TCopy{{e - r, 0, e, H}, {e - 2 * r, 0, e - r, H}, TCopySource::kTargetMirroredH},
              InPlace({e, 0, W, H})};
    }
    case 62: {
      const int32_t r = RollWidth(DY, H);
      return {TCopy{{0, DY, W, DY + r}, {0, DY + r, W, DY + 2 * r}, TCopySource::kTargetMirroredV},
              InPlace({0, 0, W, DY})};
    }
    case 63: {
      const int32_t r = RollWidth(DY, H);
      const int32_t e = H - DY;
      return {TCopy{{0, e - r, W, e}, {0, e - 2 * r, W, e - r}, TCopySource::kTargetMirroredV},
              InPlace({0, e, W, H})};
    }
    // Dest is as large as the canvas, so the whole Target slides in 1:1, offset by DX - W.
    case 64: return {Stretch({DX - W, 0, DX, H}, R)};
    case 65: return {Stretch({W - DX, 0, 2 * W - DX, H}, R)};
    case 66: return {Stretch({0, DY - H, W, DY}, R)};
    case 67: return {Stretch({0, H - DY, W, 2 * H - DY}, R)};
    case 68: return {InPlace({0, 0, W, DY / 2 + 1}), InPlace({0, H - DY / 2 - 1, W, H})};
    case 69: return {Stretch({0, 0, 2 * W - DX, 2 * H - DY}, {0, 0, DX, DY})};
    case 70: return {Stretch({DX - W, 0, W, 2 * H - DY}, {W - DX, 0, W, DY})};
    case 71: return {Stretch({0, DY - H, 2 * W - DX, H}, {0, H - DY, DX, H})};
    case 72: return {Stretch({DX - W, DY - H, W, H}, {W - DX, H - DY, W, H})};
    case 73:
      return {Stretch({DX - W, DY - H, 2 * W - DX, 2 * H - DY},
                      {(W - DX) / 2, (H - DY) / 2, (W + DX) / 2, (H + DY) / 2})};
    case 74:
      return {InPlace({0, 0, DX / 2 + 1, DY / 2 + 1}), InPlace({0, H - DY / 2 - 1, DX / 2 + 1, H}),
              InPlace({W - DX / 2 - 1, H - DY / 2 - 1, W, H}),
              InPlace({W - DX / 2 - 1, 0, W, DY / 2 + 1})};
    case 75:
      return {Stretch({0, 0, DX / 2 + 1, DY / 2 + 1}, {0, 0, W / 2 + 1, H / 2 + 1}),
              Stretch({0, farFrom(H, DY / 2, H / 2 + 1), DX / 2 + 1, H}, {0, H / 2 + 1, W / 2 + 1, H}),
              Stretch({farFrom(W, DX / 2, W / 2 + 1), farFrom(H, DY / 2, H / 2 + 1), W, H},
                      {W / 2 + 1, H / 2 + 1, W, H}),
              Stretch({farFrom(W, DX / 2, W / 2 + 1), 0, W, DY / 2 + 1}, {W / 2 + 1, 0, W, H / 2 + 1})};
    case 76:
      return {Stretch({(DX - W) / 2, 0, DX / 2 + 1, H / 2 + 1}, {0, 0, W / 2 + 1, H / 2 + 1}),
              Stretch({W / 2 - 1, (DY - H) / 2, W, DY / 2 + 1}, {W / 2 - 1, 0, W, H / 2 + 1}),
              Stretch({farFrom(W, DX / 2, W / 2 + 1), H / 2 - 1, W + (W - DX) / 2, H},
                      {W / 2 + 1, H / 2 - 1, W, H}),
              Stretch({0, farFrom(H, DY / 2, H / 2 + 1), W / 2 + 1, H + (H - DY) / 2},
                      {0, H / 2 + 1, W / 2 + 1, H})};
    // The Within must come first: it reads columns DX .. W of the canvas, and the Stretch then
    // writes W - DX .. W. Done the other way round, the Within would move Target pixels the
    // Stretch had just drawn.
    case 146: return {Within({0, 0, W - DX, H}, {DX, 0, W, H}), Stretch({W - DX, 0, W, H}, {0, 0, DX, H})};
    case 147: return {Within({DX, 0, W, H}, {0, 0, W - DX, H}), Stretch({0, 0, DX, H}, {W - DX, 0, W, H})};
    case 148: return {Within({0, 0, W, H - DY}, {0, DY, W, H}), Stretch({0, H - DY, W, H}, {0, 0, W, DY})};
    case 149: return {Within({0, DY, W, H}, {0, 0, W, H - DY}), Stretch({0, 0, W, DY}, {0, H - DY, W, H})};
    // Here the whole canvas is squeezed into the left W - DX columns, rather than moved without
    // scaling as in 146.
    case 150: return {Within({0, 0, W - DX, H}, R), Stretch({W - DX, 0, W, H}, {0, 0, DX, H})};
    case 151: return {Within({DX, 0, W, H}, R), Stretch({0, 0, DX, H}, {W - DX, 0, W, H})};
    case 152: return {Within({0, 0, W, H - DY}, R), Stretch({0, H - DY, W, H}, {0, 0, W, DY})};
    case 153: return {Within({0, DY, W, H}, R), Stretch({0, 0, W, DY}, {0, H - DY, W, H})};
    default: return {};
  }
}

}  // namespace

// Every kind these ranges accept has its own case in CopiesOf.
bool IsRectangleTransition(int32_t Kind) {
  return (Kind >= 31 && Kind <= 76) || (Kind >= 146 && Kind <= 153);
}

void PaintRectangleTransition(int32_t Kind, platform::TCanvas& Canvas, platform::TBitmap& Target,
                              const TRect& R, int32_t Scale, int32_t Percent) {
  // The metrics are worked out once per frame and shared by all copies of the kind.
  const TTransitionMetrics metrics = TransitionMetrics(R, Scale, Percent);
  for (const TCopy& copy : CopiesOf(Kind, metrics)) {
    switch (copy.From) {
      case TCopySource::kTargetMirroredH:
      case TCopySource::kTargetMirroredV:
        // The two flags pick the axis of the mirror, and exactly one is true here.
        StretchMirrored(Canvas, copy.Dest, Target, copy.Src,
                        copy.From == TCopySource::kTargetMirroredH,
                        copy.From == TCopySource::kTargetMirroredV);
        break;
      case TCopySource::kTarget:
      case TCopySource::kCanvas: {
        // A canvas source reads the canvas as earlier copies of this frame left it.
        const platform::TCanvas& source =
            copy.From == TCopySource::kCanvas ? Canvas : *Target.GetCanvas();
        Canvas.CopyRect(copy.Dest.Left, copy.Dest.Top, copy.Dest.Right, copy.Dest.Bottom, source,
                        copy.Src.Left, copy.Src.Top, copy.Src.Right, copy.Src.Bottom);
        break;
      }
    }
  }
}

}  // namespace calmora
