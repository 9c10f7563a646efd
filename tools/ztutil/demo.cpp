// ztutil demo DIR
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "data/layout.h"
#include "data/package_files.h"
#include "data/record_images.h"
#include "tools/ztutil/demo_firm.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

namespace {

// Marks a directory as written by the demo, so that a second run may
// replace its files; a directory with the package's files but without the
// mark is a firm's own and is never touched.
constexpr const char* kMarkName = "DEMO.TXT";
constexpr const char* kMarkText =
    "Demo installation written by \"ztutil demo\".  Running it again replaces\n"
    "every file here.  Start a report with ZTREST set to this directory and\n"
    "this directory as the current directory.\n";

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool write_whole(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(out);
}

bool make_dirs(const std::string& dir) {
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at != dir.size() && dir[at] != '/') continue;
    std::string part = dir.substr(0, at);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int insert_all(const std::string& path, const std::vector<std::string>& records) {
  size_t failed = 0;
  int status = insert_records(path, records, &failed);
  if (status != 0) return fail("cannot fill " + path + ": " + status_words(status));
  return 0;
}

}  // namespace

int cmd_demo(const Args& args) {
  if (args.size() != 1) return fail("usage: ztutil demo DIR");
  std::string dir = args[0];
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (!make_dirs(dir)) return fail("cannot make the directory " + dir + ": " + std::strerror(errno));
  const bool ours = exists(dir + "/" + kMarkName);
  for (const FileDefinition& def : package_file_definitions())
    if (!ours && exists(dir + "/" + def.kind))
      return fail(dir + " already holds the package's file " + def.kind +
                  " and is not a demo directory; choose an empty directory");

  if (!write_whole(dir + "/" + kMarkName, kMarkText)) return fail("cannot write in " + dir);
  for (const FileDefinition& def : package_file_definitions()) {
    int status = create_package_file(dir + "/" + def.kind, def.kind, true);
    if (status != 0) return fail("cannot create " + dir + "/" + def.kind + ": " + status_words(status));
  }

  DemoFirm firm = make_demo_firm();
  std::vector<std::string> headers, details, ar, locations, directors;
  for (const CaseSpec& c : firm.cases) {
    headers.push_back(case_header_record(c));
    details.push_back(case_detail_record(c));
  }
  for (const ArSpec& a : firm.receivables) ar.push_back(ar_record(a));
  for (const LocationSpec& l : firm.locations) locations.push_back(location_record(l));
  for (const DirectorSpec& d : firm.directors) directors.push_back(director_record(d));
  if (insert_all(dir + "/zt1", headers) || insert_all(dir + "/zt2", details) || insert_all(dir + "/ar", ar) ||
      insert_all(dir + "/info", locations) || insert_all(dir + "/fd", directors))
    return 1;

  std::string workstation(workstation::kLength, '\0');
  for (const auto& [slot, entry] : firm.printer_list) set_workstation_entry(&workstation, slot, entry);
  std::string printers;
  for (const PrinterDefSpec& p : firm.printers) printers += printer_def_record(p);
  if (!write_whole(dir + "/info.000", workstation)) return fail("cannot write " + dir + "/info.000");
  if (!write_whole(dir + "/zt.prn", printers)) return fail("cannot write " + dir + "/zt.prn");
  for (const auto& [name, content] : firm.text_files)
    if (!write_whole(dir + "/" + name, content)) return fail("cannot write " + dir + "/" + name);

  size_t contracts = 0;
  for (const CaseSpec& c : firm.cases) contracts += c.contract_date != 0;
  std::printf("demo firm written to %s: %zu locations, %zu cases (%zu preneed contracts), "
              "%zu A/R transactions, %zu directors\n",
              dir.c_str(), firm.locations.size(), firm.cases.size(), contracts, firm.receivables.size(),
              firm.directors.size());
  return 0;
}

}  // namespace zt::ztutil
