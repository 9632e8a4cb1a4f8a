// The DOS date and time of day, and the BIOS real-time clock.
//
// DOS counts the time of day in BIOS timer ticks (18.2 Hz) and keeps the date itself,
// moving it on by a day when the BIOS says the tick count passed midnight. The
// real-time clock runs on virtual time from its start date and time.
#include <cstdint>

#include "platform/bios_timer.h"
#include "platform/costs.h"
#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/machine.h"
#include "platform/pit.h"

namespace pc {

namespace {

constexpr int64_t kTickDivisor = 65536;
constexpr int64_t kHundredthsPerDay = 24LL * 60 * 60 * 100;
constexpr int64_t kSecondsPerDay = 24LL * 60 * 60;
// One tick is kTickDivisor * 100 / kPitClock_hz hundredths; time is counted in
// 1/kPitClock_hz hundredths so that the conversion is exact.
constexpr int64_t kTickInHundredthsScaled = kTickDivisor * 100;

constexpr int kFixedYear = 1996, kFixedMonth = 6, kFixedDay = 1, kFixedHour = 12;
constexpr int kFirstDosYear = 1980, kLastDosYear = 2099;

struct CivilDate {
  int year;
  int month;
  int day;
};

struct DosClockState {
  CivilDate date{kFixedYear, kFixedMonth, kFixedDay};
  // The part of a tick left over when the time was last set, so that a time that was
  // set reads back as it was given.
  int64_t tick_phase = 0;
  int64_t rtc_start_seconds = 0;  // seconds since 1970-01-01 00:00:00
} g_clock;

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t days_from_civil(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int year_of_era = y - era * 400;
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return static_cast<int64_t>(era) * 146097 + day_of_era - 719468;
}

CivilDate civil_from_days(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t mp = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool valid_date(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= days_in_month(year, month);
}

uint8_t to_bcd(int value) {
  return static_cast<uint8_t>(((value / 10) << 4) | (value % 10));
}

// The DOS date moves on a day each time the BIOS reports that midnight has passed.
void catch_up_midnight() {
  if (!take_midnight_flag()) return;
  const CivilDate d = g_clock.date;
  g_clock.date = civil_from_days(days_from_civil(d.year, d.month, d.day) + 1);
}

void set_time_of_day(int64_t hundredths) {
  const int64_t scaled = hundredths * kPitClock_hz;
  set_bios_tick_count(static_cast<uint32_t>(scaled / kTickInHundredthsScaled));
  g_clock.tick_phase = scaled % kTickInHundredthsScaled;
}

int64_t rtc_seconds_now() {
  return g_clock.rtc_start_seconds + now_ns() / kNsPerSecond;
}

}  // namespace

void reset_dos_clock(const MachineConfig& config) {
  g_clock = {};
  CivilDate start{kFixedYear, kFixedMonth, kFixedDay};
  int64_t start_second_of_day = kFixedHour * 3600LL;
  const bool host_start_valid =
      config.start_year >= kFirstDosYear && config.start_year <= kLastDosYear &&
      valid_date(config.start_year, config.start_month, config.start_day) &&
      config.start_hour >= 0 && config.start_hour < 24 && config.start_minute >= 0 &&
      config.start_minute < 60 && config.start_second >= 0 && config.start_second < 60;
  if (!config.fixed_clock && host_start_valid) {
    start = {config.start_year, config.start_month, config.start_day};
    start_second_of_day =
        config.start_hour * 3600LL + config.start_minute * 60LL + config.start_second;
  }
  g_clock.rtc_start_seconds =
      days_from_civil(start.year, start.month, start.day) * kSecondsPerDay + start_second_of_day;
  // DOS takes its date and time from the real-time clock when it starts.
  const int64_t seconds = rtc_seconds_now();
  g_clock.date = civil_from_days(seconds / kSecondsPerDay);
  set_time_of_day((seconds % kSecondsPerDay) * 100);
  (void)take_midnight_flag();
}

DosDate dos_get_date() {
  charge_ns(costs::kBiosCall_ns);
  catch_up_midnight();
  const CivilDate d = g_clock.date;
  const int64_t days = days_from_civil(d.year, d.month, d.day);
  const auto day_of_week = static_cast<uint8_t>(((days % 7) + 7 + 4) % 7);  // 1970-01-01: Thursday
  return {static_cast<uint16_t>(d.year), static_cast<uint8_t>(d.month), static_cast<uint8_t>(d.day),
          day_of_week};
}

bool dos_set_date(uint16_t year, uint8_t month, uint8_t day) {
  charge_ns(costs::kBiosCall_ns);
  if (year < kFirstDosYear || year > kLastDosYear || !valid_date(year, month, day)) return false;
  (void)take_midnight_flag();
  g_clock.date = {year, month, day};
  return true;
}

DosTime dos_get_time() {
  charge_ns(costs::kBiosCall_ns);
  catch_up_midnight();
  const int64_t scaled =
      static_cast<int64_t>(bios_tick_count()) * kTickInHundredthsScaled + g_clock.tick_phase;
  int64_t hundredths = scaled / kPitClock_hz;
  if (hundredths >= kHundredthsPerDay) hundredths = kHundredthsPerDay - 1;
  return {static_cast<uint8_t>(hundredths / 360000), static_cast<uint8_t>(hundredths / 6000 % 60),
          static_cast<uint8_t>(hundredths / 100 % 60), static_cast<uint8_t>(hundredths % 100)};
}

bool dos_set_time(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
  charge_ns(costs::kBiosCall_ns);
  if (hour > 23 || minute > 59 || second > 59 || hundredths > 99) return false;
  set_time_of_day(((hour * 60LL + minute) * 60 + second) * 100 + hundredths);
  return true;
}

RtcTime rtc_read_time() {
  charge_ns(costs::kBiosCall_ns);
  const int64_t second_of_day = rtc_seconds_now() % kSecondsPerDay;
  return {to_bcd(static_cast<int>(second_of_day / 3600)),
          to_bcd(static_cast<int>(second_of_day / 60 % 60)),
          to_bcd(static_cast<int>(second_of_day % 60))};
}

RtcDate rtc_read_date() {
  charge_ns(costs::kBiosCall_ns);
  const CivilDate d = civil_from_days(rtc_seconds_now() / kSecondsPerDay);
  return {to_bcd(d.year / 100), to_bcd(d.year % 100), to_bcd(d.month), to_bcd(d.day)};
}

}  // namespace pc
