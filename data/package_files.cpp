/*
 * Turns the field positions of the layout header into file specifications and drives the record
 * manager with them: it creates files, inserts and reads records, asks for statistics and prints a
 * definition. The definitions are built once, on first use, and later calls share them by
 * reference. Creating a file is a single call with a position block of its own; inserting, reading
 * and statistics go through a DataFile, whose position block and key buffer tie successive calls
 * together. Failures come back as status codes. An early return leaves the closing to the DataFile
 * destructor, while the successful path returns the status of Close itself.
 */
#include "data/package_files.h"

#include <cstdio>
#include <cstring>

#include "data/layout.h"
#include "platform/recmgr/btrv.h"

namespace zt {

namespace {

// The keys below give all their segments the same choice of duplicates or none; a flag for one
// segment, such as the null flag in key 6 of the case header, is added on top.
constexpr uint16_t kDup = kSegDuplicates | kSegModifiable;
constexpr uint16_t kUnique = kSegModifiable;
constexpr uint16_t kPageSize = 4096;

// Segments over fields of data/layout.h (positions count from 1).
SpecSegment str(TextField f, uint16_t flags) {
  // Layout offsets count from 0, so a field at offset 30 becomes position 31.
  return SpecSegment{static_cast<uint16_t>(f.offset + 1), static_cast<uint16_t>(f.width), flags,
                     kTypeString, 0};
}
SpecSegment integer(I16Field f, uint16_t flags) {
  // An I16Field carries only an offset, so the length 2 is given here. The extended flag is what
  // makes the type code count: without it type_name() reads the segment as a plain string or
  // binary.
  return SpecSegment{static_cast<uint16_t>(f.offset + 1), 2,
                     static_cast<uint16_t>(flags | kSegExtendedType), kTypeInteger, 0};
}
SpecSegment date(DateField f, uint16_t flags) {
  return SpecSegment{static_cast<uint16_t>(f.offset + 1), 4,
                     static_cast<uint16_t>(flags | kSegExtendedType), kTypeDate, 0};
}

FileSpec file_spec(uint32_t record_length, uint16_t file_flags,
                   std::vector<std::vector<SpecSegment>> keys) {
  FileSpec spec;
  // The specification holds lengths in 16 bits, so a record length must not exceed 65535.
  spec.record_length = static_cast<uint16_t>(record_length);
  spec.page_size = kPageSize;
  spec.file_flags = file_flags;
  // The place in the list becomes the key number, so the order of the lists below must be kept.
  for (auto& k : keys) spec.keys.push_back(make_key(std::move(k)));
  return spec;
}

// The key images the reports build (data/layout.h) are the keys below.
static_assert(case_header::key0.offset == case_header::name.offset &&
              case_header::key0.width == case_header::name.width + case_header::account_number.width);
// Two bytes of location, the group, then four bytes of date: the same lengths integer(), str() and
// date() give the segments of key 1. A changed field width stops the build here instead of giving
// searches that miss.
static_assert(case_header::kKey1Length == 2 + case_header::group.width + 4);
static_assert(case_header::kKey6Length ==
              2 + case_header::group.width + case_header::record_type.width + 4);
// The contract date is the last segment of key 6, so it starts where the location, group and
// record type end.
static_assert(case_header::kKey6DateOffset == 2 + case_header::group.width + case_header::record_type.width);
static_assert(ar_rec::kKey0Length == ar_rec::name.width + ar_rec::account_number.width + 4);
static_assert(ar_rec::kKey1Length == 2 + 4);

// Case header: 13 keys, 24 segments.  Keys 0, 1, 6 and 9 are the ones the
// reports use; the others give useful orders for other tools.
FileSpec case_header_spec() {
  using namespace case_header;
  // A new key belongs at the end: one put in the middle would renumber those after it, and callers
  // pass key numbers as plain integers.
  return file_spec(kLength, 8, {
      /* 0 */ {str(name, kUnique), str(account_number, kUnique)},
      /* 1 */ {integer(location, kDup), str(group, kDup), date(case_date, kDup)},
      /* 2 */ {str(account_number, kDup)},
      /* 3 */ {date(case_date, kDup), str(name, kDup)},
      /* 4 */ {str(director, kDup), date(case_date, kDup)},
      /* 5 */ {str(record_type, kDup)},
      // 6: the preneed contracts only: a case whose contract date is all
      // zero bytes is left out of this key.
      /* 6 */ {integer(location, kDup), str(group, kDup), str(record_type, kDup),
               date(contract_date, kDup | kSegNullAny)},
      /* 7 */ {date(contract_date, kDup)},
      /* 8 */ {str(service_type, kDup), date(case_date, kDup)},
      // 9: a complete order of all cases, by case date then name and account.
      /* 9 */ {date(case_date, kUnique), str(name, kUnique), str(account_number, kUnique)},
      /* 10 */ {integer(location, kDup)},
      /* 11 */ {str(group, kDup)},
      /* 12 */ {str(director, kDup)},
  });
}

FileSpec ar_spec() {
  using namespace ar_rec;
  // No key here is unique, so an account can have several transactions on the same date.
  return file_spec(kLength, 8, {
      /* 0 */ {str(name, kDup), str(account_number, kDup), date(transaction_date, kDup)},
      /* 1 */ {integer(key1_lead, kDup), date(transaction_date, kDup)},
      /* 2 */ {str(account_number, kDup), date(transaction_date, kDup)},
      /* 3 */ {integer(gl_account, kDup), date(transaction_date, kDup)},
  });
}

// A file of the package that these programs never read (its layout lies
// outside this system): its record length and one unique key on its first
// bytes.
FileSpec plain_spec(uint16_t length, uint16_t flags) {
  // The key takes at most 10 bytes and never runs past the record: a length of 6 would give a
  // 6-byte key, a length of 239 gives 10.
  TextField lead{0, static_cast<uint32_t>(length < 10 ? length : 10)};
  return file_spec(length, flags, {{str(lead, kUnique)}});
}

std::vector<FileDefinition> make_definitions() {
  return {
      {"zt1", case_header_spec()},
      {"zt2", file_spec(case_detail::kLength, 8,
                        {{str(case_detail::name, kUnique), str(case_detail::account_number, kUnique)}})},
      {"sur", plain_spec(239, 8)},
      {"ar", ar_spec()},
      {"fd", file_spec(director_rec::kLength, 8, {{str(director_rec::initials, kUnique)}})},
      {"clrgy", plain_spec(421, 0)},
      {"docs", plain_spec(381, 0)},
      {"cemt", plain_spec(411, 0)},
      {"hosp", plain_spec(279, 0)},
      {"todo", plain_spec(328, 8)},
      {"folders", plain_spec(41, 9)},
      {"info", file_spec(location_rec::kLength, 0, {{integer(location_rec::index_key, kUnique)}})},
      {"pnrec", plain_spec(430, 8)},
      {"pn", plain_spec(77, 8)},
      {"pn_fnce", plain_spec(350, 8)},
      {"tw", plain_spec(402, 8)},
      {"group", plain_spec(65, 8)},
      {"vendor", plain_spec(300, 8)},
      {"status", plain_spec(47, 8)},
  };
}

// The type code is looked at only when the extended flag is set; a segment from str() is named by
// its flags alone.
const char* type_name(const SpecSegment& s) {
  if (!(s.flags & kSegExtendedType)) return (s.flags & kSegBinary) ? "binary" : "string";
  switch (s.type) {
    case kTypeString: return "string";
    case kTypeInteger: return "integer";
    case kTypeDate: return "date";
    case kTypeZString: return "zstring";
    case kTypeUnsignedBinary: return "unsigned binary";
    default: return "type?";
  }
}

}  // namespace

const std::vector<FileDefinition>& package_file_definitions() {
  // Built on the first call and kept until the program ends, so the pointers find_package_file()
  // returns stay valid.
  static const std::vector<FileDefinition> defs = make_definitions();
  return defs;
}

const FileDefinition* find_package_file(std::string_view kind) {
  // Only one slash is dropped: "/zt1" finds "zt1", "//zt1" finds nothing.
  if (!kind.empty() && kind.front() == '/') kind.remove_prefix(1);
  for (const FileDefinition& d : package_file_definitions())
    if (d.kind == kind) return &d;
  return nullptr;
}

int create_package_file(const std::string& path, std::string_view kind, bool replace) {
  const FileDefinition* def = find_package_file(kind);
  if (def == nullptr) return kStatusInvalidOperation;
  // This bound also covers the copy below: the key buffer has room for kMaxPathLength characters
  // and the final zero.
  if (path.size() > static_cast<size_t>(kMaxPathLength)) return kStatusInvalidFileName;
  std::string buf = serialize_file_spec(def->spec);
  uint16_t len = static_cast<uint16_t>(buf.size());
  uint8_t pos_blk[kPosBlockSize] = {};
  char key[kMaxPathLength + 1];
  std::memcpy(key, path.c_str(), path.size() + 1);
  // Create reads the path from the key buffer and the specification from the data buffer. The key
  // number says what happens to an existing file: 0 replaces it, -1 refuses.
  return BTRV(kOpCreate, pos_blk, buf.data(), &len, key, replace ? 0 : -1);
}

DataFile::DataFile(const std::string& path, int mode) {
  if (path.size() > static_cast<size_t>(kMaxPathLength)) {
    // open_ stays false here, so close() and the destructor make no call for a file that was never
    // opened.
    status_ = kStatusInvalidFileName;
    return;
  }
  // Open takes the path in the key buffer; later calls use the same buffer for key values.
  std::memcpy(key_, path.c_str(), path.size() + 1);
  uint16_t len = 0;
  char owner[1] = {0};
  // The data buffer would carry an owner name, and length 0 gives none. The open mode travels in
  // the key number argument.
  status_ = BTRV(kOpOpen, pos_blk_, owner, &len, key_, mode);
  open_ = status_ == kStatusOk;
}

int DataFile::close() {
  if (!open_) return kStatusOk;
  // Cleared before the call, so the destructor does not close a second time after an explicit
  // close(), even when Close reported an error.
  open_ = false;
  uint16_t len = 0;
  return BTRV(kOpClose, pos_blk_, nullptr, &len, key_, 0);
}

namespace {

// The largest length a uint16_t can state, so the size of a buffer this long always fits the
// length argument.
constexpr size_t kMaxRecord = 65535;

}  // namespace

int insert_records(const std::string& path, const std::vector<std::string>& records, size_t* failed) {
  *failed = records.size();
  DataFile f(path, kModeNormal);
  if (f.status() != kStatusOk) return f.status();
  std::vector<uint32_t> inserted;
  inserted.reserve(records.size());
  // Insert gets a copy because the call takes a writable buffer and the records are const. The
  // same buffer receives the records read back when inserts are undone.
  std::vector<char> buf(kMaxRecord);
  for (size_t i = 0; i < records.size(); ++i) {
    const std::string& r = records[i];
    if (r.size() > kMaxRecord) { *failed = i; return kStatusInvalidRecordLength; }
    std::memcpy(buf.data(), r.data(), r.size());
    uint16_t len = static_cast<uint16_t>(r.size());
    int st = f.call(kOpInsert, buf.data(), &len, 0);
    uint32_t pos = 0;
    if (st == kStatusOk) {
      len = 4;
      // Asked straight after the Insert, while the new record is still the current one. The 4-byte
      // position is the handle by which it can be found again.
      st = f.call(kOpGetPosition, &pos, &len, 0);
      if (st == kStatusOk) inserted.push_back(pos);
    }
    if (st != kStatusOk) {
      *failed = i;
      // Take back what this call inserted; the file is left as it was.
      for (uint32_t p : inserted) {
        // Get Direct takes the position in the first four bytes of the data buffer and then puts
        // the record over it. It makes that record current, which Delete needs.
        std::memcpy(buf.data(), &p, 4);
        len = static_cast<uint16_t>(buf.size());
        if (f.call(kOpGetDirect, buf.data(), &len, 0) == kStatusOk) {
          len = 0;
          f.call(kOpDelete, buf.data(), &len, 0);
        }
      }
      // The caller gets the status of the call that failed, not that of the clean-up.
      return st;
    }
  }
  *failed = records.size();
  return f.close();
}

int read_records(const std::string& path, int key_num, const std::function<void(std::string_view)>& fn) {
  DataFile f(path, kModeReadOnly);
  if (f.status() != kStatusOk) return f.status();
  std::vector<char> buf(kMaxRecord);
  const bool stored = key_num == kStoredOrder;
  // Step calls follow the stored order and use no key, so key number 0 is passed in place of the
  // marker -1.
  int op = stored ? kOpStepFirst : kOpGetFirst;
  for (;;) {
    // Set anew for each read, because the call replaces it with the length of the record it
    // returned. Without this a short record would limit the next read.
    uint16_t len = static_cast<uint16_t>(buf.size());
    int st = f.call(op, buf.data(), &len, stored ? 0 : key_num);
    // An empty file ends here on the first read: fn is not called and the result is the status of
    // Close.
    if (st == kStatusEndOfFile) break;
    if (st != kStatusOk) return st;
    // The view points into the buffer the next read overwrites, so fn must copy what it wants to
    // keep.
    fn(std::string_view(buf.data(), len));
    op = stored ? kOpStepNext : kOpGetNext;
  }
  return f.close();
}

int stat_file(const std::string& path, FileSpec* spec, uint32_t* record_count) {
  DataFile f(path, kModeReadOnly);
  if (f.status() != kStatusOk) return f.status();
  std::vector<char> buf(kMaxRecord);
  uint16_t len = static_cast<uint16_t>(buf.size());
  int st = f.call(kOpStat, buf.data(), &len, 0);
  if (st != kStatusOk) return st;
  const auto* answer = reinterpret_cast<const uint8_t*>(buf.data());
  if (parse_file_spec(answer, len, spec) != kStatusOk) return kStatusIoError;
  // The count is optional; it is left untouched when an earlier step fails.
  if (record_count != nullptr) *record_count = stat_record_count(answer, len);
  return f.close();
}

std::string describe_definition(const FileSpec& spec) {
  std::string out;
  char line[160];
  std::snprintf(line, sizeof line, "record length %u, page size %u, %zu keys, file flags %u\n",
                spec.record_length, spec.page_size, spec.keys.size(), spec.file_flags);
  out += line;
  for (size_t k = 0; k < spec.keys.size(); ++k) {
    const KeyDef& key = spec.keys[k];
    std::snprintf(line, sizeof line, "key %zu (%s):", k, key.duplicates ? "duplicates" : "unique");
    out += line;
    for (size_t i = 0; i < key.segments.size(); ++i) {
      const SpecSegment& s = key.segments[i];
      // The bracket stays open for the notes below. Two segments come out as "key 0 (unique): (1,
      // 10, string) + (11, 4, date)".
      std::snprintf(line, sizeof line, "%s (%u, %u, %s", i ? " +" : "", s.position, s.length, type_name(s));
      out += line;
      if (s.flags & (kSegNullAll | kSegNullAny)) {
        std::snprintf(line, sizeof line, ", null %u", s.null_value);
        out += line;
      }
      if (s.flags & kSegDescending) out += ", descending";
      if (s.flags & kSegCaseInsensitive) out += ", case insensitive";
      if (s.flags & kSegAltCollate) out += ", alternate sequence";
      out += ")";
    }
    out += "\n";
  }
  // The name is a fixed-size field, so its length is passed instead of relying on a final zero.
  if (spec.has_alt_sequence)
    out += "alternate collating sequence " + std::string(spec.alt_name, sizeof spec.alt_name) + "\n";
  return out;
}

}  // namespace zt
