// ztutil backup DIR DEST, ztutil restore [--replace] DEST DIR
//
// A backup copies the firm's data files in DIR while workstations use
// them, each as one consistent snapshot (platform/recmgr/sqlite/
// sqlite_backup), and checks every copy (integrity check and record
// count); beside them it copies the installation's plain files (the
// workstation files info.NNN, zt.prn, the report definition files).
// Nothing at DEST is replaced: a name already there is refused before
// anything is written, and every copy is put at its name without
// replacing what may have appeared there meanwhile.
//
// A restore copies a backup back the same way, every file first beside
// its place under a name of its own and checked, and only then puts them
// in place; a firm that holds data is replaced only with --replace.  On
// the database server pg_dump and pg_restore are the tools.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>

#include "data/package_files.h"
#include "platform/recmgr/data_file.h"
#include "platform/recmgr/sqlite/sqlite_backup.h"
#include "tools/ztutil/installation.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

namespace {

// The plain files of an installation that travel with its data files.
bool is_plain_file(const std::string& name) {
  auto ends = [&](const char* ext) {
    return name.size() > 4 && name.compare(name.size() - 4, 4, ext) == 0;
  };
  if (name == "zt.prn") return true;
  if (name.size() == 8 && name.compare(0, 5, "info.") == 0 &&
      std::all_of(name.begin() + 5, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return true;
  return ends(".DAT") || ends(".HST");
}

// The names of the firm's files in `dir`: data files of the package and
// plain files, each a regular file.
void firm_files(const std::string& dir, std::vector<std::string>* data, std::vector<std::string>* plain) {
  for (const FileDefinition& def : package_file_definitions()) {
    struct stat st;
    if (::lstat((dir + "/" + def.kind).c_str(), &st) == 0 && S_ISREG(st.st_mode)) data->push_back(def.kind);
  }
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      struct stat st;
      const std::string name = e->d_name;
      if (is_plain_file(name) && ::lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        plain->push_back(name);
    }
    ::closedir(d);
  }
  std::sort(plain->begin(), plain->end());
}

// Copies a plain file to the new file `to` (made exclusively), synced.
bool copy_plain(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t at = 0;
  bool ok = true;
  while (ok && at < content.size()) {
    ssize_t n = ::write(fd, content.data() + at, content.size() - at);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) at += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok) ::unlink(to.c_str());
  return ok;
}

// Puts `tmp` at `path` without replacing anything there: 0 or errno.
int place_new(const std::string& tmp, const std::string& path) {
  if (::link(tmp.c_str(), path.c_str()) != 0) return errno;
  ::unlink(tmp.c_str());
  return 0;
}

void sync_directory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// A copy of every file of `from_dir` beside its place in `to_dir` under a
// name of its own, each checked.  Returns false after the fault was
// printed (the copies made are removed).
struct Copies {
  std::vector<std::pair<std::string, std::string>> data, plain;  // (temporary, name)
  ~Copies() {
    for (auto& [tmp, name] : data) remove_copy(tmp);
    for (auto& [tmp, name] : plain) ::unlink(tmp.c_str());
  }
  static void remove_copy(const std::string& tmp) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((tmp + suffix).c_str());
  }
};

// The indexes of `names` in `dir`, the largest file first: its check and
// sync, the longest, then run while the smaller files are copied.
std::vector<size_t> largest_first(const std::string& dir, const std::vector<std::string>& names) {
  std::vector<std::pair<off_t, size_t>> sized;
  for (size_t i = 0; i < names.size(); ++i) {
    struct stat st;
    sized.emplace_back(::lstat((dir + "/" + names[i]).c_str(), &st) == 0 ? st.st_size : 0, i);
  }
  std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<size_t> order;
  for (const auto& [size, i] : sized) order.push_back(i);
  return order;
}

// Copies of the data files: the snapshots one after another, the largest
// first (the record manager's file locks are one thread's), each copy
// checked and synced on a thread of its own while the next is made.
bool copy_all(const std::string& from_dir, const std::string& to_dir, const std::vector<std::string>& data,
              const std::vector<std::string>& plain, const char* what, Copies* copies) {
  const std::string nothing = std::string("; nothing ") + (std::string(what) == "backup" ? "backed up" : "restored");
  struct Copy {
    std::string tmp;
    uint32_t records = 0;
    int status = -1;  // not taken: an earlier snapshot failed
  };
  std::vector<Copy> made(data.size());
  std::vector<std::future<int>> checks(data.size());
  for (size_t i : largest_first(from_dir, data)) {
    made[i].tmp = name_beside(to_dir + "/" + data[i], what);
    made[i].status = copy_sqlite_snapshot(from_dir + "/" + data[i], made[i].tmp, &made[i].records);
    if (made[i].status != 0) break;
    checks[i] = std::async(std::launch::async, check_sqlite_copy, made[i].tmp, made[i].records);
  }
  for (size_t i = 0; i < data.size(); ++i)
    if (checks[i].valid()) made[i].status = checks[i].get();
  for (size_t i = 0; i < data.size(); ++i)
    if (made[i].status == 0) copies->data.emplace_back(made[i].tmp, data[i]);
  for (size_t i = 0; i < data.size(); ++i)
    if (made[i].status > 0) {
      fail("cannot copy " + from_dir + "/" + data[i] + ": " + status_words(made[i].status) + nothing);
      return false;
    }
  for (size_t i = 0; i < data.size(); ++i) {
    const std::string& name = data[i];
    assert(made[i].status == 0);
    // The copy opens as a data file and holds every record.
    FileSpec spec;
    uint32_t count = 0;
    int status = stat_file(made[i].tmp, &spec, &count);
    if (status != 0 || count != made[i].records) {
      fail("the copy of " + from_dir + "/" + name + " does not hold its " + std::to_string(made[i].records) +
           " records (" + status_words(status) + ")" + nothing);
      return false;
    }
    std::printf("%-10s %u records\n", name.c_str(), made[i].records);
  }
  for (const std::string& name : plain) {
    const std::string tmp = name_beside(to_dir + "/" + name, what);
    if (!copy_plain(from_dir + "/" + name, tmp)) {
      fail("cannot copy " + from_dir + "/" + name + ": " + std::strerror(errno) + nothing);
      return false;
    }
    copies->plain.emplace_back(tmp, name);
  }
  return true;
}

}  // namespace

