/*
 * Keeps the desk's user list in memory, converts it to and from the lines of the users file, and
 * does the rights checks and password hashing that go with it. load() and save() move the whole
 * list at once; put() and remove() change memory alone, so a change reaches the disk with the next
 * save(). The text forms of the rights are the same ones the parsers accept, which lets a saved
 * list load again. UsersFile does no locking of its own: a caller that shares the file must hold a
 * lock from load() to save().
 */
#include "desk/users_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "desk/desk_files.h"

namespace zt::desk {

namespace {

// Empty parts are kept: "1," gives "1" and "", and an empty text gives one empty part. The callers
// count on this to refuse stray commas and to count the fields of a line.
std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(sep, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? text.size() - start : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

bool sodium_ready() {
  // sodium_init() answers 1 when the library is set up already, so only a negative value is a
  // failure. The static runs it once, even with several threads.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// A hash made once, checked against when the user is unknown so that the
// answer takes the time a real check takes.
const std::string& stand_in_hash() {
  static const std::string hash = hash_password("no such user");
  return hash;
}

}  // namespace

bool DeskUser::may_run_report(std::string_view report) const {
  return all_reports || reports.count(std::string(report)) != 0;
}

bool DeskUser::may_run_location(int location) const {
  if (all_locations) return true;
  return location > 0 && locations.count(location) != 0;
}

// The set sorts the names and drops duplicates, so the text can differ from what was typed:
// "b,a,b" comes back as "a,b".
std::string DeskUser::reports_text() const {
  if (all_reports) return "all";
  std::string out;
  for (const std::string& r : reports) {
    if (!out.empty()) out += ",";
    out += r;
  }
  return out;
}

std::string DeskUser::locations_text() const {
  if (all_locations) return "all";
  std::string out;
  for (int l : locations) {
    if (!out.empty()) out += ",";
    out += std::to_string(l);
  }
  return out;
}

bool valid_user_name(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool alnum = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // The punctuation marks are allowed from the second character on. Tabs and line feeds are
    // refused everywhere, so a name cannot break the line format of the users file.
    if (!alnum && (i == 0 || (c != '.' && c != '_' && c != '-'))) return false;
  }
  return true;
}

bool parse_report_rights(std::string_view text, const std::vector<std::string>& known, DeskUser* user,
                         std::string* error) {
  // The old rights go before the new ones are checked. After a failure the user holds the parts
  // accepted so far, so the caller must discard it.
  user->reports.clear();
  user->all_reports = text == "all";
  if (user->all_reports) return true;
  for (const std::string& part : split(text, ',')) {
    bool found = false;
    for (const std::string& k : known) found = found || k == part;
    if (!found) {
      *error = "unknown report \"" + part + "\" (the reports are";
      for (const std::string& k : known) *error += " " + k;
      *error += ", or all)";
      return false;
    }
    user->reports.insert(part);
  }
  return true;
}

bool parse_location_rights(std::string_view text, DeskUser* user, std::string* error) {
  user->locations.clear();
  user->all_locations = text == "all";
  if (user->all_locations) return true;
  for (const std::string& part : split(text, ',')) {
    int n = 0;
    // At most two characters, all digits, keeps std::stoi from throwing: "07" is read as 7, "007"
    // is refused.
    bool ok = !part.empty() && part.size() <= 2;
    for (char c : part) ok = ok && c >= '0' && c <= '9';
    if (ok) n = std::stoi(part);
    if (!ok || n < 1 || n > 25) {
      *error = "\"" + part + "\" is not a location number (1 to 25, or all)";
      return false;
    }
    user->locations.insert(n);
  }
  return true;
}

std::string hash_password(std::string_view password) {
  if (!sodium_ready()) return std::string();
  // crypto_pwhash_STRBYTES includes the closing zero byte, and the string carries its own salt and
  // limits, so nothing else need be stored to verify it.
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return std::string();
  return out;
}

bool verify_password(const std::string& hash, std::string_view password) {
  if (!sodium_ready()) return false;
  const bool usable = !hash.empty() && hash.size() < crypto_pwhash_STRBYTES &&
                      hash.rfind("$argon2id$", 0) == 0;
  const std::string& checked = usable ? hash : stand_in_hash();
  bool match = crypto_pwhash_str_verify(checked.c_str(), password.data(), password.size()) == 0;
  return usable && match;
}

bool UsersFile::load(std::string* error) {
  users_.clear();
  std::ifstream in(path_);
  if (!in) {
    // No file yet is the normal state before the first user is added.
    if (errno == ENOENT) return true;
    *error = path_ + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Empty lines are skipped but counted, so the number in a message is the one an editor shows.
    if (line.empty()) continue;
    std::vector<std::string> f = split(line, '\t');
    DeskUser u;
    std::string why;
    bool ok = f.size() == 5 && valid_user_name(f[0]) && (f[3] == "admin" || f[3] == "-");
    if (ok) {
      u.name = f[0];
      // Report names are checked when a run is asked for; here any name.
      u.all_reports = f[1] == "all";
      if (!u.all_reports)
        for (const std::string& r : split(f[1], ',')) u.reports.insert(r);
      // The reason in `why` is not passed on; the message names just the line.
      ok = parse_location_rights(f[2], &u, &why);
      u.admin = f[3] == "admin";
      u.password_hash = f[4];
    }
    if (!ok) {
      *error = path_ + ": line " + std::to_string(number) + " is not a user line";
      // One bad line empties the list, so a caller cannot work with, or save, half of the users.
      users_.clear();
      return false;
    }
    users_.push_back(std::move(u));
  }
  return true;
}

bool UsersFile::save(std::string* error) const {
  std::string text;
  for (const DeskUser& u : users_) {
    text += u.name + "\t" + u.reports_text() + "\t" + u.locations_text() + "\t" + (u.admin ? "admin" : "-") +
            "\t" + u.password_hash + "\n";
  }
  return replace_file(path_, text, error);
}

// The pointer leads into the vector: a later put(), remove() or load() can make it invalid.
const DeskUser* UsersFile::find(std::string_view name) const {
  for (const DeskUser& u : users_)
    if (u.name == name) return &u;
  return nullptr;
}

void UsersFile::put(const DeskUser& user) {
  for (DeskUser& u : users_) {
    if (u.name == user.name) {
      u = user;
      return;
    }
  }
  users_.push_back(user);
}

bool UsersFile::remove(std::string_view name) {
  for (auto it = users_.begin(); it != users_.end(); ++it) {
    if (it->name == name) {
      users_.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace zt::desk
