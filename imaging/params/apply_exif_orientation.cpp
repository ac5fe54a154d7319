// ApplyExifOrientation: the mirrors and quarter turns that bring a picture stored with an EXIF
// orientation upright; TurnUpright: the same for a loaded picture, whose record then says so.
#include "imaging/params/exif_blocks.h"
#include "imaging/proc/rotate/rotation.h"

namespace calmora {

namespace {

constexpr int32_t kMirrorLeftRight = 0;
constexpr int32_t kFlipTopBottom = 1;

void Turn(TPVBitmap& bitmap, double degreesCounterClockwise) {
  RotateByShears(bitmap, false, nullptr, {}, TPVRGB{0, 0, 0}, degreesCounterClockwise);
}

constexpr int32_t kUpright = 1;

// The orientations ApplyExifOrientation changes a picture by.
bool TurnsThePicture(int32_t orientation) { return orientation >= 2 && orientation <= 8; }

}  // namespace

void RecordTurnedUpright(TIOParamsVals& Params) {
  if (TurnsThePicture(Params.TIFF_Orientation)) Params.SetTIFF_Orientation(kUpright);
}

void TurnUpright(TPVBitmap& Bitmap, TIOParamsVals& Params) {
  ApplyExifOrientation(Bitmap, Params.TIFF_Orientation);
  RecordTurnedUpright(Params);
}

void ApplyExifOrientation(TPVBitmap& Bitmap, int32_t Orientation) {
  switch (Orientation) {
    case 2:  // mirrored
      FlipBitmap(Bitmap, kMirrorLeftRight);
      break;
    case 3:  // upside down
      FlipBitmap(Bitmap, kFlipTopBottom);
      FlipBitmap(Bitmap, kMirrorLeftRight);
      break;
    case 4:  // mirrored upside down
      FlipBitmap(Bitmap, kFlipTopBottom);
      break;
    case 5:  // transposed: rows stored as columns
      FlipBitmap(Bitmap, kMirrorLeftRight);
      Turn(Bitmap, 90);
      break;
    case 6:  // stored a quarter turn counter-clockwise
      Turn(Bitmap, -90);
      break;
    case 7:  // transversed
      FlipBitmap(Bitmap, kMirrorLeftRight);
      Turn(Bitmap, -90);
      break;
    case 8:  // stored a quarter turn clockwise
      Turn(Bitmap, 90);
      break;
    default:  // 1 is upright; anything else is no orientation we know
      break;
  }
}

}  // namespace calmora
