/*
 * Checks the tax and total computation of a preneed contract at two levels. The first tests build
 * header, detail and location records in memory, run the computation on them and compare single
 * slots of ContractTotals, so they need no firm on disk. The ContractTotalsOnFirm tests build a
 * firm, open its files, load one contract and let contract_totals pick the tax parameters itself,
 * from the location record or from the contract. The rates of the two locations and of the
 * contract differ there, so the tax amount shows which source was used.
 */
#include "preneed/contract_totals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/record_images.h"

namespace zt {
namespace {

// The rules of a location in `state` with the given parameters.
LocationTaxRules rules(const char* state, TaxParameters p, bool credits_as_allowances = false) {
  LocationTaxRules r;
  // Copies two bare characters without a terminator, so `state` must hold at least two and r.state
  // has to be read with an explicit length.
  std::memcpy(r.state, state, 2);
  r.params = p;
  r.credits_as_allowances = credits_as_allowances;
  return r;
}

// Runs the computation on record images made from the spec. The location's own parameters are
// passed as the ones to use, so these cases do not depend on an A/R entry. The strings h and d own
// the bytes behind the two pointers and must live until the call returns.
ContractTotals compute(const CaseSpec& c, const LocationTaxRules& loc) {
  const std::string h = case_header_record(c);
  const std::string d = case_detail_record(c);
  ContractTotals t;
  std::memset(&t, 0x55, sizeof t);  // every slot must be written
  compute_contract_totals(reinterpret_cast<const uint8_t*>(h.data()),
                          reinterpret_cast<const uint8_t*>(d.data()), loc, loc.params, &t);
  return t;
}

LineSpec line(int account, int tax_class, float amount) {
  LineSpec l;
  l.gl_account = account;
  l.tax_class = tax_class;
  l.amount = amount;
  return l;
}
LineSpec merch(int account, int tax_class, float sale, float cost = 0) {
  LineSpec l;
  l.gl_account = account;
  l.tax_class = tax_class;
  l.sale = sale;
  l.cost = cost;
  return l;
}

CaseSpec contract() {
  CaseSpec c;
  c.name = "SMITH JOHN";
  c.account = "P-1001";
  return c;
}

TEST(ContractTotals, NoLinesLeavesOnlyTheParameters) {
  const ContractTotals t = compute(contract(), rules("TN", {7.0, 2.75, 1600, 100}));
  for (int i = 0; i < kContractSlots; ++i) {
    // Skips the run of slots that holds the four parameters checked below. This relies on their
    // being adjacent: another slot placed inside the run would escape the zero check.
    if (i >= kSlotTax1Rate && i <= kSlotTax1Exemption) continue;
    EXPECT_EQ(t.slot[i], 0) << "slot " << i;
  }
  EXPECT_EQ(t.slot[kSlotTax1Rate], 7.0);
  EXPECT_EQ(t.slot[kSlotTax2Rate], 2.75);
  EXPECT_EQ(t.slot[kSlotTax2Limit], 1600);
  EXPECT_EQ(t.slot[kSlotTax1Exemption], 100);
}

// One case of the base table: lines, state, parameters, expected bases.
struct BaseCase {
  const char* what;
  const char* state;
  TaxParameters params;
  std::vector<LineSpec> services, merchandise, cash_advances, credits;
  // Expected tax 1 and tax 2 bases. The rates in `params` are 0 throughout the table, since only
  // the bases are compared.
  double b1, b2;
};

class TaxBases : public ::testing::TestWithParam<BaseCase> {};

TEST_P(TaxBases, Table) {
  const BaseCase& bc = GetParam();
  CaseSpec c = contract();
  c.services = bc.services;
  c.merchandise = bc.merchandise;
  c.cash_advances = bc.cash_advances;
  c.credits = bc.credits;
  const ContractTotals t = compute(c, rules(bc.state, bc.params));
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Base], bc.b1) << bc.what;
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax2Base], bc.b2) << bc.what;
}

// The fields are, in order, the tax 1 rate, the tax 2 rate, the tax 2 limit and the tax 1
// exemption.
const TaxParameters kNoParams{0, 0, 0, 0};
const TaxParameters kLimit1600{0, 0, 1600, 0};

