#include "data/package_files.h"

#include <cstdio>
#include <cstring>

#include "platform/recmgr/btrv.h"

namespace zt {

namespace {

constexpr uint16_t kDup = kSegDuplicates | kSegModifiable;
constexpr uint16_t kUnique = kSegModifiable;

SegmentDef str(uint16_t pos, uint16_t len, uint16_t flags) { return SegmentDef{pos, len, flags, kTypeString, 0}; }
SegmentDef integer(uint16_t pos, uint16_t len, uint16_t flags) {
  return SegmentDef{pos, len, static_cast<uint16_t>(flags | kSegExtendedType), kTypeInteger, 0};
}
SegmentDef date(uint16_t pos, uint16_t flags) {
  return SegmentDef{pos, 4, static_cast<uint16_t>(flags | kSegExtendedType), kTypeDate, 0};
}

// Case header: 13 keys, 24 segments.  Keys 0, 1, 6 and 9 are the ones the
// reports use; the others give useful orders for other tools.
FileDefinition case_header_file() {
  FileDefinition d{"zt1", 937, 4096, 8, 0, {}, {}, {}};
  const SegmentDef name = str(2, 30, 0), account = str(32, 9, 0);
  auto with = [](SegmentDef s, uint16_t flags) { s.flags |= flags; return s; };
  d.keys = {
      /* 0 */ {with(name, kUnique), with(account, kUnique)},
      /* 1 */ {integer(62, 2, kDup), str(64, 16, kDup), date(45, kDup)},
      /* 2 */ {str(32, 9, kDup)},
      /* 3 */ {date(45, kDup), str(2, 30, kDup)},
      /* 4 */ {str(80, 3, kDup), date(45, kDup)},
      /* 5 */ {str(1, 1, kDup)},
      // 6: the preneed contracts only: a case whose contract date is all
      // zero bytes is left out of this key.
      /* 6 */ {integer(62, 2, kDup), str(64, 16, kDup), str(1, 1, kDup),
               date(58, kDup | kSegNullAny)},
      /* 7 */ {date(58, kDup)},
      /* 8 */ {str(304, 2, kDup), date(45, kDup)},
      // 9: a complete order of all cases, by case date then name and account.
      /* 9 */ {date(45, kUnique), str(2, 30, kUnique), str(32, 9, kUnique)},
      /* 10 */ {integer(62, 2, kDup)},
      /* 11 */ {str(64, 16, kDup)},
      /* 12 */ {str(80, 3, kDup)},
  };
  return d;
}

FileDefinition ar_file() {
  FileDefinition d{"ar", 147, 4096, 8, 0, {}, {}, {}};
  d.keys = {
      /* 0 */ {str(1, 30, kDup), str(31, 9, kDup), date(40, kDup)},
      /* 1 */ {integer(94, 2, kDup), date(40, kDup)},
      /* 2 */ {str(31, 9, kDup), date(40, kDup)},
      /* 3 */ {integer(92, 2, kDup), date(40, kDup)},
  };
  return d;
}

// A file of the package that these programs never read: its record length
// and one unique key on its first bytes.
FileDefinition plain_file(const char* kind, uint16_t length, uint16_t flags) {
  FileDefinition d{kind, length, 4096, flags, 0, {}, {}, {}};
  d.keys = {{str(1, static_cast<uint16_t>(length < 10 ? length : 10), kUnique)}};
  return d;
}

std::vector<FileDefinition> make_definitions() {
  std::vector<FileDefinition> v;
  v.push_back(case_header_file());
  v.push_back(FileDefinition{"zt2", 4335, 4096, 8, 0, {{str(1, 30, kUnique), str(31, 9, kUnique)}}, {}, {}});
  v.push_back(plain_file("sur", 239, 8));
  v.push_back(ar_file());
  v.push_back(FileDefinition{"fd", 298, 4096, 8, 0, {{str(1, 3, kUnique)}}, {}, {}});
  v.push_back(plain_file("clrgy", 421, 0));
  v.push_back(plain_file("docs", 381, 0));
  v.push_back(plain_file("cemt", 411, 0));
  v.push_back(plain_file("hosp", 279, 0));
  v.push_back(plain_file("todo", 328, 8));
  v.push_back(plain_file("folders", 41, 9));
  v.push_back(FileDefinition{"info", 279, 4096, 0, 0, {{integer(278, 2, kUnique)}}, {}, {}});
  v.push_back(plain_file("pnrec", 430, 8));
  v.push_back(plain_file("pn", 77, 8));
  v.push_back(plain_file("pn_fnce", 350, 8));
  v.push_back(plain_file("tw", 402, 8));
  v.push_back(plain_file("group", 65, 8));
  v.push_back(plain_file("vendor", 300, 8));
  v.push_back(plain_file("status", 47, 8));
  return v;
}

void put_u16(std::string* out, size_t at, uint16_t v) {
  (*out)[at] = static_cast<char>(v & 0xFF);
  (*out)[at + 1] = static_cast<char>(v >> 8);
}

uint16_t get_u16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

bool uses_alt_sequence(const FileDefinition& def) {
  for (const KeyDefinition& k : def.keys)
    for (const SegmentDef& s : k)
      if (s.flags & kSegAltCollate) return true;
  return false;
}

const char* type_name(const SegmentDef& s) {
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
  static const std::vector<FileDefinition> defs = make_definitions();
  return defs;
}

const FileDefinition* find_package_file(std::string_view kind) {
  if (!kind.empty() && kind.front() == '/') kind.remove_prefix(1);
  for (const FileDefinition& d : package_file_definitions())
    if (d.kind == kind) return &d;
  return nullptr;
}

std::string build_create_buffer(const FileDefinition& def, uint32_t record_count) {
  size_t segments = 0;
  for (const KeyDefinition& k : def.keys) segments += k.size();
  std::string out(kSpecFileBlockSize + segments * kSpecSegmentBlockSize, '\0');
  put_u16(&out, 0, def.record_length);
  put_u16(&out, 2, def.page_size);
  put_u16(&out, 4, static_cast<uint16_t>(def.keys.size()));
  put_u16(&out, 6, static_cast<uint16_t>(record_count & 0xFFFF));
  put_u16(&out, 8, static_cast<uint16_t>(record_count >> 16));
  put_u16(&out, 10, def.file_flags);
  put_u16(&out, 14, def.preallocation);
  size_t at = kSpecFileBlockSize;
  for (const KeyDefinition& k : def.keys) {
    for (size_t i = 0; i < k.size(); ++i) {
      const SegmentDef& s = k[i];
      uint16_t flags = static_cast<uint16_t>(s.flags & ~kSegMoreSegments);
      if (i + 1 < k.size()) flags |= kSegMoreSegments;
      put_u16(&out, at, s.position);
      put_u16(&out, at + 2, s.length);
      put_u16(&out, at + 4, flags);
      out[at + 10] = static_cast<char>(s.type);
      out[at + 11] = static_cast<char>(s.null_value);
      at += kSpecSegmentBlockSize;
    }
  }
  if (uses_alt_sequence(def)) {
    out.push_back(static_cast<char>(kAltSequenceMark));
    std::string name = def.alt_name.substr(0, 8);
    name.resize(8, ' ');
    out += name;
    std::string table(256, '\0');
    for (size_t i = 0; i < 256; ++i)
      table[i] = static_cast<char>(i < def.alt_table.size() ? def.alt_table[i] : i);
    out += table;
  }
  return out;
}

bool parse_create_buffer(std::string_view buf, FileDefinition* def, uint32_t* record_count) {
  *def = FileDefinition();
  if (buf.size() < static_cast<size_t>(kSpecFileBlockSize)) return false;
  def->record_length = get_u16(buf, 0);
  def->page_size = get_u16(buf, 2);
  uint16_t key_count = get_u16(buf, 4);
  if (record_count) *record_count = get_u16(buf, 6) | (static_cast<uint32_t>(get_u16(buf, 8)) << 16);
  def->file_flags = get_u16(buf, 10);
  def->preallocation = get_u16(buf, 14);
  size_t at = kSpecFileBlockSize;
  for (uint16_t k = 0; k < key_count; ++k) {
    KeyDefinition key;
    bool more = true;
    while (more) {
      if (buf.size() < at + kSpecSegmentBlockSize) return false;
      SegmentDef s;
      s.position = get_u16(buf, at);
      s.length = get_u16(buf, at + 2);
      uint16_t flags = get_u16(buf, at + 4);
      more = (flags & kSegMoreSegments) != 0;
      s.flags = static_cast<uint16_t>(flags & ~kSegMoreSegments);
      s.type = static_cast<uint8_t>(buf[at + 10]);
      s.null_value = static_cast<uint8_t>(buf[at + 11]);
      key.push_back(s);
      at += kSpecSegmentBlockSize;
    }
    def->keys.push_back(std::move(key));
  }
  if (uses_alt_sequence(*def)) {
    if (buf.size() < at + kAltSequenceSize || static_cast<uint8_t>(buf[at]) != kAltSequenceMark) return false;
    def->alt_name = std::string(buf.substr(at + 1, 8));
    def->alt_table.assign(buf.begin() + at + 9, buf.begin() + at + 9 + 256);
  }
  return true;
}

int create_package_file(const std::string& path, std::string_view kind, bool replace) {
  const FileDefinition* def = find_package_file(kind);
  if (def == nullptr) return kStatusInvalidOperation;
  if (path.size() > static_cast<size_t>(kMaxPathLength)) return kStatusInvalidFileName;
  std::string buf = build_create_buffer(*def);
  uint16_t len = static_cast<uint16_t>(buf.size());
  uint8_t pos_blk[kPosBlockSize] = {};
  char key[kMaxPathLength + 1];
  std::memcpy(key, path.c_str(), path.size() + 1);
  return BTRV(kOpCreate, pos_blk, buf.data(), &len, key, replace ? 0 : -1);
}

namespace {

// One open file of the record manager, closed again when it goes out of
// scope.
class OpenFile {
 public:
  OpenFile(const std::string& path, int mode) {
    if (path.size() > static_cast<size_t>(kMaxPathLength)) { status_ = kStatusInvalidFileName; return; }
    std::memcpy(key_, path.c_str(), path.size() + 1);
    uint16_t len = 0;
    char owner[1] = {0};
    status_ = BTRV(kOpOpen, pos_blk_, owner, &len, key_, mode);
    open_ = status_ == kStatusOk;
  }
  ~OpenFile() { close(); }
  int close() {
    if (!open_) return kStatusOk;
    open_ = false;
    uint16_t len = 0;
    return BTRV(kOpClose, pos_blk_, nullptr, &len, key_, 0);
  }
  int status() const { return status_; }
  int call(int op, void* data, uint16_t* len, int key_num) { return BTRV(op, pos_blk_, data, len, key_, key_num); }

