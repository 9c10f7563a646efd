/*
 * Serves the desk over HTTP, HTTPS or a Unix socket: logins, JSON calls that list and start report
 * runs, the documents of those runs, and the pages. A request passes the pre-routing check and
 * then its route; handlers that need a login ask session_user who is calling, and the POSTs among
 * them also pass check_post before they change anything. One Desk holds the users, sessions,
 * throttle, locations and run queue for all requests, with mutexes around the users and the
 * locations. serve_desk blocks the stop signals before it builds the Desk; run() then binds,
 * answers until stop(), and stops the queue afterwards.
 */
#include "desk/desk_server.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <regex>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "desk/assets.h"
#include "desk/audit_log.h"
#include "desk/desk_files.h"
#include "desk/desk_message.h"
#include "desk/firm_locations.h"
#include "desk/report_catalog.h"
#include "desk/run_queue.h"
#include "desk/sessions.h"
#include "desk/users_file.h"

namespace zt::desk {

namespace {

using nlohmann::json;

constexpr const char* kCookie = "ztdesk_session";

// The pages may load only the desk's own scripts, styles, images and
// frames (the PDF), and talk only to the desk.
constexpr const char* kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "frame-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'self'";
// A chart opened on its own: no script, its inline attributes only.
constexpr const char* kChartPolicy = "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'self'";

// The firm's locations, read again when older than half a minute.
class LocationCache {
 public:
  // Copies the list out under the lock, so a caller keeps its own vector while another request
  // refreshes the cache. The lock is held during the read as well: requests that arrive together
  // wait for one read instead of each starting their own.
  bool get(std::vector<FirmLocation>* out, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto now = Clock::now();
    if (!loaded_ || now - when_ > std::chrono::seconds(30)) {
      std::vector<FirmLocation> fresh;
      // Reading into a local vector leaves locations_ and when_ alone on failure. The caller then
      // gets the error, not the old list, and the next call tries the read again.
      if (!read_firm_locations(&fresh, error)) return false;
      locations_ = std::move(fresh);
      // The age counts from before the read began. A list stamped at second 0 is still served at
      // second 30 and read again after that.
      when_ = now;
      loaded_ = true;
    }
    *out = locations_;
    return true;
  }

 private:
  std::mutex mutex_;
  bool loaded_ = false;
  Clock::time_point when_;
  std::vector<FirmLocation> locations_;
};

// A Unix socket listener for cpp-httplib, which itself binds only TCP: the
// socket is made here and handed to the library's accept loop.
template <class Base>
class DeskHttp : public Base {
 public:
  using Base::Base;
  // Binds and listens, then leaves the descriptor where listen_after_bind() looks for it. On
  // false, *error holds the reason and no descriptor stays open.
  bool listen_unix(const std::string& path, std::string* error) {
    sockaddr_un addr {};
    // The path needs room for its closing NUL, hence >= and not >: where sun_path has 108 bytes,
    // 107 characters fit and 108 are refused. The memcpy below relies on this check when it copies
    // size() + 1 bytes.
    if (path.size() >= sizeof addr.sun_path) {
      *error = path + ": the path is too long for a socket";
      return false;
    }
    // SOCK_CLOEXEC keeps the listener out of programs that the process executes.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      *error = std::string("socket: ") + std::strerror(errno);
      return false;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());  // a socket left by an earlier desk
    // bind() creates the socket file with mode 0777 less the umask: 0777 without 0117 is 0660. The
    // mask belongs to the whole process, so it is put back right after the bind.
    mode_t old = ::umask(0117);  // the socket: owner and group (the proxy's)
    int r = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (r != 0 || ::listen(fd, SOMAXCONN) != 0) {
      *error = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    // The base class depends on the template parameter, so its member is found only through
    // this->.
    this->svr_sock_ = fd;
    return true;
  }
  // The library listens with a backlog of 5: ten browsers connecting at
  // once would see SYNs dropped and wait a second to retry.  listen()
  // again on the bound socket raises the backlog.
  void widen_backlog() { ::listen(this->svr_sock_, SOMAXCONN); }
};

// Holds all state of a running desk. Members are built in the order of their declaration and
// destroyed in reverse: audit_ stands before queue_ because the queue's on_end callback writes to
// it, and server_ comes last so that it goes first, while what its handlers use still exists.
class Desk {
 public:
  explicit Desk(const DeskConfig& c)
      : config_(c),
        users_(c.data_dir + "/users"),
        audit_(c.data_dir + "/audit.log"),
        sessions_(std::chrono::minutes(c.idle_minutes), std::chrono::hours(c.session_hours)),
        queue_(queue_config(c)) {}