// The sums can be followed by hand. In Tennessee, with 500 on 4710, 300 on 4730 and an exemption
// of 400, the 300 goes first and the other 100 comes off the 500, leaving 400 in both bases. With
// merchandise of 2000 and 700, the limit cuts only the 2000, to 1600, so tax 2 gets 2300. Illinois
// caps the sum instead: 1000 + 800 + 900 is 2700 for tax 1 but 1600 for tax 2. The general case
// passes a limit of 1600 too, yet its tax 2 base stays at 2218.
INSTANTIATE_TEST_SUITE_P(
    States, TaxBases,
    ::testing::Values(
        // Tennessee: the held 4710/4730 amounts and the per-article limit.
        BaseCase{"TN 4710 above the limit", "TN", kLimit1600, {}, {merch(4710, 0, 3000)}, {}, {}, 3000, 1600},
        BaseCase{"TN later 4710 replaces the earlier", "TN", kLimit1600, {},
                 {merch(4710, 0, 1000), merch(4710, 0, 400)}, {}, {}, 400, 400},
        BaseCase{"TN exemption eats both held amounts", "TN", {0, 0, 1600, 500}, {},
                 {merch(4710, 0, 100), merch(4730, 0, 200)}, {}, {}, 0, 0},
        BaseCase{"TN exemption from the smaller held amount first", "TN", {0, 0, 1600, 400}, {},
                 {merch(4710, 0, 500), merch(4730, 0, 300)}, {}, {}, 400, 400},
        BaseCase{"TN tie takes 4730 first", "TN", {0, 0, 150, 50}, {},
                 {merch(4710, 0, 200), merch(4730, 0, 200)}, {}, {}, 350, 300},
        BaseCase{"TN exemption leaves other merchandise alone", "TN", {0, 0, 1600, 500}, {},
                 {merch(3000, 0, 2000), merch(3100, 127, 700)}, {}, {}, 2700, 2300},
        BaseCase{"TN merchandise class 17 is untaxed", "TN", kLimit1600, {}, {merch(4710, 17, 900)}, {}, {}, 0, 0},
        BaseCase{"TN service and cash advance 16 in full", "TN", kLimit1600, {line(1000, 16, 2000)}, {},
                 {line(5000, 16, 50), line(5100, 127, 60), line(5200, 0, 70)}, {}, 2050, 2050},
        BaseCase{"TN credit 17 lowers both", "TN", kLimit1600, {line(1000, 16, 500)}, {}, {},
                 {line(4950, 17, 800), line(4960, 127, 10)}, -300, -300},
        // North Carolina and Connecticut: exemption floor on tax 1.
        BaseCase{"NC service class 0 in tax 1", "NC", kNoParams, {line(1000, 0, 100), line(1001, 127, 10)}, {},
                 {}, {}, 110, 0},
        BaseCase{"CT service class 0 untaxed, 127 in tax 2", "CT", kNoParams,
                 {line(1000, 0, 100), line(1001, 127, 10), line(1002, 16, 1)}, {}, {}, {}, 1, 10},
        BaseCase{"NC exemption", "NC", {0, 0, 0, 250}, {line(1000, 16, 1000)}, {merch(3000, 0, 500)}, {}, {},
                 1250, 0},
        BaseCase{"NC credits beyond the charges floor at 0", "NC", kNoParams, {line(1000, 16, 100)}, {}, {},
                 {line(4950, 17, 300), line(4960, 127, 40)}, 0, -40},
        BaseCase{"CT exemption beyond the base floors at 0", "CT", {0, 0, 0, 5000}, {line(1000, 16, 100)},
                 {merch(3000, 127, 200)}, {line(5000, 127, 30)}, {}, 0, 230},
        // Illinois: tax 2 capped at the limit, tax 1 not.
        BaseCase{"IL caps tax 2 only", "IL", kLimit1600, {line(1000, 16, 1000), line(1001, 127, 99)},
                 {merch(3000, 0, 800), merch(3100, 127, 900)}, {}, {}, 2700, 1600},
        BaseCase{"IL below the limit", "IL", kLimit1600, {line(1000, 16, 300)}, {}, {line(5000, 16, 20)},
                 {line(4950, 17, 20)}, 300, 300},
        // Every other state: the general rules.
        BaseCase{"general", "GA", kLimit1600,
                 {line(1000, 16, 100), line(1001, 127, 200), line(1002, 0, 400)},
                 {merch(3000, 0, 1000), merch(3100, 127, 2000), merch(3200, 17, 4000)},
                 {line(5000, 16, 10), line(5100, 127, 20), line(5200, 0, 40)},
                 {line(4950, 17, 1), line(4960, 127, 2), line(4970, 0, 4)},
                 100 + 1000 + 10 - 1, 200 + 2000 + 20 - 2},
        BaseCase{"tax lines enter no base", "GA", kNoParams, {line(2030, 16, 5), line(2040, 127, 6)},
                 {merch(2030, 0, 7)}, {line(2040, 127, 8)}, {line(2030, 17, 9)}, 0, 0}));

