// The vector-object model: what an object is (TPVVObject and its kinds), and the store that
// keeps, copies, frees, selects and shares them (TPVVObjectList). The vector view is built on
// the store; drawing, mouse tools and streams live elsewhere and reach it through the hooks
// below.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "imaging/base/defs.h"
#include "imaging/base/geometry/geometry.h"
#include "imaging/base/pixel_types.h"
#include "platform/graphics_tools.h"
#include "platform/key_codes.h"

namespace calmora {

class TPVBitmap;
class TStream;
namespace platform {
class TBitmap;
}

// ---- Kinds, units and handles ----

enum TPVVObjKind : uint8_t {
  pvvkNone,       // no object: the template's kind
  pvvkLine,       // straight line with a shape at each end
  pvvkBox,        // rectangle
  pvvkEllipse,    // ellipse in the rectangle
  pvvkArc,        // part of the ellipse between two angles
  pvvkBitmap,     // a shared bitmap stretched into the rectangle, optional caption
  pvvkText,       // one line of text
  pvvkRuler,      // ruler showing its own length
  pvvkPolyline,   // open or closed polyline
  pvvkAngle,      // angle between three points
  pvvkMemo,       // multi-line formatted text
  pvvkLineLabel,  // line with end shapes and a label box at one end
  pvvkUser,       // instance of a registered user object class
};

// Measure units, in the order of their display names.
enum TPVUnits : uint8_t {
  pvuPIXELS,
  pvuINCHES,
  pvuKM,
  pvuMT,
  pvuCM,
  pvuMM,
  pvuMICRONS,
  pvuNANOMETERS,
};

// Objects are known by handle: 0 or more is the index in the store and never changes.
inline constexpr int32_t PVV_TEMPLATE = -1;  // the template of new objects
inline constexpr int32_t PVV_LAST = -2;      // the last object added
inline constexpr int32_t PVV_NONE = -3;      // no object (writers: every object)
inline constexpr int32_t PVV_ALL = -4;       // no object (writers: every object)

// Style bits of an object.
inline constexpr uint8_t PVV_SELECTABLE = 1;
inline constexpr uint8_t PVV_MOVABLE = 2;
inline constexpr uint8_t PVV_SIZEABLE = 4;
inline constexpr uint8_t PVV_VISIBLE = 8;

// ---- Owned parts of an object ----

// The character format of memo text. Its file and clipboard form is 280 bytes, little-endian:
// UseCount at 0, FontName (length byte and up to 255 characters) at 4, FontHeight at 260,
// FontStyle at 264, FontColor at 268, BackColor at 272, BackStyle at 276, Alignment at 277,
// zero padding elsewhere; readers and writers go field by field.
struct TPVTextFormat {
  int32_t UseCount = 0;         // characters that refer to this record
  uint8_t FontName[256] = {};   // length byte, then the name; bytes after it not significant
  int32_t FontHeight = 0;       // negative: character height in pixels; positive: cell height
  uint8_t FontStyle = 0;        // bit 0 bold, 1 italic, 2 underline, 3 strike-out
  int32_t FontColor = 0;        // 0x00BBGGRR or a system colour
  int32_t BackColor = 0;        // background of the character
  uint8_t BackStyle = 0;        // brush style of that background
  uint8_t Alignment = 0;        // 0 left, 1 right, 2 centre, 3 justify
};
inline constexpr int32_t TextFormatRecordSize = 280;

struct TPVVSoftShadow {
  bool Enabled = false;
  double Radius = 3.0;
  int32_t OffsetX = 0;
  int32_t OffsetY = 0;
  int32_t Intensity = 100;  // percent
  TPVRGB Color = {0, 0, 0};
};

struct TPVDoublePoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const TPVDoublePoint&, const TPVDoublePoint&) = default;
};

