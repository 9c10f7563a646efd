#include "atneed/atneed_body.h"

#include <cassert>
#include <cstring>
#include <string>
#include <string_view>

#include "atneed/ar_scan.h"
#include "console/screen.h"
#include "data/case_detail.h"
#include "data/company.h"
#include "data/file_table.h"
#include "data/block_pass.h"
#include "engine/definitions.h"
#include "engine/groups.h"
#include "engine/page.h"
#include "engine/report_csv.h"
#include "engine/run.h"
#include "engine/scan_progress.h"
#include "engine/selection.h"
#include "engine/statistics.h"
#include "print/printer.h"
#include "util/dates.h"
#include "util/status_words.h"
#include "util/text.h"

namespace zt {

namespace {

// Offset of the date in the key 1 image of the case header file.
inline constexpr uint32_t kCaseKey1DateOffset = 18;
// A date after every case date, in the key's order (year, month, day as
// unsigned numbers).
inline constexpr uint32_t kAfterEveryDate = 0xFFFFFFFFu;
// Credit accounts that count when credits are not allowances.
inline constexpr int kFirstAllowanceAccount = 4900;
inline constexpr int kLastAllowanceAccount = 4999;

bool detail_lines() { return report_selection().detail != 0; }

bool listed_type(char t) { return t == 'R' || t == 'S' || t == 'A' || t == 'B' || t == 'T'; }

// A calendar date (1800 to 9999): its day number follows the key's order of
// dates, so every later date of the key has a day number at least as large.
bool calendar_date(PackedDate date, int32_t day) { return date != 0 && date_of_day(day) == date; }

// Whether the scan may take the date jump at a case of a type it does not
// list, instead of reading on through the group one case at a time.  The
// jump to a start date that is a calendar date (the dialogue takes no
// other) passes only cases dated before the period (one with a date that
// is no calendar date and a day number inside the period aside); from a
// start date past its month's end it could lead back to cases already
// read, so the scan reads on as it always did.  The jump past the group after
// a calendar date past the period passes only cases past the period too;
// with the trace it waits for a listed case, whose "Looking after" message
// the trace shows.
bool jump_at_unlisted(PackedDate date, int32_t day, const Selection& sel, int32_t first_day, int32_t last_day,
                      bool trace) {
  if (day < first_day) return calendar_date(sel.start_date, first_day);
  return day > last_day && !trace && calendar_date(date, day);
}

std::string_view field_view(const uint8_t* rec, TextField f) {
  return std::string_view(reinterpret_cast<const char*>(rec + f.offset), f.width);
}

std::string_view tail_group_name() {
  assert(group_tail() != nullptr);
  return std::string_view(group_tail()->name, sizeof group_tail()->name);
}

// "   Group: '%.16s'" of an A/R-only group, with a line before it when
// asked for and after it, in detail mode; in summary mode it stays on the
// current line.
void ar_group_heading(std::string_view group, bool line_before) {
  if (detail_lines() && line_before) ++line_no();
  std::string name = get_text(reinterpret_cast<const uint8_t*>(group.data()), TextField{0, 16});
  print_at_text(line_no(), 0, strprintf("   Group: '%.16s'", name.c_str()).c_str());
  if (detail_lines()) ++line_no();
}

// One leftover transaction: printed (with its account number and name on
// the same line) and the line advanced in detail mode.
void print_leftover(const AtneedBody& body, const uint8_t* rec) {
  std::string account = get_text(rec, ar_sort::account_number);
  std::string name = get_text(rec, ar_sort::name);
  if (body.print_ar_transaction(rec) && detail_lines()) {
    print_at_text(line_no(), 0, strprintf(" %.9s %.9s", account.c_str(), name.c_str()).c_str());
    advance_detail_line();
  }
}

// The transactions of the listed case under its line.
void ar_case_transactions(const AtneedBody& body, const uint8_t* header) {
  FileEntry* sort = ar_sort_file();
  uint8_t case_key[case_header::key0.width];
  std::memcpy(case_key, header + case_header::key0.offset, sizeof case_key);
  uint8_t key[kKeyBufferSize] = {};
  std::memcpy(key, case_key, sizeof case_key);
  for (int op = kOpGetEqual;; op = kOpGetNext) {
    if (bt_get(sort, key, op, 0) != 0) break;
    if (std::memcmp(sort->rec_buf + ar_sort::key0.offset, case_key, sizeof case_key) != 0) break;
    if (body.print_ar_transaction(sort->rec_buf) && detail_lines()) advance_detail_line();
  }
}

// The reads of the scan along key 1: from one listed case of the period to
// the next, passing what lies outside it by repositioning.
class PeriodReader {
 public:
  explicit PeriodReader(bool trace)
      : sel_(report_selection()),
        trace_(trace),
        first_day_(day_number(sel_.start_date)),
        last_day_(day_number(sel_.end_date)),
        cases_(_file[kFileZt1]),
        progress_(case_header::kKey1Length, kCaseKey1DateOffset) {
    set_i16(key_, I16Field{0}, sel_.location);
  }

