// TPictavoVect, the vector-object view: a TPictavoView with lines, boxes, texts and other
// objects above its image. Declared here with its virtual operations; the layers below reach
// it through TPictavoVectServices.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/pictavo_view.h"
#include "imaging/view/vect_objects.h"

namespace calmora {

class TPVCanvas;
class TPVEdit;
class TPVTextControl;
class TPictavoIO;
struct TPVVScratchRecord;
struct TPVVScratchStream;
namespace platform {
class TPersistent;
class TPicture;
class TRepeatingTimer;
}  // namespace platform

// The vector mouse tools, as bit numbers of the 32-bit TPVVectorTools set.
enum TPVVectorToolItems : uint8_t {
  pvvtMeasureArea = 0,       // the measure hint shows the area of the view's selection
  pvvtMeasurePerimeter = 1,  // the measure hint shows the length of the selection polygon
  pvvtCreateLine = 2,        // a drag creates a line
  pvvtCreateBox = 3,         // a drag creates a box
  pvvtCreateEllipse = 4,     // a drag creates an ellipse
  pvvtCreateBitmap = 5,      // a drag creates a bitmap object
  pvvtCreateText = 6,        // a drag creates a text object
  pvvtSelect = 7,            // objects are selected, moved and resized
  pvvtMeasureDrag = 8,       // a drag measures a distance; nothing is created
  pvvtCreateRuler = 9,       // a drag creates a ruler
  pvvtCreatePolyline = 10,   // clicks, or a drag with the button held, create a polyline
  pvvtCreateAngle = 11,      // three clicks create an angle
  pvvtCreateMemo = 12,       // a drag creates a memo object
  pvvtCreateLineLabel = 13,  // a drag creates a labelled line
  pvvtEditPolyline = 14,     // the points of the single selected polyline are edited
  pvvtDragOnly = 15,         // a click without movement creates nothing
  pvvtCreateUser = 16,       // a drag creates a user object
};
using TPVVectorTools = uint32_t;
constexpr TPVVectorTools VectorToolBit(TPVVectorToolItems Item) {
  return static_cast<TPVVectorTools>(1u << Item);
}

// The mouse tools that making a MouseInteract mode active switches off: bits 2 to 14 and 16.
inline constexpr TPVVectorTools MouseInteractClearsTools = 0x00017FFC;

// How the objects' undo snapshots are kept: in the view's own list, or with the image's undo
// of the view's processing component.
enum TPVVUndoMode : uint8_t { pvumSeparated, pvumShared };

// Fired for the object of handle hobj (a new one, one clicked, double-clicked or under the
// pointer, one the user selected or deselected).
using TPVVObjectClickEvent = std::function<void(TObject* Sender, int32_t hobj)>;
using TPVVNewObject = TPVVObjectClickEvent;
using TPVUserSelectObject = TPVVObjectClickEvent;
// Before the selected objects move or resize by (OffsetX, OffsetY) through Grip; the handler
// may change the displacement for this object and the ones after it.
using TPVVObjectMoveResizeEvent = std::function<void(TObject* Sender, int32_t hobj,
                                                     int32_t Grip, int32_t& OffsetX,
                                                     int32_t& OffsetY)>;
// A measured drag ended; Value is its length in the measure unit.
using TPVVDragLenEndEvent = std::function<void(TObject* Sender, double Value)>;

// Fired before the measure hint is drawn; the handler may change the text.
using TPVVMeasureHintEvent = std::function<void(TObject* Sender, std::string& Text, double Value)>;

// Fired before and after an object is drawn, with its mapped corners; Handled set before the
// drawing skips it.
using TPVDrawObjectEvent =
    std::function<void(TObject* Sender, int32_t hobj, platform::TBitmap& Dest,
                       const TRect& DestRect, bool DrawingAlpha, bool& Handled)>;

// An object's corners on the destination: (X1, Y1) and (X2, Y2) as mapped, in the object's own
// order, and Xe, Ye where X2 + 1 and Y2 + 1 map (the outer edges of its last pixel).
struct TPVVScreenCorners {
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, Xe = 0, Ye = 0;
};

// The number of leading set points among Points[0 .. Highest], at most 3; a point whose x is
// -1000000 is unset.
int32_t CountAnglePoints(const TPoint* Points, int32_t Highest);
inline constexpr int32_t UnsetAnglePoint = -1000000;

// Each pixel of the inclusive rectangle (corners in any order, kept to the bitmap) combined
// with the colour: an 8-bit bitmap takes its red component, a 24-bit one ANDs each channel
// with it; other formats are left alone.
void HighlightRect(platform::TBitmap& Bitmap, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                   TColor Color);
// A frame Thickness pixels thick in Color along the inside of the rectangle of a pv24RGB
// bitmap (alpha 255 where it has an alpha channel); the corners come back as the inside of the
// frame.
void DrawBitmapBorder(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2, int32_t Thickness,
                      TPVBitmap& Bitmap, TColor Color);
// The same frame on a 24-bit device bitmap.
void DrawBitmapBorderOnTBitmap(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2,
                               int32_t Thickness, platform::TBitmap& Bitmap, TColor Color);

// A vector-object stream (Combined false) or a combined layers-and-objects stream read where no
// vector view is attached: a hidden temporary view loads it, its layers are merged, the
// objects are drawn into the image (a white page as large as they reach when the stream has
// no image) and Bitmap takes it. False, Bitmap unchanged, when the stream is refused.
bool LoadObjectsWithoutView(TStream* Stream, bool Combined, TPVBitmap& Bitmap);

// Its objects, template, selection and shared bitmaps are the TPVVObjectList it is.
class TPictavoVect : public TPictavoView, public TPictavoVectServices, public TPVVObjectList {
 public:
  // ShowMeasureHint's coordinate for "where the hint was last drawn".
  static constexpr int32_t LastHintPosition = -1000000;

