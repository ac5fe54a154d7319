// The small types of the image view's published properties and events.
#pragma once

#include <cstdint>
#include <functional>

#include "imaging/base/defs.h"

namespace calmora {

class TPVLayer;

// Which scroll bars the view may show.
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// How the area around and behind the image is painted.
enum TPVBackgroundStyle : uint8_t {
  pvbsSolid,
  pvbsHorizontal,
  pvbsVertical,
  pvbsFDiagonal,
  pvbsBDiagonal,
  pvbsCross,
  pvbsDiagCross,
  pvbsChessboard,
  pvbsDiagonals,
  pvbsCropped,
  pvbsCropShadow,
  pvbsGradient,
  pvbsSoftShadow,
  pvbsPhotoLike,
};

// How the wallpaper lies over the background: once at the origin, stretched over the area, or
// repeated.
enum TPVWallPaperStyle : uint8_t { pvwoNormal, pvwoStretch, pvwoTile };

// What selection coordinates in the user's events refer to.
enum TPVSelectionBase : uint8_t { pvsbClientArea, pvsbBitmap };

// What OnViewChange reports: 0 the origin moved, 1 the zoom changed.
using TViewChangeEvent = std::function<void(TObject* Sender, int32_t Change)>;
// OnZoomIn and OnZoomOut may change the zoom about to be set.
using TPVZoomEvent = std::function<void(TObject* Sender, double& NewZoom)>;
using TPVLayerNotifyEvent = std::function<void(TObject* Sender, int32_t Layer, int32_t Event)>;
// OnSpecialKey: a key the view is asked whether it wants; Handled takes it.
using TPVSpecialKeyEvent =
    std::function<void(TObject* Sender, int32_t CharCode, uint16_t Shift, bool& Handled)>;
// ---- Mouse interaction: the modes of MouseInteract and what OnLayerNotify reports ----
// The interaction modes, as bit numbers of the 16-bit MouseInteract set.
enum TPVMouseInteractItems : uint8_t {
  miZoom,
  miScroll,
  miSelect,
  miSelectPolygon,
  miSelectCircle,
  miSelectZoom,
  miSelectMagicWand,
  miSelectLasso,
  miMoveLayers,
  miResizeLayers,
  miRotateLayers,
  miMovingScroll,
};
using TPVMouseInteract = uint16_t;
constexpr TPVMouseInteract MouseInteractBit(TPVMouseInteractItems Item) {
  return static_cast<TPVMouseInteract>(1u << Item);
}
constexpr bool MouseInteractHas(TPVMouseInteract Set, TPVMouseInteractItems Item) {
  return (Set & MouseInteractBit(Item)) != 0;
}
// What happened to a layer under the mouse (the Event of OnLayerNotify).
enum TPVLayerEvent : uint8_t {
  pvlSelected,
  pvlMoved,
  pvlResized,
  pvlMoving,
  pvlResizing,
  pvlRotating,
  pvlRotated,
};
// The pointer is over selection grip Grip (0: over none).
using TPVMouseInResizingGripEvent = std::function<void(TObject* Sender, int32_t Grip)>;

}  // namespace calmora
