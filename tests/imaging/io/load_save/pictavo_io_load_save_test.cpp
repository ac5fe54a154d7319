// The I/O component's per-format load and save methods driven by fake codecs: what each
// format's method does around its reader or writer, the stream header, the missing codec, and
// the failures that must lose nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/core/dpi_globals.h"
#include "imaging/core/mask/mask.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/io/load_save/pictavo_io_codecs.h"
#include "tests/imaging/support/fake_pictavo_view.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scoped_override.h"
#include "tests/support/scratch_folder.h"

namespace calmora::test {
namespace {

// What the fake codecs saw and what they answer.
struct FakeCodecState {
  // Counts and start positions let tests tell whether a codec ran at all and where in the stream
  // it began; a start position of -1 means the codec never ran.
  int32_t ReadCalls = 0;
  int64_t ReadStartPosition = -1;
  std::string ReadBytes;  // everything the reader found from its start
  // ReaderReturnsMask decides whether FakeReader hands back an 8-bit mask. ReaderFails makes it
  // raise the abort flag and return 0 after draining the stream.
  bool ReaderReturnsMask = true;
  bool ReaderFails = false;
  int32_t WriteCalls = 0;
  int64_t WriteStartPosition = -1;
  TPVPixelFormat WrittenFormat = pvNoFormat;
  int32_t WrittenWidth = 0;
  bool WriterGotMask = false;
  // The icon lists are stored as the writer received them, so a test can compare them with what
  // the caller put in Params.
  TICOSizes WrittenIconSizes{};
  TICOBitCounts WrittenIconBitCounts{};
  // FakeWriter appends these 12 bytes to the stream, so framed and unframed saves can be measured
  // by their length.
  std::string Output = "ENCODED-DATA";
};
// The fakes are free functions, so they report through this one global. The fixture constructor
// resets it before each test.
FakeCodecState Fake;

// Stands in for every format's reader. It drains the stream from where it was handed over into
// ReadBytes. Then it either fails, or it produces a 5 x 4 RGB picture with resolution 0 by 1 and
// an optional mask, and reports 3 images.
int32_t FakeReader(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, bool,
                   TPVProgressRecord& Progress, std::unique_ptr<TPVMask>& Mask) {
  ++Fake.ReadCalls;
  // Taken before reading, this shows where the component left the stream, for example just past a
  // stream header.
  Fake.ReadStartPosition = Stream.GetPosition();
  char buffer[256];
  Fake.ReadBytes.clear();
  // Reads until Read returns 0, so ReadBytes holds everything the stream exposes from the start
  // position. A load that limits the stream to a header's length shows only that much.
  for (int32_t got; (got = Stream.Read(buffer, sizeof buffer)) > 0;)
    Fake.ReadBytes.append(buffer, got);
  if (Fake.ReaderFails) {
    *Progress.Aborting = true;
    return 0;
  }
  EXPECT_TRUE(Bitmap.Allocate(5, 4, pv24RGB));
  Bitmap.Fill(0x112233);
  Params.Width = 5;
  Params.Height = 4;
  // DpiX 0 and DpiY 1 are what the formats marked defaultDpi in kLoadCases replace with
  // DefaultDpiX and DefaultDpiY; the other formats keep them as given.
  Params.SetDpiX(0);
  Params.SetDpiY(1);
  if (Fake.ReaderReturnsMask) {
    Mask = std::make_unique<TPVMask>();
    EXPECT_TRUE(Mask->Allocate(5, 4, 8));
    // A single marked pixel, 200 at (1,1) with all others 0, lets the load test check that the
    // mask reached the alpha channel pixel for pixel.
    Mask->SetPixel(1, 1, 200);
  }
  // The load methods are expected to pass this count back unchanged.
  return 3;
}

// Stands in for every writer. It records the stream position, the bitmap's format and width, the
// icon lists and whether a mask came, then writes Output where the stream stands.
void FakeWriter(TStream& Stream, TPVBitmap& Bitmap, TIOParamsVals& Params, TPVProgressRecord&,
                const TPVMask* Mask) {
  ++Fake.WriteCalls;
  Fake.WriteStartPosition = Stream.GetPosition();
  Fake.WrittenFormat = Bitmap.GetPixelFormat();
  Fake.WrittenWidth = Bitmap.GetWidth();
  Fake.WrittenIconSizes = Params.ICO_Sizes;
  Fake.WrittenIconBitCounts = Params.ICO_BitCounts;
  Fake.WriterGotMask = Mask != nullptr;
  Stream.WriteBuffer(Fake.Output.data(), static_cast<int32_t>(Fake.Output.size()));
}

// Installs the fakes for every id for the test's scope and resets their record.
class LoadSave : public ::testing::Test {
 protected:
  // Replaces the whole codec table with fakes for the fixture's lifetime, and ScopedOverride
  // restores the table when the fixture is destroyed. Fake is reset so no record carries over from
  // an earlier test.
  LoadSave() : codecs_(CodecTable, FakeTable()) { Fake = FakeCodecState(); }
  static std::array<TPVCodecEntry, kCodecTableSize> FakeTable() {
    std::array<TPVCodecEntry, kCodecTableSize> table{};
    // Every id gets the same pair, so any format reaches the fakes and only each format's steps
    // around them differ.
    for (TPVCodecEntry& entry : table) entry = {FakeReader, FakeWriter};
    return table;
  }
  void Listen(TPictavoIO& io) {
    // Counts OnFinishWork events; each load or save call is expected to fire exactly one, failed
    // ones included.
    io.OnFinishWork = [this](TObject*) { ++finishes_; };
  }
  // Widens each byte to one UTF-16 unit, which is correct only for ASCII paths such as the scratch
  // folder's.
  static std::u16string Wide(const std::string& text) { return {text.begin(), text.end()}; }
  static std::string Bytes(TMemoryStream& stream) {
    // Copies the stream's whole memory regardless of its position, so bytes written before a save
    // are included.
    return {static_cast<const char*>(stream.GetMemory()), static_cast<size_t>(stream.GetSize())};
  }