// A block an object owns. Copying a record copies its plain fields only: every owned block of
// the copy comes out empty (nil), and the store rebuilds what an added object keeps. So a
// record copy can never share or double-free a block.
template <typename T>
class TPVOwned {
 public:
  TPVOwned() = default;
  explicit TPVOwned(std::unique_ptr<T> p) : p_(std::move(p)) {}
  TPVOwned(const TPVOwned&) {}
  TPVOwned& operator=(const TPVOwned&) = delete;
  TPVOwned(TPVOwned&&) noexcept = default;
  TPVOwned& operator=(TPVOwned&&) noexcept = default;

  T* get() const { return p_.get(); }
  T* operator->() const { return p_.get(); }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset(std::unique_ptr<T> p = nullptr) { p_ = std::move(p); }
  // Replaces the block by a new one made from the arguments; answers it.
  template <typename... A>
  T& emplace(A&&... args) {
    p_ = std::make_unique<T>(std::forward<A>(args)...);
    return *p_;
  }
  std::unique_ptr<T> release() { return std::move(p_); }

 private:
  std::unique_ptr<T> p_;
};

// The pointer of an object's user data: a record copy gets nil.
class TPVUserDataPtr {
 public:
  TPVUserDataPtr() = default;
  TPVUserDataPtr(void* p) : p_(p) {}  // NOLINT(google-explicit-constructor)
  TPVUserDataPtr(const TPVUserDataPtr&) {}
  TPVUserDataPtr(TPVUserDataPtr&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  TPVUserDataPtr& operator=(const TPVUserDataPtr&) = delete;
  TPVUserDataPtr& operator=(void* p) {
    p_ = p;
    return *this;
  }
  operator void*() const { return p_; }  // NOLINT(google-explicit-constructor)

 private:
  void* p_ = nullptr;
};

class TPVVObjectList;
struct TPVVObject;

// The base of user object classes (objects of kind pvvkUser). The view hands an object the
// mouse while it is under the pointer: X and Y are client coordinates.
class TPVVUserObject : public TObject {
 public:
  TPVVUserObject() = default;
  ~TPVVUserObject() override = default;

  // Called once after a stream made the instance and set Owner.
  virtual void Created() {}
  virtual void SetHandle(int32_t AHandle) { Handle = AHandle; }
  virtual void SaveToStream(TStream* /*Stream*/) {}
  virtual void LoadFromStream(TStream* /*Stream*/) {}
  // A new instance with the same state; the base class has none to copy.
  virtual std::unique_ptr<TPVVUserObject> Clone() const {
    return std::make_unique<TPVVUserObject>();
  }
  // A button pressed over the object while objects are being selected.
  virtual void MouseDown(platform::TMouseButton /*Button*/, platform::TShiftState /*Shift*/,
                         int32_t /*X*/, int32_t /*Y*/) {}
  virtual void MouseUp(platform::TMouseButton /*Button*/, platform::TShiftState /*Shift*/,
                       int32_t /*X*/, int32_t /*Y*/) {}
  // The pointer moved over the object, came onto it, or left it.
  virtual void MouseMove(platform::TShiftState /*Shift*/, int32_t /*X*/, int32_t /*Y*/) {}
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  virtual void KeyDown(uint16_t& /*Key*/, platform::TShiftState /*Shift*/) {}
  // Draws the object onto the destination between its mapped corners (X1, Y1), (X2, Y2) at the
  // zoom factors zx, zy; with DrawingAlpha the destination is an 8-bit coverage plane.
  virtual void Draw(platform::TBitmap& /*Dest*/, int32_t /*X1*/, int32_t /*Y1*/,
                    int32_t /*X2*/, int32_t /*Y2*/, bool /*DrawingAlpha*/, double /*zx*/,
                    double /*zy*/) {}