TEST(ContractTotals, TaxesAndTotalsOfAGeneralContract) {
  CaseSpec c = contract();
  // Accounts 2030 and 2040 are tax lines: their amounts go straight into the tax 1 and tax 2
  // totals and stay out of the service total, the credit total and the bases.
  c.services = {line(1000, 16, 1234.50f), line(2030, 0, 1.25f)};
  c.merchandise = {merch(3000, 0, 999.99f, 400.004f)};
  c.cash_advances = {line(5000, 0, 75)};
  c.credits = {line(4950, 17, 100), line(1110, 0, 500), line(2040, 0, 0.5f)};
  const ContractTotals t = compute(c, rules("GA", {6.0, 2.25, 0, 0}));
  // b1 = 1234.50 + 999.99 - 100 = 2134.49; tax 1 = 128.0694 -> 128.07.
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Base], 2134.49);
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Total], 1.25 + 128.07);
  // No line here is taxable for tax 2, so the computed part is 0 and what remains is the credit on
  // 2040, entered as a negative amount.
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax2Total], -0.5);
  EXPECT_DOUBLE_EQ(t.slot[kSlotServiceTotal], 1234.50);
  // The cost of 400.004 is rounded to cents before it enters the total.
  EXPECT_DOUBLE_EQ(t.slot[kSlotMerchandiseCost], 400.00);
  EXPECT_DOUBLE_EQ(t.slot[kSlotMerchandiseSale], 999.99);
  EXPECT_DOUBLE_EQ(t.slot[kSlotCashAdvanceTotal], 75);
  EXPECT_DOUBLE_EQ(t.slot[kSlotCreditTotal], 600);
  EXPECT_DOUBLE_EQ(t.slot[kSlotPayments], 500);
  EXPECT_DOUBLE_EQ(t.slot[kSlotAllowances], 100);
  EXPECT_DOUBLE_EQ(t.slot[kSlotSalesSubtotal], 1234.50 + 999.99 + 75);
  // The allowance of 100 lowers the contract total, the payment of 500 does not: 129.32 - 0.50 +
  // 1234.50 + 999.99 + 75 - 100 = 2338.31.
  EXPECT_DOUBLE_EQ(t.slot[kSlotContractTotal], 129.32 - 0.5 + 1234.50 + 999.99 + 75 - 100);
  for (int i : {9, 18, 19, 20, 21, 22, 23, 24}) EXPECT_EQ(t.slot[i], 0) << i;
}

TEST(ContractTotals, ServiceTypeTwKeepsOnlyTheTaxLines) {
  CaseSpec c = contract();
  c.service_type = "TW";
  // Under the general rules 8% of 1000 would add 80.00 and bring tax 1 to 92.50. With type TW the
  // computed part is dropped and the 12.50 posted on 2030 is what remains.
  c.services = {line(1000, 16, 1000), line(2030, 0, 12.50f)};
  const ContractTotals t = compute(c, rules("GA", {8.0, 3.0, 0, 0}));
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Total], 12.50);
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax2Total], 0);
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Base], 1000);  // the base is still worked out
}

