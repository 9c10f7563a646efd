// ztutil load FILE SEQFILE, and the insertion path of ztutil import
//
// All records or none: the input is read record by record (never whole,
// so that memory stays the same whatever its size), each record is
// checked and inserted, all in one transaction, which a failure or a killed
// process leaves unmade; readers see the file before or after it, never in
// between.  A missing file is built under a temporary name in a private
// directory beside it and renamed into place at the end, so that a failed
// load leaves no file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "data/package_files.h"
#include "platform/recmgr/data_file.h"
#include "tools/ztutil/load.h"
#include "tools/ztutil/seqfile.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

namespace {

constexpr const char kNothingLoaded[] = "; nothing loaded";

// Opens the sequential file, which must be a regular file or a pipe:
// the descriptor, or -1 after the refusal was printed.
int open_input(const std::string& seq_path) {
  struct stat st;
  if (::stat(seq_path.c_str(), &st) != 0) {
    fail("cannot open " + seq_path + ": " + std::strerror(errno) + kNothingLoaded);
    return -1;
  }
  // A device or a directory is never opened: opening some devices acts on
  // them, and none of them holds a sequential file.
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    fail(seq_path + " is " + kind_of_node(st.st_mode) + ", not a sequential file" + kNothingLoaded);
    return -1;
  }
  int fd = ::open(seq_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    fail("cannot open " + seq_path + ": " + std::strerror(errno) + kNothingLoaded);
    return -1;
  }
  if (::fstat(fd, &st) != 0 || (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))) {
    ::close(fd);
    fail(seq_path + " is not a regular file or a pipe" + std::string(kNothingLoaded));
    return -1;
  }
  return fd;
}

// The records of a sequential file, in order.
class SeqSource : public RecordSource {
 public:
  SeqSource(int input, std::string seq_path)
      : reader_([input](char* buf, size_t n) { return ::read(input, buf, n); }), seq_path_(std::move(seq_path)) {}
  Result next(std::string* record) override {
    SeqFault fault;
    SeqReader::Result got = reader_.next(record, &fault);
    if (got == SeqReader::kEnd) return kEnd;
    if (got == SeqReader::kFault) {
      fail(seq_path_ + ": line " + std::to_string(fault.line) + ", byte " + std::to_string(fault.offset) + ": " +
           fault.what + kNothingLoaded);
      return kFault;
    }
    ++count_;
    return kRecord;
  }
  std::string where() const override { return where_of(count_); }
  long mark() const override { return count_; }
  std::string refusal_at(long mark, const std::string& path, int status) const override {
    return path + ": " + where_of(mark) + " refused: " + status_words(status);
  }

 private:
  std::string where_of(long number) const {
    return "record " + std::to_string(number) + " (line " + std::to_string(number) + " of " + seq_path_ + ")";
  }

  SeqReader reader_;
  std::string seq_path_;
  long count_ = 0;
};

// Records handed to the record manager at once inside the load's
// transaction (the database server copies each such batch in a few
// statements), and the bytes at which a batch is handed over sooner.
constexpr size_t kBatchRecords = 2000;
constexpr size_t kBatchBytes = 8u << 20;

// The records of the source into the open file, in order.  The caller
// makes them all or none.  With `inserted` (an engine without
// transactions, whose records the caller may have to take back), or from
// a source that cannot name an earlier record, each record goes in on its
// own; otherwise in batches.  Returns the count, or -1 after the fault was
// printed: the first fault in the order of the input, whether in reading
// or in inserting.
long insert_all(DataFile& file, const FileSpec& spec, RecordSource* source, const std::string& path,
                std::vector<uint32_t>* inserted) {
  std::string record;
  std::vector<char> buf(kMaxSeqRecord);
  const bool variable = (spec.file_flags & kFileVariableLength) != 0;
  long count = 0;
  std::vector<std::string> batch;
  std::vector<long> marks;  // the source's mark of each record of the batch
  size_t batch_bytes = 0;
  // Hands the batch over: false after the refusal of one of its records
  // was printed.
  auto flush = [&]() {
    if (batch.empty()) return true;
    size_t done = 0;
    const int st = file.insert_many(batch, &done);
    if (st != kStatusOk) {
      fail(source->refusal_at(marks[std::min(done, marks.size() - 1)], path, st) + kNothingLoaded);
      return false;
    }
    batch.clear();
    marks.clear();
    batch_bytes = 0;
    return true;
  };
  for (;;) {
    RecordSource::Result got = source->next(&record);
    if (got == RecordSource::kEnd) return flush() ? count : -1;
    // The source printed its fault; a record refused among those before
    // it is told as well.
    if (got == RecordSource::kFault) {
      (void)flush();
      return -1;
    }
    ++count;
    // A record is never cut to the record length nor padded to it: a file
    // of fixed-length records takes exactly that length, a file of
    // variable-length records at least it.
    if (variable ? record.size() < spec.record_length : record.size() != spec.record_length) {
      if (!flush()) return -1;
      fail(source->where() + " is " + std::to_string(record.size()) + " bytes long; the records of " + path +
           " are " + (variable ? "at least " : "") + std::to_string(spec.record_length) + " bytes" + kNothingLoaded);
      return -1;
    }
    if (inserted == nullptr && source->mark() >= 0) {
      batch_bytes += record.size();
      batch.push_back(record);
      marks.push_back(source->mark());
      if ((batch.size() >= kBatchRecords || batch_bytes >= kBatchBytes) && !flush()) return -1;
      continue;
    }
    std::memcpy(buf.data(), record.data(), record.size());
    uint16_t len = static_cast<uint16_t>(record.size());
    int st = file.call(kOpInsert, buf.data(), &len, 0);
    if (st == kStatusOk && inserted != nullptr) {
      uint32_t pos = 0;
      len = sizeof pos;
      st = file.call(kOpGetPosition, &pos, &len, 0);
      if (st == kStatusOk) inserted->push_back(pos);
    }
    if (st != kStatusOk) {
      fail(source->refusal(path, st) + kNothingLoaded);
      return -1;
    }
  }
}