  TPVVObjectList* Owner = nullptr;
  TPVVObject* Record = nullptr;
  int32_t Handle = -1;
  int32_t Reserved = 0;
};

// ---- The object record ----

// One vector object. The default values are those of the template of new objects, except
// the parts the view supplies (pen colour, font, ruler unit, the template's bitmap) and the
// soft shadow, which the store gives the template and every added object.
struct TPVVObject {
  TPVVObject() = default;
  // Plain fields only: owned blocks come out empty and UserData nil (UserDataLen is copied;
  // nothing is owned without the pointer).
  TPVVObject(const TPVVObject& other) = default;
  TPVVObject& operator=(const TPVVObject& other) = delete;
  // Moving hands every block over. The store never moves its records.
  TPVVObject(TPVVObject&&) = default;
  TPVVObject& operator=(TPVVObject&&) = delete;
  // Frees UserData when it is owned (UserDataLen > 0); the other blocks free themselves.
  ~TPVVObject();

  int32_t CurvePointCount() const {
    return CurvePoints ? static_cast<int32_t>(CurvePoints->size()) : 0;
  }
  int32_t PolyPointCount() const {
    return PolyPoints ? static_cast<int32_t>(PolyPoints->size()) : 0;
  }
  int32_t PolyScreenPointCount() const {
    return PolyScreenPoints ? static_cast<int32_t>(PolyScreenPoints->size()) : 0;
  }

  // Corners in bitmap coordinates: start and end for lines, rulers, polylines and labelled
  // lines; ordered (X1 <= X2, Y1 <= Y2) for the other kinds when added.
  int32_t X1 = 0, Y1 = 0, X2 = 63, Y2 = 63;
  TPVVObjKind Kind = pvvkNone;
  int32_t Transparency = 255;  // alpha of pen and brush, 255 opaque
  // The caller's block: allocated with std::malloc, owned (freed with std::free) while
  // UserDataLen > 0.
  TPVUserDataPtr UserData;
  int32_t UserDataLen = 0;
  bool KeepAspect = false;
  uint8_t LineStartShape = 0, LineEndShape = 0;
  int32_t ShapeWidth = 10, ShapeHeight = 20;
  int32_t LabelBrushColor = 0xFFFFFF;
  platform::TBrushStyle LabelBrushStyle = platform::bsSolid;
  uint8_t LabelPosition = 1;  // 1: at the end point; other values: at the start point
  uint8_t LabelBorder = 1;    // 0 none, 1 rectangle, 2 rounded rectangle, 3 ellipse
  TRect LabelRect;            // where the label box was last drawn (bitmap coordinates)
  int32_t PenColor = 0;       // also the colour of every text of the object
  platform::TPenStyle PenStyle = platform::psSolid;
  int32_t PenWidth = 1;
  int32_t BrushColor = 0xFFFFFF;
  platform::TBrushStyle BrushStyle = platform::bsClear;
  bool Highlight = false;
  double ArcStart = 0.0, ArcEnd = 6.283185307179586;  // radians
  int32_t BitmapIndex = -1;                            // shared bitmap entry, -1 none
  bool BitmapBorder = false;
  // Zero-terminated 8-bit text; nil (no block) differs from an empty text.
  TPVOwned<std::string> Text;
  TPVOwned<LOGFONTA> Font;  // nil for none; height 0: as high as the rectangle
  uint8_t TextQuality = 0;  // 0..6
  uint8_t TextAlign = 0;    // 0..3
  bool AutoSize = false;
  bool MemoFixedFormat = true;
  // The text is laid along these points, fractions of the object's width and height.
  TPVOwned<std::vector<TPVDoublePoint>> CurvePoints;
  int32_t CurveCharAngle = -10;  // tenths of a degree; -10: each character follows the curve
  bool TextEditable = true;
  TPVOwned<std::vector<int32_t>> MemoCharFormats;  // format index per character of Text
  TPVOwned<std::vector<std::unique_ptr<TPVTextFormat>>> MemoFormats;
  int32_t MemoLineSpacing = 0;
  int32_t MemoBorderColor = 0xFFFFFF;
  platform::TPenStyle MemoBorderStyle = platform::psSolid;
  int32_t MemoFixedCharHeight = 0;
  bool MemoBitmap = false;
  double MemoMargins[4] = {0.0, 0.0, 0.0, 0.0};
  platform::TBrushStyle MemoTextBrushStyle = platform::bsSolid;
  TPVOwned<std::string> Name;
  uint8_t Tag[4] = {0, 0, 0, 0};  // kept and streamed, read by nothing else
  uint8_t Style = PVV_SELECTABLE | PVV_MOVABLE | PVV_SIZEABLE | PVV_VISIBLE;
  TPVUnits RulerUnit = pvuPIXELS;
  uint8_t RulerStyle = 2;
  TPVOwned<std::vector<TPoint>> PolyPoints;  // bitmap coordinates
  TRect PolyBaseRect;                        // box of the points as recorded
  bool PolyClosed = false;
  // Destination points of the last drawing of a polyline; never copied or streamed.
  TPVOwned<std::vector<TPoint>> PolyScreenPoints;
  TPoint AnglePoints[3] = {{50, 50}, {0, 0}, {0, 0}};  // arm end, vertex, arm end
  TRect ResizeStartRect;  // transient
  TRect DrawnRect;        // transient, screen coordinates
  int32_t DrawnPenWidth = 0;
  TPVOwned<TPVVSoftShadow> SoftShadow;
  TPVOwned<TPVVUserObject> UserObject;
};

// A new instance of the first registered user object class named exactly Name; nil when no
// class of that name is registered or it makes no user object.
std::unique_ptr<TPVVUserObject> CreateVectObjectByClassName(const std::string& Name);
// The name of the first user object class registered for the class (typeid of an instance);
// empty when none is.
std::string GetVectObjectClassName(const std::type_info& Class);

// A copy of a zero-terminated text block, nil when the source has none.
std::unique_ptr<std::string> CopyObjectText(const TPVOwned<std::string>& Source);

// The box centred on the vertex (the middle point) that holds both arms.
TRect AngleBoundingBox(const TPoint& P0, const TPoint& Vertex, const TPoint& P2);

// ---- The store ----

struct TPVVSharedBitmap {
  std::unique_ptr<TPVBitmap> Bitmap;  // nil: a free entry
  int32_t UseCount = 0;
};

// The objects of a vector view, its template, drawing order, selection and shared bitmaps.
// Handles are never checked against the count beyond answering nil for the handles that name
// no object.
class TPVVObjectList {
 public:
  // Records are kept behind pointers that never move; the arrays of them grow by this.
  static constexpr int32_t GrowBlock = 512;

