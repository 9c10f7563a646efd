// ztdesk: the report desk.  Serves the firm's reports to the office's
// browsers, and manages the desk's users.
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "desk/audit_log.h"
#include "desk/desk_files.h"
#include "desk/desk_message.h"
#include "desk/desk_server.h"
#include "desk/report_catalog.h"
#include "desk/users_file.h"
#include "util/program_options.h"

namespace zt::desk {
namespace {

constexpr const char* kUsage =
    "ztdesk [--firm DIR] [--data DIR] [--listen ADDR:PORT | --socket PATH]\n"
    "              [--tls-cert FILE --tls-key FILE] [--keep-days N] [--max-runs N]\n"
    "              [--time-limit SECONDS] [--programs DIR]\n"
    "       ztdesk user add NAME [--reports all|LIST] [--locations all|LIST] [--admin] [--firm DIR] [--data DIR]\n"
    "       ztdesk user passwd NAME [--firm DIR] [--data DIR]\n"
    "       ztdesk user remove NAME [--firm DIR] [--data DIR]\n"
    "       ztdesk user list [--firm DIR] [--data DIR]\n"
    "\n"
    "Serves the firm's reports to the office's browsers on 127.0.0.1:8480 (or\n"
    "ADDR:PORT, or a Unix socket for a reverse proxy), over TLS when given a\n"
    "certificate and its key.  DIR is the firm's working directory (zt.prn and\n"
    "the definition files; default: the current directory); the data settings\n"
    "(ZTREST, ZTSERVER ...) come from the environment as for the programs.  The\n"
    "desk keeps its users, audit log and runs in its data folder (default:\n"
    "desk/ in the firm's directory), each run's documents for --keep-days days\n"
    "(default 90).  At most --max-runs reports run at once (default 2; the\n"
    "others wait), each for at most --time-limit seconds (default 600).\n"
    "\n"
    "The user commands read the password from the terminal, or from the first\n"
    "line of standard input when it is not a terminal.\n";

constexpr ProgramAbout kAbout{"ztdesk", nullptr, "the report desk: the firm's reports in the office's browsers",
                              kUsage};

// Status 2 stands for a wrong command line; failures in the work itself return 1.
int usage_error(const std::string& why) {
  desk_message(why);
  std::fputs((std::string("Usage: ") + kUsage).c_str(), stderr);
  return 2;
}

// realpath() works for existing paths only. A path still to be created is put behind the current
// directory as it stands: "desk" in /srv/firm becomes "/srv/firm/desk", with any ".." left in. If
// the current directory cannot be found either, the path comes back unchanged.
std::string absolute(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) != nullptr) return buf;
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + path : path;
}

bool parse_number(const std::string& text, int low, int high, int* out) {
  // Nine digits at most stay below the largest int, so atoi() cannot overflow. Signs and blanks
  // are refused by the loop, and *out is written only on success.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  int n = std::atoi(text.c_str());
  if (n < low || n > high) return false;
  *out = n;
  return true;
}

