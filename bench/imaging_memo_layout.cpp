// The memo layout: LayoutText of a 100 KB text in one format wrapped at 600 pixels (cold
// caches, then warm) against QTextLayout laying out and drawing the same text in the same font
// and width; and one typed character at the end of that memo, laid out again.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <random>
#include <string>

#include "bench/application_main.h"
#include "imaging/core/drawing/pv_canvas.h"
#include "imaging/view/text/text_control.h"
#include "platform/code_page_1252.h"
#include "platform/device_bitmap.h"
#include "platform/font_names.h"

namespace calmora {
namespace {

constexpr int32_t kWidth = 600, kHeight = 20000;

std::string MemoText() {
  std::mt19937 random(5);
  std::string text;
  while (text.size() < 100 * 1024) {
    const int letters = 2 + static_cast<int>(random() % 9);
    for (int i = 0; i < letters; ++i) text.push_back(static_cast<char>('a' + random() % 26));
    text.push_back(random() % 40 == 0 ? '\n' : ' ');
  }
  return text;
}

struct Memo {
  Memo() {
    text.emplace(MemoText());
    control.Lend(text, formats, index);
    control.PrepareText();
    bitmap.SetPixelFormat(platform::pf24bit);
    bitmap.SetSize(kWidth, kHeight);
  }
  ~Memo() { control.TakeBack(); }
  void Layout() {
    TPVCanvas canvas(*bitmap.GetCanvas(), false, false);
    control.LayoutText(canvas, 0, 0, kWidth, kHeight);
  }
  TPVTextSlot text;
  TPVFormatListSlot formats;
  TPVFormatIndexSlot index;
  TPVTextControl control{nullptr};
  platform::TBitmap bitmap;
};

void BM_LayoutTextCold(benchmark::State& state) {
  Memo memo;
  for (auto _ : state) {
    memo.control.InvalidateLayout(0, memo.control.TextLength + 1);
    memo.Layout();
  }
}
BENCHMARK(BM_LayoutTextCold)->Unit(benchmark::kMillisecond);

void BM_LayoutTextWarm(benchmark::State& state) {
  Memo memo;
  memo.Layout();
  for (auto _ : state) memo.Layout();
}
BENCHMARK(BM_LayoutTextWarm)->Unit(benchmark::kMillisecond);

// A character typed at the end: only it is measured again.
void BM_TypeAtTheEnd(benchmark::State& state) {
  Memo memo;
  memo.Layout();
  for (auto _ : state) {
    memo.control.CaretIndex = memo.control.TextLength;
    memo.control.InsertChar('x');
    memo.Layout();
    memo.control.CaretIndex = memo.control.DeleteChar(memo.control.TextLength - 1);
  }
}
BENCHMARK(BM_TypeAtTheEnd)->Unit(benchmark::kMillisecond);

// The peer: the same text, font and width through QTextLayout, laid out and drawn.
void BM_QTextLayout(benchmark::State& state) {
  const QString text = QString::fromStdString(platform::Cp1252ToUtf8(MemoText()));
  QFont font(platform::InstalledFamilyFor("Arial"));
  font.setPixelSize(11);
  QImage image(kWidth, kHeight, QImage::Format_BGR888);
  for (auto _ : state) {
    image.fill(Qt::white);
    QPainter painter(&image);
    qreal y = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
      QTextLayout layout(paragraph, font);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kWidth - 4);
        line.setPosition(QPointF(0, y));
        y += line.height();
      }
      layout.endLayout();
      layout.draw(&painter, QPointF(1, 1));
    }
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_QTextLayout)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace calmora

CALMORA_BENCHMARK_MAIN_WITH_APPLICATION()
