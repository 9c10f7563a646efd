/*
 * Collects one account's A/R records in memory while summing its balance, and picks the last
 * payment from that table. The read starts at the key built from the case header and goes on while
 * records carry the same name and account number. The table has to be filled first, because the
 * search for the payment walks it backwards and relies on its key order.
 */
#include "collection/account_transactions.h"

#include <cstring>
#include <new>

#include "console/screen.h"
#include "data/account_key.h"
#include "data/file_table.h"
#include "util/status_words.h"
#include "util/text.h"

namespace zt {

namespace {

// Text fields compared as the account's key holds them: up to the width,
// stopping at a zero byte common to both.
bool same_field(const uint8_t* a, const uint8_t* b, uint32_t width) {
  return std::strncmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b),
                      width) == 0;
}

// The key holds the name at its full width with the account number straight after it; the record
// keeps each at its own offset.
bool same_account(const uint8_t* key, const uint8_t* rec) {
  return same_field(key, rec + ar_rec::name.offset, ar_rec::name.width) &&
         same_field(key + ar_rec::name.width, rec + ar_rec::account_number.offset,
                    ar_rec::account_number.width);
}

}  // namespace

LastPayment find_last_payment(const std::vector<ArTransaction>& table) {
  LastPayment payment;
  // The test comes before the decrement: with 3 records the body sees 2, then 1, and an empty or
  // one-record table never enters it.
  for (size_t i = table.size(); i-- > 1;) {
    const uint8_t* rec = table[i].data();
    float amount = get_f32(rec, ar_rec::amount);
    if (get_i16(rec, ar_rec::gl_account) == kPaymentAccount || amount <= 0) {
      payment.amount = amount;
      payment.date = get_date(rec, ar_rec::transaction_date);
      break;
    }
  }
  return payment;
}

void hint_account_transactions(const std::vector<const uint8_t*>& case_headers) { hint_accounts(case_headers); }

std::string read_account_transactions(const uint8_t* case_header_rec, AccountTransactions* out) {
  out->table.clear();
  out->balance = 0;
  FileEntry* ar = _file[kFileAr];
  uint8_t key[kKeyBufferSize];
  build_account_key(case_header_rec, key);
  // bt_get is handed key on every read, so the account's part is kept apart for the comparisons.
  uint8_t account_key[ar_rec::kKey0Length];
  std::memcpy(account_key, key, sizeof account_key);

  int status = 0;
  for (int count = 0; count < kMaxAccountTransactions; ++count) {
    ar->rec_len = ar_rec::kLength;
    status = bt_get(ar, key, count == 0 ? kOpGetGreaterOrEqual : kOpGetNext, 0);
    if (status != 0) break;
    const uint8_t* rec = ar->rec_buf;
    if (!same_account(account_key, rec)) break;
    out->balance += round_to(get_f32(rec, ar_rec::amount), 2);
    try {
      ArTransaction& entry = out->table.emplace_back();
      std::memcpy(entry.data(), rec, entry.size());
    } catch (const std::bad_alloc&) {
      show_error("Can't allocate memory for A/R transactions");
      return "CAN'T ALLOCATE MEMORY FOR A/R TRANSACTIONS";
    }
  }
  // End of file is the normal end for the last account in the file.
  if (status != 0 && status != kStatusEndOfFile) {
    const std::string words = status_with_words(status);
    show_error(strprintf("Error ending swcan of %s - %s", ar->path, words.c_str()));
    return strprintf("ERROR ENDING SCAN OF %s - %s", ar->path, words.c_str());
  }
  return {};
}

}  // namespace zt
