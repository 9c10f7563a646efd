// ztutil: creates, loads, saves and describes the package's data files and
// writes a demo installation; renders captured printer streams.
#include <cstdio>
#include <cstring>
#include <string>

#include "console/program_catalog.h"
#include "tools/ztutil/ztutil.h"
#include "util/program_options.h"

namespace {

// The first line carries no indent because print_usage() writes "usage: " before it; the seven
// spaces on the later lines are the width of that prefix and keep the commands aligned. A new
// command needs an entry here, a description in kHelp and a comparison in main().
constexpr const char* kCommands =
    "ztutil create FILE [KIND]\n"
    "       ztutil load FILE SEQFILE\n"
    "       ztutil save FILE SEQFILE [KEY]\n"
    "       ztutil export FILE OUT.csv\n"
    "       ztutil import [--replace] FILE IN.csv\n"
    "       ztutil columns FILE\n"
    "       ztutil backup DIR DEST\n"
    "       ztutil restore [--replace] DEST DIR\n"
    "       ztutil stat FILE\n"
    "       ztutil demo DIR\n"
    "       ztutil setup DIR\n"
    "       ztutil render IN OUT.pdf|OUT.txt\n";

// Starts with a newline because main() appends it straight to kCommands, which leaves a blank line
// between the two parts. Names are padded to eight characters, the indent of the continuation
// lines.
constexpr const char* kHelp =
    "\n"
    "create  creates an empty data file of the package (KIND: zt1, zt2, ar,\n"
    "        info, fd ...; default the file's base name)\n"
    "load    inserts the records of a sequential file, all or none\n"
    "save    writes every record in the order it is stored, or of KEY\n"
    "export  writes the records as CSV: a header row of named columns, dates\n"
    "        YYYY-MM-DD, amounts with two decimals, text in UTF-8\n"
    "import  adds the rows of such a CSV file, all or none (--replace: instead\n"
    "        of the file's records)\n"
    "columns lists the columns of a file (zt1, zt2, ar, fd, info, info.NNN,\n"
    "        zt.prn) with their types and meanings\n"
    "backup  copies the firm's files in DIR to the new directory DEST while\n"
    "        workstations use them, each data file a checked snapshot\n"
    "restore copies a backup back into DIR (--replace: over a firm's data)\n"
    "stat    prints the record length, the keys and the record count\n"
    "demo    writes a demo firm into DIR\n"
    "setup   writes an empty installation into DIR: the data files, one\n"
    "        location, info.000, zt.prn with three printers, the definition\n"
    "        files to edit, CSV templates of the locations, directors,\n"
    "        printers and workstation to fill in and import (SETUP.TXT)\n"
    "render  writes a printer stream captured earlier (a report printed to a\n"
    "        file) as a PDF or as plain text, by OUT's ending\n";

// Prints the command list alone, without the longer kHelp text, and to stderr so that standard
// output stays free for a command's results.
void print_usage() {
  std::fputs("usage: ", stderr);
  std::fputs(kCommands, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // Static, so the characters behind help.c_str() stay valid until the program ends. One operand
  // has to be a std::string, since two character pointers cannot be added.
  static const std::string help = std::string(kCommands) + kHelp;
  // The program catalog must have an entry named "ztutil", as its summary is read directly from
  // the lookup's result.
  zt::answer_standard_options(argc, argv,
                              {"ztutil", nullptr, zt::find_program("ztutil")->summary, help.c_str()});
  using namespace zt::ztutil;
  // Must come before argv[1] is used and before args is built: with argc at 1, argv + 2 would lie
  // past the end of the range.
  if (argc < 2) {
    print_usage();
    return 1;
  }
  // Holds only what follows the command: "ztutil save ar out.seq 2" gives three entries with "ar"
  // as args[0], and a bare "ztutil save" gives none.
  Args args(argv + 2, argv + argc);
  const char* cmd = argv[1];
  // Names match whole and in lower case only, and the handler's result becomes the exit status.
  // Argument counts are left to the handlers, as in cmd_save() and cmd_render().
  if (std::strcmp(cmd, "create") == 0) return cmd_create(args);
  if (std::strcmp(cmd, "load") == 0) return cmd_load(args);
  if (std::strcmp(cmd, "save") == 0) return cmd_save(args);
  if (std::strcmp(cmd, "stat") == 0) return cmd_stat(args);
  if (std::strcmp(cmd, "demo") == 0) return cmd_demo(args);
  if (std::strcmp(cmd, "setup") == 0) return cmd_setup(args);
  if (std::strcmp(cmd, "render") == 0) return cmd_render(args);
  if (std::strcmp(cmd, "export") == 0) return cmd_export(args);
  if (std::strcmp(cmd, "import") == 0) return cmd_import(args);
  if (std::strcmp(cmd, "columns") == 0) return cmd_columns(args);
  if (std::strcmp(cmd, "backup") == 0) return cmd_backup(args);
  if (std::strcmp(cmd, "restore") == 0) return cmd_restore(args);
  std::fprintf(stderr, "ztutil: unknown command \"%s\"\n", cmd);
  print_usage();
  return 1;
}
