// The vector-object store: adding deep copies, freeing, selection and the shared bitmaps.
#include "imaging/view/vect_objects.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "imaging/base/numeric_helpers.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/proc/component/pictavo_proc_tools.h"
#include "imaging/view/vect_stock_icon.h"
#include "imaging/view/vect_unit.h"
#include "platform/device_bitmap.h"

namespace calmora {

namespace {

// Builds a separate bitmap through Assign. Assign takes a non-const pointer, hence the cast.
// StoreBitmapCopy is the only caller, so every bitmap the table makes comes from here.
std::unique_ptr<TPVBitmap> CopyBitmap(const TPVBitmap& Source) {
  auto copy = std::make_unique<TPVBitmap>();
  copy->Assign(const_cast<TPVBitmap*>(&Source));
  return copy;
}

// A copy of the source's font record, or nil.
std::unique_ptr<LOGFONTA> CopyFont(const TPVVObject& Source) {
  if (!Source.Font) return nullptr;
  return std::make_unique<LOGFONTA>(*Source.Font);
}

// Bitmap objects always count; memos count only with MemoBitmap set. The adding and copying paths
// use this to decide whether the source's BitmapIndex is carried over.
bool HoldsBitmap(const TPVVObject& Obj) {
  return Obj.Kind == pvvkBitmap || (Obj.Kind == pvvkMemo && Obj.MemoBitmap);
}

}  // namespace

// A record copy has a nil pointer but keeps the source's UserDataLen. std::free of nil does
// nothing, so a copy never frees the source's block.
TPVVObject::~TPVVObject() {
  if (UserDataLen > 0) std::free(static_cast<void*>(UserData));
}

// Walks the registry in order, and the first entry with the name decides. If that entry has no
// factory, or its product is not a TPVVUserObject, the answer is nil and later entries are not
// tried.
std::unique_ptr<TPVVUserObject> CreateVectObjectByClassName(const std::string& Name) {
  if (!UserObjectClasses) return nullptr;
  for (const TPVVUserObjectClass& entry : *UserObjectClasses) {
    if (entry.Name != Name) continue;
    if (!entry.Create) return nullptr;
    std::unique_ptr<TObject> made = entry.Create();
    auto* user = dynamic_cast<TPVVUserObject*>(made.get());
    if (!user) return nullptr;
    // Ownership passes to the returned pointer only after the cast succeeded. On any earlier
    // return, made frees the product.
    made.release();
    return std::unique_ptr<TPVVUserObject>(user);
  }
  return nullptr;
}

// Entries without a class are skipped. The comparison is of type_info identity, so a subclass of a
// registered class does not match it.
std::string GetVectObjectClassName(const std::type_info& Class) {
  if (!UserObjectClasses) return std::string();
  for (const TPVVUserObjectClass& entry : *UserObjectClasses)
    if (entry.Class && *entry.Class == Class) return entry.Name;
  return std::string();
}

std::unique_ptr<std::string> CopyObjectText(const TPVOwned<std::string>& Source) {
  if (!Source) return nullptr;
  return std::make_unique<std::string>(*Source);
}

// Worked example: P0 (10,0), vertex (0,0), P2 (-4,7) give halfW = max(10,4) = 10 and halfH =
// max(0,7) = 7, so the box is (-10,-7,10,7).
TRect AngleBoundingBox(const TPoint& P0, const TPoint& Vertex, const TPoint& P2) {
  // The larger distance to either arm on each axis, so the box holds both arms whichever
  // side of the vertex they lie.
  const int64_t halfW = std::max(std::abs(static_cast<int64_t>(Vertex.x) - P0.x),
                                 std::abs(static_cast<int64_t>(Vertex.x) - P2.x));
  const int64_t halfH = std::max(std::abs(static_cast<int64_t>(Vertex.y) - P0.y),
                                 std::abs(static_cast<int64_t>(Vertex.y) - P2.y));
  // The differences and sums are taken in 64 bits so that far-apart points cannot overflow. Only
  // the final corners are clamped to the int32 range.
  auto clamp32 = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return TRect{clamp32(Vertex.x - halfW), clamp32(Vertex.y - halfH), clamp32(Vertex.x + halfW),
               clamp32(Vertex.y + halfH)};
}

// ---- Store ----

TPVVObjectList::TPVVObjectList() { NewObject.SoftShadow.emplace(); }

TPVVObjectList::~TPVVObjectList() = default;

// PVV_LAST resolves to the last handle, which is -1 on an empty store and so gives nil. PVV_NONE,
// PVV_ALL and out-of-range handles give nil. A discarded middle record is still answered, with
// kind pvvkNone.
TPVVObject* TPVVObjectList::GetObject(int32_t hobj) {
  if (hobj == PVV_TEMPLATE) return &NewObject;
  hobj = Resolve(hobj);
  if (hobj < 0 || hobj >= ObjectCount()) return nullptr;
  return objects_[static_cast<size_t>(hobj)].get();
}

// Capacity grows by GrowBlock whenever the size is a multiple of it: at 0, 512, 1024 records.
// Records live behind unique_ptr, so a reallocation moves only pointers and UserObject->Record
// stays valid.
int32_t TPVVObjectList::AppendRecord(std::unique_ptr<TPVVObject> Record) {
  if (objects_.size() % GrowBlock == 0) objects_.reserve(objects_.size() + GrowBlock);
  if (drawOrder_.size() % GrowBlock == 0) drawOrder_.reserve(drawOrder_.size() + GrowBlock);
  objects_.push_back(std::move(Record));
  const int32_t n = LastHandle();
  drawOrder_.push_back(n);
  return n;
}

int32_t TPVVObjectList::AppendCopy(const TPVVObject& Source) {
  // The record copy takes the plain fields; every owned block starts empty.
  const int32_t n = AppendRecord(std::make_unique<TPVVObject>(Source));
  TPVVObject& obj = *objects_.back();
  // Left at -1 so the caller sets it through the counted setters. Copying the index as it stands
  // would refer to an entry without holding a use.
  obj.BitmapIndex = -1;
  obj.UserData = nullptr;  // user data stays with the source
  // The record copy kept the source's length. Zeroing it stops the store from treating this object
  // as owning a block.
  obj.UserDataLen = 0;

  // Every added object gets a shadow block, a default one when the source has none.
  obj.SoftShadow.emplace(Source.SoftShadow ? *Source.SoftShadow : TPVVSoftShadow{});

  // The clone must point back at the new record and carry the new handle, not the source's.
  if (Source.Kind == pvvkUser && Source.UserObject) {
    obj.UserObject.reset(Source.UserObject->Clone());
    obj.UserObject->Record = &obj;
    obj.UserObject->SetHandle(n);
  }

  // Text, labelled-line and user kinds always get a text block, empty if the source had none.
  // Memos and bitmaps keep the source's nil or text as it is.
  switch (Source.Kind) {
    case pvvkText:
    case pvvkLineLabel:
    case pvvkUser:
      obj.Text.emplace(Source.Text ? *Source.Text : std::string());
      obj.Font.reset(CopyFont(Source));
      if (Source.CurvePointCount() > 0) obj.CurvePoints.emplace(*Source.CurvePoints);
      break;
    case pvvkMemo: {
      obj.Text.reset(CopyObjectText(Source.Text));
      obj.Font.reset(CopyFont(Source));
      if (Source.MemoCharFormats) {
        // strlen stops at the first zero byte, so the array is sized to the text before any
        // embedded zero.
        const size_t len = obj.Text ? std::strlen(obj.Text->c_str()) : 0;
        auto& formats = obj.MemoCharFormats.emplace(len + 1, 0);
        // A source array shorter than its text gives what it has; the rest stays 0.
        const size_t have = std::min(len, Source.MemoCharFormats->size());
        // Example: text "abc" and a source array of two entries give {f0, f1, 0, 0}: one entry per
        // character, plus one more.
        std::copy_n(Source.MemoCharFormats->begin(), have, formats.begin());
        auto& records = obj.MemoFormats.emplace();
        // Nil source records become default records, so the copy's array holds no nil.
        if (Source.MemoFormats) {
          records.reserve(Source.MemoFormats->size());
          for (const auto& r : *Source.MemoFormats)
            records.push_back(r ? std::make_unique<TPVTextFormat>(*r)
                                : std::make_unique<TPVTextFormat>());
        }
      }
      break;
    }
    case pvvkBitmap:
      // The caption goes with the bitmap; without it loads, copies and undo lost it.
      obj.Text.reset(CopyObjectText(Source.Text));
      break;
    case pvvkRuler:
    case pvvkAngle:
      obj.Font.reset(CopyFont(Source));
      break;
    default:
      break;
  }

  obj.Name.emplace(Source.Name ? *Source.Name : std::string());

  // Line-like kinds and polylines keep start and end as given, because their direction matters.
  // Every other kind has its corners ordered.
  if (Source.Kind != pvvkLine && Source.Kind != pvvkRuler && Source.Kind != pvvkPolyline &&
      Source.Kind != pvvkLineLabel)
    OrderCorners(obj.X1, obj.Y1, obj.X2, obj.Y2);

  // PolyScreenPoints is never copied, so it stays nil for every added object.
  if (Source.Kind == pvvkPolyline) {
    if (Source.PolyPoints) obj.PolyPoints.emplace(*Source.PolyPoints);
    obj.PolyBaseRect = Source.PolyBaseRect;
  } else {
    obj.PolyBaseRect = TRect{};
  }
  return n;
}

int32_t TPVVObjectList::AddObject(const TPVVObject& Source) {
  const int32_t n = AppendCopy(Source);
  // The index is given after the append so that SetObjectBitmapIndex counts the use, or makes a
  // copy when ShareBitmaps is off.
  if (HoldsBitmap(Source)) SetObjectBitmapIndex(n, Source.BitmapIndex);
  return n;
}

// Keeps of the record's blocks exactly those AppendCopy copies, in the shape it gives them,
// so that both ways of adding give the same object.
int32_t TPVVObjectList::AppendTaken(std::unique_ptr<TPVVObject> Record) {
  const int32_t n = AppendRecord(std::move(Record));
  TPVVObject& obj = *objects_.back();
  const TPVVObjKind kind = obj.Kind;
  obj.BitmapIndex = -1;
  // A copy takes no user data, and a source going away frees its own: so does this one.
  if (obj.UserDataLen > 0) std::free(static_cast<void*>(obj.UserData));
  obj.UserData = nullptr;
  obj.UserDataLen = 0;

  if (!obj.SoftShadow) obj.SoftShadow.emplace();

  if (kind == pvvkUser && obj.UserObject) {
    // The record's instance is replaced by its clone; reset frees the original instance.
    obj.UserObject.reset(obj.UserObject->Clone());
    obj.UserObject->Record = &obj;
    obj.UserObject->SetHandle(n);
  } else {
    obj.UserObject.reset();
  }

  const bool textKind = kind == pvvkText || kind == pvvkLineLabel || kind == pvvkUser;
  if (textKind) {
    if (!obj.Text) obj.Text.emplace();
  } else if (kind != pvvkMemo && kind != pvvkBitmap) {
    obj.Text.reset();
  }
  // Fonts survive only for text kinds, memos, rulers and angles, matching what AppendCopy copies.
  if (!textKind && kind != pvvkMemo && kind != pvvkRuler && kind != pvvkAngle) obj.Font.reset();
  if (!textKind || obj.CurvePointCount() == 0) obj.CurvePoints.reset();

  if (kind == pvvkMemo && obj.MemoCharFormats) {
    const size_t len = obj.Text ? std::strlen(obj.Text->c_str()) : 0;
    std::vector<int32_t>& formats = *obj.MemoCharFormats;
    // As the copy: what the array has for the text's characters, zeros after it.
    const size_t have = std::min(len, formats.size());
    // Example: text "abcd" with 6 entries gives have = 4, then resize to 5 and entry 4 zeroed.
    // With 2 entries, entries 2 to 4 become 0.
    formats.resize(len + 1);
    std::fill(formats.begin() + static_cast<std::ptrdiff_t>(have), formats.end(), 0);
    if (!obj.MemoFormats) obj.MemoFormats.emplace();
    for (auto& record : *obj.MemoFormats)
      if (!record) record = std::make_unique<TPVTextFormat>();
  } else {
    obj.MemoCharFormats.reset();
    obj.MemoFormats.reset();
  }

  if (!obj.Name) obj.Name.emplace();

  if (kind != pvvkLine && kind != pvvkRuler && kind != pvvkPolyline && kind != pvvkLineLabel)
    OrderCorners(obj.X1, obj.Y1, obj.X2, obj.Y2);

  if (kind != pvvkPolyline) {
    obj.PolyPoints.reset();
    obj.PolyBaseRect = TRect{};
  }
  obj.PolyScreenPoints.reset();
  return n;
}

int32_t TPVVObjectList::AddObject(std::unique_ptr<TPVVObject> Source) {
  if (!Source) return PVV_NONE;
  const bool holdsBitmap = HoldsBitmap(*Source);
  // Read before the move, since Source is empty afterwards.
  const int32_t index = Source->BitmapIndex;
  const int32_t n = AppendTaken(std::move(Source));
  if (holdsBitmap) SetObjectBitmapIndex(n, index);
  return n;
}

void TPVVObjectList::FreeObjectText(TPVVObject& Obj) {
  Obj.Text.reset();
  Obj.MemoCharFormats.reset();
  if (Obj.MemoFormats) {
    auto& records = *Obj.MemoFormats;
    while (!records.empty()) records.pop_back();  // last first
  }
  Obj.MemoFormats.reset();
}

// Releases one use of the bitmap entry and every block. The record itself stays in objects_, so
// its handle remains valid.
void TPVVObjectList::FreeObjectData(TPVVObject& Obj) {
  ReleaseSharedBitmap(Obj.BitmapIndex);
  Obj.BitmapIndex = -1;
  Obj.Name.reset();
  Obj.Font.reset();
  FreeObjectText(Obj);
  Obj.CurvePoints.reset();
  Obj.PolyPoints.reset();
  Obj.PolyBaseRect = TRect{};
  Obj.PolyScreenPoints.reset();
  Obj.SoftShadow.reset();
  Obj.UserObject.reset();
  if (Obj.UserDataLen > 0) {
    std::free(static_cast<void*>(Obj.UserData));
    Obj.UserData = nullptr;
    Obj.UserDataLen = 0;
  }
}

void TPVVObjectList::FreeAllObjectData() {
  // Walks the drawing order only, so records already discarded are not freed again. objects_ is
  // left as it is.
  for (int32_t h : drawOrder_) FreeObjectData(*objects_[static_cast<size_t>(h)]);
  drawOrder_.clear();
}

void TPVVObjectList::RemoveAllObjects() {
  ResetMouseState();
  // SaveUndo is called while every object still exists, before anything is freed.
  SaveUndo();
  FreeAllObjectData();
  selection_.clear();
  objects_.clear();

  std::unique_ptr<TPVBitmap> kept;
  const int32_t t = NewObject.BitmapIndex;
  if (t >= 0 && t < SharedBitmapCount())
    kept = std::move(sharedBitmaps_[static_cast<size_t>(t)].Bitmap);
  sharedBitmaps_.clear();
  NewObject.BitmapIndex = -1;
  if (kept) SetObjectBitmap(PVV_TEMPLATE, kept.get());

  drawOrder_.clear();
  ObjectsRemoved();
  DoVectorialChanged();
  Update();
}

void TPVVObjectList::DiscardObject(int32_t hobj) {
  TPVVObject* obj = GetObject(hobj);
  if (obj == nullptr || obj == &NewObject) return;
  // Resolved so that PVV_LAST matches the plain handles held in drawOrder_ and selection_.
  hobj = Resolve(hobj);
  FreeObjectData(*obj);
  drawOrder_.erase(std::remove(drawOrder_.begin(), drawOrder_.end(), hobj), drawOrder_.end());
  selection_.erase(std::remove(selection_.begin(), selection_.end(), hobj), selection_.end());
  // Example: with 3 objects, discarding handle 2 leaves 2 records, and the next object added gets
  // handle 2 again. Discarding handle 1 instead keeps it as an empty record.
  if (hobj == LastHandle()) {
    objects_.pop_back();
    return;
  }
  // An empty record at the origin, so that nothing that scans every record meets its old box.
  obj->Kind = pvvkNone;
  obj->X1 = obj->Y1 = obj->X2 = obj->Y2 = 0;
}

int32_t TPVVObjectList::CopyObjectTo(int32_t hobj, TPVVObjectList& Target) {
  const TPVVObject* src = GetObject(hobj);
  if (!src) return -1;
  int32_t slot = -1;
  // The bitmap is copied into the target whatever its ShareBitmaps setting. The new entry's use
  // count of 1 becomes the object's use, so the index is set directly rather than through the
  // counted setter.
  if (HoldsBitmap(*src)) {
    if (const TPVBitmap* bmp = GetSharedBitmap(src->BitmapIndex)) {
      slot = Target.StoreBitmapCopy(*bmp);
    }
  }
  const int32_t n = Target.AppendCopy(*src);
  if (slot >= 0) Target.GetObject(n)->BitmapIndex = slot;
  Target.Update();
  return n;
}

void TPVVObjectList::CopyAllObjectsTo(TPVVObjectList& Target) {
  // The order is read first: copying into this very list appends to it.
  const std::vector<int32_t> order = drawOrder_;
  for (int32_t h : order) CopyObjectTo(h, Target);
  Target.Update();
}

void TPVVObjectList::AddPolylinePoint(int32_t hobj, int32_t x, int32_t y) {
  TPVVObject* obj = GetObject(hobj);
  if (!obj) return;
  const TPoint p{x, y};
  // A point equal to the last one is dropped, so repeated events at one spot add nothing.
  if (obj->PolyPoints && !obj->PolyPoints->empty() && obj->PolyPoints->back() == p) return;
  if (!obj->PolyPoints) obj->PolyPoints.emplace();
  obj->PolyPoints->push_back(p);
  // The box grows from the current corners. With the default corners (0,0,63,63), a first point
  // (100,20) gives (0,0,100,63).
  obj->X1 = std::min(obj->X1, x);
  obj->Y1 = std::min(obj->Y1, y);
  obj->X2 = std::max(obj->X2, x);
  obj->Y2 = std::max(obj->Y2, y);
  obj->PolyBaseRect = TRect{obj->X1, obj->Y1, obj->X2, obj->Y2};
}

void TPVVObjectList::SetObjectUserData(int32_t hobj, void* Data) {
  TPVVObject* obj = GetObject(hobj);
  if (!obj) return;
  obj->UserData = Data;
  if (hobj != PVV_TEMPLATE) Update();
}

// A length above zero makes the store own the pointer set by SetObjectUserData. It is then freed
// with std::free by the destructor, by FreeObjectData and by AppendTaken.
void TPVVObjectList::SetObjectUserDataLen(int32_t hobj, int32_t Len) {
  TPVVObject* obj = GetObject(hobj);
  if (!obj) return;
  obj->UserDataLen = Len;
  if (hobj != PVV_TEMPLATE) Update();
}

void TPVVObjectList::SetObjectFont(int32_t hobj, const LOGFONTA& Font, int32_t Color) {
  TPVVObject* obj = GetObject(hobj);
  if (!obj) return;
  if (!obj->Font) obj->Font.emplace();
  *obj->Font = Font;
  // The pen colour is also the colour of the object's text, so it is set together with the font.
  obj->PenColor = Color;
  if (hobj != PVV_TEMPLATE) Update();
}

TFontStyles TPVVObjectList::GetObjectFontStyle(int32_t hobj) {
  const TPVVObject* obj = GetObject(hobj);
  if (!obj || !obj->Font) return TFontStyles{};
  return LogFontToFontStyles(obj->Font.get());
}

// ---- Selection ----

void TPVVObjectList::SelectionAdd(int32_t hobj) {
  hobj = Resolve(hobj);
  // The hobj >= 0 test keeps the template out of the selection. Objects without PVV_SELECTABLE are
  // ignored.
  const TPVVObject* obj = hobj >= 0 ? GetObject(hobj) : nullptr;
  if (obj && (obj->Style & PVV_SELECTABLE)) selection_.push_back(hobj);
}

void TPVVObjectList::SelectObject(int32_t hobj) {
  SelectionAdd(hobj);
  // The hook is told even when nothing was added.
  DoSelectObject();
}

bool TPVVObjectList::IsObjectSelected(int32_t hobj) const {
  hobj = Resolve(hobj);
  return std::find(selection_.begin(), selection_.end(), hobj) != selection_.end();
}

void TPVVObjectList::DeselectObject(int32_t hobj) {
  hobj = Resolve(hobj);
  auto it = std::find(selection_.begin(), selection_.end(), hobj);
  if (it == selection_.end()) return;
  selection_.erase(it);
  DoSelectObject();
}

void TPVVObjectList::SelectionClear() {
  selection_.clear();
  DoSelectObject();
}

void TPVVObjectList::DeselectAll() {
  SelectionClear();
  Update();
}

// ---- Shared bitmaps ----

int32_t TPVVObjectList::AllocSharedBitmapSlot() {
  // The first free entry (nil bitmap) is reused before the table grows. Entries are never removed,
  // so other objects' indexes stay fixed.
  for (size_t i = 0; i < sharedBitmaps_.size(); ++i)
    if (!sharedBitmaps_[i].Bitmap) return static_cast<int32_t>(i);
  sharedBitmaps_.emplace_back();
  return SharedBitmapCount() - 1;
}

void TPVVObjectList::ReleaseSharedBitmap(int32_t index) {
  if (index < 0 || index >= SharedBitmapCount()) return;
  auto& entry = sharedBitmaps_[static_cast<size_t>(index)];
  // At one use or fewer the bitmap is freed and the entry marked free for AllocSharedBitmapSlot.
  if (entry.UseCount <= 1) {
    entry.Bitmap.reset();
    entry.UseCount = 0;
  } else {
    --entry.UseCount;
  }
}

TPVBitmap* TPVVObjectList::GetSharedBitmap(int32_t index) const {
  if (index < 0 || index >= SharedBitmapCount()) return nullptr;
  return sharedBitmaps_[static_cast<size_t>(index)].Bitmap.get();
}

int32_t TPVVObjectList::FindSharedBitmap(const TPVBitmap& Bitmap) const {
  // Searched from the end with SameBitmaps; free entries are skipped.
  for (int32_t i = SharedBitmapCount() - 1; i >= 0; --i) {
    const TPVBitmap* b = sharedBitmaps_[static_cast<size_t>(i)].Bitmap.get();
    if (b && SameBitmaps(*b, Bitmap)) return i;
  }
  return -1;
}

int32_t TPVVObjectList::StoreBitmapCopy(const TPVBitmap& Bitmap) {
  auto copy = CopyBitmap(Bitmap);
  const int32_t index = AllocSharedBitmapSlot();
  sharedBitmaps_[static_cast<size_t>(index)] = TPVVSharedBitmap{std::move(copy), 1};
  return index;
}

// Both setters take the new reference before releasing the old one, so an object given its
// own entry, or that entry's bitmap, keeps it.
void TPVVObjectList::SetObjectBitmapIndex(int32_t hobj, int32_t index) {
  TPVVObject* obj = GetObject(hobj);
  if (!obj) return;
  // Example: an object on entry 2 with count 1, set to 2 with sharing on. The count rises to 2,
  // then the release of the old index brings it back to 1, so the bitmap stays.
  int32_t now = index;
  if (index >= 0) {
    const TPVBitmap* bmp = GetSharedBitmap(index);
    if (!bmp)
      now = -1;  // a free or absent entry gives nothing to refer to
    else if (ShareBitmaps)
      ++sharedBitmaps_[static_cast<size_t>(index)].UseCount;
    else
      now = StoreBitmapCopy(*bmp);
  }
  ReleaseSharedBitmap(std::exchange(obj->BitmapIndex, now));
}

void TPVVObjectList::SetObjectBitmap(int32_t hobj, const TPVBitmap* Bitmap) {
  TPVVObject* obj = GetObject(hobj);
  if (!obj) return;
  int32_t now = -1;
  if (Bitmap) {
    // With sharing on, an equal bitmap already in the table is reused. Otherwise, or when none
    // matches, a copy is stored. A nil Bitmap clears the object's reference.
    now = ShareBitmaps ? FindSharedBitmap(*Bitmap) : -1;
    if (now >= 0)
      ++sharedBitmaps_[static_cast<size_t>(now)].UseCount;
    else
      now = StoreBitmapCopy(*Bitmap);
  }
  ReleaseSharedBitmap(std::exchange(obj->BitmapIndex, now));
}

void TPVVObjectList::SetObjectBitmapFromIcon(int32_t hobj, int32_t Icon, int32_t Width,
                                             int32_t Height) {
  // A new device bitmap is black; the icon is drawn over it as onto any 24-bit bitmap.
  platform::TBitmap picture;
  picture.SetPixelFormat(platform::pf24bit);
  // Negative sizes become 0.
  picture.SetSize(std::max(Width, 0), std::max(Height, 0));
  DrawStockIcon(picture, Icon, Width, Height);
  {
    TPVBitmap wrapper;
    wrapper.EncapsulateTBitmap(&picture, false);  // borrowed: the wrapper never frees it
    // SetObjectBitmap either stores a copy or refers to an equal entry. So nothing in the table
    // refers to the wrapper once this block ends.
    SetObjectBitmap(hobj, &wrapper);
  }
  if (hobj != PVV_TEMPLATE) Update();
}

}  // namespace calmora
