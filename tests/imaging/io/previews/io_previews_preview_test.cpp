// Previews through the I/O component's own codecs: on every page the compressed size is the
// size of the file a save with the page's settings writes and the result is that file's
// picture; the progress bar's course, the simulated results of palette formats, and the honest
// failure when the source cannot be saved.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "imaging/base/streams/streams.h"
#include "imaging/core/bitmap/bitmap.h"
#include "imaging/core/bitmap/bitmap_pixels.h"
#include "imaging/io/formats/file_formats.h"
#include "imaging/io/io_unit.h"
#include "imaging/io/pictavo_io.h"
#include "imaging/io/previews/io_preview_pane.h"
#include "imaging/io/previews/io_previews.h"
#include "imaging/params/io_params.h"
#include "imaging/io/words/word_table.h"
#include "platform/dialogs.h"
#include "tests/support/qt_test_app.h"
#include "tests/support/scratch_folder.h"

namespace calmora {
namespace {

constexpr char kNoResultCaption[] = "Result can not be shown but parameters may be entered";

// A colourful 24-bit picture: many more than 256 colours.
void Paint(TPVBitmap& bitmap) {
  for (int y = 0; y < bitmap.GetHeight(); ++y)
    for (int x = 0; x < bitmap.GetWidth(); ++x)
      bitmap.SetPixel24(x, y, TPVRGB{static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 7),
                                     static_cast<uint8_t>((x * y) & 255)});
}

// The mean difference per channel between two pictures of one size.
double MeanDifference(const TPVBitmap& a, const TPVBitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) {
      const TPVRGB p = a.GetPixelAsRGB(x, y), q = b.GetPixelAsRGB(x, y);
      sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
  return sum / (3.0 * a.GetWidth() * a.GetHeight());
}

class IOPreviewsPreview : public ::testing::Test {
 protected:
  // The I/O unit's set-up, as at start-up: the registry and the LZW coders the GIF writer needs.
  void SetUp() override {
    FillWordTable();
    InitIOUnit();
    Paint(source_);
    form_.Source = &source_;
  }
  void TearDown() override { FinalizeIOUnit(); }
  void ActivateOn(TPVFileFormatId fileType) {
    params_.FileType = fileType;
    form_.SelectPages(kParamsPageOfFileType);
    form_.FormActivate();
  }
  // The size of the file the I/O component saves from a copy of the source with the record.
  int64_t SavedFileSize(const TIOParamsVals& record, const std::string& extension) {
    TPVBitmap copy;
    EXPECT_TRUE(copy.Assign(&source_));
    TPictavoIO io(nullptr);
    io.Params->Assign(&record);
    io.SetAttachedBitmap(&copy);
    const std::string name = folder_.File("saved." + extension);
    io.SaveToFile(std::u16string(name.begin(), name.end()));
    EXPECT_FALSE(io.Aborting);
    std::error_code error;
    const auto size = std::filesystem::file_size(name, error);
    return error ? -1 : static_cast<int64_t>(size);
  }

