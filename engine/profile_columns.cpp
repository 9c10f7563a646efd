/*
 * Builds the column table of a report profile step by step and holds head texts that several
 * programs share. evenly_spaced creates the vector, and the sharing and naming functions then fill
 * fields of its elements in place, so they must run after it.
 */
#include "engine/profile_columns.h"

#include <cassert>

#include "console/program_catalog.h"
#include "console/program_style.h"

#include <iterator>

namespace zt {

// Overwrites both flags of the profile, so a program that wants another value has to set it after
// this call.
void ask_what_the_description_asks(ReportProfile& p) {
  assert(p.style != nullptr);
  const ProgramDescription* d = find_program(p.style->program);
  assert(d != nullptr && d->kind == ProgramKind::kSummaryReport);
  p.asks_ar_scan = d->asks_ar_scan;
  p.asks_detail = d->asks_detail;
}

namespace {

const char* const kServiceHeadings[] = {
    "Packaged Funerals",     "Services of Staff",          "Preparation embalming",    "Preparation other",
    "Use of Facilities visiting", "Use of Facilities ceremony", "Use of Facilities other", "Motor Equipment transfer",
    "Motor Equipment hearse", "Motor Equipment limo",      "Motor Equipment other",    "Total"};

}  // namespace

// For example, count 3, first 40 and step 10 give positions 40, 50 and 60. All other fields keep
// their ReportColumn defaults.
std::vector<ReportColumn> evenly_spaced(int count, int first, int step) {
  std::vector<ReportColumn> cols(count);
  for (int k = 0; k < count; ++k) cols[k].position = first + step * k;
  return cols;
}

// Assigns the mask instead of adding to it: base 11 stores 1 << 11 = 2048, and a second call for
// the same column replaces the first base. The indices in `which` must lie within cols.
void share_of(std::vector<ReportColumn>& cols, std::initializer_list<int> which, int base) {
  for (int k : which) cols[k].proportion_base = column_bit(base);
}

// Surplus headings are ignored, and columns beyond the list keep the heading they had. Only the
// pointers are stored, so the texts must outlive the profile.
void name_columns(std::vector<ReportColumn>& cols, std::initializer_list<const char*> headings) {
  size_t k = 0;
  for (const char* h : headings)
    if (k < cols.size()) cols[k++].heading = h;
}

void name_service_columns(std::vector<ReportColumn>& cols) {
  for (size_t k = 0; k < cols.size() && k < std::size(kServiceHeadings); ++k) cols[k].heading = kServiceHeadings[k];
}

// A namespace-scope const has internal linkage by default; the extern declaration in the included
// header is what lets other sources link to this and the two head lines below.
const char* const kRule154 =
    "+=========+=========+=====+===+=========+=========+=========+=========+=========+=========+"
    "=========+=========+=========+=========+=========+=========+";

const char* const kServiceHead1 =
    "                                Packaged Services  [-- Preparation --] [---- Use of "
    "Facilities ----] [---------- Motor Equipment ----------]";
const char* const kServiceHead2 =
    " Acct #     Name     date  FD   Funerals of Staff  embalming   other   visiting  ceremony    "
    "other   transfer    hearse    limo      other     Total";

}  // namespace zt
