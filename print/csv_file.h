// A CSV file written beside its target and put in its place only when the
// report that writes it has ended: the rows go to a replacement file in the
// target's directory (print/replacement_file), which is synced and renamed
// over the target at commit.  Until then, and
// whenever the run ends without commit (an aborted report), the previous
// file stays exactly as it was and the temporary file is removed.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "print/replacement_file.h"

namespace zt {

class CsvFile {
 public:
  // Creates the temporary file for `target`.  nullptr with a sentence in
  // *error when it cannot be created or when the target is a directory.
  static std::unique_ptr<CsvFile> create(const std::string& target, std::string* error);

  CsvFile(const CsvFile&) = delete;
  CsvFile& operator=(const CsvFile&) = delete;
  // Removes the temporary file unless the file was committed.
  ~CsvFile() = default;

  // One record: the fields (UTF-8) quoted as RFC 4180 asks, separated by
  // commas, ended by CR LF.
  void write_row(const std::vector<std::string>& fields);

  // Writes out, syncs and renames the temporary file over the target.
  // False with a sentence in *error when any write failed or the rename
  // did not happen; the target is then unchanged.  Called once.
  bool commit(std::string* error);

  const std::string& target() const { return target_; }
  // The temporary file's path (for tests).
  const std::string& temporary_path() const { return out_.temporary_path(); }

 private:
  explicit CsvFile(std::string target) : target_(std::move(target)) {}

  std::string target_;
  ReplacementFile out_;
  int write_errno_ = 0;  // first failure of a write, 0 when none
  bool committed_ = false;
};

// The CSV file of this run, named by ZTCSV: nullptr when ZTCSV is unset or
// empty, and when the file cannot be created (the operator has been shown
// why; the report then prints without it).  *refused is set in that last
// case: a run without an operator ends there, since nobody would read the
// message and the missing file would pass for a success.
std::unique_ptr<CsvFile> start_run_csv(bool* refused);
// The run's report has ended: commits the file; a failure is shown to the
// operator, the previous file then stays, and the answer is false.
bool finish_run_csv(std::unique_ptr<CsvFile> file);

}  // namespace zt
