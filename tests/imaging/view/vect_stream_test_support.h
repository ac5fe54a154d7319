// Helpers of the vector-object stream tests: a registered user object class, stream bytes in
// and out of a view, one object of every kind with values that differ from a new record's, and
// the streams pvv_records.py writes from the format's tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/base/streams/byte_reader.h"
#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/io/io_unit.h"
#include "imaging/view/pictavo_vect.h"
#include "imaging/view/vect_unit.h"
#include "tests/imaging/view/vect_object_builders.h"
#include "tests/support/outside_tool.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {

using Bytes = std::vector<uint8_t>;

// A user object with one value of its own, streamed as an int32.
class StreamTestUserObject : public TPVVUserObject {
 public:
  void SaveToStream(TStream* Stream) override {
    uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(static_cast<uint32_t>(Value) >> (8 * i));
    Stream->WriteBuffer(b, 4);
  }
  void LoadFromStream(TStream* Stream) override {
    uint8_t b[4];
    Stream->ReadBuffer(b, 4);
    Value = static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
  }
  void Created() override { ++CreatedCalls; }
  std::unique_ptr<TPVVUserObject> Clone() const override {
    auto copy = std::make_unique<StreamTestUserObject>();
    copy->Value = Value;
    copy->CreatedCalls = CreatedCalls;
    return copy;
  }
  int32_t Value = 0;
  int32_t CreatedCalls = 0;
};

// The I/O unit for the images, and the test class in the registry.
inline void SetUpStreams() {
  InitIOUnit();
  if (!CreateVectObjectByClassName("StreamTestUserObject"))
    RegisterVectObjectClass("StreamTestUserObject",
                            [] { return std::make_unique<StreamTestUserObject>(); });
}

inline Bytes Contents(TMemoryStream& s) {
  const auto* p = static_cast<const uint8_t*>(s.GetMemory());
  return Bytes(p, p + s.GetSize());
}

inline Bytes SavePVV(TPictavoVect& view) {
  TMemoryStream s;
  view.SaveToStreamPVV(&s);
  return Contents(s);
}

inline bool LoadPVV(TPictavoVect& view, const Bytes& bytes) {
  TPVMemStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
  return view.LoadFromStreamPVV(&s);
}

inline Bytes FileBytes(const std::string& path) {
  const std::string s = ReadFileBytes(path);
  return Bytes(s.begin(), s.end());
}

// A 5 x 3 24-bit picture, pixel (x, y) = blue 10x + y, green 40 + y, red 200 - x: the
// picture the script writes too.
inline void FillFixturePicture(TPVBitmap& bitmap) {
  bitmap.Allocate(5, 3, pv24RGB);
  for (int32_t y = 0; y < 3; ++y) {
    uint8_t* row = bitmap.GetScanline(y);
    for (int32_t x = 0; x < 5; ++x) {
      row[3 * x] = static_cast<uint8_t>(10 * x + y);
      row[3 * x + 1] = static_cast<uint8_t>(40 + y);
      row[3 * x + 2] = static_cast<uint8_t>(200 - x);
    }
  }
}

inline bool IsFixturePicture(TPVBitmap* bitmap) {
  if (bitmap == nullptr || bitmap->GetWidth() != 5 || bitmap->GetHeight() != 3) return false;
  TPVBitmap expected;
  FillFixturePicture(expected);
  for (int32_t y = 0; y < 3; ++y)
    if (std::memcmp(bitmap->GetScanline(y), expected.GetScanline(y), 15) != 0) return false;
  return true;
}

inline LOGFONTA FixtureFont() {
  LOGFONTA f;
  f.lfHeight = -15;
  f.lfWeight = 700;
  f.lfItalic = 1;
  std::strcpy(f.lfFaceName, "DejaVu Sans");
  return f;
}

inline TPVTextFormat FixtureFormat(int32_t use, const char* name, int32_t height, uint8_t style,
                                   int32_t color, int32_t back, uint8_t backStyle, uint8_t align) {
  TPVTextFormat f;
  f.UseCount = use;
  f.FontName[0] = static_cast<uint8_t>(std::strlen(name));
  std::memcpy(f.FontName + 1, name, std::strlen(name));
  f.FontHeight = height;
  f.FontStyle = style;
  f.FontColor = color;
  f.BackColor = back;
  f.BackStyle = backStyle;
  f.Alignment = align;
  return f;
}

