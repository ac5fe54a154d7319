// Writing the vector-object (PVV) stream: the header, the shared bitmaps and the deflated
// records, every field in stream order, always as version 'Q'.
#include <cstring>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "imaging/base/streams/streams.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/view/le_bytes.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_stream.h"
#include "imaging/zlib/z_streams.h"

namespace calmora {

namespace {

// The deflate level of the records: zlib's default.
constexpr uint8_t kRecordsLevel = 2;
// Record bytes gathered before they go to the deflater in one write.
constexpr size_t kFlushBytes = 65536;

// A text up to its terminating zero: the model's texts are zero-terminated blocks.
void PutText(TLEBytes& out, const TPVOwned<std::string>& text) {
  // The length counts bytes up to the first zero, so a string holding an embedded zero is written
  // only up to it, and a null text is written as length 0 with no characters, which ReadText takes
  // back as an empty block.
  const size_t length = text ? std::strlen(text->c_str()) : 0;
  out.Put(static_cast<int32_t>(length));
  if (length > 0) out.PutRaw(text->data(), length);
}

void PutFont(TLEBytes& out, const TPVOwned<LOGFONTA>& font) {
  // A flag byte comes first and the 60-byte record follows only when it is set: five int32 fields
  // (20 bytes), eight single bytes (28) and the 32-byte face (60), which is the size the reader
  // checks for.
  out.PutBool(static_cast<bool>(font));
  if (!font) return;
  const LOGFONTA& f = *font;
  out.Put(f.lfHeight);
  out.Put(f.lfWidth);
  out.Put(f.lfEscapement);
  out.Put(f.lfOrientation);
  out.Put(f.lfWeight);
  out.Put(f.lfItalic);
  out.Put(f.lfUnderline);
  out.Put(f.lfStrikeOut);
  out.Put(f.lfCharSet);
  out.Put(f.lfOutPrecision);
  out.Put(f.lfClipPrecision);
  out.Put(f.lfQuality);
  out.Put(f.lfPitchAndFamily);
  // The face always ends inside its 32 bytes, as readers require.
  char face[sizeof f.lfFaceName] = {};
  // Copying one byte less than the face leaves the last byte zero from the initializer, so a face
  // that fills all 32 bytes is cut to 31 characters.
  std::memcpy(face, f.lfFaceName, sizeof face - 1);
  out.PutRaw(face, sizeof face);
}

// The 280-byte memo format record.
void PutTextFormat(TLEBytes& out, const TPVTextFormat& format) {
  // The record's starting offset lets the tail be padded with zeros up to TextFormatRecordSize;
  // the reader seeks to its own start plus the same size, so both stay in step.
  const size_t start = out.Bytes.size();
  out.Put(format.UseCount);
  out.PutRaw(format.FontName, sizeof format.FontName);
  out.Put(format.FontHeight);
  out.Put(format.FontStyle);
  // These three zero bytes match the reader's Skip(3) before the colors.
  out.PutZeros(3);
  out.Put(format.FontColor);
  out.Put(format.BackColor);
  out.Put(format.BackStyle);
  out.Put(format.Alignment);
  // Pads with the difference between the record size and the bytes already written for this
  // record.
  out.PutZeros(start + TextFormatRecordSize - out.Bytes.size());
}

bool IsLineKind(TPVVObjKind kind) { return kind == pvvkLine || kind == pvvkLineLabel; }
bool IsTextKind(TPVVObjKind kind) {
  return kind == pvvkText || kind == pvvkLineLabel || kind == pvvkUser;
}

// The memo's characters refer to its format records only when every index names one; formats
// that do not are left out (a reader refuses them, and nothing could draw them).
bool MemoFormatsWritable(const TPVVObject& obj, size_t characters, size_t formatCount) {
  // Without per-character indexes no index table is written, and the flag tells the reader so.
  if (!obj.MemoCharFormats) return false;
  for (size_t i = 0; i < characters; ++i) {
    // Characters past the end of the stored list count as index 0. For example, with 3 characters,
    // indexes {1, 0} and 2 formats, the third counts as 0 and the table is writable; with no
    // formats at all, any character fails, because 0 >= 0.
    const int32_t index = i < obj.MemoCharFormats->size() ? (*obj.MemoCharFormats)[i] : 0;
    if (index < 0 || static_cast<size_t>(index) >= formatCount) return false;
  }
  return true;
}

void PutMemo(TLEBytes& out, const TPVVObject& obj) {
  PutText(out, obj.Text);
  PutFont(out, obj.Font);
  const size_t characters = obj.Text ? std::strlen(obj.Text->c_str()) : 0;
  const size_t formatCount = obj.MemoFormats ? obj.MemoFormats->size() : 0;
  // The flag is written in both cases, because readers of this version always read it.
  const bool formats = MemoFormatsWritable(obj, characters, formatCount);
  out.PutBool(formats);
  if (formats) {
    for (size_t i = 0; i < characters; ++i)
      out.Put(i < obj.MemoCharFormats->size() ? (*obj.MemoCharFormats)[i] : 0);
  }
  // The format records are written whether or not the index table is; a null entry is written as a
  // default record, so the count always matches the records that follow.
  out.Put(static_cast<int32_t>(formatCount));
  for (size_t i = 0; i < formatCount; ++i) {
    const auto& record = (*obj.MemoFormats)[i];
    PutTextFormat(out, record ? *record : TPVTextFormat{});
  }
  out.PutBool(obj.MemoFixedFormat);
  out.PutBool(obj.AutoSize);
  out.Put(obj.MemoLineSpacing);
  out.Put(obj.MemoBorderColor);
  out.Put(static_cast<uint8_t>(obj.MemoBorderStyle));
  out.Put(obj.TextAlign);
  out.Put(obj.MemoFixedCharHeight);
  // The bitmap index and border follow only when the flag is set, matching the reader's branch.
  out.PutBool(obj.MemoBitmap);
  if (obj.MemoBitmap) {
    out.Put(obj.BitmapIndex);
    out.PutBool(obj.BitmapBorder);
  }
  for (double margin : obj.MemoMargins) out.Put(margin);
  out.Put(static_cast<uint8_t>(obj.MemoTextBrushStyle));
}

// Sends the gathered bytes in one write and empties the buffer; an empty buffer writes nothing.
void Flush(TLEBytes& out, TStream* stream) {
  if (out.Bytes.empty()) return;
  stream->WriteBuffer(out.Bytes.data(), static_cast<int32_t>(out.Bytes.size()));
  out.Bytes.clear();
}

}  // namespace

// Each version-dependent field is written without a version test, in the order the reader takes
// them for the newest version; the handle fills the 4 bytes the reader skips.
void WritePVVRecord(TLEBytes& out, TStream* Stream, const TPVVObject& obj, int32_t Handle) {
  out.Put(Handle);
  out.Put(obj.X1);
  out.Put(obj.Y1);
  out.Put(obj.X2);
  out.Put(obj.Y2);
  out.Put(static_cast<uint8_t>(obj.Kind));
  out.PutBool(obj.KeepAspect);
  // An object without a shadow gets a default-constructed one, so the shadow fields are always
  // present.
  const TPVVSoftShadow shadow = obj.SoftShadow ? *obj.SoftShadow : TPVVSoftShadow{};
  out.PutBool(shadow.Enabled);
  out.Put(shadow.Radius);
  out.Put(shadow.OffsetX);
  out.Put(shadow.OffsetY);
  out.Put(shadow.Intensity);
  out.Put(shadow.Color.b);
  out.Put(shadow.Color.g);
  out.Put(shadow.Color.r);
  PutText(out, obj.Name);
  out.PutRaw(obj.Tag, sizeof obj.Tag);
  out.Put(obj.PenColor);
  out.Put(static_cast<uint8_t>(obj.PenStyle));
  out.Put(obj.PenWidth);
  out.Put(obj.BrushColor);
  out.Put(static_cast<uint8_t>(obj.BrushStyle));
  out.Put(obj.Style);
  out.Put(obj.Transparency);
  out.PutBool(obj.Highlight);
  out.Put(obj.TextQuality);
  // With no data, or a non-positive length, the length is written as 0, so the reader allocates
  // nothing.
  const bool hasUserData = obj.UserData != nullptr && obj.UserDataLen > 0;
  out.Put(hasUserData ? obj.UserDataLen : 0);
  if (hasUserData) out.PutRaw(obj.UserData, static_cast<size_t>(obj.UserDataLen));

  const TPVVObjKind kind = obj.Kind;
  // A container is written empty: the store holds no nested objects.
  if (kind == pvvkNone) out.Put<int32_t>(0);
  if (kind == pvvkLineLabel) {
    out.Put(obj.LabelBrushColor);
    out.Put(static_cast<uint8_t>(obj.LabelBrushStyle));
    out.Put(obj.LabelPosition);
    out.Put(obj.LabelBorder);
  }
  if (IsLineKind(kind)) {
    out.Put(obj.LineStartShape);
    out.Put(obj.LineEndShape);
    out.Put(obj.ShapeWidth);
    out.Put(obj.ShapeHeight);
  }
  if (kind == pvvkArc) {
    out.Put(obj.ArcStart);
    out.Put(obj.ArcEnd);
  }
  if (kind == pvvkBitmap) {
    out.Put(obj.BitmapIndex);
    out.PutBool(obj.BitmapBorder);
    PutText(out, obj.Text);
  }
  if (IsTextKind(kind)) {
    out.Put(obj.TextAlign);
    out.PutBool(obj.AutoSize);
    PutText(out, obj.Text);
    PutFont(out, obj.Font);
    // The count is written even when it is 0, but the angle only after a nonzero count, because
    // ReadCurve returns before reading it when the count is 0.
    const int32_t points = obj.CurvePointCount();
    out.Put(points);
    if (points > 0) {
      for (const TPVDoublePoint& p : *obj.CurvePoints) {
        out.Put(p.x);
        out.Put(p.y);
      }
      out.Put(obj.CurveCharAngle);
    }
  }
  if (kind == pvvkMemo) PutMemo(out, obj);
  // Every kind writes the editable flag at this point, between the memo and ruler fields, where
  // the reader reads it.
  out.PutBool(obj.TextEditable);
  if (kind == pvvkRuler) {
    out.Put(static_cast<uint8_t>(obj.RulerUnit));
    out.Put(obj.RulerStyle);
    PutFont(out, obj.Font);
  }
  if (kind == pvvkPolyline) {
    out.Put(obj.PolyPointCount());
    if (obj.PolyPoints) {
      for (const TPoint& p : *obj.PolyPoints) {
        out.Put(p.x);
        out.Put(p.y);
      }
    }
    // The base rectangle and closed flag follow whether or not there are points.
    out.Put(obj.PolyBaseRect.Left);
    out.Put(obj.PolyBaseRect.Top);
    out.Put(obj.PolyBaseRect.Right);
    out.Put(obj.PolyBaseRect.Bottom);
    out.PutBool(obj.PolyClosed);
  }
  if (kind == pvvkAngle) {
    for (const TPoint& p : obj.AnglePoints) {
      out.Put(p.x);
      out.Put(p.y);
    }
    PutFont(out, obj.Font);
  }
  if (kind == pvvkUser) {
    // An instance whose class is not registered could not be made again by a reader: it is
    // written as absent rather than as a record nobody can read past.
    const TPVVUserObject* user = obj.UserObject.get();
    // The name is looked up by the instance's dynamic type; an empty name means it could not be
    // found.
    const std::string className = user ? GetVectObjectClassName(typeid(*user)) : std::string();
    out.PutBool(!className.empty());
    if (!className.empty()) {
      out.PutString(className);
      // The instance writes straight to Stream, so the buffered record bytes must go out first to
      // keep the stream in order.
      Flush(out, Stream);
      obj.UserObject->SaveToStream(Stream);
    }
  }
  // Records are gathered across calls and sent once 64 KiB have built up.
  if (out.Bytes.size() >= kFlushBytes) Flush(out, Stream);
}

// PVV_NONE or PVV_ALL writes every object in draw order under its own handle; a single handle or
// PVV_LAST writes that one object, with PVV_LAST stored as the last index. The final Flush sends
// whatever is left.
void TPictavoVect::WriteObject(TStream* Stream, int32_t hobj) {
  TLEBytes out;
  if (hobj == PVV_NONE || hobj == PVV_ALL) {
    for (int32_t h : DrawOrder()) WritePVVRecord(out, Stream, *GetObject(h), h);
  } else if (hobj >= 0 || hobj == PVV_LAST) {
    const TPVVObject* obj = GetObject(hobj);
    if (obj != nullptr) WritePVVRecord(out, Stream, *obj, hobj == PVV_LAST ? ObjectCount() - 1 : hobj);
  }
  Flush(out, Stream);
}

// Drops entries without a bitmap and moves the kept ones down in order. For example, [A, empty, B]
// gives renumbered [0, -1, 1] and table [A, B]; an object pointing at 2 now points at 1, one
// pointing at 1 gets -1, and so does any out-of-range index.
void TPictavoVect::CompactSharedBitmaps() {
  std::vector<TPVVSharedBitmap>& table = SharedBitmapTable();
  std::vector<int32_t> renumbered(table.size(), -1);
  size_t kept = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    if (!table[i].Bitmap) continue;
    renumbered[i] = static_cast<int32_t>(kept);
    if (kept != i) table[kept] = std::move(table[i]);
    ++kept;
  }
  table.resize(kept);
  auto renumber = [&](TPVVObject& obj) {
    if (obj.BitmapIndex >= 0 && static_cast<size_t>(obj.BitmapIndex) < renumbered.size())
      obj.BitmapIndex = renumbered[static_cast<size_t>(obj.BitmapIndex)];
    else
      obj.BitmapIndex = -1;
  };
  // The template is renumbered too, because SaveToStreamPVV compares its index with each entry.
  renumber(NewObject);
  for (int32_t h = 0; h < ObjectCount(); ++h) renumber(*GetObject(h));
}

