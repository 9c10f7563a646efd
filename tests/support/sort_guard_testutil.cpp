/*
 * Tries once for the guard at construction, dropping the reason for a refusal; held() tells the
 * outcome.
 */
#include "tests/support/sort_guard.h"

#include "platform/recmgr/data_file.h"

namespace zt::test {

OtherRunGuard::OtherRunGuard(const std::string& sort_path) {
  GuardFailure why;
  (void)try_data_file_guard(sort_path, &guard_, &why);
}

void OtherRunGuard::release() { guard_.reset(); }

}  // namespace zt::test
