// Building blocks of the programs' profiles: columns at even steps, the
// proportion bases, the CSV headings, and the head lines and headings
// that more than one program prints.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/profile.h"

namespace zt {

// The questions the program's description (console/program_catalog.h)
// says its dialogue asks: the A/R question and the detail question.  The
// profile must name its style first.
void ask_what_the_description_asks(ReportProfile& p);

// The proportion-base bit of a column.
constexpr uint32_t column_bit(int column) { return uint32_t{1} << column; }

// `count` columns of nine characters at first, first + step, ...
std::vector<ReportColumn> evenly_spaced(int count, int first, int step);

// Every listed column shows its share of the base column.
void share_of(std::vector<ReportColumn>& cols, std::initializer_list<int> which, int base);

// The CSV headings of the columns, in column order.
void name_columns(std::vector<ReportColumn>& cols, std::initializer_list<const char*> headings);

// The rule line under the heads of the 12-column reports (154 wide).
extern const char* const kRule154;

// The service income columns of pnservice and srvincome: their two head
// lines and their CSV headings.
extern const char* const kServiceHead1;
extern const char* const kServiceHead2;
void name_service_columns(std::vector<ReportColumn>& cols);

}  // namespace zt