  ScopedOverride<std::array<TPVCodecEntry, kCodecTableSize>> codecs_;
  ScratchFolder folder_{"calmora-io"};
  int finishes_ = 0;
};

// Counts the resolution handed over whole (what the component does after a load).
struct DpiCountingView : FakePictavoView {
  int SetDpiCalls = 0;
  // Counting calls shows which load paths hand the resolution to the view; per format this differs
  // between file and stream loads.
  void SetDpi(int32_t X, int32_t Y) override {
    ++SetDpiCalls;
    FakePictavoView::SetDpi(X, Y);
  }
};

// Independently of the component's rows: what each format's load does around its reader.
struct LoadCase {
  TPVFileFormatId id;
  bool defaultDpi;     // 0 and 1 become the default
  bool mask;           // the reader's mask becomes alpha
  bool viewDpiFile;    // the view hears the resolution after a file load
  bool viewDpiStream;  // and after a stream load
};
// For example, ICO, CUR and TGA pass the resolution to the view only on file loads, PXM and WBMP
// never pass it, and raw pixels and DICOM also keep the reader's 0 and 1.
const LoadCase kLoadCases[] = {
    {kFormatTIFF, true, true, true, true},          {kFormatJPEG, true, false, true, true},
    {kFormatPCX, true, false, true, true},          {kFormatBMP, true, true, true, true},
    {kFormatICO, true, true, true, false},          {kFormatCUR, true, true, true, false},
    {kFormatPNG, true, false, true, true},          {kFormatTGA, true, true, true, false},
    {kFormatPXM, true, false, false, false},        {kFormatJP2, true, false, true, true},
    {kFormatJ2K, true, false, true, true},          {kFormatWBMP, true, false, false, false},
    {kFormatDCX, true, false, true, true},          {kFormatCameraRaw, true, false, true, true},
    {kFormatRawPixels, false, false, false, false}, {kFormatDICOM, false, false, false, false},
    {kFormatPSD, true, false, true, true},
};

TEST_F(LoadSave, EachFormatsLoadDoesItsStepsAroundTheReader) {
  // A default of 300 keeps defaulted values apart from the reader's 0 and 1.
  ScopedOverride<int32_t> x(DefaultDpiX, 300), y(DefaultDpiY, 300);
  // Each row runs in both forms on a fresh component and view, so each check below is one format's
  // behaviour in one form.
  for (const LoadCase& c : kLoadCases) {
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(std::to_string(c.id) + (fromFile ? " file" : " stream"));
      DpiCountingView view;
      TPictavoIO io(nullptr);
      io.SetAttachedPictavo(&view);
      Listen(io);
      finishes_ = 0;
      // Metadata from before, which the load must leave empty.
      io.Params->TIFF_ImageDescription = "from before";
      const std::string name = folder_.File("in.bin");
      TMemoryStream data;
      data.WriteBuffer("content", 7);
      // The same seven bytes go to disk for the file form and stay in memory, rewound to 0, for
      // the stream form.
      data.SaveToFile(name);
      data.SetPosition(0);
      const int32_t count =
          fromFile ? io.LoadFormatFromFile(c.id, Wide(name)) : io.LoadFormatFromStream(c.id, &data);
      EXPECT_EQ(count, 3);
      EXPECT_FALSE(io.Aborting);
      EXPECT_EQ(finishes_, 1);
      EXPECT_EQ(io.Params->TIFF_ImageDescription, "");  // old metadata cleared
      EXPECT_EQ(io.Params->FileType, c.id);
      // Only the file form records a name; the stream form leaves it empty.
      EXPECT_EQ(io.Params->FileName, fromFile ? Wide(name) : u"");
      EXPECT_EQ(io.Params->DpiX, c.defaultDpi ? 300 : 0);
      EXPECT_EQ(io.Params->DpiY, c.defaultDpi ? 300 : 1);
      const bool viewHears = fromFile ? c.viewDpiFile : c.viewDpiStream;
      EXPECT_EQ(view.SetDpiCalls, viewHears ? 1 : 0);
      TPVBitmap& image = *io.GetWorkBitmap();
      EXPECT_EQ(image.GetWidth(), 5);
      ASSERT_EQ(image.HasAlphaChannel(), c.mask);
      if (c.mask) {
        EXPECT_EQ(image.GetAlphaChannel()->GetPixel8(1, 1), 200);
        // (0,0) stays 0, so unmarked mask pixels come through as they were.
        EXPECT_EQ(image.GetAlphaChannel()->GetPixel8(0, 0), 0);
      }
      // Each load updates the view exactly once, whether or not it passed the resolution.
      EXPECT_EQ(view.UpdateCount, 1);
    }
  }
}

TEST_F(LoadSave, AMissingOrFailingCodecFailsHonestly) {
  for (TPVFileFormatId id = 0; id < kCodecTableSize; ++id) {
    SCOPED_TRACE(id);
    // Emptying one entry at a time, over every id below kCodecTableSize, checks three calls. Load,
    // stream save and file save each set Aborting, write nothing and still fire their finish
    // event, which brings finishes_ to 3.
    ScopedOverride<TPVCodecEntry> missing(CodecTable[static_cast<size_t>(id)], {});
    TPictavoIO io(nullptr);
    Listen(io);
    finishes_ = 0;
    // A real picture makes sure the saves fail for the missing writer and not for the lack of a
    // bitmap.
    ASSERT_TRUE(io.GetWorkBitmap()->Allocate(3, 3, pv24RGB));
    TMemoryStream data;
    data.WriteBuffer("content", 7);
    data.SetPosition(0);
    io.LoadFormatFromStream(id, &data);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finishes_, 1);
    TMemoryStream out;
    io.SaveFormatToStream(id, &out);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(out.GetSize(), 0);
    const std::string name = folder_.File("out" + std::to_string(id));
    io.SaveFormatToFile(id, Wide(name));
    EXPECT_TRUE(io.Aborting);
    // The file save must not leave an empty file behind.
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_EQ(finishes_, 3);
  }
  // A codec that is present but fails: the reader's abort through Progress must surface as
  // io.Aborting.
  Fake.ReaderFails = true;
  TPictavoIO io(nullptr);
  TMemoryStream data;
  data.WriteBuffer("x", 1);
  data.SetPosition(0);
  io.LoadFromStreamPNG(&data);
  EXPECT_TRUE(io.Aborting);
}