  TPVVObjectList();
  virtual ~TPVVObjectList();
  TPVVObjectList(const TPVVObjectList&) = delete;
  TPVVObjectList& operator=(const TPVVObjectList&) = delete;

  // ---- Hooks the view fills ----
  virtual void Update() {}
  virtual void SaveUndo() {}
  virtual void ResetMouseState() {}
  virtual void DoVectorialChanged() {}
  virtual void DoSelectObject() {}
  // Every object has just been removed.
  virtual void ObjectsRemoved() {}

  // ---- Object store ----
  TPVVObject* GetObject(int32_t hobj);
  int32_t AddObject(const TPVVObject& Source);
  void FreeObjectData(TPVVObject& Obj);
  void FreeObjectText(TPVVObject& Obj);
  void FreeAllObjectData();
  void RemoveAllObjects();
  // Takes one object out of the drawing order and the selection and frees what it owns; the
  // last record goes from the store, any other stays as an empty record nothing refers to.
  void DiscardObject(int32_t hobj);
  int32_t CopyObjectTo(int32_t hobj, TPVVObjectList& Target);
  void CopyAllObjectsTo(TPVVObjectList& Target);
  void AddPolylinePoint(int32_t hobj, int32_t x, int32_t y);
  void SetObjectUserData(int32_t hobj, void* Data);
  void SetObjectUserDataLen(int32_t hobj, int32_t Len);
  void SetObjectFont(int32_t hobj, const LOGFONTA& Font, int32_t Color);
  TFontStyles GetObjectFontStyle(int32_t hobj);

