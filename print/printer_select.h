// Printer selection: the workstation's printer list and the shared printer
// definition file zt.prn, the operator's choice, and the chosen printer's
// set-up string.
#pragma once

namespace zt {

inline constexpr int kPrintKindReport = 2;  // kinds "DFRE": report is 'R'

// Picks the printer for the kind (negative: none) with the operator and
// sends its set-up string.  The selected entry 0-4, or -1 when the operator
// quit or a file could not be read.
int select_printer(int kind);

}  // namespace zt
