// ztutil export FILE OUT.csv
//
// The records of a file whose layout the package defines, as a CSV file
// with a header row of the layout's column names, in the order the records
// are stored.  A record holding bytes that its columns cannot carry (text
// after a field's terminating zero, filler that is not zero, a value no
// column type can show) is named in a warning: importing its row would not
// give those bytes back.  The CSV file is written beside OUT and put in its
// place at the end, so that a failed export leaves OUT as it was.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "data/package_files.h"
#include "data/record_columns.h"
#include "print/csv_fields.h"
#include "print/replacement_file.h"
#include "tools/ztutil/plain_records.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

namespace {

constexpr size_t kWarningsShown = 10;

class Exporter {
 public:
  Exporter(const RecordCodec& codec, std::FILE* out, std::string out_path)
      : codec_(codec), out_(out), out_path_(std::move(out_path)) {
    std::vector<std::string> header;
    for (const FlatColumn& c : codec_.columns()) header.push_back(c.name);
    write(csv_record(header));
  }

  // One record; false once a record could not be exported (printed).
  bool add(std::string_view record) {
    if (failed_) return false;
    ++count_;
    if (record.size() != codec_.layout().length) {
      fail("record " + std::to_string(count_) + " is " + std::to_string(record.size()) + " bytes long; a " +
           codec_.layout().title + " record is " + std::to_string(codec_.layout().length) + "; nothing exported");
      failed_ = true;
      return false;
    }
    codec_.to_values(record, &values_, &uncarried_);
    if (!uncarried_.empty() && ++warnings_ <= kWarningsShown)
      std::fprintf(stderr, "ztutil: warning: record %zu (line %zu of %s): %s; its row would not import unchanged\n",
                   count_, count_ + 1, out_path_.c_str(), uncarried_.c_str());
    row_.clear();
    for (size_t i = 0; i < values_.size(); ++i) {
      if (i != 0) row_.push_back(',');
      append_field(values_[i]);
    }
    row_.append("\r\n");
    write(row_);
    return true;
  }

  bool failed() const { return failed_; }
  int write_error() const { return write_errno_; }
  size_t count() const { return count_; }
  size_t warnings() const { return warnings_; }

 private:
  // RFC 4180: a field with a comma, a quote or a line end in quotes, its
  // quotes doubled (as csv_quote writes it, without a string of its own).
  void append_field(const std::string& v) {
    if (v.find_first_of(",\"\r\n") == std::string::npos) {
      row_.append(v);
      return;
    }
    row_.push_back('"');
    for (char ch : v) {
      if (ch == '"') row_.push_back('"');
      row_.push_back(ch);
    }
    row_.push_back('"');
  }

  void write(const std::string& row) {
    if (write_errno_ == 0 && std::fwrite(row.data(), 1, row.size(), out_) != row.size())
      write_errno_ = errno != 0 ? errno : EIO;
  }

  const RecordCodec& codec_;
  std::FILE* out_;
  std::string out_path_;
  std::vector<std::string> values_;
  std::string uncarried_;
  std::string row_;
  size_t count_ = 0, warnings_ = 0;
  bool failed_ = false;
  int write_errno_ = 0;
};

}  // namespace

int export_to_csv(const std::string& path, const std::string& out_path, bool tell) {
  const RecordLayout* layout = find_record_layout(path);
  if (layout == nullptr)
    return fail("the package defines no record layout for " + path +
                "; ztutil save writes its records as a sequential file");
  unsigned mode = 0;
  bool replacing = false;
  if (std::string refused = refusal_of_target(out_path, "a CSV file", "nothing exported", &mode, &replacing);
      !refused.empty())
    return fail(refused);

  std::vector<std::string> plain;
  if (!layout->data_file && !read_plain_records(path, *layout, &plain)) return 1;
  ReplacementFile out;
  if (!out.open(out_path)) return fail("cannot write " + out_path + ": " + std::strerror(errno) + "; nothing exported");
  const RecordCodec codec(*layout);
  Exporter exporter(codec, out.file(), out_path);
  if (layout->data_file) {
    int status = read_records(path, kStoredOrder, [&](std::string_view rec) { exporter.add(rec); });
    if (status != 0) {
      out.abandon();
      return fail("cannot read " + path + ": " + status_words(status) + "; nothing exported");
    }
  } else {
    for (const std::string& r : plain) exporter.add(r);
  }
  if (exporter.failed()) {
    out.abandon();
    return 1;
  }
  if (exporter.write_error() != 0) {
    out.abandon();
    return fail("cannot write " + out_path + ": " + std::strerror(exporter.write_error()) + "; nothing exported");
  }
  if (!out.commit()) return fail("cannot write " + out_path + ": " + std::strerror(errno) + "; nothing exported");
  if (exporter.warnings() > kWarningsShown)
    std::fprintf(stderr, "ztutil: warning: %zu more records hold bytes their columns cannot carry\n",
                 exporter.warnings() - kWarningsShown);
  if (tell) {
    std::printf("exported %zu records of %s to %s", exporter.count(), path.c_str(), out_path.c_str());
    if (exporter.warnings() != 0) std::printf(" (%zu with bytes the columns cannot carry)", exporter.warnings());
    std::printf("\n");
  }
  return 0;
}

int cmd_export(const Args& args) {
  if (args.size() != 2) return fail("usage: ztutil export FILE OUT.csv");
  return export_to_csv(args[0], args[1], true);
}

}  // namespace zt::ztutil
