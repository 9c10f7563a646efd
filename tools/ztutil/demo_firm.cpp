/*
 * Builds the demo firm entirely in memory, drawing names, amounts, dates and options from one
 * seeded generator. The at-need and preneed loops each fill a case with the line helpers, store
 * it, then derive its receivables from those same lines, so the ledger follows from the case.
 * Everything shares one stream of draws: adding, removing or reordering a single draw, or resizing
 * a name table, changes what is generated after it. Receivables refer to their case by repeating
 * its name, account and date.
 */
#include "tools/ztutil/demo_firm.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zt::ztutil {

namespace {

// A small fixed-seed generator: the demo is the same on every machine.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  uint32_t next() {
    // Unsigned arithmetic wraps at 32 bits on every platform, which keeps the sequence identical.
    // The shift drops the low 8 bits, which vary least in such a generator, so results lie in 0 to
    // 2^24 - 1.
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  // Both ends are included, so range(1, 28) takes the draw modulo 28 and adds 1. hi must not be
  // below lo: hi equal to lo - 1 would divide by zero.
  int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }
  // Uses up one draw whatever the answer. A percent of 0 is never true and 100 is always true.
  bool chance(int percent) { return range(1, 100) <= percent; }
  // A price in whole dollars between lo and hi, rounded to `step`.
  float price(int lo, int hi, int step = 5) { return static_cast<float>(range(lo / step, hi / step) * step); }
  // The array is taken by reference so that N is deduced from it. The table's length therefore
  // decides which entry a draw selects.
  template <class T, size_t N> const T& pick(const T (&a)[N]) { return a[next() % N]; }

 private:
  uint32_t state_;
};

// Day in the low byte, month in the next, year from bit 16 up: 28 February 1995 is 0x07CB021C.
constexpr PackedDate date(int y, int m, int d) {
  return static_cast<PackedDate>(d) | (static_cast<PackedDate>(m) << 8) | (static_cast<PackedDate>(y) << 16);
}

// The date `months` months after d, on day 1..28 so that it always exists.
PackedDate add_months(PackedDate d, int months, int day) {
  // The month may pass 12 here and the loop carries it into the year: November 1995 plus 3 gives
  // month 14, which becomes February 1996. Only forward steps are handled, so months must not be
  // negative.
  int y = static_cast<int>(d >> 16), m = static_cast<int>((d >> 8) & 0xFF) + months;
  while (m > 12) { m -= 12; ++y; }
  return date(y, m, day);
}

// Amounts are stored as the value nearest to whole cents in the field's
// own type, as an office enters them.
float cents(double v) { return static_cast<float>(std::round(v * 100.0) / 100.0); }
// Same rounding as cents, but the result stays a double; the tax amounts of a case are kept this
// way.
double cents_double(double v) { return std::round(v * 100.0) / 100.0; }

const char* const kLastNames[] = {
    "Anderson", "Baker",  "Carter",   "Dalton",  "Edwards", "Fletcher", "Garrison", "Harper",  "Ingram",
    "Jackson",  "Keller", "Lawson",   "Mercer",  "Nolan",   "Osborne",  "Parker",   "Quinn",   "Ramsey",
    "Sanders",  "Tucker", "Underwood", "Vaughn", "Walker",  "Yates",    "Zimmerman", "Bishop", "Crawford",
    "Dunbar",   "Ellison", "Foster",  "Greene",  "Holloway", "McAllister-Whitfield"};
const char* const kFirstNames[] = {"Robert", "Mary",   "James",  "Patricia", "John",   "Linda",  "William",
                                   "Barbara", "Thomas", "Susan",  "Charles",  "Dorothy", "Joseph", "Margaret",
                                   "George",  "Helen",  "Edward", "Ruth",     "Frank",  "Evelyn"};

// location counts from 1, and the case loops subtract 1 to index the firm's locations.
struct Group { int location; const char* name; };