TEST_F(LoadSave, NoWorkingBitmapOrNoFileLosesNothing) {
  TPictavoIO io(nullptr);
  Listen(io);
  // With no bitmap attached there is nothing to save or load into. Both calls stop before any
  // codec runs and still fire finish, two in all.
  io.SetAttachedBitmap(nullptr);
  const std::string name = folder_.File("none.png");
  io.SaveToFilePNG(Wide(name));
  EXPECT_TRUE(io.Aborting);
  EXPECT_FALSE(std::filesystem::exists(name));
  TMemoryStream data;
  io.LoadFromStreamPNG(&data);
  EXPECT_TRUE(io.Aborting);
  EXPECT_EQ(Fake.ReadCalls + Fake.WriteCalls, 0);
  EXPECT_EQ(finishes_, 2);

  TPictavoIO other(nullptr);
  Listen(other);
  finishes_ = 0;
  // A file that does not exist makes the load throw. It still sets Aborting, fires finish once and
  // leaves FileType at 0, so no format is claimed.
  EXPECT_ANY_THROW(other.LoadFromFilePNG(Wide(folder_.File("missing.png"))));
  EXPECT_TRUE(other.Aborting);
  EXPECT_EQ(finishes_, 1);
  EXPECT_EQ(other.Params->FileType, 0);
}