  int run();
  void stop() {
    // server_ is still null when run() gave up before making a server; serve_desk's watcher calls
    // stop() in that case too.
    if (server_) server_->stop();
  }

 private:
  // Called while the constructor is still initialising queue_. It may touch only members declared
  // before queue_; the callback keeps this, so the Desk must stay at its address.
  RunQueueConfig queue_config(const DeskConfig& c) {
    RunQueueConfig q{c.data_dir, c.programs_dir, c.firm_dir, c.max_runs, c.time_limit_seconds, c.keep_days, {}};
    q.on_end = [this](const RunRecord& r) {
      // Every end state other than kDone is logged as run-failed, with the exit status beside it.
      audit_.write(r.state == RunState::kDone ? "run-done" : "run-failed",
                   {{"user", r.user}, {"run", r.id}, {"report", r.report}, {"exit", std::to_string(r.exit_status)}});
    };
    return q;
  }

  void routes(httplib::Server& s);
  bool load_users(DeskUser* user, const std::string& name);
  // The session's user, or nullopt (and the answer set: 401 for the API, a
  // redirect to the login page otherwise).
  std::optional<DeskUser> session_user(const httplib::Request& req, httplib::Response& res, Session* session);
  bool check_post(const httplib::Request& req, httplib::Response& res, const Session& session);
  bool visible(const DeskUser& user, const RunRecord& run) const;
  json run_json(const RunRecord& run) const;

  void api_login(const httplib::Request& req, httplib::Response& res);
  void api_logout(const httplib::Request& req, httplib::Response& res);
  void api_session(const httplib::Request& req, httplib::Response& res);
  void api_reports(const httplib::Request& req, httplib::Response& res);
  void api_submit(const httplib::Request& req, httplib::Response& res);
  void api_run(const httplib::Request& req, httplib::Response& res);
  void api_runs(const httplib::Request& req, httplib::Response& res);
  void api_users(const httplib::Request& req, httplib::Response& res);
  void document(const httplib::Request& req, httplib::Response& res);
  void page(const httplib::Request& req, httplib::Response& res);