// Removes every record of the open file (inside the caller's transaction).
int remove_all(DataFile& file) {
  std::vector<char> buf(kMaxSeqRecord);
  for (;;) {
    uint16_t len = static_cast<uint16_t>(buf.size());
    int st = file.call(kOpStepFirst, buf.data(), &len, 0);
    if (st == kStatusEndOfFile) return kStatusOk;
    if (st != kStatusOk) return st;
    len = 0;
    if (st = file.call(kOpDelete, buf.data(), &len, 0); st != kStatusOk) return st;
  }
}

// Takes back the records a failed load inserted.
void take_back(DataFile& file, const std::vector<uint32_t>& inserted) {
  std::vector<char> buf(kMaxSeqRecord);
  for (uint32_t p : inserted) {
    std::memcpy(buf.data(), &p, sizeof p);
    uint16_t len = static_cast<uint16_t>(buf.size());
    if (file.call(kOpGetDirect, buf.data(), &len, 0) == kStatusOk) {
      len = 0;
      file.call(kOpDelete, buf.data(), &len, 0);
    }
  }
}

// A control operation of the file's transaction.
int transaction(DataFile& file, int op) {
  char none[1] = {0};
  uint16_t len = 0;
  return file.call(op, none, &len, 0);
}

// The records of the source into the open file, all or none: in one
// transaction, or, on an engine that has none, taking back what went in
// when a record is refused.  `replace` removes the file's records first,
// in the same transaction.  The count, or -1 after the fault was printed
// (the file then holds none of them).
long load_all_or_none(DataFile& file, const FileSpec& spec, RecordSource* source, const std::string& path,
                      bool replace) {
  int st = transaction(file, kOpBeginTransaction);
  if (st == kStatusInvalidOperation) {
    if (replace) {
      fail("cannot replace the records of " + path + " without a transaction; nothing loaded");
      return -1;
    }
    std::vector<uint32_t> inserted;
    long count = insert_all(file, spec, source, path, &inserted);
    if (count < 0) take_back(file, inserted);
    return count;
  }
  if (st != kStatusOk) {
    fail("cannot load " + path + ": " + status_words(st) + kNothingLoaded);
    return -1;
  }
  if (replace && (st = remove_all(file)) != kStatusOk) {
    (void)transaction(file, kOpAbortTransaction);
    fail("cannot replace the records of " + path + ": " + status_words(st) + kNothingLoaded);
    return -1;
  }
  long count = insert_all(file, spec, source, path, nullptr);
  if (count < 0) {
    (void)transaction(file, kOpAbortTransaction);
    return -1;
  }
  if (st = transaction(file, kOpEndTransaction); st != kStatusOk) {
    fail("cannot load " + path + ": " + status_words(st) + kNothingLoaded);
    return -1;
  }
  return count;
}

int load_existing(const std::string& path, RecordSource* source, bool replace) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return fail(path + " is " + kind_of_node(st.st_mode) + ", not a data file" + kNothingLoaded);
  FileSpec spec;
  uint32_t before = 0;
  if (int status = stat_file(path, &spec, &before); status != 0)
    return fail("cannot load " + path + ": " + status_words(status) + kNothingLoaded);
  DataFile file(path, kModeNormal);
  if (file.status() != kStatusOk) return fail("cannot load " + path + ": " + status_words(file.status()) + kNothingLoaded);
  long count = load_all_or_none(file, spec, source, path, replace);
  if (count < 0) return 1;
  if (int status = file.close(); status != 0)
    return fail("cannot load " + path + ": " + status_words(status) + kNothingLoaded);
  std::printf("loaded %ld records into %s\n", count, path.c_str());
  return 0;
}

