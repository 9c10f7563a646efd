/*
 * Converts between the in-memory description of a data file and its byte layout: a file block, one
 * block per key segment, then an optional collating sequence. Parsing walks the buffer with a
 * running offset, checks the remaining length before each block and stops at the first fault.
 * Serializing emits the same offsets, so its output can be parsed again; the record count it adds
 * at bytes 6 to 9 is ignored by the parser and read back separately. Numbers are stored low byte
 * first, whatever the host's byte order.
 */
#include "platform/recmgr/file_spec.h"

#include <cstring>

#include "platform/recmgr/btrv.h"

namespace zt {

namespace {

uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void put_u16(std::string* out, size_t at, uint16_t v) {
  (*out)[at] = static_cast<char>(v & 0xFF);
  (*out)[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace

KeyDef make_key(std::vector<SpecSegment> segments) {
  KeyDef key;
  for (const SpecSegment& seg : segments) {
    key.length = static_cast<uint16_t>(key.length + seg.length);
    if (seg.flags & kSegNullAll) key.null_all = true;
    if (seg.flags & kSegNullAny) key.null_any = true;
  }
  // Only the first segment decides this, while the null flags above count from any segment.
  if (!segments.empty()) key.duplicates = (segments.front().flags & kSegDuplicates) != 0;
  key.segments = std::move(segments);
  return key;
}

// The result is reset first and filled as parsing goes on, so after a failure it may hold a
// partial description.
int parse_file_spec(const uint8_t* buf, size_t len, FileSpec* spec) {
  *spec = FileSpec();
  if (buf == nullptr || len < static_cast<size_t>(kSpecFileBlockSize)) return kStatusDataBufferTooShort;
  spec->record_length = get_u16(buf);
  spec->page_size = get_u16(buf + 2);
  uint16_t key_count = get_u16(buf + 4);
  spec->file_flags = get_u16(buf + 10);
  spec->preallocation = get_u16(buf + 14);
  if (spec->record_length == 0) return kStatusInvalidRecordLength;
  if (key_count > kMaxKeys) return kStatusInvalidKeyCount;

  size_t at = kSpecFileBlockSize;
  bool wants_alt = false;
  // The count is of keys, not segments: each key takes at least one block and goes on while its
  // blocks carry kSegMoreSegments.
  for (int k = 0; k < key_count; ++k) {
    KeyDef key;
    bool more = true;
    while (more) {
      if (len < at + kSpecSegmentBlockSize) return kStatusDataBufferTooShort;
      const uint8_t* p = buf + at;
      SpecSegment seg;
      seg.position = get_u16(p);
      seg.length = get_u16(p + 2);
      seg.flags = get_u16(p + 4);
      seg.type = (seg.flags & kSegExtendedType) ? p[10] : 0;
      seg.null_value = p[11];
      at += kSpecSegmentBlockSize;
      // Positions count from 1: in an 8-byte record, position 5 with length 4 ends at byte 8 and
      // fits, while position 6 gives 9 and is refused.
      if (seg.length == 0 || seg.position == 0 ||
          seg.position - 1 + seg.length > spec->record_length)
        return kStatusInvalidKeyPosition;
      // Tested on the int sum, before the narrowing below could wrap it.
      if (key.length + seg.length > kKeyBufferSize) return kStatusInvalidKeyLength;
      key.length = static_cast<uint16_t>(key.length + seg.length);
      if (key.segments.empty()) key.duplicates = (seg.flags & kSegDuplicates) != 0;
      if (seg.flags & kSegNullAll) key.null_all = true;
      if (seg.flags & kSegNullAny) key.null_any = true;
      if (seg.flags & kSegAltCollate) wants_alt = true;
      more = (seg.flags & kSegMoreSegments) != 0;
      key.segments.push_back(seg);
    }
    spec->keys.push_back(std::move(key));
  }
  // One table serves the whole file, so it is looked for once, after the last key's blocks.
  if (wants_alt) {
    if (len < at + kAltSequenceSize) return kStatusDataBufferTooShort;
    if (buf[at] != kAltSequenceMark) return kStatusInvalidKeyLength;
    spec->has_alt_sequence = true;
    std::memcpy(spec->alt_name, buf + at + 1, 8);
    std::memcpy(spec->alt_table, buf + at + 9, 256);
  }
  return kStatusOk;
}

std::string serialize_file_spec(const FileSpec& spec, uint32_t record_count) {
  size_t segments = 0;
  for (const KeyDef& k : spec.keys) segments += k.segments.size();
  std::string out(kSpecFileBlockSize + segments * kSpecSegmentBlockSize, '\0');
  put_u16(&out, 0, spec.record_length);
  put_u16(&out, 2, spec.page_size);
  put_u16(&out, 4, static_cast<uint16_t>(spec.keys.size()));
  put_u16(&out, 6, static_cast<uint16_t>(record_count & 0xFFFF));
  put_u16(&out, 8, static_cast<uint16_t>(record_count >> 16));
  put_u16(&out, 10, spec.file_flags);
  put_u16(&out, 14, spec.preallocation);
  size_t at = kSpecFileBlockSize;
  for (const KeyDef& k : spec.keys) {
    for (size_t i = 0; i < k.segments.size(); ++i) {
      const SpecSegment& s = k.segments[i];
      // The flag is rebuilt from the segment's place in its key, since a stale one would make the
      // parser join or split keys.
      uint16_t flags = static_cast<uint16_t>(s.flags & ~kSegMoreSegments);
      if (i + 1 < k.segments.size()) flags |= kSegMoreSegments;
      put_u16(&out, at, s.position);
      put_u16(&out, at + 2, s.length);
      put_u16(&out, at + 4, flags);
      out[at + 10] = static_cast<char>(s.type);
      out[at + 11] = static_cast<char>(s.null_value);
      at += kSpecSegmentBlockSize;
    }
  }
  if (spec.has_alt_sequence) {
    out.push_back(static_cast<char>(kAltSequenceMark));
    out.append(spec.alt_name, 8);
    out.append(reinterpret_cast<const char*>(spec.alt_table), 256);
  }
  return out;
}

uint32_t stat_record_count(const uint8_t* buf, size_t len) {
  if (buf == nullptr || len < static_cast<size_t>(kSpecFileBlockSize)) return 0;
  // The high half is widened before the shift, which could overflow a signed int; 70000 is stored
  // as 4464 and 1.
  return get_u16(buf + 6) | (static_cast<uint32_t>(get_u16(buf + 8)) << 16);
}

}  // namespace zt