TEST_F(LoadSave, SavesConvertWhereTheirFormatNeedsIt) {
  struct Case {
    TPVFileFormatId id;
    bool toFile;
    TPVPixelFormat from, written;
  };
  // Each row gives format, form, the caller's format and the format the writer must get. For
  // example, PXM keeps 48-bit RGB in a file but drops to 24-bit in a stream, and a grey JPEG
  // stream save becomes RGB while a 1-bit JPEG file stays 1-bit.
  for (const Case& c : {
           Case{kFormatPXM, true, pvRGB48, pvRGB48},
           Case{kFormatPXM, false, pvRGB48, pv24RGB},
           Case{kFormatJPEG, false, pv8g, pv24RGB},
           Case{kFormatJPEG, true, pv1g, pv1g},
           Case{kFormatGIF, false, pv8g, pv8g},
           Case{kFormatTIFF, true, pvCMYK, pvCMYK},
           Case{kFormatTGA, true, pv16g, pv24RGB},
           Case{kFormatBMP, false, pv32f, pv32f},
           Case{kFormatWBMP, true, pv8g, pv24RGB},
           Case{kFormatPDF, false, pvCMYK, pv24RGB},
           Case{kFormatPSD, true, pvCMYK, pvCMYK},
           Case{kFormatPSD, false, pv8g, pv8g},
       }) {
    SCOPED_TRACE(std::to_string(c.id) + (c.toFile ? " file" : " stream"));
    TPictavoIO io(nullptr);
    TPVBitmap caller;
    ASSERT_TRUE(caller.Allocate(4, 2, c.from));
    // Attaching the caller's own bitmap shows that any conversion is made on it in place.
    io.SetAttachedBitmap(&caller);
    TMemoryStream out;
    const std::string name = folder_.File("conv");
    if (c.toFile)
      io.SaveFormatToFile(c.id, Wide(name));
    else
      io.SaveFormatToStream(c.id, &out);
    EXPECT_FALSE(io.Aborting);
    EXPECT_EQ(Fake.WrittenFormat, c.written);
    EXPECT_EQ(caller.GetPixelFormat(), c.written);  // converted in place
    if (c.toFile) {
      // Only file saves are checked for the recorded name and type.
      EXPECT_EQ(io.Params->FileName, Wide(name));
      EXPECT_EQ(io.Params->FileType, c.id);
    }
  }
}

