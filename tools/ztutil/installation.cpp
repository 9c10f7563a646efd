/*
 * Fills a directory with an installation in independent steps that the caller puts in order. The
 * package's data files go through the record manager, so they may live on a database server, while
 * the printer and text files are plain files on disk. Nothing is rolled back: a step stops at its
 * first failure and leaves what it has already written.
 */
#include "tools/ztutil/installation.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "data/layout.h"
#include "data/package_files.h"
#include "platform/recmgr/data_file.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

namespace {

constexpr const char* kWorkstationFile = "info.000";
constexpr const char* kPrinterFile = "zt.prn";

// Closing before the test flushes the buffer, so a full disk shows up in the result; a failed open
// leaves the stream failed too.
bool write_whole(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  out.close();
  return static_cast<bool>(out);
}

int write_file(const std::string& path, const std::string& content) {
  return write_whole(path, content) ? 0 : fail("cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace

std::string directory_argument(const std::string& arg) {
  // "/data//" becomes "/data", and "///" becomes "/"; an empty argument stays empty.
  std::string dir = arg;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

bool path_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

int make_directory(const std::string& dir) {
  // Each prefix that ends before a slash or at the end is made in turn: "/srv/demo" gives "/srv",
  // then "/srv/demo". Starting at 1 keeps a leading slash from yielding an empty name.
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at != dir.size() && dir[at] != '/') continue;
    std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
      return fail("cannot make the directory " + part + ": " + std::strerror(errno));
  }
  // EEXIST is also what mkdir reports for a plain file of that name, so the final path is checked
  // here. An empty `dir` skips the loop and is refused here.
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return fail(dir + " is not a directory");
  return 0;
}

// Whether the firm has the data file, on disk or on the database server (a
// server that cannot say is taken as holding it: nothing is replaced).
bool data_file_present(const std::string& path) {
  bool present = false;
  return data_file_exists(path, &present) != 0 || present;
}

std::string installation_file_in(const std::string& dir) {
  for (const FileDefinition& def : package_file_definitions())
    if (data_file_present(dir + "/" + def.kind)) return def.kind;
  for (const char* name : {kWorkstationFile, kPrinterFile})
    if (path_exists(dir + "/" + name)) return name;
  return "";
}

int create_data_files(const std::string& dir, bool replace) {
  for (const FileDefinition& def : package_file_definitions()) {
    int status = create_package_file(dir + "/" + def.kind, def.kind, replace);
    if (status != 0) return fail("cannot create " + dir + "/" + def.kind + ": " + status_words(status));
  }
  return 0;
}

int insert_all(const std::string& path, const std::vector<std::string>& records) {
  size_t failed = 0;
  int status = insert_records(path, records, &failed);
  if (status != 0) return fail("cannot fill " + path + ": " + status_words(status));
  return 0;
}

int write_printer_files(const std::string& dir, const std::vector<PrinterDefSpec>& printers,
                        const std::vector<std::pair<int, PrinterEntrySpec>>& printer_list) {
  // Starts as zero bytes over the whole length, so slots missing from `printer_list` stay zero.
  std::string workstation(workstation::kLength, '\0');
  for (const auto& [slot, entry] : printer_list) set_workstation_entry(&workstation, slot, entry);
  std::string records;
  // Records are joined without separators, so their order in `printers` sets their numbers.
  for (const PrinterDefSpec& p : printers) records += printer_def_record(p);
  if (write_file(dir + "/" + kWorkstationFile, workstation) != 0) return 1;
  return write_file(dir + "/" + kPrinterFile, records);
}

int write_text_files(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [name, content] : files)
    if (write_file(dir + "/" + name, content) != 0) return 1;
  return 0;
}

}  // namespace zt::ztutil