  // May be made without an owner as a hidden temporary view.
  explicit TPictavoVect(platform::TComponent* AOwner);
  ~TPictavoVect() override;

  // Nil: no image, no objects. Another vector view: its image, then a copy of its objects
  // and its MeasureScale.
  void Assign(TObject* Source) override;
  // Repaints, and the text editor follows the new layout; the object store's changes come
  // here too.
  void Update() override;
  // The view's paint overwrites the measure hint: the hint is drawn again over it.
  void Paint() override;
  // Each stores the resolution, then the unit scales and the measure hint follow it.
  void SetDpiX(int32_t Value) override;
  void SetDpiY(int32_t Value) override;
  // A view mode ends the vector tools it would fight with (MouseInteractClearsTools) and
  // whatever the mouse was doing.
  void SetMouseInteract(uint16_t Value) override;
  void DoViewChange(int32_t Change) override;
  // The drag's moving end stays on the content that scrolled under it.
  void OffsetMouseCoords(int32_t& Dx, int32_t& Dy) override;

  // ---- Published properties' writers (vect_properties.cpp); each stores first ----
  // MUnit is also the template's ruler unit.
  void SetMUnit(TPVUnits Value);
  void SetFloatDigits(int32_t Value);
  void SetFloatPrecision(int32_t Value);
  void SetZoomObjectsWidth(bool Value);
  void SetBitmapResampleFilter(TResampleFilter Value);
  // Repaints only when the value changes.
  void SetObjAntialias(bool Value);
  void SetMeasureScale(double Value);

