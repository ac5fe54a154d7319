// Streams of every version written by pvv_records.py from the format's tables, not by our
// writer: each reads back to the values its version stores and the reader's defaults for the
// rest, in one table; the 'Q' records our writer makes equal the script's byte for byte.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imaging/io/formats/view_stream_signatures.h"
#include "imaging/view/pictavo_vect.h"
#include "tests/imaging/view/vect_stream_test_support.h"
#include "tests/support/fuzz_seed_corpus.h"
#include "tests/support/qt_test_app.h"

namespace calmora {
namespace {

using test::Bytes;

using VectStreamVersions = test::ScriptStreamsSuite;

// False when there is no font; otherwise compares only the height and face name.
bool SameFont(const TPVOwned<LOGFONTA>& font, int32_t height, const char* face) {
  return font && font->lfHeight == height && std::strcmp(font->lfFaceName, face) == 0;
}

// One row per field: the handle of the object that carries it, the first version that stores
// it, and whether the object holds what the script stored (stored) or the reader's default.
struct Row {
  const char* field;
  int32_t hobj;  // objects are in kind order from kind 1: handle = kind - 1
  // Versions are characters compared by code, so the order runs '1' to '9', then ':' to '@', then
  // 'A' to 'Q'; a row with since '=' holds from '=' onwards.
  char since;
  std::function<bool(const TPVVObject&)> stored;
  // Called only when the version precedes since; rows with since '1' pass nullptr, which the loop
  // never reaches because no version is below '1'.
  std::function<bool(const TPVVObject&, const TPVVObject& tmpl)> fallback;
};

std::vector<Row> Rows() {
  // Both branches of the shadow rows dereference SoftShadow, so a load of any version must leave
  // it set.
  auto shadow = [](const TPVVObject& o) -> const TPVVSoftShadow& { return *o.SoftShadow; };
  std::vector<Row> rows = {
      {"corners", 2, '1', [](auto& o) { return o.X1 == 13 && o.Y1 == 23 && o.X2 == 113 && o.Y2 == 73; },
       nullptr},
      {"KeepAspect", 1, 'M', [](auto& o) { return o.KeepAspect; }, [](auto& o, auto&) { return !o.KeepAspect; }},
      {"shadow", 2, '=',
       [=](auto& o) {
         const auto& s = shadow(o);
         // The radius and offsets the fixture stores: 4.5, 3 and -2.
         return s.Enabled && s.Radius == 4.5 && s.OffsetX == 3 && s.OffsetY == -2;
       },
       [=](auto& o, auto&) {
         const auto& s = shadow(o);
         // Before '=' the reader fills a disabled shadow of radius 3 offset by 2 and 2.
         return !s.Enabled && s.Radius == 3.0 && s.OffsetX == 2 && s.OffsetY == 2;
       }},
      {"shadow colour", 2, 'O',
       [=](auto& o) {
         const auto& s = shadow(o);
         // The fixture's colour triple {1, 2, 3} reads back as b, g and r in that order.
         return s.Intensity == 70 && s.Color.b == 1 && s.Color.g == 2 && s.Color.r == 3;
       },
       [=](auto& o, auto&) {
         const auto& s = shadow(o);
         // Before 'O' intensity defaults to 100 and the colour to all zero.
         return s.Intensity == 100 && s.Color.b == 0 && s.Color.g == 0 && s.Color.r == 0;
       }},
      {"name, tag, pen, brush, style", 3, '1',
       [](auto& o) {
         const uint8_t tag[4] = {1, 2, 3, 4};
         // Handle 3 is kind 4, so the name is obj4 and the pen colour 0x112233 + 4 = 0x112237.
         return o.Name && *o.Name == "obj4" && std::memcmp(o.Tag, tag, 4) == 0 &&
                o.PenColor == 0x112237 && o.PenStyle == 2 && o.PenWidth == 3 &&
                o.BrushColor == 0x445566 && o.BrushStyle == platform::bsSolid && o.Style == 15;
       },
       nullptr},
      {"Transparency", 3, '=', [](auto& o) { return o.Transparency == 200; },
       [](auto& o, auto&) { return o.Transparency == 255; }},
      {"Highlight", 3, '@', [](auto& o) { return o.Highlight; }, [](auto& o, auto&) { return !o.Highlight; }},
      {"TextQuality", 3, 'Q', [](auto& o) { return o.TextQuality == 4; },
       [](auto& o, auto&) { return o.TextQuality == 0; }},
      {"user data", 0, 'I',
       [](auto& o) { return o.UserDataLen == 3 && std::memcmp(o.UserData, "abc", 3) == 0; },
       [](auto& o, auto&) { return o.UserDataLen == 0 && o.UserData == nullptr; }},
      {"TextEditable", 3, 'J', [](auto& o) { return !o.TextEditable; },
       [](auto& o, auto&) { return o.TextEditable; }},
      {"label", 10, '1',
       [](auto& o) {
         // Handle 10 is kind 11; every version stores these label values, so the row has no
         // fallback.
         return o.LabelBrushColor == 0x00FF00 && o.LabelBrushStyle == 2 && o.LabelPosition == 0;
       },
       nullptr},
      {"LabelBorder", 10, 'P', [](auto& o) { return o.LabelBorder == 3; },
       [](auto& o, auto& t) { return o.LabelBorder == t.LabelBorder; }},
      {"line shapes", 0, '1',
       [](auto& o) {
         return o.LineStartShape == 1 && o.LineEndShape == 2 && o.ShapeWidth == 7 &&
                o.ShapeHeight == 9;
       },
       nullptr},
      {"arc", 3, '1', [](auto& o) { return o.ArcStart == 0.5 && o.ArcEnd == 2.25; }, nullptr},
      {"BitmapBorder", 4, 'B', [](auto& o) { return o.BitmapBorder; },
       [](auto& o, auto&) { return !o.BitmapBorder; }},
      {"bitmap caption", 4, 'F', [](auto& o) { return o.Text && *o.Text == "caption"; },
       [](auto& o, auto&) { return !o.Text; }},
      {"TextAlign", 5, '4', [](auto& o) { return o.TextAlign == 2; },
       [](auto& o, auto& t) { return o.TextAlign == t.TextAlign; }},
      {"AutoSize", 5, '9', [](auto& o) { return o.AutoSize; },
       [](auto& o, auto& t) { return o.AutoSize == t.AutoSize; }},
      {"text and font", 5, '1',
       [](auto& o) { return o.Text && *o.Text == "hello" && SameFont(o.Font, -15, "DejaVu Sans"); },
       nullptr},
      {"curve", 5, '?',
       [](auto& o) {
         // Two curve points with the second at (0.5, 0.6); before '?' the curve is empty and the
         // character angle is -10.
         return o.CurvePointCount() == 2 && (*o.CurvePoints)[1] == TPVDoublePoint{0.5, 0.6} &&
                o.CurveCharAngle == 30;
       },
       [](auto& o, auto&) { return o.CurvePointCount() == 0 && o.CurveCharAngle == -10; }},
      {"memo", 9, '1',
       [](auto& o) {
         // The memo's second format carries height -20 and alignment 2 and the first the
         // background 0xFFFFFF, the values FixtureObject gives the memo; no memo bitmap is read.
         return o.Text && *o.Text == "memo" && SameFont(o.Font, -15, "DejaVu Sans") &&
                o.MemoCharFormats && (*o.MemoCharFormats)[1] == 1 && (*o.MemoCharFormats)[3] == 0 &&
                o.MemoFormats && o.MemoFormats->size() == 2 &&
                (*o.MemoFormats)[1]->FontHeight == -20 && (*o.MemoFormats)[1]->Alignment == 2 &&
                (*o.MemoFormats)[0]->BackColor == 0xFFFFFF && !o.MemoFixedFormat && o.AutoSize &&
                o.MemoLineSpacing == 5 && o.MemoBorderColor == 0x123456 &&
                o.MemoBorderStyle == 1 && o.TextAlign == 3 && o.MemoFixedCharHeight == 14 &&
                !o.MemoBitmap;
       },
       nullptr},
      {"MemoMargins", 9, 'H', [](auto& o) { return o.MemoMargins[0] == 1.5 && o.MemoMargins[3] == 4.5; },
       [](auto& o, auto&) { return o.MemoMargins[0] == 0 && o.MemoMargins[3] == 0; }},
      {"MemoTextBrushStyle", 9, 'L', [](auto& o) { return o.MemoTextBrushStyle == 1; },
       [](auto& o, auto& t) { return o.MemoTextBrushStyle == t.MemoTextBrushStyle; }},
      {"ruler unit and style", 6, '5', [](auto& o) { return o.RulerUnit == pvuCM && o.RulerStyle == 1; },
       [](auto& o, auto& t) { return o.RulerUnit == t.RulerUnit && o.RulerStyle == t.RulerStyle; }},
      {"polyline points", 7, '8',
       [](auto& o) {
         // Three points ending at (50, 25) with base rect 10, 20, 50, 40; older versions leave no
         // points and an empty rect.
         return o.PolyPointCount() == 3 && (*o.PolyPoints)[2] == TPoint{50, 25} &&
                o.PolyBaseRect == TRect{10, 20, 50, 40};
       },
       [](auto& o, auto&) { return o.PolyPointCount() == 0 && o.PolyBaseRect == TRect{}; }},
      {"PolyClosed", 7, ';', [](auto& o) { return o.PolyClosed; }, [](auto& o, auto&) { return !o.PolyClosed; }},
      {"AnglePoints", 8, ':',
       [](auto& o) { return o.AnglePoints[0] == TPoint{10, 10} && o.AnglePoints[2] == TPoint{90, 10}; },
       [](auto& o, auto& t) {
         // Before ':' the angle points are the template's.
         return o.AnglePoints[0] == t.AnglePoints[0] && o.AnglePoints[2] == t.AnglePoints[2];
       }},
      {"angle font", 8, 'K', [](auto& o) { return SameFont(o.Font, -15, "DejaVu Sans"); },
       [](auto& o, auto&) { return SameFont(o.Font, 10, "Arial"); }},
      {"user object", 11, 'N',
       [](auto& o) {
         auto* user = dynamic_cast<test::StreamTestUserObject*>(o.UserObject.get());
         // A new StreamTestUserObject starts with CreatedCalls at 0, so 1 shows Created ran
         // exactly once on the loaded instance.
         return user != nullptr && user->Value == 77 && user->CreatedCalls == 1;
       },
       [](auto& o, auto&) { return !o.UserObject; }},
  };
  return rows;
}

TEST_F(VectStreamVersions, EveryVersionReadsItsFieldsAndTheDefaultsOfTheOthers) {
  const std::vector<Row> rows = Rows();
  // The char loop covers '1' to 'Q', codes 0x31 to 0x51: 33 versions.
  for (char v = '1'; v <= 'Q'; ++v) {
    SCOPED_TRACE(std::string("version ") + v);
    TPictavoVect view(nullptr);
    // Version(v) reads pvv_ plus the code in hex, so 'Q' reads pvv_51.pvv.
    const Bytes bytes = streams_->Version(v);
    ASSERT_FALSE(bytes.empty());
    // The probe uses its own stream so the load below starts at byte 0 whatever IsPVVStream
    // leaves.
    TPVMemStream probe(bytes.data(), static_cast<int64_t>(bytes.size()));
    EXPECT_TRUE(IsPVVStream(&probe));
    ASSERT_TRUE(test::LoadPVV(view, bytes));
    // The container's line and box come first, in its place.
    ASSERT_EQ(view.DrawCount(), 12);
    // Handle h holds kind h + 1 in every version.
    for (int32_t h = 0; h < 12; ++h) EXPECT_EQ(view.GetObject(h)->Kind, h + 1) << h;
    // Version '1' streams read back a measure scale of 3.0, every later one 2.5.
    EXPECT_EQ(view.MeasureScale, v == '1' ? 3.0 : 2.5);
    for (const Row& row : rows) {
      const TPVVObject& obj = *view.GetObject(row.hobj);
      // A version at or after since checks the stored value; earlier versions check the fallback
      // against the view's template object.
      if (v >= row.since)
        EXPECT_TRUE(row.stored(obj)) << row.field;
      else
        EXPECT_TRUE(row.fallback(obj, view.NewObject)) << row.field;
    }
    // The ruler's font: none before '5', the template's as 12-pixel Arial up to '@', stored
    // from 'A'.
    const TPVVObject& ruler = *view.GetObject(6);
    if (v < '5')
      EXPECT_FALSE(ruler.Font);
    else if (v < 'A')
      EXPECT_TRUE(SameFont(ruler.Font, 12, "Arial"));
    else
      EXPECT_TRUE(SameFont(ruler.Font, -15, "DejaVu Sans"));
    // The bitmap object's picture (BMP up to '2', PNG after), with the alpha rows of '7' to '<'.
    TPVBitmap* picture = view.GetSharedBitmap(view.GetObject(4)->BitmapIndex);
    // Every version yields the 5 x 3 fixture picture, whether stored as BMP or PNG.
    ASSERT_TRUE(test::IsFixturePicture(picture));
    // '7' to '<' is six versions: '7', '8', '9', ':', ';' and '<'.
    if (v >= '7' && v <= '<') {
      ASSERT_TRUE(picture->HasAlphaChannel());
      TPVBitmap* alpha = picture->GetAlphaChannel();
      // Each alpha byte is (50x + 7y) mod 256, e.g. x = 4, y = 2 gives 214.
      for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
          EXPECT_EQ(alpha->GetScanline(y)[x], (x * 50 + y * 7) % 256) << x << "," << y;
    }
  }
}

TEST_F(VectStreamVersions, VersionRIsRefused) {
  TPictavoVect view(nullptr);
  view.AddObject(test::MakeObject(pvvkBox));
  const Bytes before = test::SavePVV(view);
  const Bytes bytes = streams_->Version('R');
  TPVMemStream s(bytes.data(), static_cast<int64_t>(bytes.size()));
  // 'R', one past 'Q', is refused by the probe and the load alike.
  EXPECT_FALSE(IsPVVStream(&s));
  EXPECT_FALSE(view.LoadFromStreamPVV(&s));
  // Only the four signature bytes are consumed, and the view keeps its single box.
  EXPECT_EQ(s.GetPosition(), 4);
  EXPECT_EQ(test::SavePVV(view), before);
}

TEST_F(VectStreamVersions, OurRecordsEqualTheScriptsRecords) {
  TPictavoVect view(nullptr);
  // The script's 'Q' stream is loaded and saved again by our writer, and the saved body is
  // compared with the script's.
  ASSERT_TRUE(test::LoadPVV(view, streams_->Version('Q')));
  const std::string ours = streams_->Path("ours.pvv");
  const Bytes saved = test::SavePVV(view);
  ASSERT_TRUE(test::WriteFileBytes(ours, std::string(saved.begin(), saved.end())));
  // Python's zlib inflates our body: the header, two entries (the template's, unused, and the
  // picture as PNG) stand before it; the PNG is walked by its chunks.
  const std::string script =
      "import struct,sys,zlib\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "p=16\n"
      "n=struct.unpack_from('<i',d,p)[0];p+=4\n"
      "for i in range(n):\n"
      "  u=struct.unpack_from('<i',d,p)[0];p+=4\n"
      "  if u>0:\n"
      "    p+=8\n"
      "    while True:\n"
      "      l=struct.unpack_from('>I',d,p)[0];t=d[p+4:p+8];p+=12+l\n"
      "      if t==b'IEND': break\n"
      "sys.stdout.buffer.write(zlib.decompress(d[p:]))\n";
  // The script starts at offset 16, the entry count; an entry with use count 0 carries no image,
  // one above 0 is skipped as a PNG: 8 signature bytes, then chunks of 4-byte length, type and CRC
  // around the data up to IEND; the rest is the zlib body.
  ASSERT_TRUE(test::WriteFileBytes(streams_->Path("inflate.py"), script));
  const test::ToolResult run = test::RunTool("/usr/bin/python3 " +
                                                 test::ShellQuoted(streams_->Path("inflate.py")) +
                                                 " " + test::ShellQuoted(ours),
                                             false);
  // A non-zero status means Python could not parse or inflate the saved stream.
  ASSERT_EQ(run.Status, 0);
  // body_Q.bin is the script's body to compare against.
  const std::string expected = test::ReadFileBytes(streams_->Path("body_Q.bin"));
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(run.Output.size(), expected.size());
  // The size check reports the lengths; EXPECT_TRUE on the comparison keeps gtest from printing
  // the binary bodies.
  EXPECT_TRUE(run.Output == expected);
}

TEST_F(VectStreamVersions, ContainersMayNestSixteenDeep) {
  TPictavoVect view(nullptr);
  ASSERT_TRUE(test::LoadPVV(view, streams_->File("deep_16.pvv")));
  // Sixteen nested containers load, and only the box inside them counts as a drawn object.
  ASSERT_EQ(view.DrawCount(), 1);
  EXPECT_EQ(view.GetObject(0)->Kind, pvvkBox);
}

// The fuzz target's seeds: our writer's stream of every kind but the user object (which the
// target has no class for), a combined stream, and the script's streams of every version
// (named by the version's character code); a leading byte picks the reader. Each loads, the
// script's count bomb is refused, and fuzz/corpus holds exactly these bytes
// (CALMORA_WRITE_FUZZ_SEEDS=1 writes them anew).
TEST_F(VectStreamVersions, FuzzCorpusHoldsTheSeeds) {
  auto seed = [](uint8_t reader, const Bytes& stream) {
    // Prefixes the stream with the byte that picks the reader: 1 the combined loader, anything
    // else the PVV loader.
    Bytes bytes{reader};
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    return bytes;
  };
  TPictavoVect view(nullptr);
  test::AddFixtureObjects(view);
  // The fuzz target has no user object class, so this seed drops the user object.
  view.GetObject(11)->UserObject.reset();
  // A 6 x 4 filled image gives the combined seed an image layer besides its objects.
  view.GetPVBitmap()->Allocate(6, 4, pv24RGB);
  view.GetPVBitmap()->Fill(0x336699);
  TMemoryStream all;
  view.SaveAllToStream(&all, -1);
  test::SeedFiles seeds = {{"ours.pvv", seed(0, test::SavePVV(view))},
                           {"ours_combined.all", seed(1, test::Contents(all))}};
  for (char v = '1'; v <= 'Q'; ++v) {
    char name[32];
    // Script seeds are named by code, script_31.pvv for '1' up to script_51.pvv for 'Q'.
    std::snprintf(name, sizeof name, "script_%02X.pvv", static_cast<unsigned>(v));
    seeds.push_back({name, seed(0, streams_->Version(v))});
  }
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    TPictavoVect target(nullptr);
    TPVMemStream s(bytes.data() + 1, static_cast<int64_t>(bytes.size()) - 1);
    EXPECT_TRUE(bytes[0] == 1 ? target.LoadAllFromStream(&s) : target.LoadFromStreamPVV(&s));
  }
  const Bytes bomb = seed(0, streams_->File("hostile_count_bomb.pvv"));
  {
    TPictavoVect target(nullptr);
    TPVMemStream s(bomb.data() + 1, static_cast<int64_t>(bomb.size()) - 1);
    EXPECT_FALSE(target.LoadFromStreamPVV(&s));
  }
  // The bomb joins the seeds only here, after the loop that expects every seed to load.
  seeds.push_back({"count_bomb.pvv", bomb});
  test::ExpectSeedCorpus("pvv_stream", seeds);
}

}  // namespace
}  // namespace calmora
