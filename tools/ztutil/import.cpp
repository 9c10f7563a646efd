// ztutil import [--replace] FILE IN.csv
//
// The rows of a CSV file with a header row of column names (any order, every
// column of the layout once) as records of a file whose layout the package
// defines.  All or nothing: a row that does not fit is reported with its
// line, column and reason and nothing is loaded.  Into a data file the rows
// go by the insertion path of "ztutil load", in one transaction; --replace
// removes the file's records in the same transaction.  The plain files
// (info.NNN, zt.prn) are written whole in one step.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "data/package_files.h"
#include "data/record_columns.h"
#include "platform/recmgr/btrv.h"
#include "tools/ztutil/csv_input.h"
#include "tools/ztutil/load.h"
#include "tools/ztutil/plain_records.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

namespace {

constexpr const char kNothingLoaded[] = "; nothing loaded";

// The rows of the CSV file as records of the layout.
class CsvSource : public RecordSource {
 public:
  CsvSource(const RecordCodec& codec, int input, std::string in_path)
      : codec_(codec),
        csv_([input](char* buf, size_t n) { return ::read(input, buf, n); }),
        in_path_(std::move(in_path)) {}

  // Reads the header row; false after the fault was printed.
  bool read_header() {
    std::vector<std::string> names;
    std::string fault;
    CsvInput::Result got = csv_.next(&names, &fault);
    if (got == CsvInput::kFault) return refuse_line(fault);
    if (got == CsvInput::kEnd) {
      fail(in_path_ + " is empty: its first line must name the columns" + std::string(kNothingLoaded));
      return false;
    }
    const auto& columns = codec_.columns();
    std::vector<int> taken(columns.size(), -1);
    field_of_.assign(columns.size(), 0);
    header_ = names;
    for (size_t i = 0; i < names.size(); ++i) {
      int c = codec_.find(names[i]);
      if (c < 0) return refuse_column(i, "unknown column (see ztutil columns " + kind() + ")");
      if (taken[c] >= 0) return refuse_column(i, "the column is named twice");
      taken[c] = static_cast<int>(i);
      field_of_[c] = i;
    }
    for (size_t c = 0; c < columns.size(); ++c)
      if (taken[c] < 0) {
        fail(in_path_ + ": line 1: the column " + columns[c].name + " is missing" + kNothingLoaded);
        return false;
      }
    return true;
  }

  Result next(std::string* record) override {
    std::vector<std::string> fields;
    for (;;) {
      std::string fault;
      CsvInput::Result got = csv_.next(&fields, &fault);
      if (got == CsvInput::kEnd) return kEnd;
      if (got == CsvInput::kFault) {
        refuse_line(fault);
        return kFault;
      }
      // A line left empty (as spreadsheets leave at the end) holds no row.
      if (!(fields.size() == 1 && fields[0].empty())) break;
    }
    if (fields.size() != header_.size()) {
      refuse_line(std::to_string(fields.size()) + " fields, the header names " + std::to_string(header_.size()));
      return kFault;
    }
    values_.resize(field_of_.size());
    for (size_t c = 0; c < field_of_.size(); ++c) values_[c] = fields[field_of_[c]];
    size_t bad = 0;
    std::string reason;
    if (!codec_.from_values(values_, record, &bad, &reason)) {
      // values_ views into `fields`, which stays alive for the message.
      refuse_column(field_of_[bad], reason);
      return kFault;
    }
    return kRecord;
  }

  std::string where() const override { return "line " + std::to_string(csv_.line()) + " of " + in_path_; }

  std::string refusal(const std::string& path, int status) const override {
    if (status != kStatusDuplicateKey) return RecordSource::refusal(path, status);
    return in_path_ + ": line " + std::to_string(csv_.line()) + ": " + unique_key_words() +
           " is already in " + path + " or on an earlier line (a duplicate of a unique key)";
  }

 private:
  std::string kind() const { return codec_.layout().file; }