 private:
  uint8_t pos_blk_[kPosBlockSize] = {};
  char key_[kKeyBufferSize + 1] = {};
  int status_ = kStatusFileNotOpen;
  bool open_ = false;
};

constexpr size_t kMaxRecord = 65535;

}  // namespace

int insert_records(const std::string& path, const std::vector<std::string>& records, size_t* failed) {
  *failed = records.size();
  OpenFile f(path, kModeNormal);
  if (f.status() != kStatusOk) return f.status();
  std::vector<uint32_t> inserted;
  inserted.reserve(records.size());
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
      st = f.call(kOpGetPosition, &pos, &len, 0);
      if (st == kStatusOk) inserted.push_back(pos);
    }
    if (st != kStatusOk) {
      *failed = i;
      // Take back what this call inserted; the file is left as it was.
      for (uint32_t p : inserted) {
        std::memcpy(buf.data(), &p, 4);
        len = static_cast<uint16_t>(buf.size());
        if (f.call(kOpGetDirect, buf.data(), &len, 0) == kStatusOk) {
          len = 0;
          f.call(kOpDelete, buf.data(), &len, 0);
        }
      }
      return st;
    }
  }
  *failed = records.size();
  return f.close();
}

int read_records(const std::string& path, int key_num, const std::function<void(std::string_view)>& fn) {
  OpenFile f(path, kModeReadOnly);
  if (f.status() != kStatusOk) return f.status();
  std::vector<char> buf(kMaxRecord);
  int op = kOpGetFirst;
  for (;;) {
    uint16_t len = static_cast<uint16_t>(buf.size());
    int st = f.call(op, buf.data(), &len, key_num);
    if (st == kStatusEndOfFile) break;
    if (st != kStatusOk) return st;
    fn(std::string_view(buf.data(), len));
    op = kOpGetNext;
  }
  return f.close();
}

