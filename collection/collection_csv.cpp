/*
 * Turns the report's accounts, totals and incomplete notice into rows of text cells that share one
 * column layout. The functions keep no state and write nothing; the caller passes each row on to
 * the CSV file.
 */
#include "collection/collection_csv.h"

#include "data/layout.h"
#include "print/csv_fields.h"
#include "util/text.h"

namespace zt {

namespace {

// The order must match the titles in collection_csv_header, since cells are placed by these
// indexes. kFields comes last and so equals the column count, 10.
enum Field { kKind, kDirector, kName, kAccount, kPayor, kPhone, kCaseDate, kBalance, kLastPayment, kLastPaymentDate,
             kFields };

}  // namespace

std::vector<std::string> collection_csv_header() {
  return {"Kind",  "Director", "Name",    "Account",      "Payor",
          "Phone", "Case Date", "Balance", "Last Payment", "Last Payment Date"};
}

std::vector<std::string> collection_account_row(const std::string& director, const uint8_t* rec) {
  std::vector<std::string> row(kFields);
  row[kKind] = "account";
  row[kDirector] = csv_text(director);
  row[kName] = csv_text(get_text(rec, collection_rec::name));
  row[kAccount] = csv_text(get_text(rec, collection_rec::account_number));
  row[kPayor] = csv_text(get_text(rec, collection_rec::payor_name));
  row[kPhone] = csv_text(get_text(rec, collection_rec::payor_phone));
  row[kCaseDate] = csv_date(get_date(rec, collection_rec::case_date));
  // Rounded to cents as on the printed page, so both show the same figure.
  row[kBalance] = csv_amount(round_to(get_f64(rec, collection_rec::balance), 2));
  row[kLastPayment] = csv_amount(round_to(get_f64(rec, collection_rec::last_payment_amount), 2));
  row[kLastPaymentDate] = csv_date(get_date(rec, collection_rec::last_payment_date));
  return row;
}

std::vector<std::string> collection_total_row(const char* kind, const std::string& director, double amount) {
  // Cells not set below stay empty, which keeps the amount under the Balance title. The amount is
  // taken as given; the report printer rounds it beforehand.
  std::vector<std::string> row(kFields);
  row[kKind] = kind;
  row[kDirector] = csv_text(director);
  row[kBalance] = csv_amount(amount);
  return row;
}

std::vector<std::string> collection_incomplete_row(const std::string& why) {
  std::vector<std::string> row(kFields);
  row[kKind] = "report incomplete";
  row[kName] = csv_text(why);
  return row;
}

}  // namespace zt
