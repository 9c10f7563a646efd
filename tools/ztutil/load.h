// The one insertion path of the data utility: "ztutil load" feeds it the
// records of a sequential file, "ztutil import" those of a CSV file.  All
// records or none: they go in within one transaction, which a refused
// record or a killed process leaves unmade; a missing file is built aside
// and put at its path only when every record went in.
#pragma once

#include <string>

namespace zt::ztutil {

// Records for a load, one at a time, so that memory stays the same
// whatever the size of the input.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  enum Result { kRecord, kEnd, kFault };
  // The next record into `*record`; kEnd after the last; kFault after the
  // fault was printed (with "; nothing loaded").
  virtual Result next(std::string* record) = 0;
  // The last record in words, for messages: "record 5 (line 5 of x.seq)".
  virtual std::string where() const = 0;
  // Why the record manager refused the last record (status `status`), in
  // words; the data file is `path`.
  virtual std::string refusal(const std::string& path, int status) const;
  // A mark of the last record (its number, its line), for a refusal found
  // after later records were read: the load hands records over in batches
  // when the source can name an earlier one.  -1 (the default): it cannot,
  // and each record goes in before the next is read.
  virtual long mark() const { return -1; }
  // As refusal(), of the record that had the mark `mark`.
  virtual std::string refusal_at(long mark, const std::string& path, int status) const {
    (void)mark;
    return refusal(path, status);
  }
};

// Loads every record of `source` into the data file at `path`, creating
// it when it does not exist; `replace` removes the file's records first,
// in the same transaction.  Prints the outcome; the exit status.
int load_records(const std::string& path, RecordSource* source, bool replace);

}  // namespace zt::ztutil