int stat_file(const std::string& path, FileDefinition* def, uint32_t* record_count) {
  OpenFile f(path, kModeReadOnly);
  if (f.status() != kStatusOk) return f.status();
  std::vector<char> buf(kMaxRecord);
  uint16_t len = static_cast<uint16_t>(buf.size());
  int st = f.call(kOpStat, buf.data(), &len, 0);
  if (st != kStatusOk) return st;
  if (!parse_create_buffer(std::string_view(buf.data(), len), def, record_count)) return kStatusIoError;
  return f.close();
}

std::string describe_definition(const FileDefinition& def) {
  std::string out;
  char line[160];
  std::snprintf(line, sizeof line, "record length %u, page size %u, %zu keys, file flags %u\n",
                def.record_length, def.page_size, def.keys.size(), def.file_flags);
  out += line;
  for (size_t k = 0; k < def.keys.size(); ++k) {
    const KeyDefinition& key = def.keys[k];
    bool dup = !key.empty() && (key.front().flags & kSegDuplicates);
    std::snprintf(line, sizeof line, "key %zu (%s):", k, dup ? "duplicates" : "unique");
    out += line;
    for (size_t i = 0; i < key.size(); ++i) {
      const SegmentDef& s = key[i];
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
  if (!def.alt_name.empty()) out += "alternate collating sequence " + def.alt_name + "\n";
  return out;
}

}  // namespace zt
