// Writing an installation directory: the package's data files, the
// workstation file info.000, the printer definition file zt.prn and plain
// text files.  Shared by "ztutil demo" and "ztutil setup".  Each function
// prints its error through fail() and returns 1, or returns 0.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/record_images.h"

namespace zt::ztutil {

// The directory with trailing slashes removed ("/" stays).
std::string directory_argument(const std::string& arg);

bool path_exists(const std::string& path);

// Makes the directory and its parents as needed.
int make_directory(const std::string& dir);

// The first file of an installation that `dir` already holds (a data file
// of the package, info.000 or zt.prn), or "" when there is none.
std::string installation_file_in(const std::string& dir);

// Creates every data file of the package in `dir`, empty; `replace`
// replaces files that exist.
int create_data_files(const std::string& dir, bool replace);

// Inserts records into the data file at `path`.
int insert_all(const std::string& path, const std::vector<std::string>& records);

// Writes info.000 (the printer list) and zt.prn (the printers, record 0 first).
int write_printer_files(const std::string& dir, const std::vector<PrinterDefSpec>& printers,
                        const std::vector<std::pair<int, PrinterEntrySpec>>& printer_list);

// Writes each (name, content) as a file in `dir`.
int write_text_files(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace zt::ztutil
