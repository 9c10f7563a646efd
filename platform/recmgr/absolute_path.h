// A data file's path as one spelling: the name the database server keeps a
// file under must be the same whether a workstation wrote it relative to
// its working directory or in full, or the two would name different files.
#pragma once

#include <string>

namespace zt {

// `path` made absolute as the operating system resolves it: a relative path
// is taken from the working directory; "." and empty components are
// dropped and ".." takes back the component before it (never above "/").
// An absolute path keeps its meaning and loses only those spellings.
// When the working directory cannot be read, a relative path is returned
// as it stands.
std::string absolute_path(const std::string& path);

}  // namespace zt
