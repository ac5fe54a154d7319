// TPictavoView, the library's image view control: layers zoomed and scrolled over a styled
// background, selections, and the I/O and processing components it makes on demand. The layers
// below reach it through TPictavoViewServices. Its geometry (zoom, origin, placement, visible
// part, the client <-> bitmap tables) lives in view_geometry.cpp, view_zoom.cpp and
// view_scroll.cpp; construction, Update and the messages in pictavo_view.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/base/defs.h"
#include "imaging/base/streams/streams.h"
#include "imaging/core/view/view_base.h"
#include "imaging/core/view/view_params.h"
#include "imaging/core/render/render_tables.h"
#include "imaging/core/view/view_services.h"
#include "imaging/proc/component/undo_stack.h"
#include "imaging/proc/transition/transition_effects.h"
#include "imaging/view/view_types.h"
#include "platform/graphics_tools.h"

namespace calmora {

class TPictavoIO;
class TPictavoProc;
class TPVTransitionEffects;
class TPVLayer;
class TPVMask;
class TPVBitmap;
namespace platform {
class TRepeatingTimer;
}

// ---- Selection: options, fixed values and the polygon record (view_selection.cpp) ----
// The selection options, as bit numbers of the 16-bit TPVSelectionOptions set.
enum TPVSelectionOption : uint8_t {
  pvsoAnimated,
  pvsoSizeable,
  pvsoMoveable,
  pvsoFilled,
  pvsoCutBorders,
  pvsoMarkOuter,
  pvsoCanScroll,
  pvsoSelectTranspLayers,
  pvsoRightButtonSelectLayers,
};
using TPVSelectionOptions = uint16_t;
constexpr TPVSelectionOptions SelectionOptionBit(TPVSelectionOption Option) {
  return static_cast<TPVSelectionOptions>(1u << Option);
}
constexpr bool SelectionOptionsHave(TPVSelectionOptions Set, TPVSelectionOption Option) {
  return (Set & SelectionOptionBit(Option)) != 0;
}
// The point that separates the sub-polygons of a selection polygon.
inline constexpr TPoint SelPolygonSeparator{0xFFFFF, 0xFFFFF};
inline constexpr int32_t MagicWandSelectTolerance = 15;
inline constexpr int32_t SelectionMaskValue = 1;
inline constexpr int32_t AntsMinInterval = 210;  // milliseconds
// True only for four points whose edges (the closing one too) are alternately vertical and
// horizontal.
bool IsRectPolygon(const TPoint* Points, int32_t Count);

// One selection polygon: its points (bitmap coordinates) and how its outline is drawn.
struct TPVSelPolygon {
  std::vector<TPoint> Points;
  // Bounds of the points; right and bottom exclusive for a rectangle.
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  TColor Color1 = 0;         // marching-ants colours
  TColor Color2 = 0xFFFFFF;
  bool Animated = true;
  bool Sizeable = true;
  bool Visible = true;
  int32_t Phase = 0;        // 0 to 9, advanced by the ants timer
  int32_t DashCounter = 0;  // dot counter of the dashed polygon lines
};
// A new polygon record with the view's defaults.
std::unique_ptr<TPVSelPolygon> CreateSelPolygon();

// One axis of the client <-> bitmap tables: ColTable[zoomed x] is the bitmap column shown
// there, ColStart[column] the first zoomed x of that column; two windows into them.
struct TPVZoomAxis {
  std::vector<int32_t> Table;  // ColTable / RowTable
  std::vector<int32_t> Start;  // ColStart / RowStart
  int32_t ScrToBmpOffset = 0;  // window into Table
  int32_t ScrToBmpLength = 0;
  int32_t BmpToScrOffset = 0;  // window into Start
  int32_t BmpToScrLength = 0;
  void Clear();
};

class TPictavoView : public TPVView, public TPictavoViewServices {
 public:
  // Starts the antialiased drawing layer (LoadGdiPlus); the destructor stops it.
  explicit TPictavoView(platform::TComponent* AOwner);
  ~TPictavoView() override;