  int32_t ObjectCount() const { return static_cast<int32_t>(objects_.size()); }
  int32_t DrawCount() const { return static_cast<int32_t>(drawOrder_.size()); }
  const std::vector<int32_t>& DrawOrder() const { return drawOrder_; }

  // ---- Selection ----
  void SelectionAdd(int32_t hobj);
  void SelectObject(int32_t hobj);
  bool IsObjectSelected(int32_t hobj) const;
  void DeselectObject(int32_t hobj);
  void SelectionClear();
  void DeselectAll();
  int32_t SelectionCount() const { return static_cast<int32_t>(selection_.size()); }
  const std::vector<int32_t>& Selection() const { return selection_; }

  // ---- Shared bitmaps ----
  int32_t AllocSharedBitmapSlot();
  void ReleaseSharedBitmap(int32_t index);
  void SetObjectBitmapIndex(int32_t hobj, int32_t index);
  void SetObjectBitmap(int32_t hobj, const TPVBitmap* Bitmap);
  // A Width x Height 24-bit picture of the system icon (vect_stock_icon.h), black where the
  // icon leaves it alone and all black for an icon that is not known, given as by
  // SetObjectBitmap.
  void SetObjectBitmapFromIcon(int32_t hobj, int32_t Icon, int32_t Width, int32_t Height);
  // The entry's bitmap; nil for a negative or absent index.
  TPVBitmap* GetSharedBitmap(int32_t index) const;
  // The last entry whose bitmap equals the given one, -1 when none.
  int32_t FindSharedBitmap(const TPVBitmap& Bitmap) const;
  int32_t SharedBitmapCount() const { return static_cast<int32_t>(sharedBitmaps_.size()); }
  const TPVVSharedBitmap& SharedBitmapEntry(int32_t index) const {
    return sharedBitmaps_[static_cast<size_t>(index)];
  }

  bool ShareBitmaps = true;
  TPVVObject NewObject;  // the template, handle -1

 protected:
  // For the stream reader, whose records are made for the store: the same object as
  // AddObject(*Source) gives, but the record itself goes into the store and its blocks stay
  // with it instead of being copied; blocks the copy would not carry are freed. A user object
  // is still cloned, as AddObject does, and its source instance freed. Nil adds nothing and
  // answers PVV_NONE.
  int32_t AddObject(std::unique_ptr<TPVVObject> Source);
  // The table itself, for the streams: writing compacts it, reading builds it anew.
  std::vector<TPVVSharedBitmap>& SharedBitmapTable() { return sharedBitmaps_; }

 private:
  int32_t LastHandle() const { return ObjectCount() - 1; }
  int32_t Resolve(int32_t hobj) const { return hobj == PVV_LAST ? LastHandle() : hobj; }
  // A copy of the bitmap in a free or new entry, use count 1; answers its index.
  int32_t StoreBitmapCopy(const TPVBitmap& Bitmap);
  // Appends the deep copy of Source; BitmapIndex is left to the caller (-1).
  int32_t AppendCopy(const TPVVObject& Source);
  // Appends Record itself, trimmed to what AppendCopy would have made of it.
  int32_t AppendTaken(std::unique_ptr<TPVVObject> Record);
  // Makes room for one more record and appends it to the drawing order; answers its handle.
  int32_t AppendRecord(std::unique_ptr<TPVVObject> Record);

  std::vector<std::unique_ptr<TPVVObject>> objects_;
  std::vector<int32_t> drawOrder_;
  std::vector<int32_t> selection_;
  std::vector<TPVVSharedBitmap> sharedBitmaps_;
};

}  // namespace calmora
