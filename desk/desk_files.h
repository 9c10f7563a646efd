// Files of the desk's data folder: written whole and replaced in one step,
// private to the desk's user.
#pragma once

#include <string>

namespace zt::desk {

// Writes `text` to a new file beside `path` (created exclusively, mode
// 0600), syncs it (unless `durable` is false: a file that can be made
// again) and renames it over `path`.  False with *error (naming the path
// and the reason) when any step fails; `path` is then unchanged and no
// temporary stays behind.
bool replace_file(const std::string& path, const std::string& text, std::string* error, bool durable = true);

// The whole file; false when it cannot be read.
bool read_file(const std::string& path, std::string* text);

// Creates the folder (mode 0700) when it is missing.  False with *error
// when it cannot, or when the path is there and not a folder.
bool ensure_private_dir(const std::string& path, std::string* error);

// 32 random bytes as 64 lowercase hex digits (libsodium's generator).
std::string random_token();
// 16 random bytes as 32 lowercase hex digits.
std::string random_id();

// True when the text is `length` lowercase hex digits.
bool is_hex_id(const std::string& text, size_t length);

}  // namespace zt::desk