  // ---- TPVView's operations ----
  void SetBackground(TColor Value) override;
  platform::TBitmap* GetTBitmap() override;
  TPVBitmap* GetPVBitmap() override;
  TPVBitmap* GetAlphaChannel() override;
  bool HasAlphaChannel() override;
  void RemoveAlphaChannel(bool Merge) override;
  void LockPaint() override;
  int32_t UnlockPaint() override;
  int32_t UnlockPaintSilently() override;
  void ImageChange() override;
  // Re-lays out (zoom, origin, scroll bars, layer sizes) and asks for a repaint unless the
  // update lock is held.
  void Update() override;
  void Paint() override;

  // ---- TPictavoViewServices ----
  int32_t GetLayersCount() override;
  TPVLayerServices* GetLayer(int32_t Index) override;
  int32_t GetCurrentLayer() override;
  void LayersClear() override;
  int32_t LayersAdd() override;
  void LayersMergeAll() override;
  void LayersDrawTo(TPVBitmap& Bitmap) override;
  void LayersDrawImageTo(TPVBitmap& Bitmap, TColor Background) override;
  // Replace all layers by those of a layers stream; false, with the view unchanged, for a
  // stream that is not one or is damaged anywhere.
  bool LoadLayersFromFile(const std::string& FileName) override;
  bool LoadLayersFromStream(TStream* Stream) override;
  // Writes all layers as a layers stream, the images as compressed raw bitmaps (Codec is taken
  // for the I/O component's formats, which are not written yet).
  void SaveLayersToStream(TStream* Stream, int32_t Codec);
  TPVMask& GetSelectionMask() override;
  bool GetSelected() override;
  const TPoint* GetPolySelPoints() override;
  int32_t GetPolySelCount() override;
  void SaveSelectionToStream(TStream* Stream) override;
  bool LoadSelectionFromStream(TStream* Stream, int32_t Mode) override;
  void LockUpdate() override;
  void UnlockUpdateSilently() override;
  void SetExternalBitmap(TPVBitmap* Bitmap) override;
  void Blank() override;
  void Fit() override;
  void SetZoom(double Percent) override;
  double GetZoom() override { return ZoomX; }
  void SetViewXY(int32_t X, int32_t Y) override;
  int32_t GetViewX() override { return ViewX; }
  int32_t GetViewY() override { return ViewY; }

  // ---- The virtual operations the view adds, in this order ----
  virtual void SetScrollBars(TScrollStyle Value);
  virtual void SetMouseInteract(uint16_t Value);
  virtual void DoViewChange(int32_t Change);
  virtual void OffsetMouseCoords(int32_t& Dx, int32_t& Dy);
  virtual int32_t GetViewWidth();
  virtual int32_t GetViewHeight();
  virtual bool HasParentWindow();
  virtual void SetOnProgress(TPVProgressEvent Value);
  virtual void SetOnFinishWork(TNotifyEvent Value);
  virtual TPVProgressEvent GetOnProgress();
  virtual TNotifyEvent GetOnFinishWork();
  virtual bool IsEmpty();
  virtual void SetLayersCurrent(int32_t Index);
  virtual void SetLegacyBitmap(bool Value);
  virtual void UpdateZoomTables();
  virtual void ComputeVisibleRect();
  virtual void ComputeImageExtent();
  virtual void DoLayerNotify(int32_t Layer, int32_t Event);
  // Composes the layers over the background into a pv24RGB target (view_compose.cpp). RowTable
  // is the target's cached row array for the renderer (null: the renderer's own); Clip limits
  // the background and the rendering (null: none).
  virtual void PaintLayersTo(TPVBitmap& Target, TPVRenderRowTable* RowTable,
                             bool PaintBackground, bool DrawOverlays, const TRect* Clip);
  virtual void ChangeZoom(double Percent);
  virtual void ChangeZoomX(double Percent);
  virtual void ChangeZoomY(double Percent);
  // A rectangle selection (operation 0 new, 1 added), laid into the mask and painted.
  virtual void Select(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Operation);
  // A polygon point, then a repaint.
  virtual void AddSelPoint(int32_t X, int32_t Y);
  // Fills the polygon into the mask; a polygon enclosing no pixel leaves no selection.
  virtual void EndSelect();

