// A shared library that a run loads only when it first needs it.
//
// The programs do not link the libraries that only some runs use (the
// database server's client library, the PDF drawing libraries): loading
// them and the libraries they bring at every start would cost each run
// more than a short report's scan.  Such a library is opened the first time
// a run asks for it, by its soname through the dynamic loader's own search
// (never a path from outside: a name with a "/" is refused), and a table of
// the functions the code calls is filled from it once per process,
// whichever thread asks first.  The library stays loaded until the process
// ends.
//
// A table is a struct of function pointers whose types the library's own
// header gives (decltype of the declared function), so a call through the
// table is checked exactly as a direct call would be.  With the library's
// functions listed once in an X-macro:
//
//   #define ZT_PQ_FUNCTIONS(X) X(PQexec) X(PQclear)
//   struct PqLibrary { ZT_PQ_FUNCTIONS(ZT_LIBRARY_FUNCTION) };
//   bool fill(LibraryFunctions& functions, PqLibrary* table) {
//     return ZT_PQ_FUNCTIONS(ZT_FIND_FUNCTION) true;
//   }
//   LazyLibrary<PqLibrary> library("libpq.so.5", fill);
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A member of a table: the pointer to the library's function `name`.
#define ZT_LIBRARY_FUNCTION(name) decltype(&::name) name = nullptr;
// One step of a table's fill: looks up `name` in `functions` for `table`.
#define ZT_FIND_FUNCTION(name) functions.find(#name, &table->name)&&

namespace zt {

// Opens `soname`: "" and `*handle` set, else why not ("cannot load
// libpq.so.5: cannot open shared object file: No such file or directory").
std::string open_shared_library(const std::string& soname, void** handle);
// Lets go of a library none of whose functions were handed out.
void close_shared_library(void* handle);

// The functions of one opened library, looked up by name.
class LibraryFunctions {
 public:
  LibraryFunctions(void* handle, const std::string& soname) : handle_(handle), soname_(soname) {}

  // Sets `*function` to the library's `name`; false when it has none (the
  // first such name is kept for failure()).
  template <typename F>
  bool find(const char* name, F** function) {
    *function = reinterpret_cast<F*>(address_of(name));
    return *function != nullptr;
  }
  // "libpq.so.5 has no function PQexec", or "" when every name was found.
  const std::string& failure() const { return failure_; }

 private:
  void* address_of(const char* name);

  void* handle_;
  std::string soname_;
  std::string failure_;
};

// The table of one library, loaded at the first table().  `fill` looks up
// every function of the table (false when one is missing).  Meant to live
// for the whole process (a function-local static).
template <typename Table>
class LazyLibrary {
 public:
  using Fill = bool (*)(LibraryFunctions& functions, Table* table);

  LazyLibrary(const char* soname, Fill fill) : fill_(fill), load_(new Load(soname)) {}
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // The library's functions, or nullptr when it cannot be loaded or lacks
  // one of them.
  const Table* table() {
    Load& l = loaded();
    return l.ok ? &l.table : nullptr;
  }
  // Why the load failed; "" when it worked or was not tried yet (failure()
  // never loads: whoever reports a failed run asks it afterwards).
  const std::string& failure() const {
    static const std::string kNone;
    const Load& l = *load_.load(std::memory_order_acquire);
    return l.tried.load(std::memory_order_acquire) ? l.failure : kNone;
  }

  // Test seam: from the next call on, the library is loaded afresh by
  // `soname` (a name that is not installed, a library without these
  // functions).  Tables handed out before stay valid.  Only while no other
  // thread uses this library.
  void set_soname_for_tests(const char* soname) {
    std::lock_guard<std::mutex> guard(retired_mutex_);
    retired_.push_back(load_.exchange(new Load(soname)));
  }

 private:
  struct Load {
    explicit Load(std::string name) : soname(std::move(name)) {}
    std::once_flag once;
    std::string soname;
    Table table{};
    bool ok = false;
    std::string failure;
    std::atomic<bool> tried{false};  // set once ok and failure are final
  };

  Load& loaded() {
    Load& l = *load_.load(std::memory_order_acquire);
    std::call_once(l.once, [&] {
      load(l);
      l.tried.store(true, std::memory_order_release);
    });
    return l;
  }

  void load(Load& l) {
    void* handle = nullptr;
    l.failure = open_shared_library(l.soname, &handle);
    if (!l.failure.empty()) return;
    LibraryFunctions functions(handle, l.soname);
    if (!fill_(functions, &l.table)) {
      l.failure = functions.failure();
      close_shared_library(handle);
      return;
    }
    l.ok = true;
  }

  Fill fill_;
  std::atomic<Load*> load_;
  std::mutex retired_mutex_;
  std::vector<Load*> retired_;  // loads replaced by the test seam, kept for the tables they gave
};

}  // namespace zt
