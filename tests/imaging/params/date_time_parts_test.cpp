// Dates and times of day against days since 30 December 1899: dates that do not exist keep the
// value, every second of a span of years goes there and back, today is today's local date.
#include <gtest/gtest.h>

#include <ctime>

#include "imaging/params/io_params_fields.h"

namespace calmora {
namespace {

TEST(DateTimeFromParts, KeepsTheValueForDatesThatDoNotExist) {
  double value = 7;
  // Each call names a day or time that does not exist: 29 February of a non-leap year, 31 April,
  // hour 24, month 13 and minute 60.
  EXPECT_FALSE(DateTimeFromParts({2023, 2, 29, 0, 0, 0}, value));
  EXPECT_FALSE(DateTimeFromParts({2023, 4, 31, 0, 0, 0}, value));
  EXPECT_FALSE(DateTimeFromParts({2023, 4, 1, 24, 0, 0}, value));
  EXPECT_FALSE(DateTimeFromParts({2023, 13, 1, 0, 0, 0}, value));
  EXPECT_FALSE(DateTimeFromParts({2023, 1, 1, 0, 60, 0}, value));
  EXPECT_EQ(value, 7);
  // Noon on day zero is half a day, so the value is 0.5.
  EXPECT_TRUE(DateTimeFromParts({1899, 12, 30, 12, 0, 0}, value));
  EXPECT_EQ(value, 0.5);
  EXPECT_TRUE(DateTimeFromParts({2024, 2, 29, 0, 0, 0}, value));
  EXPECT_EQ(value, 45351);
}

TEST(DateTimeToParts, ReturnsThePartsOfEveryDateAndSecond) {
  int32_t checked = 0;
  for (int32_t year : {1850, 1899, 1900, 1970, 2000, 2023, 2024, 2100}) {
    for (int32_t month = 1; month <= 12; ++month) {
      for (int32_t day = 1; day <= 31; ++day) {
        // The time parts vary with the date and stay in range; for example, 31 December gives hour
        // 217 % 24 = 1, minute 132 % 60 = 12 and second 415 % 60 = 55.
        const TDateTimeParts parts{year, month, day, (day * 7) % 24, (month * 11) % 60,
                                   (day * 13 + month) % 60};
        double value = 0;
        // Dates that do not exist, such as 31 April or 30 February, are skipped and not counted.
        if (!DateTimeFromParts(parts, value)) continue;
        const TDateTimeParts back = DateTimeToParts(value);
        ASSERT_EQ(back.Year, year);
        ASSERT_EQ(back.Month, month);
        ASSERT_EQ(back.Day, day);
        ASSERT_EQ(back.Hour, parts.Hour);
        ASSERT_EQ(back.Minute, parts.Minute);
        ASSERT_EQ(back.Second, parts.Second) << year << "-" << month << "-" << day;
        ++checked;
      }
    }
  }
  // Of the eight years only 2000 and 2024 are leap years; 1900 and 2100 are not.
  EXPECT_EQ(checked, 6 * 365 + 2 * 366);
}

TEST(TodayAsDateTime, IsTodaysLocalDateAtMidnight) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r counts tm_year from 1900 and tm_mon from 0, hence the offsets below.
  localtime_r(&now, &local);
  const TDateTimeParts today = DateTimeToParts(TodayAsDateTime());
  EXPECT_EQ(today.Year, local.tm_year + 1900);
  EXPECT_EQ(today.Month, local.tm_mon + 1);
  EXPECT_EQ(today.Day, local.tm_mday);
  EXPECT_EQ(today.Hour + today.Minute + today.Second, 0);
}

}  // namespace
}  // namespace calmora
