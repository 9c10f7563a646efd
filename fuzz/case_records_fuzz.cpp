// Fuzz target: whole records of the case header, case detail, location and
// A/R files as the reports read them.  A record may hold any bytes: text
// without a terminating zero, locations out of range, months of 13, NaN
// amounts.  The input patches well-formed record images (two bytes of
// offset into the four images laid end to end, then the bytes to write
// there), so that short inputs reach every field; the records then go
// through the preneed totals, taxes and sales columns, the at-need case
// amounts and case lines, and the collection record of the A/R report.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "atneed/atneed_body.h"
#include "atneed/cash_service_body.h"
#include "atneed/vestrasales_body.h"
#include "collection/account_transactions.h"
#include "collection/first_last.h"
#include "collection/gather.h"
#include "console/console.h"
#include "data/file_table.h"
#include "data/layout.h"
#include "data/record_images.h"
#include "engine/definitions.h"
#include "engine/engine_testutil.h"
#include "engine/page.h"
#include "engine/profile.h"
#include "engine/report_run.h"
#include "fuzz/fuzz_columns.h"
#include "fuzz/fuzz_dir.h"
#include "preneed/contract_totals.h"
#include "preneed/pnsales_body.h"
#include "print/printer.h"

namespace {

using zt::test::pdate;

constexpr size_t kHeader = zt::case_header::kLength;
constexpr size_t kDetail = zt::case_detail::kLength;
constexpr size_t kLocation = zt::location_rec::kLength;
constexpr size_t kAr = zt::ar_rec::kLength;
constexpr size_t kImages = kHeader + kDetail + kLocation + kAr;

struct Templates {
  std::string images;  // header, detail, location, A/R record
};

const Templates& templates() {
  static const Templates t = [] {
    zt::CaseSpec c;
    c.name = "SMITH, JOHN";
    c.account = "123456789";
    c.case_date = pdate(1995, 6, 1);
    c.contract_date = pdate(1995, 5, 1);
    c.location = 2;
    c.group = "GROUP";
    c.director = "ABC";
    c.tax1_rate = 5;
    c.tax2_rate = 2;
    c.tax2_item_limit = 1600;
    c.service_type = "TR";
    c.payor_name = "DOE, JANE";
    c.payor_phone = "555-1212";
    c.comments = "COMMENTS";
    c.notes = {"A NOTE"};
    for (int i = 0; i < 3; ++i) {
      c.services.push_back({4000 + i, 1, 100.0f * (i + 1), 0, 0});
      c.credits.push_back({4900 + i, 0, 10.0f, 0, 0});
      c.cash_advances.push_back({4500 + i, 2, 25.0f, 0, 0});
      c.merchandise.push_back({4200 + i, 1, 0, 400.0f, 1700.0f});
    }
    zt::LocationSpec l;
    l.number = 2;
    l.state = "IL";
    l.tax1_rate = 6;
    l.tax2_rate = 1;
    l.tax2_item_limit = 1600;
    zt::ArSpec a;
    a.name = c.name;
    a.account = c.account;
    a.date = pdate(1995, 7, 1);
    a.description = "PAYMENT";
    a.amount = -50;
    a.gl_account = 1110;
    Templates out;
    out.images = zt::case_header_record(c) + zt::case_detail_record(c) + zt::location_record(l) +
                 zt::ar_record(a);
    if (out.images.size() != kImages) std::abort();
    return out;
  }();
  return t;
}

// The firm the reports read: two locations, files open, one printer port
// that takes everything.
// The column lists every input's runs use, loaded once.
zt::Definitions& loaded_columns() {
  static zt::Definitions* d = new zt::Definitions;
  return *d;
}

void open_firm_once() {
  static bool done = [] {
    zt::LocationSpec first;
    zt::LocationSpec second;
    second.number = 2;
    second.state = "NC";
    static zt::test::OpenFirm* firm = new zt::test::OpenFirm({first, second}, zt::fuzz::enter_keys(8));
    if (!firm->ok()) std::abort();
    std::atexit([] { delete firm; });  // removes the firm's directory
    // The test firm's printer capture file is not used here.
    if (const char* capture = std::getenv("ZTLPT1")) unlink(capture);
    setenv("ZTLPT1", "/dev/null", 1);
    // Twelve column lists over the accounts of the templates and beyond.
    std::string defs;
    for (int i = 0; i < 12; ++i)
      defs += std::to_string(4000 + 100 * (i % 10)) + "-" + std::to_string(4099 + 100 * (i % 10)) + "+1110\n";
    loaded_columns() = zt::fuzz::load_column_file("records", "SALES.DEF", defs, 12, zt::cashadv_report_profile());
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kImages + 2) return 0;
  open_firm_once();
  static const std::string keys = zt::fuzz::enter_keys(32);
  if (zt::console_start_with_keys(keys.c_str()) != 0) std::abort();

  std::vector<uint8_t> img(templates().images.begin(), templates().images.end());
  if (size >= 2) {
    size_t at = (static_cast<size_t>(data[0]) << 8 | data[1]) % kImages;
    for (size_t i = 2; i < size; ++i) img[(at + i - 2) % kImages] = data[i];
  }
  const uint8_t* header = img.data();
  const uint8_t* detail = header + kHeader;
  const uint8_t* location = detail + kDetail;
  const uint8_t* ar = location + kLocation;

  // Preneed: totals and taxes from the images alone, then as pnsales
  // finds them in the file buffers (location number from the header).
  zt::ContractTotals totals;
  zt::LocationTaxRules rules = zt::location_tax_rules(location);
  zt::compute_contract_totals(header, detail, rules, zt::contract_tax_parameters(header), &totals);
  std::memcpy(zt::_file[zt::kFileZt1]->rec_buf, header, kHeader);
  std::memcpy(zt::_file[zt::kFileZt2]->rec_buf, detail, kDetail);
  (void)zt::contract_totals(&totals);  // hostile records may give any status
  double sales[zt::kMaxColumns] = {};
  {
    zt::ReportRun run(zt::pnsales_report_profile());
    run.definitions = loaded_columns();
    zt::fill_sales_amounts(sales);
  }

  // At-need: the case amounts of both bodies and the case line.
  zt::WorkRecord work;
  {
    zt::ReportRun run(zt::cashadv_report_profile());
    run.definitions = loaded_columns();
    zt::cash_service_case_amounts(&work);
  }
  {
    zt::ReportRun run(zt::vestrasales_report_profile());
    run.definitions = loaded_columns();
    zt::vestrasales_case_amounts(&work);
    zt::line_no() = 10;
    zt::vestrasales_body().print_case_line(header, detail, work);
    zt::cash_service_body().print_case_line(header, detail, work);
  }

  // Collection: the account's transactions and the collection record.
  zt::AccountTransactions account;
  zt::ArTransaction t;
  std::memcpy(t.data(), ar, kAr);
  account.table = {t, t};
  account.balance = 2.0 * zt::get_f32(ar, zt::ar_rec::amount);
  zt::find_last_payment(account.table);
  uint8_t rec[zt::collection_rec::kLength];
  zt::build_collection_record(account, rec);
  zt::first_last(zt::get_text(ar, zt::ar_rec::name), static_cast<int8_t>(size > 2 ? data[2] : 0));
  zt::print_flush();
  return 0;
}