// Location 1 keeps two groups that differ only in letter case.
const Group kPreneedGroups[] = {{1, "PRENEED"}, {1, "Trust"},      {1, "TRUST"},  {2, "Chapel Plans"},
                                {2, "Insurance"}, {3, "Standard"}, {3, "Veterans"}};
// The name "Cremation" has an effect beyond its label: the at-need loop compares against it to
// choose merchandise and service type.
const Group kAtNeedGroups[] = {{1, "AT-NEED"},   {1, "Cremation"}, {2, "Chapel"}, {2, "Cremation"},
                               {3, "Standard"},  {3, "Memorial"}};

// Preneed cases draw from the first five entries only and at-need cases from all six, so the
// unknown initials turn up on at-need cases alone. They must stay last.
const char* const kDirectors[] = {"JDM", "SAK", "RLW", "MBT", "KEP", "XQZ"};  // XQZ is not in the file

// A case gets either one package line or a basic line with optional extras, so services is never
// empty. The price goes in the third member of the line, which differs from merchandise.
void add_services(Random& r, CaseSpec& c) {
  if (r.chance(40)) {
    c.services.push_back({3000, 0, r.price(2495, 4995), 0, 0});  // packaged funeral
  } else {
    c.services.push_back({3100, 0, r.price(995, 1995), 0, 0});
    if (r.chance(80)) c.services.push_back({3110, 0, r.price(495, 895), 0, 0});
    if (r.chance(50)) c.services.push_back({3120, 0, r.price(150, 350), 0, 0});
    if (r.chance(70)) c.services.push_back({3130, 0, r.price(295, 795), 0, 0});
    if (r.chance(60)) c.services.push_back({3140, 0, r.price(395, 695), 0, 0});
    if (r.chance(20)) c.services.push_back({3150, 16, r.price(100, 250), 0, 0});  // taxable
    if (r.chance(70)) c.services.push_back({3160, 0, r.price(250, 450), 0, 0});
    if (r.chance(60)) c.services.push_back({3170, 0, r.price(295, 495), 0, 0});
    if (r.chance(40)) c.services.push_back({3180, 0, r.price(150, 300), 0, 0});
    if (r.chance(10)) c.services.push_back({3190, 0, r.price(95, 195), 0, 0});
  }
  if (r.chance(8)) c.services.push_back({3210, 0, r.price(400, 1200), 0, 0});  // shipping
}

void add_merchandise(Random& r, CaseSpec& c, bool cremation) {
  // Puts the sale price in the fifth member and a cost worked out from it in the fourth: a sale of
  // 995 with a share of 0.42 costs 417.90.
  auto line = [&](int account, int tax_class, float sale, double cost_share) {
    c.merchandise.push_back({account, tax_class, 0, cents(sale * cost_share), sale});
  };
  if (cremation) {
    // Each branch adds its first line unconditionally, so every case has merchandise and a tax
    // base above zero.
    line(4720, 17, r.price(95, 295), 0.45);  // alternative container, exempt
    if (r.chance(70)) line(4750, 0, r.price(195, 895), 0.40);
  } else {
    line(4710, 0, r.price(995, 7995), 0.42);
    if (r.chance(75)) line(4730, 0, r.price(895, 2495), 0.50);
  }
  if (r.chance(25)) line(4740, 0, r.price(95, 250), 0.50);
  if (r.chance(20)) line(4760, 127, r.price(495, 1995), 0.55);
  if (r.chance(30)) line(4770, 0, r.price(95, 450), 0.60);
  if (r.chance(10)) line(4790, 0, r.price(25, 150), 0.50);
  if (r.chance(5)) line(4715, 0, r.price(395, 795), 0.10);  // casket rental
}