  // Reads on to the next listed case of the period: true with it in the
  // case header buffer; false when the scan ended there (end of file, an
  // error status, another location), with the status of the last call in
  // btrv_errno.
  bool next() {
    for (;;) {
      int used = op_;
      if (bt_get(cases_, key_, op_, 1) != 0) return false;
      op_ = kOpGetNext;
      const uint8_t* h = cases_->rec_buf;
      const ScanStep step = progress_.read(key_, h);
      if (step == ScanStep::kPassed) {
        btrv_errno = kStatusScanWentBack;  // reading on from there would never end
        return false;
      }
      if (step == ScanStep::kSameRecord) continue;
      int location = get_i16(h, case_header::location);
      if (sel_.location != 0 && location != sel_.location) return false;

      PackedDate date = get_date(h, case_header::case_date);
      int32_t day = day_number(date);
      if (!listed_type(static_cast<char>(h[case_header::record_type.offset])) &&
          !jump_at_unlisted(date, day, sel_, first_day_, last_day_, trace_))
        continue;
      if (day < first_day_) {
        // Jump to the period within the same location and group.  Should a
        // damaged date keep the case before the start after the jump, go
        // on with the next case rather than jump to it again.
        bool again = jumped_to_start_ && used == kOpGetGreaterOrEqual;
        if (!again) {
          progress_.repositioning_from(key_, h);
          set_date(key_, DateField{kCaseKey1DateOffset}, sel_.start_date);
          op_ = kOpGetGreaterOrEqual;
        }
        jumped_to_start_ = !again;
        continue;
      }
      jumped_to_start_ = false;
      if (day > last_day_) {
        if (trace_) {
          std::string group = get_text(h, case_header::group);
          std::string name = get_text(h, case_header::name);
          show_error(strprintf("Looking after: Loc: %d %.16s, %s Name: %.30s", location + 1, group.c_str(),
                               format_date(date).c_str(), name.c_str()));
        }
        progress_.repositioning_from(key_, h);
        set_u32(key_, U32Field{kCaseKey1DateOffset}, kAfterEveryDate);
        op_ = kOpGetGreater;
        continue;
      }
      return true;
    }
  }