int cmd_backup(const Args& args) {
  if (args.size() != 2) return fail("usage: ztutil backup DIR DEST");
  if (data_on_server())
    return fail("the firm's data files are on the database server (ZTSERVER): pg_dump is their backup tool "
                "(README, \"Backing up a firm\"); nothing backed up");
  const std::string dir = directory_argument(args[0]);
  const std::string dest = directory_argument(args[1]);
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(dir + " is not a directory; nothing backed up");
  std::vector<std::string> data, plain;
  firm_files(dir, &data, &plain);
  if (data.empty()) return fail(dir + " holds no data file of the package; nothing backed up");
  if (make_directory(dest) != 0) return 1;
  for (const auto* names : {&data, &plain})
    for (const std::string& name : *names) {
      if (::lstat((dest + "/" + name).c_str(), &st) == 0)
        return fail(dest + " already holds " + name + "; a backup replaces nothing: choose a new directory");
    }
  Copies copies;
  if (!copy_all(dir, dest, data, plain, "backup", &copies)) return 1;
  for (auto* list : {&copies.data, &copies.plain}) {
    for (auto it = list->begin(); it != list->end();) {
      if (int err = place_new(it->first, dest + "/" + it->second); err != 0)
        return fail("cannot write " + dest + "/" + it->second + ": " + std::strerror(err) +
                    "; the files before it are backed up");
      it = list->erase(it);
    }
  }
  sync_directory(dest);
  std::printf("backed up %zu data files and %zu other files of %s to %s\n", data.size(), plain.size(), dir.c_str(),
              dest.c_str());
  return 0;
}

int cmd_restore(const Args& args) {
  bool replace = false;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (a == "--replace") replace = true;
    else rest.push_back(a);
  }
  if (rest.size() != 2) return fail("usage: ztutil restore [--replace] DEST DIR");
  if (data_on_server())
    return fail("the firm's data files are on the database server (ZTSERVER): pg_restore puts a pg_dump back "
                "(README, \"Backing up a firm\"); nothing restored");
  const std::string backup = directory_argument(rest[0]);
  const std::string dir = directory_argument(rest[1]);
  std::vector<std::string> data, plain;
  firm_files(backup, &data, &plain);
  if (data.empty()) return fail(backup + " holds no backup of a firm's data files; nothing restored");
  if (make_directory(dir) != 0) return 1;
  // A firm that holds data is written over only when asked.
  if (!replace) {
    for (const std::string& name : data) {
      FileSpec spec;
      uint32_t count = 0;
      bool exists = false;
      if (data_file_exists(dir + "/" + name, &exists) == 0 && exists &&
          (stat_file(dir + "/" + name, &spec, &count) != 0 || count > 0))
        return fail(dir + " holds a firm's data (" + name + "); --replace replaces it; nothing restored");
    }
    struct stat st;
    for (const std::string& name : plain)
      if (::lstat((dir + "/" + name).c_str(), &st) == 0 && st.st_size > 0)
        return fail(dir + " holds the firm's " + name + "; --replace replaces it; nothing restored");
  }
  // A data file a program has open is not taken from under it: the
  // programs must be stopped first.
  for (const std::string& name : data) {
    const std::string path = dir + "/" + name;
    bool exists = false;
    if (data_file_exists(path, &exists) != 0 || !exists) continue;
    DataFile probe(path, kModeExclusive);
    if (probe.status() == kStatusFileInUse)
      return fail(path + " is in use (stop the programs that use it); nothing restored");
  }
  Copies copies;
  if (!copy_all(backup, dir, data, plain, "restore", &copies)) return 1;
  // Every copy is whole and checked: now into place.
  for (auto it = copies.data.begin(); it != copies.data.end();) {
    const std::string path = dir + "/" + it->second;
    bool exists = false;
    int status = data_file_exists(path, &exists);
    if (status == 0 && exists) status = remove_data_file(path);
    if (status == 0) status = rename_data_file(it->first, path);
    if (status != 0)
      return fail("cannot restore " + path + ": " + status_words(status) +
                  (status == kStatusFileInUse ? " (stop the programs that use it)" : "") +
                  "; the files before it are restored");
    it = copies.data.erase(it);
  }
  for (auto it = copies.plain.begin(); it != copies.plain.end();) {
    const std::string path = dir + "/" + it->second;
    if (::rename(it->first.c_str(), path.c_str()) != 0)
      return fail("cannot restore " + path + ": " + std::strerror(errno) + "; the files before it are restored");
    it = copies.plain.erase(it);
  }
  sync_directory(dir);
  std::printf("restored %zu data files and %zu other files from %s to %s\n", data.size(), plain.size(),
              backup.c_str(), dir.c_str());
  return 0;
}

}  // namespace zt::ztutil
