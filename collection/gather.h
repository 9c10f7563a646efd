// The gathering pass of the collection report: every selected case whose
// account has a balance becomes one collection record in the sort file.
#pragma once

#include <string>

#include "collection/account_transactions.h"
#include "collection/collection_selection.h"
#include "data/file_table.h"

namespace zt {

// Builds the collection record of the case header in the "/zt1" buffer and
// the detail in the "/zt2" buffer into `rec` (114 bytes): director, name,
// account number and case date of the header, the payor name rearranged
// by first_last, the payor's telephone, the balance, the last payment and
// the detail record's position when its first note line is not blank.
void build_collection_record(const AccountTransactions& account, uint8_t* rec);

// Reads the case headers in key 9 order and inserts a collection record
// into the open sort file for each case the selection takes whose balance
// does not round to 0.  A key pressed meanwhile asks "Do you want to
// continue? (Y/N) "; No or QUIT ends the pass early, a stop of the
// operator's own.  Returns the number of records inserted.  When the pass
// loses an account the operator did not leave out, `*incomplete` gets the
// first reason, in the words of the report's incomplete line: a case
// detail that is missing and not created (the pass ends there), a failed
// read of a case's detail or account (a lost server among them), an
// insert the sort file refused, or the reading of the case headers ending
// on an error status (shown as "Error ending scan of %s - %d").  It is
// left alone otherwise.
[[nodiscard]] int gather_collection_records(const CollectionSelection& sel, FileEntry* sort, std::string* incomplete);

}  // namespace zt
