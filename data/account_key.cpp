/*
 * Builds A/R keys from case headers, one into a caller's buffer or a batch handed to bt_prefetch,
 * both through the same builder so that their bytes agree.
 */
#include "data/account_key.h"

#include <cstring>
#include <string>

#include "data/file_table.h"
#include "data/layout.h"

namespace zt {

void build_account_key(const uint8_t* header, uint8_t* key) {
  std::memset(key, 0, kKeyBufferSize);
  const std::string name = get_text(header, case_header::name);
  const std::string account = get_text(header, case_header::account_number);
  std::memcpy(key, name.data(), name.size());
  // The account number starts at the full name width, wherever the name ended: a 5-letter name
  // leaves 25 zero bytes before it.
  std::memcpy(key + ar_rec::name.width, account.data(), account.size());
}

void hint_accounts(const std::vector<const uint8_t*>& headers) {
  FileEntry* ar = _file[kFileAr];
  if (ar == nullptr || headers.empty()) return;
  std::vector<std::string> keys;
  keys.reserve(headers.size());
  for (const uint8_t* header : headers) {
    uint8_t key[kKeyBufferSize];
    build_account_key(header, key);
    keys.emplace_back(reinterpret_cast<const char*>(key), sizeof key);
  }
  (void)bt_prefetch(ar, 0, keys);
}

}  // namespace zt
