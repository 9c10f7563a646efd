#include "preneed/contract_scan.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/screen.h"
#include "data/case_detail.h"
#include "data/company.h"
#include "data/layout.h"
#include "data/block_pass.h"
#include "engine/groups.h"
#include "engine/page.h"
#include "engine/profile.h"
#include "engine/report_csv.h"
#include "engine/scan_progress.h"
#include "engine/selection.h"
#include "util/dates.h"
#include "util/status_words.h"
#include "util/text.h"

namespace zt {

namespace {

HeaderReader g_reader = &bt_get;

constexpr int kKeyNumber = 6;
constexpr uint32_t kKeyLength = case_header::kKey6Length;
constexpr uint32_t kDateOffset = case_header::kKey6DateOffset;

// A date after every case date: 31 December of the largest year the date
// field holds.
constexpr PackedDate kBeyondEveryDate = 31u | (12u << 8) | (0xFFFFu << 16);

void put_key_date(uint8_t* key, PackedDate date) {
  set_u32(key, U32Field{kDateOffset}, date);
}

// One contract of the scan as the header in the buffer gives it.
struct Contract {
  int location;
  std::string name;      // up to 30 characters, trailing blanks kept
  std::string group;     // up to 16 characters
  PackedDate date;
  std::string date_text;
};

Contract current_contract() {
  const uint8_t* rec = _file[kFileZt1]->rec_buf;
  Contract c;
  c.location = get_i16(rec, case_header::location);
  c.name = get_text(rec, case_header::name);
  c.group = get_text(rec, case_header::group);
  c.date = get_date(rec, case_header::contract_date);
  c.date_text = format_date(c.date);
  return c;
}

// " %.9s %.9s %.5s %.3s": account number, name, month and day, director.
void print_line_start(int line) {
  const uint8_t* rec = _file[kFileZt1]->rec_buf;
  const std::string date = format_date(get_date(rec, case_header::contract_date));
  const std::string text = strprintf(" %.9s %.9s %.5s %.3s", get_text(rec, case_header::account_number).c_str(),
                                     get_text(rec, case_header::name).c_str(), date.c_str(),
                                     get_text(rec, case_header::director).c_str());
  print_at_text(line, 0, text.c_str());
}

// The trace message before the period; true when the scan is to end.
bool trace_too_early(const ContractScanSpec& spec, const Contract& c) {
  if (spec.trace_style != ContractTrace::kSales) return false;
  return show_error(strprintf("Record too early: %s", c.date_text.c_str())) == 1;
}

// The trace message after the period; true when the scan is to end.
bool trace_too_late(const ContractScanSpec& spec, const Contract& c) {
  const int quit = show_error(strprintf("Looking after: Loc: %d %.16s, %s Name: %.30s", c.location + 1,
                                        c.group.c_str(), c.date_text.c_str(), c.name.c_str()));
  return quit == 1 && spec.trace_style == ContractTrace::kSales;
}

// The trace message of a selected contract; true when the run is to stop.
bool trace_selected(const ContractScanSpec& spec, const Contract& c) {
  std::string text;
  if (spec.trace_style == ContractTrace::kSales) {
    text = strprintf("name: %.30s-%d group: '%.16s' date: %s", c.name.c_str(), c.location, c.group.c_str(),
                     c.date_text.c_str());
  } else {
    text = strprintf("name: %s-%d group: '%.16s' date: %s %ld", trim_right(c.name).c_str(), c.location,
                     c.group.c_str(), c.date_text.c_str(), static_cast<long>(day_number(c.date)));
  }
  return show_error(text) == 1;
}

// The contract in the buffers is in the period and its group is open:
// amounts, detail line, group sums and call counters.
void report_contract(const ContractScanSpec& spec, int location) {
  const int n = active_profile().column_count();
  std::vector<double> amounts(n > 0 ? n : 1, 0.0);
  if (spec.fill_amounts) spec.fill_amounts(amounts.data());
  if (report_selection().detail) {
    const uint8_t* rec = _file[kFileZt1]->rec_buf;
    const std::string name = get_text(rec, case_header::name);
    const std::string account = get_text(rec, case_header::account_number);
    const std::string director = get_text(rec, case_header::director);
    csv_begin_case_row(CsvKind::kDetail, CsvCase{name, account, director, get_date(rec, case_header::contract_date)});
    print_line_start(line_no());
    if (spec.print_detail) spec.print_detail(line_no(), amounts.data());
    print_detail_amounts(line_no(), amounts.data());
    csv_end_row();
    advance_detail_line();
  }
  add_sale(amounts.data());
  count_call(location);
}

}  // namespace

void set_header_reader(HeaderReader reader) { g_reader = reader ? reader : &bt_get; }

bool contract_credits_as_allowances() {
  const int number = get_i16(_file[kFileZt1]->rec_buf, case_header::location);
  const int count = location_count < kMaxLocations ? location_count : kMaxLocations;
  const int index = number >= 1 && number <= count ? number - 1 : 0;
  if (get_location(index) != 0) return false;
  return get_i16(company_area(), location_rec::credits_as_allowances) != 0;
}

namespace {

// The reads of the scan along key 6: from one contract of the period to
// the next, passing what lies outside it by repositioning.
class PeriodReader {
 public:
  PeriodReader(const ContractScanSpec& spec, bool trace)
      : spec_(spec),
        trace_(trace),
        sel_(report_selection()),
        start_(day_number(sel_.start_date)),
        end_(day_number(sel_.end_date)),
        header_(_file[kFileZt1]),
        progress_(kKeyLength, kDateOffset) {
    set_i16(key_, I16Field{0}, sel_.location);
  }

