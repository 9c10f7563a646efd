// The record layouts as CSV columns: names from the field lists, values as
// a spreadsheet shows them, and every value refused (never cut) that its
// field cannot hold.
#include "data/record_columns.h"

#include <cmath>

#include <gtest/gtest.h>

#include "data/record_images.h"

namespace zt {
namespace {

// Pairs a RecordCodec with access by column name, so the tests below need not know column
// positions. The kind must be one find_record_layout knows, since its result is dereferenced at
// once; the lookups that give nullptr are tested on the function itself.
struct Codec {
  explicit Codec(const char* kind) : codec(*find_record_layout(kind)) {}
  // The record from the values of `assignments` (column = value), every
  // other column empty.
  bool build(const std::vector<std::pair<std::string, std::string>>& assignments, std::string* record,
             std::string* bad = nullptr, std::string* reason = nullptr) const {
    // A number counted from 1 (the location key) is never empty.
    std::vector<std::string> values(codec.columns().size());
    for (size_t i = 0; i < values.size(); ++i)
      if (codec.columns()[i].type == ColumnType::kNumber16) values[i] = "1";
    // Applied after the "1" defaults, so a case can still put its own value there, as the refusal
    // of location "0" does.
    for (const auto& [name, value] : assignments) {
      int c = codec.find(name);
      EXPECT_GE(c, 0) << name;
      // EXPECT_GE only records the failure and goes on, so this check keeps a mistyped name from
      // indexing with -1.
      if (c >= 0) values[c] = value;
    }
    // The views point into the strings of `values`, so they are made only once the last assignment
    // is done.
    std::vector<std::string_view> views(values.begin(), values.end());
    size_t col = 0;
    std::string why;
    bool ok = codec.from_values(views, record, &col, &why);
    // The column index means something only after a refusal; on success the name is left empty.
    if (bad) *bad = ok ? "" : codec.columns()[col].name;
    if (reason) *reason = why;
    return ok;
  }
  // The name must be a column of this layout, because the index from find is used as it comes.
  std::string value(std::string_view record, const std::string& name, std::string* uncarried = nullptr) const {
    std::vector<std::string> values;
    std::string u;
    codec.to_values(record, &values, &u);
    if (uncarried) *uncarried = u;
    return values[codec.find(name)];
  }
  RecordCodec codec;
};

TEST(RecordColumns, NamesComeFromTheFieldListsWithTablesNumbered) {
  ASSERT_NE(find_record_layout("/srv/zt/zt2"), nullptr);
  EXPECT_EQ(find_record_layout("/srv/zt/info.007")->length, workstation::kLength);
  EXPECT_EQ(find_record_layout("sur"), nullptr);
  EXPECT_EQ(find_record_layout("info.07"), nullptr);

  Codec detail("zt2");
  const auto& cols = detail.codec.columns();
  EXPECT_EQ(cols.front().name, "name");
  for (const char* name : {"service_1_gl_account", "service_18_amount", "credit_8_tax_class", "cash_advance_10_amount",
                           "merchandise_10_sale", "merchandise_1_cost", "note_1", "note_4", "payor_phone"})
    EXPECT_GE(detail.codec.find(name), 0) << name;
  EXPECT_LT(detail.codec.find("service_19_amount"), 0);
  // Column names count entries from 1 while entry() counts from 0, so merchandise_2 lies in
  // entry(1); its sale starts 32 bytes into the entry.
  EXPECT_EQ(cols[detail.codec.find("merchandise_2_sale")].offset, case_detail::merchandise_lines.entry(1) + 32);
  // Service, credit and cash advance lines give three columns apiece, merchandise lines four,
  // having cost and sale in place of one amount: 10 + 54 + 24 + 30 + 40 = 158.
  EXPECT_EQ(cols.size(), 2u + 18 * 3 + 8 * 3 + 10 * 3 + 10 * 4 + 4 + 4);

  Codec ws("info.000");
  // Both indexes are one behind the name: printer 5 is entry(4), and the suffix e is the last of
  // the kinds D, F, R, E, so left_margin(3).
  EXPECT_EQ(ws.codec.columns()[ws.codec.find("printer_5_left_margin_e")].offset,
            workstation::printer_list.entry(4) + printer_entry::left_margin(3).offset);
}

TEST(RecordColumns, ValuesReadAsASpreadsheetShowsThem) {
  CaseSpec c;
  c.record_type = 'P';
  c.name = "M\x81LLER, J\x9aRG";  // code page 437: ü, Ü
  c.account = "PN-7";
  c.case_date = make_date(9, 3, 1996);
  // A zero date stands for no date and shows as an empty cell.
  c.contract_date = 0;
  c.location = 3;
  c.tax1_amount = -12.5;
  c.tax1_rate = 8.25;
  c.p_marker = true;
  const std::string rec = case_header_record(c);
  Codec h("zt1");
  std::string uncarried;
  EXPECT_EQ(h.value(rec, "name", &uncarried), "M\u00fcLLER, J\u00dcRG");
  EXPECT_EQ(uncarried, "");
  EXPECT_EQ(h.value(rec, "case_date"), "1996-03-09");
  EXPECT_EQ(h.value(rec, "contract_date"), "");
  EXPECT_EQ(h.value(rec, "tax1_amount"), "-12.50");
  EXPECT_EQ(h.value(rec, "tax1_rate"), "8.25");
  EXPECT_EQ(h.value(rec, "p_marker"), "Y");
  EXPECT_EQ(h.value(rec, "location"), "3");

  PrinterDefSpec p;
  p.name = "Epson";
  // Four bytes: escape, @, 0x0f and a backslash. They show as \e, @, \x0f and a doubled backslash,
  // which keeps a real backslash apart from the start of an escape. Index 2 is the column setup_r.
  p.setup[2] = "\x1b@\x0f\\";
  Codec prn("zt.prn");
  EXPECT_EQ(prn.value(printer_def_record(p), "setup_r"), "\\e@\\x0f\\\\");

  LocationSpec l;
  l.number = 2;
  Codec loc("info");
  EXPECT_EQ(loc.value(location_record(l), "location"), "2");
}

TEST(RecordColumns, ValuesGiveBackTheRecordsThePackageWrites) {
  CaseSpec c;
  c.name = "Ellison, Helen";
  c.account = "PN95-0001";
  c.case_date = c.contract_date = make_date(13, 11, 1995);
  c.group = "Trust";
  c.tax2_rate = 2.25;
  c.tax2_item_limit = 1600;
  // 0.1f has no exact binary form: it shows as 0.10, and that text must give back the very same
  // float bits.
  c.services = {{3000, 0, 2495.5f}, {3150, 16, 0.1f}};
  c.merchandise = {{4710, 17, 0, 812.34f, 1999.99f}};
  c.notes = {"", "Second line"};
  c.payor_name = "Ellison, Tom";
  ArSpec a{"Ellison, Helen", "PN95-0001", make_date(1, 12, 1995), "Payment", -1234.56f, 1110, 0};
  PrinterEntrySpec e;
  e.kinds = "R";
  e.top_margin[2] = 3;
  // Starting from zeros leaves the slots other than 1 as unused entries, so the round trip covers
  // empty cells too.
  std::string ws(workstation::kLength, '\0');
  set_workstation_entry(&ws, 1, e);
  PrinterDefSpec p;
  p.setup[0] = "\x1b@";
  p.end = "\x0c\x12";
  const std::pair<const char*, std::string> records[] = {
      {"zt1", case_header_record(c)},     {"zt2", case_detail_record(c)},
      {"ar", ar_record(a)},               {"fd", director_record({"RLW", "Robert L. Walker"})},
      {"info", location_record({})},      {"info.000", ws},
      {"zt.prn", printer_def_record(p)},
  };
  for (const auto& [kind, rec] : records) {
    Codec codec(kind);
    std::vector<std::string> values;
    std::string uncarried;
    codec.codec.to_values(rec, &values, &uncarried);
    EXPECT_EQ(uncarried, "") << kind;
    std::vector<std::string_view> views(values.begin(), values.end());
    std::string back, reason;
    size_t bad = 0;
    ASSERT_TRUE(codec.codec.from_values(views, &back, &bad, &reason)) << kind << ": " << reason;
    // The comparison is byte for byte, so an empty `uncarried` is held to its promise that the
    // values rebuild the record exactly.
    EXPECT_EQ(back, rec) << kind;
  }
  // An unused line of a table shows as empty cells.
  Codec d("zt2");
  // The case has two service lines, so the third entry is all zero bytes; an amount of 0.00 here
  // would mean the entry was taken as used.
  EXPECT_EQ(d.value(case_detail_record(c), "service_3_amount"), "");
  EXPECT_EQ(d.value(case_detail_record(c), "service_2_amount"), "0.10");
}

TEST(RecordColumns, BytesTheColumnsCannotCarryAreNamed) {
  struct Case {
    const char* what;
    size_t offset;
    char byte;
    const char* named;
  };
  // "Name" ends after four characters, so an X at byte 20 lies behind the terminating zero, where
  // no cell can show it. Byte 200 belongs to no column and is therefore named by its position. A
  // flag cell knows only Y and N, so a 2 would be lost.
  const Case cases[] = {
      {"text after the terminating zero", director_rec::director_name.offset + 20, 'X', "director_name"},
      {"filler", 200, '\x01', "byte 200"},
      {"a flag of 2", location_rec::credits_as_allowances.offset, '\x02', "credits_as_allowances"},
      {"an amount between cents", location_rec::tax1_exemption.offset, '\x01', "tax1_exemption"},
  };
  for (const Case& c : cases) {
    const bool director = std::string(c.named) == "director_name" || std::string(c.named) == "byte 200";
    std::string rec = director ? director_record({"AB", "Name"}) : location_record({});
    if (std::string(c.what) == "an amount between cents") {
      // 0.125 is exact as a float but falls between 0.12 and 0.13, so two decimals cannot give it
      // back. It takes the whole four-byte field, not one changed byte.
      set_f32(reinterpret_cast<uint8_t*>(rec.data()), location_rec::tax1_exemption, 0.125f);
    } else {
      rec[c.offset] = c.byte;
    }
    std::vector<std::string> values;
    std::string uncarried;
    Codec(director ? "fd" : "info").codec.to_values(rec, &values, &uncarried);
    EXPECT_NE(uncarried.find(c.named), std::string::npos) << c.what << ": " << uncarried;
  }
}

TEST(RecordColumns, ValuesThatDoNotFitAreRefusedNeverCut) {
  struct Case {
    const char* kind;
    const char* column;
    const char* value;
    const char* reason;
  };
  // Several values sit just past a limit. 1996 is a leap year, yet February ends on the 29th.
  // 21474836.48 is 2147483648 cents, one more than a signed 32-bit number holds. The A/R amount is
  // a float, which above 16777216 no longer holds every whole number, let alone cents. In "\e\q"
  // the first escape is good, so the refusal must come from the second. "\x00" is well formed, but
  // a zero byte would end the string.
  const Case cases[] = {
      {"fd", "director_name", "Abcdefghijabcdefghijabcdefghij1", "31 characters for a field of 30"},
      {"fd", "director_name", "Caf\u00e9 \u20ac", "U+20AC is not in code page 437"},
      {"fd", "director_name", "bad \xff utf8", "not UTF-8"},
      {"fd", "director_name", "tab\there", "U+0009"},
      {"zt1", "case_date", "1996-02-30", "is no date"},
      {"zt1", "case_date", "03/09/96", "is no date"},
      {"zt1", "case_date", "1799-12-31", "is no date"},
      {"zt1", "tax1_amount", "12.345", "more than two decimals"},
      {"zt1", "tax1_amount", "1,200.00", "is not an amount"},
      {"zt1", "tax1_amount", "21474836.48", "outside what the field holds"},
      {"ar", "amount", "16777217.01", "outside what the field holds"},
      {"zt1", "location", "40000", "outside what the field holds"},
      {"zt1", "location", "1.5", "not a whole number"},
      {"zt1", "p_marker", "yes", "not Y or N"},
      {"zt2", "service_1_tax_class", "256", "outside what the field holds"},
      {"info", "location", "0", "outside what the field holds"},
      {"info", "tax1_rate", "7,5", "not a decimal number"},
      {"zt.prn", "setup_r", "\\e\\q", "unknown escape"},
      {"zt.prn", "setup_r", "\\x0", "two hex digits"},
      {"zt.prn", "setup_r", "\\x00", "would end"},
  };
  for (const Case& c : cases) {
    std::string rec, bad, reason;
    EXPECT_FALSE(Codec(c.kind).build({{c.column, c.value}}, &rec, &bad, &reason)) << c.kind << " " << c.column;
    // The other columns are empty or "1", so a different name here would mean that the codec
    // refused a default.
    EXPECT_EQ(bad, c.column);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.column << " " << c.value << ": " << reason;
  }
  // What fits exactly is taken: 30 characters, the largest cents, a flag.
  std::string rec;
  // The u-umlaut takes two bytes in UTF-8 but one in code page 437, so these 31 bytes of input
  // fill the 30 places exactly; the width counts converted characters.
  EXPECT_TRUE(Codec("fd").build({{"director_name", std::string(29, 'x') + "\u00fc"}}, &rec));
  EXPECT_EQ(static_cast<uint8_t>(rec[director_rec::director_name.offset + 29]), 0x81);
  // 2147483647 cents, the largest signed 32-bit value. The small y shows that flags are taken in
  // either case.
  EXPECT_TRUE(Codec("zt1").build({{"tax1_amount", "21474836.47"}, {"p_marker", "y"}}, &rec));
  EXPECT_TRUE(Codec("ar").build({{"amount", "-0.00"}}, &rec));
  // Minus zero compares equal to zero, so only the sign bit can show that it was kept.
  EXPECT_TRUE(std::signbit(get_f32(reinterpret_cast<const uint8_t*>(rec.data()), ar_rec::amount)));
}

}  // namespace
}  // namespace zt
