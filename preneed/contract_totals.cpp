/*
 * Reads a contract's header and detail images line by line, sorting each amount into result slots
 * and, through a rule table, into two running tax bases. When all tables have been walked, the
 * bases are adjusted for the state's rules, turned into tax amounts and summed into the contract
 * total. The arithmetic works only on the images and parameters passed to it. The wrapper around
 * it takes those from the shared record buffers, so both records must be loaded before it is
 * called. It picks the location's tax parameters or the contract's own according to the A/R
 * look-up, which can be announced ahead for a block of headers.
 */
#include "preneed/contract_totals.h"

#include <cstring>
#include <utility>

#include "console/screen.h"
#include "data/account_key.h"
#include "data/company.h"
#include "data/file_table.h"
#include "data/layout.h"
#include "util/status_words.h"
#include "util/text.h"

namespace zt {

namespace {

// The rule sets, chosen by the location's state.
enum class RuleSet { kTennessee, kNorthCarolina, kConnecticut, kIllinois, kGeneral };

// The order is the first index of kRules, so a new or moved table needs the same change there.
enum class Table { kService, kMerchandise, kCashAdvance, kCredit };

// How a line changes the two tax bases: +1 adds, -1 subtracts, 0 leaves it.
struct BaseEffect {
  // Factor for the base of tax 1.
  int b1;
  // Factor for the base of tax 2.
  int b2;
};

// Marks the Tennessee merchandise rule (held 4710/4730 amounts, per-article
// limit) in the table below.
constexpr BaseEffect kTennesseeMerchandise{9, 9};

// Column order of the rule table: TN, NC, CT, IL, general.
int rule_column(RuleSet r) { return static_cast<int>(r); }

// Tax class groups of the rule table.
enum ClassGroup { kClass16 = 0, kClass17 = 1, kClass127 = 2, kClassOther = 3 };

// Picks the row within a table of kRules; a class without its own row, 0 included, falls into the
// last one.
ClassGroup class_group(uint8_t tax_class) {
  switch (tax_class) {
    case 16: return kClass16;
    case 17: return kClass17;
    case 127: return kClass127;
    default: return kClassOther;
  }
}

// [table][class group][rule set] -> effect on the bases.
constexpr BaseEffect kNone{0, 0};
constexpr BaseEffect kB1{1, 0};
constexpr BaseEffect kB2{0, 1};
constexpr BaseEffect kBoth{1, 1};
constexpr BaseEffect kMinusB1{-1, 0};
constexpr BaseEffect kMinusB2{0, -1};
constexpr BaseEffect kMinusBoth{-1, -1};
constexpr BaseEffect kTnM = kTennesseeMerchandise;

// The row order must match Table and ClassGroup, the column order RuleSet. For example, a
// merchandise line of 50.00 with class 127 under the general rules finds kB2: base 1 stays as it
// is and base 2 grows by 50.00. Credit amounts are positive when they get here, so their rows
// carry the minus signs.
constexpr BaseEffect kRules[4][4][5] = {
    // Service lines.
    {
        /* 16 */ {kBoth, kB1, kB1, kBoth, kB1},
        /* 17 */ {kNone, kB1, kNone, kNone, kNone},
        /* 127 */ {kNone, kB1, kB2, kNone, kB2},
        /* other */ {kNone, kB1, kNone, kNone, kNone},
    },
    // Merchandise lines.
    {
        /* 16 */ {kTnM, kB1, kB1, kBoth, kB1},
        /* 17 */ {kNone, kNone, kNone, kNone, kNone},
        /* 127 */ {kTnM, kB2, kB2, kBoth, kB2},
        /* other */ {kTnM, kB1, kB1, kBoth, kB1},
    },
    // Cash advance lines.
    {
        /* 16 */ {kBoth, kB1, kB1, kBoth, kB1},
        /* 17 */ {kNone, kNone, kNone, kNone, kNone},
        /* 127 */ {kNone, kB2, kB2, kNone, kB2},
        /* other */ {kNone, kNone, kNone, kNone, kNone},
    },
    // Credit lines.
    {
        /* 16 */ {kNone, kNone, kNone, kNone, kNone},
        /* 17 */ {kMinusBoth, kMinusB1, kMinusB1, kMinusBoth, kMinusB1},
        /* 127 */ {kNone, kMinusB2, kMinusB2, kNone, kMinusB2},
        /* other */ {kNone, kNone, kNone, kNone, kNone},
    },
};

// The code has no terminator, hence the comparison of exactly two bytes. It is case-sensitive:
// "tn" would get the general rules.
RuleSet rule_set_of(const char state[2]) {
  if (std::memcmp(state, "TN", 2) == 0) return RuleSet::kTennessee;
  if (std::memcmp(state, "NC", 2) == 0) return RuleSet::kNorthCarolina;
  if (std::memcmp(state, "CT", 2) == 0) return RuleSet::kConnecticut;
  if (std::memcmp(state, "IL", 2) == 0) return RuleSet::kIllinois;
  return RuleSet::kGeneral;
}

double cents(double v) { return round_to(v, 2); }

// One computation: the output table and the working values.
class Computation {
 public:
  // Writes straight into the caller's table, which must outlive this object. Every slot is cleared
  // first because the lines are added with +=, and because slots that nothing here fills must read
  // as zero.
  Computation(const LocationTaxRules& location, const TaxParameters& params, ContractTotals* out)
      : rules_(rule_set_of(location.state)),
        credits_as_allowances_(location.credits_as_allowances),
        params_(params),
        s_(out->slot) {
    for (int i = 0; i < kContractSlots; ++i) s_[i] = 0;
  }

