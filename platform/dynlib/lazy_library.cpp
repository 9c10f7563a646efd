/*
 * Wraps dlopen, dlsym and dlclose so that failures come back as text: the opener returns its
 * reason, and the lookup remembers the first missing name.
 */
#include "platform/dynlib/lazy_library.h"

#include <dlfcn.h>

namespace zt {

std::string open_shared_library(const std::string& soname, void** handle) {
  *handle = nullptr;
  if (soname.empty() || soname.find('/') != std::string::npos) return "cannot load \"" + soname + "\": not a soname";
  // RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
  // instead of a later call; RTLD_LOCAL keeps its names out of other libraries' lookups.
  void* h = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    const char* error = dlerror();
    std::string why = error != nullptr ? error : "the dynamic loader gave no reason";
    // The loader's text begins with the name; it is said once.
    const std::string prefix = soname + ": ";
    if (why.compare(0, prefix.size(), prefix) == 0) why.erase(0, prefix.size());
    return "cannot load " + soname + ": " + why;
  }
  *handle = h;
  return "";
}

void close_shared_library(void* handle) {
  if (handle != nullptr) dlclose(handle);
}

void* LibraryFunctions::address_of(const char* name) {
  void* address = dlsym(handle_, name);
  if (address == nullptr && failure_.empty()) failure_ = soname_ + " has no function " + name;
  return address;
}

}  // namespace zt
