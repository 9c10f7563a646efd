// ztutil setup DIR
#include <cstdio>

#include "data/record_images.h"
#include "tools/ztutil/demo_firm.h"
#include "tools/ztutil/installation.h"
#include "tools/ztutil/ztutil.h"

namespace zt::ztutil {

namespace {

// Holds the notes file name in one place: the name is used for writing the file and again in the
// closing message.
constexpr const char* kNotesName = "SETUP.TXT";
constexpr const char* kNotesText =
    "Installation written by \"ztutil setup\".\n"
    "\n"
    "The data files are empty but for one location record, \"LOCATION 1\",\n"
    "which the reports need to start; replace it with the firm's locations\n"
    "(ztutil load info SEQFILE into a fresh info file).\n"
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

// Carries only a name, so output sent to this printer gets no control codes from the definition.
PrinterDefSpec plain_text_printer() {
  PrinterDefSpec p;
  p.name = "Plain text";
  return p;  // no set-up strings, no end string
}

}  // namespace

// Each step returns 1 as soon as it fails, and this function does not undo the steps before it.
int cmd_setup(const Args& args) {
  if (args.size() != 1) return fail("usage: ztutil setup DIR");
  const std::string dir = directory_argument(args[0]);
  if (make_directory(dir) != 0) return 1;
  // Has to come before the first write: create_data_files makes zt1, one of the names this check
  // refuses.
  const std::string held = installation_file_in(dir);
  if (!held.empty())
    return fail(dir + " already holds the package's file " + held + "; choose an empty directory");

  if (create_data_files(dir, false) != 0) return 1;
  // The only record setup inserts, so info counts 1 record and the other data files 0.
  LocationSpec first;
  first.name = "LOCATION 1";
  first.state = "";
  if (insert_all(dir + "/info", {location_record(first)}) != 0) return 1;

  // Only the plain-text printer is given kinds here; the other two keep the default of
  // PrinterEntrySpec.
  PrinterEntrySpec plain, dot_matrix, laser;
  plain.printer_no = 0;
  plain.port = "LPT1:";
  plain.kinds = "DFRE";
  dot_matrix.printer_no = 1;
  dot_matrix.port = "LPT2:";
  laser.printer_no = 2;
  laser.port = "LPT3:";
  // The numbers 0, 1 and 2 follow the order of the definitions in the first list, so reorder both
  // lists together.
  if (write_printer_files(dir, {plain_text_printer(), demo_dot_matrix_printer(), demo_laser_printer()},
                          {{0, plain}, {1, dot_matrix}, {2, laser}}) != 0)
    return 1;
  // The notes are written last, and only when the definition files went through.
  if (write_text_files(dir, demo_definition_files()) != 0 || write_text_files(dir, {{kNotesName, kNotesText}}) != 0)
    return 1;
  std::printf("empty installation written to %s (see %s/%s)\n", dir.c_str(), dir.c_str(), kNotesName);
  return 0;
}

}  // namespace zt::ztutil
