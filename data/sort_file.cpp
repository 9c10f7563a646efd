#include "data/sort_file.h"

#include <dirent.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "console/answers.h"
#include "console/screen.h"
#include "platform/recmgr/data_file.h"
#include "util/status_words.h"
#include "util/text.h"

namespace zt {

namespace {

// The guards this process holds, by sort file path.
std::map<std::string, std::unique_ptr<FileGuard>>& held_guards() {
  static std::map<std::string, std::unique_ptr<FileGuard>> guards;
  return guards;
}

// Takes the guard named `guard_path` for the sort file `path`, asking the
// operator while another run holds it.  0, kSortFileQuit when the operator
// quit, or 1 after a message.
int acquire_guard(const std::string& path, const std::string& guard_path) {
  auto& guards = held_guards();
  if (guards.count(path)) return 0;
  for (;;) {
    std::unique_ptr<FileGuard> guard;
    GuardFailure why;
    const int st = try_data_file_guard(guard_path, &guard, &why);
    if (st == kStatusOk) {
      // Nothing could stand guard there: the run goes on unguarded, and
      // the creation of the sort file reports the fault.
      if (guard) guards[path] = std::move(guard);
      return 0;
    }
    if (st != kStatusFileInUse) {
      show_error(strprintf("error locking %s - %s", why.what.c_str(),
                           why.sys_error != 0 ? errno_with_words(why.sys_error).c_str()
                                              : status_with_words(st).c_str()));
      return 1;
    }
    if (show_error(strprintf("%s busy, press any key to continue or QUIT to abort.", guard_path.c_str())) == 1)
      return kSortFileQuit;
    if (console_unattended()) return 1;  // no one to wait for: a failure
  }
}

// Sort files this run has prepared and not yet discarded.  Kept apart from
// the guards: where no lock file can be made the run goes on without a
// guard, and its sort file must still be removed at its end.
std::set<std::string>& prepared_files() {
  static std::set<std::string> files;
  return files;
}

// The private directory of this run's sort files, when it has one.
std::string& private_sort_dir() {
  static std::string dir;
  return dir;
}

// Removes the private directory with what is left in it (a sort file an
// aborted printout left, its lock file); registered with atexit.
void remove_private_sort_dir() {
  const std::string& dir = private_sort_dir();
  if (dir.empty()) return;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        ::unlink((dir + "/" + e->d_name).c_str());
    ::closedir(d);
  }
  ::rmdir(dir.c_str());
}

// Where the run's sort files go: the A/R directory, or a directory of its
// own under TMPDIR (default /tmp), made on first use and removed with its
// files when the process ends, when this process may not write that
// existing directory (a firm's data read by a user who may only read
// them), or when the firm's engine has a run keep its own files on its
// machine (the database server: each write there would be a round trip).
// Nobody else uses the private directory; on the firm's engine the guard
// still stands under the A/R directory's name.
std::string sort_directory() {
  const std::string arpt = arpt_dir();
  if (run_files_with_firm()) {
    if (::access(arpt.empty() ? "/" : arpt.c_str(), W_OK) == 0) return arpt;
    // A directory that is missing or not one is the A/R directory's fault,
    // reported by the creation there.
    if (errno != EACCES && errno != EROFS) return arpt;
  }
  std::string& dir = private_sort_dir();
  if (dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zt-sort-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return arpt;  // the creation there then reports the fault
    dir = name;
    keep_files_here(dir);
    std::atexit(remove_private_sort_dir);
  }
  return dir;
}

}  // namespace

FileSpec sort_file_spec(uint16_t record_length, uint16_t page_size,
                        std::vector<std::vector<SpecSegment>> keys) {
  FileSpec spec;
  spec.record_length = record_length;
  spec.page_size = page_size;
  for (auto& segments : keys) {
    for (SpecSegment& s : segments) {
      s.null_value = 0;
      if ((s.flags & (kSegNullAll | kSegNullAny)) && !(s.flags & kSegExtendedType)) s.null_value = ' ';
    }
    spec.keys.push_back(make_key(std::move(segments)));
  }
  spec.has_alt_sequence = true;
  std::memcpy(spec.alt_name, kUpperAltName, sizeof spec.alt_name);
  for (int c = 0; c < 256; ++c)
    spec.alt_table[c] = (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : static_cast<uint8_t>(c);
  return spec;
}

int build_sort_file_spec(const FileSpec& spec, uint8_t* out) {
  size_t segments = 0;
  for (const KeyDef& k : spec.keys) segments += k.segments.size();
  if (segments > static_cast<size_t>(kMaxSortSegments)) return 0;
  std::string bytes = serialize_file_spec(spec);
  assert(bytes.size() <= static_cast<size_t>(kSortSpecMaxSize));
  std::memcpy(out, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

int create_sort_file(FileEntry* entry) {
  assert(entry->spec != nullptr);
  uint8_t spec[kSortSpecMaxSize];
  int status;
  int len = build_sort_file_spec(*entry->spec, spec);
  if (len == 0) {
    status = kStatusInvalidKeyCount;
  } else if (std::memchr(entry->path, '\0', sizeof entry->path) == nullptr) {
    status = kStatusInvalidFileName;  // never pass an unterminated path on
  } else {
    uint16_t data_len = static_cast<uint16_t>(len);
    char key[kKeyBufferSize + 1];
    std::memcpy(key, entry->path, sizeof key);
    status = BTRV(kOpCreate, entry->pos_blk, spec, &data_len, key, 0);
  }
  if (status != 0) show_error(strprintf("create status = %s", status_with_words(status).c_str()));
  return status;
}

int acquire_sort_file(const char* path) { return acquire_guard(path, path); }

void release_sort_file(const char* path) {
  auto& guards = held_guards();
  auto it = guards.find(path);
  if (it == guards.end()) return;
  guards.erase(it);  // the guard lets go of its lock
}

bool sort_file_held(const char* path) { return held_guards().count(path) != 0; }

void delete_sort_file(const char* path) {
  (void)remove_data_file(path);
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    ::unlink((std::string(path) + suffix).c_str());  // left by a file that is gone, or not a data file
}

int open_sort_file(FileEntry* entry, const char* name) {
  const std::string dir = sort_directory();
  if (!set_entry_path(entry, dir, name)) {
    // Refused rather than cut: a shortened path would name another file.
    std::string path = dir + name;
    show_error(strprintf("error creating %s - %s\n", path.c_str(),
                         status_with_words(kStatusInvalidFileName).c_str()));
    return 1;
  }
  // The guard stands under the sort file's name in the A/R directory,
  // where another run of the firm would make the same file.
  const std::string guard_path = run_files_with_firm() ? std::string(entry->path) : arpt_dir() + name;
  if (int guard = acquire_guard(entry->path, guard_path); guard != 0) return guard;
  prepared_files().insert(entry->path);
  delete_sort_file(entry->path);
  int status = create_sort_file(entry);
  if (status != 0) {
    show_error(strprintf("error creating %s - %s\n", entry->path, status_with_words(status).c_str()));
    return 1;
  }
  if (bt_open(entry, kModeAccelerated) != 0) {
    show_error(strprintf("error opening %s - %s\n", entry->path, status_with_words(btrv_errno).c_str()));
    return 1;
  }
  return 0;
}

void discard_sort_file(FileEntry* entry) {
  if (entry->path[0] == '\0' || prepared_files().erase(entry->path) == 0) return;
  (void)bt_close(entry);  // the file is deleted next; a failed close loses nothing
  delete_sort_file(entry->path);
  release_sort_file(entry->path);
}

}  // namespace zt