  // ---- Layout and locks ----
  void UnlockUpdate();
  void Clear();
  // Ends a running transition (nothing when none runs).
  void StopTransition();
  void SwapSelectionBase();
  // Drops the selection: polygon, mask and every selection gesture.
  void Deselect();
  void InvalidateViewRect(const TRect& R);
  platform::TBitmap* GetBackBufferTBitmap();
  bool CanScroll();
  void HideHScrollBar();
  void HideVScrollBar();
  // The control's SetBounds; while reading, loading or designing the image then takes the
  // control's size, filled with Background.
  void SetBounds(int32_t Left, int32_t Top, int32_t AWidth, int32_t AHeight);
  // Keeps ImageWidth and ImageHeight with layer 0 and, with LayersSynchronized, gives every
  // layer the size of the largest one.
  void LayersSync();
  // Removes a layer (and the mask above it); nothing for the last layer or a bad index.
  void LayersRemove(int32_t Index);
  // The topmost visible layer under a client point (transparent pixels pass through unless
  // pvsoSelectTranspLayers); -1 for none.
  int32_t LayerAt(int32_t X, int32_t Y, bool OnlySelectable);
  bool IsPointInLayer(int32_t X, int32_t Y, int32_t Index);
  // The nine grips of a layer: corners, side middles, rotation centre.
  void LayerGripRects(int32_t Index, TRect (&Rects)[9]);
  // 1..9 for the current layer's grip under a client point, 0 for none.
  int32_t LayerGripAt(int32_t X, int32_t Y);
  // For the given layer or, with -1, every layer: resample to the display size; crop to the
  // opaque part; rotate into the bitmap (the position follows the rotated corners).
  void LayersFixSizes(int32_t Index);
  void LayersCropToOpaque(int32_t Index);
  void LayersFixRotations(int32_t Index);

  // ---- Zoom ----
  void SetZoomX(double Percent);
  void SetZoomY(double Percent);
  void ZoomAt(int32_t X, int32_t Y, double Percent, bool ToCentre);
  double GetIdealZoom();
  void GetFitRatios(double& Zx, double& Zy);
  void GetFrameMargins(int32_t& Mx, int32_t& My, bool BorderX, bool BorderY);
  double GetFitZoom(int32_t Iw, int32_t Ih, int32_t Aw, int32_t Ah, bool Stretch, bool Shrink);
  void ZoomSelection(bool OneZoom, bool FireOnZoomIn);
  void SetZoomFilter(TResampleFilter Value);

  // ---- Scrolling ----
  void SetViewX(int32_t X);
  void SetViewY(int32_t Y);
  void GetMaxViewXY(int32_t& MaxX, int32_t& MaxY);
  void HScrollAction(int32_t Action, int32_t Position);
  void VScrollAction(int32_t Action, int32_t Position);
  void MouseWheelScroll(int32_t Delta, int32_t X, int32_t Y, bool Horizontal);
  void StartSmoothScroll(int32_t X, int32_t Y);
  void SmoothScrollStep();

  // ---- Message handlers ----
  void WMHScroll(int32_t Code, int32_t Pos);
  void WMVScroll(int32_t Code, int32_t Pos);
  void WMMouseWheel(int32_t Delta, int32_t X, int32_t Y, bool Ctrl);
  // A message posted to the view (the I/O and media notifications).
  void HandlePostedMessage(uint32_t Message, intptr_t WParam, intptr_t LParam);
  // Answers 1 when OnSpecialKey took the key.
  int32_t CMWantSpecialKey(int32_t CharCode, uint16_t Shift);

  // ---- Coordinates ----
  void CalcVisibleRect();
  int32_t SnapViewX(int32_t V);
  int32_t SnapViewY(int32_t V);
  int32_t XScr2Bmp(int32_t X);
  int32_t YScr2Bmp(int32_t Y);
  int32_t XBmp2Scr(int32_t X);
  int32_t YBmp2Scr(int32_t Y);

  // ---- The view's own ----
  virtual void DrawBackgroundTo(platform::TCanvas& Canvas);
  // The view's own components, made on first use and attached to the view.
  virtual TPictavoIO* GetIO();
  virtual TPictavoProc* GetProc();
  virtual void SetChessboardStyle(int32_t CellSize, platform::TBrushStyle Style);
  // Nil clears the image; a view or a device bitmap gives a copy of its image; others nothing.
  virtual void Assign(TObject* Source);
  TPVLayer* GetCurrentLayerObject();
  TPVBitmap* GetCurrentBitmap() { return CurrentBitmap; }