TPictavoIO& TPictavoVect::StreamIO() {
  // Created on first use and kept for later saves.
  if (!streamIO_) streamIO_ = std::make_unique<TPictavoIO>(nullptr);
  return *streamIO_;
}

void TPictavoVect::SaveToStreamPVV(TStream* Stream) {
  // Compacting first makes the indexes in the records match the table written here.
  CompactSharedBitmaps();
  const int64_t start = Stream->GetPosition();
  TLEBytes head;
  head.PutRaw(kPVVSignature, sizeof kPVVSignature);
  head.Put(kPVVVersion);
  head.Put<int32_t>(0);  // the length, known at the end
  head.Put(MeasureScale);
  head.Put(SharedBitmapCount());
  Stream->WriteBuffer(head.Bytes.data(), static_cast<int32_t>(head.Bytes.size()));
  for (int32_t i = 0; i < SharedBitmapCount(); ++i) {
    const TPVVSharedBitmap& entry = SharedBitmapEntry(i);
    // The template's own use is not counted: its bitmap is stored only when objects use it.
    const int32_t uses = entry.UseCount - (NewObject.BitmapIndex == i ? 1 : 0);
    TLEBytes count;
    count.Put(uses);
    Stream->WriteBuffer(count.Bytes.data(), 4);
    if (uses > 0) WritePVVBitmap(Stream, *entry.Bitmap, StreamIO());
  }
  {
    // The scope ends the deflater before the end position is read, and Finish pushes out the
    // compressed tail so that the end includes it.
    TZCompressionStream deflater(Stream, kRecordsLevel);
    TLEBytes count;
    count.Put(DrawCount());
    deflater.WriteBuffer(count.Bytes.data(), 4);
    WriteObject(&deflater, PVV_NONE);
    deflater.Finish();
  }
  const int64_t end = Stream->GetPosition();
  // The length field is int32, so a larger stream throws instead of storing a wrapped total.
  if (end - start > INT32_MAX) throw std::runtime_error("the vector objects are too large for a stream");
  TLEBytes length;
  length.Put(static_cast<int32_t>(end - start));
  // The total, from the signature to the end of the deflated records, goes 4 bytes past the start;
  // the position then returns to the end so later writes follow the vector data.
  Stream->SetPosition(start + 4);
  Stream->WriteBuffer(length.Bytes.data(), 4);
  Stream->SetPosition(end);
}

}  // namespace calmora
