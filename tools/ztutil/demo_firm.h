// The demo installation's content: three locations, their cases with
// detail records, A/R transactions, directors, the workstation's printer
// list, two printers and the definition files of the summary reports.
// Generated from a fixed seed, so that every demo firm is the same.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/record_images.h"

namespace zt::ztutil {

struct DemoFirm {
  std::vector<LocationSpec> locations;
  std::vector<CaseSpec> cases;
  std::vector<ArSpec> receivables;
  std::vector<DirectorSpec> directors;
  std::vector<PrinterDefSpec> printers;              // zt.prn records 0, 1, ...
  std::vector<std::pair<int, PrinterEntrySpec>> printer_list;  // workstation slots
  std::vector<std::pair<std::string, std::string>> text_files;  // name, content
};

DemoFirm make_demo_firm();

// The definition files of the six summary reports (name, content).
std::vector<std::pair<std::string, std::string>> demo_definition_files();

// The demo's two printers: an ESC/P dot-matrix printer (reports in condensed
// print) and a PCL laser printer (reports landscape at a small pitch).
PrinterDefSpec demo_dot_matrix_printer();
PrinterDefSpec demo_laser_printer();

}  // namespace zt::ztutil
