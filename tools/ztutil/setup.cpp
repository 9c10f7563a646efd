// ztutil setup DIR
//
// An empty installation, with a CSV template beside each file that a firm
// fills in for itself: its locations, directors, printers and workstation.
#include <cstdio>

#include "data/record_images.h"
#include "tools/ztutil/demo_firm.h"
#include "tools/ztutil/installation.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

namespace {

constexpr const char* kNotesName = "SETUP.TXT";

// The templates written beside the files: each file's CSV, with the header
// row of its columns and the records setup wrote.
struct Template {
  const char* file;
  const char* csv;
};
constexpr Template kTemplates[] = {
    {"info", "locations.csv"},
    {"fd", "directors.csv"},
    {"info.000", "workstation.csv"},
    {"zt.prn", "printers.csv"},
};

std::string notes(const std::string& dir) {
  return "Installation written by \"ztutil setup\" in " + dir + ".\n"
         "\n"
         "The data files are empty but for one location record, \"LOCATION 1\",\n"
         "which the reports need to start.  Enter the firm's own settings in a\n"
         "spreadsheet, without writing any record by hand:\n"
         "\n"
         "1. Open locations.csv.  It has one row per location, numbered from 1 in\n"
         "   the column \"location\"; replace LOCATION 1 and add a row for each\n"
         "   other location (at most 25).  loc_name is the location's name (40\n"
         "   characters are used; location 1's name heads every page as the\n"
         "   firm's), loc_address1 and loc_address2 its address lines, state its\n"
         "   two-letter state code, which chooses the sales tax rules of the\n"
         "   preneed reports; tax1_rate and tax2_rate are percent (7.25 for\n"
         "   7.25 %), tax1_exemption and tax2_item_limit amounts (1600.00), and\n"
         "   credits_as_allowances Y or N.\n"
         "2. Open directors.csv and add a row per funeral director: initials (up\n"
         "   to 3 characters, as the cases name the director) and director_name.\n"
         "3. printers.csv holds the printers of zt.prn, one row each, numbered\n"
         "   from 0 in their order: the name and the set-up strings, written\n"
         "   with \\e for ESC and \\xNN for any other control code (\\e@\\x0f).\n"
         "   workstation.csv is the workstation file info.000: for each of its\n"
         "   five printers, the printer's number in zt.prn, its port (LPT1: to\n"
         "   LPT3:) and the kinds of output (letters of DFRE) it is the default\n"
         "   for.\n"
         "4. Save each as CSV (UTF-8), keeping the header row, and import it:\n"
         "\n"
         "       ztutil import --replace " + dir + "/info locations.csv\n"
         "       ztutil import " + dir + "/fd directors.csv\n"
         "       ztutil import --replace " + dir + "/zt.prn printers.csv\n"
         "       ztutil import --replace " + dir + "/info.000 workstation.csv\n"
         "\n"
         "   A row that does not fit (a name longer than its field, a date or an\n"
         "   amount that is none) is reported with its line and column, and\n"
         "   nothing of that file is loaded: correct it and import again.  Every\n"
         "   column is listed with its meaning by \"ztutil columns info\" (fd,\n"
         "   zt.prn, info.000) and in the manual page zt-columns(5).\n"
         "\n"
         "Cases, case details and A/R transactions from a spreadsheet or another\n"
         "system go in the same way (ztutil columns zt1, zt2, ar):\n"
         "\n"
         "       ztutil import " + dir + "/zt1 cases.csv\n"
         "\n"
         "zt.prn holds three printers: 0 a plain-text printer (no control codes),\n"
         "1 an ESC/P dot-matrix printer, 2 a PCL laser printer.  The workstation\n"
         "file info.000 lists them on LPT1:, LPT2: and LPT3:; the plain-text\n"
         "printer on LPT1: is the default for every kind of output.  Set ZTLPT1 to\n"
         "ZTLPT3 to a file, a device or |command.\n"
         "\n"
         "The report definition files (*.DAT, *.HST) are the demo firm's; edit them\n"
         "to the firm's chart of accounts.  Start a report with ZTREST set to this\n"
         "directory and this directory as the current directory.\n";
}

// Carries only a name, so output sent to this printer gets no control codes from the definition.
PrinterDefSpec plain_text_printer() {
  PrinterDefSpec p;
  p.name = "Plain text";
  return p;  // no set-up strings, no end string
}

}  // namespace

int cmd_setup(const Args& args) {
  if (args.size() != 1) return fail("usage: ztutil setup DIR");
  const std::string dir = directory_argument(args[0]);
  if (make_directory(dir) != 0) return 1;
  const std::string held = installation_file_in(dir);
  if (!held.empty())
    return fail(dir + " already holds the package's file " + held + "; choose an empty directory");
  for (const Template& t : kTemplates)
    if (path_exists(dir + "/" + t.csv)) return fail(dir + " already holds " + t.csv + "; choose an empty directory");

  if (create_data_files(dir, false) != 0) return 1;
  LocationSpec first;
  first.name = "LOCATION 1";
  first.state = "";
  if (insert_all(dir + "/info", {location_record(first)}) != 0) return 1;

  PrinterEntrySpec plain, dot_matrix, laser;
  plain.printer_no = 0;
  plain.port = "LPT1:";
  plain.kinds = "DFRE";
  dot_matrix.printer_no = 1;
  dot_matrix.port = "LPT2:";
  laser.printer_no = 2;
  laser.port = "LPT3:";
  if (write_printer_files(dir, {plain_text_printer(), demo_dot_matrix_printer(), demo_laser_printer()},
                          {{0, plain}, {1, dot_matrix}, {2, laser}}) != 0)
    return 1;
  if (write_text_files(dir, demo_definition_files()) != 0 || write_text_files(dir, {{kNotesName, notes(dir)}}) != 0)
    return 1;
  for (const Template& t : kTemplates)
    if (export_to_csv(dir + "/" + t.file, dir + "/" + t.csv, false) != 0) return 1;
  std::printf("empty installation written to %s (see %s/%s)\n", dir.c_str(), dir.c_str(), kNotesName);
  return 0;
}

}  // namespace zt::ztutil