TEST_F(LoadSave, PNGLoadsSetTheBackgroundAndTheFileFormKeepsOneWithoutItsOwn) {
  const std::string name = folder_.File("in.png");
  TMemoryStream data;
  data.WriteBuffer("content", 7);
  data.SaveToFile(name);
  TPictavoIO io(nullptr);
  // The fake reader sets no background, so the file load copies the component's 0x123456 into
  // PNG_Background byte for byte, replacing the {1, 2, 3} set below.
  io.SetBackground(0x123456);
  io.Params->PNG_Background = TPVRGB{1, 2, 3};
  io.LoadFromFilePNG(Wide(name));  // the fake reader names no background
  EXPECT_EQ(io.GetBackground(), 0x123456u);
  EXPECT_EQ(io.Params->PNG_Background, (TPVRGB{0x12, 0x34, 0x56}));  // b, g, r
  // The stream load goes the other way: PNG_Background {0xCC, 0xBB, 0xAA} becomes the background
  // 0xCCBBAA.
  io.Params->PNG_Background = TPVRGB{0xCC, 0xBB, 0xAA};
  data.SetPosition(0);
  io.LoadFromStreamPNG(&data);
  EXPECT_EQ(io.GetBackground(), 0xCCBBAAu);
}

TEST_F(LoadSave, MasksGoOnlyToWritersThatTakeThem) {
  for (TPVFileFormatId id : {kFormatPNG, kFormatTGA, kFormatBMP}) {
    TPictavoIO io(nullptr);
    ASSERT_TRUE(io.GetWorkBitmap()->Allocate(4, 2, pv24RGB));
    // Called only for its effect of giving the bitmap an alpha channel that the writers may
    // receive as a mask.
    io.GetWorkBitmap()->GetAlphaChannel();
    TMemoryStream out;
    io.SaveFormatToStream(id, &out);
    // PNG and TGA writers get the alpha as a mask; BMP gets null.
    EXPECT_EQ(Fake.WriterGotMask, id != kFormatBMP) << id;
  }
}

TEST_F(LoadSave, StreamHeadersFrameTheEncodedBytes) {
  TPictavoIO io(nullptr);
  ASSERT_TRUE(io.GetWorkBitmap()->Allocate(4, 2, pv24RGB));
  io.StreamHeaders = true;
  TMemoryStream out;
  // Four leading bytes show that the header goes where the stream stands, not at its start.
  out.WriteBuffer("lead", 4);
  io.SaveToStreamTIFF(&out);
  const std::string bytes = Bytes(out);
  // 4 leading bytes + 12 header bytes + 12 encoded bytes = 28.
  ASSERT_EQ(bytes.size(), 4u + 12 + Fake.Output.size());
  // The header starts with a zero-terminated format name, and at offset 8 a 4-byte length gives
  // the size of the data that follows.
  EXPECT_EQ(bytes.substr(4, 5), std::string("TIFF\0", 5));
  uint32_t length = 0;
  std::memcpy(&length, bytes.data() + 4 + 8, 4);
  EXPECT_EQ(length, bytes.size() - 4 - 12);
  // The target stood at 16, yet the writer began at 0, so it wrote into a separate stream whose
  // bytes were then copied after the header.
  EXPECT_EQ(Fake.WriteStartPosition, 0);  // the writer wrote into a stream of its own
  EXPECT_EQ(bytes.substr(16), Fake.Output);

  // Without headers the TIFF data still start at the writer's 0, and land where asked.
  io.StreamHeaders = false;
  TMemoryStream plain;
  plain.WriteBuffer("0123456789", 10);
  // Without headers the TIFF writer still begins at 0 of its own stream, and its bytes are
  // appended after the ten already present.
  io.SaveToStreamTIFF(&plain);
  EXPECT_EQ(Fake.WriteStartPosition, 0);
  EXPECT_EQ(Bytes(plain), "0123456789" + Fake.Output);
  // Other formats write in place.
  io.SaveToStreamPNG(&plain);
  // PNG writes straight into the target, so it starts at 10 + 12 = 22, where the TIFF save left
  // the stream.
  EXPECT_EQ(Fake.WriteStartPosition, 10 + static_cast<int64_t>(Fake.Output.size()));
}

