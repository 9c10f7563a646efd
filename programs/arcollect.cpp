// arcollect: the accounts receivable collection report.
#include "collection/arcollect_run.h"
#include "console/console.h"

int main() { zt::program_exit(zt::run_arcollect()); }
