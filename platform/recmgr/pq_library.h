// libpq, the PostgreSQL client library, loaded the first time a run uses
// the database server (ZTSERVER); a run on SQLite files never loads it.
//
// The record manager calls libpq through this table (`pq->PQexec(...)`),
// not through definitions of its own named like libpq's: those would stand
// in for libpq's functions in any binary that also links libpq (the
// benchmarks do), and a call through the table shows at its place that the
// library comes and goes with the server path.  The types are libpq-fe.h's.
#pragma once

#include <libpq-fe.h>

#include "platform/dynlib/lazy_library.h"

namespace zt {

// Every libpq function the record manager calls.
#define ZT_PQ_FUNCTIONS(X)                                                                                    \
  X(PQclear) X(PQconnectdbParams) X(PQconninfoFree) X(PQconninfoParse) X(PQerrorMessage) X(PQexec)            \
  X(PQexecParams) X(PQexecPrepared) X(PQfinish) X(PQfreemem) X(PQgetisnull) X(PQgetlength) X(PQgetResult)      \
  X(PQgetvalue) X(PQntuples) X(PQprepare) X(PQputCopyData) X(PQputCopyEnd) X(PQresultErrorField)                \
  X(PQresultStatus) X(PQsendQueryPrepared) X(PQsetNoticeProcessor) X(PQstatus) X(PQtransactionStatus)

struct PqLibrary {
  ZT_PQ_FUNCTIONS(ZT_LIBRARY_FUNCTION)
};

// libpq.so.5's functions, loaded at the first table() (thread-safe):
// nullptr when the library is not installed or lacks one of them, and
// failure() then says why.  set_soname_for_tests() lets a test make it
// fail.
LazyLibrary<PqLibrary>& pq_library();

}  // namespace zt