TEST_F(LoadSave, AJPEGStreamLoadEndsAfterItsHeadedData) {
  TMemoryStream data;
  data.WriteBuffer("xx", 2);
  // A JFIF header whose length field at offset 8 holds 5.
  const std::string header("JFIF\0\0\0\0\x05\0\0\0", 12);
  data.WriteBuffer(header.data(), 12);
  data.WriteBuffer("ABCDEtail", 9);
  // Starting at 2 skips the two leading bytes, so the header is found where the stream stands.
  data.SetPosition(2);
  TPictavoIO io(nullptr);
  io.LoadFromStreamJPEG(&data);
  EXPECT_FALSE(io.Aborting);
  EXPECT_EQ(Fake.ReadBytes, "ABCDE");
  // 2 + 12 + 5 = 19: the stream is left just after the headed data, before "tail".
  EXPECT_EQ(data.GetPosition(), 2 + 12 + 5);
  // Without a header the reader starts where the stream stood.
  data.SetPosition(16);
  io.LoadFromStreamJPEG(&data);
  EXPECT_EQ(Fake.ReadBytes, "CDEtail");
}

TEST_F(LoadSave, TheOldPCXHeaderIsReadFromOffsetFour) {
  TMemoryStream data;
  // With StreamHeaders set, a four-byte PCX name is accepted, so the reader starts at offset 4 and
  // sees only "pixels".
  data.WriteBuffer("PCX\0pixels", 10);
  data.SetPosition(0);
  TPictavoIO io(nullptr);
  io.StreamHeaders = true;
  io.LoadFromStreamPCX(&data);
  EXPECT_FALSE(io.Aborting);
  EXPECT_EQ(Fake.ReadBytes, "pixels");
}

TEST_F(LoadSave, HostileStreamHeadersAreBadData) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  for (const Case& c : {
           // Each of these is refused before the reader is called: a length of all ones, a length
           // of 16 with only 3 bytes after, the largest positive 32-bit length, and a header cut
           // at 7 of its 12 bytes.
           Case{"negative length", std::string("JFIF\0\0\0\0\xFF\xFF\xFF\xFF", 12)},
           Case{"past the end", std::string("JFIF\0\0\0\0\x10\0\0\0abc", 15)},
           Case{"huge", std::string("JFIF\0\0\0\0\xFF\xFF\xFF\x7F", 12)},
           Case{"cut short", std::string("JFIF\0\0\0", 7)},
       }) {
    SCOPED_TRACE(c.name);
    // Reset for each case, since the fixture resets Fake only once per test.
    Fake.ReadCalls = 0;
    TMemoryStream data;
    data.WriteBuffer(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    data.SetPosition(0);
    TPictavoIO io(nullptr);
    Listen(io);
    finishes_ = 0;
    io.LoadFromStreamJPEG(&data);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finishes_, 1);
    EXPECT_EQ(Fake.ReadCalls, 0);
  }
  // A stream that must carry a header and does not.
  TMemoryStream data;
  // With StreamHeaders set, a TIFF stream load needs a header, so this stream is refused rather
  // than handed to the reader.
  data.WriteBuffer("not a header", 12);
  data.SetPosition(0);
  TPictavoIO io(nullptr);
  io.StreamHeaders = true;
  io.LoadFromStreamTIFF(&data);
  EXPECT_TRUE(io.Aborting);
  EXPECT_EQ(Fake.ReadCalls, 0);
}

