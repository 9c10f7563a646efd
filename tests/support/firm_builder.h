// Builds a firm for end-to-end tests: a fresh temporary directory holding
// the package's data files (created and filled through the real record
// manager), the workstation file info.000, the printer definition file
// zt.prn and any definition files, so that a program started with
// ZTREST=<dir> and cwd=<dir> finds everything in one place.
//
// Usage:
//   FirmBuilder firm;                 // empty directory, nothing written
//   firm.with_defaults();             // one location, one printer
//   firm.add_case({...}).add_ar({...}).add_file("SALES.DAT", "...");
//   firm.build();                     // writes everything added so far
//
// The specs are plain structs; fill them by member assignment (g++ warns
// about designated initializers that leave members out).
//
// build() may be called again after more additions; it appends what was
// added since the last call.  Every failure is a gtest failure (ADD_FAILURE)
// with the path and the record manager status.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/layout.h"
#include "data/record_images.h"

namespace zt::test {

// A packed date from year, month and day.
constexpr PackedDate pdate(int year, int month, int day) {
  return static_cast<PackedDate>(day) | (static_cast<PackedDate>(month) << 8) |
         (static_cast<PackedDate>(year) << 16);
}

using zt::ArSpec;
using zt::CaseSpec;
using zt::DirectorSpec;
using zt::LineSpec;
using zt::LocationSpec;
using zt::PrinterDefSpec;
using zt::PrinterEntrySpec;

class FirmBuilder {
 public:
  // Makes a fresh temporary directory.  It is removed by the destructor
  // unless ZT_KEEP_FIRM is set in the environment (then its path is logged).
  FirmBuilder();
  ~FirmBuilder();
  FirmBuilder(const FirmBuilder&) = delete;
  FirmBuilder& operator=(const FirmBuilder&) = delete;

  const std::string& dir() const { return dir_; }
  // dir() + "/" + name.
  std::string path(const std::string& name) const;

  // A standard small firm: location 1 "TEST FUNERAL HOME" in TN, printer
  // list entry 0 = zt.prn record 0 on LPT1: for kind R, and zt.prn record 0
  // "Test printer" with set-up strings "<SETUP-D>", "<SETUP-F>", "<SETUP-R>",
  // "<SETUP-E>" and end string "<END>".
  FirmBuilder& with_defaults();
  // Printer 0 on LPT1: for reports, set-up strings "<SETUP-D>" ... "<SETUP-E>"
  // and end string "<END>" (the printer part of with_defaults).
  FirmBuilder& with_report_printer();

  FirmBuilder& add_location(const LocationSpec& l);
  // Entry 0..4 of the printer list; the workstation file is written even
  // when no entry is set (all zero).
  FirmBuilder& set_printer_entry(int slot, const PrinterEntrySpec& e);
  FirmBuilder& set_enhanced_keyboard(bool on);
  // Record `record_no` of zt.prn (missing records before it are zero-filled).
  FirmBuilder& set_printer(int record_no, const PrinterDefSpec& p);
  FirmBuilder& add_case(const CaseSpec& c);
  FirmBuilder& add_ar(const ArSpec& a);
  FirmBuilder& add_director(const DirectorSpec& d);
  // A record image inserted as given (e.g. a damaged record); `file` is the
  // data file's name without slash ("zt1", "ar", ...).
  FirmBuilder& add_raw(const std::string& file, const std::string& record);
  // A plain file in the firm's directory (definition files and the like).
  FirmBuilder& add_file(const std::string& name, const std::string& content);
  // Leaves this data file uncreated by build() (to test a missing file).
  FirmBuilder& omit_file(const std::string& file);
  // Workstation file name (default "info.000", e.g. "info.007" for ZTUSER=7).
  FirmBuilder& set_workstation_name(const std::string& name);
  // The 680-byte workstation image, for edits the setters do not cover
  // (written by the next build()).
  std::string& workstation_bytes() { workstation_dirty_ = true; return workstation_; }

  // Writes everything added since the last call: creates the package's data
  // files that do not exist yet (all of the file table, minus omitted ones),
  // inserts the records, writes info.000, zt.prn and the plain files.
  // Returns false (after ADD_FAILURE) on any failure.
  bool build();

  // Number of records in a data file (-1 on failure).
  long record_count(const std::string& file) const;

  // The status an exclusive open of the file gets at once from another
  // opener (85 while this process or another holds it open); the file is
  // closed again when the open succeeded.
  int exclusive_open_status(const std::string& file) const;

  // Changes a record of a built file as another workstation would, through
  // an open of its own: the record whose key 0 equals the bytes of `key` is handed to
  // `edit`, then updated, or deleted when `edit` returns false.  A failure
  // is a gtest failure.
  void edit_record(const std::string& file, std::string_view key,
                   const std::function<bool(uint8_t* record)>& edit) const;

 private:
  std::string dir_;
  std::map<std::string, std::vector<std::string>> pending_;  // file -> records
  std::map<std::string, std::string> plain_files_;
  std::set<std::string> omitted_;
  std::string workstation_name_ = "info.000";
  std::string workstation_;                // 680 bytes
  std::vector<std::string> printers_;      // zt.prn records
  bool workstation_dirty_ = true;
  bool printers_dirty_ = false;
};

}  // namespace zt::test