std::string program_dir() {
  char buf[PATH_MAX];
  // readlink() adds no closing zero byte, so the string is built from the length it returns. For
  // /usr/local/bin/ztdesk the answer is "/usr/local/bin".
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "/usr/bin";
  std::string path(buf, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/'));
}

// The password from the terminal (twice, not shown) or standard input's
// first line.  False with *error.
bool read_password(const std::string& user, std::string* out, std::string* error) {
  if (!::isatty(0)) {
    if (!std::getline(std::cin, *out)) {
      *error = "no password on standard input";
      return false;
    }
    // Input piped from a file with CR LF line ends would otherwise make the carriage return part
    // of the password.
    if (!out->empty() && out->back() == '\r') out->pop_back();
  } else {
    termios old {};
    ::tcgetattr(0, &old);
    termios quiet = old;
    // Only the echo is turned off; line editing such as backspace still works. The saved settings
    // are put back before the two entries are compared, so a mismatch also leaves the terminal
    // showing input again.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    std::string again;
    std::fprintf(stderr, "Password for %s: ", user.c_str());
    ::tcsetattr(0, TCSAFLUSH, &quiet);
    std::getline(std::cin, *out);
    // The Enter key was not echoed, so the line feed has to be printed here.
    std::fprintf(stderr, "\nThe same password again: ");
    std::getline(std::cin, again);
    ::tcsetattr(0, TCSAFLUSH, &old);
    std::fprintf(stderr, "\n");
    if (*out != again) {
      *error = "the two passwords differ; nothing was changed";
      return false;
    }
  }
  // The limits hold for both ways of input, and are checked before any hashing is done.
  if (out->size() < 8 || out->size() > 1024) {
    *error = "a password has 8 to 1024 characters; nothing was changed";
    return false;
  }
  return true;
}

// An empty `data` means it was not given. The default is worked out after all options are read, so
// --firm and --data can come in either order.
struct Common {
  std::string firm = ".";
  std::string data;  // default firm/desk
};

// Runs one user command; a[0] is the word "user" itself, a[1] the verb. The options are checked
// first, then the data folder is locked, the list loaded, changed in memory and saved, and the
// change logged last. Any failure before the save leaves the users file as it was.
int user_command(const std::vector<std::string>& a) {
  if (a.size() < 2) return usage_error("user: say add, passwd, remove or list");
  const std::string verb = a[1];
  std::string name;
  size_t i = 2;
  if (verb != "list") {
    // A word starting with "--" in the name's place is taken as an option, so "user add --admin"
    // reports a missing name.
    if (a.size() < 3 || a[2].rfind("--", 0) == 0) return usage_error("user " + verb + ": the user's name is missing");
    name = a[2];
    i = 3;
    if (!valid_user_name(name))
      return usage_error("\"" + name +
                         "\" is not a user name: 1 to 32 of a-z, 0-9, '.', '_' and '-', starting with a letter or digit");
  }
  if (verb != "add" && verb != "passwd" && verb != "remove" && verb != "list")
    return usage_error("user: say add, passwd, remove or list, not \"" + verb + "\"");
  Common c;
  std::string reports = "all", locations = "all";
  bool admin = false;
  for (; i < a.size(); ++i) {
    const std::string& o = a[i];
    // An option without its value, or one that does not belong to the verb, falls through to the
    // last branch: "user passwd mary --admin" is refused.
    bool has_value = i + 1 < a.size();
    if (o == "--firm" && has_value) c.firm = a[++i];
    else if (o == "--data" && has_value) c.data = a[++i];
    else if (o == "--reports" && has_value && verb == "add") reports = a[++i];
    else if (o == "--locations" && has_value && verb == "add") locations = a[++i];
    else if (o == "--admin" && verb == "add") admin = true;
    else return usage_error("user " + verb + ": unknown or incomplete option \"" + o + "\"");
  }
  const std::string firm = absolute(c.firm);
  const std::string data = c.data.empty() ? firm + "/desk" : absolute(c.data);
  std::string error;
  // The folder must exist before the lock file can be created in it.
  if (!ensure_private_dir(data, &error)) {
    desk_message(error);
    return 1;
  }
  // One user command at a time changes the file.
  int lock = ::open((data + "/users.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // flock() waits until another command is done. The lock covers everything from load to save;
  // otherwise two commands could read the same list and the later save would undo the earlier one.
  // It sits on a file of its own because save() renames a new file over "users", and a lock on the
  // old file would not hold back a command that opens the new one. The descriptor stays open, and
  // the system drops the lock when the process ends.
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    desk_message(data + "/users.lock: " + std::strerror(errno));
    return 1;
  }
  UsersFile users(data + "/users");
  if (!users.load(&error)) {
    desk_message(error);
    return 1;
  }
  AuditLog audit(data + "/audit.log");
  // USER can be unset, for example in a scheduled job; the log then gets the numeric user id.
  const char* by = std::getenv("USER");
  const std::string who = by != nullptr ? by : std::to_string(::getuid());
  if (verb == "list") {
    for (const DeskUser& u : users.users())
      std::printf("%s\treports=%s\tlocations=%s%s\n", u.name.c_str(), u.reports_text().c_str(),
                  u.locations_text().c_str(), u.admin ? "\tadmin" : "");
    // Listing changes nothing, so it returns before the save and the audit entry.
    return 0;
  }
  if (verb == "remove") {
    if (!users.remove(name)) {
      desk_message("there is no user " + name);
      return 1;
    }
  } else {
    // A working copy: the list itself stays untouched until put(), so each early return below
    // simply drops it.
    DeskUser u;
    if (verb == "add") {
      // put() replaces a user of the same name, so without this check a second "add" would
      // overwrite the rights and the password.
      if (users.find(name) != nullptr) {
        desk_message("the user " + name + " is there already (ztdesk user passwd changes the password)");
        return 1;
      }
      u.name = name;
      u.admin = admin;
      // The rights are checked before the password is asked for, so nobody types it twice just to
      // learn of a misspelt report.
      if (!parse_report_rights(reports, report_names(), &u, &error) ||
          !parse_location_rights(locations, &u, &error))
        return usage_error(error);
    } else {
      const DeskUser* old = users.find(name);
      if (old == nullptr) {
        desk_message("there is no user " + name);
        return 1;
      }
      // Copying the whole user keeps the rights and the admin mark; only the hash is replaced
      // below.
      u = *old;
    }
    std::string password;
    if (!read_password(name, &password, &error)) {
      desk_message(error);
      return 1;
    }
    u.password_hash = hash_password(password);
    // An empty hash matches no password, so saving it would lock the user out.
    if (u.password_hash.empty()) {
      desk_message("the password could not be hashed (out of memory)");
      return 1;
    }
    users.put(u);
  }
  if (!users.save(&error)) {
    desk_message(error + "; nothing was changed");
    return 1;
  }
  // The entry is written after the save has succeeded, so the log holds no change that failed to
  // reach the file.
  std::vector<std::pair<std::string, std::string>> fields{{"user", name}, {"by", who}};
  if (verb == "add") {
    // put() has just stored this user, so find() cannot return null here.
    const DeskUser* u = users.find(name);
    fields.push_back({"reports", u->reports_text()});
    fields.push_back({"locations", u->locations_text()});
    fields.push_back({"admin", u->admin ? "yes" : "no"});
  }
  audit.write("user-" + verb, fields);
  desk_message(verb == "add" ? "added the user " + name
                             : verb == "passwd" ? "changed the password of " + name : "removed the user " + name);
  return 0;
}

// Reads the options into the server's configuration, checks the combinations, makes the paths
// absolute and hands over to serve_desk(), whose result becomes the exit status.
int serve_command(const std::vector<std::string>& a) {
  DeskConfig config;
  Common c;
  std::string programs;
  bool listen_given = false;
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string& o = a[i];
    // Each option here takes a value, so a last word standing alone is an error whatever it says.
    if (i + 1 >= a.size()) return usage_error("unknown or incomplete option \"" + o + "\"");
    const std::string v = a[++i];
    if (o == "--firm") c.firm = v;
    else if (o == "--data") c.data = v;
    else if (o == "--programs") programs = v;
    else if (o == "--socket") config.socket_path = v;
    else if (o == "--tls-cert") config.tls_cert = v;
    else if (o == "--tls-key") config.tls_key = v;
    else if (o == "--listen") {
      // The last colon separates the port, because an IPv6 address has colons of its own:
      // "[::1]:8480" gives port 8480 and the host "[::1]", which loses its brackets below and
      // becomes "::1".
      size_t colon = v.rfind(':');
      if (colon == std::string::npos || !parse_number(v.substr(colon + 1), 0, 65535, &config.port))
        return usage_error("--listen takes ADDR:PORT, for example 127.0.0.1:8480");
      config.host = v.substr(0, colon);
      if (config.host.size() > 2 && config.host.front() == '[' && config.host.back() == ']')
        config.host = config.host.substr(1, config.host.size() - 2);
      // Kept apart from the host and port, which could equal the defaults even when the option was
      // given.
      listen_given = true;
    } else if (o == "--keep-days") {
      if (!parse_number(v, 1, 36500, &config.keep_days)) return usage_error("--keep-days takes 1 to 36500 days");
    } else if (o == "--max-runs") {
      if (!parse_number(v, 1, 64, &config.max_runs)) return usage_error("--max-runs takes 1 to 64");
    } else if (o == "--time-limit") {
      if (!parse_number(v, 1, 86400, &config.time_limit_seconds))
        return usage_error("--time-limit takes 1 to 86400 seconds");
    } else {
      return usage_error("unknown option \"" + o + "\"");
    }
  }
  // These checks wait until all options are read, so the order on the command line does not
  // matter.
  if (listen_given && !config.socket_path.empty()) return usage_error("--listen and --socket exclude each other");
  // The two differ exactly when one of certificate and key is given without the other.
  if (config.tls_cert.empty() != config.tls_key.empty())
    return usage_error("--tls-cert and --tls-key go together");
  config.firm_dir = absolute(c.firm);
  config.data_dir = c.data.empty() ? config.firm_dir + "/desk" : absolute(c.data);
  config.programs_dir = programs.empty() ? program_dir() : absolute(programs);
  // On a directory X_OK asks for the right to enter it. A missing or closed firm directory is
  // reported here, before the server starts.
  if (::access(config.firm_dir.c_str(), X_OK) != 0) {
    desk_message(config.firm_dir + ": " + std::strerror(errno));
    return 1;
  }
  // The empty case must be left alone: absolute("") would give the current directory with a slash,
  // and the server would see a certificate path where none was given.
  if (!config.tls_cert.empty()) {
    config.tls_cert = absolute(config.tls_cert);
    config.tls_key = absolute(config.tls_key);
  }
  return serve_desk(config);
}

}  // namespace
}  // namespace zt::desk

int main(int argc, char** argv) {
  zt::answer_standard_options(argc, argv, zt::desk::kAbout);
  std::vector<std::string> args(argv + 1, argv + argc);
  // "user" counts only as the first word. In "ztdesk --firm DIR user list" it reaches
  // serve_command(), which refuses it as an unknown option.
  if (!args.empty() && args[0] == "user") return zt::desk::user_command(args);
  return zt::desk::serve_command(args);
}