  // ---- Published properties that are plain fields ----
  bool LegacyBitmap = true;
  int16_t Cursor = 1785;
  bool Center = true;
  TResampleFilter ZoomFilter = rfNone;
  bool DelayZoomFilter = false;
  TPVBackgroundStyle BackgroundStyle = pvbsSolid;
  bool DrawVersion = false;
  bool FlatScrollBars = false;
  bool EnableInteractionHints = true;
  TScrollStyle ScrollBars = ssBoth;
  bool DoubleBuffer = true;
  bool AutoFit = false;
  bool AutoStretch = false;
  bool AutoShrink = false;
  TPVSelectionBase SelectionBase = pvsbClientArea;
  uint16_t SelectionOptions =
      SelectionOptionBit(pvsoAnimated) | SelectionOptionBit(pvsoSizeable) |
      SelectionOptionBit(pvsoMoveable) | SelectionOptionBit(pvsoCanScroll);
  uint16_t MouseInteract = 0;
  bool EnableAlphaChannel = true;
  bool LayersSynchronized = false;
  bool RespectSelectable = true;
  bool ShowAllLayerBoxes = false;
  uint8_t LayersCropStyle = 0;
  int32_t LayersCropValue = 60;
  bool LayerRotateAntialias = false;
  uint8_t LayerRotateAntialiasMode = 0;
  // Layer grips: half side in pixels, set only by the constructor (as the selection's).
  int32_t LayerGripSize = 5;

  // ---- Events ----
  TNotifyEvent OnImageChange;
  TViewChangeEvent OnViewChange;
  TNotifyEvent OnPaint;
  TPVZoomEvent OnZoomIn;
  TPVZoomEvent OnZoomOut;
  TPVLayerNotifyEvent OnLayerNotify;
  TPVSpecialKeyEvent OnSpecialKey;
  TNotifyEvent OnDShowNewFrame;
  TNotifyEvent OnDShowEvent;

  // ---- State (fields of the view's working) ----
  int16_t DefaultCursor = 0;
  TResampleFilter SavedZoomFilter = rfNone;
  double HScrollScale = 0;
  double VScrollScale = 0;
  bool VScrollBarShown = false;
  bool HScrollBarShown = false;
  int32_t AntsPhase = 0;
  bool FullRepaint = true;
  bool MovingRectSelection = false;
  double SelectionAspectRatio = -1;
  int32_t SelectionFixedWidth = 100;
  int32_t SelectionFixedHeight = 100;
  TPictavoView* Navigator = nullptr;
  bool NavigatorBusy = false;
  bool NestedUpdate = false;
  bool Updating = false;
  int32_t DirtyLayer = -1;
  // The zoom tables' cache keys: ZoomX, ZoomY, DstWidth, DstHeight, ImageWidth, ImageHeight.
  double CacheZoomX = -1, CacheZoomY = -1;
  int32_t CacheDstWidth = -1, CacheDstHeight = -1, CacheImageWidth = -1, CacheImageHeight = -1;
  int32_t SrcX = 0, SrcY = 0, SrcWidth = 0, SrcHeight = 0, DstWidth = 0, DstHeight = 0;
  int32_t LastBitmapWidth = 0, LastBitmapHeight = 0;
  bool CursorPending = true;
  std::string HintText;
  int32_t HintX = 0, HintY = 0;
  int32_t FilterDelayCount = 0;
  int32_t AntsDelayCount = 0;
  bool BackBufferDirty = true;
  std::unique_ptr<TPVBitmap> BackBuffer;
  int32_t ViewX = 0, ViewY = 0;
  double ZoomX = 100, ZoomY = 100;
  double ZoomFactorX = 1, InvZoomX = 1, ZoomFactorY = 1, InvZoomY = 1;
  int32_t PaintLock = 0;
  int32_t OffsetX = 0, OffsetY = 0, ExtentWidth = 0, ExtentHeight = 0;
  int32_t ZoomedWidth = 0, ZoomedHeight = 0;
  bool InvalidateOnUpdate = true;
  bool Selected = false;
  TPVSelectionBase SavedSelectionBase = pvsbClientArea;
  std::unique_ptr<TPVMask> SelectionMask;
  TColor SelectionColor1 = 0, SelectionColor2 = 0xFFFFFF;
  int32_t ChessboardSize = 16;
  platform::TBrushStyle ChessboardBrushStyle = platform::bsSolid;
  TColor GradientEndColor = 0xFF0000;
  int32_t UpdateLock = 0;
  std::vector<std::unique_ptr<TPVSelPolygon>> Polygons;
  TPVSelPolygon* CurrentPolygon = nullptr;
  platform::TRepeatingTimer* SmoothScrollTimer = nullptr;
  int32_t SmoothScrollTargetX = 0, SmoothScrollTargetY = 0, SmoothScrollDivisor = 8;
  std::unique_ptr<TPVScrollBarParams> VScrollBarParams;
  std::unique_ptr<TPVScrollBarParams> HScrollBarParams;
  std::unique_ptr<TPVMouseWheelParams> MouseWheelParams;
  TPVBitmap* CurrentBitmap = nullptr;
  TPictavoIO* IO = nullptr;
  TPictavoProc* Proc = nullptr;
  std::vector<std::unique_ptr<TPVLayer>> Layers;
  int32_t CurrentLayer = 0;
  int32_t ImageWidth = 0, ImageHeight = 0;
  int32_t MovingLayer = -1, RotatingLayer = -1, CentreLayer = -1;
  TPVZoomAxis Cols;  // ColTable, ColStart and their windows
  TPVZoomAxis Rows;  // RowTable, RowStart and their windows
  bool HasOwner = false;

