// Totals and sales taxes of one preneed contract.
//
// The contract's lines are summed per table (service, merchandise, cash
// advance, credit), and the two sales taxes are worked out under the rules
// of the state of the contract's location: Tennessee, North Carolina,
// Connecticut, Illinois, or the general rules of every other state.  This is
// the one place of the system that knows the sales tax rules.
#pragma once

#include <vector>

#include <cstdint>

namespace zt {

// The 26 amounts of a contract.
struct ContractTotals {
  double slot[26];
};

// Slot numbers of ContractTotals.
enum ContractSlot : int {
  kSlotContractTotal = 0,      // 1 + 7 + 2 + 4 + 5 - 17
  kSlotTax1Total = 1,          // account 2030 lines plus the computed tax 1
  kSlotServiceTotal = 2,
  kSlotMerchandiseCost = 3,
  kSlotMerchandiseSale = 4,
  kSlotCashAdvanceTotal = 5,
  kSlotCreditTotal = 6,
  kSlotTax2Total = 7,          // account 2040 lines plus the computed tax 2
  kSlotPayments = 8,           // credit lines of accounts 1110 and 1120
  kSlotTax1Rate = 10,
  kSlotTax2Rate = 11,
  kSlotTax2Limit = 12,
  kSlotTax1Exemption = 13,
  kSlotTax1Base = 14,
  kSlotTax2Base = 15,
  kSlotCredits1160 = 16,       // credit lines 1160-1199 (credits not allowances)
  kSlotAllowances = 17,        // allowances and discounts
  kSlotSalesSubtotal = 25,     // 2 + 4 + 5
};
inline constexpr int kContractSlots = 26;

// The tax parameters of a computation: rates in percent, the tax 2 limit
// per article and the tax 1 exemption.
struct TaxParameters {
  double tax1_rate = 0;
  double tax2_rate = 0;
  double tax2_limit = 0;
  double tax1_exemption = 0;
};

// What the computation takes from the location record.
struct LocationTaxRules {
  char state[2] = {' ', ' '};      // two-letter code, not terminated
  bool credits_as_allowances = false;
  TaxParameters params;            // the location's own parameters
};

// The location's rules from a location record image (279 bytes).
LocationTaxRules location_tax_rules(const uint8_t* location_record);

// The contract's own tax parameters from a case header image.
TaxParameters contract_tax_parameters(const uint8_t* header);

// Fills `totals` from a case header and a case detail image, the location's
// rules and the tax parameters to use (the location's, or the contract's
// own when the contract has an A/R entry).  No I/O, no messages.
void compute_contract_totals(const uint8_t* header, const uint8_t* detail,
                             const LocationTaxRules& location,
                             const TaxParameters& params, ContractTotals* totals);

// The totals of the contract whose header and detail records are loaded in
// the buffers of "/zt1" and "/zt2".  A location number outside 1 to
// location_count shows "Location %d invalid." and the first location is
// used.  Returns 0 when the table is complete, 1 when the location record
// cannot be read (after "Error finding location number %d for totals.";
// the table then holds only zeros).
[[nodiscard]] int contract_totals(ContractTotals* totals);

// Whether the A/R file holds an entry for the loaded header's name and
// account number: 1 yes, 0 no, -1 when the A/R file cannot be opened (after
// the message).  The A/R file is opened at the first call and stays open
// for the run.
int has_receivable_entry();

// Tells the record manager that has_receivable_entry looks up the entries
// of these case headers next (bt_prefetch), opening the A/R file for the
// run when it is not yet open; a file that cannot be opened is left to
// has_receivable_entry, which says so.
void hint_receivable_entries(const std::vector<const uint8_t*>& headers);

}  // namespace zt