// Where a credit line goes, by account and the location's flag.
TEST(ContractTotals, CreditSlotsByAccountAndFlag) {
  // Each credit listed here enters the credit total; its account decides whether it also counts as
  // a payment, a 1160 credit or an allowance. Accounts 1150 and 1170 become allowances when the
  // flag is set, while 1110 stays a payment. Without the flag 1150 lands in none of the three
  // slots, as does 5000.
  struct Case {
    int account;
    bool as_allowances;
    double payments, credits1160, allowances;
  } cases[] = {
      {1150, false, 0, 0, 0},  {1150, true, 0, 0, 40},  {1110, true, 40, 0, 0},
      {1120, false, 40, 0, 0}, {1170, false, 0, 40, 0}, {1170, true, 0, 0, 40},
      {4950, false, 0, 0, 40}, {4999, true, 0, 0, 40},  {5000, false, 0, 0, 0},
  };
  for (const Case& k : cases) {
    CaseSpec c = contract();
    // A service of class 0 is untaxed in Georgia, so the contract total is 100 before credits: 60
    // when the 40 is an allowance, otherwise still 100.
    c.services = {line(1000, 0, 100)};
    c.credits = {line(k.account, 0, 40)};
    const ContractTotals t = compute(c, rules("GA", kNoParams, k.as_allowances));
    const std::string what = std::to_string(k.account) + (k.as_allowances ? " allowances" : "");
    EXPECT_DOUBLE_EQ(t.slot[kSlotCreditTotal], 40) << what;
    EXPECT_DOUBLE_EQ(t.slot[kSlotPayments], k.payments) << what;
    EXPECT_DOUBLE_EQ(t.slot[kSlotCredits1160], k.credits1160) << what;
    EXPECT_DOUBLE_EQ(t.slot[kSlotAllowances], k.allowances) << what;
    EXPECT_DOUBLE_EQ(t.slot[kSlotContractTotal], 100 - k.allowances) << what;
  }
}

TEST(ContractTotals, LineAmountsAndTaxesRoundToCents) {
  CaseSpec c = contract();
  // 0.125 is exact in a float and rounds up to 0.13; 2.675 is stored as
  // 2.67499995 and rounds down to 2.67.  Tax: 10% of 2.80 = 0.28.
  c.services = {line(1000, 16, 0.125f), line(1001, 16, 2.675f)};
  c.credits = {line(4950, 0, 0.125f)};
  const ContractTotals t = compute(c, rules("GA", {10.0, 0, 0, 0}));
  EXPECT_DOUBLE_EQ(t.slot[kSlotServiceTotal], 0.13 + 2.67);
  EXPECT_DOUBLE_EQ(t.slot[kSlotAllowances], 0.13);
  // The base is the sum of the rounded lines, 0.13 + 2.67; the credit has class 0 and does not
  // lower it.
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Base], 2.80);
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Total], 0.28);
}

TEST(ContractTotals, EmptyEntriesContributeNothing) {
  CaseSpec c = contract();
  // Negative zero has its sign bit set but compares equal to 0, so a test on the value sees an
  // empty line where a test on the bits would not.
  c.services = {line(1000, 16, -0.0f)};
  c.merchandise = {merch(4710, 0, 0, 300), merch(4710, 0, 500)};
  const ContractTotals t = compute(c, rules("TN", {0, 0, 1600, 0}));
  EXPECT_EQ(t.slot[kSlotMerchandiseCost], 0);  // the cost of a line without sale is not counted
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Base], 500);
}

