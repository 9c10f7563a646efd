/*
 * Prints the sorted collection records as pages with running totals, and mirrors accounts and
 * totals to the CSV file when there is one. The run loop reads a record, closes the previous
 * director when the initials change, starts a page if needed and prints the account with its
 * notes. Totals flow upwards: account balances into the director's total, that into the firm's
 * total and a summary entry. The current initials steer the page header, the cached name and the
 * break test, so a director must be closed before they are replaced.
 */
#include "collection/collection_print.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "collection/collection_csv.h"
#include "data/layout.h"
#include "data/read_ahead.h"
#include "print/csv_file.h"
#include "print/printer.h"
#include "util/dates.h"
#include "util/text.h"

namespace zt {

namespace {

// Before an account, a page is ended once its text has passed this line.
constexpr int kLastAccountLine = 55;
constexpr int kTitleWidth = 81;

// The initials are kept with their ending zero, and the total is already rounded to cents.
struct DirectorTotal {
  char director[4];
  double total;
};

// One object prints one report: page number, totals and summary start from their initial values
// and are not reset, so run() is meant for a single call.
class CollectionPrinter {
 public:
  CollectionPrinter(FileEntry* sort, const std::string& firm_name, CsvFile* csv, const std::string& incomplete)
      : sort_(sort), firm_name_(firm_name), csv_(csv), incomplete_(incomplete) {}
  void run();

 private:
  void print_header();
  void print_account(const uint8_t* rec);
  // Tells the record manager which notes the block's accounts print and
  // whose directors' names their pages may show.
  void hint_block(const RecordBlock& block);
  void print_notes(uint32_t position);
  void end_director(bool cut_back);
  void print_summary();
  // The current director's name as the page header shows it ("" when the
  // initials are empty), read once per director.
  const std::string& current_director_name();
  void write_csv(const std::vector<std::string>& row) {
    if (csv_) csv_->write_row(row);
  }
  // Moves down `lines` lines and to the column.
  void advance(int lines, int column) {
    line_no_ += lines;
    print_at(line_no_, column);
  }

