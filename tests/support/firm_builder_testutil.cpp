/*
 * Collects a test firm's contents in memory and writes them out in one step. The add and set calls
 * touch no disk: they queue encoded records by data file name, patch the workstation image, extend
 * the printer list or store plain text. build() then creates the data files, inserts the queued
 * records and writes the other files, and its dirty flags and emptied queues keep a second call
 * from writing the same things again. The counting, locking and editing methods go to the files
 * through the record manager, so they need a build() first.
 */
#include "tests/support/firm_builder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "data/package_files.h"
#include "platform/recmgr/btrv.h"
#include "platform/recmgr/data_file.h"
#include "tests/support/program_run.h"

namespace zt::test {

// The image has its full length from the start, so the setters can patch fixed offsets without
// resizing it.
FirmBuilder::FirmBuilder() : dir_(make_temp_dir("ztfirm")), workstation_(workstation::kLength, '\0') {}

FirmBuilder::~FirmBuilder() {
  // The name is empty when make_temp_dir failed, and path() would then give names directly under
  // "/".
  if (dir_.empty()) return;
  if (std::getenv("ZT_KEEP_FIRM") != nullptr) {
    std::fprintf(stderr, "firm kept in %s\n", dir_.c_str());
    return;
  }
  // Files on the database server are the firm's too.
  if (data_on_server())
    for (const FileDefinition& def : package_file_definitions()) (void)remove_data_file(path(def.kind));
  remove_tree(dir_);
}

std::string FirmBuilder::path(const std::string& name) const { return dir_ + "/" + name; }

FirmBuilder& FirmBuilder::with_defaults() {
  add_location(LocationSpec{});
  return with_report_printer();
}

FirmBuilder& FirmBuilder::with_report_printer() {
  PrinterEntrySpec e;
  e.printer_no = 0;
  e.port = "LPT1:";
  e.kinds.assign(1, 'R');  // not = "R": a false g++ 12 warning in an optimised build
  set_printer_entry(0, e);
  PrinterDefSpec p;
  p.setup[0] = "<SETUP-D>";
  p.setup[1] = "<SETUP-F>";
  p.setup[2] = "<SETUP-R>";
  p.setup[3] = "<SETUP-E>";
  p.end = "<END>";
  set_printer(0, p);
  return *this;
}

FirmBuilder& FirmBuilder::add_location(const LocationSpec& l) {
  // The spec is encoded now, so changing it after the call has no effect on the queued record.
  pending_["info"].push_back(location_record(l));
  return *this;
}

FirmBuilder& FirmBuilder::set_printer_entry(int slot, const PrinterEntrySpec& e) {
  set_workstation_entry(&workstation_, slot, e);
  workstation_dirty_ = true;
  return *this;
}

FirmBuilder& FirmBuilder::set_enhanced_keyboard(bool on) {
  set_i16(reinterpret_cast<uint8_t*>(workstation_.data()), workstation::enhanced_keyboard, on ? 1 : 0);
  workstation_dirty_ = true;
  return *this;
}

FirmBuilder& FirmBuilder::set_printer(int record_no, const PrinterDefSpec& p) {
  // This must come before the cast to size_t, which would turn -1 into a huge record count.
  if (record_no < 0) return *this;
  // The list only grows. Setting record 2 on an empty list gives three entries, with 0 and 1 all
  // zero, so that record 2 lands in third place when build() joins them without separators.
  if (printers_.size() <= static_cast<size_t>(record_no))
    printers_.resize(static_cast<size_t>(record_no) + 1, std::string(printer_def::kLength, '\0'));
  printers_[static_cast<size_t>(record_no)] = printer_def_record(p);
  printers_dirty_ = true;
  return *this;
}

FirmBuilder& FirmBuilder::add_case(const CaseSpec& c) {
  pending_["zt1"].push_back(case_header_record(c));
  // Without the detail flag the case has a record in zt1 but none in zt2.
  if (c.with_detail) pending_["zt2"].push_back(case_detail_record(c));
  return *this;
}

FirmBuilder& FirmBuilder::add_ar(const ArSpec& a) {
  pending_["ar"].push_back(ar_record(a));
  return *this;
}

FirmBuilder& FirmBuilder::add_director(const DirectorSpec& d) {
  pending_["fd"].push_back(director_record(d));
  return *this;
}

FirmBuilder& FirmBuilder::add_raw(const std::string& file, const std::string& record) {
  pending_[file].push_back(record);
  return *this;
}

FirmBuilder& FirmBuilder::add_file(const std::string& name, const std::string& content) {
  // Adding the same name twice before build() keeps only the later content.
  plain_files_[name] = content;
  return *this;
}

FirmBuilder& FirmBuilder::omit_file(const std::string& file) {
  // This affects only the creation loop; build() still tries to insert records queued under the
  // same name.
  omitted_.insert(file);
  return *this;
}

FirmBuilder& FirmBuilder::set_workstation_name(const std::string& name) {
  workstation_name_ = name;
  workstation_dirty_ = true;
  return *this;
}

bool FirmBuilder::build() {
  bool ok = true;
  for (const FileDefinition& def : package_file_definitions()) {
    if (omitted_.count(def.kind)) continue;
    std::string p = path(def.kind);
    bool exists = false;
    // An existing file is left alone, which keeps the records of an earlier build(). If the check
    // itself fails, creation is tried and reports its own status.
    if (data_file_exists(p, &exists) == 0 && exists) continue;
    int status = create_package_file(p, def.kind, false);
    if (status != 0) {
      ADD_FAILURE() << "creating " << p << ": status " << status;
      ok = false;
    }
  }
  for (auto& [file, records] : pending_) {
    if (records.empty()) continue;
    size_t failed = 0;
    int status = insert_records(path(file), records, &failed);
    if (status != 0) {
      ADD_FAILURE() << "inserting record " << failed << " of " << records.size() << " into " << path(file)
                    << ": status " << status;
      ok = false;
    }
    // Emptied after a failure too, so a later build() does not offer the same records twice.
    records.clear();
  }
  if (workstation_dirty_) {
    if (!write_file(path(workstation_name_), workstation_)) {
      ADD_FAILURE() << "writing " << path(workstation_name_);
      ok = false;
    }
    workstation_dirty_ = false;
  }
  if (printers_dirty_) {
    std::string all;
    // The list is not emptied afterwards: the file is rewritten whole, so changing record 1 later
    // still keeps record 0.
    for (const std::string& r : printers_) all += r;
    if (!write_file(path("zt.prn"), all)) {
      ADD_FAILURE() << "writing " << path("zt.prn");
      ok = false;
    }
    printers_dirty_ = false;
  }
  for (const auto& [name, content] : plain_files_) {
    if (!write_file(path(name), content)) {
      ADD_FAILURE() << "writing " << path(name);
      ok = false;
    }
  }
  plain_files_.clear();
  return ok;
}

long FirmBuilder::record_count(const std::string& file) const {
  FileSpec def;
  uint32_t count = 0;
  if (stat_file(path(file), &def, &count) != 0) return -1;
  return static_cast<long>(count);
}

int FirmBuilder::exclusive_open_status(const std::string& file) const {
  uint8_t pos[kPosBlockSize] = {};
  char name[kKeyBufferSize] = {};
  std::snprintf(name, sizeof name, "%s", path(file).c_str());
  char owner[1] = {0};
  uint16_t len = 0;
  // The no-wait bias makes a locked file answer at once instead of holding up the test.
  int status = BTRV(kOpOpen + kOpNoWaitBias, pos, owner, &len, name, kModeExclusive);
  // Only a successful open is closed, and the caller gets the status of the open even if the close
  // fails.
  if (status == kStatusOk && BTRV(kOpClose, pos, owner, &len, name, 0) != kStatusOk) {
    ADD_FAILURE() << "close " << name;
  }
  return status;
}

void FirmBuilder::edit_record(const std::string& file, std::string_view key,
                              const std::function<bool(uint8_t* record)>& edit) const {
  uint8_t pos[kPosBlockSize] = {};
  char name[kKeyBufferSize] = {};
  std::snprintf(name, sizeof name, "%s", path(file).c_str());
  // 65535 is the largest length a uint16_t can carry.
  std::vector<uint8_t> rec(65535);
  uint8_t key_buf[kKeyBufferSize] = {};
  // A longer key is cut to the buffer, and the bytes after a shorter one stay zero.
  std::memcpy(key_buf, key.data(), key.size() < sizeof key_buf ? key.size() : sizeof key_buf);
  uint16_t len = 0;
  int st = BTRV(kOpOpen, pos, rec.data(), &len, name, kModeNormal);
  if (st != kStatusOk) {
    ADD_FAILURE() << "open " << name << ": " << st;
    return;
  }
  // The open was given length 0; the get needs the buffer's real capacity and replaces it with the
  // record's length, which the update then uses.
  len = static_cast<uint16_t>(rec.size());
  st = BTRV(kOpGetEqual, pos, rec.data(), &len, key_buf, 0);
  if (st == kStatusOk) {
    // Update and delete act on the record the get has just made current in pos, so no other call
    // on pos may come between. When nothing was found, edit is not called and the status is
    // reported below.
    st = edit(rec.data()) ? BTRV(kOpUpdate, pos, rec.data(), &len, key_buf, 0)
                          : BTRV(kOpDelete, pos, rec.data(), &len, key_buf, 0);
  }
  if (st != kStatusOk) ADD_FAILURE() << "edit of a record of " << name << ": " << st;
  // Reached after a failed get or edit as well, so the file is not left open for the next opener.
  if (BTRV(kOpClose, pos, rec.data(), &len, key_buf, 0) != kStatusOk) ADD_FAILURE() << "close " << name;
}

}  // namespace zt::test
