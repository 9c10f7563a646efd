// The A/R file's key 0 for a case: where the transactions of the case's
// account begin.
#pragma once

#include <cstdint>
#include <vector>

namespace zt {

// Fills `key` (kKeyBufferSize bytes) with key 0 of the A/R file for the
// case header `header`: its name (30) and account number (9), each copied
// up to its zero byte and zero-filled, then 4 zero bytes (the earliest
// date), the rest of the buffer zero.
void build_account_key(const uint8_t* header, uint8_t* key);

// Tells the record manager that the accounts of these case headers are
// looked up next on the A/R file's key 0 (bt_prefetch; nothing when the
// file is not open).
void hint_accounts(const std::vector<const uint8_t*>& headers);

}  // namespace zt