  // ---- Mouse and text editing state ----
  // No drag and, when an object was being edited in place, its editing ended.
  void ResetMouseState() override;
  bool IsTextEditing() const { return EditedObject >= 0; }
  // Open and close the in-place editor of EditedObject; closing leaves EditedObject alone
  // (vect_text_edit.cpp). An object whose text may not be edited, or that is neither a text
  // nor a memo, opens nothing and EditedObject becomes -1.
  virtual void StartTextEdit();
  // Writes the editor's text back to the object it was opened for, hides the editor and
  // announces the change; nothing while no editor is open.
  virtual void EndTextEdit();
  // The editors' key handlers and the single-line editor's change handler.
  void TextEditKeyDown(TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void MemoEditKeyDown(TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void TextEditChange(TObject* Sender);
  // The memo editor's OnCursorMoved itself.
  platform::TNotifyEvent GetOnTextEditCursorMoved() const;
  void SetOnTextEditCursorMoved(const platform::TNotifyEvent& Value);
  // The two in-place editors, hidden until an edit opens one; owned by the view and freed with
  // it.
  TPVEdit* TextEdit = nullptr;
  TPVTextControl* MemoEdit = nullptr;
  // The object the open editor shows, -1 while both are hidden: the edit is written back to
  // it even when EditedObject has changed meanwhile.
  int32_t TextEditorObject = -1;
  // The key handling of the control: the user object of the single selected object gets the
  // key after the view.
  void WMKeyDown(uint16_t& Key, platform::TShiftState Shift) override;
  // The arrows and the characters come to the view, not to the dialog's navigation.
  static constexpr int32_t WMGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  static constexpr int32_t DLGC_WANTARROWS = 1;
  static constexpr int32_t DLGC_WANTCHARS = 128;

  // ---- Mouse tools (vect_tools*.cpp, vect_rubber.cpp, vect_hits.cpp, vect_edit*.cpp) ----
  // The view's own handler first, then the vector tools: creating objects, measuring,
  // selecting, moving and resizing objects and editing polyline points.
  void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X,
                 int32_t Y) override;
  void MouseMove(platform::TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X,
               int32_t Y) override;
  // Rubber bands from the drag origin to (DragEndX, DragEndY) in pen mode pmNot: drawing one
  // twice restores the screen.
  void DrawRubberLine();
  void DrawRubberRect();
  void DrawRubberEllipse();
  // The ruler or angle being created, drawn over a fresh repaint.
  void DrawRubberRuler();
  void DrawRubberAngle();
  // The template's Style lets a drag size new objects.
  bool CanSizeNewObject() const { return (NewObject.Style & PVV_SIZEABLE) != 0; }
  // Abandons an object creation: an angle or a polyline too short to stand is discarded, a
  // longer polyline stays as made and is announced, and the template gets back the kind and
  // corners it had before the creation began.
  void EndObjectCreation();
  // The template's kind and corners, kept when a creation by clicks begins.
  void KeepTemplateShape();

  // ---- Hit testing (vect_hits.cpp) ----
  // The object nearest to the bitmap point, topmost on ties, among the visible objects that
  // overlap the shown part; PVV_NONE when none, or when HitTolerance is set and the nearest is
  // farther. Distance gets the nearest distance in any case.
  int32_t FindObjectAt(int32_t X, int32_t Y, bool OnlySelectable, double& Distance);
  // Bitmap pixels from the point to the object; -1 for kinds without a hit test.
  double GetObjectDistance(const TPVVObject& Obj, int32_t X, int32_t Y);
  // FindObjectAt over all visible objects at a client point.
  int32_t FindObjectAtClient(int32_t X, int32_t Y, double& Distance);
  // The client point lies on the grip centred at (GX, GY): left and top edges in, right and
  // bottom out.
  bool IsOnGrip(int32_t GX, int32_t GY, int32_t X, int32_t Y) const;
  // The index in Selection of the first selected object with a grip under the client point,
  // Code its grip (1 to 12); -4 and Code 0 when none.
  int32_t FindGripAt(int32_t X, int32_t Y, int32_t& Code);
  // The point of the single selected polyline under the client point, -1 none.
  int32_t FindPolylinePoint(int32_t X, int32_t Y);
  // The index of the point that starts the segment under the client point, -1 none.
  int32_t FindPolylineSegment(int32_t X, int32_t Y);

  // ---- Selecting, moving and resizing (vect_edit*.cpp) ----
  // The selection after a click at the client point; AtMouseDown on an already selected
  // object with SelectOnMouseDown defers the choice to the mouse up.
  void SelectAt(platform::TShiftState Shift, int32_t X, int32_t Y, bool AtMouseDown);
  // Adds the selectable objects (hobj, or PVV_NONE for all) lying inside the bitmap rectangle.
  void SelectObjectsInRect(int32_t hobj, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void MoveObject(int32_t hobj, int32_t Dx, int32_t Dy);
  // With KeepAspect the corner grips keep the proportions of ResizeStartRect.
  void ResizeObject(int32_t hobj, int32_t Dx1, int32_t Dy1, int32_t Dx2, int32_t Dy2,
                    bool KeepAspect, int32_t Grip);
  // The box of the selected objects' corners, from (image width, image height, 0, 0).
  void GetSelectionBox(TRect& Box);

  // ---- Steps of the mouse handlers; X, Y are client coordinates ----
  // The kind the first drag-creating tool makes, 0 when none is on.
  uint8_t DragCreationKind() const;
  bool HasTool(TPVVectorToolItems Item) const { return (VectorTools & VectorToolBit(Item)) != 0; }
  void AngleClick(platform::TShiftState Shift, int32_t X, int32_t Y);
  void PolylineClick(platform::TShiftState Shift, int32_t X, int32_t Y);
  // The polyline being created is complete: selected and announced.
  void FinishPolyline();
  // One move of a drag that creates CreatingKind, to the clamped point.
  void CreationDrag(platform::TShiftState Shift, int32_t X, int32_t Y);
  // Rubber line, or rubber angle, while clicks create a polyline or an angle.
  void CreationHover(platform::TShiftState Shift, int32_t X, int32_t Y);
  // The release of a drag that created CreatingKind: the new object, or the measured length.
  void FinishCreation();
  void SelectMouseDown(platform::TShiftState Shift, int32_t X, int32_t Y);
  void EditPolylineMouseDown(int32_t X, int32_t Y);
  // The drag's displacement in bitmap pixels since the last move, by the clamped point.
  void DragDisplacement(int32_t X, int32_t Y, int32_t& Dx, int32_t& Dy);
  void DragGrabbed(platform::TShiftState Shift, int32_t X, int32_t Y);
  void DragPolylinePoint(int32_t X, int32_t Y);
  void RubberSelect(platform::TShiftState Shift, int32_t X, int32_t Y);
  // The release when nothing was being created: grips, deferred selection, point edits.
  void SelectMouseUp(platform::TShiftState Shift, int32_t X, int32_t Y, bool Moved);
  void DeletePolylinePoint(TPVVObject& Obj, int32_t Index);
  void InsertPolylinePoint(TPVVObject& Obj, int32_t After, int32_t X, int32_t Y);
  // The hover cursor of the tools: polyline points and segments, or the grip under the point.
  void ToolCursor(platform::TShiftState Shift, int32_t X, int32_t Y);
  // The user object (kind pvvkUser) lying exactly under the client point, -1 none.
  int32_t UserObjectAt(int32_t X, int32_t Y);
  // The user object of a kind-12 object, nil for any other handle.
  TPVVUserObject* UserObjectOf(int32_t hobj);
  void HoverUserObjects(platform::TShiftState Shift, int32_t X, int32_t Y);
  // The objects are gone: no object is under the pointer any more.
  void ObjectsRemoved() override { HoverUserObject = -1; }

  // ---- Mouse tool state and settings ----
  uint8_t CreatingKind = 0;  // the kind a drag or clicks are creating, 0 none
  int32_t MouseX = 0, MouseY = 0;  // raw client point of the last move
  int32_t NewPolyline = -1, NewAngle = -1;  // the objects being created by clicks
  // The template's kind and corners before the creation by clicks under way.
  TPVVObjKind KeptTemplateKind = pvvkNone;
  TRect KeptTemplateCorners{};
  int32_t PolyLastX = 0, PolyLastY = 0;  // client point of the polyline's last point
  bool SkipNextMove = false;
  bool UndoSavedAtDown = false;
  int32_t HoverUserObject = -1;  // the user object under the pointer, -1 none
  uint8_t GrabbedGrip = 0;       // the grip a drag moves, 0 none
  int32_t AppliedDX = 0, AppliedDY = 0;  // bitmap displacement the drag has applied
  bool DeferredSelect = false;
  int32_t GrabbedPoint = -1;      // the polyline point being dragged
  int32_t InsertAfterPoint = -1;  // the polyline point a click inserts after
  // 0: a double click ends a polyline; 1: the mouse never ends it; 2: the release does.
  uint8_t PolylineFinish = 0;
  bool PolylineUnclamped = false;
  bool CreateCentred = false;
  bool EditNewText = true;
  int32_t HitTolerance = -1;  // client pixels; -1 any distance hits
  bool HitClearBoxInside = false;
  bool AllowMoveOutside = true;
  bool AllowRubberSelect = true;

  // ---- Events and the virtual operations that fire them (vect_events.cpp) ----
  // Marks the objects modified and fires OnVectorialChanged; the next
  // DoVectorialChangedOnce fires it again.
  void DoVectorialChanged() override;
  // Places and styles the in-place editor over EditedObject.
  virtual void LayoutTextEditor();
  // Grip's top bit does not reach the handler.
  virtual void DoObjectMoveResize(int32_t hobj, int32_t Grip, int32_t& Dx, int32_t& Dy);
  virtual void DoObjectClick(int32_t hobj);
  virtual void DoObjectDblClick(int32_t hobj);
  virtual void DoObjectOver(int32_t hobj);
  // Fires OnVectorialChanged once for a burst of changes (one drag).
  virtual void DoVectorialChangedOnce();
  virtual void DoNewObject(int32_t hobj);
  virtual void DoUserSelectObject(int32_t hobj);
  virtual void DoUserDeselectObject(int32_t hobj);
  void DoSelectObject() override;

  int32_t EditedObject = -1;  // the object edited in place, -1 none
  // Set by every change notification, never cleared here; ChangeNotified holds the burst's
  // notification back.
  bool Modified = false;
  bool ChangeNotified = false;
  int32_t ObjUndoLimit = 1;
  bool ObjAutoUndo = false;
  TPVVUndoMode ObjUndoMode = pvumSeparated;

  // ---- Objects undo (vect_undo.cpp) ----
  // Before a change of the objects: with ObjAutoUndo a snapshot of them is kept, in the view's
  // own list or (pvumShared) with the image's undo of the view's processing component.
  void SaveUndo() override;
  // The whole object set into a new snapshot of the own list, the oldest dropped beyond
  // ObjUndoLimit; fires OnSaveUndo with pvuObject. Nothing when the limit is 0.
  void SaveObjectsUndo();
  void ClearObjectsUndo();
  // Frees the newest snapshot: of the own list, or (pvumShared) the newest pvuObject entry of
  // the processing component.
  void DropLastObjectsUndo();
  // A mouse gesture whose mouse-down ran SaveUndo has ended. Unchanged: its snapshot goes and
  // the list (own or shared) is as it was before the gesture; changed: the snapshot stays,
  // newest.
  void EndGestureUndo(bool Changed);
  // The objects' own undo snapshots (pvumSeparated), PVV streams, oldest first.
  std::vector<std::unique_ptr<TMemoryStream>> UndoList;
  bool SelectOnMouseDown = true;
  // The moving end of a mouse drag, client coordinates.
  int32_t DragEndX = 0, DragEndY = 0;
  TNotifyEvent OnSelectObject;
  TPVUserSelectObject OnUserSelectObject;
  TPVUserSelectObject OnUserDeselectObject;
  TNotifyEvent OnVectorialChanged;
  // Kept for programs that set it; nothing fires it.
  TNotifyEvent OnBeforeVectorialChanged;
  TPVVDragLenEndEvent OnDragLenEnd;
  TPVVNewObject OnNewObject;
  TPVVObjectMoveResizeEvent OnObjectMoveResize;
  TPVVObjectClickEvent OnObjectClick;
  TPVVObjectClickEvent OnObjectDblClick;
  TPVVObjectClickEvent OnObjectOver;
  platform::TKeyEvent OnTextKeyDown;
  TNotifyEvent OnActivateTextEdit;
  TNotifyEvent OnDeactivateTextEdit;

  // ---- Object streams (vect_stream_*.cpp) ----
  // The objects and the bitmaps they use as a PVV stream (version 'Q') at the stream's
  // position; the stream ends after it. Empty bitmap entries are compacted away first.
  void SaveToStreamPVV(TStream* Stream) override;
  // Replaces every object, the bitmap table and MeasureScale with the stream's, of any version
  // from '1' to 'Q'. The stream is read whole before the view changes: false for a refused
  // header (the stream then stands 4 bytes further on) or damaged data, the view unchanged.
  bool LoadFromStreamPVV(TStream* Stream) override;
  // At the stream's position (the start of the stream, as files and undo have it): the int32
  // absolute position of the PVV part, the layers stream with its images in the form Codec
  // selects (-1 raw), then the PVV stream.
  void SaveAllToStream(TStream* Stream, int32_t Codec) override;
  // Both parts are read before either is taken: false, layers and objects unchanged, when
  // either is refused.
  bool LoadAllFromStream(TStream* Stream) override;
  // The file loads answer the stream load's result; a file that cannot be opened gives false.
  bool LoadFromFilePVV(const std::string& FileName) override;
  bool LoadAllFromFile(const std::string& FileName) override;
  // One object record (version 'Q') of the object; PVV_NONE and PVV_ALL write every object of
  // the drawing order, other negative handles but PVV_LAST write nothing.
  void WriteObject(TStream* Stream, int32_t hobj);
  // Reads one record of the version at the stream's position (a stream whose size is known)
  // and adds its object; a container's nested records are added in its place and PVV_ALL is
  // answered. WithBitmaps: a bitmap index names an entry of this view's table, else it is
  // dropped. Damaged data adds nothing and answers PVV_NONE.
  int32_t ReadObject(TStream* Stream, uint8_t Version, bool WithBitmaps);
  // Removes the empty entries of the shared bitmap table, keeping the others' order, and
  // renumbers the template's and every object's BitmapIndex.
  void CompactSharedBitmaps();

 private:
  // The component that writes the streams' images as PNG; made on first use. Reading uses a
  // component of its own, since a reader leaves what it read in the parameters.
  TPictavoIO& StreamIO();
  // A whole PVV stream at the stream's position into Scratch; false for a refused header or
  // damage. Nothing of the view changes.
  bool ReadPVVStream(TStream* Stream, TPVVScratchStream& Scratch);
  // The view takes what was read: objects, bitmap table and MeasureScale.
  void TakePVVStream(TPVVScratchStream& Scratch);
  // Adds a scratch record's object and hands its user data over; answers the handle.
  int32_t AddScratchRecord(TPVVScratchRecord& Record);
  // The undo entries the last snapshot's push dropped beyond the limit, kept until the gesture
  // it began ends (or the next snapshot), so that a gesture that changed nothing can put the
  // list back exactly as it was.
  void ForgetGestureUndo();
  std::unique_ptr<TPictavoIO> streamIO_;
  bool gestureSnapshot_ = false;  // the last SaveUndo pushed a snapshot
  TPVVUndoMode gestureMode_ = pvumSeparated;
  std::vector<std::unique_ptr<TMemoryStream>> droppedOwn_;
  std::vector<TPVUndoEntry> droppedShared_;

 public:
  void GetObjectsExtent(TRect& Extent) override;
  // The objects drawn into the current layer's image, not for export.
  void CopyObjectsToBack() override { CopyObjectsToBack(false); }

  // ---- Drawing the objects into an image (vect_export.cpp) ----
  // DrawObjectsToBitmap into the current layer's image, then update and ImageChange.
  void CopyObjectsToBack(bool ForExport);
  // Draws every object (hobj -1) or one object into the bitmap in bitmap coordinates;
  // ForExport asks for the export drawing (supersampled without the antialiased layer).
  // FastDraw is off meanwhile. Any format: a bitmap that is not a 24-bit device bitmap is
  // drawn through a 24-bit copy, and formats beyond 8 bits per channel keep the exact values
  // of every pixel the drawing left unchanged.
  void DrawObjectsToBitmap(TPVBitmap& Bitmap, bool ForExport, int32_t hobj);
  // Stores DrawForExport and updates.
  virtual void SetDrawForExport(bool Value);

  // ---- Drawing one object (vect_draw.cpp, vect_draw_shapes.cpp, vect_draw_bitmaps.cpp) ----
  // Draws the object onto Dest and answers whether it was drawn: visible and, with
  // SkipOutside, overlapping the drawn area. UseZoom false: bitmap coordinates are destination
  // pixels. Scale is 1, or 2 for a supersampled drawing; Buffer is the compositing buffer when
  // Dest is its device bitmap, else nil; DrawingAlpha: Dest is an 8-bit coverage plane.
  bool DrawObjects(TPVVObject& Obj, int32_t hobj, platform::TBitmap& Dest, bool SkipOutside,
                   bool UseZoom, TPVBitmap* Buffer, int32_t Scale, bool DrawingAlpha);
  // A bitmap coordinate on the destination: through the view's zoom with UseZoom, times Scale.
  int32_t ObjToScrX(int32_t X, bool UseZoom, int32_t Scale);
  int32_t ObjToScrY(int32_t Y, bool UseZoom, int32_t Scale);
  // The pen width on the destination; a bitmap object's far corners move out to cover its
  // last pixel when zoomed.
  int32_t GetZoomedPenWidth(const TPVVObject& Obj, double zx, double zy, TPVVScreenCorners& C);
  // A line end shape at the tip (TipX, TipY) of the line from (OtherX, OtherY): 1 a triangle
  // with its base at the tip, 2 an arrowhead; other shapes draw nothing.
  void DrawLineEndShape(const TPVVObject& Obj, TPVCanvas& Canvas, int32_t TipX, int32_t TipY,
                        int32_t OtherX, int32_t OtherY, uint8_t Shape, int32_t Width,
                        int32_t Length, TRect& DrawnRect);
  void DrawBitmapObject(platform::TBitmap& Dest, TPVVObject& Obj, int32_t PenWidth,
                        TPVBitmap* Buffer, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  // The factors that map a polyline's recorded points (PolyBaseRect) onto its corners.
  void GetPolylineScale(const TPVVObject& Obj, double& sx, double& sy);
  // After point edits: the corners become the box of the mapped points, PolyBaseRect the box
  // of the points as stored.
  void NormalizePolyline(TPVVObject& Obj);

  // ---- Compositing the objects onto a destination (vect_compose.cpp) ----
  // hobj -1 draws every object in drawing order, another handle only that object (nothing
  // when it is not in the drawing order). ToImage: Dest is the image, in bitmap coordinates
  // and unclipped; else client coordinates with the zoom, objects outside the shown area
  // skipped. Objects that need a mask (soft shadow, highlight, translucent text) go through
  // WorkBitmap; for export without the antialiased layer every object does, at twice the
  // size with Supersample. Image is not used.
  void DrawObjectsEx(TPVBitmap* Image, bool ToImage, platform::TBitmap& Dest, bool Supersample,
                     int32_t hobj);
  // The layers, then the objects with their grips over them.
  void PaintLayersTo(TPVBitmap& Target, TPVRenderRowTable* RowTable, bool PaintBackground,
                     bool DrawOverlays, const TRect* Clip) override;
  // Every object, the selection's grips and, while polyline points are edited, their marks.
  void DrawObjectsOnView(platform::TBitmap& Bitmap);

  // ---- Grips (vect_grips.cpp) ----
  void DrawSelectionGrips(platform::TCanvas& Canvas);
  // The grips of one object at its client corners; none when it lies outside the shown image.
  void DrawObjectGrips(platform::TCanvas& Canvas, const TPVVObject& Obj);
  // Kind 0 a normal grip, 1 the centre (move) grip, centred on (X, Y); ObjGripImage when it
  // holds a picture, which also sets GripSize.
  void DrawGrip(platform::TCanvas& Canvas, TPVCanvas& PVCanvas, int32_t Kind, int32_t Y,
                int32_t X);
  // Red dots around the points of the single selected polyline.
  void DrawPolylinePointMarks(platform::TCanvas& Canvas);
  // Assigns the picture (nil empties it); a picture with a graphic sets GripSize to half its
  // larger side.
  void SetObjGripImage(platform::TPersistent* Value);
  platform::TPicture* GetObjGripImage() const { return ObjGripImage.get(); }

  platform::TPen GripPen;
  platform::TBrush GripBrush;
  uint8_t GripForm = 1;  // 0 square, 1 circle; other values draw no normal grips
  int32_t GripSize = 5;  // half side in pixels
  // Objects are moved by a diamond grip at their centre instead of by their body.
  bool CentreMoveGrip = false;
  std::unique_ptr<platform::TPicture> ObjGripImage;

  // The compositing buffer: pv24RGB in a device bitmap, with a pv8g alpha plane whose device
  // bitmap has the grey table, so that coverage is painted in grey colours. Made on first use,
  // reallocated when the destination's size changes.
  std::unique_ptr<TPVBitmap> WorkBitmap;
  // Objects are being drawn into the image for export.
  bool DrawForExport = false;

  // ---- Object drawing settings ----
  bool ObjAntialias = true;
  // Pen widths grow and shrink with the zoom.
  bool ZoomObjectsWidth = true;
  TResampleFilter BitmapResampleFilter = rfNone;
  // Above 0 while a mouse drag creates, moves or resizes objects: bitmaps are then stretched
  // by the nearest pixel.
  int32_t DragInProgress = 0;
  // While both hold, objects are drawn without antialiasing (the mouse button is down).
  bool FastDraw = false;
  bool FastDrawAllowed = true;
  // Started by a paint while the primary button is down; its ticks wait for the release and
  // then repaint in full quality. 50 ms, disabled until then.
  std::unique_ptr<platform::TRepeatingTimer> RedrawTimer;
  // Whether the primary mouse button is down; tests put their own answer here.
  std::function<bool()> PrimaryButtonDown;
  // The redraw timer's tick: nothing while the button is held, else FastDraw ends, the timer
  // stops and the view updates.
  void AntialiasTimerTick(TObject* Sender);
  TPVDrawObjectEvent OnBeforeDrawObject;
  TPVDrawObjectEvent OnAfterDrawObject;

  // ---- The measure hint (vect_measure_hint.cpp) ----
  // A box with the measured value next to the pointer, drawn straight onto the client area
  // after the area it covers is saved in HintBitmap, so that hiding it needs no repaint.
  // X, Y are client coordinates (LastHintPosition: where it was last drawn). Nothing unless
  // MeasureHintVisible.
  void ShowMeasureHint(int32_t X, int32_t Y);
  // Puts the saved area back; nothing when none is saved.
  void HideMeasureHint();
  void RefreshMeasureHint(int32_t X, int32_t Y);
  // The selection polygon's length in measure units.
  double MeasurePolygonLength();
  // The selection's area in square measure units: the polygon's while it has more than two
  // points, else the set pixels of a one-bit mask, else 0.
  double MeasureSelectionArea();

  bool MeasureHintVisible = false;
  int32_t HintPosX = 0, HintPosY = 0;
  double LastMeasure = 0.0;
  TPVVMeasureHintEvent OnMeasureHint;

  // ---- Ruler, angle and line-label drawing (vect_rulers.cpp) ----
  // Coordinates are destination pixels; ix and iy are the inverse zoom factors (1 / zx,
  // 1 / zy). Each grows DrawnRect by what it draws and leaves the canvas with the font it had.
  // A ruler of style 0 is graduated in tenths of Unit (at most ten ticks to a pixel), styles
  // 1 to 3 write Length (-1: measured here) left, centred or right along the line. Font is
  // the object's record (nil: the canvas's face and size).
  void DrawRuler(TPVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                 TPVUnits Unit, TColor Color, int32_t PenWidth, uint8_t Style, double ix,
                 double iy, TRect& DrawnRect, const LOGFONTA* Font, double Length);
  // Points: the three angle points in bitmap coordinates (arm end, vertex, arm end), mapped
  // to the destination with UseZoom and Scale; a point at x = -1000000 is not placed yet.
  void DrawAngle(TPVCanvas& Canvas, const TPoint* Points, const LOGFONTA* Font, double ix,
                 double iy, double Scale, bool UseZoom, TRect& DrawnRect, int32_t PenWidth,
                 TColor Color);
  // The label box of a labelled line at its start or end point (LabelPosition); writes
  // Obj.LabelRect in bitmap coordinates.
  void DrawLineLabel(TPVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                     TPVVObject& Obj, double zx, double zy, TRect& DrawnRect);

  // ---- Measuring (vect_unit_scale.cpp) ----
  // The size of one image pixel in Unit, per axis: 1 for pixels, else from the view's DPI
  // (an unset DPI counts as 0 pixels per inch: no finite scale), times MeasureScale.
  void ComputeUnitScale(TPVUnits Unit, double& ScaleX, double& ScaleY) const;

  // ---- Measure hint resources and the measuring settings it reads ----
  // The client area under the shown hint; a width of 1 means nothing is saved.
  std::unique_ptr<platform::TBitmap> HintBitmap;
  platform::TFont HintFont;
  platform::TBrush HintBrush;
  TColor HintLightColor = 0xFFFFFF;
  TColor HintDarkColor = 0x808080;
  TPVVectorTools VectorTools = 0;
  TPVUnits MUnit = pvuPIXELS;
  int32_t FloatDigits = 2;
  int32_t FloatPrecision = 15;
  // Size of one image pixel in the measure unit, per axis.
  double UnitScaleX = 1.0, UnitScaleY = 1.0;
  // Measure units per unit of length: the image's scale (a map's 1:n).
  double MeasureScale = 1.0;
  // A measured ruler's text is turned so that it never reads upside down.
  bool KeepRulerTextUpright = true;
  // An angle of 180 degrees or more shows its complement to 360, with the arc on that side.
  bool ReflexAngleAsComplement = false;

 protected:
  // F2 opens the editor of the first selected object when it is a text or memo, Esc closes
  // it; then the view's keys.
  void KeyDown(uint16_t& Key, platform::TShiftState Shift) override;
  bool WantSpecialKey(uint16_t Key, platform::TShiftState Shift) override;
  // With the focus, an object being edited hands it to its editor.
  void DoEnter() override;
  // The open editor takes the focus.
  virtual void FocusTextEditor();
  // The memo's part of opening, placing and closing (vect_text_edit_memo.cpp).
  void StartMemoEdit(TPVVObject& Obj);
  void LayoutMemoEditor(const TPVVObject& Obj, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void EndMemoEdit(TPVVObject* Obj);
  // A new size ends the mouse's work and lays the view out.
  void Resize() override;

  // The events that have no operation of their own fire through these.
  virtual void DoMeasureHint(std::string& Text, double Value);
  virtual void DoDragLenEnd(double Value);
  // Editor: the in-place editor that has the key.
  virtual void DoTextKeyDown(TObject* Editor, uint16_t& Key, platform::TShiftState Shift);
  virtual void DoActivateTextEdit();
  virtual void DoDeactivateTextEdit();

  // Text and memo objects' text, drawn between the mapped corners over what DrawObjects drew
  // (vect_draw_text.cpp); an object being edited leaves its text to the editor.
  virtual void DrawTextObject(TPVCanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                              TPVVObject& Obj, int32_t hobj, double zx, double zy,
                              bool DrawingAlpha, TRect& DrawnRect);
  // Fire OnBeforeDrawObject and OnAfterDrawObject; each answers whether a handler ran.
  virtual bool DoBeforeDrawObject(int32_t hobj, platform::TBitmap& Dest, const TRect& DestRect,
                                  bool DrawingAlpha, bool& Handled);
  virtual bool DoAfterDrawObject(int32_t hobj, platform::TBitmap& Dest, const TRect& DestRect,
                                 bool DrawingAlpha, bool& Handled);

 private:
  // ---- Compositing steps (vect_compose.cpp) ----
  // WorkBitmap at this size with its device-bitmap alpha plane; null without storage.
  TPVBitmap* SizedWorkBitmap(int32_t Width, int32_t Height);
  // The destination's pixels under a highlighter's box into the buffer at the same place,
  // Scale times larger.
  void CopyUnderHighlight(const TPVVObject& Obj, platform::TBitmap& Dest, bool UseZoom,
                          int32_t Scale);
  // The object drawn into the buffer's alpha plane in the grey of its opacity.
  bool DrawCoverage(TPVVObject& Obj, int32_t hobj, bool ToImage, int32_t Scale);
  void ComposeThroughBuffer(TPVVObject& Obj, int32_t hobj, bool ToImage,
                            platform::TBitmap& Dest);
  void ComposeSupersampled(const std::vector<int32_t>& Handles, bool ToImage,
                           platform::TBitmap& Dest, int32_t Factor);
};

}  // namespace calmora
