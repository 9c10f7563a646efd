// The desk's users: who may log in, which reports and locations each may
// run, and who may see the user pages.  The users file ("users" in the
// desk's data folder) holds one line per user, fields separated by tabs:
//
//   NAME <TAB> REPORTS <TAB> LOCATIONS <TAB> ADMIN <TAB> PASSWORD HASH
//
// REPORTS is "all" or report names separated by commas, LOCATIONS "all" or
// location numbers separated by commas, ADMIN "admin" or "-", and the hash
// an Argon2id string from libsodium (never the password).  The file is
// mode 0600 and replaced in one step (a new file beside it, renamed over).
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zt::desk {

struct DeskUser {
  std::string name;
  bool all_reports = true;
  std::set<std::string> reports;  // when !all_reports
  bool all_locations = true;
  std::set<int> locations;        // when !all_locations
  bool admin = false;
  std::string password_hash;      // Argon2id, as crypto_pwhash_str makes it

  bool may_run_report(std::string_view report) const;
  // `location` 0 means all locations: only a user with every location may.
  bool may_run_location(int location) const;
  std::string reports_text() const;    // "all" or "pnsales,pnmerch"
  std::string locations_text() const;  // "all" or "1,3"
};

// A user name: 1 to 32 of a-z, 0-9, '.', '_', '-', starting with a letter
// or digit.
bool valid_user_name(std::string_view name);

// "all" or a comma-separated list; false (with *error) when a part is not
// one of `known` (reports) or not a location number 1..25 (locations).
bool parse_report_rights(std::string_view text, const std::vector<std::string>& known, DeskUser* user,
                         std::string* error);
bool parse_location_rights(std::string_view text, DeskUser* user, std::string* error);

// Argon2id hash of the password (libsodium's interactive limits); empty when
// libsodium fails (out of memory).
std::string hash_password(std::string_view password);
// True when the password matches the hash.  Takes about as long for a
// hash that is empty or malformed, so a missing user cannot be told apart
// from a wrong password by the time it takes.
bool verify_password(const std::string& hash, std::string_view password);

class UsersFile {
 public:
  explicit UsersFile(std::string path) : path_(std::move(path)) {}

  // Reads the file; a missing file is an empty list.  False with *error
  // for a line that does not parse (its number) or a file that cannot be read.
  bool load(std::string* error);
  // Writes the list to a new file beside the path (0600) and renames it
  // over the path.  False with *error when any step fails; the old file
  // then stays as it was.
  bool save(std::string* error) const;

  const std::vector<DeskUser>& users() const { return users_; }
  const DeskUser* find(std::string_view name) const;
  // Adds or replaces the user of that name.
  void put(const DeskUser& user);
  bool remove(std::string_view name);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::vector<DeskUser> users_;
};

}  // namespace zt::desk