  // The held Tennessee amounts are complete only after the merchandise walk, and must be in the
  // bases before finish turns those into taxes.
  void run(const uint8_t* header, const uint8_t* detail) {
    walk(detail, case_detail::service_lines, Table::kService);
    walk(detail, case_detail::merchandise_lines, Table::kMerchandise);
    if (rules_ == RuleSet::kTennessee) apply_held_amounts();
    walk(detail, case_detail::cash_advance_lines, Table::kCashAdvance);
    walk(detail, case_detail::credit_lines, Table::kCredit);
    finish(header);
  }

 private:
  void walk(const uint8_t* detail, TableField table, Table kind) {
    for (uint32_t i = 0; i < table.count; ++i) line(detail + table.entry(i), kind);
  }

  void line(const uint8_t* e, Table kind) {
    const bool merchandise = kind == Table::kMerchandise;
    const double raw = merchandise ? get_f32(e, line_entry::sale) : get_f32(e, line_entry::amount);
    // The test is on the sale price for merchandise, so an article with a cost but no sale price
    // adds nothing to the cost slot either.
    if (raw == 0) return;  // an empty entry (either sign of zero)
    // Rounding each line before adding makes the totals equal the sum of the amounts in cents; a
    // stored 19.99 is really about 19.9899998 as a 32-bit float.
    const double amount = cents(raw);
    const int account = get_i16(e, line_entry::gl_account);
    // Used only for the two tax accounts: a credit line of 5.00 on account 2030 lowers the tax 1
    // total by 5.00, while the credit slots collect positive amounts.
    const double sign = kind == Table::kCredit ? -1.0 : 1.0;
    // Lines on 2030 and 2040 are tax already, whichever table they stand in. They return early so
    // that they enter neither a sales or credit slot nor a tax base.
    if (account == 2030) {
      s_[kSlotTax1Total] += sign * amount;
      return;
    }
    if (account == 2040) {
      s_[kSlotTax2Total] += sign * amount;
      return;
    }
    switch (kind) {
      case Table::kService: s_[kSlotServiceTotal] += amount; break;
      case Table::kMerchandise:
        s_[kSlotMerchandiseCost] += cents(get_f32(e, line_entry::cost));
        s_[kSlotMerchandiseSale] += amount;
        break;
      case Table::kCashAdvance: s_[kSlotCashAdvanceTotal] += amount; break;
      case Table::kCredit: credit_slots(account, amount); break;
    }
    const BaseEffect fx =
        kRules[static_cast<int>(kind)][class_group(get_byte(e, line_entry::tax_class))][rule_column(rules_)];
    // The marker's 9 is no factor and must be caught before the multiplications below. Class 17
    // merchandise does not carry it and so leaves the bases alone in Tennessee too.
    if (fx.b1 == kTennesseeMerchandise.b1) {
      tennessee_merchandise(account, raw, amount);
      return;
    }
    b1_ += fx.b1 * amount;
    b2_ += fx.b2 * amount;
  }