  // The sort entry and the CSV file belong to the caller; csv_ is null when no CSV is written.
  FileEntry* sort_;
  std::string firm_name_;
  CsvFile* csv_;
  char named_[4] = {0, 0, 0, 0};  // initials of director_name_
  std::string director_name_;
  std::string incomplete_;
  int line_no_ = 60;  // so that the first account starts a page
  int page_no_ = 0;
  // Only the first three bytes are ever filled from a record, so the fourth stays zero and ends
  // the string. When empty, the page header leaves out its director line.
  char current_[4] = {0, 0, 0, 0};
  double director_total_ = 0;
  double firm_total_ = 0;
  DirectorTotal summary_[kMaxSummaryDirectors] = {};
  int summary_count_ = 0;
};

void CollectionPrinter::print_header() {
  // The form feed goes before every page but the first; the one that ends the last page comes from
  // run().
  if (page_no_ != 0) print_text("\f");
  line_no_ = 0;
  std::string name = firm_name_;
  print_at(0, 10);
  print_text(center_text(name, kTitleWidth));
  ++page_no_;
  std::string page = strprintf("page: %2d", page_no_);
  // Keeps the right edge at column 93: "page:  1" has 8 characters and starts at 86, "page: 100"
  // has 9 and starts at 85.
  print_at(0, 94 - static_cast<int>(page.size()));
  print_text(page);
  std::string title = "Accounts Receivable Collection Report for " + today_text();
  print_at(1, 10);
  print_text(center_text(title, kTitleWidth));
  print_at(3, 5);
  print_text("Name/Funeral Number       Payor/Phone                 Date    Balance   Last Pmt   Date");
  print_at(4, 5);
  print_text("========================= ========================= ======== ========= ========= ========");
  if (current_[0] != '\0') {
    print_at(5, 5);
    print_text("Director: " + director_display_name(current_));
    line_no_ = 6;
  } else {
    line_no_ = 5;
  }
}

void CollectionPrinter::hint_block(const RecordBlock& block) {
  std::vector<uint32_t> positions;
  std::vector<std::string> directors;
  for (int i = 0; i < block.count(); ++i) {
    const uint8_t* rec = block.record(i);
    const uint32_t position = get_u32(rec, collection_rec::detail_position);
    if (position != 0) positions.push_back(position);
    // The directors of a block are few, mostly one.
    std::string key(kKeyBufferSize, '\0');
    // The key is padded with zeros to the full buffer, the same way director_display_name builds
    // the key it reads with.
    std::memcpy(key.data(), rec + collection_rec::director.offset, director_rec::initials.width);
    if (std::find(directors.begin(), directors.end(), key) == directors.end()) directors.push_back(std::move(key));
  }
  // Both results are dropped because these calls only announce later reads; the printing does its
  // own.
  if (!positions.empty()) (void)bt_prefetch_positions(_file[kFileZt2], positions);
  if (_file[kFileFd] != nullptr) (void)bt_prefetch(_file[kFileFd], 0, directors);
}

void CollectionPrinter::print_notes(uint32_t position) {
  FileEntry* detail_file = _file[kFileZt2];
  uint8_t key[kKeyBufferSize];
  std::memset(key, 0, sizeof key);
  detail_file->rec_len = case_detail::kLength;
  // If the detail record cannot be read, the account simply prints without notes.
  if (bt_getdirect(detail_file, key, position, 0) != 0) return;
  for (uint32_t i = 0; i < case_detail::note_lines.count; ++i) {
    std::string note = get_text(detail_file->rec_buf, case_detail::note_line(i));
    // Blank notes take up no line on the page.
    if (is_blank(note)) continue;
    advance(1, 10);
    print_text(note);
  }
}

const std::string& CollectionPrinter::current_director_name() {
  // Reads the directors file only when the initials differ from those of the cached name. The
  // returned reference shows the new name after the next change of director.
  if (std::strncmp(named_, current_, 3) != 0) {
    std::memcpy(named_, current_, sizeof named_);
    director_name_ = current_[0] != '\0' ? director_display_name(current_) : std::string();
  }
  return director_name_;
}

void CollectionPrinter::print_account(const uint8_t* rec) {
  // The test here, besides the one in write_csv, saves looking up the name and building the row
  // when there is no CSV.
  if (csv_) write_csv(collection_account_row(current_director_name(), rec));
  // Rounded before it is added, so that the total agrees with the printed lines: two balances of
  // 10.004 print as 10.00 each and total 20.00, not 20.01.
  double balance = round_to(get_f64(rec, collection_rec::balance), 2);
  advance(1, 5);
  print_text(strprintf("%-25.25s %-25.25s %s", get_text(rec, collection_rec::name).c_str(),
                       get_text(rec, collection_rec::payor_name).c_str(),
                       format_date(get_date(rec, collection_rec::case_date)).c_str()));
  // Set explicitly so that the amounts stand under their headings even if the date text is shorter
  // than its 8 columns.
  print_at(line_no_, 66);
  print_text(fixed_text(balance, 9, 2) + ' ' +
             fixed_text(round_to(get_f64(rec, collection_rec::last_payment_amount), 2), 9, 2) + ' ' +
             format_date(get_date(rec, collection_rec::last_payment_date)));
  director_total_ += balance;
  advance(1, 5);
  print_text(strprintf("%.9s                 %.14s",
                       get_text(rec, collection_rec::account_number).c_str(),
                       get_text(rec, collection_rec::payor_phone).c_str()));
  uint32_t position = get_u32(rec, collection_rec::detail_position);
  if (position != 0) print_notes(position);
  ++line_no_;  // a blank line between accounts
}

// The current director's total line and summary entry.  At a director
// break the summary keeps its last entry for each later director.
void CollectionPrinter::end_director(bool cut_back) {
  double total = round_to(director_total_, 2);
  advance(1, 41);
  print_text(strprintf("Total for this director: %9.2f", total));
  if (csv_) write_csv(collection_total_row("director total", current_director_name(), total));
  if (summary_count_ >= kMaxSummaryDirectors) summary_count_ = kMaxSummaryDirectors - 1;
  DirectorTotal& entry = summary_[summary_count_];
  std::memcpy(entry.director, current_, sizeof entry.director);
  entry.total = total;
  ++summary_count_;
  // With 52 directors, the 50th and 51st each fill entry 49 and set the count back to 49, and the
  // 52nd fills it for good, leaving 50. The firm total still includes all 52.
  if (cut_back && summary_count_ == kMaxSummaryDirectors) summary_count_ = kMaxSummaryDirectors - 1;
  firm_total_ += total;
  director_total_ = 0;
}

void CollectionPrinter::print_summary() {
  current_[0] = '\0';
  print_header();
  advance(2, 26);
  print_text("Director");
  print_at(line_no_, 61);
  print_text("Amount");
  advance(1, 26);
  print_text("===============================  =========");
  line_no_ += 2;
  for (int i = 0; i < summary_count_; ++i) {
    const std::string name = director_display_name(summary_[i].director);
    const double total = round_to(summary_[i].total, 2);
    print_at(line_no_, 26);
    print_text(name);
    print_at(line_no_, 59);
    print_text(strprintf("%9.2f", total));
    write_csv(collection_total_row("director summary", name, total));
    ++line_no_;
  }
  advance(2, 43);
  print_text(strprintf("Total for firm: %9.2f", round_to(firm_total_, 2)));
  write_csv(collection_total_row("firm total", "", round_to(firm_total_, 2)));
}

void CollectionPrinter::run() {
  uint8_t key[kKeyBufferSize];
  std::memset(key, 0, sizeof key);
  // The sort records are read ahead a block at a time, so that the notes
  // and directors of a block's accounts are asked for together, while the
  // block before is printed.
  ReadAhead block(sort_, key, 0, collection_rec::kLength, [this](const RecordBlock& b) { hint_block(b); });
  while (block.next()) {
    // Points into the sort file's buffer and stays in use while names and notes are read, which go
    // into the buffers of their own files.
    const uint8_t* rec = sort_->rec_buf;
    const char* director = reinterpret_cast<const char*>(rec + collection_rec::director.offset);
    if (current_[0] != '\0' && std::strncmp(current_, director, 3) != 0) {
      // Must come before the new initials are copied, since the total line, its CSV row and the
      // summary entry all use the old ones.
      end_director(true);
      std::memcpy(current_, director, 3);
      print_header();
    } else if (current_[0] == '\0') {
      std::memcpy(current_, director, 3);
    }
    if (line_no_ > kLastAccountLine) print_header();
    print_account(rec);
  }
  // Saved now because print_summary clears the initials.
  const bool printed = current_[0] != '\0';
  if (printed) {
    end_director(false);
    // The firm total is part of the summary, so a report with a single director ends with that
    // director's total.
    if (summary_count_ > 1) print_summary();
  }
  if (!incomplete_.empty()) {
    advance(2, 0);
    print_text(" *** REPORT INCOMPLETE: " + incomplete_ + " ***");
    write_csv(collection_incomplete_row(incomplete_));
  }
  // Ends the last page; when nothing was printed, no empty page is fed.
  if (printed || !incomplete_.empty()) print_text("\f");
}

}  // namespace

// Needs the full width of the initials to be readable at the pointer. Any non-zero status, not
// only a missing director, gives the quoted form, such as 'ABC'. Each call reads into the
// directors file's record buffer and replaces what was there.
std::string director_display_name(const char* initials) {
  FileEntry* fd = _file[kFileFd];
  uint8_t key[kKeyBufferSize];
  std::memset(key, 0, sizeof key);
  std::memcpy(key, initials, director_rec::initials.width);
  fd->rec_len = director_rec::kLength;
  if (bt_get(fd, key, kOpGetEqual, 0) == 0) return get_text(fd->rec_buf, director_rec::director_name);
  return strprintf("'%.3s'", initials);
}

void print_collection_report(FileEntry* sort, const std::string& firm_name, CsvFile* csv,
                             const std::string& incomplete) {
  CollectionPrinter printer(sort, firm_name, csv, incomplete);
  printer.run();
}

}  // namespace zt