TEST(ContractTotals, ParametersOfTheLocationAndOfTheContract) {
  CaseSpec c = contract();
  // Contract and location differ in each of the four parameters, so mixing up the two records or
  // two fields shows as a wrong number. The rates are exact in binary, which allows the EXPECT_EQ
  // comparisons below.
  c.tax1_rate = 5.5;
  c.tax2_rate = 1.5;
  c.tax2_item_limit = 1200;
  c.tax1_exemption = 300;
  LocationSpec l;
  l.state = "NC";
  l.tax1_rate = 7;
  l.tax2_rate = 2;
  l.tax2_item_limit = 1600;
  l.tax1_exemption = 100;
  l.credits_as_allowances = true;
  const std::string h = case_header_record(c);
  const std::string lr = location_record(l);
  const TaxParameters own = contract_tax_parameters(reinterpret_cast<const uint8_t*>(h.data()));
  EXPECT_EQ(own.tax1_rate, 5.5);
  EXPECT_EQ(own.tax2_rate, 1.5);
  EXPECT_EQ(own.tax2_limit, 1200);
  EXPECT_EQ(own.tax1_exemption, 300);
  const LocationTaxRules loc = location_tax_rules(reinterpret_cast<const uint8_t*>(lr.data()));
  EXPECT_EQ(std::string(loc.state, 2), "NC");
  EXPECT_TRUE(loc.credits_as_allowances);
  EXPECT_EQ(loc.params.tax1_rate, 7);
  EXPECT_EQ(loc.params.tax2_rate, 2);
  EXPECT_EQ(loc.params.tax2_limit, 1600);
  EXPECT_EQ(loc.params.tax1_exemption, 100);
}

}  // namespace
}  // namespace zt

// ---- On a firm: the location record, the A/R look-up, the messages ------

#include "console/console.h"
#include "data/case_detail.h"
#include "data/company.h"
#include "data/file_table.h"
#include "engine/engine_testutil.h"
#include "preneed/pnsales_profile.h"
#include "tests/support/firm_builder.h"

namespace zt {
namespace {

// A test first adds its A/R entries or omits a file, then calls open(), which writes the firm and
// loads the contract. The functions under test take no contract argument: they work on the records
// that open() has loaded, so it has to come before them.
class ContractTotalsOnFirm : public ::testing::Test {
 protected:
  void SetUp() override {
    set_program_style(kStylePnsales);
    LocationSpec home;
    home.state = "GA";
    home.tax1_rate = 10;
    home.tax2_rate = 4;
    firm_.add_location(home);
    LocationSpec second;
    second.number = 2;
    second.state = "GA";
    second.tax1_rate = 20;
    firm_.add_location(second);
  }
  void TearDown() override {
    // Leaves neither open files nor this firm's directory in ZTREST for the next test.
    close_files();
    unsetenv("ZTREST");
  }

  // The contract with 100.00 of service income taxed in both taxes (class
  // 16 under the general rules taxes tax 1 only; 127 tax 2).
  CaseSpec contract_at(int location) {
    CaseSpec c;
    c.name = "JONES MARY";
    c.account = "P-77";
    c.location = location;
    c.contract_date = test::pdate(1996, 7, 1);
    // The contract's own rates give taxes of 5 and 1 on the 100.00 in each base, against 10 and 4
    // by the first location's rates and 20 and 0 by the second's.
    c.tax1_rate = 5;
    c.tax2_rate = 1;
    c.services = {line(1000, 16, 100), line(1001, 127, 100)};
    return c;
  }

  // Builds the firm, starts the console with the keys the messages take,
  // opens the files and loads the contract's header and detail.
  void open(const CaseSpec& c, const char* keys) {
    firm_.add_case(c);
    ASSERT_TRUE(firm_.build());
    setenv("ZTREST", firm_.dir().c_str(), 1);
    // Destroys the old console before the new one is constructed; the assignment alone would
    // construct the new one while the old one is still alive.
    console_.reset();
    console_ = std::make_unique<test::ScriptedConsole>(keys);
    ASSERT_EQ(open_files(0), 0);
    ASSERT_EQ(read_company_info(), 0);
    // The key comes from the header image itself: 39 bytes from offset 1, with the rest of the
    // buffer left zero. The header is read before the detail that belongs to it.
    uint8_t key[kKeyBufferSize] = {};
    std::memcpy(key, case_header_record(c).data() + 1, 39);
    ASSERT_EQ(bt_get(_file[kFileZt1], key, kOpGetEqual, 0), 0);
    ASSERT_EQ(fetch_case_detail(), 0);
  }