  // The order of the tests matters. With credits_as_allowances set, every credit except a payment
  // is an allowance, so account 1170 lands in kSlotAllowances; without it, 1170 goes to
  // kSlotCredits1160 and only 4900 to 4999 are allowances. An account that matches no branch, such
  // as 3000 without the flag, appears in the credit total alone.
  void credit_slots(int account, double amount) {
    s_[kSlotCreditTotal] += amount;
    if (account == 1110 || account == 1120) {
      s_[kSlotPayments] += amount;
    } else if (!credits_as_allowances_ && account >= 1160 && account <= 1199) {
      s_[kSlotCredits1160] += amount;
    } else if (credits_as_allowances_ || (account >= 4900 && account <= 4999)) {
      s_[kSlotAllowances] += amount;
    }
  }

  // The smaller of an amount and the tax 2 limit: the comparison takes the
  // unrounded amount, the addition the rounded one.
  double up_to_limit(double raw, double amount) const {
    return raw < params_.tax2_limit ? amount : params_.tax2_limit;
  }

  // Amounts on 4710 and 4730 wait for apply_held_amounts, since the exemption has to come off
  // before the limit is applied. Other articles enter at once, each with its own limit for base 2.
  void tennessee_merchandise(int account, double raw, double amount) {
    if (account == 4710) {
      held_4710_ = amount;
    } else if (account == 4730) {
      held_4730_ = amount;
    } else {
      b1_ += amount;
      b2_ += up_to_limit(raw, amount);
    }
  }

  // The exemption reduces the smaller held amount first, the remainder the
  // other; what is left of each enters the bases, tax 2 up to the limit.
  void apply_held_amounts() {
    // Example: 500 held on 4710, 200 on 4730, exemption 300, limit 350. 4730 falls to -100, which
    // is carried over to leave 400 on 4710 and 0 on 4730; base 1 then gains 400 and base 2 gains
    // 350.
    if (held_4710_ == 0 && held_4730_ == 0) return;
    double* first = &held_4730_;
    double* second = &held_4710_;
    if (held_4710_ < held_4730_) std::swap(first, second);
    *first -= params_.tax1_exemption;
    if (*first < 0) {
      *second += *first;
      *first = 0;
    }
    for (double held : {held_4710_, held_4730_}) {
      // An exemption larger than both amounts together leaves the second one negative; it must not
      // reduce the bases built from other lines.
      if (held > 0) {
        b1_ += held;
        b2_ += up_to_limit(held, held);
      }
    }
  }

  void finish(const uint8_t* header) {
    // Here the exemption comes off the whole of base 1, not off single articles, and cannot push
    // it below zero.
    if (rules_ == RuleSet::kNorthCarolina || rules_ == RuleSet::kConnecticut) {
      b1_ -= params_.tax1_exemption;
      if (b1_ < 0) b1_ = 0;
    } else if (rules_ == RuleSet::kIllinois) {
      // Illinois caps the sum of base 2, where Tennessee caps each article: two articles of 300
      // under a limit of 400 give 400 here.
      if (b2_ > params_.tax2_limit) b2_ = params_.tax2_limit;
    }
    s_[kSlotTax1Rate] = params_.tax1_rate;
    s_[kSlotTax2Rate] = params_.tax2_rate;
    s_[kSlotTax2Limit] = params_.tax2_limit;
    s_[kSlotTax1Exemption] = params_.tax1_exemption;
    // Service type "TW" gets no computed tax, yet tax lines already entered on 2030 and 2040 still
    // count and the bases are still reported.
    if (std::memcmp(header + case_header::service_type.offset, "TW", 2) != 0) {
      // Rates are percentages: 7 on a base of 1250.00 adds 87.50 to what the 2030 lines brought.
      s_[kSlotTax1Total] += cents(params_.tax1_rate * b1_ / 100);
      s_[kSlotTax2Total] += cents(params_.tax2_rate * b2_ / 100);
    }
    // Must follow the tax computation above. Allowances lower the total; payments and the 1160
    // credits do not.
    s_[kSlotContractTotal] = s_[kSlotTax1Total] + s_[kSlotTax2Total] + s_[kSlotServiceTotal] +
                             s_[kSlotMerchandiseSale] + s_[kSlotCashAdvanceTotal] - s_[kSlotAllowances];
    s_[kSlotSalesSubtotal] = s_[kSlotServiceTotal] + s_[kSlotMerchandiseSale] + s_[kSlotCashAdvanceTotal];
    s_[kSlotTax1Base] = b1_;
    s_[kSlotTax2Base] = b2_;
  }

