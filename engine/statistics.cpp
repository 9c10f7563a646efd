/*
 * Sorts sums of amounts into the buckets of up to three histograms and prints these side by side.
 * hist_add gathers amounts by account range, hist_close turns each gathered sum into one count,
 * and ask_statistics prints the counts if the operator agrees. All work on the run's one bucket
 * list, which printing uses up.
 */
#include "engine/statistics.h"

#include <string>
#include <vector>

#include "console/answers.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "engine/definitions.h"
#include "engine/page.h"
#include "engine/profile.h"
#include "engine/report_run.h"
#include "print/printer.h"
#include "util/text.h"

namespace zt {
namespace {

// Geometry of the printed histograms (independent of the page width).
constexpr int kHistograms = 3;
constexpr int kBandColumn[kHistograms] = {0, 52, 103};
constexpr int kLabelWidth = 50;
constexpr int kScaleOffset = 6;
constexpr int kBarOffset = 7;
constexpr int kRows = 15;
constexpr int kMaxStars = 40;
constexpr int kTitleWidth = 154;
constexpr int kRoomNeeded = 29;
const char* const kScale = "+=========+=========+=========+=========+";

std::vector<HistNode>& buckets() { return definitions().histograms; }

// Answers in list order; the first bucket also holds its histogram's running sum.
HistNode* first_of(int histogram) {
  for (HistNode& n : buckets())
    if (n.histogram == histogram) return &n;
  return nullptr;
}

void print_histogram_head(const char* title) {
  std::string t = title ? title : "";
  print_at_text(line_no(), 0, center_text(t, kTitleWidth).c_str());
  line_no() += 2;
  for (int h = 0; h < kHistograms; ++h) {
    HistNode* n = first_of(h);
    if (!n) continue;
    std::string label = n->label;
    print_at_text(line_no(), kBandColumn[h], center_text(label, kLabelWidth).c_str());
  }
  line_no() += 1;
  for (int h = 0; h < kHistograms; ++h)
    if (first_of(h)) print_at_text(line_no(), kBandColumn[h] + kScaleOffset, kScale);
  line_no() += 1;
}

}  // namespace

// Only the first bucket whose range holds the account gets the amount.
void hist_add(int account, double amount) {
  for (HistNode& n : buckets()) {
    if (n.low <= account && account <= n.high) {
      n.amount += amount;
      return;
    }
  }
}

void hist_close() {
  for (int h = 0; h < kHistograms; ++h) {
    HistNode* first = first_of(h);
    // Ends the loop, so histograms must be numbered from 0 without a gap.
    if (!first) return;
    if (first->amount != 0) {
      double sum = round_to(first->amount, 2);
      for (HistNode& n : buckets()) {
        // Takes the first bound not below the sum, so bounds must ascend: with 500 and 1000, 750
        // counts under 1000. Rounding both sides keeps binary residue from deciding.
        if (n.low == first->low && n.high == first->high && round_to(n.bound, 2) >= sum) {
          ++n.count;
          break;
        }
      }
      first->amount = 0;
    } else if (first->bound == 0) {
      // A zero sum counts only where the first bound is 0.
      ++first->count;
    }
  }
}

void print_histograms(const char* title) {
  int highest = 0;
  for (int r = 0; r < kRows; ++r) {
    // Must precede the rows, which consume the buckets the labels come from.
    if (r == 0) print_histogram_head(title);
    for (int h = 0; h < kHistograms; ++h) {
      HistNode* n = first_of(h);
      if (!n) continue;
      print_at_text(line_no() + r, kBandColumn[h], strprintf("%#6.0f|", n->bound).c_str());
      // A count of 57 prints 40 stars, ">" and 57.
      int stars = n->count < kMaxStars ? (n->count > 0 ? n->count : 0) : kMaxStars;
      std::string bar(static_cast<size_t>(stars), '*');
      print_at_text(line_no() + r, kBandColumn[h] + kBarOffset,
                    strprintf("%s%s%d", bar.c_str(), n->count > kMaxStars ? ">" : " ", n->count)
                        .c_str());
      n->histogram = -1;  // the next row takes the next bucket
      if (r > highest) highest = r;
    }
  }
  // Leaves the line counter on the last printed row, not below it.
  line_no() += highest;
}

void ask_statistics(const char* title) {
  clear_line(24);
  beep();
  put_text(24, 1, "Do you want statistics? (Y/N) N\b", 1);
  ask(Question::kStatistics);
  if (ask_yes_no(0) == 1) {
    put_text(24, 31, "Y Printing Histogram...", 1);
    // print_histograms never checks for a full page, so room is secured here.
    if (line_no() + kRoomNeeded > active_profile().last_body_line) print_page_header();
    line_no() += 2;
    print_histograms(title);
  }
  clear_line(24);
}

}  // namespace zt
