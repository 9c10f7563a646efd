/*
 * Checks the file definitions against the open file table, the layout constants and the bytes of
 * the create buffer, then reads small built firms back to prove how their keys sort. The plain
 * tests work on definitions and buffers, mostly in memory. The fixture tests add records to the
 * builder, call build(), and then read the files through a chosen key or try an insert that must
 * be refused.
 */
#include "data/package_files.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/file_table.h"
#include "data/layout.h"
#include "data/record_images.h"
#include "platform/recmgr/btrv.h"
#include "tests/support/firm_builder.h"
#include "tests/support/program_profiles.h"
#include "tests/support/program_run.h"

namespace zt {
namespace {

using test::pdate;

size_t segment_count(const FileDefinition& d) {
  size_t n = 0;
  for (const KeyDef& k : d.spec.keys) n += k.segments.size();
  return n;
}

// The file table as open_files builds it takes every file's name, record
// length and description from the definition of the same index, and the
// files the reports read have their layouts' lengths and key images.
TEST(PackageFiles, DefinitionsAreTheFileTables) {
  set_program_style(kStylePnsales);
  test::FirmBuilder firm;
  firm.with_defaults();
  ASSERT_TRUE(firm.build());
  // open_files finds the firm through this variable, so it is set first; it is cleared after
  // close_files so that later tests in the process do not open this directory.
  setenv("ZTREST", firm.dir().c_str(), 1);
  ASSERT_EQ(open_files(0), 0);
  // Fatal on purpose: the loop indexes both tables up to kFileCount and would run past the end of
  // a shorter one.
  ASSERT_EQ(package_file_definitions().size(), static_cast<size_t>(kFileCount));
  for (int i = 0; i < kFileCount; ++i) {
    const FileDefinition& d = package_file_definitions()[i];
    const FileEntry* e = _file[i];
    EXPECT_EQ(std::string(e->path), firm.dir() + "/" + d.kind) << i;
    // Compares addresses: the entry points at the definition's own specification, not at an equal
    // copy.
    EXPECT_EQ(e->spec, &d.spec) << d.kind;
    EXPECT_EQ(e->record_length, d.spec.record_length) << d.kind;
    EXPECT_EQ(d.spec.page_size, 4096) << d.kind;
    ASSERT_FALSE(d.spec.keys.empty()) << d.kind;
    // Positions count from 1, so a segment at position 1 with length 10 ends at byte 10; none may
    // reach past the record.
    for (const KeyDef& k : d.spec.keys)
      for (const SpecSegment& s : k.segments)
        EXPECT_LE(s.position - 1 + s.length, d.spec.record_length) << d.kind;
  }
  close_files();
  unsetenv("ZTREST");

  const struct { const char* kind; uint32_t length; } layouts[] = {
      {"zt1", case_header::kLength}, {"zt2", case_detail::kLength}, {"ar", ar_rec::kLength},
      {"fd", director_rec::kLength}, {"info", location_rec::kLength},
  };
  for (const auto& l : layouts) EXPECT_EQ(find_package_file(l.kind)->spec.record_length, l.length) << l.kind;
  const FileSpec& zt1 = find_package_file("zt1")->spec;
  EXPECT_EQ(zt1.keys.size(), 13u);
  EXPECT_EQ(zt1.keys[0].length, case_header::key0.width);
  EXPECT_EQ(zt1.keys[1].length, case_header::kKey1Length);
  EXPECT_EQ(zt1.keys[6].length, case_header::kKey6Length);
  const FileSpec& ar = find_package_file("ar")->spec;
  EXPECT_EQ(ar.keys.size(), 4u);
  EXPECT_EQ(ar.keys[0].length, ar_rec::kKey0Length);
  EXPECT_EQ(ar.keys[1].length, ar_rec::kKey1Length);
  // The location file is read by location number less one.
  EXPECT_EQ(find_package_file("info")->spec.keys[0].segments[0].position, location_rec::index_key.offset + 1);
  // "sur" has the one key the data utility creates it with; no report opens it.
  EXPECT_EQ(find_package_file("sur")->spec.keys.size(), 1u);
  EXPECT_EQ(segment_count(*find_package_file("zt1")), 24u);
  EXPECT_EQ(segment_count(*find_package_file("ar")), 9u);
  EXPECT_EQ(find_package_file("/zt2"), find_package_file("zt2"));
  EXPECT_EQ(find_package_file("zt3"), nullptr);
}

TEST(PackageFiles, CreateBufferLayoutAndRoundTrip) {
  const FileDefinition& zt1 = *find_package_file("zt1");
  std::string buf = serialize_file_spec(zt1.spec, 0x12345);
  ASSERT_EQ(buf.size(), 16u + 24u * 16u);
  // Reads a little-endian word. The casts keep bytes above 127 positive: 937 is stored as A9 03,
  // that is 169 + 3 * 256.
  auto u16 = [&](size_t at) { return static_cast<uint8_t>(buf[at]) | (static_cast<uint8_t>(buf[at + 1]) << 8); };
  EXPECT_EQ(u16(0), 937);
  EXPECT_EQ(u16(4), 13);
  EXPECT_EQ(u16(6), 0x2345);  // record count, low word
  EXPECT_EQ(u16(8), 0x1);
  // Key 0: name + account, the first segment says "more follows".
  EXPECT_EQ(u16(16), 2);
  // Each segment block holds position, length and flags at offsets 0, 2 and 4. The first block
  // starts at 16 after the file block, the second at 32.
  EXPECT_EQ(u16(18), 30);
  EXPECT_TRUE(u16(20) & kSegMoreSegments);
  EXPECT_FALSE(u16(20) & kSegDuplicates);
  EXPECT_FALSE(u16(32 + 4) & kSegMoreSegments);

  FileSpec back;
  const auto* bytes = reinterpret_cast<const uint8_t*>(buf.data());
  ASSERT_EQ(parse_file_spec(bytes, buf.size(), &back), 0);
  EXPECT_EQ(stat_record_count(bytes, buf.size()), 0x12345u);
  // Compared through their descriptions, so the 0x12345 record count, which belongs to the buffer
  // and not to the definition, plays no part.
  EXPECT_EQ(describe_definition(back), describe_definition(zt1.spec));
  // One byte short must be refused, not parsed as a smaller definition.
  EXPECT_NE(parse_file_spec(bytes, buf.size() - 1, &back), 0);

  // Key 6's contract date segment is the one null-keyed segment.
  const SpecSegment& cdate = zt1.spec.keys[6].segments.back();
  EXPECT_EQ(cdate.position, 58);
  EXPECT_EQ(cdate.type, kTypeDate);
  // A zero contract date keeps the record out of key 6, which the key order test below relies on.
  EXPECT_TRUE(cdate.flags & kSegNullAny);
  EXPECT_EQ(cdate.null_value, 0);
}

TEST(PackageFiles, AlternateSequenceIsAppended) {
  FileSpec d;
  d.record_length = 20;
  d.page_size = 1024;
  d.keys.push_back(make_key({SpecSegment{1, 10, kSegAltCollate, 0, 0}}));
  d.has_alt_sequence = true;
  std::memcpy(d.alt_name, "UPPER   ", 8);
  for (int i = 0; i < 256; ++i) d.alt_table[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
  std::string buf = serialize_file_spec(d);
  // The sequence adds 265 bytes after the single segment block: a 0xAC byte at 32, the name at 33
  // to 40 and the 256-byte table from 41. The entry for 'a' is therefore at 41 + 97 = 138.
  ASSERT_EQ(buf.size(), 16u + 16u + 265u);
  EXPECT_EQ(static_cast<uint8_t>(buf[32]), 0xAC);
  EXPECT_EQ(buf.substr(33, 8), "UPPER   ");
  EXPECT_EQ(buf[41 + 'a'], 'A');
  FileSpec back;
  ASSERT_EQ(parse_file_spec(reinterpret_cast<const uint8_t*>(buf.data()), buf.size(), &back), 0);
  EXPECT_EQ(0, std::memcmp(back.alt_table, d.alt_table, 256));
}

class PackageFileData : public ::testing::Test {
 protected:
  test::FirmBuilder firm;
  // Returns the names in the order of the given key. Files other than "zt1" are read with the A/R
  // layout, so only "zt1" and "ar" make sense here. Trailing blanks are cut; for an all-blank name
  // npos + 1 wraps to 0 and gives an empty string.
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
    // Account and group are the same in each case, so the order comes from the other fields.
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
  // C has the earliest contract date but comes last, because location 256 is compared before the
  // date. Within location 2, A (December 1996) precedes B (January 2025), which a month-first
  // comparison would reverse.
  EXPECT_EQ(names("zt1", 6), (std::vector<std::string>{"A", "B", "C"}));  // by year first; D has no contract date
  // As stored bytes 256 is 00 01 and 2 is 02 00, so a bytewise comparison would put C first.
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
  // "other" has the oldest date but lead 1, so it must follow both records with lead 0.
  firm.add_ar(ar("late", pdate(2026, 1, 1), 0)).add_ar(ar("other", pdate(1995, 1, 1), 1)).add_ar(ar("early", pdate(1995, 12, 31), 0));
  ASSERT_TRUE(firm.build());
  EXPECT_EQ(names("ar", 1), (std::vector<std::string>{"early", "late", "other"}));
}

TEST_F(PackageFileData, RefusedInsertLeavesTheFileAsItWas) {
  firm.add_director({"AB", "First"});
  ASSERT_TRUE(firm.build());
  std::vector<std::string> recs = {director_record({"CD", "x"}), director_record({"EF", "y"}),
                                   director_record({"AB", "dup"})};
  // Starts at a value no index here can have, so the check below proves that the call set it.
  size_t failed = 99;
  EXPECT_EQ(insert_records(firm.path("fd"), recs, &failed), kStatusDuplicateKey);
  // The index counts from 0: the third record clashes with the stored "AB". The two good ones
  // before it must be undone as well, which leaves the count at 1.
  EXPECT_EQ(failed, 2u);
  EXPECT_EQ(firm.record_count("fd"), 1);
  EXPECT_EQ(create_package_file(firm.path("fd"), "fd"), kStatusFileExists);
  EXPECT_EQ(create_package_file(firm.path("nope"), "nope"), kStatusInvalidOperation);
}

}  // namespace
}  // namespace zt