  // ---- Selection (view_selection.cpp) ----
  // Coordinates are client ones with the pvsbClientArea base (converted through the current
  // layer), bitmap ones with pvsbBitmap; operation 0 makes a new selection, 1 adds to it.
  // The bounds: the polygon's while a selection gesture runs, else the mask's box (inclusive).
  int32_t GetSelX1();
  int32_t GetSelY1();
  int32_t GetSelX2();
  int32_t GetSelY2();
  void AddSelPointNoPaint(int32_t X, int32_t Y);
  // Square: height from width when no aspect ratio is set; KeepInside: moved, not cut, into
  // the bitmap.
  void ApplyRectSelection(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Operation,
                          bool Square, bool KeepInside);
  void MagicWandSelect(int32_t X, int32_t Y, int32_t Operation);
  // Writer of SelectionAspectRatio (height over width; 0 the fixed size, -1 free). A selection
  // of the fixed size cannot be resized by its grips: 0 takes pvsoSizeable out of the options,
  // any other ratio puts it in. Nothing when the ratio is the one already set.
  void SetSelectionAspectRatio(double Value);
  // The double click that ends a polygon selection; Shift adds it to the selection.
  void ClosePolygonSelection(bool Shift);
  void AppendPoint(int32_t X, int32_t Y);
  void AddPointAndPaint(int32_t X, int32_t Y);
  void AppendSeparator();
  // A separator, only when the polygon has points.
  void AddSelSeparator();
  void ClearPolygon();
  void RemoveLastSubPolygon();
  // The last point and the separators before it.
  void DropLastPoint();
  // Moves the polygon by bitmap pixels; the move shrinks to keep it on the bitmap (with
  // CutBorders it may leave it partly).
  void TranslatePolygon(int32_t Dx, int32_t Dy, bool CutBorders);
  void MoveSelection(int32_t Dx, int32_t Dy, bool CutBorders);
  void MoveSelectionBy(int32_t Dx, int32_t Dy);
  // Grip 1..4 the corners from top-left clockwise, 5 left, 6 right, 7 top, 8 bottom; the grip
  // after any flip is the result.
  int32_t ResizeSelection(int32_t Grip, int32_t X, int32_t Y, bool KeepRatio);
  // Brings a box that left the bitmap back, keeping Ratio (width / height).
  void KeepRatioInside(int32_t& Left, int32_t& Top, int32_t& Right, int32_t& Bottom,
                       double Ratio);
  // The selection stream (view_selection_stream.cpp) is SaveSelectionToStream's and
  // LoadSelectionFromStream's; mode 1 fits a mask of another size by moving it inside, mode 2
  // places it by the layer positions. The stack below keeps whole selections.
  void SaveSelection();
  // False with an empty stack; Discard drops the newest entry after reading it.
  bool RestoreSelection(bool Discard, int32_t Mode);
  std::vector<std::unique_ptr<TMemoryStream>> SavedSelections;
  bool RectSelecting = false;
  bool CircleSelecting = false;
  uint8_t SelectionGrip = 0;
  int32_t SelectionMoving = -1;  // 0 while the selection is dragged
  TRect SelBoxAtGrab;
  TNotifyEvent OnSelectionChange;
  // Grip appearance, set only by the constructor.
  const int32_t SelGripRadius = 5;
  const int32_t SelSideGripCatch = 3;
  const TColor SelGripPenColor = 0;
  const TColor SelGripBrushColor = 0xBAFFFF;
  const platform::TBrushStyle SelGripBrushStyle = platform::bsSolid;
  const bool SelSideGrips = true;

