#include "data/sort_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "console/screen.h"
#include "platform/recmgr/data_file.h"
#include "platform/recmgr/server_lock.h"
#include "util/status_words.h"
#include "util/text.h"

namespace zt {

namespace {

// A guard this process holds: the locked descriptor of the lock file, or,
// when the files are on the database server, a lock held there (a lock
// file guards only the machine it is on).
struct Guard {
  int fd = -1;
  std::unique_ptr<ServerLock> server;
  Guard() = default;
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  ~Guard() {
    if (fd >= 0) ::close(fd);  // closing the descriptor drops the lock
  }
};

// The guards this process holds, by sort file path.
std::map<std::string, Guard>& held_guards() {
  static std::map<std::string, Guard> guards;
  return guards;
}

// Takes the guard of `path` on the database server, asking the operator
// while another run holds it.  0, kSortFileQuit when the operator quit, or
// 1 after a message.
int acquire_server_guard(const char* path) {
  auto lock = std::make_unique<ServerLock>();
  for (;;) {
    int st = lock->try_acquire(path);
    if (st == kStatusOk) break;
    if (st != kStatusFileInUse) {
      show_error(strprintf("error locking %s - %s", path, status_with_words(st).c_str()));
      return 1;
    }
    if (show_error(strprintf("%s busy, press any key to continue or QUIT to abort.", path)) == 1) return kSortFileQuit;
  }
  held_guards()[path].server = std::move(lock);
  return 0;
}

// Sort files this run has prepared and not yet discarded.  Kept apart from
// the guards: where no lock file can be made the run goes on without a
// guard, and its sort file must still be removed at its end.
std::set<std::string>& prepared_files() {
  static std::set<std::string> files;
  return files;
}

std::string lock_path(const char* path) { return std::string(path) + ".lock"; }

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

// Where the run's sort files go: the A/R directory, or, when this process
// may not write that existing directory (a firm's data read by a user who
// may only read them), a directory of its own under TMPDIR (default /tmp), made on first
// use and removed with its files when the process ends.  Nobody else uses
// that directory, so its guard never waits.
std::string sort_directory() {
  const std::string arpt = arpt_dir();
  if (data_on_server() || ::access(arpt.empty() ? "/" : arpt.c_str(), W_OK) == 0) return arpt;
  // A directory that is missing or not one is the A/R directory's fault,
  // reported by the creation there.
  if (errno != EACCES && errno != EROFS) return arpt;
  std::string& dir = private_sort_dir();
  if (dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zt-sort-XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) return arpt;  // the creation there then reports the fault
    dir = name;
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

int acquire_sort_file(const char* path) {
  auto& guards = held_guards();
  if (guards.count(path)) return 0;
  if (data_on_server()) return acquire_server_guard(path);
  std::string lp = lock_path(path);
  // Opened for writing where possible (network file systems lock only
  // files open for writing), else for reading, so that a lock file made by
  // another user's run serves as well.  Where no lock file can be made, no
  // sort file can be made either: the run goes on and the creation reports
  // the fault.  A lock file that exists but cannot be opened guards another
  // run's file: the run is refused rather than let it touch that file.  A
  // symbolic link there is refused as well: the lock file is created and
  // opened where it stands, never where a link planted in a shared
  // directory points.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  int fd = ::open(lp.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
  if (fd < 0 && errno != ELOOP) fd = ::open(lp.c_str(), O_RDONLY | kFlags);
  struct stat st;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
    errno = EISDIR;
  }
  if (fd < 0) {
    const int err = errno;
    if (::lstat(lp.c_str(), &st) != 0) return 0;
    show_error(strprintf("error locking %s - %s", lp.c_str(), errno_with_words(err).c_str()));
    return 1;
  }
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      show_error(strprintf("error locking %s - %s", lp.c_str(), errno_with_words(errno).c_str()));
      ::close(fd);
      return 1;
    }
    if (show_error(strprintf("%s busy, press any key to continue or QUIT to abort.", path)) == 1) {
      ::close(fd);
      return kSortFileQuit;
    }
  }
  guards[path].fd = fd;
  return 0;
}

void release_sort_file(const char* path) {
  auto& guards = held_guards();
  auto it = guards.find(path);
  if (it == guards.end()) return;
  guards.erase(it);  // the guard lets go of its lock
}

bool sort_file_held(const char* path) { return held_guards().count(path) != 0; }

void delete_sort_file(const char* path) {
  if (data_on_server()) {
    (void)remove_data_file(path);
    return;
  }
  ::unlink(path);
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    ::unlink((std::string(path) + suffix).c_str());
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
  if (int guard = acquire_sort_file(entry->path); guard != 0) return guard;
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
