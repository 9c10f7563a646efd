// One connection to the firm's PostgreSQL server (libpq), with the
// record manager's statuses for what can go wrong on it.
//
// Every statement is sent with its values as parameters, never spliced into
// the SQL text; the only names built into SQL are table names made of
// numbers (pg_storage.cpp).  Values travel in binary: bytea as its bytes,
// integers in network byte order.
//
// libpq is reached through its table (pq_library.h), loaded at the first
// connect: a connection that finds no library answers as for a server it
// cannot reach (91), and pq_library().failure() says why.
//
// A connection belongs to the process that opened it.  A forked child that
// inherits one never uses or closes it (closing would end the parent's
// session on the shared socket); it is dropped unclosed there.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace zt {

struct PqLibrary;

// The answer of one statement.
class PgResult {
 public:
  PgResult() = default;
  PgResult(const PqLibrary* pq, pg_result* r) : pq_(pq), r_(r) {}
  PgResult(PgResult&& o) noexcept : pq_(o.pq_), r_(o.r_) { o.r_ = nullptr; }
  PgResult& operator=(PgResult&& o) noexcept;
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;
  ~PgResult();

  int rows() const;
  bool is_null(int row, int col) const;
  std::string_view bytes(int row, int col) const;  // a bytea or text column
  int64_t int8(int row, int col) const;             // a bigint column
  int32_t int4(int row, int col) const;             // an integer column
  bool boolean(int row, int col) const;

 private:
  const PqLibrary* pq_ = nullptr;
  pg_result* r_ = nullptr;
};

// One parameter of a statement: bytes (bytea or text), a bigint, or NULL.
struct PgParam {
  enum Kind { kNull, kBytes, kInt8 } kind = kNull;
  std::string_view bytes;
  int64_t int8 = 0;
  static PgParam of_bytes(std::string_view b) { PgParam p; p.kind = kBytes; p.bytes = b; return p; }
  static PgParam of_int8(int64_t v) { PgParam p; p.kind = kInt8; p.int8 = v; return p; }
  static PgParam null() { return PgParam(); }
};

class PgConnection {
 public:
  PgConnection() = default;
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;
  ~PgConnection();

  // Connects with the libpq connection string `conninfo`.  Returns 0; 91
  // when the server cannot be reached or the string cannot be used; 94
  // when the server refused the login; 91 too when libpq cannot be loaded
  // (pq_library().failure() says why).  The sessions wait at most
  // `lock_wait_ms` for a row another writer holds.
  [[nodiscard]] int connect(const std::string& conninfo, int lock_wait_ms);
  bool connected() const;
  // Lets go of the connection (the server ends the session and drops its
  // locks).
  void close();

  // Runs `sql` with `params` (bytea, bigint or NULL) and
  // answers the status; `out` receives the rows in binary.  With a `name`
  // the statement is prepared the first time its text is run on this
  // connection, then run prepared (the files sharing a session run the
  // same names on their own tables); an empty name runs it once,
  // unprepared.
  [[nodiscard]] int exec(const std::string& name, const std::string& sql, const std::vector<PgParam>& params,
                         PgResult* out = nullptr);
  // Sends the statement as exec() would and goes on without waiting for
  // its answer, so that the server works on it while the caller does
  // something else (a look-ahead read).  At most one statement is on its
  // way at a time: sending another first waits for the answer of the one
  // before, and so does every other statement on the connection, which
  // keeps that answer for collect() (the files sharing a session each
  // collect their own).  Returns 0 when it was sent, with `*ticket` naming
  // it.
  [[nodiscard]] int send(const std::string& name, const std::string& sql, const std::vector<PgParam>& params,
                         uint64_t* ticket);
  // The answer of the statement sent as `ticket`, waited for if it has not
  // come: its status, and on 0 its rows in `out`.  kStatusIoError when that
  // answer is no longer kept (collected already, or kKeptAnswers answers
  // sent after it wait uncollected).
  [[nodiscard]] int collect(uint64_t ticket, PgResult* out);
  // True while a statement sent is still on its way (its answer not read).
  bool answer_pending() const { return in_flight_ != 0; }
  // A statement without parameters or rows ("BEGIN", "COMMIT").
  [[nodiscard]] int exec_simple(const char* sql);
  // Runs the COPY ... FROM STDIN statement `sql` with `data` as its input
  // (in the format the statement names) and answers the status.
  [[nodiscard]] int copy_in(const std::string& sql, std::string_view data);

  // True inside an open transaction (one that still has to be committed
  // or rolled back).
  bool in_transaction() const;
  // True when a statement failed inside the open transaction, which can
  // then only be rolled back.
  bool transaction_failed() const;
  // Rolls back the open transaction, if any.
  void rollback();

 private:
  [[nodiscard]] int status_of_failure(pg_result* r);
  // Prepares the statement `sql` the first time its text is run here,
  // under `name` made unique by a number; 0 with `*server_name` the name
  // it runs under, or the failure.
  [[nodiscard]] int prepare_once(const std::string& name, const std::string& sql, int n, const unsigned int* types,
                                 const std::string** server_name);
  // Reads the answer of the statement on its way, if any, into the kept
  // answers.
  void settle();

  const PqLibrary* pq_ = nullptr;  // set with conn_
  pg_conn* conn_ = nullptr;
  pid_t owner_ = 0;
  // The statements prepared here: the text of each, and the name it was
  // prepared under.
  std::unordered_map<std::string, std::string> prepared_;
  // The statement sent and not yet answered (its ticket, 0 if none), and
  // the answers read for statements sent and not yet collected, by ticket:
  // status and rows.
  uint64_t last_ticket_ = 0;
  uint64_t in_flight_ = 0;
  struct Kept {
    int status = 0;
    PgResult rows;
  };
  static constexpr size_t kKeptAnswers = 8;
  std::map<uint64_t, Kept> kept_;
};

// The connection string the record manager uses: ZTSERVER, or "" when it
// is unset or empty (the data files are SQLite files then).
std::string server_conninfo();

}  // namespace zt
