// Packed dates, day numbers and date texts.
//
// A packed date holds day (byte 0), month (byte 1) and the full year (bytes
// 2-3); 0 means no date.  A day number counts days with 1 January 1800 as
// day 1 (Gregorian leap years); 0 means no date.  Every routine works for
// the years 1800 to 9999.  Two-digit years are completed by sliding windows
// anchored on today's date from the time source (platform/clock), which
// give the old results whenever today lies in the 1900s.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zt {

// A packed date: day | month << 8 | year << 16; 0 means no date.
using PackedDate = uint32_t;

// Builds a packed date; no check of the values.
PackedDate make_date(int day, int month, int year);
inline int date_day(PackedDate d) { return static_cast<int>(d & 0xFF); }
inline int date_month(PackedDate d) { return static_cast<int>((d >> 8) & 0xFF); }
inline int date_year(PackedDate d) { return static_cast<int>((d >> 16) & 0xFFFF); }

// True for a Gregorian leap year.
bool is_leap_year(int year);
// Days in the month (1-12) of the year; 0 for a month out of range.
int days_in_month(int month, int year);

// "%02d/%02d/%02d" of month, day and year modulo 100.
std::string format_date(PackedDate date);

// Date text "mm/dd/yy" to a packed date.  0 for an empty text or one whose
// first eight characters are "  /  /  ", eight blanks or "00/00/00".  The
// century is the latest year ending in those two digits whose date is not
// after the same day two years from today.  Month and day are not checked.
PackedDate parse_date(std::string_view text);

// Day number of a packed date; 0 for 0.
int32_t day_number(PackedDate date);

// Packed date of a day number; 0 for 0, negatives and anything after
// 31 December 9999.
PackedDate date_of_day(int32_t day);

// Day number of a "m/d/y" text (three integers separated by "/"); 0 when it
// is no valid date.  A two-digit year becomes the latest year ending in
// those digits that is not after next year.
int32_t text_day_number(std::string_view text);

// Today's date as "%02d/%02d/%02d" of month, day and year modulo 100.
std::string today_text();

// Today's packed date from the clock.
PackedDate today_date();

}  // namespace zt