 private:
  const Selection& sel_;
  const bool trace_;
  const int32_t first_day_, last_day_;
  FileEntry* cases_;
  ScanProgress progress_;
  uint8_t key_[kKeyBufferSize] = {};
  int op_ = kOpGetGreaterOrEqual;
  bool jumped_to_start_ = false;
};

// The listed case of the period in the case header buffer: its trace
// message, its group, its detail, its line and its A/R transactions;
// kPassGoesOn, or how the scan ends.
int handle_case(const AtneedBody& body, bool trace, bool ar) {
  const uint8_t* h = _file[kFileZt1]->rec_buf;
  const int location = get_i16(h, case_header::location);
  const PackedDate date = get_date(h, case_header::case_date);
  const std::string name = get_text(h, case_header::name);
  if (trace && show_error(body.listed_trace(h)) == 1) return kScanStopped;
  if (enter_sale_group(location, field_view(h, case_header::group)) != 0) {
    // The scan ends on the allocation failure just shown, not on a file
    // status: the A/R sections of the break leave the sort file's.
    btrv_errno = kStatusOk;
    return kScanEnded;
  }
  if (fetch_case_detail() != 0) {
    show_error(strprintf("Can't find parts for %s - %s", trim_right(name).c_str(),
                         status_with_words(btrv_errno).c_str()));
    return kPassGoesOn;
  }
  WorkRecord work{};
  body.case_amounts(&work);
  if (detail_lines()) {
    const std::string account = get_text(h, case_header::account_number);
    const std::string director = get_text(h, case_header::director);
    csv_begin_case_row(CsvKind::kDetail, CsvCase{name, account, director, date});
    body.print_case_line(h, _file[kFileZt2]->rec_buf, work);
    csv_end_row();
  }
  add_sale(work.amount);
  if (detail_lines()) advance_detail_line();
  count_call(location);
  if (ar) ar_case_transactions(body, h);
  return kPassGoesOn;
}

}  // namespace

int scan_atneed_cases(const AtneedBody& body) {
  const bool trace = run_state().trace;
  const bool ar = run_state().ar_scan;
  PeriodReader reader(trace);
  // The listed cases of the period are read a block ahead, so that a
  // block's details are asked for together; with the trace every case is
  // handled before the next is read, so that its messages come between
  // the reads as they always did.
  BlockPass pass;
  pass.entry = _file[kFileZt1];
  pass.rec_len = case_header::kLength;
  pass.one_by_one = trace;
  pass.next = [&reader] { return reader.next(); };
  pass.hint = [](const RecordBlock& block) {
    hint_case_details(block.records());
    hint_every_location();
  };
  pass.handle = [&body, trace, ar] { return handle_case(body, trace, ar); };
  const int result = run_block_pass(pass);
  return result == kPassReadingEnded ? kScanEnded : result;
}

void ar_group_leftovers(const AtneedBody& body) {
  if (!run_state().ar_scan || group_tail() == nullptr) return;
  FileEntry* sort = ar_sort_file();
  const int location = group_tail()->location;
  uint8_t key[kKeyBufferSize] = {};
  set_i16(key, ar_sort::location, static_cast<int16_t>(location));
  std::memcpy(key + ar_sort::group.offset, group_tail()->name, ar_sort::group.width);
  bool first = true;
  for (int op = kOpGetGreaterOrEqual;; op = kOpGetNext) {
    if (bt_get(sort, key, op, 1) != 0) {
      if (btrv_errno != kStatusEndOfFile) {
        const std::string status = status_with_words(btrv_errno);
        show_error(strprintf("Error ending scan of %s - %s", sort->path, status.c_str()));
        mark_report_incomplete(strprintf("ERROR ENDING SCAN OF %s - %s", sort->path, status.c_str()));
      }
      break;
    }
    const uint8_t* rec = sort->rec_buf;
    if (get_i16(rec, ar_sort::location) != location ||
        !same_group(field_view(rec, ar_sort::group), tail_group_name()))
      break;
    if (first) {
      ++line_no();
      print_at_text(line_no(), 1, "From A/R records...");
      ++line_no();
      first = false;
    }
    print_leftover(body, rec);
  }
}

void ar_location_leftovers(const AtneedBody& body, int location) {
  if (!run_state().ar_scan) return;
  FileEntry* sort = ar_sort_file();
  uint8_t key[kKeyBufferSize] = {};
  set_i16(key, ar_sort::location, static_cast<int16_t>(location));
  char previous[ar_sort::group.width] = {};
  bool first = true;
  for (int op = kOpGetGreaterOrEqual;; op = kOpGetNext) {
    if (bt_get(sort, key, op, 1) != 0) break;
    const uint8_t* rec = sort->rec_buf;
    if (get_i16(rec, ar_sort::location) != location) break;
    if (first) {
      print_at_text(line_no(), 1, "From A/R records...");
      ++line_no();
      first = false;
    }
    std::string_view group = field_view(rec, ar_sort::group);
    if (!same_group(group, std::string_view(previous, sizeof previous))) {
      std::memcpy(previous, group.data(), sizeof previous);
      if (open_group(location, group) == nullptr) {
        show_error("Can't allocate memory for group");
        break;
      }
      ar_group_heading(group, true);
    }
    print_leftover(body, rec);
  }
}

void ar_other_locations(const AtneedBody& body) {
  if (!run_state().ar_scan) return;
  FileEntry* sort = ar_sort_file();
  uint8_t key[kKeyBufferSize] = {};
  char previous[ar_sort::group.width] = {};
  int current = 0;  // location in hand; 0 before the first
  for (int op = kOpGetFirst;; op = kOpGetNext) {
    if (bt_get(sort, key, op, 1) != 0) break;
    const uint8_t* rec = sort->rec_buf;
    int location = get_i16(rec, ar_sort::location);
    std::string_view group = field_view(rec, ar_sort::group);
    if (current == 0) {
      ++line_no();
      print_at_text(line_no(), 1, "From A/R records...");
    }
    if (current == 0 || location != current) {
      if (current != 0) print_location_subtotal(current);
      current = location;
      std::memcpy(previous, group.data(), sizeof previous);
      if (open_group(location, group) == nullptr) {
        show_error("Can't allocate memory for group");
        break;
      }
      print_location_heading();
      ar_group_heading(group, false);
    } else if (!same_group(group, std::string_view(previous, sizeof previous))) {
      std::memcpy(previous, group.data(), sizeof previous);
      if (open_group(location, group) == nullptr) {
        show_error("Can't allocate memory for group");
        break;
      }
      ar_group_heading(group, true);
    }
    print_leftover(body, rec);
  }
  if (current != 0) print_location_subtotal(current);
}

void begin_ar_csv_row(const uint8_t* rec) {
  const std::string name = get_text(rec, ar_sort::name);
  const std::string account = get_text(rec, ar_sort::account_number);
  csv_begin_case_row(CsvKind::kArDetail, CsvCase{name, account, {}, get_date(rec, ar_sort::transaction_date)});
}

void delete_sort_record() {
  FileEntry* sort = ar_sort_file();
  if (bt_delete(sort, 0) != 0)
    show_error(
        strprintf("Error deleting record in %s, code %s", sort->path, status_with_words(btrv_errno).c_str()));
}

void add_atneed_hooks(ReportProfile* profile, const AtneedBody* body) {
  profile->scan = [body] { return scan_atneed_cases(*body); };
  profile->gather_ar = [] {
    const Selection& sel = report_selection();
    return scan_receivables(sel.start_date, sel.end_date, sel.location);
  };
  profile->close_down = [] { ar_close_down(); };
  profile->before_group_subtotal = [body] { ar_group_leftovers(*body); };
  profile->before_location_subtotal = [body](int location) { ar_location_leftovers(*body, location); };
  profile->before_grand_total = [body] { ar_other_locations(*body); };
}

void add_amount_lines(WorkRecord* work, const uint8_t* detail, TableField table) {
  for_each_line(detail, table, false, [work](int account, double value, const uint8_t*) {
    AccountColumns fed = map_account(account);
    for (int i = 0; fed.list[i] >= 0; ++i) work->amount[fed.list[i]] += value;
    hist_add(account, value);
  });
}

void add_credit_lines(WorkRecord* work, const uint8_t* detail) {
  const bool all_credits = get_i16(company_area(), location_rec::credits_as_allowances) != 0;
  for_each_line(detail, case_detail::credit_lines, false, [&](int account, double value, const uint8_t*) {
    if (!all_credits && (account < kFirstAllowanceAccount || account > kLastAllowanceAccount)) return;
    AccountColumns fed = map_account(account);
    for (int i = 0; fed.list[i] >= 0; ++i) work->amount[fed.list[i]] -= value;
    hist_add(account, value);
  });
}

}  // namespace zt
