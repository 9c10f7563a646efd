// The lines of a preneed contract's detail record as the sales and the
// service income reports take them into their columns.
#pragma once

namespace zt {

// Adds the lines of the detail record in the "/zt2" buffer to the
// contract's column amounts through the column definitions, each non-empty
// line also to the sales profile: service lines, merchandise lines (their
// sale), cash advance lines, then the credit lines that count as
// allowances (all of them when the location treats credits so, otherwise
// accounts 4900 to 4999), subtracted.  Amounts are added unrounded.
void add_contract_lines(double* amounts);

}  // namespace zt
