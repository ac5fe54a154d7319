// Reading one vector-object record of any version into a scratch record: the fields its
// version carries in stream order, the reader's defaults for the others, and every count,
// length and index checked against what is left before anything is allocated for it.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/streams.h"
#include "imaging/view/vect_stream.h"

namespace calmora {

namespace {

constexpr int64_t kFontBytes = 60;
constexpr uint8_t kLastKind = pvvkUser;

// A text: an int32 length and that many characters, into a new block.
TPVOwned<std::string> ReadText(TPVByteReader& in) {
  const int32_t length = in.ReadLE<int32_t>();
  if (length < 0 || !in.CheckCount(length)) {
    in.Fail();
    return {};
  }
  auto text = std::make_unique<std::string>(static_cast<size_t>(length), '\0');
  in.Read(text->data(), length);
  return TPVOwned<std::string>(std::move(text));
}

// A font: a flag, and when it is 1 the 60-byte record, whose face must end inside it.
bool ReadFont(TPVByteReader& in, TPVOwned<LOGFONTA>& font) {
  if (in.ReadByte() != 1) return false;
  if (!in.CheckCount(kFontBytes)) return false;
  LOGFONTA f;
  f.lfHeight = in.ReadLE<int32_t>();
  f.lfWidth = in.ReadLE<int32_t>();
  f.lfEscapement = in.ReadLE<int32_t>();
  f.lfOrientation = in.ReadLE<int32_t>();
  f.lfWeight = in.ReadLE<int32_t>();
  f.lfItalic = in.ReadByte();
  f.lfUnderline = in.ReadByte();
  f.lfStrikeOut = in.ReadByte();
  f.lfCharSet = in.ReadByte();
  f.lfOutPrecision = in.ReadByte();
  f.lfClipPrecision = in.ReadByte();
  f.lfQuality = in.ReadByte();
  f.lfPitchAndFamily = in.ReadByte();
  in.Read(f.lfFaceName, sizeof f.lfFaceName);
  if (std::memchr(f.lfFaceName, 0, sizeof f.lfFaceName) == nullptr) in.Fail();
  font.emplace(f);
  return true;
}

// The template's font (or a plain one) with the given height and the face "Arial": what
// rulers and angles get when their record stores none.
TPVOwned<LOGFONTA> TemplateFontAs(const TPVVObject& tmpl, int32_t height) {
  LOGFONTA f = tmpl.Font ? *tmpl.Font : LOGFONTA{};
  f.lfHeight = height;
  std::memset(f.lfFaceName, 0, sizeof f.lfFaceName);
  std::memcpy(f.lfFaceName, "Arial", 5);
  return TPVOwned<LOGFONTA>(std::make_unique<LOGFONTA>(f));
}

// A bitmap entry's index: -1 (none) or an entry of this stream. Without a table to check
// against the reference is dropped.
int32_t ReadBitmapIndex(TPVByteReader& in, const TPVVRecordContext& context) {
  const int32_t index = in.ReadLE<int32_t>();
  if (context.EntryCount < 0) return -1;
  if (index < -1 || index >= context.EntryCount) in.Fail();
  return index;
}

// The fields every record starts with.
void ReadCommon(TPVByteReader& in, uint8_t v, TPVVScratchRecord& rec) {
  TPVVObject& obj = *rec.Obj;
  if (v >= pvv_since::kHandle) in.Skip(4);
  obj.X1 = in.ReadLE<int32_t>();
  obj.Y1 = in.ReadLE<int32_t>();
  obj.X2 = in.ReadLE<int32_t>();
  obj.Y2 = in.ReadLE<int32_t>();
  const uint8_t kind = in.ReadByte();
  if (kind > kLastKind) in.Fail();
  obj.Kind = static_cast<TPVVObjKind>(kind);
  if (v >= pvv_since::kKeepAspect) obj.KeepAspect = in.ReadByte() != 0;
  TPVVSoftShadow& shadow = *obj.SoftShadow;
  if (v >= pvv_since::kShadow) {
    shadow.Enabled = in.ReadByte() != 0;
    shadow.Radius = in.ReadLE<double>();
    shadow.OffsetX = in.ReadLE<int32_t>();
    shadow.OffsetY = in.ReadLE<int32_t>();
  }
  if (v >= pvv_since::kShadowColor) {
    shadow.Intensity = in.ReadLE<int32_t>();
    shadow.Color.b = in.ReadByte();
    shadow.Color.g = in.ReadByte();
    shadow.Color.r = in.ReadByte();
  }
  obj.Name = ReadText(in);
  in.Read(obj.Tag, sizeof obj.Tag);
  obj.PenColor = in.ReadLE<int32_t>();
  obj.PenStyle = static_cast<platform::TPenStyle>(in.ReadByte());
  obj.PenWidth = in.ReadLE<int32_t>();
  obj.BrushColor = in.ReadLE<int32_t>();
  obj.BrushStyle = static_cast<platform::TBrushStyle>(in.ReadByte());
  obj.Style = in.ReadByte();
  if (v >= pvv_since::kShadow) obj.Transparency = in.ReadLE<int32_t>();
  if (v >= pvv_since::kHighlight) obj.Highlight = in.ReadByte() != 0;
  if (v >= pvv_since::kTextQuality) obj.TextQuality = in.ReadByte();
  if (v >= pvv_since::kUserData) {
    const int32_t length = in.ReadLE<int32_t>();
    if (length < 0 || !in.CheckCount(length)) {
      in.Fail();
      return;
    }
    if (length > 0) {
      rec.UserData.reset(std::malloc(static_cast<size_t>(length)));
      if (!rec.UserData) throw std::bad_alloc();
      in.Read(rec.UserData.get(), length);
      rec.UserDataLen = length;
    }
  }
}

void ReadCurve(TPVByteReader& in, TPVVObject& obj) {
  const int32_t count = in.ReadLE<int32_t>();
  if (count < 0 || !in.CheckCount(count, 16)) {
    in.Fail();
    return;
  }
  if (count == 0) return;
  auto& points = obj.CurvePoints.emplace(static_cast<size_t>(count));
  for (TPVDoublePoint& p : points) {
    p.x = in.ReadLE<double>();
    p.y = in.ReadLE<double>();
  }
  obj.CurveCharAngle = in.ReadLE<int32_t>();
}

void ReadTextFormat(TPVByteReader& in, TPVTextFormat& format) {
  const int64_t start = in.Position();
  format.UseCount = in.ReadLE<int32_t>();
  in.Read(format.FontName, sizeof format.FontName);
  format.FontHeight = in.ReadLE<int32_t>();
  format.FontStyle = in.ReadByte();
  in.Skip(3);
  format.FontColor = in.ReadLE<int32_t>();
  format.BackColor = in.ReadLE<int32_t>();
  format.BackStyle = in.ReadByte();
  format.Alignment = in.ReadByte();
  in.SeekTo(start + TextFormatRecordSize);
}

void ReadMemo(TPVByteReader& in, uint8_t v, const TPVVRecordContext& context, TPVVObject& obj) {
  obj.Text = ReadText(in);
  ReadFont(in, obj.Font);
  const bool formatsPresent = v < pvv_since::kMemoFormatsFlag || in.ReadByte() != 0;
  const size_t characters = obj.Text ? std::strlen(obj.Text->c_str()) : 0;
  std::vector<int32_t> indexes;
  if (formatsPresent) {
    if (!in.CheckCount(static_cast<int64_t>(characters), 4)) return;
    indexes.resize(characters);
    for (int32_t& index : indexes) index = in.ReadLE<int32_t>();
  }
  const int32_t formatCount = in.ReadLE<int32_t>();
  if (formatCount < 0 || !in.CheckCount(formatCount, TextFormatRecordSize)) {
    in.Fail();
    return;
  }
  for (int32_t index : indexes)
    if (index < 0 || index >= formatCount) in.Fail();
  if (in.Failed()) return;
  auto& formats = obj.MemoFormats.emplace();
  formats.reserve(static_cast<size_t>(formatCount));
  for (int32_t i = 0; i < formatCount; ++i) {
    formats.push_back(std::make_unique<TPVTextFormat>());
    ReadTextFormat(in, *formats.back());
  }
  if (formatsPresent) {
    // One more than the characters, as the store keeps it for the editor's end position.
    indexes.push_back(0);
    obj.MemoCharFormats.emplace(std::move(indexes));
  }
  obj.MemoFixedFormat = in.ReadByte() != 0;
  obj.AutoSize = in.ReadByte() != 0;
  obj.MemoLineSpacing = in.ReadLE<int32_t>();
  obj.MemoBorderColor = in.ReadLE<int32_t>();
  obj.MemoBorderStyle = static_cast<platform::TPenStyle>(in.ReadByte());
  obj.TextAlign = in.ReadByte();
  obj.MemoFixedCharHeight = in.ReadLE<int32_t>();
  if (v >= pvv_since::kUserData) {
    obj.MemoBitmap = in.ReadByte() != 0;
    if (obj.MemoBitmap) {
      obj.BitmapIndex = ReadBitmapIndex(in, context);
      if (v >= pvv_since::kBitmapBorder) obj.BitmapBorder = in.ReadByte() != 0;
    }
  }
  if (v >= pvv_since::kMemoMargins)
    for (double& margin : obj.MemoMargins) margin = in.ReadLE<double>();
  if (v >= pvv_since::kMemoTextBrush)
    obj.MemoTextBrushStyle = static_cast<platform::TBrushStyle>(in.ReadByte());
}

// A user object: the class name, an instance of the registered class, and its own data read
// by the instance from a stream over the rest of the block. A class that is not registered
// makes the record unreadable: its data has no length to skip by.
void ReadUserObject(TPVByteReader& in, const uint8_t* block, const TPVVRecordContext& context,
                    TPVVObject& obj) {
  if (in.ReadByte() != 1) return;
  TPVOwned<std::string> name = ReadText(in);
  if (in.Failed() || !name) return;
  std::unique_ptr<TPVVUserObject> user = CreateVectObjectByClassName(*name);
  if (!user) {
    in.Fail();
    return;
  }
  user->Owner = context.Owner;
  user->Created();
  if (block == nullptr) {
    if (context.Source == nullptr) {
      in.Fail();
      return;
    }
    // Straight from the stream the reader runs over, then the reader passes what it took.
    const int64_t at = context.Source->GetPosition();
    user->LoadFromStream(context.Source);
    const int64_t taken = context.Source->GetPosition() - at;
    context.Source->SetPosition(at);
    in.Skip(taken);
  } else {
    TPVMemStream data(block + in.Position(), in.Left());
    user->LoadFromStream(&data);
    in.Skip(data.GetPosition());
  }
  obj.UserObject.reset(std::move(user));
}

}  // namespace

bool ReadPVVRecord(TPVByteReader& In, const uint8_t* Block, const TPVVRecordContext& Context,
                   int32_t Depth, std::vector<TPVVScratchRecord>& Out) {
  const uint8_t v = Context.Version;
  const TPVVObject& tmpl = *Context.Template;
  if (static_cast<int64_t>(Out.size()) >= kPVVMaxObjects) return In.Fail(), false;
  // Built in place; a container's own record goes again before its nested ones are read.
  TPVVScratchRecord& rec = Out.emplace_back(tmpl);
  TPVVObject& obj = *rec.Obj;
  // The reader's defaults; the template's values stand for the fields that have none.
  obj.BitmapIndex = -1;
  obj.UserDataLen = 0;
  obj.SoftShadow.emplace(TPVVSoftShadow{false, 3.0, 2, 2, 100, {0, 0, 0}});
  obj.Transparency = 255;
  obj.TextEditable = true;
  obj.MemoFixedFormat = true;
  obj.CurveCharAngle = -10;
  obj.PolyClosed = false;
  obj.PolyBaseRect = TRect{};
  obj.KeepAspect = false;
  obj.Highlight = false;
  obj.TextQuality = 0;
  obj.BitmapBorder = false;
  obj.MemoBitmap = false;
  std::fill(std::begin(obj.MemoMargins), std::end(obj.MemoMargins), 0.0);

  ReadCommon(In, v, rec);
  if (In.Failed()) return false;
  const TPVVObjKind kind = obj.Kind;

  int32_t nested = 0;
  if (kind == pvvkNone) {
    nested = In.ReadLE<int32_t>();
    // The container's own record, still in Out, goes before its nested ones come.
    if (nested < 0 || static_cast<int64_t>(Out.size()) - 1 + nested > kPVVMaxObjects ||
        !In.CheckCount(nested, PVVMinRecordBytes(v)))
      return In.Fail(), false;
    if (nested > 0 && Depth >= kPVVMaxNesting) return In.Fail(), false;
  }
  if (kind == pvvkLineLabel) {
    obj.LabelBrushColor = In.ReadLE<int32_t>();
    obj.LabelBrushStyle = static_cast<platform::TBrushStyle>(In.ReadByte());
    obj.LabelPosition = In.ReadByte();
    if (v >= pvv_since::kLabelBorder) obj.LabelBorder = In.ReadByte();
  }
  if (kind == pvvkLine || kind == pvvkLineLabel) {
    obj.LineStartShape = In.ReadByte();
    obj.LineEndShape = In.ReadByte();
    obj.ShapeWidth = In.ReadLE<int32_t>();
    obj.ShapeHeight = In.ReadLE<int32_t>();
  }
  if (kind == pvvkArc) {
    obj.ArcStart = In.ReadLE<double>();
    obj.ArcEnd = In.ReadLE<double>();
  }
  if (kind == pvvkBitmap) {
    obj.BitmapIndex = ReadBitmapIndex(In, Context);
    if (v >= pvv_since::kBitmapBorder) obj.BitmapBorder = In.ReadByte() != 0;
    if (v >= pvv_since::kBitmapText) obj.Text = ReadText(In);
  }
  if (kind == pvvkText || kind == pvvkLineLabel || kind == pvvkUser) {
    if (v >= pvv_since::kTextAlign) obj.TextAlign = In.ReadByte();
    if (v >= pvv_since::kAutoSize) obj.AutoSize = In.ReadByte() != 0;
    obj.Text = ReadText(In);
    ReadFont(In, obj.Font);
    if (v >= pvv_since::kCurve) ReadCurve(In, obj);
  }
  if (kind == pvvkMemo) ReadMemo(In, v, Context, obj);
  if (v >= pvv_since::kTextEditable) obj.TextEditable = In.ReadByte() != 0;
  if (kind == pvvkRuler) {
    obj.Font.reset();
    if (v >= pvv_since::kRulerUnitStyle) {
      const uint8_t unit = In.ReadByte();
      if (unit > pvuNANOMETERS) In.Fail();
      obj.RulerUnit = static_cast<TPVUnits>(unit);
      obj.RulerStyle = In.ReadByte();
      if (v < pvv_since::kRulerFont || !ReadFont(In, obj.Font)) obj.Font = TemplateFontAs(tmpl, 12);
    }
  }
  if (kind == pvvkPolyline) {
    if (v >= pvv_since::kPolyPoints) {
      const int32_t count = In.ReadLE<int32_t>();
      if (count < 0 || !In.CheckCount(count, 8)) return In.Fail(), false;
      auto& points = obj.PolyPoints.emplace(static_cast<size_t>(count));
      for (TPoint& p : points) {
        p.x = In.ReadLE<int32_t>();
        p.y = In.ReadLE<int32_t>();
      }
      obj.PolyBaseRect.Left = In.ReadLE<int32_t>();
      obj.PolyBaseRect.Top = In.ReadLE<int32_t>();
      obj.PolyBaseRect.Right = In.ReadLE<int32_t>();
      obj.PolyBaseRect.Bottom = In.ReadLE<int32_t>();
    }
    if (v >= pvv_since::kPolyClosed) obj.PolyClosed = In.ReadByte() != 0;
  }
  if (kind == pvvkAngle) {
    obj.Font.reset();
    if (v >= pvv_since::kAnglePoints) {
      for (TPoint& p : obj.AnglePoints) {
        p.x = In.ReadLE<int32_t>();
        p.y = In.ReadLE<int32_t>();
      }
    }
    if (v < pvv_since::kAngleFont || !ReadFont(In, obj.Font)) obj.Font = TemplateFontAs(tmpl, 10);
  }
  if (kind == pvvkUser && v >= pvv_since::kUserObject) ReadUserObject(In, Block, Context, obj);
  if (In.Failed()) return false;

  if (kind == pvvkNone) {
    // A container adds nothing of its own: its records stand in its place.
    Out.pop_back();
    for (int32_t i = 0; i < nested; ++i)
      if (!ReadPVVRecord(In, Block, Context, Depth + 1, Out)) return false;
  }
  return true;
}

}  // namespace calmora
