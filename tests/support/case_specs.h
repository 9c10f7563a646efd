// Short ways to write the line entries and cases of a test firm.
#pragma once

#include <string>

#include "tests/support/firm_builder.h"

namespace zt::test {

// A service, credit or cash advance line.
inline LineSpec amount_line(int account, float amount, int tax_class = 0) {
  LineSpec l;
  l.gl_account = account;
  l.tax_class = tax_class;
  l.amount = amount;
  return l;
}

// A merchandise line with its sale and cost.
inline LineSpec merchandise_line(int account, float sale, float cost, int tax_class = 0) {
  LineSpec l;
  l.gl_account = account;
  l.tax_class = tax_class;
  l.sale = sale;
  l.cost = cost;
  return l;
}

// A preneed contract (service type "PN") of the location and group.
inline CaseSpec preneed_contract(const std::string& name, const std::string& account,
                                 PackedDate date, int location, const std::string& group,
                                 const std::string& director = "JRB") {
  CaseSpec c;
  c.name = name;
  c.account = account;
  c.contract_date = date;
  c.location = location;
  c.group = group;
  c.director = director;
  c.service_type = "PN";
  return c;
}

}  // namespace zt::test