  test::FirmBuilder firm_;
  std::unique_ptr<test::ScriptedConsole> console_;
};

TEST_F(ContractTotalsOnFirm, WithoutAnArEntryTheLocationRatesApply) {
  ArSpec other;  // same name, other account: not this contract's entry
  other.name = "JONES MARY";
  other.account = "P-78";
  firm_.add_ar(other);
  open(contract_at(1), "");
  EXPECT_EQ(has_receivable_entry(), 0);
  ContractTotals t;
  ASSERT_EQ(contract_totals(&t), 0);
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Total], 10);
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax2Total], 4);
  EXPECT_EQ(script_keys_left(), 0);
}

TEST_F(ContractTotalsOnFirm, AnArEntrySwitchesToTheContractsOwnParameters) {
  ArSpec entry;
  entry.name = "JONES MARY";
  entry.account = "P-77";
  // Differs from the contract date of July 1: the match does not need the dates to agree.
  entry.date = test::pdate(1996, 8, 2);
  firm_.add_ar(entry);
  open(contract_at(1), "");
  EXPECT_EQ(has_receivable_entry(), 1);
  ContractTotals t;
  ASSERT_EQ(contract_totals(&t), 0);
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Rate], 5);
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Total], 5);
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax2Total], 1);
}

// Every contract looks in the A/R file, so it stays open for the run; an
// entry another workstation adds meanwhile is still found.
TEST_F(ContractTotalsOnFirm, ArFileStaysOpenForTheRunAndSeesEntriesAddedMeanwhile) {
  open(contract_at(1), "");
  EXPECT_EQ(has_receivable_entry(), 0);
  // An exclusive open fails while the file is in use, which shows that the look-up above left it
  // open.
  EXPECT_EQ(firm_.exclusive_open_status("ar"), kStatusFileInUse);
  ArSpec entry;
  entry.name = "JONES MARY";
  entry.account = "P-77";
  firm_.add_ar(entry);
  // Writes the firm again while the program has its files open. Nothing is reopened or reloaded
  // before the second look-up, so a remembered answer would fail the test.
  ASSERT_TRUE(firm_.build());
  EXPECT_EQ(has_receivable_entry(), 1);
  close_files();
  EXPECT_EQ(firm_.exclusive_open_status("ar"), kStatusOk);
}

TEST_F(ContractTotalsOnFirm, AnUnopenableArFileCountsAsAnEntry) {
  firm_.omit_file("ar");
  // One key for the message of the direct call, one for that of the
  // computation.
  open(contract_at(2), "xx");
  EXPECT_EQ(has_receivable_entry(), -1);
  ContractTotals t;
  ASSERT_EQ(contract_totals(&t), 0);
  // The result -1 counts like an entry: the contract's own 5% applies, not the 20% of location 2.
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Total], 5);
  EXPECT_EQ(script_keys_left(), 0);
  EXPECT_TRUE(console_->saw("error opening " + firm_.path("ar") + " - 12")) << console_->last_row(22);
}

// A location number outside 1..location_count is reported and the first
// location's rules and rates are used; nothing is read out of range.
TEST_F(ContractTotalsOnFirm, InvalidLocationNumbersFallBackToTheFirstLocation) {
  // 0 and 3 lie just outside the two locations; -1 and 32767 cover a negative number and the
  // largest signed 16-bit one.
  for (int location : {0, 3, -1, 32767}) {
    SCOPED_TRACE(location);
    close_files();
    CaseSpec c = contract_at(location);
    // firm_ keeps the cases of earlier passes, so each pass uses its own account to tell its
    // contract from theirs.
    c.account = "P-" + std::to_string(location);
    open(c, "x");
    ContractTotals t;
    ASSERT_EQ(contract_totals(&t), 0);
    EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Rate], 10);
    EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Total], 10);
    EXPECT_EQ(script_keys_left(), 0);
    EXPECT_TRUE(console_->saw("Location " + std::to_string(location) + " invalid."));
  }
}

TEST_F(ContractTotalsOnFirm, SecondLocationUsesItsOwnRecord) {
  open(contract_at(2), "");
  ContractTotals t;
  ASSERT_EQ(contract_totals(&t), 0);
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Rate], 20);
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax1Total], 20);
  EXPECT_DOUBLE_EQ(t.slot[kSlotTax2Total], 0);
}

}  // namespace
}  // namespace zt