  RuleSet rules_;
  bool credits_as_allowances_;
  TaxParameters params_;
  double* s_;
  // The running bases of tax 1 and tax 2, kept unrounded; only the taxes taken from them are
  // rounded.
  double b1_ = 0, b2_ = 0;
  double held_4710_ = 0, held_4730_ = 0;
};

}  // namespace

LocationTaxRules location_tax_rules(const uint8_t* rec) {
  LocationTaxRules r;
  std::memcpy(r.state, rec + location_rec::state.offset, 2);
  r.credits_as_allowances = get_i16(rec, location_rec::credits_as_allowances) != 0;
  r.params.tax1_rate = get_f32(rec, location_rec::tax1_rate);
  r.params.tax2_rate = get_f32(rec, location_rec::tax2_rate);
  r.params.tax2_limit = get_f32(rec, location_rec::tax2_item_limit);
  r.params.tax1_exemption = get_f32(rec, location_rec::tax1_exemption);
  return r;
}

TaxParameters contract_tax_parameters(const uint8_t* header) {
  TaxParameters p;
  p.tax1_rate = get_f64(header, case_header::tax1_rate);
  p.tax2_rate = get_f64(header, case_header::tax2_rate);
  p.tax2_limit = get_f64(header, case_header::tax2_item_limit);
  p.tax1_exemption = get_f64(header, case_header::tax1_exemption);
  return p;
}

void compute_contract_totals(const uint8_t* header, const uint8_t* detail,
                             const LocationTaxRules& location,
                             const TaxParameters& params, ContractTotals* totals) {
  Computation(location, params, totals).run(header, detail);
}

int contract_totals(ContractTotals* totals) {
  // Cleared here as well, because the early return below leaves before the computation does it.
  for (double& v : totals->slot) v = 0;
  const uint8_t* header = _file[kFileZt1]->rec_buf;
  const uint8_t* detail = _file[kFileZt2]->rec_buf;

  // The per-location arrays hold 25 locations at most; a count beyond that
  // is treated as 25 so that no index can leave them.
  const int count = location_count < kMaxLocations ? location_count : kMaxLocations;
  const int number = get_i16(header, case_header::location);
  // Location numbers start at 1, indexes at 0: number 3 is index 2.
  int index = number - 1;
  if (number < 1 || number > count) {
    show_error(strprintf("Location %d invalid.", number));
    index = 0;
  }
  if (get_location(index) != 0) {
    show_error(strprintf("Error finding location number %d for totals.", index + 1));
    return 1;
  }
  // Taken before the A/R look-up, which may show messages.
  const LocationTaxRules location = location_tax_rules(company_area());
  const bool has_ar = has_receivable_entry() != 0;
  // Any nonzero answer selects the header's parameters, including the -1 for an A/R file that
  // could not be opened.
  const TaxParameters params = has_ar ? contract_tax_parameters(header) : location.params;
  compute_contract_totals(header, detail, location, params, totals);
  return 0;
}

void hint_receivable_entries(const std::vector<const uint8_t*>& headers) {
  FileEntry* ar = _file[kFileAr];
  if (ar == nullptr || headers.empty()) return;
  // Opening the file and giving the hint can change btrv_errno, which callers still read for the
  // status of their own last call.
  const int16_t status = btrv_errno;
  if (bt_open_for_run(ar, kModeNormal) == 0) hint_accounts(headers);
  btrv_errno = status;  // a hint leaves the reports' statuses alone
}

int has_receivable_entry() {
  const uint8_t* header = _file[kFileZt1]->rec_buf;
  FileEntry* ar = _file[kFileAr];
  int answer = 0;
  // The A/R file stays open for the run, since every contract looks here.
  if (bt_open_for_run(ar, kModeNormal) != 0) {
    show_error(strprintf("error opening %s - %s\n", ar->path, status_with_words(btrv_errno).c_str()));
    answer = -1;
  } else {
    uint8_t key[kKeyBufferSize];
    build_account_key(header, key);
    const std::string name = get_text(header, case_header::name);
    const std::string account = get_text(header, case_header::account_number);
    // Greater or Equal may land on the next higher key when the contract has no entry, so success
    // alone proves nothing. The key found comes back in the same buffer and is compared with the
    // header: name in the first 30 bytes, account number in the 9 after them.
    const int st = bt_get(ar, key, kOpGetGreaterOrEqual + kOpKeyOnlyBias, 0);
    if (st == 0 && std::strncmp(reinterpret_cast<const char*>(key), name.c_str(), 30) == 0 &&
        std::strncmp(reinterpret_cast<const char*>(key + 30), account.c_str(), 9) == 0) {
      answer = 1;
    }
  }
  return answer;
}

}  // namespace zt
