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
int cmd_render(const Args& args);
int cmd_export(const Args& args);
int cmd_import(const Args& args);
int cmd_columns(const Args& args);
int cmd_backup(const Args& args);
int cmd_restore(const Args& args);

// Exports the file at `path` as CSV to `out_path` (ztutil export); with
// `tell`, the count is printed.  The exit status.
int export_to_csv(const std::string& path, const std::string& out_path, bool tell);

// "status 30 (not a record manager file)".
std::string status_words(int status);

// Prints "ztutil: <message>" on standard error; returns 1 for the caller
// to pass on as the exit status.
int fail(const std::string& message);

// The kind of a data file named by its path: the base name ("/srv/zt/zt1"
// gives "zt1").
std::string kind_of_path(const std::string& path);

// A name for a temporary file or directory in the directory of `path`,
// unique to this process and call: "<dir>/.<base>.<what>-<pid>-<n>".
// Nothing is made; the caller creates it exclusively.
std::string name_beside(const std::string& path, const char* what);

// Why a file the utility writes (`what`: "a sequential file") may not
// replace what stands at `path` ("" when it may): a data file, on disk or
// on the server, a directory, a device or a symbolic link is never
// overwritten; the refusal ends with `nothing` ("nothing saved").
// `*mode` gets the permissions of a file it replaces, `*exists` whether
// there is one.
std::string refusal_of_target(const std::string& path, const char* what, const char* nothing, unsigned* mode,
                              bool* exists);

// What stands at `path` in words ("a directory", "a symbolic link", "a
// device", ...), for refusals; the path is never followed.
std::string kind_of_node(unsigned mode);

}  // namespace zt::ztutil
