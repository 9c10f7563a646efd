// The A/R transactions of one customer account as the collection report
// reads them: at most 200, in the order of the A/R file's key 0 (by date),
// with the balance summed from the amounts rounded to cents and the last
// payment picked from the table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/layout.h"

namespace zt {

inline constexpr int kMaxAccountTransactions = 200;
inline constexpr int kPaymentAccount = 1110;

using ArTransaction = std::array<uint8_t, ar_rec::kLength>;

struct AccountTransactions {
  std::vector<ArTransaction> table;  // in key 0 order
  double balance = 0;                // sum of the amounts, each rounded to cents
};

struct LastPayment {
  PackedDate date = 0;
  double amount = 0;
};

// The last payment: walking from the last transaction down to the second,
// the first one posted to account 1110 or with an amount of 0 or less.
// The first transaction of the account is never taken; without a payment
// both values are 0.
LastPayment find_last_payment(const std::vector<ArTransaction>& table);

// Reads the transactions of the account `name` / `account_number` (the case
// header's fields, each up to its first zero byte) from the open A/R file
// by key 0: Get Greater or Equal, then Get Next, at most 200 records, up to
// the first record of another account.  Each amount is rounded to cents
// and added to the balance before the record enters the table.  Shows
// "Can't allocate memory for A/R transactions" when the table cannot grow,
// and "Error ending swcan of %s - %d" when the reading ended on a status
// other than 0 and 9; in both cases `out` holds what was read, and the
// answer is the failure in the words of the report's incomplete line
// (empty when the account was read whole).
std::string read_account_transactions(const uint8_t* case_header_rec, AccountTransactions* out);

// Tells the record manager that the accounts of these case headers are
// read next (bt_prefetch on the A/R file's key 0).
void hint_account_transactions(const std::vector<const uint8_t*>& case_headers);

}  // namespace zt