  // ---- The selection outline (view_selection_draw.cpp) ----
  // Grips, marching ants over the mask or the polygon's dashed lines, on the view's canvas.
  // Paint calls it with SkipIfLocked false; the selection operations and the ants timer with
  // true, and then nothing is drawn while another drawing holds the canvas lock.
  void DrawSelection(TObject* Sender, bool SkipIfLocked);
  void AntsTimerTick(TObject* Sender);
  // The 1 x 1 dot the dashed lines are plotted with; without it no polygon line is drawn.
  void CreateAntsDot();
  void CreateAntsTimer();
  void ShowSelectionOutline(bool Draw);
  void HideSelectionOutline(bool Repaint);
  // The grip of a shown, sizeable rectangle selection under the client point: 1..4 within the
  // grip radius of a corner, else 5..8 within the catch distance of the left, right, top or
  // bottom side; 0 elsewhere. GripAtNoShift answers 0 while Shift is down.
  int32_t GripAt(int32_t X, int32_t Y);
  int32_t GripAtNoShift(int32_t X, int32_t Y, bool Shift);
  // Both dash colours: the view's (the ants) and the polygon's (the dashed lines).
  void SetSelectionColor1(TColor Value);
  void SetSelectionColor2(TColor Value);
  platform::TRepeatingTimer* AntsTimer = nullptr;
  std::unique_ptr<platform::TBitmap> AntsDot;
  // After each dashed line: polygon index, index of the point the line ends at, the canvas
  // and that end's screen position.
  std::function<void(TObject* Sender, int32_t Polygon, int32_t Point, platform::TCanvas& Canvas,
                     int32_t X, int32_t Y)>
      OnDrawPolygon;

  // ---- Mouse interaction (view_mouse.cpp, view_mouse_move.cpp, view_mouse_drag.cpp,
  // view_layer_grip.cpp) ----
  // The control's mouse handlers, driven by MouseInteract; each runs the base first (which
  // fires OnMouseDown, OnMouseMove or OnMouseUp). They work in client coordinates whatever
  // SelectionBase says, and show it to the events they fire.
  void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X,
                 int32_t Y) override;
  void MouseMove(platform::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X,
               int32_t Y) override;
  // The base's double click, then the polygon being drawn is closed.
  void WMLButtonDblClk(platform::TShiftState Shift, int32_t X, int32_t Y) override;
  // Scrolls while the pointer is outside the drawn image, following it; true when it scrolled.
  bool AutoScrollAtEdges();
  // One step of a rectangle or ellipse drag to the client point (X, Y).
  void RectDrag(int32_t X, int32_t Y, platform::TShiftState Shift);
  void CircleDrag(int32_t X, int32_t Y, platform::TShiftState Shift);
  // Resizes the current layer by LayerGrip (1..4 corners from top-left clockwise, 5 left,
  // 6 right, 7 top, 8 bottom) dragged to the client point (X, Y).
  void ResizeLayerByGrip(int32_t X, int32_t Y, bool KeepRatio);
  // The interaction hint Paint draws at (X, Y), as wide as Template.
  void SetHint(const std::string& Text, int32_t X, int32_t Y, const std::string& Template);
  // 0 when a press at the client point would drag the selection (inside the mask, moveable),
  // else -1; -1 too while Shift is down or a selection is being drawn.
  int32_t MoveTestAt(int32_t X, int32_t Y, bool Shift);
  // Mouse positions of the gesture: raw press; press clamped to the drawn image; press clamped
  // to the current layer (start of selection drags); last clamped and raw points; the origin
  // at the press; the polygon's point count at the press.
  int32_t DownX = 0, DownY = 0, DownClampX = 0, DownClampY = 0;
  int32_t SelStartX = 0, SelStartY = 0, LastX = 0, LastY = 0, PrevMouseX = 0, PrevMouseY = 0;
  int32_t GrabViewX = 0, GrabViewY = 0;
  int32_t PolygonCountAtDown = 0;
  // Layer drags: moved at all, the rotation so far (degrees), the layer's client rectangle and
  // corners (clockwise from top-left) when its grip was taken.
  bool LayerMoved = false;
  double RotationAccum = 0;
  TRect LayerRectAtGrab{};
  TPoint LayerCornersAtGrab[4]{};
  // Set while AutoScrollAtEdges runs: the outline is not drawn meanwhile.
  bool AutoScrolling = false;