  // "the name, account_number (column 2)" of every unique key.
  std::string unique_key_words() const {
    const FileDefinition* def = find_package_file(kind());
    std::string words;
    if (def == nullptr) return "the record's key";
    for (const KeyDef& key : def->spec.keys) {
      if (key.duplicates) continue;
      std::string names;
      for (const SpecSegment& s : key.segments) {
        for (size_t c = 0; c < codec_.columns().size(); ++c) {
          if (codec_.columns()[c].offset + 1 == s.position) {
            names += (names.empty() ? "" : ", ") + codec_.columns()[c].name + " (column " +
                     std::to_string(field_of_[c] + 1) + ")";
            break;
          }
        }
      }
      if (!names.empty()) words += (words.empty() ? "a record with the same " : " or the same ") + names;
    }
    return words.empty() ? "the record's key" : words;
  }

  bool refuse_line(const std::string& why) const {
    fail(in_path_ + ": line " + std::to_string(csv_.line() == 0 ? 1 : csv_.line()) + ": " + why + kNothingLoaded);
    return false;
  }
  bool refuse_column(size_t field, const std::string& why) const {
    const std::string name = field < header_.size() ? header_[field] : "";
    fail(in_path_ + ": line " + std::to_string(csv_.line()) + ", column " + std::to_string(field + 1) + " (" + name +
         "): " + why + kNothingLoaded);
    return false;
  }

  const RecordCodec& codec_;
  CsvInput csv_;
  std::string in_path_;
  std::vector<std::string> header_;
  std::vector<size_t> field_of_;  // the CSV field of each column
  std::vector<std::string_view> values_;
};

int open_csv(const std::string& in_path) {
  struct stat st;
  if (::stat(in_path.c_str(), &st) != 0) {
    fail("cannot open " + in_path + ": " + std::strerror(errno) + kNothingLoaded);
    return -1;
  }
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    fail(in_path + " is " + kind_of_node(st.st_mode) + ", not a CSV file" + kNothingLoaded);
    return -1;
  }
  int fd = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) fail("cannot open " + in_path + ": " + std::strerror(errno) + kNothingLoaded);
  return fd;
}

// The rows into a plain file: every row checked, then the file written
// whole.  The rows are added to zt.prn's printers unless `replace`; the
// workstation file holds one record, which only --replace replaces.
int import_plain(const std::string& path, const RecordLayout& layout, CsvSource* source, bool replace) {
  const bool one = std::string(layout.file) == "info.NNN";
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  std::vector<std::string> records;
  if (exists && one && !replace)
    return fail(path + " holds the workstation's one record; --replace replaces it" + std::string(kNothingLoaded));
  if (exists && !replace && !read_plain_records(path, layout, &records)) return 1;
  const size_t before = records.size();
  std::string record;
  for (;;) {
    RecordSource::Result got = source->next(&record);
    if (got == RecordSource::kFault) return 1;
    if (got == RecordSource::kEnd) break;
    if (one && records.size() == 1)
      return fail(source->where() + ": a workstation file holds one record" + std::string(kNothingLoaded));
    records.push_back(record);
  }
  if (one && records.empty()) return fail(source->where() + ": no record for the workstation file" + std::string(kNothingLoaded));
  if (!write_plain_records(path, records)) return 1;
  std::printf("loaded %zu records into %s\n", records.size() - before, path.c_str());
  return 0;
}

}  // namespace

int cmd_import(const Args& args) {
  bool replace = false;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (a == "--replace") replace = true;
    else rest.push_back(a);
  }
  if (rest.size() != 2) return fail("usage: ztutil import [--replace] FILE IN.csv");
  const std::string& path = rest[0];
  const std::string& in_path = rest[1];
  const RecordLayout* layout = find_record_layout(path);
  if (layout == nullptr)
    return fail("the package defines no record layout for " + path + "; ztutil load takes a sequential file" +
                kNothingLoaded);
  const RecordCodec codec(*layout);
  int input = open_csv(in_path);
  if (input < 0) return 1;
  CsvSource source(codec, input, in_path);
  int status = 1;
  if (source.read_header())
    status = layout->data_file ? load_records(path, &source, replace) : import_plain(path, *layout, &source, replace);
  ::close(input);
  return status;
}

}  // namespace zt::ztutil
