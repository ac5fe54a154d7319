// TPictavoIO::DoPreviews driven through the modal dialog: OK and Cancel pressed from the event
// loop once the dialog has activated, the caller's image untouched until OK, the take-over by
// OnDoPreviews, a page set that shows nothing, OnIOPreview's moment, and the write-back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/formats/file_formats.h"
#include "imaging/io/previews/io_preview_pane.h"
#include "imaging/io/previews/io_previews.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/io/words/word_table.h"
#include "tests/imaging/support/fake_pictavo_view.h"
#include "tests/support/qt_test_app.h"

namespace calmora::test {
namespace {

// What the user does in the dialog once it has activated; the last step closes it.
using UserAction = std::function<void(TfIOPreviews& form)>;

// Button1 acts as OK and Button2 as Cancel: the tests expect DoPreviews to return true after the
// first and false after the second.
void PressOK(TfIOPreviews& form) { form.Button1->click(); }
void PressCancel(TfIOPreviews& form) { form.Button2->click(); }

// Runs Action from the dialog's event loop as soon as the dialog is ready; the timer goes with
// the form.
void ActWhenReady(TfIOPreviews& form, UserAction action) {
  // The timer is a child of the form, so it is deleted with the dialog. An interval of 0 makes it
  // fire on every pass of the dialog's event loop until the form reports Ready.
  auto* timer = new QTimer(&form);
  timer->setInterval(0);
  // Using the form as the connection's context drops the lambda with the form. The timer is
  // stopped before the action so the action runs only once, even though the action closes the
  // dialog.
  QObject::connect(timer, &QTimer::timeout, &form, [&form, timer, action] {
    if (!form.Ready) return;
    timer->stop();
    action(form);
  });
  timer->start();
}

// The image's raw serialisation is used as its fingerprint: two results are equal only when the
// pixel data is the same. A failed save marks the test failed but still returns whatever the
// stream holds.
std::string RawBytes(const TPVBitmap& bitmap) {
  TMemoryStream stream;
  EXPECT_TRUE(bitmap.SaveRawToStream(&stream));
  return {static_cast<const char*>(stream.GetMemory()), static_cast<size_t>(stream.GetSize())};
}

// The 16-bit channels vary across the image, so converting to 24 bits changes the bytes. At the
// corner (11, 8) the pixel is 45089, 7976, 27368, all within uint16.
void Fill48(TPVBitmap& bitmap) {
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x)
      bitmap.SetPixel48(x, y, TPVRGB48{static_cast<uint16_t>(x * 4099), static_cast<uint16_t>(y * 997),
                                       static_cast<uint16_t>(x * y * 311)});
}

// Entry i is (i*16, 255-i*9, i*5); entry 15 is (240, 120, 75). On 12x9, x+y reaches 19, so
// (x+y)%16 uses all sixteen entries.
void FillSixteenColours(TPVBitmap& bitmap) {
  for (int i = 0; i < 16; ++i)
    bitmap.SetPaletteColor(i, TPVRGB{static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 9),
                                     static_cast<uint8_t>(i * 5)});
  bitmap.PaletteColorsUsed = 16;
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x)
      bitmap.SetPixel8(x, y, static_cast<uint8_t>((x + y) % 16));
}

// The largest values, x*20 = 220 and y*20 = 160, stay within a byte.
void Fill24(TPVBitmap& bitmap) {
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x)
      bitmap.SetPixel24(x, y, TPVRGB{static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 20), 7});
}

class DoPreviews : public ::testing::Test {
 protected:
  // The word table and format registry must exist before DoPreviews builds its dialog. Attaching
  // the fake view makes its bitmap the image being previewed. JPEG at quality 80 is the baseline
  // the write-back checks compare against.
  void SetUp() override {
    FillWordTable();
    BuildFileFormatRegistry();
    io_.SetAttachedPictavo(&view_);
    io_.Params->FileType = kFormatJPEG;
    io_.Params->JPEG_Quality = 80;
  }
  void TearDown() override { FreeFileFormatRegistry(); }

  TPVBitmap& Image() { return *view_.GetPVBitmap(); }
  void MakeImage(TPVPixelFormat format, const std::function<void(TPVBitmap&)>& fill) {
    ASSERT_TRUE(Image().Allocate(12, 9, format));
    fill(Image());
  }
  // DoPreviews with Action performed in the dialog; the form seen is recorded.
  bool Run(UserAction action, TPVParamsPages pages = kParamsPageOfFileType) {
    // Each Run replaces the handler. It checks that the dialog is still hidden, records the format
    // it previews and whether that is the caller's own bitmap, then queues the user's action.
    io_.OnIOPreview = [this, action](TObject* sender, TObject* form) {
      ++previewEvents_;
      EXPECT_EQ(sender, &io_);
      auto* dialog = dynamic_cast<TfIOPreviews*>(form);
      ASSERT_NE(dialog, nullptr);
      EXPECT_FALSE(dialog->isVisible());  // before it is shown
      shownFormat_ = dialog->Source->GetPixelFormat();
      shownCaller_ = dialog->Source == &Image();
      ActWhenReady(*dialog, action);
    };
    return io_.DoPreviews(pages);
  }