TEST_F(LoadSave, ADCXStreamSaveWritesOnePageWhateverTheStreamHeld) {
  TPictavoIO io(nullptr);
  ASSERT_TRUE(io.GetWorkBitmap()->Allocate(4, 2, pv24RGB));
  TMemoryStream empty, full;
  const std::string filler(1000, 'z');
  full.WriteBuffer(filler.data(), 1000);
  // The 1000 filler bytes do not survive: both targets end up holding only the writer's output,
  // one page.
  io.SaveToStreamDCX(&empty);
  io.SaveToStreamDCX(&full);
  EXPECT_EQ(Bytes(full), Bytes(empty));
  EXPECT_EQ(Bytes(full), Fake.Output);
}

TEST_F(LoadSave, FileSavesWithoutAUsableBitmapMakeNoFile) {
  // Formats that make their file before they look at the bitmap as well as those that look
  // first.
  for (const TPVFileFormatId id : {kFormatGIF, kFormatPSD, kFormatPNG}) {
    SCOPED_TRACE(id);
    TPictavoIO io(nullptr);
    Listen(io);
    finishes_ = 0;
    io.SetAttachedBitmap(nullptr);
    const std::string name = folder_.File("a" + std::to_string(id));
    io.SaveFormatToFile(id, Wide(name));
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(finishes_, 1);
    EXPECT_FALSE(std::filesystem::exists(name));
  }
  // No writer ran for any of the three formats, and the folder holds no file, not even an empty
  // one.
  EXPECT_EQ(Fake.WriteCalls, 0);
  EXPECT_TRUE(folder_.Entries().empty());
}

// A view with three layers, the top one current.
struct ThreeLayerView : FakePictavoView {
  // The bottom layer is 6 x 3 grey and the top layer 2 x 2 in topFormat; the middle layer stays as
  // LayersAdd made it.
  explicit ThreeLayerView(TPVPixelFormat topFormat = pv24RGB) {
    EXPECT_TRUE(Layers[0]->Bitmap->Allocate(6, 3, pv8g));
    LayersAdd();
    LayersAdd();
    EXPECT_TRUE(Layers[2]->Bitmap->Allocate(2, 2, topFormat));
  }
  // Draws the layers as a real view would, in its own pixel format.
  void LayersDrawTo(TPVBitmap& Bitmap) override {
    // The composite is always 6 x 3 RGB, so a different written format shows a conversion of the
    // composite.
    EXPECT_TRUE(Bitmap.Allocate(6, 3, pv24RGB));
    Bitmap.Fill(0x445566);
  }
};

TEST_F(LoadSave, APSDLoadClearsTheViewsLayersOnlyWhenItBringsItsOwnInTheirPlace) {
  struct Case {
    bool loadLayers, replaceLayers;
    int32_t layersAfter;
  };
  // The layers drop to one only when both PSD_LoadLayers and PSD_ReplaceLayers are set; otherwise
  // all three remain.
  for (const Case& c : {Case{true, true, 1}, Case{true, false, 3}, Case{false, true, 3}}) {
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(std::to_string(c.loadLayers) + std::to_string(c.replaceLayers) +
                   (fromFile ? " file" : " stream"));
      ThreeLayerView view;
      TPictavoIO io(nullptr);
      io.SetAttachedPictavo(&view);
      Listen(io);
      finishes_ = 0;
      io.Params->PSD_LoadLayers = c.loadLayers;
      io.Params->PSD_ReplaceLayers = c.replaceLayers;
      const std::string name = folder_.File("in.psd");
      TMemoryStream data;
      data.WriteBuffer("content", 7);
      data.SaveToFile(name);
      data.SetPosition(0);
      if (fromFile)
        io.LoadFromFilePSD(Wide(name));
      else
        io.LoadFromStreamPSD(&data);
      EXPECT_FALSE(io.Aborting);
      EXPECT_EQ(finishes_, 1);
      EXPECT_EQ(io.Params->FileType, kFormatPSD);
      ASSERT_EQ(view.GetLayersCount(), c.layersAfter);
      // The picture lands in the view's current layer, whichever that is after the clear.
      EXPECT_EQ(view.GetPVBitmap()->GetWidth(), 5);
      // After the load, the working bitmap is the view's current bitmap.
      EXPECT_EQ(io.GetWorkBitmap(), view.GetPVBitmap());
    }
  }
}