void add_cash_advances(Random& r, CaseSpec& c) {
  // The four arrays run in parallel: entry i of each describes the same account, so they must be
  // extended and reordered together.
  const int accounts[] = {5110, 5120, 5130, 5140, 5150, 5160, 5170, 5180, 5190, 5195, 5198};
  const int lo[] = {450, 95, 75, 250, 100, 100, 100, 20, 50, 100, 25};
  const int hi[] = {1995, 395, 295, 895, 300, 300, 250, 60, 125, 250, 200};
  const int likely[] = {70, 60, 40, 5, 10, 25, 50, 80, 30, 15, 10};
  // There are eleven accounts but at most ten lines. Once ten are present the loop ends without
  // drawing for the last account.
  for (size_t i = 0; i < std::size(accounts) && c.cash_advances.size() < 10; ++i)
    if (r.chance(likely[i])) c.cash_advances.push_back({accounts[i], 0, r.price(lo[i], hi[i]), 0, 0});
}

// Merchandise is summed by its sale price and the other two by amount, matching where the helpers
// put the price. Credits and taxes are left out.
double sum_sales(const CaseSpec& c) {
  double s = 0;
  for (const LineSpec& l : c.services) s += l.amount;
  for (const LineSpec& l : c.merchandise) s += l.sale;
  for (const LineSpec& l : c.cash_advances) s += l.amount;
  return s;
}

double merchandise_sales(const CaseSpec& c) {
  double s = 0;
  for (const LineSpec& l : c.merchandise) s += l.sale;
  return s;
}

// Payor names as the office types them: "Last, First", sometimes without
// the blank, sometimes with a remark after a slash, sometimes a firm.
std::string payor_for(Random& r, const std::string& last) {
  // Drawn before the switch, even for the payor that has no first name, so every call uses exactly
  // two draws.
  const char* first = r.pick(kFirstNames);
  // Three of the ten values pick a special form; the other seven give the plain "Last, First".
  switch (r.range(0, 9)) {
    case 0: return last + "," + first;
    case 1: return last + ", " + first + "/estate";
    case 2: return "Veterans Administration";
    default: return last + ", " + first;
  }
}

std::string phone(Random& r) {
  // The longest result, such as "(989) 999-9999", is 14 characters plus the terminating zero.
  char buf[16];
  // Drawn last part first, in the order the demo firm has always used; the
  // draws are separate statements so that every compiler gives the same firm.
  const int line = r.range(0, 9999);
  const int exchange = r.range(200, 999);
  const int area = r.range(201, 989);
  std::snprintf(buf, sizeof buf, "(%03d) %03d-%04d", area, exchange, line);
  return buf;
}

}  // namespace

