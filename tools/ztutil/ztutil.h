// The data utility's commands.  Each takes the arguments after the command
// name, prints its results on standard output and its errors on standard
// error, and returns the exit status (0, or 1 on any error).
#pragma once

#include <string>
#include <vector>

namespace zt::ztutil {

using Args = std::vector<std::string>;

int cmd_create(const Args& args);
int cmd_load(const Args& args);
int cmd_save(const Args& args);
int cmd_stat(const Args& args);
int cmd_demo(const Args& args);
int cmd_setup(const Args& args);

// "status 30 (not a record manager file)".
std::string status_words(int status);

// Prints "ztutil: <message>" on standard error; returns 1 for the caller
// to pass on as the exit status.
int fail(const std::string& message);

// The kind of a data file named by its path: the base name ("/srv/zt/zt1"
// gives "zt1").
std::string kind_of_path(const std::string& path);

}  // namespace zt::ztutil
