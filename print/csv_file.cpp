/*
 * Writes the rows of a run's CSV output and puts the file in place only when it is complete. A
 * failed write is remembered instead of reported, so the report can send rows without checking and
 * learns the outcome at commit. A run begins with start_run_csv and hands the file back to
 * finish_run_csv, which takes ownership and ends it.
 */
#include "print/csv_file.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/screen.h"
#include "print/csv_fields.h"

namespace zt {

namespace {

std::string failure(const char* what, const std::string& path, int err) {
  return std::string(what) + " " + path + ": " + std::strerror(err);
}

}  // namespace

std::unique_ptr<CsvFile> CsvFile::create(const std::string& target, std::string* error) {
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<CsvFile> file(new CsvFile(target));
  if (!file->out_.open(target)) {
    *error = "Can't write the CSV file " + target + ": " + file->out_.error();
    return nullptr;
  }
  return file;
}

void CsvFile::write_row(const std::vector<std::string>& fields) {
  assert(!committed_ && out_.is_open());
  // After the first failure further rows are dropped, which keeps the first error code for the
  // message at commit.
  if (write_errno_ != 0) return;
  const std::string record = csv_record(fields);
  // A short write may leave errno at 0, which would read as no failure, so EIO takes its place.
  if (std::fwrite(record.data(), 1, record.size(), out_.file()) != record.size())
    write_errno_ = errno != 0 ? errno : EIO;
}

bool CsvFile::commit(std::string* error) {
  assert(!committed_ && out_.is_open());
  if (write_errno_ != 0) {
    out_.abandon();
    *error = failure("Can't write the CSV file", target_, write_errno_);
    return false;
  }
  if (!out_.commit()) {
    *error = std::string(out_.rename_failed() ? "Can't replace the CSV file " : "Can't write the CSV file ") +
             target_ + ": " + out_.error();
    return false;
  }
  committed_ = true;
  return true;
}

std::unique_ptr<CsvFile> start_run_csv(bool* refused) {
  *refused = false;
  const char* path = std::getenv("ZTCSV");
  if (!path || !*path) return nullptr;
  std::string error;
  std::unique_ptr<CsvFile> file = CsvFile::create(path, &error);
  if (!file) {
    show_error(error);
    *refused = true;
  }
  return file;
}

bool finish_run_csv(std::unique_ptr<CsvFile> file) {
  // No CSV was requested or it could not be created; either way nothing is left to commit.
  if (!file) return true;
  std::string error;
  if (file->commit(&error)) return true;
  show_error(error);
  return false;
}

}  // namespace zt