  DeskConfig config_;
  std::mutex users_mutex_;
  UsersFile users_;
  AuditLog audit_;
  SessionStore sessions_;
  LoginThrottle throttle_;
  LocationCache locations_;
  RunQueue queue_;
  std::unique_ptr<httplib::Server> server_;
};

// Sets status and body together. The error handler leaves a response with a body alone, so an
// answer made here reaches the client as written.
void answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& why) { answer(res, status, {{"error", why}}); }

// Returns the first cookie with this name, or an empty string if there is none. With "a=1;
// ztdesk_session=ab" the first part "a=1" does not match; the second starts at the blank after the
// semicolon, is trimmed, and gives "ab".
std::string cookie_value(const httplib::Request& req, const std::string& name) {
  const std::string header = req.get_header_value("Cookie");
  size_t pos = 0;
  while (pos < header.size()) {
    size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string part = header.substr(pos, end - pos);
    size_t b = part.find_first_not_of(' ');
    if (b != std::string::npos) part = part.substr(b);
    // The "=" belongs to the comparison: without it a cookie whose name merely begins with this
    // one would match.
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    pos = end + 1;
  }
  return std::string();
}

bool is_api(const httplib::Request& req) { return req.path.rfind("/api/", 0) == 0; }

// The client's address for the audit log and the login throttle.  Behind a
// reverse proxy on the Unix socket the only peer is the proxy, so the
// address the proxy adds (the last one of X-Forwarded-For) counts; on TCP
// the peer's own address, whatever the headers say.
std::string client_address(const httplib::Request& req, bool on_socket) {
  // On TCP a client can write any X-Forwarded-For it likes, so the header is not even read here.
  if (!on_socket) return req.remote_addr;
  std::string forwarded = req.get_header_value("X-Forwarded-For");
  size_t comma = forwarded.rfind(',');
  // "a, b" gives " b" and, once trimmed, "b". Earlier entries may come from the client itself.
  std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
  size_t b = last.find_first_not_of(' ');
  last = b == std::string::npos ? std::string() : last.substr(b);
  // A missing header, or nothing but blanks after the last comma, gives "unix"; those clients
  // share one address in the throttle. The cut at 64 characters bounds what goes into the log.
  return last.empty() ? "unix" : last.substr(0, 64);
}

// False means either that the file could not be loaded or that it has no such user; only the first
// is reported to the operator. Callers treat both as not logged in.
bool Desk::load_users(DeskUser* user, const std::string& name) {
  // The file is read at each use, so that `ztdesk user` changes count at once.
  std::lock_guard<std::mutex> lock(users_mutex_);
  std::string error;
  if (!users_.load(&error)) {
    desk_message(error);
    return false;
  }
  // find() gives a pointer into users_, which the next load may replace. The entry is therefore
  // copied while the lock is still held.
  const DeskUser* u = users_.find(name);
  if (u == nullptr) return false;
  *user = *u;
  return true;
}

// A handler must return at once on nullopt, since the response is already filled in. On success
// *session carries the CSRF token that check_post needs.
std::optional<DeskUser> Desk::session_user(const httplib::Request& req, httplib::Response& res, Session* session) {
  std::optional<Session> s = sessions_.use(cookie_value(req, kCookie));
  DeskUser user;
  // The session keeps the password hash from its login. Once the users file holds another hash, or
  // no longer has the user, the next request with that session is turned away, so a password
  // change ends the sessions opened before it. Rights come from the fresh DeskUser, not from the
  // session.
  if (s && load_users(&user, s->user) && same_token(user.password_hash, s->password_hash)) {
    *session = *s;
    return user;
  }
  if (is_api(req)) {
    refuse(res, 401, "Not logged in.");
  } else {
    res.status = 302;
    res.set_header("Location", "/login");
  }
  return std::nullopt;
}

// Every POST after the login sends the session's CSRF token in the
// X-CSRF-Token header, as JSON.
bool Desk::check_post(const httplib::Request& req, httplib::Response& res, const Session& session) {
  // Needs the Session that session_user filled in. The browser sends the cookie by itself, but the
  // header has to be set by a script that knows the token from the login or from /api/session.
  if (!same_token(req.get_header_value("X-CSRF-Token"), session.csrf)) {
    audit_.write("refused", {{"user", session.user}, {"address", client_address(req, !config_.socket_path.empty())}, {"why", "csrf"}, {"path", req.path}});
    refuse(res, 403, "The request's CSRF token is missing or wrong.");
    return false;
  }
  return true;
}

// A user sees the runs they started; an administrator sees every run.
bool Desk::visible(const DeskUser& user, const RunRecord& run) const { return user.admin || run.user == user.name; }

// Builds the one form of a run that both the single-run and the list answers use. Documents are
// listed only if the run has them; with none, "documents" is an empty object, not null.
json Desk::run_json(const RunRecord& r) const {
  json docs = json::object();
  const std::string base = "/runs/" + r.id + "/";
  if (r.has_pdf) docs["pdf"] = base + "report.pdf";
  if (r.has_csv) docs["csv"] = base + "report.csv";
  if (r.has_chart) docs["chart"] = base + "chart.svg";
  // A kept run may name a report the catalog does not have; its title is then the report's plain
  // name. Values that are not set become null: an exit status of 0 stays 0 while -1 gives null,
  // and a start or end time of 0 gives null.
  const ReportEntry* entry = find_report(r.report);
  return {{"id", r.id},
          {"user", r.user},
          {"report", r.report},
          {"title", entry ? entry->title : r.report.c_str()},
          {"options", r.options},
          {"choices", describe_choices(r.options)},
          {"state", run_state_name(r.state)},
          {"exit_status", r.exit_status >= 0 ? json(r.exit_status) : json(nullptr)},
          {"message", r.message},
          {"queued_at", r.queued_at},
          {"started_at", r.started_at ? json(r.started_at) : json(nullptr)},
          {"ended_at", r.ended_at ? json(r.ended_at) : json(nullptr)},
          {"documents", docs}};
}

void Desk::api_login(const httplib::Request& req, httplib::Response& res) {
  // With exceptions off, malformed JSON yields a discarded value that is not an object, so it ends
  // in the 400 below and not in the exception handler.
  json body = json::parse(req.body, nullptr, false);
  if (!body.is_object() || !body.contains("user") || !body.contains("password") || !body["user"].is_string() ||
      !body["password"].is_string()) {
    refuse(res, 400, "Send {\"user\": ..., \"password\": ...}.");
    return;
  }
  const std::string name = body["user"].get<std::string>(), password = body["password"].get<std::string>();
  const std::string address = client_address(req, !config_.socket_path.empty());
  // The name is whatever the client typed, so at most 40 characters go into the log and the
  // throttle.
  const std::string logged_name = name.size() > 40 ? name.substr(0, 40) : name;
  // Asked before the password is looked at: during the wait even the right password gets 429. Such
  // an attempt does not call failed(), so it is not reported to the throttle as another failure.
  if (int wait = throttle_.wait_seconds(logged_name, address); wait > 0) {
    audit_.write("login-throttled", {{"user", logged_name}, {"address", address}});
    res.set_header("Retry-After", std::to_string(wait));
    refuse(res, 429, "Too many failed logins; try again in " + std::to_string(wait) + " seconds.");
    return;
  }
  DeskUser user;
  // The name is checked before it is looked up. A malformed name, an overlong password and an
  // unknown user all leave known false and get the same answer as a wrong password.
  bool known = valid_user_name(name) && password.size() <= 1024 && load_users(&user, name);
  // verify_password stands on the left so that it runs for unknown names too; with the operands
  // swapped, && would skip it for them. For those the result is false whatever it returns, because
  // known is false.
  bool ok = verify_password(known ? user.password_hash : std::string(), password) && known;
  if (!ok) {
    throttle_.failed(logged_name, address);
    audit_.write("login-failed", {{"user", logged_name}, {"address", address}});
    refuse(res, 401, "Wrong user name or password.");
    return;
  }
  throttle_.succeeded(name, address);
  Session session;
  // The hash goes into the session for the comparison in session_user. The token goes out only in
  // the cookie; the CSRF token goes in the JSON body, where the page's script can read it.
  std::string token = sessions_.open(name, user.password_hash, &session);
  std::string cookie = std::string(kCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
  // Secure depends on the desk's own TLS, because browsers do not send such a cookie over plain
  // HTTP.
  if (!config_.tls_cert.empty()) cookie += "; Secure";
  res.set_header("Set-Cookie", cookie);
  audit_.write("login", {{"user", name}, {"address", address}});
  answer(res, 200, {{"csrf", session.csrf}, {"user", name}, {"admin", user.admin}});
}

void Desk::api_logout(const httplib::Request& req, httplib::Response& res) {
  Session s;
  // Whichever check fails has already set its answer, 401 or 403, so a bare return is enough. The
  // order matters: check_post reads the Session that session_user fills.
  if (!session_user(req, res, &s) || !check_post(req, res, s)) return;
  // Closing the session ends it on the desk's side, so a kept copy of the cookie is of no more
  // use. Max-Age=0 with the same name and path makes the browser drop its own.
  sessions_.close(cookie_value(req, kCookie));
  res.set_header("Set-Cookie", std::string(kCookie) + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0");
  audit_.write("logout", {{"user", s.user}, {"address", client_address(req, !config_.socket_path.empty())}});
  answer(res, 200, {{"ok", true}});
}

void Desk::api_session(const httplib::Request& req, httplib::Response& res) {
  Session s;
  auto user = session_user(req, res, &s);
  if (!user) return;
  // Gives a page that was loaded anew the CSRF token again; the cookie is HttpOnly, and the token
  // came only in the login's answer.
  answer(res, 200, {{"user", user->name}, {"admin", user->admin}, {"csrf", s.csrf}});
}

// Lists only what this user may run, as an aid for the forms. The permission checks that count are
// made again in api_submit.
void Desk::api_reports(const httplib::Request& req, httplib::Response& res) {
  Session s;
  auto user = session_user(req, res, &s);
  if (!user) return;
  std::vector<FirmLocation> locations;
  std::string error;
  if (!locations_.get(&locations, &error)) {
    refuse(res, 500, "The firm's locations cannot be read: " + error);
    return;
  }
  json locs = json::array();
  for (const FirmLocation& l : locations)
    if (user->may_run_location(l.number)) locs.push_back({{"number", l.number}, {"name", l.name}});
  // The allowed locations are worked out once, since they depend on the user and not on the
  // report, and each report entry gets a copy.
  json reports = json::array();
  for (const ReportEntry& r : report_catalog()) {
    if (!user->may_run_report(r.name)) continue;
    json j = report_choices_json(r);
    j["locations"] = locs;
    j["all_locations"] = user->all_locations;
    reports.push_back(j);
  }
  answer(res, 200, {{"reports", reports}});
}

void Desk::api_submit(const httplib::Request& req, httplib::Response& res) {
  Session s;
  auto user = session_user(req, res, &s);
  if (!user || !check_post(req, res, s)) return;
  json body = json::parse(req.body, nullptr, false);
  if (!body.is_object() || !body.contains("report") || !body["report"].is_string()) {
    refuse(res, 400, "Send {\"report\": NAME, \"options\": {...}}.");
    return;
  }
  // Unknown fields are refused, not ignored: a misspelt "option" would otherwise start a run with
  // no options at all.
  for (auto it = body.begin(); it != body.end(); ++it) {
    if (it.key() != "report" && it.key() != "options") {
      refuse(res, 400, json(it.key().substr(0, 40)).dump() + " is not a field of a run.");
      return;
    }
  }
  const std::string name = body["report"].get<std::string>();
  const ReportEntry* report = find_report(name);
  // The client's text is cut to 40 characters and quoted through json, which escapes quotes and
  // control characters. From here on the name is one from the catalog and is used in full.
  if (report == nullptr) {
    refuse(res, 400, "There is no report " + json(name.substr(0, 40)).dump() + ".");
    return;
  }
  if (!user->may_run_report(name)) {
    audit_.write("refused", {{"user", user->name}, {"report", name}, {"why", "report"}});
    refuse(res, 403, "You may not run " + name + ".");
    return;
  }
  std::vector<FirmLocation> locations;
  std::string error;
  if (!locations_.get(&locations, &error)) {
    refuse(res, 500, "The firm's locations cannot be read: " + error);
    return;
  }
  int count = 0;
  // The highest number counts, not how many locations there are: 1, 2 and 7 give 7. An empty list
  // gives 0.
  for (const FirmLocation& l : locations) count = std::max(count, l.number);
  RunChoices choices;
  // A missing "options" is taken as an empty object, so check_run_choices also judges a request
  // that names only the report.
  json options = body.contains("options") ? body["options"] : json::object();
  if (!check_run_choices(*report, options, count, &choices, &error)) {
    refuse(res, 400, error);
    return;
  }
  // This has to follow check_run_choices, which fills in choices.location. 0 stands for all
  // locations and goes through the same permission check.
  if (report->location && !user->may_run_location(choices.location)) {
    audit_.write("refused", {{"user", user->name}, {"report", name}, {"why", "location"},
                             {"location", std::to_string(choices.location)}});
    refuse(res, 403, choices.location == 0 ? "You may not run a report for all locations."
                                           : "You may not run a report for location " +
                                                 std::to_string(choices.location) + ".");
    return;
  }
  // An empty id is the sign of failure. Nothing is logged as a run until the queue has taken it;
  // the client gets 201 and the id, with which it can ask /api/runs/ID for the state.
  std::string id = queue_.submit(choices, user->name, &error);
  if (id.empty()) {
    refuse(res, 500, "The run cannot be kept: " + error);
    return;
  }
  audit_.write("run", {{"user", user->name}, {"run", id}, {"report", name}, {"options", choices.options.dump()}});
  answer(res, 201, {{"id", id}});
}

void Desk::api_run(const httplib::Request& req, httplib::Response& res) {
  Session s;
  auto user = session_user(req, res, &s);
  if (!user) return;
  // matches[0] is the whole path; the id is the first group of the route's pattern.
  const std::string id = req.matches[1];
  auto run = queue_.find(id);
  // Another user's run gets the same 404 as one that does not exist, so the answer does not tell
  // that the id is in use.
  if (!run || !visible(*user, *run)) {
    refuse(res, 404, "There is no such run.");
    return;
  }
  answer(res, 200, run_json(*run));
}

void Desk::api_runs(const httplib::Request& req, httplib::Response& res) {
  Session s;
  auto user = session_user(req, res, &s);
  if (!user) return;
  json runs = json::array();
  for (const RunRecord& r : queue_.list())
    if (visible(*user, r)) runs.push_back(run_json(r));
  answer(res, 200, {{"runs", runs}});
}

void Desk::api_users(const httplib::Request& req, httplib::Response& res) {
  Session s;
  auto user = session_user(req, res, &s);
  if (!user) return;
  if (!user->admin) {
    refuse(res, 403, "Only an administrator sees the users.");
    return;
  }
  json list = json::array();
  {
    // users_ holds what session_user loaded for this request, or a later load by another one.
    // load_users has released the mutex by now; it is not recursive, so calling session_user
    // inside this block would lock up.
    std::lock_guard<std::mutex> lock(users_mutex_);
    for (const DeskUser& u : users_.users())
      list.push_back({{"name", u.name}, {"reports", u.reports_text()}, {"locations", u.locations_text()},
                      {"admin", u.admin}});
  }
  answer(res, 200, {{"users", list}});
}

// Sends one file of a run. The route's pattern admits only 32 hex digits and three fixed file
// names, so no slash or ".." of the client's can enter the path built here.
void Desk::document(const httplib::Request& req, httplib::Response& res) {
  Session s;
  auto user = session_user(req, res, &s);
  if (!user) return;
  const std::string id = req.matches[1], file = req.matches[2];
  auto run = queue_.find(id);
  // A file counts only if the run's record says it has it, even when one lies in the directory.
  bool present = run && visible(*user, *run) &&
                 ((file == "report.pdf" && run->has_pdf) || (file == "report.csv" && run->has_csv) ||
                  (file == "chart.svg" && run->has_chart));
  std::string body;
  // present must be tested first, so that nothing is read for a run the user may not see. Past
  // this check run is known to hold a value, which the lines below rely on.
  if (!present || !read_file(queue_.run_dir(id) + "/" + file, &body)) {
    res.status = 404;
    res.set_content("There is no such document.\n", "text/plain; charset=utf-8");
    return;
  }
  // The download name is the report and the first 8 of the id's 32 digits.
  const std::string stem = run->report + "-" + id.substr(0, 8);
  if (file == "report.pdf") {
    // "inline" lets the browser show the PDF in the page's frame, while the CSV is sent as an
    // attachment to be saved.
    res.set_header("Content-Disposition", "inline; filename=\"" + stem + ".pdf\"");
    res.set_content(body, "application/pdf");
  } else if (file == "report.csv") {
    res.set_header("Content-Disposition", "attachment; filename=\"" + stem + ".csv\"");
    res.set_content(body, "text/csv; charset=utf-8");
  } else {
    // Set here so that the post-routing handler, which adds the page policy only where none is
    // set, leaves it alone.
    res.set_header("Content-Security-Policy", kChartPolicy);
    res.set_content(body, "image/svg+xml");
  }
}

// All the pages get the same app.html, whatever the path; a caller without a session is sent to
// /login.
void Desk::page(const httplib::Request& req, httplib::Response& res) {
  Session s;
  if (!session_user(req, res, &s)) return;
  const Asset* app = find_asset("app.html");
  res.set_content(std::string(app->body), asset_type("app.html"));
}

// The handlers capture this, so the Desk must outlive the server. run() calls this before the
// server starts to listen.
void Desk::routes(httplib::Server& srv) {
  // 65536 bytes; the library refuses a larger body before a handler sees it.
  srv.set_payload_max_length(64 * 1024);
  // The type is compared as a prefix, so "application/json; charset=utf-8" passes too. The check
  // also covers the login, which has no CSRF token yet.
  srv.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    // The API's POSTs are JSON: a browser form of another site cannot send
    // that without the desk's consent.
    if (req.method == "POST" && is_api(req) &&
        req.get_header_value("Content-Type").rfind("application/json", 0) != 0) {
      refuse(res, 415, "Send JSON (Content-Type: application/json).");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  srv.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.has_header("Content-Security-Policy")) res.set_header("Content-Security-Policy", kPagePolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
  });
  // The library calls this for error statuses, including those a handler set itself. Only an empty
  // body is filled in, which keeps the messages of refuse() and document().
  srv.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return;
    if (is_api(req)) {
      refuse(res, res.status, res.status == 404 ? "There is no such address." : "The request was refused.");
    } else {
      res.set_content(res.status == 404 ? "There is no such page.\n" : "The request was refused.\n",
                      "text/plain; charset=utf-8");
    }
  });
  // The exception is not passed on: the client sees just this general sentence.
  srv.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    refuse(res, 500, "The desk failed to answer this request.");
  });

  srv.Post("/api/login", [this](const auto& req, auto& res) { api_login(req, res); });
  srv.Post("/api/logout", [this](const auto& req, auto& res) { api_logout(req, res); });
  srv.Get("/api/session", [this](const auto& req, auto& res) { api_session(req, res); });
  srv.Get("/api/reports", [this](const auto& req, auto& res) { api_reports(req, res); });
  srv.Post("/api/runs", [this](const auto& req, auto& res) { api_submit(req, res); });
  srv.Get("/api/runs", [this](const auto& req, auto& res) { api_runs(req, res); });
  srv.Get(R"(/api/runs/([0-9a-f]{32}))", [this](const auto& req, auto& res) { api_run(req, res); });
  srv.Get("/api/users", [this](const auto& req, auto& res) { api_users(req, res); });
  srv.Get(R"(/runs/([0-9a-f]{32})/(report\.pdf|report\.csv|chart\.svg))",
          [this](const auto& req, auto& res) { document(req, res); });
  srv.Get("/login", [](const httplib::Request&, httplib::Response& res) {
    const Asset* a = find_asset("login.html");
    res.set_content(std::string(a->body), asset_type("login.html"));
  });
  // Served without a session, as the login page needs its script and style. The pattern takes only
  // .js and .css names, so app.html cannot be fetched this way.
  srv.Get(R"(/static/([a-z]+\.(js|css)))", [](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    const Asset* a = find_asset(name);
    if (a == nullptr) {
      res.status = 404;
      return;
    }
    res.set_content(std::string(a->body), asset_type(name));
  });
  srv.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/reports");
  });
  for (const char* p : {"/reports", R"(/report/([a-z]+))", R"(/runs/([0-9a-f]{32}))", "/history", "/users"})
    srv.Get(p, [this](const auto& req, auto& res) { page(req, res); });
}

