/*
 * Runs the dialogue that fills the run's Selection: location, kind of period, the period itself,
 * then detail or summary. select_report_period empties the record and works through the questions
 * in that order, and the answers go straight into the record. Month, quarter and year answers are
 * turned into a first and a last day, while a range takes its two dates as given. QUIT at a prompt
 * travels up as false (0 from ask_period_type) and ends the dialogue with 1, leaving the record
 * partly filled.
 */
#include "engine/selection.h"

#include <cctype>
#include <string>

#include "console/answers.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "data/company.h"
#include "engine/profile.h"
#include "util/dates.h"
#include "util/text.h"

namespace zt {
namespace {

constexpr int kAttr = 1;
constexpr int kQuit = -1;

const char* const kMonthNames[13] = {"",      "January",  "February", "March",  "April",
                                     "May",   "June",     "July",     "August", "September",
                                     "October", "November", "December"};
const char* const kQuarterNames[5] = {"", "1st Quarter", "2nd Quarter", "3rd Quarter",
                                      "4th Quarter"};
const char* const kTitleMonths[13] = {
    "",
    "Month of January",   "Month of February", "Month of March",    "Month of April",
    "Month of May",       "Month of June",     "Month of July",     "Month of August",
    "Month of September", "Month of October",  "Month of November", "Month of December"};
const char* const kTitleQuarters[5] = {"", "First Quarter", "Second Quarter", "Third Quarter",
                                       "Fourth Quarter"};
// Indexed by quarter 1 to 4, as the name tables above are by month or quarter; entry 0 only fills
// the place.
constexpr int kQuarterFirstMonth[5] = {0, 1, 4, 7, 10};


void say(int row, int col, const std::string& text) { put_text(row, col, text, kAttr); }

// The integer at the start of a text: optional blanks and sign, digits.
int leading_number(const char* text) {
  // Reading stops at the first character that is no digit, so "12x" gives 12. A text without
  // digits gives 0, which ask_location takes as all locations and the month and quarter questions
  // refuse.
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  int sign = 1;
  if (*p == '-' || *p == '+') {
    if (*p == '-') sign = -1;
    ++p;
  }
  int value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
  return sign * value;
}

// Reads a number in a field of `width` characters at the cursor; false on QUIT.
bool read_number(int width, int* value) {
  // Three characters and the closing zero, so width must not exceed 3; the callers pass 1, 2 or 3.
  char buffer[4] = {0, 0, 0, 0};
  if (edit_field(buffer, width) < 0) return false;
  *value = leading_number(buffer);
  return true;
}

// The last day before the first day of the given month.
PackedDate day_before(int day, int month, int year) {
  // Going through the day number spares a table of month lengths: the day before 1 March 1996
  // comes out as 29 February.
  return date_of_day(day_number(make_date(day, month, year)) - 1);
}

// Asks at (23, 59), after `blanks` blanks there, for a number of `width`
// digits until it lies from low to high; false on QUIT.
bool ask_number(Question q, int blanks, const char* prompt, int width, int low, int high, int* value) {
  do {
    // The year question stands where the month or quarter question stood; the blanks wipe the old
    // prompt and its digits, which may be longer than the new text.
    if (blanks > 0) say(23, 59, std::string(static_cast<size_t>(blanks), ' '));
    say(23, 59, prompt);
    ask(q);
    if (!read_number(width, value)) return false;
  } while (*value < low || *value > high);
  return true;
}

// The first day of the month in the selection's year: the year given in
// advance in full, or the two digits typed completed by the date window.
PackedDate first_day(int month, const Selection& s) {
  // Needs s.year set before the call when no full year was given in advance: month 4 and year 97
  // are parsed as "04/01/97".
  if (int32_t year = exact_answer(Question::kYear); year != 0) return make_date(1, month, static_cast<int>(year));
  return parse_date(strprintf("%02d/01/%02d", month, s.year));
}

bool ask_year(int blanks, const char* prompt, Selection& s) {
  say(24, 1, "      (Valid entries are the last two digits of the year)");
  int year = -1;
  if (!ask_number(Question::kYear, blanks, prompt, 2, 0, 99, &year)) return false;
  s.year = static_cast<int16_t>(year);
  return true;
}

bool ask_month(Selection& s) {
  s.period_type = kPeriodMonth;
  say(22, 34, "Period=Month");
  clear_line(24);
  say(24, 1, "      (Valid entries are 1 through 12)");
  int month = 0;
  if (!ask_number(Question::kPeriodNumber, 0, "Month: ", 2, 1, 12, &month)) return false;
  s.month = static_cast<int16_t>(month);
  say(22, 49, strprintf("Selection = %.9s", kMonthNames[month]));
  clear_line(24);
  // Thirteen blanks more than cover "Month: " and its two digits, nine columns in all.
  if (!ask_year(13, "Year: ", s)) return false;
  say(22, 49, strprintf("Selection = %s, '%02d", kMonthNames[month], s.year));
  s.start_date = first_day(month, s);
  // s.year holds two digits only, so the full year for the end date comes from the completed start
  // date.
  int year = date_year(s.start_date);
  // The end is the day before the next month begins. December has no month 13 to step to and uses
  // 1 January of the next year: 12/1997 ends the day before 1 January 1998.
  s.end_date = month == 12 ? day_before(1, 1, year + 1) : day_before(1, month + 1, year);
  return true;
}

bool ask_quarter(Selection& s) {
  s.period_type = kPeriodQuarter;
  say(22, 34, "Period=Quarter");
  clear_line(24);
  say(24, 1, "      (Valid entries are 1 through 4)");
  int quarter = 0;
  if (!ask_number(Question::kPeriodNumber, 0, "Quarter:  ", 1, 1, 4, &quarter)) return false;
  s.quarter = static_cast<int16_t>(quarter);
  say(22, 49, strprintf("Selection = %s", kQuarterNames[quarter]));
  clear_line(24);
  if (!ask_year(16, "Year:   ", s)) return false;
  say(22, 49, strprintf("Selection = %s, '%02d", kQuarterNames[quarter], s.year));
  int first = kQuarterFirstMonth[quarter];
  s.start_date = first_day(first, s);
  int year = date_year(s.start_date);
  // Quarter 3 starts in month 7 and ends the day before 1 October, 30 September. For quarter 4
  // first + 3 would be month 13, hence 1 January of the next year.
  s.end_date = quarter == 4 ? day_before(1, 1, year + 1) : day_before(1, first + 3, year);
  return true;
}

bool ask_year_period(Selection& s) {
  s.period_type = kPeriodYear;
  say(22, 34, "Period=Year");
  clear_line(24);
  // No blanks are needed: the period question and its echoed letter on row 23 end before column
  // 59.
  if (!ask_year(0, "Year:   ", s)) return false;
  s.start_date = first_day(1, s);
  // The end lies in the start's year: completing "12/31/yy" on its own
  // could put it in another century than January 1.
  s.end_date = make_date(31, 12, date_year(s.start_date));
  say(22, 48, strprintf("Selection = %d", date_year(s.start_date)));
  return true;
}

// Reads a date at the cursor until one is given; false on QUIT.  A date
// given in advance in full is taken as it stands, not completed from the
// two digits of its year.
bool ask_date(Question q, const char* hint, const char* prompt, int cursor_col, PackedDate* date) {
  clear_line(24);
  say(24, 1, hint);
  for (;;) {
    clear_line(23);
    say(23, 1, prompt);
    // The column is that of the first 0 in the prompt's 00/00/00: the starting prompt has 28
    // characters before it and begins in column 1, which gives 29.
    set_cursor(23, cursor_col);
    ask(q);
    int32_t d = edit_date("00/00/00");
    if (d == kQuit) return false;
    if (exact_answer(q) != 0) d = exact_answer(q);  // not completed from the two digits
    // Zero means that no date was given, so the question is put again; only QUIT leaves without a
    // date.
    if (d != 0) {
      *date = static_cast<PackedDate>(d);
      return true;
    }
  }
}

bool ask_range(Selection& s) {
  s.period_type = kPeriodRange;
  say(22, 34, "Period=Range");
  if (!ask_date(Question::kStartDate, "      (Enter the starting date: MM/DD/YY)", "   Enter the starting date: 00/00/00",
                29, &s.start_date))
    return false;
  say(22, 48, strprintf("Start: %s", format_date(s.start_date).c_str()));
  if (!ask_date(Question::kEndDate, "      (Enter the ending date: MM/DD/YY)", "   Enter the ending date: 00/00/00", 27,
                &s.end_date))
    return false;
  say(22, 65, strprintf("End = %s", format_date(s.end_date).c_str()));
  return true;
}

bool ask_location(Selection& s) {
  say(23, 1, strprintf("  (Valid entries are 1 through %d or ENTER for All)", location_count));
  int location = 0;
  // An empty field reads as 0 and passes as all locations; a negative number or one above
  // location_count brings the prompt back.
  do {
    clear_line(22);
    say(22, 1, "Enter the location number: ");
    ask(Question::kLocation);
    if (!read_number(3, &location)) return false;
  } while (location < 0 || location > location_count);
  s.location = static_cast<int16_t>(location);
  if (location == 0) say(22, 28, "ALL");
  return true;
}

// The period type key; 0 on QUIT.
int ask_period_type() {
  for (;;) {
    clear_line(23);
    say(23, 1, "  Enter the time period for which you want the report: ");
    ask(Question::kPeriodType);
    int key = wait_key();
    if (key == kKeyQuit) return 0;
    // std::toupper is defined only for values of an unsigned char, so key codes outside that range
    // are dropped first.
    if (key > 0 && key < 0x100) {
      int c = std::toupper(key);
      if (c == 'M' || c == 'Q' || c == 'Y' || c == 'R') {
        put_string(std::string(1, static_cast<char>(c)), kAttr);
        return c;
      }
    }
  }
}

bool ask_detail(Selection& s) {
  clear_line(23);
  clear_line(24);
  if (!active_profile().asks_detail) {
    s.detail = 1;
    return true;
  }
  // The closing backspace puts the cursor back on the D shown as default, so a typed letter
  // replaces it.
  say(23, 1, "Include Sales Detail or Summary Only? (D/S) D\b");
  for (;;) {
    ask(Question::kDetail);
    int key = wait_key();
    if (key == kKeyQuit) return false;
    // ENTER becomes D before the range and letter tests, which then treat it like a typed D.
    if (key == kKeyEnter) key = 'D';
    if (key <= 0 || key >= 0x100) continue;
    int c = std::toupper(key);
    if (c != 'D' && c != 'S') continue;
    put_string(std::string(1, static_cast<char>(c)), kAttr);
    s.detail = c == 'D' ? 1 : 0;
    return true;
  }
}

}  // namespace

int select_report_period() {
  Selection& s = report_selection();
  // Clears what an earlier dialogue left, so fields foreign to the chosen period type are 0.
  s = Selection{};
  clear_msg_lines();
  if (!ask_location(s)) return 1;
  // Stays on row 24 while wrong keys are refused, since ask_period_type clears row 23 only; the
  // chosen period's routine replaces it.
  say(24, 1, "    (Valid entries are M,Q,Y,R for Month, Quarter, Year or Range)");
  bool done = false;
  switch (ask_period_type()) {
    case 'M': done = ask_month(s); break;
    case 'Q': done = ask_quarter(s); break;
    case 'Y': done = ask_year_period(s); break;
    case 'R': done = ask_range(s); break;
    default: return 1;
  }
  // The detail question comes only after a complete period; a QUIT there still discards the whole
  // choice.
  if (!done || !ask_detail(s)) return 1;
  return 0;
}

int selection_full_year(const Selection& sel) { return date_year(sel.start_date); }

std::string period_title_name(const Selection& sel) {
  switch (sel.period_type) {
    case kPeriodMonth:
      // A number outside the table gives an empty name instead of an access past its end; a range
      // has no name either.
      return sel.month >= 1 && sel.month <= 12 ? kTitleMonths[sel.month] : "";
    case kPeriodQuarter:
      return sel.quarter >= 1 && sel.quarter <= 4 ? kTitleQuarters[sel.quarter] : "";
    case kPeriodYear: return "Year";
    default: return "";
  }
}

}  // namespace zt