  // ---- Painting, backgrounds and composition (view_paint.cpp, view_background.cpp,
  // view_compose.cpp) ----
  // Composes when the back buffer is dirty and copies Rect of it to the client area.
  void DrawBackBuffer(const TRect& Rect);
  void DrawVersionCaption();
  // The inverting line from the rubber point to the polygon's last point, while a polygon
  // selection is drawn.
  void DrawRubberBand();
  // Background under the layers; Final paints it even when the first layer covers the target.
  void PaintBackgroundForLayers(TPVBitmap& Target, const TRect* Clip, bool Final,
                                const TPVLayer* FirstLayer);
  void DrawLayerBox(TPVBitmap& Target, int32_t Index);
  void DrawLayerGrips(TPVBitmap& Target, int32_t Index);
  void DrawRotationCentre(TPVBitmap& Target, int32_t Index);
  void DimOutsideLayer(TPVBitmap& Target, int32_t Index);
  void DrawSelectionOverlay(TPVBitmap& Target);
  // Client x or y of a layer edge moved by one pixel when it does not convert back to Pos.
  int32_t SnapClientX(int32_t X, int32_t Pos);
  int32_t SnapClientY(int32_t Y, int32_t Pos);
  // The wallpaper (null: none) and how it lies.
  std::unique_ptr<platform::TBitmap> WallPaper;
  TPVWallPaperStyle WallPaperStyle = pvwoNormal;
  std::string HintTemplate;
  TPVRenderRowTable BackBufferRows;
  // Layer grips' appearance, set only by the constructor: shape 0 rectangle, 1 ellipse.
  TColor LayerGripPenColor = 0;
  TColor LayerGripBrushColor = 0xBAFFFF;
  platform::TBrushStyle LayerGripBrushStyle = platform::bsSolid;
  uint8_t LayerGripShape = 1;
  // A polygon selection being drawn and the free end of its rubber band.
  bool PolySelecting = false;
  bool LassoSelecting = false;
  int32_t RubberX = 0, RubberY = 0;
  // The layer grip being dragged (0 none).
  int32_t LayerGrip = 0;
  std::function<void(TObject* Sender, platform::TCanvas& Canvas, const TRect& Rect,
                     bool& Handled)>
      OnDrawBackground;
  std::function<void(TObject* Sender, platform::TCanvas& Canvas, const TRect& Rect)>
      OnDrawCanvas;
  TNotifyEvent OnDrawBackBuffer;
  std::function<void(TObject* Sender, TPVBitmap& Target, int32_t Layer)> OnDrawLayerBox;
  std::function<void(TObject* Sender, TPVBitmap& Target, int32_t Layer, int32_t Grip,
                     const TRect& Rect)>
      OnDrawLayerGrip;

  // ---- Properties, cursors and the navigator (view_properties.cpp, view_cursors.cpp,
  // view_navigator.cpp) ----
  // Writers of the published properties; each stores the value first.
  TPVMouseInteract GetMouseInteract() { return MouseInteract; }
  void SetCenter(bool Value);
  void SetSelectionOptions(TPVSelectionOptions Value);
  void SetBackgroundStyle(TPVBackgroundStyle Value);
  void SetEnableAlphaChannel(bool Value);
  void SetDrawVersion(bool Value);
  // The library's version text; written values are ignored.
  std::string GetPictavoVersion() const { return "3.0.2"; }
  void SetPictavoVersion(const std::string&) {}
  // Copies the picture into the view's own wallpaper (made when missing); null empties it.
  void SetWallPaper(const platform::TBitmap* Value);
  void SetWallPaperStyle(TPVWallPaperStyle Value);
  void SetFlatScrollBars(bool Value);
  void SetOnSaveUndo(TPVSaveUndoEvent Value);
  TPVSaveUndoEvent GetOnSaveUndo() { return onSaveUndo_; }
  // The transition events live in the engine, which their writers make.
  void CreateTransitions();
  void SetOnTransitionStop(TPVTransitionNotifyEvent Value);
  void SetOnTransitionStep(TPVTransitionStepEvent Value);
  TPVTransitionNotifyEvent GetOnTransitionStop();
  TPVTransitionStepEvent GetOnTransitionStep();
  std::unique_ptr<TPVTransitionEffects> Transitions;
  // Cursor becomes the default one too; an interaction cursor (only for a view with an
  // owner) lasts until RestoreCursor brings back the default.
  void SetCursor(int16_t Id);
  void SetInteractionCursor(int16_t Id);
  void RestoreCursor();
  // A second view that shows the whole image with the visible area as its selection; moving
  // that selection scrolls this view. Null unlinks.
  void SetNavigator(TPictavoView* View);
  void SyncNavigator();
  void SyncFromNavigator(TObject* Sender);
  // Fired with SelectionBase shown as the user set it.
  TNotifyEvent OnSelectionChanging;
  TNotifyEvent OnBeforeSelectionChange;
  TNotifyEvent OnMouseInSel;
  TPVMouseInResizingGripEvent OnMouseInResizingGrip;

