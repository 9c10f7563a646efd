#include <cstdio>

#include "tools/ztutil/ztutil.h"
#include "util/status_words.h"

namespace zt::ztutil {

std::string status_words(int status) {
  return "status " + std::to_string(status) + status_in_words(status);
}

int fail(const std::string& message) {
  std::fprintf(stderr, "ztutil: %s\n", message.c_str());
  return 1;
}

std::string kind_of_path(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace zt::ztutil