  FakePictavoView view_;
  TPictavoIO io_{nullptr};
  // This counts OnIOPreview calls across every Run of one test.
  int previewEvents_ = 0;
  TPVPixelFormat shownFormat_ = pvNoFormat;
  bool shownCaller_ = false;
};

struct ImageCase {
  const char* name;
  TPVPixelFormat format;
  void (*fill)(TPVBitmap&);
  // When this is false, the dialog previews a 24-bit copy instead of the caller's bitmap.
  bool shownDirectly;  // the writers take it as it is
};

const ImageCase kImages[] = {
    {"48-bit", pvRGB48, &Fill48, false},
    {"16 colours", pv8p, &FillSixteenColours, false},
    {"24-bit", pv24RGB, &Fill24, true},
};

// Each image is tried with both buttons. Only OK on a converted image (48-bit or palette) turns
// the caller's image into 24-bit. Cancel, or any 24-bit image, leaves the bytes as they were. The
// view is refreshed exactly once either way.
TEST_F(DoPreviews, CancelLeavesTheImageAndOKConvertsIt) {
  for (const ImageCase& image : kImages) {
    for (const bool ok : {false, true}) {
      SCOPED_TRACE(std::string(image.name) + (ok ? " OK" : " Cancel"));
      MakeImage(image.format, image.fill);
      const std::string before = RawBytes(Image());
      const int updates = view_.UpdateCount;
      std::string during;
      const bool accepted = Run([&](TfIOPreviews& form) {
        during = RawBytes(Image());
        ok ? PressOK(form) : PressCancel(form);
      });
      EXPECT_EQ(accepted, ok);
      EXPECT_EQ(shownFormat_, pv24RGB);
      EXPECT_EQ(shownCaller_, image.shownDirectly);
      EXPECT_EQ(during, before);  // the dialog never touches the caller's image
      // This holds whether OK or Cancel closed the dialog.
      EXPECT_EQ(view_.UpdateCount, updates + 1);
      if (ok && !image.shownDirectly) {
        EXPECT_EQ(Image().GetPixelFormat(), pv24RGB);
      } else {
        EXPECT_EQ(Image().GetPixelFormat(), image.format);
        EXPECT_EQ(RawBytes(Image()), before);
      }
    }
  }
}

TEST_F(DoPreviews, OneBitImagesAreShownAsTheyAre) {
  MakeImage(pv1g, [](TPVBitmap&) {});
  const std::string before = RawBytes(Image());
  EXPECT_TRUE(Run(&PressOK));
  EXPECT_EQ(shownFormat_, pv1g);
  EXPECT_TRUE(shownCaller_);
  EXPECT_EQ(RawBytes(Image()), before);
}

// Even with nothing to show, the dialog is built and OnIOPreview fires once; Cancel then returns
// false.
TEST_F(DoPreviews, AnEmptyImageOpensAndClosesQuietly) {
  ASSERT_TRUE(Image().IsEmpty());
  EXPECT_FALSE(Run(&PressCancel));
  EXPECT_EQ(previewEvents_, 1);
  EXPECT_TRUE(Image().IsEmpty());
}

// A handler that sets handled takes over entirely: DoPreviews returns true without building a
// dialog or refreshing the view.
TEST_F(DoPreviews, HandledByOnDoPreviewsShowsNothingAndChangesNothing) {
  MakeImage(pvRGB48, &Fill48);
  const std::string before = RawBytes(Image());
  const int updates = view_.UpdateCount;
  int asked = 0;
  io_.OnDoPreviews = [&](TObject* sender, bool& handled) {
    EXPECT_EQ(sender, &io_);
    ++asked;
    handled = true;
  };
  EXPECT_TRUE(Run(&PressOK));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(previewEvents_, 0);
  EXPECT_EQ(view_.UpdateCount, updates);
  EXPECT_EQ(RawBytes(Image()), before);
  // Not handled: the dialog comes.
  io_.OnDoPreviews = [&](TObject*, bool&) { ++asked; };
  EXPECT_TRUE(Run(&PressOK));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(previewEvents_, 1);
}

// An unknown file type gives the file-type page set nothing to show. DoPreviews returns false
// before OnIOPreview, yet still refreshes the view; the image and the record are left as they
// were.
TEST_F(DoPreviews, APageSetShowingNothingReturnsFalseAndChangesNothing) {
  MakeImage(pv8p, &FillSixteenColours);
  const std::string before = RawBytes(Image());
  const int updates = view_.UpdateCount;
  io_.Params->FileType = kFormatUnknown;
  io_.Params->JPEG_Quality = 12;
  EXPECT_FALSE(Run(&PressOK, kParamsPageOfFileType));
  EXPECT_EQ(previewEvents_, 0);
  EXPECT_EQ(view_.UpdateCount, updates + 1);  // the component still refreshes after the dialog
  EXPECT_EQ(Image().GetPixelFormat(), pv8p);
  EXPECT_EQ(RawBytes(Image()), before);
  EXPECT_EQ(io_.Params->FileType, kFormatUnknown);
  EXPECT_EQ(io_.Params->JPEG_Quality, 12);
}

