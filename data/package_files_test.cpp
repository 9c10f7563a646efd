#include "data/package_files.h"

#include <gtest/gtest.h>

#include "data/layout.h"
#include "data/record_images.h"
#include "platform/recmgr/btrv.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_run.h"

namespace zt {
namespace {

using test::pdate;

size_t segment_count(const FileDefinition& d) {
  size_t n = 0;
  for (const KeyDefinition& k : d.keys) n += k.size();
  return n;
}

TEST(PackageFiles, DefinitionsMatchTheFileTable) {
  struct Row { const char* kind; uint16_t length; size_t keys; };
  const Row rows[] = {
      {"zt1", 937, 13}, {"zt2", 4335, 1}, {"sur", 239, 1},    {"ar", 147, 4},     {"fd", 298, 1},
      {"clrgy", 421, 1}, {"docs", 381, 1}, {"cemt", 411, 1},  {"hosp", 279, 1},   {"todo", 328, 1},
      {"folders", 41, 1}, {"info", 279, 1}, {"pnrec", 430, 1}, {"pn", 77, 1},     {"pn_fnce", 350, 1},
      {"tw", 402, 1},    {"group", 65, 1}, {"vendor", 300, 1}, {"status", 47, 1},
  };
  ASSERT_EQ(package_file_definitions().size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const FileDefinition& d = package_file_definitions()[i];
    EXPECT_EQ(d.kind, rows[i].kind);
    EXPECT_EQ(d.record_length, rows[i].length) << d.kind;
    EXPECT_EQ(d.keys.size(), rows[i].keys) << d.kind;
    for (const KeyDefinition& k : d.keys)
      for (const SegmentDef& s : k) EXPECT_LE(s.position - 1 + s.length, d.record_length) << d.kind;
  }
  EXPECT_EQ(segment_count(*find_package_file("zt1")), 24u);
  EXPECT_EQ(segment_count(*find_package_file("ar")), 9u);
  EXPECT_EQ(find_package_file("/zt2"), find_package_file("zt2"));
  EXPECT_EQ(find_package_file("zt3"), nullptr);
}

TEST(PackageFiles, CreateBufferLayoutAndRoundTrip) {
  const FileDefinition& zt1 = *find_package_file("zt1");
  std::string buf = build_create_buffer(zt1, 0x12345);
  ASSERT_EQ(buf.size(), 16u + 24u * 16u);
  auto u16 = [&](size_t at) { return static_cast<uint8_t>(buf[at]) | (static_cast<uint8_t>(buf[at + 1]) << 8); };
  EXPECT_EQ(u16(0), 937);
  EXPECT_EQ(u16(4), 13);
  EXPECT_EQ(u16(6), 0x2345);  // record count, low word
  EXPECT_EQ(u16(8), 0x1);
  // Key 0: name + account, the first segment says "more follows".
  EXPECT_EQ(u16(16), 2);
  EXPECT_EQ(u16(18), 30);
  EXPECT_TRUE(u16(20) & kSegMoreSegments);
  EXPECT_FALSE(u16(20) & kSegDuplicates);
  EXPECT_FALSE(u16(32 + 4) & kSegMoreSegments);

  FileDefinition back;
  uint32_t count = 0;
  ASSERT_TRUE(parse_create_buffer(buf, &back, &count));
  EXPECT_EQ(count, 0x12345u);
  EXPECT_EQ(describe_definition(back), describe_definition(zt1));
  EXPECT_FALSE(parse_create_buffer(std::string_view(buf).substr(0, buf.size() - 1), &back, &count));

  // Key 6's contract date segment is the one null-keyed segment.
  const SegmentDef& cdate = zt1.keys[6].back();
  EXPECT_EQ(cdate.position, 58);
  EXPECT_EQ(cdate.type, kTypeDate);
  EXPECT_TRUE(cdate.flags & kSegNullAny);
  EXPECT_EQ(cdate.null_value, 0);
}

TEST(PackageFiles, AlternateSequenceIsAppended) {
  FileDefinition d{"x", 20, 1024, 0, 0, {{SegmentDef{1, 10, kSegAltCollate, 0, 0}}}, "UPPER", {}};
  d.alt_table.resize(256);
  for (int i = 0; i < 256; ++i) d.alt_table[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
  std::string buf = build_create_buffer(d);
  ASSERT_EQ(buf.size(), 16u + 16u + 265u);
  EXPECT_EQ(static_cast<uint8_t>(buf[32]), 0xAC);
  EXPECT_EQ(buf.substr(33, 8), "UPPER   ");
  EXPECT_EQ(buf[41 + 'a'], 'A');
  FileDefinition back;
  ASSERT_TRUE(parse_create_buffer(buf, &back, nullptr));
  EXPECT_EQ(back.alt_table, d.alt_table);
}

class PackageFileData : public ::testing::Test {
 protected:
  test::FirmBuilder firm;
  std::vector<std::string> names(const std::string& file, int key) {
    std::vector<std::string> out;
    int st = read_records(firm.path(file), key, [&](std::string_view r) {
      const auto* p = reinterpret_cast<const uint8_t*>(r.data());
      std::string n = get_text(p, file == "zt1" ? case_header::name : ar_rec::name);
      out.push_back(n.substr(0, n.find_last_not_of(' ') + 1));
    });
    EXPECT_EQ(st, 0);
    return out;
  }
};

TEST_F(PackageFileData, CaseKeysOrderAndKey6HoldsOnlyContracts) {
  // Location 2 sorts before 256 only when the field is compared as an integer.
  auto kase = [](char type, const char* name, PackedDate case_date, PackedDate contract_date, int location) {
    CaseSpec c;
    c.record_type = type;
    c.name = name;
    c.account = "1";
    c.case_date = case_date;
    c.contract_date = contract_date;
    c.location = location;
    c.group = "A";
    return c;
  };
  firm.add_case(kase('P', "C", 0, pdate(1996, 1, 5), 256))
      .add_case(kase('P', "B", pdate(1995, 3, 1), pdate(2025, 1, 2), 2))
      .add_case(kase('P', "A", 0, pdate(1996, 12, 31), 2))
      .add_case(kase('R', "D", pdate(1996, 2, 1), 0, 2));
  ASSERT_TRUE(firm.build());
  EXPECT_EQ(names("zt1", 0), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(names("zt1", 6), (std::vector<std::string>{"A", "B", "C"}));  // by year first; D has no contract date
  EXPECT_EQ(names("zt1", 1), (std::vector<std::string>{"A", "B", "D", "C"}));
  EXPECT_EQ(names("zt1", 9).size(), 4u);
  EXPECT_EQ(firm.record_count("zt1"), 4);
  EXPECT_EQ(firm.record_count("zt2"), 4);
}

TEST_F(PackageFileData, ArKey1OrdersByLeadThenDate) {
  auto ar = [](const char* name, PackedDate date, int lead) {
    ArSpec a;
    a.name = name;
    a.account = "1";
    a.date = date;
    a.key1_lead = lead;
    return a;
  };
  firm.add_ar(ar("late", pdate(2026, 1, 1), 0)).add_ar(ar("other", pdate(1995, 1, 1), 1)).add_ar(ar("early", pdate(1995, 12, 31), 0));
  ASSERT_TRUE(firm.build());
  EXPECT_EQ(names("ar", 1), (std::vector<std::string>{"early", "late", "other"}));
}

TEST_F(PackageFileData, RefusedInsertLeavesTheFileAsItWas) {
  firm.add_director({"AB", "First"});
  ASSERT_TRUE(firm.build());
  std::vector<std::string> recs = {director_record({"CD", "x"}), director_record({"EF", "y"}),
                                   director_record({"AB", "dup"})};
  size_t failed = 99;
  EXPECT_EQ(insert_records(firm.path("fd"), recs, &failed), kStatusDuplicateKey);
  EXPECT_EQ(failed, 2u);
  EXPECT_EQ(firm.record_count("fd"), 1);
  EXPECT_EQ(create_package_file(firm.path("fd"), "fd"), kStatusFileExists);
  EXPECT_EQ(create_package_file(firm.path("nope"), "nope"), kStatusInvalidOperation);
}

}  // namespace
}  // namespace zt