// The record the script writes for a kind at version 'Q' (its bitmap entry aside).
inline TPVVObject FixtureObject(TPVVObjKind kind) {
  const int32_t k = kind;
  TPVVObject o = MakeObject(kind, 10 + k, 20 + k, 110 + k, 70 + k);
  o.KeepAspect = true;
  o.SoftShadow.emplace(TPVVSoftShadow{true, 4.5, 3, -2, 70, {1, 2, 3}});
  o.Name.emplace("obj" + std::to_string(k));
  const uint8_t tag[4] = {1, 2, 3, 4};
  std::memcpy(o.Tag, tag, 4);
  o.PenColor = 0x112233 + k;
  o.PenStyle = static_cast<platform::TPenStyle>(2);
  o.PenWidth = 3;
  o.BrushColor = 0x445566;
  o.BrushStyle = platform::bsSolid;
  o.Style = 15;
  o.Transparency = 200;
  o.Highlight = true;
  o.TextQuality = 4;
  o.TextEditable = false;
  o.LabelBrushColor = 0x00FF00;
  o.LabelBrushStyle = static_cast<platform::TBrushStyle>(2);
  o.LabelPosition = 0;
  o.LabelBorder = 3;
  o.LineStartShape = 1;
  o.LineEndShape = 2;
  o.ShapeWidth = 7;
  o.ShapeHeight = 9;
  o.ArcStart = 0.5;
  o.ArcEnd = 2.25;
  o.BitmapBorder = kind == pvvkBitmap;
  if (kind == pvvkBitmap) o.Text.emplace("caption");
  if (kind == pvvkText || kind == pvvkLineLabel || kind == pvvkUser) {
    o.TextAlign = 2;
    o.AutoSize = true;
    o.Text.emplace("hello");
    o.Font.emplace(FixtureFont());
    if (kind == pvvkText) {
      o.CurvePoints.emplace(std::vector<TPVDoublePoint>{{0.1, 0.2}, {0.5, 0.6}});
      o.CurveCharAngle = 30;
    }
  }
  if (kind == pvvkMemo) {
    o.Text.emplace("memo");
    o.Font.emplace(FixtureFont());
    o.MemoCharFormats.emplace(std::vector<int32_t>{0, 1, 1, 0, 0});
    auto& formats = o.MemoFormats.emplace();
    formats.push_back(std::make_unique<TPVTextFormat>(
        FixtureFormat(2, "Arial", -12, 1, 0xFF, 0xFFFFFF, 1, 0)));
    formats.push_back(
        std::make_unique<TPVTextFormat>(FixtureFormat(2, "Sans", -20, 2, 0xFF00, 0, 0, 2)));
    o.MemoFixedFormat = false;
    o.AutoSize = true;
    o.MemoLineSpacing = 5;
    o.MemoBorderColor = 0x123456;
    o.MemoBorderStyle = static_cast<platform::TPenStyle>(1);
    o.TextAlign = 3;
    o.MemoFixedCharHeight = 14;
    const double margins[4] = {1.5, 2.5, 3.5, 4.5};
    std::memcpy(o.MemoMargins, margins, sizeof margins);
    o.MemoTextBrushStyle = static_cast<platform::TBrushStyle>(1);
  }
  if (kind == pvvkRuler) {
    o.RulerUnit = pvuCM;
    o.RulerStyle = 1;
    o.Font.emplace(FixtureFont());
  }
  if (kind == pvvkPolyline) {
    o.PolyPoints.emplace(std::vector<TPoint>{{10, 20}, {30, 40}, {50, 25}});
    o.PolyBaseRect = TRect{10, 20, 50, 40};
    o.PolyClosed = true;
  }
  if (kind == pvvkAngle) {
    o.AnglePoints[0] = {10, 10};
    o.AnglePoints[1] = {50, 50};
    o.AnglePoints[2] = {90, 10};
    o.Font.emplace(FixtureFont());
  }
  if (kind == pvvkUser) {
    auto user = std::make_unique<StreamTestUserObject>();
    user->Value = 77;
    o.UserObject.reset(std::move(user));
  }
  return o;
}

// Adds the fixture's objects of kinds 1 to 12 (the line with user data "abc", the bitmap
// object with the fixture picture), in kind order; handles 0 to 11.
inline void AddFixtureObjects(TPictavoVect& view) {
  for (int k = 1; k <= 12; ++k) {
    TPVVObject o = FixtureObject(static_cast<TPVVObjKind>(k));
    const int32_t h = view.AddObject(o);
    if (k == pvvkLine) {
      void* data = std::malloc(3);
      std::memcpy(data, "abc", 3);
      view.GetObject(h)->UserData = data;
      view.GetObject(h)->UserDataLen = 3;
    }
    if (k == pvvkBitmap) {
      TPVBitmap picture;
      FillFixturePicture(picture);
      view.SetObjectBitmap(h, &picture);
    }
  }
}

// The script's streams, written once into a scratch folder.
class ScriptStreams {
 public:
  // Fails the calling test (through the assertion) when the script cannot run.
  void Make() {
    CALMORA_REQUIRE_TOOL("/usr/bin/python3");
    const std::string script =
        std::string(CALMORA_TEST_SOURCE_DIR) + "/imaging/view/pvv_records.py";
    const ToolResult run =
        RunTool("/usr/bin/python3 " + ShellQuoted(script) + " " + ShellQuoted(folder_.Path()));
    ASSERT_EQ(run.Status, 0) << run.Output;
  }
  Bytes Version(char v) const {
    char name[32];
    std::snprintf(name, sizeof name, "pvv_%02X.pvv", static_cast<unsigned>(v));
    return FileBytes(folder_.File(name));
  }
  Bytes File(const std::string& name) const { return FileBytes(folder_.File(name)); }
  std::string Path(const std::string& name) const { return folder_.File(name); }
  const std::string& Folder() const { return folder_.Path(); }

 private:
  ScratchFolder folder_{"calmora-pvv"};
};

// A suite whose tests share the script's streams, written once for the suite.
class ScriptStreamsSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpStreams();
    streams_ = new ScriptStreams();
    streams_->Make();
  }
  static void TearDownTestSuite() {
    delete streams_;
    streams_ = nullptr;
  }
  static inline ScriptStreams* streams_ = nullptr;
};

}  // namespace calmora::test
