// Liberation Sans, Serif and Mono were drawn with the metrics of Arial, Times New Roman and
// Courier New, so texts measured for those keep their widths; DejaVu Sans stands in for the
// wide sans-serif faces (Verdana, Tahoma).
#include "platform/font_names.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <mutex>
#include <string>

#include "platform/code_page_1252.h"

namespace calmora::platform {

namespace {

struct TFamilySubstitute {
  const char* Name;
  std::initializer_list<const char*> Candidates;
};

const TFamilySubstitute kSubstitutes[] = {
    {"arial", {"Liberation Sans", "DejaVu Sans"}},
    {"times new roman", {"Liberation Serif", "DejaVu Serif"}},
    {"courier new", {"Liberation Mono", "DejaVu Sans Mono"}},
    {"verdana", {"DejaVu Sans", "Liberation Sans"}},
    {"tahoma", {"DejaVu Sans", "Liberation Sans"}},
    {"ms sans serif", {"DejaVu Sans", "Liberation Sans"}},
};

const char* const kLastResort[] = {"DejaVu Sans", "Liberation Sans"};

QString ChooseFamily(const QString& name) {
  const QStringList installed = QFontDatabase::families();
  if (installed.contains(name, Qt::CaseInsensitive)) return name;
  const QString key = name.toLower();
  for (const TFamilySubstitute& substitute : kSubstitutes) {
    if (key != QLatin1String(substitute.Name)) continue;
    for (const char* candidate : substitute.Candidates)
      if (installed.contains(QLatin1String(candidate), Qt::CaseInsensitive))
        return QLatin1String(candidate);
  }
  for (const char* candidate : kLastResort)
    if (installed.contains(QLatin1String(candidate), Qt::CaseInsensitive))
      return QLatin1String(candidate);
  return name;
}

}  // namespace

bool FontsUsable() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QString InstalledFamilyFor(const std::string& name) {
  // The font database is slow to ask and does not change while the program runs.
  static std::mutex lock;
  static std::map<std::string, QString> chosen;
  const std::lock_guard<std::mutex> guard(lock);
  auto found = chosen.find(name);
  if (found == chosen.end())
    found = chosen.emplace(name, ChooseFamily(QString::fromStdString(name))).first;
  return found->second;
}

QFont ToolkitFont(const TFont& font) {
  QFont result(InstalledFamilyFor(font.Name));
  // Heights past what a screen shows are of no use and slow the toolkit down.
  result.setPixelSize(std::clamp(font.PixelHeight(), 1, 0x7FFF));
  result.setBold(font.Bold);
  result.setItalic(font.Italic);
  result.setUnderline(font.Underline);
  result.setStrikeOut(font.StrikeOut);
  return result;
}

QFont ToolkitFont(const LOGFONTA& record) {
  const size_t nameLength = strnlen(record.lfFaceName, sizeof(record.lfFaceName));
  QFont result(InstalledFamilyFor(Cp1252ToUtf8(std::string_view(record.lfFaceName, nameLength))));
  int32_t pixels = TFont().PixelHeight();
  if (record.lfHeight < 0) {
    pixels = record.lfHeight == INT32_MIN ? INT32_MAX : -record.lfHeight;
  } else if (record.lfHeight > 0) {
    // The cell height: scale the character height by the cell this face has at that size.
    result.setPixelSize(record.lfHeight);
    const int32_t cell = QFontMetrics(result).height();
    pixels = cell > 0 ? static_cast<int32_t>(std::lround(static_cast<double>(record.lfHeight) *
                                                         record.lfHeight / cell))
                      : record.lfHeight;
  }
  // Heights past what a screen shows are of no use and slow the toolkit down.
  result.setPixelSize(std::clamp(pixels, 1, 0x7FFF));
  if (record.lfWeight > 0)
    result.setWeight(static_cast<QFont::Weight>(std::clamp(record.lfWeight, 1, 1000)));
  result.setItalic(record.lfItalic != 0);
  result.setUnderline(record.lfUnderline != 0);
  result.setStrikeOut(record.lfStrikeOut != 0);
  if (record.lfQuality == NONANTIALIASED_QUALITY) result.setStyleStrategy(QFont::NoAntialias);
  return result;
}

int32_t TFont::PixelHeight() const {
  // As the platform's MulDiv: to the nearest pixel, halves away from zero. Held to the range
  // whose negation is still an int32, as callers hand the height on negated.
  const double pixels = static_cast<double>(Size) * PixelsPerInch / 72.0;
  constexpr double kLimit = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::lround(std::clamp(pixels, -kLimit, kLimit)));
}

}  // namespace calmora::platform
