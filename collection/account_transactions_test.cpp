/*
 * Checks the choice of the last payment on small tables built in memory, so no A/R file is opened.
 * Each case lists its transactions in table order and the amount and date expected back.
 */
#include "collection/account_transactions.h"

#include <gtest/gtest.h>

#include <vector>

namespace zt {
namespace {

struct Tx {
  int gl_account;
  float amount;
  PackedDate date;
};

std::vector<ArTransaction> table_of(const std::vector<Tx>& txs) {
  std::vector<ArTransaction> table;
  for (const Tx& t : txs) {
    // The rest of the record stays zero, which is enough because find_last_payment reads only
    // these three fields.
    ArTransaction rec{};
    set_i16(rec.data(), ar_rec::gl_account, static_cast<int16_t>(t.gl_account));
    set_f32(rec.data(), ar_rec::amount, t.amount);
    set_date(rec.data(), ar_rec::transaction_date, t.date);
    table.push_back(rec);
  }
  return table;
}

struct PaymentCase {
  const char* what;
  std::vector<Tx> txs;
  double amount;
  PackedDate date;
};

TEST(LastPayment, PicksLatestPaymentButNeverTheFirstTransaction) {
  // The dates are plain row tags that show which entry was picked. In "latest of several" the walk
  // skips the charge dated 5 and stops at the one dated 4.
  const PaymentCase cases[] = {
      {"charge then payment", {{4000, 500, 1}, {1110, -100, 2}}, -100, 2},
      {"only payment is first", {{1110, -100, 1}, {4000, 500, 2}}, 0, 0},
      {"positive amount on 1110", {{4000, 500, 1}, {1110, 50, 2}}, 50, 2},
      {"zero amount counts", {{4000, 500, 1}, {4000, 0, 2}}, 0, 2},
      {"credit on another account", {{4000, 500, 1}, {4100, -25, 2}}, -25, 2},
      {"latest of several", {{4000, 500, 1}, {1110, -100, 2}, {4000, 20, 3}, {1110, -50, 4}, {4000, 30, 5}},
       -50, 4},
      {"charges only", {{4000, 500, 1}, {4000, 20, 2}}, 0, 0},
      {"single transaction", {{1110, -10, 1}}, 0, 0},
      {"no transaction", {}, 0, 0},
  };
  for (const PaymentCase& c : cases) {
    LastPayment p = find_last_payment(table_of(c.txs));
    EXPECT_EQ(p.amount, c.amount) << c.what;
    EXPECT_EQ(p.date, c.date) << c.what;
  }
}

}  // namespace
}  // namespace zt