 protected:
  // A size change lays the view out again, unless it came from inside Update.
  void Resize() override;
  // A view shown as a window of its own lays itself out for the client area it now has.
  void showEvent(QShowEvent* event) override;
  // Focus gained or lost: repaint.
  void DoEnter() override;
  void DoExit() override;
  // LoadLayersFromStream for a layers stream whose bytes end at End (absolute), where more
  // follows it: its last image ends there.
  bool LoadLayersBefore(TStream* Stream, int64_t End);

  // Shift pressed or released switches the crosshair cursors to their adding forms and back.
  void KeyDown(uint16_t& Key, platform::TShiftState Shift) override;
  void KeyUp(uint16_t& Key, platform::TShiftState Shift) override;
  // The linked navigator going away unlinks it.
  void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;
  // Points the navigator at the bitmap about to be current, before the old one may be freed.
  void RelinkNavigator(TPVBitmap* Bitmap);

  // ---- Input (view_input.cpp) ----
  // Tab, an arrow, Enter or Esc: the view takes it when OnSpecialKey handles it.
  bool WantSpecialKey(uint16_t Key, platform::TShiftState Shift) override;

 private:
  TPVSaveUndoEvent onSaveUndo_;
  TPVProgressEvent onProgress_;
  TNotifyEvent onFinishWork_;
  // Sets one axis' scroll bar up: range 0 .. 65535 mapped to zoomed pixels by Scale.
  void SetUpScrollBar(int32_t Bar, double Scale, int32_t ViewSize, int32_t Origin);
  std::unique_ptr<platform::TBitmap> legacyTBitmap_;
  // The glide's timer while it runs; a stopped one waits in retiredTimer_ until its own tick
  // has returned.
  std::unique_ptr<platform::TRepeatingTimer> smoothScrollTimer_;
  std::unique_ptr<platform::TRepeatingTimer> retiredTimer_;
  std::unique_ptr<platform::TRepeatingTimer> antsTimer_;
  // One dashed line, dot by dot, from a dash counter of 0.
  void PlotOutlineLine(TPVSelPolygon& Polygon, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void DrawPolygonLines(TPVSelPolygon& Polygon);
  void DrawRectSelectionGrips(TPVSelPolygon& Polygon);
  // The filter and ants delays that a zoom or scroll starts.
  void StartDelays(bool ZoomNot100);
  void SetZoomFactors();
  // The zoom is usable: above 0 and the zoomed image within int32.
  bool ZoomAllowed(double Percent) const;
  // The current bitmap's new size (SetWidth, SetHeight), allocated when it had no pixels.
  void ResizeImage(int32_t AWidth, int32_t AHeight);
  // After the origin moved: delays, repaint, OnViewChange, and the moved bars follow.
  void AfterScroll(bool Horizontal, bool Vertical);
  // Axes 0 both, 1 horizontal, 2 vertical.
  void ApplyZoom(int32_t Axes, double Percent);
  // Composes the layers at 100 % into Bitmap as it stands, layer 0's image origin at
  // (OriginX, OriginY) in it; the view's geometry is restored afterwards.
  void DrawLayersAtFullSize(TPVBitmap& Bitmap, int32_t OriginX, int32_t OriginY);
};

}  // namespace calmora
