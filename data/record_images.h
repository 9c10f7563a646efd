// Record images of the package's files built from plain descriptions:
// case header and detail, A/R transaction, location, director, the
// workstation file and the printer definition records.  Used by the data
// utility's demo firm and by the test firms.
#pragma once

#include <string>
#include <vector>

#include "data/layout.h"

namespace zt {

struct LocationSpec {
  int number = 1;  // 1-based; stored under key index number - 1
  std::string name = "TEST FUNERAL HOME";
  std::string address1;
  std::string address2;
  std::string state = "TN";
  float tax1_rate = 0;
  float tax2_rate = 0;
  float tax1_exemption = 0;
  float tax2_item_limit = 0;
  bool credits_as_allowances = false;
};

// One entry of the workstation's printer list.
struct PrinterEntrySpec {
  int printer_no = 0;           // record number in zt.prn
  std::string port = "LPT1:";
  std::string kinds;            // letters of "DFRE"
  int top_margin[4] = {0, 0, 0, 0};
  int left_margin[4] = {0, 0, 0, 0};
};

// One record of zt.prn.
struct PrinterDefSpec {
  std::string name = "Test printer";
  std::string setup[4];         // kinds D, F, R, E
  std::string end;
};

// One line entry of a case detail table.  Service, credit and cash advance
// lines use `amount`; merchandise lines use `cost` and `sale`.
struct LineSpec {
  int gl_account = 0;
  int tax_class = 0;
  float amount = 0;
  float cost = 0;
  float sale = 0;
};

// A case: header (zt1) and, unless with_detail is false, detail (zt2).
struct CaseSpec {
  char record_type = 'P';
  std::string name;
  std::string account;
  PackedDate case_date = 0;
  PackedDate contract_date = 0;
  int location = 1;
  std::string group;
  std::string director;
  bool p_marker = false;
  double tax1_amount = 0, tax2_amount = 0;
  double tax1_rate = 0, tax2_rate = 0, tax2_item_limit = 0, tax1_exemption = 0;
  std::string service_type;
  // Detail.
  bool with_detail = true;
  std::string comments;
  std::string d_code;
  std::string payor_name;
  std::string payor_phone;
  std::vector<std::string> notes;  // up to 4
  std::vector<LineSpec> services, credits, cash_advances, merchandise;  // up to 18, 8, 10, 10
};

struct ArSpec {
  std::string name;
  std::string account;
  PackedDate date = 0;
  std::string description;
  float amount = 0;
  int gl_account = 0;
  int key1_lead = 0;  // leading segment of key 1; 0 for the transactions the reports scan
};

struct DirectorSpec {
  std::string initials;
  std::string name;
};

// Record images; fields longer than their width are cut.
std::string case_header_record(const CaseSpec& c);
std::string case_detail_record(const CaseSpec& c);
std::string ar_record(const ArSpec& a);
std::string location_record(const LocationSpec& l);
std::string director_record(const DirectorSpec& d);
std::string printer_def_record(const PrinterDefSpec& p);
// Stores a printer list entry into slot 0..4 of a 680-byte workstation image.
void set_workstation_entry(std::string* workstation, int slot, const PrinterEntrySpec& e);

}  // namespace zt