// Returns 0 after an orderly stop and 1 when the desk could not start or the accept loop failed.
// The steps before the bind can each end the start with a message to the operator.
int Desk::run() {
  std::string error;
  // || keeps the queue from starting unless the data directory is there.
  if (!ensure_private_dir(config_.data_dir, &error) || !queue_.start(&error)) {
    desk_message(error);
    return 1;
  }
  {
    std::lock_guard<std::mutex> lock(users_mutex_);
    if (!users_.load(&error)) {
      desk_message(error);
      return 1;
    }
    // A desk without users still starts: load_users reads the file at each use, so a user added
    // later can log in without a restart.
    if (users_.users().empty())
      desk_message("no users yet: add one with \"ztdesk user add NAME --firm " + config_.firm_dir + "\"");
  }
  std::string scheme = "http";
  if (!config_.tls_cert.empty()) {
    // server_ holds only the base type. scheme records which of the two DeskHttp types was made,
    // and the static_casts below depend on the two agreeing.
    auto tls = std::make_unique<DeskHttp<httplib::SSLServer>>(config_.tls_cert.c_str(), config_.tls_key.c_str());
    if (!tls->is_valid()) {
      desk_message("cannot use the certificate " + config_.tls_cert + " with the key " + config_.tls_key);
      return 1;
    }
    server_ = std::move(tls);
    scheme = "https";
  } else {
    server_ = std::make_unique<DeskHttp<httplib::Server>>();
  }
  routes(*server_);
  std::string where;
  if (!config_.socket_path.empty()) {
    bool ok = scheme == "https"
                  ? static_cast<DeskHttp<httplib::SSLServer>*>(server_.get())->listen_unix(config_.socket_path, &error)
                  : static_cast<DeskHttp<httplib::Server>*>(server_.get())->listen_unix(config_.socket_path, &error);
    if (!ok) {
      desk_message(error);
      return 1;
    }
    where = "unix:" + config_.socket_path;
  } else {
    int port = config_.port;
    // Port 0 lets the system choose; the chosen number goes back into port so that the message and
    // the log name the real one. A result of 0 or less is a failure.
    bool ok = port == 0 ? (port = server_->bind_to_any_port(config_.host)) > 0
                        : server_->bind_to_port(config_.host, port);
    if (ok) {
      if (scheme == "https") static_cast<DeskHttp<httplib::SSLServer>*>(server_.get())->widen_backlog();
      else static_cast<DeskHttp<httplib::Server>*>(server_.get())->widen_backlog();
    }
    if (!ok) {
      desk_message("cannot listen on " + config_.host + ":" + std::to_string(config_.port) + ": " +
                   std::strerror(errno));
      return 1;
    }
    where = scheme + "://" + (config_.host.find(':') != std::string::npos ? "[" + config_.host + "]" : config_.host) +
            ":" + std::to_string(port) + "/";
  }
  audit_.write("start", {{"listen", where}});
  desk_message("listening on " + where);
  // Blocks until stop() is called or accepting fails. The queue is stopped only afterwards, when
  // no request can submit a run any more.
  bool ok = server_->listen_after_bind();
  queue_.stop();
  if (!config_.socket_path.empty()) ::unlink(config_.socket_path.c_str());
  audit_.write("stop", {});
  return ok ? 0 : 1;
}

}  // namespace

int serve_desk(const DeskConfig& config) {
  // SIGINT, SIGTERM and SIGHUP end the desk through one thread that waits
  // for them; every other thread keeps them blocked.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop_signals, s);
  // Threads inherit the mask of the thread that starts them, so this must come before the Desk and
  // the watcher exist. sigwait also needs the signals blocked; an unblocked one would end the
  // process by its default action.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  Desk desk(config);
  // Refers to desk and stop_signals on this stack frame, so it must be joined before the function
  // returns.
  std::thread watcher([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    if (sig != 0) desk.stop();
  });
  int status = desk.run();
  // Wake the watcher when the desk ended on its own.
  ::kill(::getpid(), SIGTERM);
  // If the watcher has already taken a signal, the SIGTERM just sent stays blocked and pending,
  // and the join does not have to wait for it.
  watcher.join();
  return status;
}

}  // namespace zt::desk