TEST_F(LoadSave, APSDSaveWritesTheCompositeOfALayeredViewInTheBottomLayersFormat) {
  for (bool toFile : {false, true}) {
    SCOPED_TRACE(toFile ? "file" : "stream");
    ThreeLayerView view(pv8g);
    TPictavoIO io(nullptr);
    io.SetAttachedPictavo(&view);
    const std::string name = folder_.File("out.psd");
    TMemoryStream out;
    if (toFile)
      io.SaveToFilePSD(Wide(name));
    else
      io.SaveToStreamPSD(&out);
    EXPECT_FALSE(io.Aborting);
    // Width 6 is the composite's, which LayersDrawTo draws at the bottom layer's size.
    EXPECT_EQ(Fake.WrittenWidth, 6);  // not the current layer's 2
    // With a grey top layer, the RGB composite is written in the bottom layer's grey format.
    EXPECT_EQ(Fake.WrittenFormat, pv8g);
    EXPECT_EQ(view.GetLayersCount(), 3);
  }
  // A coloured layer over a grey bottom makes the composite RGB, so that it keeps its colours.
  ThreeLayerView coloured(pv24RGB);
  TPictavoIO colouredIO(nullptr);
  colouredIO.SetAttachedPictavo(&coloured);
  TMemoryStream colouredOut;
  colouredIO.SaveToStreamPSD(&colouredOut);
  EXPECT_FALSE(colouredIO.Aborting);
  EXPECT_EQ(Fake.WrittenFormat, pv24RGB);
  // The conversion works on the composite, never on the layers themselves.
  EXPECT_EQ(coloured.Layers[0]->Bitmap->GetPixelFormat(), pv8g);  // the view is left alone
  // Layers that draw nothing leave nothing to write.
  FakePictavoView empty;
  TPictavoIO io(nullptr);
  io.SetAttachedPictavo(&empty);
  TMemoryStream out;
  Fake.WriteCalls = 0;
  // The save aborts without calling the writer, so no image is encoded.
  io.SaveToStreamPSD(&out);
  EXPECT_TRUE(io.Aborting);
  EXPECT_EQ(Fake.WriteCalls, 0);
}

TEST_F(LoadSave, AnIconSaveWritesOnlyTheSizesBeforeTheFirstZero) {
  for (bool toFile : {false, true}) {
    SCOPED_TRACE(toFile ? "file" : "stream");
    TPictavoIO io(nullptr);
    ASSERT_TRUE(io.GetWorkBitmap()->Allocate(4, 4, pv24RGB));
    TICOSizes sizes{};
    sizes[0] = {16, 16};
    sizes[1] = {32, 32};
    sizes[3] = {48, 48};  // after the end of the list
    // Bit counts pair with sizes by index, so they are cut at the same place as the sizes.
    const TICOBitCounts bitCounts{8, 24, 4, 32};
    io.Params->ICO_Sizes = sizes;
    io.Params->ICO_BitCounts = bitCounts;
    TMemoryStream out;
    if (toFile)
      io.SaveToFileICO(Wide(folder_.File("out.ico")));
    else
      io.SaveToStreamICO(&out);
    EXPECT_FALSE(io.Aborting);
    TICOSizes seenSizes{};
    seenSizes[0] = {16, 16};
    seenSizes[1] = {32, 32};
    // The writer sees entries 0 and 1 only: the zero at index 2 ends the list, so 48 and the bit
    // counts 4 and 32 are dropped.
    EXPECT_EQ(Fake.WrittenIconSizes, seenSizes);
    EXPECT_EQ(Fake.WrittenIconBitCounts, (TICOBitCounts{8, 24}));
    // The caller's lists are as they were.
    EXPECT_EQ(io.Params->ICO_Sizes, sizes);
    EXPECT_EQ(io.Params->ICO_BitCounts, bitCounts);
  }
}

}  // namespace
}  // namespace calmora::test