// Removes a data file built under a temporary name, with the files the
// record manager keeps beside it, and its directory.
void remove_built(const std::string& dir, const std::string& db) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((db + suffix).c_str());
  ::rmdir(dir.c_str());
}

// Puts the built file at `path`, unless something appeared there
// meanwhile.  0, or errno.
int move_into_place(const std::string& built, const std::string& path) {
  if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the no-replace rename: a hard link refuses an
  // existing name as well.
  if (::link(built.c_str(), path.c_str()) != 0) return errno;
  ::unlink(built.c_str());
  return 0;
}

// The definition of the package file a missing `path` is made as (by the
// name it ends in), or nullptr after the refusal was printed.
const FileDefinition* definition_for_new(const std::string& path) {
  const std::string kind = kind_of_path(path);
  const FileDefinition* def = find_package_file(kind);
  if (def == nullptr)
    fail(path + " does not exist and \"" + kind +
         "\" is not one of the package's files; create it first: ztutil create FILE KIND");
  return def;
}

int load_new(const std::string& path, RecordSource* source) {
  const FileDefinition* def = definition_for_new(path);
  if (def == nullptr) return 1;
  const std::string kind = def->kind;
  // A directory of its own, which nobody else can write into, so that no
  // link can be planted under the temporary name.
  std::string dir;
  for (int attempt = 0;; ++attempt) {
    dir = name_beside(path, "load");
    if (::mkdir(dir.c_str(), 0700) == 0) break;
    if (errno != EEXIST || attempt == 100) return fail("cannot create " + path + ": " + std::strerror(errno));
  }
  const std::string db = dir + "/" + kind;
  int status = create_package_file(db, kind, false);
  if (status != 0) {
    remove_built(dir, db);
    return fail("cannot create " + path + ": " + status_words(status));
  }
  long count;
  {
    // Nobody else knows the file yet.
    DataFile file(db, kModeExclusive);
    status = file.status();
    count = status == 0 ? load_all_or_none(file, def->spec, source, path, false) : -1;
    if (status == 0 && count >= 0) status = file.close();
  }
  struct stat st;
  if (status == 0 && count >= 0 && ::stat((db + "-wal").c_str(), &st) == 0 && st.st_size > 0)
    status = kStatusIoError;  // the records are not all in the file itself
  if (count < 0 || status != 0) {
    remove_built(dir, db);
    if (count < 0) return 1;
    return fail("cannot load " + path + ": " + status_words(status) + kNothingLoaded);
  }
  if (int err = move_into_place(db, path); err != 0) {
    remove_built(dir, db);
    return fail("cannot create " + path + ": " + std::strerror(err) + kNothingLoaded);
  }
  remove_built(dir, db);
  std::printf("loaded %ld records into %s\n", count, path.c_str());
  return 0;
}

// A missing file on the database server: built there under a name of its
// own and given its path at the end, so that a failed or killed load
// leaves no file at the path.
int load_new_on_server(const std::string& path, RecordSource* source) {
  const FileDefinition* def = definition_for_new(path);
  if (def == nullptr) return 1;
  const std::string kind = def->kind;
  const std::string built = path + ".load-" + std::to_string(::getpid());
  int status = create_package_file(built, kind, true);
  if (status != 0) return fail("cannot create " + path + ": " + status_words(status));
  long count;
  {
    // Nobody else knows the file yet.
    DataFile file(built, kModeExclusive);
    status = file.status();
    count = status == 0 ? load_all_or_none(file, def->spec, source, path, false) : -1;
    if (status == 0 && count >= 0) status = file.close();
  }
  if (count >= 0 && status == 0) status = rename_data_file(built, path);
  if (count < 0 || status != 0) {
    (void)remove_data_file(built);
    if (count < 0) return 1;
    return fail("cannot load " + path + ": " + status_words(status) + kNothingLoaded);
  }
  std::printf("loaded %ld records into %s\n", count, path.c_str());
  return 0;
}

}  // namespace

std::string RecordSource::refusal(const std::string& path, int status) const {
  return path + ": " + where() + " refused: " + status_words(status);
}

int load_records(const std::string& path, RecordSource* source, bool replace) {
  if (data_on_server()) {
    bool exists = false;
    int status = data_file_exists(path, &exists);
    if (status != 0) return fail("cannot load " + path + ": " + status_words(status) + kNothingLoaded);
    return exists ? load_existing(path, source, replace) : load_new_on_server(path, source);
  }
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? load_existing(path, source, replace) : load_new(path, source);
}

int cmd_load(const Args& args) {
  if (args.size() != 2) return fail("usage: ztutil load FILE SEQFILE");
  const std::string& path = args[0];
  const std::string& seq_path = args[1];
  int input = open_input(seq_path);
  if (input < 0) return 1;
  SeqSource source(input, seq_path);
  int status = load_records(path, &source, false);
  ::close(input);
  return status;
}

}  // namespace zt::ztutil
