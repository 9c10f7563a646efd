/*
 * Joins the pnservice constants to their scan: the profile's hook starts the contract scan, which
 * is given fill_service_amounts for the amounts.
 */
#include "preneed/pnservice_body.h"

#include "engine/run.h"
#include "engine/statistics.h"
#include "preneed/contract_lines.h"
#include "preneed/contract_scan.h"
#include "preneed/pnservice_profile.h"

namespace zt {

namespace {

ReportProfile make_profile() {
  ReportProfile p = pnservice_profile();
  // The trace flag is read when the scan runs, not when the profile is built.
  p.scan = [] { return run_preneed_service_body(run_state().trace); };
  return p;
}

}  // namespace

void fill_service_amounts(double* amounts) {
  add_contract_lines(amounts);
  hist_close();
}

int run_preneed_service_body(bool trace) {
  ContractScanSpec spec;
  spec.trace_style = ContractTrace::kMerchandise;
  spec.fill_amounts = fill_service_amounts;
  return scan_preneed_contracts(spec, trace);
}

const ReportProfile& pnservice_report_profile() {
  static const ReportProfile p = make_profile();
  return p;
}

}  // namespace zt
