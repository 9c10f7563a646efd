// The sales profile: per sale, the amounts of each histogram's account
// range are added up and counted in the first bucket whose bound is not
// below the sum; on request the histograms are printed side by side.
#pragma once

namespace zt {

// Adds the amount to the accumulator of the first histogram range (in file
// order) that holds the account; accounts outside every range are ignored.
void hist_add(int account, double amount);

// Once per sale: counts histograms 0, 1 and 2 into their buckets and
// clears their accumulators.
void hist_close();

// "Do you want statistics? (Y/N) N" on row 24; on "Y" prints the
// histograms under the title (at most once per run).
void ask_statistics(const char* title);

// Prints the histograms from line_no (a page header first when 29 lines no
// longer fit is the caller's test); used by ask_statistics.
void print_histograms(const char* title);

}  // namespace zt
