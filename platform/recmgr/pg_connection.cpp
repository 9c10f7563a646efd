#include "platform/recmgr/pg_connection.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/recmgr/btrv.h"
#include "platform/recmgr/pq_library.h"

namespace zt {

namespace {

constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
// How long a connection attempt may take when the connection string does
// not say (a host that does not answer would otherwise hang the program).
constexpr const char kConnectTimeoutSeconds[] = "10";

uint64_t from_network(const char* p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return v;
}

// Notices (such as "relation already exists, skipping") are the server's
// remarks to a person at a console; the record manager has none.
void drop_notice(void*, const char*) {}

bool contains(const char* text, const char* part) { return text != nullptr && std::strstr(text, part) != nullptr; }

// Whether a failed connection attempt reached a server that then refused
// the login (wrong password, unknown role or database, no pg_hba entry),
// rather than finding no server at all.
bool login_refused(const char* message) {
  if (contains(message, "the database system is")) return false;  // starting up or shutting down
  return contains(message, "FATAL") || contains(message, "fe_sendauth") || contains(message, "password") ||
         contains(message, "authentication");
}

}  // namespace

PgResult& PgResult::operator=(PgResult&& o) noexcept {
  if (this != &o) {
    if (r_) pq_->PQclear(r_);
    pq_ = o.pq_;
    r_ = o.r_;
    o.r_ = nullptr;
  }
  return *this;
}

PgResult::~PgResult() {
  if (r_) pq_->PQclear(r_);
}

int PgResult::rows() const { return r_ ? pq_->PQntuples(r_) : 0; }

bool PgResult::is_null(int row, int col) const { return pq_->PQgetisnull(r_, row, col) != 0; }

std::string_view PgResult::bytes(int row, int col) const {
  return std::string_view(pq_->PQgetvalue(r_, row, col), static_cast<size_t>(pq_->PQgetlength(r_, row, col)));
}

int64_t PgResult::int8(int row, int col) const {
  if (pq_->PQgetlength(r_, row, col) != 8) return 0;
  return static_cast<int64_t>(from_network(pq_->PQgetvalue(r_, row, col), 8));
}

int32_t PgResult::int4(int row, int col) const {
  if (pq_->PQgetlength(r_, row, col) != 4) return 0;
  return static_cast<int32_t>(from_network(pq_->PQgetvalue(r_, row, col), 4));
}

bool PgResult::boolean(int row, int col) const {
  return pq_->PQgetlength(r_, row, col) == 1 && pq_->PQgetvalue(r_, row, col)[0] != 0;
}

PgConnection::~PgConnection() { close(); }

void PgConnection::close() {
  if (conn_ == nullptr) return;
  if (getpid() == owner_) {
    // The session's locks go at once: the server process that holds them
    // ends only some time after the connection is closed, and an opener
    // right after this one must not find them still held.
    settle();
    if (pq_->PQstatus(conn_) == CONNECTION_OK) {
      if (in_transaction()) pq_->PQclear(pq_->PQexec(conn_, "ROLLBACK"));
      pq_->PQclear(pq_->PQexec(conn_, "SELECT pg_advisory_unlock_all()"));
    }
    pq_->PQfinish(conn_);
  }
  // In a forked child the parent's connection is left alone: finishing it
  // would tell the server to end the parent's session.
  conn_ = nullptr;
  prepared_.clear();
  in_flight_ = 0;
  kept_.clear();
}

bool PgConnection::connected() const { return conn_ != nullptr && pq_->PQstatus(conn_) == CONNECTION_OK; }

int PgConnection::connect(const std::string& conninfo, int lock_wait_ms) {
  close();
  // Without the client library no server can be reached.
  pq_ = pq_library().table();
  if (pq_ == nullptr) return kStatusServerUnreachable;
  // A connection string that cannot be parsed is refused here, without
  // libpq's message: that message quotes the string, password and all.
  char* parse_error = nullptr;
  PQconninfoOption* parsed = pq_->PQconninfoParse(conninfo.c_str(), &parse_error);
  if (parsed == nullptr) {
    if (parse_error) pq_->PQfreemem(parse_error);
    return kStatusServerUnreachable;
  }
  pq_->PQconninfoFree(parsed);
  // Later entries win: the connection string (expanded from "dbname")
  // overrides the defaults before it.
  const char* keys[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
  const char* values[] = {kConnectTimeoutSeconds, "zt", conninfo.c_str(), nullptr};
  pg_conn* c = pq_->PQconnectdbParams(keys, values, /*expand_dbname=*/1);
  if (c == nullptr) return kStatusServerUnreachable;
  if (pq_->PQstatus(c) != CONNECTION_OK) {
    int st = login_refused(pq_->PQerrorMessage(c)) ? kStatusLoginRefused : kStatusServerUnreachable;
    pq_->PQfinish(c);
    return st;
  }
  pq_->PQsetNoticeProcessor(c, drop_notice, nullptr);
  conn_ = c;
  owner_ = getpid();
  std::string set = "SET lock_timeout = " + std::to_string(lock_wait_ms);
  int st = exec_simple(set.c_str());
  if (st != kStatusOk) close();
  return st;
}

int PgConnection::status_of_failure(pg_result* r) {
  if (conn_ == nullptr || pq_->PQstatus(conn_) != CONNECTION_OK) return kStatusServerUnreachable;
  const char* state = r ? pq_->PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  if (state == nullptr) return kStatusIoError;
  std::string s(state);
  if (s == "23505") return kStatusDuplicateKey;
  if (s == "55P03" || s == "40P01" || s == "40001") return kStatusRecordInUse;
  if (s == "42501" || s == "25006") return kStatusAccessDenied;
  if (s.compare(0, 2, "08") == 0 || s.compare(0, 3, "57P") == 0) return kStatusServerUnreachable;
  return kStatusIoError;
}

namespace {

// A statement's parameters as libpq takes them: all in binary, bigints in
// network byte order.
struct WireParams {
  explicit WireParams(const std::vector<PgParam>& params)
      : n(static_cast<int>(params.size())), types(params.size()), values(params.size()), lengths(params.size()),
        formats(params.size(), 1), wire(params.size()) {
    for (size_t i = 0; i < params.size(); ++i) {
      const PgParam& p = params[i];
      switch (p.kind) {
        case PgParam::kNull:
          types[i] = kByteaOid;
          values[i] = nullptr;
          lengths[i] = 0;
          break;
        case PgParam::kBytes:
          types[i] = kByteaOid;
          values[i] = p.bytes.data() ? p.bytes.data() : "";  // a null pointer would be SQL NULL
          lengths[i] = static_cast<int>(p.bytes.size());
          break;
        case PgParam::kInt8:
          types[i] = kInt8Oid;
          for (int b = 0; b < 8; ++b) wire[i][b] = static_cast<char>(static_cast<uint64_t>(p.int8) >> (56 - 8 * b));
          values[i] = wire[i].data();
          lengths[i] = 8;
          break;
      }
    }
  }
  int n;
  std::vector<Oid> types;
  std::vector<const char*> values;
  std::vector<int> lengths, formats;
  std::vector<std::array<char, 8>> wire;
};

}  // namespace

int PgConnection::prepare_once(const std::string& name, const std::string& sql, int n, const unsigned int* types,
                               const std::string** server_name) {
  auto it = prepared_.find(sql);
  if (it == prepared_.end()) {
    // The files sharing a session give the same names to the statements on
    // their own tables: the text tells them apart, a number makes the name
    // unique.
    std::string unique = name;
    unique += '_';
    unique += std::to_string(prepared_.size());
    pg_result* pr = pq_->PQprepare(conn_, unique.c_str(), sql.c_str(), n, types);
    if (pq_->PQresultStatus(pr) != PGRES_COMMAND_OK) {
      int st = status_of_failure(pr);
      pq_->PQclear(pr);
      return st;
    }
    pq_->PQclear(pr);
    it = prepared_.emplace(sql, std::move(unique)).first;
  }
  *server_name = &it->second;
  return kStatusOk;
}

int PgConnection::exec(const std::string& name, const std::string& sql, const std::vector<PgParam>& params,
                       PgResult* out) {
  if (conn_ == nullptr || getpid() != owner_) return kStatusServerUnreachable;
  settle();
  WireParams w(params);
  pg_result* r;
  if (name.empty()) {
    r = pq_->PQexecParams(conn_, sql.c_str(), w.n, w.types.data(), w.values.data(), w.lengths.data(),
                          w.formats.data(), 1);
  } else {
    const std::string* prepared = nullptr;
    if (int st = prepare_once(name, sql, w.n, w.types.data(), &prepared); st != kStatusOk) return st;
    r = pq_->PQexecPrepared(conn_, prepared->c_str(), w.n, w.values.data(), w.lengths.data(), w.formats.data(), 1);
  }
  ExecStatusType es = pq_->PQresultStatus(r);
  if (es != PGRES_COMMAND_OK && es != PGRES_TUPLES_OK) {
    int st = status_of_failure(r);
    pq_->PQclear(r);
    return st;
  }
  if (out) *out = PgResult(pq_, r);
  else pq_->PQclear(r);
  return kStatusOk;
}

int PgConnection::send(const std::string& name, const std::string& sql, const std::vector<PgParam>& params,
                       uint64_t* ticket) {
  if (conn_ == nullptr || getpid() != owner_) return kStatusServerUnreachable;
  settle();
  WireParams w(params);
  const std::string* prepared = nullptr;
  if (int st = prepare_once(name, sql, w.n, w.types.data(), &prepared); st != kStatusOk) return st;
  if (pq_->PQsendQueryPrepared(conn_, prepared->c_str(), w.n, w.values.data(), w.lengths.data(), w.formats.data(), 1) !=
      1)
    return status_of_failure(nullptr);
  in_flight_ = ++last_ticket_;
  *ticket = in_flight_;
  return kStatusOk;
}

void PgConnection::settle() {
  if (in_flight_ == 0) return;
  // The oldest answers nobody collected go first.
  while (kept_.size() >= kKeptAnswers) kept_.erase(kept_.begin());
  Kept& k = kept_[in_flight_];
  in_flight_ = 0;
  // The statement's answer, then the end of its answers; a connection that
  // breaks meanwhile ends them with a failure.
  bool first = true;
  while (pg_result* r = pq_->PQgetResult(conn_)) {
    ExecStatusType es = pq_->PQresultStatus(r);
    if (es != PGRES_COMMAND_OK && es != PGRES_TUPLES_OK) {
      if (k.status == kStatusOk) k.status = status_of_failure(r);
      pq_->PQclear(r);
    } else if (first) {
      k.rows = PgResult(pq_, r);
    } else {
      pq_->PQclear(r);
    }
    first = false;
  }
  if (first && k.status == kStatusOk) k.status = status_of_failure(nullptr);  // no answer at all
  if (k.status != kStatusOk) k.rows = PgResult();
}

int PgConnection::collect(uint64_t ticket, PgResult* out) {
  if (conn_ == nullptr || getpid() != owner_) return kStatusServerUnreachable;
  if (ticket != 0 && ticket == in_flight_) settle();
  auto it = kept_.find(ticket);
  if (it == kept_.end()) return kStatusIoError;
  const int st = it->second.status;
  if (st == kStatusOk) *out = std::move(it->second.rows);
  kept_.erase(it);
  return st;
}

int PgConnection::exec_simple(const char* sql) {
  if (conn_ == nullptr || getpid() != owner_) return kStatusServerUnreachable;
  settle();
  pg_result* r = pq_->PQexec(conn_, sql);
  ExecStatusType es = pq_->PQresultStatus(r);
  int st = (es == PGRES_COMMAND_OK || es == PGRES_TUPLES_OK) ? kStatusOk : status_of_failure(r);
  pq_->PQclear(r);
  return st;
}

int PgConnection::copy_in(const std::string& sql, std::string_view data) {
  if (conn_ == nullptr || getpid() != owner_) return kStatusServerUnreachable;
  settle();
  pg_result* r = pq_->PQexec(conn_, sql.c_str());
  if (pq_->PQresultStatus(r) != PGRES_COPY_IN) {
    int st = status_of_failure(r);
    pq_->PQclear(r);
    return st;
  }
  pq_->PQclear(r);
  // Handed over in pieces of at most 1 MiB (the call takes an int).
  constexpr size_t kPiece = 1 << 20;
  bool sent = true;
  for (size_t at = 0; sent && at < data.size(); at += kPiece) {
    const size_t n = std::min(kPiece, data.size() - at);
    sent = pq_->PQputCopyData(conn_, data.data() + at, static_cast<int>(n)) == 1;
  }
  if (pq_->PQputCopyEnd(conn_, sent ? nullptr : "the client failed to send the rows") != 1)
    return kStatusServerUnreachable;
  int st = kStatusOk;
  while ((r = pq_->PQgetResult(conn_)) != nullptr) {
    if (st == kStatusOk && pq_->PQresultStatus(r) != PGRES_COMMAND_OK) st = status_of_failure(r);
    pq_->PQclear(r);
  }
  return sent ? st : (st == kStatusOk ? kStatusIoError : st);
}

bool PgConnection::in_transaction() const {
  if (conn_ == nullptr) return false;
  PGTransactionStatusType t = pq_->PQtransactionStatus(conn_);
  return t == PQTRANS_INTRANS || t == PQTRANS_INERROR;
}

bool PgConnection::transaction_failed() const {
  return conn_ != nullptr && pq_->PQtransactionStatus(conn_) == PQTRANS_INERROR;
}

void PgConnection::rollback() {
  if (getpid() != owner_) return;
  if (conn_ != nullptr) settle();
  if (in_transaction()) (void)exec_simple("ROLLBACK");
}

std::string server_conninfo() {
  const char* v = std::getenv("ZTSERVER");
  return v != nullptr ? std::string(v) : std::string();
}

}  // namespace zt