DemoFirm make_demo_firm() {
  DemoFirm f;
  // The one generator for the whole firm; it is handed on by reference so that the helpers advance
  // the same sequence.
  Random r(19950101u);

  LocationSpec tn;
  tn.number = 1;
  tn.name = "Riverside Funeral Home";
  tn.address1 = "1200 Riverside Drive";
  tn.address2 = "Nashville, TN 37206";
  tn.state = "TN";
  tn.tax1_rate = 7.0f;
  tn.tax2_rate = 2.25f;
  // Caps the merchandise amount that the second tax applies to; a limit of 0 means no cap where
  // the at-need taxes are computed.
  tn.tax2_item_limit = 1600.0f;
  tn.tax1_exemption = 0.0f;
  LocationSpec nc;
  nc.number = 2;
  nc.name = "Piedmont Chapel";
  nc.address1 = "45 Trade Street";
  nc.address2 = "Charlotte, NC 28202";
  nc.state = "NC";
  nc.tax1_rate = 4.75f;
  nc.tax2_rate = 2.0f;
  nc.tax1_exemption = 500.0f;
  LocationSpec il;
  il.number = 3;
  il.name = "Lakeshore Memorial Chapel";
  il.address1 = "800 Lake Avenue";
  il.address2 = "Springfield, IL 62701";
  il.state = "IL";
  il.tax1_rate = 6.25f;
  il.tax2_rate = 1.0f;
  il.tax2_item_limit = 2500.0f;
  il.credits_as_allowances = true;
  // The order must follow the location numbers, because location n is looked up at position n - 1.
  // The loops hold references into this vector, so it must not grow while they run.
  f.locations = {tn, nc, il};

  f.directors = {{"JDM", "John D. Miller"},   {"SAK", "Sarah A. Kent"},
                 {"RLW", "Robert L. Whitman"}, {"MBT", "Margaret B. Thornton"},
                 {"KEP", "Kevin E. Price"}};

  const int years[] = {1995, 1996, 2025, 2026};
  // Runs on through both loops and all years, so account numbers never repeat: preneed contracts
  // take 1 to 240 and at-need cases 241 to 360.
  int serial = 0;

  // Preneed contracts: 60 a year.
  for (int year : years) {
    for (int i = 0; i < 60; ++i) {
      CaseSpec c;
      const Group& g = r.pick(kPreneedGroups);
      const LocationSpec& loc = f.locations[static_cast<size_t>(g.location - 1)];
      std::string last = r.pick(kLastNames);
      c.record_type = 'P';
      c.name = last + ", " + r.pick(kFirstNames);
      char acct[32];
      // Only the last two digits of the year are used: the first contract of 1995 is PN95-0001.
      std::snprintf(acct, sizeof acct, "PN%02d-%04d", year % 100, ++serial);
      c.account = acct;
      // The day has its own statement because the order in which function arguments are evaluated
      // is not fixed; with two draws in one call, compilers could differ.
      const int contract_day = r.range(1, 28);  // day first, as always
      c.contract_date = date(year, r.range(1, 12), contract_day);
      c.case_date = c.contract_date;
      c.location = g.location;
      c.group = g.name;
      c.director = kDirectors[r.next() % 5];
      // The second chance is drawn only if the first fails, so about 5% are TW, 23.75% CR and the
      // rest TR.
      c.service_type = r.chance(5) ? "TW" : (r.chance(25) ? "CR" : "TR");
      // Preneed cases carry the location's rates, limit and exemption, whereas at-need cases below
      // carry finished tax amounts.
      c.tax1_rate = loc.tax1_rate;
      c.tax2_rate = loc.tax2_rate;
      c.tax2_item_limit = loc.tax2_item_limit;
      c.tax1_exemption = loc.tax1_exemption;
      add_services(r, c);
      // Depends on service_type being set already. An at-need case goes by its group instead.
      add_merchandise(r, c, c.service_type == "CR");
      if (r.chance(50)) add_cash_advances(r, c);
      if (r.chance(30)) c.services.push_back({6100, 0, r.price(95, 495), 0, 0});  // finance charge
      if (r.chance(30)) c.credits.push_back({4950, 17, r.price(100, 500), 0, 0});  // discount
      if (r.chance(20)) c.credits.push_back({1150, 0, r.price(500, 2000), 0, 0});  // trust deposit
      if (r.chance(15)) c.credits.push_back({1170, 0, 300, 0, 0});                 // veterans benefit
      if (r.chance(10)) c.comments = "Paid in full";
      else if (r.chance(20)) c.comments = "Installments";
      f.cases.push_back(c);
      // A quarter of the contracts are sold on installments.
      if (r.chance(25)) {
        // Taken after the finance charge was added to services, so that charge is included while
        // credits are not. A total of 6000 gives a charge of 6000 and three installments of -500,
        // leaving 4500 open.
        double total = sum_sales(c);
        f.receivables.push_back({c.name, c.account, c.contract_date, "Preneed contr", cents(total), 1300, 0});
        for (int m = 1; m <= 3; ++m)
          f.receivables.push_back({c.name, c.account, add_months(c.contract_date, m, 10), "Installment",
                                   cents(-total / 12.0), 1110, 0});
      }
    }
  }

  // At-need cases: 30 a year, record types R, S, A, B and T.
  const char kTypes[] = {'R', 'R', 'S', 'A', 'B', 'T'};
  // Not reset per year. It selects the record type modulo 6 and the payment pattern modulo 5; as 5
  // and 6 share no factor, the 30 cases of a year cover each pairing of table position and pattern
  // once.
  int n = 0;
  for (int year : years) {
    for (int i = 0; i < 30; ++i, ++n) {
      CaseSpec c;
      const Group& g = r.pick(kAtNeedGroups);
      const LocationSpec& loc = f.locations[static_cast<size_t>(g.location - 1)];
      std::string last = r.pick(kLastNames);
      c.record_type = kTypes[n % 6];
      c.name = last + ", " + r.pick(kFirstNames);
      char acct[32];
      std::snprintf(acct, sizeof acct, "AN%02d-%04d", year % 100, ++serial);
      c.account = acct;
      const int case_day = r.range(1, 28);  // day first, as always
      c.case_date = date(year, r.range(1, 12), case_day);
      c.location = g.location;
      c.group = g.name;
      c.director = kDirectors[r.next() % 6];
      // The conversion to std::string makes this compare the text; two plain char pointers would
      // compare addresses.
      bool cremation = std::string(g.name) == "Cremation";
      // SH is tried first and can replace CR, but the merchandise still follows the cremation
      // flag.
      c.service_type = r.chance(10) ? "SH" : (cremation ? "CR" : (r.chance(15) ? "GR" : "TR"));
      c.p_marker = r.chance(15);
      // The second draw happens only after the first fails: about 20% get "1", 16% get "2" and 64%
      // stay blank.
      c.d_code = r.chance(20) ? "1" : (r.chance(20) ? "2" : "");
      add_services(r, c);
      add_merchandise(r, c, cremation);
      add_cash_advances(r, c);
      if (r.chance(25)) c.credits.push_back({4950, 17, r.price(100, 400), 0, 0});
      if (r.chance(20)) c.credits.push_back({1160, 0, r.price(1000, 5000), 0, 0});  // insurance
      // Must follow add_merchandise, since both taxes are based on these lines.
      double merch = merchandise_sales(c);
      c.tax1_amount = cents_double(merch * loc.tax1_rate / 100.0);
      // With merchandise of 3000 at location 1, the first tax is 7% of 3000, or 210.00, while the
      // second is 2.25% of the capped 1600, or 36.00.
      double base2 = loc.tax2_item_limit > 0 && merch > loc.tax2_item_limit ? loc.tax2_item_limit : merch;
      c.tax2_amount = cents_double(base2 * loc.tax2_rate / 100.0);
      c.comments = r.chance(30) ? "Ins. pending" : "";
      c.payor_name = payor_for(r, last);
      c.payor_phone = phone(r);
      if (r.chance(40)) {
        c.notes = {"Family asked for monthly statements.", "Insurance claim filed with carrier."};
        if (r.chance(50)) c.notes.push_back("Call before the 15th; promised payment.");
      }
      // Replaces any notes set just above rather than adding to them.
      if (r.chance(10)) c.notes = {"", "First note line blank: no notes print."};

      // A/R: most at-need cases were charged; payments leave some open.
      if (r.chance(80)) {
        double services = 0, merchandise = merch, advances = 0;
        for (const LineSpec& l : c.services) services += l.amount;
        for (const LineSpec& l : c.cash_advances) advances += l.amount;
        // The payments were worked out from the taxes as single-precision
        // amounts; they stay what they have always been.
        double total = services + merchandise + advances + static_cast<float>(c.tax1_amount) +
                       static_cast<float>(c.tax2_amount);
        // Charges are positive and payments negative, so a case's open balance is the sum of its
        // entries. Each charge is rounded by itself, while total stays unrounded until a payment
        // is derived from it.
        f.receivables.push_back({c.name, c.account, c.case_date, "Funeral serv.", cents(services), 3000, 0});
        f.receivables.push_back({c.name, c.account, c.case_date, "Merchandise", cents(merchandise), 4790, 0});
        // Cash advances may be empty, and then no zero entry is written.
        if (advances > 0)
          f.receivables.push_back({c.name, c.account, c.case_date, "Cash advances", cents(advances), 5198, 0});
        f.receivables.push_back({c.name, c.account, c.case_date, "Sales tax",
                                 cents(c.tax1_amount + c.tax2_amount), 2030, 0});
        switch (n % 5) {
          case 0:  // paid in full
            f.receivables.push_back({c.name, c.account, add_months(c.case_date, 1, 5), "Payment", cents(-total), 1110, 0});
            break;
          case 1:  // insurance, then part payment
            // For a total of 8000 the insurance pays 4000 and the later payment 500, leaving 3500
            // open.
            f.receivables.push_back({c.name, c.account, add_months(c.case_date, 1, 12), "Insurance", cents(-total / 2), 1160, 0});
            f.receivables.push_back({c.name, c.account, add_months(c.case_date, 2, 12), "Payment", -500.0f, 1110, 0});
            break;
          case 2:  // nothing paid yet, a finance charge
            // One and a half percent of the total: 8000 gives a charge of 120.00.
            f.receivables.push_back({c.name, c.account, add_months(c.case_date, 2, 1), "Finance chg.", cents(total * 0.015), 6100, 0});
            break;
          case 3:  // overpaid: a credit balance of 5.00
            f.receivables.push_back({c.name, c.account, add_months(c.case_date, 1, 20), "Payment", cents(-total - 5.0), 1110, 0});
            break;
          default:  // veterans benefit, social security and a payment
            // These three entries are fixed and come to 1555.00 whatever the total, so a smaller
            // case ends with a credit balance.
            f.receivables.push_back({c.name, c.account, add_months(c.case_date, 1, 3), "VA benefit", -300.0f, 1170, 0});
            f.receivables.push_back({c.name, c.account, add_months(c.case_date, 1, 9), "Soc. security", -255.0f, 1180, 0});
            f.receivables.push_back({c.name, c.account, add_months(c.case_date, 2, 9), "Payment", -1000.0f, 1110, 0});
            break;
        }
      }
      f.cases.push_back(c);
    }
  }

  // The order matters: printer_no in the entries below is the position in this list, 0 for the
  // dot-matrix printer and 1 for the laser.
  f.printers = {demo_dot_matrix_printer(), demo_laser_printer()};

  PrinterEntrySpec lpt1;
  lpt1.printer_no = 0;
  lpt1.port = "LPT1:";
  lpt1.kinds = "RE";
  PrinterEntrySpec lpt2;
  lpt2.printer_no = 1;
  lpt2.port = "LPT2:";
  lpt2.kinds = "DF";
  lpt2.top_margin[2] = 2;
  lpt2.left_margin[2] = 3;
  f.printer_list = {{0, lpt1}, {1, lpt2}};

  f.text_files = demo_definition_files();
  return f;
}

