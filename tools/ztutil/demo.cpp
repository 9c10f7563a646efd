// ztutil demo DIR
#include <cstdio>

#include "data/record_images.h"
#include "tools/ztutil/demo_firm.h"
#include "tools/ztutil/installation.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

namespace {

// Marks a directory as written by the demo, so that a second run may
// replace its files; a directory with the package's files but without the
// mark is a firm's own and is never touched.
constexpr const char* kMarkName = "DEMO.TXT";
constexpr const char* kMarkText =
    "Demo installation written by \"ztutil demo\".  Running it again replaces\n"
    "every file here.  Start a report with ZTREST set to this directory and\n"
    "this directory as the current directory.\n";

}  // namespace

int cmd_demo(const Args& args) {
  if (args.size() != 1) return fail("usage: ztutil demo DIR");
  const std::string dir = directory_argument(args[0]);
  if (make_directory(dir) != 0) return 1;
  // The search for package files is skipped when the mark is there. Without the mark, a single
  // package file is enough to refuse, and this happens before anything is written into the
  // directory.
  if (!path_exists(dir + "/" + kMarkName)) {
    const std::string held = installation_file_in(dir);
    if (!held.empty())
      return fail(dir + " already holds the package's file " + held +
                  " and is not a demo directory; choose an empty directory");
  }

  // The mark goes in before the data files. If a later step fails, the files written so far stay,
  // but the next run still recognizes a demo directory and may replace them.
  if (write_text_files(dir, {{kMarkName, kMarkText}}) != 0 || create_data_files(dir, true) != 0) return 1;

  DemoFirm firm = make_demo_firm();
  std::vector<std::string> headers, details, ar, locations, directors;
  // Every case gives one header and one detail record, so both lists have the same length and
  // order.
  for (const CaseSpec& c : firm.cases) {
    headers.push_back(case_header_record(c));
    details.push_back(case_detail_record(c));
  }
  for (const ArSpec& a : firm.receivables) ar.push_back(ar_record(a));
  for (const LocationSpec& l : firm.locations) locations.push_back(location_record(l));
  for (const DirectorSpec& d : firm.directors) directors.push_back(director_record(d));
  // A non-zero result means failure and ends the chain, so the files after it get no records.
  if (insert_all(dir + "/zt1", headers) || insert_all(dir + "/zt2", details) || insert_all(dir + "/ar", ar) ||
      insert_all(dir + "/info", locations) || insert_all(dir + "/fd", directors))
    return 1;
  if (write_printer_files(dir, firm.printers, firm.printer_list) != 0 || write_text_files(dir, firm.text_files) != 0)
    return 1;

  size_t contracts = 0;
  // The comparison adds 1 for a case with a contract date. make_demo_firm() sets one only on
  // preneed cases, 60 in each of four years, so 240 of 360 count as long as the date is zero by
  // default.
  for (const CaseSpec& c : firm.cases) contracts += c.contract_date != 0;
  std::printf("demo firm written to %s: %zu locations, %zu cases (%zu preneed contracts), "
              "%zu A/R transactions, %zu directors\n",
              dir.c_str(), firm.locations.size(), firm.cases.size(), contracts, firm.receivables.size(),
              firm.directors.size());
  return 0;
}

}  // namespace zt::ztutil