  TPVBitmap source_{40, 30, pv24RGB};
  TIOParamsVals params_{nullptr};
  TfIOPreviews form_{params_};
  test::ScratchFolder folder_{"calmora-previews"};
};

// Every page in both variants, with the settings the page starts with: the size shown is the
// size of the file a save with the page's settings writes, and the result has the source's size
// (the very source where the saved colours are the source's own).
TEST_F(IOPreviewsPreview, EveryPageShowsTheSizeOfTheFileItsSettingsSave) {
  const struct {
    TPVFileFormatId id;
    const char* extension;
    bool sameColours;  // lossless with all of the source's colours at the page's first settings
  } pages[] = {
      {kFormatJPEG, "jpg", false}, {kFormatTIFF, "tif", true},  {kFormatGIF, "gif", false},
      {kFormatBMP, "bmp", true},   {kFormatPCX, "pcx", true},   {kFormatPNG, "png", true},
      {kFormatTGA, "tga", true},   {kFormatJ2K, "j2k", false},
  };
  for (const bool simplified : {false, true}) {
    form_.SetSimplified(simplified, 96);
    for (const auto& page : pages) {
      SCOPED_TRACE(std::string(page.extension) + (simplified ? " simplified" : " full"));
      form_.setWindowTitle("Parameters preview");
      const int32_t previews = form_.PreviewCount;
      ActivateOn(page.id);
      ASSERT_EQ(form_.PreviewCount, previews + 1);
      EXPECT_NE(form_.windowTitle(), kNoResultCaption);
      ASSERT_EQ(form_.Result->GetWidth(), source_.GetWidth());
      ASSERT_EQ(form_.Result->GetHeight(), source_.GetHeight());
      EXPECT_EQ(form_.Pictavo2->GetBitmap(), form_.Result.get());
      if (page.sameColours) {
        EXPECT_EQ(MeanDifference(*form_.Result, source_), 0);
      }
      // OK writes the same settings into the caller's record: a save with it writes the size
      // the page showed.
      form_.Button1Click();
      ASSERT_EQ(params_.FileType, page.id);
      const int64_t size = SavedFileSize(params_, page.extension);
      ASSERT_GT(size, 0);
      EXPECT_EQ(form_.CompressedSizeLabel()->text(), QString::number(size) + " bytes");
      EXPECT_EQ(form_.OriginalSizeLabel()->text(),
                QString::number(source_.GetRowLen() * source_.GetHeight()) + " bytes");
    }
  }
}

// A preview shown first, then one whose save fails (a source without pixels): the size goes
// back to "---", the earlier result disappears and the caption says why.
TEST_F(IOPreviewsPreview, ASourceThatCannotBeSavedShowsNoResult) {
  TPVBitmap empty;
  for (TPVFileFormatId id : {kFormatJPEG, kFormatTIFF, kFormatGIF, kFormatBMP, kFormatPCX,
                             kFormatPNG, kFormatTGA, kFormatJ2K}) {
    SCOPED_TRACE(id);
    form_.Source = &source_;
    form_.setWindowTitle("Parameters preview");
    const int32_t previews = form_.PreviewCount;
    ActivateOn(id);
    ASSERT_EQ(form_.PreviewCount, previews + 1);
    ASSERT_EQ(form_.Pictavo2->GetBitmap(), form_.Result.get());
    form_.Source = &empty;
    form_.MakePreview();
    EXPECT_EQ(form_.PreviewCount, previews + 1);
    EXPECT_EQ(form_.CompressedSizeLabel()->text(), "---");
    EXPECT_EQ(form_.windowTitle(), kNoResultCaption);
    EXPECT_EQ(form_.Pictavo2->GetBitmap(), nullptr);
    EXPECT_EQ(form_.Result->GetWidth(), 0);
    form_.Button1Click();  // the parameters can still be accepted
    EXPECT_EQ(params_.FileType, id);
  }
  form_.Source = &source_;
}

TEST_F(IOPreviewsPreview, JPEGPreviewShowsTheDecodedFileAndRunsTheBarTwice) {
  ActivateOn(kFormatJPEG);
  EXPECT_EQ(form_.PreviewCount, 1);
  ASSERT_EQ(form_.Result->GetWidth(), source_.GetWidth());
  ASSERT_EQ(form_.Result->GetHeight(), source_.GetHeight());
  // Lossy, but the source's picture: a grey or empty result would be far off.
  EXPECT_LT(MeanDifference(*form_.Result, source_), 24);
  EXPECT_GT(MeanDifference(*form_.Result, source_), 0);
  // Saving runs the bar up to 50, loading from 50 to 100, then it goes back to 0.
  const std::vector<int32_t>& trace = form_.ProgressTrace;
  ASSERT_FALSE(trace.empty());
  EXPECT_TRUE(std::is_sorted(trace.begin(), trace.end()));
  EXPECT_NE(std::find(trace.begin(), trace.end(), 50), trace.end());
  EXPECT_EQ(trace.back(), 100);
  EXPECT_EQ(form_.ProgressBar1->value(), 0);
}

TEST_F(IOPreviewsPreview, LockPreviewMakesAPreviewAfterEveryChange) {
  form_.DefaultLockPreview = true;
  ActivateOn(kFormatJPEG);
  EXPECT_FALSE(form_.Button3->isEnabled());
  const int32_t before = form_.PreviewCount;
  form_.Control<QLineEdit>("Edit22")->setText("20");
  EXPECT_EQ(form_.PreviewCount, before + 1);
  form_.Control<QLineEdit>("Edit22")->setText("20");
  EXPECT_EQ(form_.PreviewCount, before + 1);
}

TEST_F(IOPreviewsPreview, TIFFBlackIsZeroEightBitsIsGreyWithoutPalette) {
  ActivateOn(kFormatTIFF);
  form_.Control<QComboBox>("ComboBox3")->setCurrentIndex(1);
  form_.Control<QComboBox>("ComboBox4")->setCurrentIndex(2);
  ASSERT_EQ(form_.Working.BitsPerSample, 8);
  ASSERT_EQ(form_.Working.SamplesPerPixel, 1);
  form_.MakePreview();
  EXPECT_NE(form_.CompressedSizeLabel()->text(), "---");
  EXPECT_EQ(form_.ResultParams->ColorMapCount, 0);
  EXPECT_EQ(form_.ResultParams->ColorMap, nullptr);
  for (int y = 0; y < source_.GetHeight(); ++y)
    for (int x = 0; x < source_.GetWidth(); ++x) {
      const TPVRGB pixel = form_.Result->GetPixelAsRGB(x, y);
      ASSERT_TRUE(pixel.r == pixel.g && pixel.g == pixel.b) << x << "," << y;
    }
}

TEST_F(IOPreviewsPreview, GIFFourBitsHasAtMostSixteenColoursAndASixteenEntryPalette) {
  ActivateOn(kFormatGIF);
  form_.Control<QComboBox>("ComboBox5")->setCurrentIndex(3);
  form_.MakePreview();
  ASSERT_EQ(form_.ResultParams->ColorMapCount, 16);
  ASSERT_NE(form_.ResultParams->ColorMap, nullptr);
  std::set<std::tuple<int, int, int>> colours;
  for (int y = 0; y < form_.Result->GetHeight(); ++y)
    for (int x = 0; x < form_.Result->GetWidth(); ++x) {
      const TPVRGB pixel = form_.Result->GetPixelAsRGB(x, y);
      colours.insert({pixel.r, pixel.g, pixel.b});
    }
  EXPECT_GT(colours.size(), 1u);
  EXPECT_LE(colours.size(), 16u);
}

TEST_F(IOPreviewsPreview, ResultFollowsTheSourcesZoomAndOrigin) {
  TPVBitmap large(400, 300, pv24RGB);
  Paint(large);
  form_.Source = &large;
  ActivateOn(kFormatJPEG);
  TPreviewPane& source = *form_.Pictavo1;
  TPreviewPane& result = *form_.Pictavo2;
  EXPECT_EQ(source.GetBitmap(), &large);
  EXPECT_EQ(result.GetBitmap(), form_.Result.get());
  EXPECT_LT(source.GetZoom(), 100);  // fitted
  QWheelEvent wheel(QPointF(10, 10), source.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 720),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&source, &wheel);
  EXPECT_GT(source.GetZoom(), 100);
  QTest::mousePress(&source, Qt::LeftButton, Qt::NoModifier, QPoint(150, 120));
  QTest::mouseMove(&source, QPoint(100, 80));
  QTest::mouseRelease(&source, Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
  EXPECT_GT(source.GetViewX(), 0);
  EXPECT_GT(source.GetViewY(), 0);
  EXPECT_DOUBLE_EQ(result.GetZoom(), source.GetZoom());
  EXPECT_EQ(result.GetViewX(), source.GetViewX());
  EXPECT_EQ(result.GetViewY(), source.GetViewY());
  // A new preview keeps following.
  form_.MakePreview();
  EXPECT_DOUBLE_EQ(result.GetZoom(), source.GetZoom());
  EXPECT_EQ(result.GetViewX(), source.GetViewX());
  form_.Source = &source_;
}

// A palette panel whose result has no palette (no result, or a true-colour result) asks the
// colour dialog, and the working colour follows what was picked there. The GIF page's result
// has a palette unless the source cannot be saved.
TEST_F(IOPreviewsPreview, PalettePanelsWithoutAPaletteOpenTheColourDialog) {
  struct Row {
    TPVFileFormatId page;
    const char* panel;
    TPVRGB TPreviewWorkingValues::*working;
    bool noResult;
  };
  const Row rows[] = {{kFormatGIF, "Panel3", &TPreviewWorkingValues::GIFTransparentColor, true},
                      {kFormatGIF, "Panel4", &TPreviewWorkingValues::GIFBackground, true},
                      {kFormatPNG, "Panel1", &TPreviewWorkingValues::PNGBackground, false},
                      {kFormatTGA, "Panel5", &TPreviewWorkingValues::TGABackground, false}};
  TPVBitmap empty;
  int asked = 0;
  platform::SetColorHook([&asked](const platform::ColorRequest&, uint32_t& color) {
    ++asked;
    color = 0x00336699;  // red 0x99, green 0x66, blue 0x33
    return true;
  });
  for (const Row& row : rows) {
    SCOPED_TRACE(row.panel);
    form_.Source = row.noResult ? &empty : &source_;
    ActivateOn(row.page);
    const int before = asked;
    QFrame* panel = form_.Control<QFrame>(row.panel);
    panel->setEnabled(true);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &release);
    EXPECT_EQ(asked, before + 1);
    const TPVRGB picked = form_.Working.*row.working;
    EXPECT_EQ(picked.r, 0x99);
    EXPECT_EQ(picked.g, 0x66);
    EXPECT_EQ(picked.b, 0x33);
    EXPECT_TRUE(form_.Button4->isEnabled());
  }
  platform::SetColorHook(nullptr);
  form_.Source = &source_;
}

}  // namespace
}  // namespace calmora