// The title is looked up in the word table for the chosen language. The two preview flags decide
// DefaultLockPreview and Button4's visibility. The first viewer holds the caller's image and the
// second holds none, and Ready stays false until activation.
TEST_F(DoPreviews, TheFormIsSetUpFromTheComponentBeforeOnIOPreview) {
  MakeImage(pv24RGB, &Fill24);
  io_.MsgLanguage = msGerman;
  io_.SimplifiedParamsDialogs = false;
  io_.PreviewsParams.Include(ioppApplyButton);
  io_.PreviewsParams.Include(ioppDefaultLockPreview);
  io_.SetDefaultDitherMethod(pvdmOrdered);
  bool checked = false;
  io_.OnIOPreview = [&](TObject*, TObject* form) {
    auto& dialog = dynamic_cast<TfIOPreviews&>(*form);
    EXPECT_EQ(dialog.windowTitle(), QString::fromStdU16String(GetMsgWord(37, msGerman)));
    EXPECT_TRUE(dialog.DefaultLockPreview);
    EXPECT_FALSE(dialog.Button4->isHidden());
    EXPECT_FALSE(dialog.Simplified);
    EXPECT_EQ(dialog.DitherMethod, static_cast<int32_t>(pvdmOrdered));
    EXPECT_EQ(dialog.Pictavo1->GetBitmap(), &Image());
    EXPECT_EQ(dialog.Pictavo2->GetBitmap(), nullptr);
    EXPECT_FALSE(dialog.Ready);
    checked = true;
    ActWhenReady(dialog, [](TfIOPreviews& ready) {
      EXPECT_TRUE(ready.chkLockPreview->isChecked());
      EXPECT_EQ(ready.PreviewCount, 1);  // one preview on activation
      PressCancel(ready);
    });
  };
  EXPECT_FALSE(io_.DoPreviews(kParamsPageOfFileType));
  EXPECT_TRUE(checked);

  // Clearing the flags and simplifying the dialogs should produce the opposite state: Button4
  // hidden, no default lock, a simplified form.
  io_.PreviewsParams = {};
  io_.SimplifiedParamsDialogs = true;
  io_.OnIOPreview = [&](TObject*, TObject* form) {
    auto& dialog = dynamic_cast<TfIOPreviews&>(*form);
    EXPECT_TRUE(dialog.Button4->isHidden());
    EXPECT_FALSE(dialog.DefaultLockPreview);
    EXPECT_TRUE(dialog.Simplified);
    ActWhenReady(dialog, &PressCancel);
  };
  EXPECT_FALSE(io_.DoPreviews(kParamsPageOfFileType));
}

// The simplified JPEG page's quality typed in, then OK, Cancel, or Apply followed by Cancel:
// Apply writes as OK does (the format too) but leaves the dialog open.
TEST_F(DoPreviews, WriteBackReachesTheRecordOnlyThroughOKOrApply) {
  MakeImage(pv24RGB, &Fill24);
  // The quality and file type are what the record should hold once the dialog has closed.
  struct Case {
    const char* name;
    UserAction close;
    bool accepted;
    int32_t quality;
    TPVFileFormatId fileType;
  };
  const Case cases[] = {
      {"OK", &PressOK, true, 33, kFormatJPEG},
      {"Cancel", &PressCancel, false, 80, kFormatBMP},
      {"Apply then Cancel",
       [](TfIOPreviews& form) {
         // Button4Click is Apply. It writes quality 33 and the JPEG type into the record at once,
         // so the Cancel that follows returns false but cannot undo them.
         form.Button4Click();
         PressCancel(form);
       },
       false, 33, kFormatJPEG},
  };
  io_.PreviewsParams.Include(ioppApplyButton);
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    // Each row starts from BMP at 80, so any written-back JPEG type or quality of 33 can only come
    // from this row's dialog.
    io_.Params->FileType = kFormatBMP;
    io_.Params->JPEG_Quality = 80;
    const bool accepted = Run(
        [&row](TfIOPreviews& form) {
          // The quality edit receives 33 before the row's closing step runs.
          form.Control<QLineEdit>("Edit16")->setText("33");
          row.close(form);
        },
        kParamsPageJPEG);
    EXPECT_EQ(accepted, row.accepted);
    EXPECT_EQ(io_.Params->JPEG_Quality, row.quality);
    EXPECT_EQ(io_.Params->FileType, row.fileType);
  }
}

}  // namespace
}  // namespace calmora::test