// Each setup string starts with ESC @, which resets the printer, so no mode from an earlier job
// carries over.
PrinterDefSpec demo_dot_matrix_printer() {
  PrinterDefSpec draft;
  draft.name = "Epson FX-1050";
  draft.setup[0] = "\x1B@";
  draft.setup[1] = "\x1B@\x1BM";
  draft.setup[2] = "\x1B@\x0F";  // reports: condensed print
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x1B escape. @ and M are not, so those need no split.
  draft.setup[3] = "\x1B@\x1B" "E";
  draft.end.assign(1, '\x12');  // DC2: condensed off (a one-byte literal trips a false g++ 12 -Wrestrict)
  return draft;
}

// Every setup string begins with the PCL reset ESC E, and the end string is the same reset, so
// landscape and pitch do not stay set for the next job.
PrinterDefSpec demo_laser_printer() {
  PrinterDefSpec laser;
  laser.name = "Office LaserJet";
  laser.setup[0] = "\x1B" "E";
  laser.setup[1] = "\x1B" "E\x1B(s12H";
  laser.setup[2] = "\x1B" "E\x1B&l1O\x1B(s16.66H";  // landscape, small pitch
  laser.setup[3] = "\x1B" "E";
  laser.end = "\x1B" "E";
  return laser;
}

}  // namespace zt::ztutil