  // Reads on to the next contract of the period: true with it in the
  // header buffer; false when the scan ended there (end of file, an error
  // status, another location, QUIT at a trace message that ends the scan),
  // with the status of the last call in btrv_errno.
  bool next() {
    for (;;) {
      if (g_reader(header_, key_, op_, kKeyNumber) != 0) return false;
      op_ = kOpGetNext;
      switch (progress_.read(key_, header_->rec_buf)) {
        case ScanStep::kForward: break;
        // A damaged date can make a repositioning land on the very record
        // it started from; that record is passed by reading on.
        case ScanStep::kSameRecord: continue;
        // Reading on from a record already passed would never end.
        case ScanStep::kPassed: btrv_errno = kStatusScanWentBack; return false;
      }

      const Contract c = current_contract();
      if (sel_.location != 0 && c.location != sel_.location) return false;

      const int32_t day = day_number(c.date);
      if (day >= start_ && day <= end_) return true;
      progress_.repositioning_from(key_, header_->rec_buf);
      if (day < start_) {
        put_key_date(key_, sel_.start_date);
        op_ = kOpGetGreaterOrEqual;
        if (trace_ && trace_too_early(spec_, c)) return false;
      } else {
        put_key_date(key_, kBeyondEveryDate);
        op_ = kOpGetGreater;
        if (trace_ && trace_too_late(spec_, c)) return false;
      }
    }
  }

 private:
  const ContractScanSpec& spec_;
  const bool trace_;
  const Selection& sel_;
  const int32_t start_, end_;
  FileEntry* header_;
  ScanProgress progress_;
  uint8_t key_[kKeyBufferSize] = {};
  int op_ = kOpGetGreaterOrEqual;
};

// The contract of the period in the buffers: its trace message, its group,
// its detail and its line; kPassGoesOn, or how the scan ends.
int handle_contract(const ContractScanSpec& spec, bool trace) {
  const Contract c = current_contract();
  if (trace && trace_selected(spec, c)) return kScanStopped;
  if (enter_sale_group(c.location, c.group) != 0) return kScanEnded;
  if (fetch_case_detail() != 0) {
    show_error(strprintf("Can't find parts for %s - %s", trim_right(c.name).c_str(),
                         status_with_words(btrv_errno).c_str()));
    return kPassGoesOn;
  }
  report_contract(spec, c.location);
  return kPassGoesOn;
}

}  // namespace

int scan_preneed_contracts(const ContractScanSpec& spec, bool trace) {
  PeriodReader reader(spec, trace);
  // The contracts of the period are read a block ahead, so that the
  // look-ups of a block's contracts (details, and what the program asks
  // for) are asked for together; with the trace every contract is handled
  // before the next is read, so that its messages come between the reads
  // as they always did.
  BlockPass pass;
  pass.entry = _file[kFileZt1];
  pass.rec_len = case_header::kLength;
  pass.one_by_one = trace;
  pass.next = [&reader] { return reader.next(); };
  pass.hint = [&spec](const RecordBlock& block) {
    const std::vector<const uint8_t*> headers = block.records();
    hint_case_details(headers);
    hint_every_location();
    if (spec.hint_lookups) spec.hint_lookups(headers);
  };
  pass.handle = [&spec, trace] { return handle_contract(spec, trace); };
  const int result = run_block_pass(pass);
  return result == kPassReadingEnded ? kScanEnded : result;
}

}  // namespace zt
